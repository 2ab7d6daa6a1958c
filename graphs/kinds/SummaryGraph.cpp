/*
 * Draws the outcome level summary of a report group as a bar chart and words its title, heading
 * and introduction. The rows come from `summary_` at the moment `chart()` is called, so the
 * summary must already stand at the wanted group, while the titles take their group from the
 * record passed in.
 */
#include "graphs/kinds/SummaryGraph.h"

#include "graphs/kinds/GroupChartTitles.h"

namespace tarlo::graphs {

SummaryGraph::SummaryGraph(GroupGraphParts parts, std::string subject, reports::GroupReportRequest group)
    : headings_(parts.headings), group_(std::move(group)), summary_(parts.summary, std::move(subject)) {}

std::string SummaryGraph::intro() const {
    return "This report shows the percentages of pupils scoring within each outcome level for " + displayName() + ".";
}

ChartSpec SummaryGraph::chart() const {
    const std::vector<analysis::OutcomeLevelRow> rows = summary_.rows();
    ChartSpec c;
    c.legend.visible = false;
    Series s;
    s.name = "SeriesPercentages";
    s.kind = SeriesKind::Bar;
    s.colour = 0xA6CAF0;  // light blue
    s.marks.visible = false;
    // The row number is the bar's x and also the position of its label below, so both loops must
    // run over the same rows.
    for (std::size_t i = 0; i < rows.size(); ++i) s.add(static_cast<double>(i), rows[i].percent, rows[i].level);
    c.series.push_back(std::move(s));
    Axis &bottom = c.axis(AxisSide::Bottom);
    // Half a category is left at each end so that the outer bars are drawn whole: five levels give
    // -0.5 to 4.5.
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = static_cast<double>(rows.size()) - 0.5;
    bottom.labelAngle = 45;
    bottom.title = "Outcome levels";
    for (std::size_t i = 0; i < rows.size(); ++i) bottom.fixedLabels.push_back({static_cast<double>(i), rows[i].level});
    Axis &left = c.axis(AxisSide::Left);
    left.title = "Percentage of cohort scoring at outcome level";
    return c;
}

std::string SummaryGraph::title(const dbf::Cursor &record) const {
    return groupChartTitle(headings_, group_, record, "TARLO results summary for " + displayName() + " ");
}

std::string SummaryGraph::groupHeader(const dbf::Cursor &record) const {
    return groupChartHeading(headings_, group_, record);
}

}  // namespace tarlo::graphs
