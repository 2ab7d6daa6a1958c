#pragma once
// "Average TARLO assessment results by aspect": one chart per report group of the current-year
// pupils the group report specification left in taMinus0, by PGraph2Summary.

#include <memory>
#include <string>

#include "graphs/kinds/PGraph2Summary.h"
#include "graphs/kinds/PupilChartParts.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::graphs {

class TfmPGraph2Summary {
public:
    // `pages`: the pupils walked and the page's title and footer.
    TfmPGraph2Summary(GroupGraphParts parts, PupilChartParts pages, bool scaled, bool comparison, const reports::GroupReportRequest &group,
                      const reports::FooterClock &clock = reports::localFooterTime);
    reports::Report &report() { return *report_; }
    PGraph2Summary &logic() { return logic_; }

private:
    PupilChartParts pages_;
    PGraph2Summary logic_;
    std::unique_ptr<reports::Report> report_;
};

}  // namespace tarlo::graphs
