#pragma once
// The one place the graphs take their parts out of the application context: their registration,
// the pupil window's chart pages where they are registered and the tests hand the charts, windows
// and printed pages what these return.

#include "graphs/kinds/ChartMarksPopup.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/kinds/GroupChartTitles.h"
#include "graphs/kinds/PLevelGraph6.h"
#include "graphs/kinds/PupilChartParts.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::graphs {

PupilChartParts pupilChartParts(core::AppContext &ctx);
GroupGraphParts groupGraphParts(core::AppContext &ctx);
P6Parts p6Parts(core::AppContext &ctx);
ChartMarksParts chartMarksParts(core::AppContext &ctx);
ChartPageParts chartPageParts(core::AppContext &ctx);

}  // namespace tarlo::graphs
