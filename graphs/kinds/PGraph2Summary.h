#pragma once
// `TfmPGraph2Summary` without its pages: the rows of analysis::CohortAspectSummary (per report
// group, the average current result of each of the 26 aspects, "CohortResults", or the average
// difference from the average attainment values, "CohortComparison") drawn as the results
// chart's cohort modes, with the page's titles and notes.

#include <string>
#include <vector>

#include "analysis/CurrentYearSummaries.h"
#include "graphs/kinds/GroupChartTitles.h"
#include "graphs/kinds/PGraphUtils.h"
#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::graphs {

class PGraph2Summary {
public:
    // `scaled` and `comparison` are the results-graph options the user chose; `group` the pupils
    // the group report window chose and how it groups them.
    PGraph2Summary(GroupGraphParts parts, bool scaled, bool comparison, reports::GroupReportRequest group);

    analysis::CohortAspectSummary &summary() { return summary_; }
    const analysis::CohortAspectSummary &summary() const { return summary_; }
    const std::string &mode() const { return mode_; }
    bool comparison() const { return summary_.comparison(); }
    std::string marksNote() const;
    // "Comparison" only: the basis-need line and the note on average attainment values.
    std::string basisNeedText() const;
    std::string differenceNote() const;

    // The rows as the results chart takes them.
    std::vector<AspectResult> aspects() const;
    ChartSpec chart() const;

    std::string title(const dbf::Cursor &record) const;
    std::string groupHeader(const dbf::Cursor &record) const;

private:
    GroupGraphParts parts_;
    reports::GroupReportRequest group_;
    bool scaled_ = true;
    std::string mode_;
    analysis::CohortAspectSummary summary_;
};

}  // namespace tarlo::graphs
