#pragma once
// `TfmSummaryGraph` without its pages: the bars of analysis::OutcomeLevelSummary (per report
// group, the share of the pupils at each outcome level of one aspect or subject group), with the
// page's title and introduction.

#include <string>
#include <vector>

#include "analysis/CurrentYearSummaries.h"
#include "graphs/kinds/GroupChartTitles.h"
#include "graphs/model/ChartSpec.h"
#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::graphs {

class SummaryGraph {
public:
    // `group`: the pupils the group report window chose and how it groups them.
    SummaryGraph(GroupGraphParts parts, std::string subject, reports::GroupReportRequest group);

    analysis::OutcomeLevelSummary &summary() { return summary_; }
    const analysis::OutcomeLevelSummary &summary() const { return summary_; }
    const std::string &displayName() const { return summary_.displayName(); }
    const std::string &scale() const { return summary_.scale(); }
    const std::vector<std::string> &levels() const { return summary_.levels(); }
    std::string intro() const;

    // The group's bars: its rows' shares, one bar per level.
    ChartSpec chart() const;

    // The page title for the group of `record` and the group heading beside it.
    std::string title(const dbf::Cursor &record) const;
    std::string groupHeader(const dbf::Cursor &record) const;

private:
    core::GroupHeadingParts headings_;
    reports::GroupReportRequest group_;
    analysis::OutcomeLevelSummary summary_;
};

}  // namespace tarlo::graphs
