#pragma once
// "TARLO current outcome analysis graph": one page per report group of the current-year pupils the
// group report specification left in taMinus0, each with the bar chart of SummaryGraph.

#include <memory>
#include <string>

#include "graphs/kinds/PupilChartParts.h"
#include "graphs/kinds/SummaryGraph.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::graphs {

class TfmSummaryGraph {
public:
    // `pages`: the pupils walked and the page's title and footer.
    TfmSummaryGraph(GroupGraphParts parts, PupilChartParts pages, std::string subject, const reports::GroupReportRequest &group,
                    const reports::FooterClock &clock = reports::localFooterTime);
    reports::Report &report() { return *report_; }
    SummaryGraph &logic() { return logic_; }

private:
    PupilChartParts pages_;
    SummaryGraph logic_;
    std::unique_ptr<reports::Report> report_;
};

}  // namespace tarlo::graphs
