/*
 * Binds the application context's own objects into the parts that the group report window and the
 * movement report work on. The table, settings and list members are references, so a later change
 * of year, school or filter shows through parts built earlier, and the context has to outlive
 * them.
 */
#include "reports/groupreport/GroupReportContext.h"

#include "analysis/AnalysisContext.h"
#include "analysis/CohortAnalysis.h"
#include "core/AppContext.h"

namespace tarlo::reports::groupreport {

GroupReportParts groupReportParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .comparative = ctx.dmComparative,
            .lookupTables = ctx.dmLookup,
            .years = ctx.years,
            .folders = ctx.folders,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .targets = ctx.targets,
            .lookups = ctx.lookups,
            .aspects = ctx.aspects,
            .analysis = ctx.analysis,
            .pupilSelection = ctx.pupilSelection,
            .listLoaders = core::listLoaderParts(ctx)};
}

// The cohort parts are worked out here once and captured by value, so the callback stays usable
// after this function has returned.
MovementReportParts movementReportParts(core::AppContext &ctx) {
    const analysis::CompDataParts cohort = analysis::compDataParts(ctx);
    return {.compData = ctx.dmTemporary.taCompData,
            .lookups = ctx.lookups,
            .installation = ctx.installation,
            .runCohort = [cohort](ui::UserInterface &ui, const analysis::CohortRequest &request) {
                analysis::runCohortAnalysis(cohort, ui, request);
            }};
}

}  // namespace tarlo::reports::groupreport
