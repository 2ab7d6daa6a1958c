#include "validation/ValidationContext.h"

#include "core/AppContext.h"
#include "core/pupildata/YearTables.h"

namespace tarlo::validation {

ValidationParts validationParts(core::AppContext &ctx) {
    return {.lookupTables = ctx.dmLookup,
            .pupilData = ctx.dmPupilData,
            .returns = ctx.dmSchoolDataReturns,
            .installation = ctx.installation,
            .years = ctx.years,
            .lookups = ctx.lookups,
            .aspects = ctx.aspects,
            .targets = ctx.targets,
            .linkYearTables = [&ctx](bool follow) {
                if (follow)
                    core::LinkYearTablesToCurrentYear(ctx);
                else
                    core::UnlinkYearTables(ctx);
            }};
}

ImportPreviewParts importPreviewParts(const core::AppContext &ctx) {
    return {ctx.lookups, ctx.years, ctx.settings, ctx.user, ctx.installation};
}

}  // namespace tarlo::validation
