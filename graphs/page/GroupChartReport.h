#pragma once
// The pages of a current-year group chart (the results summary, the cohort averages by aspect):
// one chart per report group of the current-year pupils the group report specification left in
// taMinus0, grouped by the report's group field and then by sex when the report groups by sex, or
// one chart for all of them, under a page header the chart's own report lays out.

#include <functional>
#include <memory>
#include <string>

#include "graphs/kinds/PupilChartParts.h"
#include "graphs/model/ChartSpec.h"
#include "reports/common/ReportFooter.h"
#include "reports/dispatch/GroupReportRequest.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::graphs {

struct GroupChartPages {
    std::string title;
    double headerHeight = 0;
    // Lays out the page header band `header`, `width` wide.
    std::function<void(reports::Band &header, double width)> layoutHeader;
    // Fills the header's texts for the group of `record` as each page starts.
    std::function<void(reports::Report &report, const dbf::Cursor &record)> fillHeader;
    // 0: the page under the header, less room for the footer.
    double chartHeight = 0;
    // Each group's chart starts a page of its own.
    bool groupStartsPage = false;
    // The analysis counted a pupil at a time: a new group, one pupil, the group's chart.
    std::function<void()> startGroup;
    std::function<void(const dbf::Cursor &pupil)> countPupil;
    std::function<ChartSpec()> chart;
};

// `group`: the pupils the group report window chose and how it groups them.
std::unique_ptr<reports::Report> groupChartReport(const PupilChartParts &parts, const reports::GroupReportRequest &group,
                                                  const GroupChartPages &pages, const reports::FooterClock &clock);

}  // namespace tarlo::graphs
