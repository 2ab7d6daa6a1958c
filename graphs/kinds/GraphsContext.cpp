// The one place the charts take their parts out of the application context: callers that hold
// the whole context (the windows' registration, the pupil window's chart pages and the tests)
// hand it over as it stands.

#include "graphs/kinds/GraphsContext.h"

#include "analysis/AnalysisContext.h"
#include "core/AppContext.h"

namespace tarlo::graphs {

PupilChartParts pupilChartParts(core::AppContext &ctx) {
    return {ctx.years, ctx.targets, ctx.lookups,      ctx.analysis,     ctx.installation,
            ctx.user,  ctx.folders, ctx.dmPupilData, ctx.dmComparative};
}

GroupGraphParts groupGraphParts(core::AppContext &ctx) {
    return {analysis::summaryParts(ctx), core::GroupHeadingParts(ctx.lookups, ctx.dmPupilData)};
}

P6Parts p6Parts(core::AppContext &ctx) { return {ctx.lookups, ctx.analysis}; }

ChartMarksParts chartMarksParts(core::AppContext &ctx) {
    return {.currentYear = ctx.dmPupilData.taMinus0,
            .schools = ctx.dmLookup.taSchools,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .user = ctx.user};
}

ChartPageParts chartPageParts(core::AppContext &ctx) {
    return {.years = ctx.years,
            .user = ctx.user,
            .installation = ctx.installation,
            .levels = ctx.lookups.Levels,
            .folders = ctx.folders};
}

}  // namespace tarlo::graphs
