/*
 * Turns a per-aspect cohort summary into a chart ready to draw, together with its titles and
 * notes. The constructor settles the mode once, and the note methods reword themselves or return
 * empty text according to comparison(). chart() takes the rows through aspects() and hands them to
 * buildResultsChart, which chooses bar heights, marks and axes from the mode. The rows are read
 * from summary_ at the time of the call, so the chart shows whatever the summary holds then.
 */
#include "graphs/kinds/PGraph2Summary.h"

#include "core/LookupLists.h"
#include "core/analysis/AnalysisServices.h"
#include "graphs/kinds/GroupChartTitles.h"

namespace tarlo::graphs {

// summary_ is declared after group_, so it is built from the member group_.basisNeed; the
// parameter has been moved from by that point.
PGraph2Summary::PGraph2Summary(GroupGraphParts parts, bool scaled, bool comparison, reports::GroupReportRequest group)
    : parts_(parts), group_(std::move(group)), scaled_(scaled),
      mode_(comparison ? "CohortComparison" : "CohortResults"), summary_(parts.summary, comparison, group_.basisNeed) {}

std::string PGraph2Summary::marksNote() const {
    return comparison() ? "Note: The marks shown against each bar identify the number of comparisons with average "
                          "scores for each aspect on which the cohort average is based."
                        : "Note: The marks shown against each bar identify the number of pupil results for each "
                          "aspect on which the cohort average is based.";
}

std::string PGraph2Summary::basisNeedText() const {
    if (!comparison()) return {};
    const std::string &choice = group_.basisNeed;
    return choice != "Ignore" ? "Basis need for comparison against expectations: " + choice
                              : std::string("Comparison against expectations ignores category of need");
}

std::string PGraph2Summary::differenceNote() const {
    if (!comparison()) return {};
    return core::AnalysisNoteText(parts_.summary.analysis, core::AnalysisNote::AverageAttainment,
                                  group_.basisNeed != "Ignore");
}

// Only the cohort figures and the two flags are copied, because the cohort modes read neither a
// pupil's own score nor the average value.
std::vector<AspectResult> PGraph2Summary::aspects() const {
    std::vector<AspectResult> out;
    for (const analysis::CohortAspectRow &r : summary_.rows()) {
        AspectResult a;
        a.label = r.label;
        a.colour = colours::Yellow;
        a.cohortSum = r.sum;
        a.cohortCount = r.count;
        a.hasScore = r.hasScore;
        a.hasAverage = r.hasAverage;
        out.push_back(a);
    }
    return out;
}

ChartSpec PGraph2Summary::chart() const {
    ResultsChartInput in;
    in.mode = mode_;
    in.aspects = aspects();
    in.scaled = scaled_;
    // Printed marks spell out "average" instead of "av'ge".
    in.printed = true;
    return buildResultsChart(in, parts_.summary.lookups.Levels);
}

std::string PGraph2Summary::title(const dbf::Cursor &record) const {
    return groupChartTitle(parts_.headings, group_, record, "Average TARLO assessment results by aspect ");
}

std::string PGraph2Summary::groupHeader(const dbf::Cursor &record) const {
    return groupChartHeading(parts_.headings, group_, record);
}

}  // namespace tarlo::graphs
