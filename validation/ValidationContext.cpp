/*
 * Picks out of the application context the references that validation, import preview and error
 * reports work with. Apart from the year-table callback these functions only pass things on, so
 * the context must outlive what they return.
 */
#include "validation/ValidationContext.h"

#include "core/AppContext.h"
#include "core/pupildata/YearTables.h"
#include "reports/defs/ReportsContext.h"

namespace tarlo::validation {

ValidationParts validationParts(core::AppContext &ctx) {
    // The callback takes its own copy of this set, because it is called after this function has
    // returned and the local one is gone.
    const core::YearTableSet yearTables{ctx.dmPupilData, ctx.years, ctx.audit};
    return {.lookupTables = ctx.dmLookup,
            .pupilData = ctx.dmPupilData,
            .returns = ctx.dmSchoolDataReturns,
            .installation = ctx.installation,
            .years = ctx.years,
            .lookups = ctx.lookups,
            .aspects = ctx.aspects,
            .targets = ctx.targets,
            .linkYearTables = [yearTables](bool follow) {
                if (follow)
                    core::LinkYearTablesToCurrentYear(yearTables);
                else
                    core::UnlinkYearTables(yearTables);
            }};
}

ImportPreviewParts importPreviewParts(const core::AppContext &ctx) {
    return {ctx.lookups, ctx.years, ctx.settings, ctx.user, ctx.installation};
}

ErrorReportParts errorReportParts(core::AppContext &ctx) {
    return {.basicRep = reports::basicRepParts(ctx), .lookupTables = ctx.dmLookup};
}

// Built from the two functions above, so the windows work on the same tables and lists as callers
// of those.
ValidationWindowParts validationWindowParts(core::AppContext &ctx) {
    return {.validation = validationParts(ctx), .reports = errorReportParts(ctx), .folders = ctx.folders};
}

}  // namespace tarlo::validation
