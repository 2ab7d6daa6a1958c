// The one place the charts take their parts out of the application context: callers that hold
// the whole context (the windows, their registration and the tests) hand it over as it stands.

#include "analysis/AnalysisContext.h"
#include "core/AppContext.h"
#include "graphs/kinds/ChartMarksPopup.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/kinds/GroupChartTitles.h"
#include "graphs/kinds/PLevelGraph6.h"

namespace tarlo::graphs {

GroupGraphParts::GroupGraphParts(core::AppContext &ctx) : summary(analysis::summaryParts(ctx)), headings(ctx) {}

P6Parts::P6Parts(core::AppContext &ctx) : lookups(ctx.lookups), analysis(ctx.analysis) {}

ChartMarksParts::ChartMarksParts(core::AppContext &ctx)
    : currentYear(ctx.dmPupilData.taMinus0),
      schools(ctx.dmLookup.taSchools),
      installation(ctx.installation),
      settings(ctx.settings),
      user(ctx.user) {}

ChartPageParts::ChartPageParts(core::AppContext &ctx)
    : years(ctx.years),
      user(ctx.user),
      installation(ctx.installation),
      levels(ctx.lookups.Levels),
      folders(ctx.folders) {}

}  // namespace tarlo::graphs
