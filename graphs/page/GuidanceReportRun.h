#pragma once
// The key stage transition progress report run from the guidance window: what the report is given
// (its titles, band, grouping and quartile notes from the window's choices) and CompData.dbf shared
// in the report's order while it is previewed.

#include <functional>

#include "reports/defs/GuidanceReportInputs.h"

namespace tarlo::graphs {

class ProgressionGuidance;

// The report's inputs for `order` (0 by name, 1 progress, 2 quartile, 3 percentile, 4 points band).
reports::GuidanceReportInputs guidanceReportInputs(const ProgressionGuidance &window, int order);

// CompData.dbf shared in the report's order (filtered to the window's GroupReportFilter for one
// group) while `preview` runs; exclusive again in its former order on every way out.
void displayProgressionGuidanceReport(const ProgressionGuidance &window, int order, bool oneGroup,
                                      const std::function<void(const reports::GuidanceReportInputs &)> &preview);

}  // namespace tarlo::graphs
