/*
 * Turns the differences of one bar's pupils into a coloured histogram, with hover text, a
 * drill-down list and a printable page built from the same result. FormCreate chooses the measure
 * and calls draw, which runs ApplyChanges: the chart is reset, the bands are computed into
 * spread_, and DrawGraph turns them into points and axes in chart_. The hint, drill-down, note and
 * page methods read that stored state, so they have content only after a draw. SpreadTables holds
 * the two working tables exclusively for its own lifetime and must exist before the bands are
 * computed.
 */
#include "graphs/kinds/CompGrphNew2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/CompData.h"
#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmTemporary.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "graphs/model/ChartGeometry.h"

namespace tarlo::graphs {

namespace {

// Shared by the bars and the legend entries, so a colour changed here stays the same in both.
constexpr Rgb kBelow = 0xD52F2B, kMeets = 0xF7C109, kAbove = 0x48BA45;
constexpr const char *kPointsSubtitle = "Spread of differences between actual and expected TARLO point scores";
constexpr const char *kPercentileSubtitle = "Spread of changes in TARLO percentile ranking";
}  // namespace

// The result refers to the tables and settings instead of copying them, so their owners must
// outlive it.
SpreadParts spreadParts(const analysis::CompDataParts &parts) {
    return {.compData = parts.temporary.taCompData,
            .spreadData = parts.temporary.taSpreadData,
            .spreadBands = parts.temporary.taSpreadBands,
            .names = {&parts.pupilData.taMinus0, parts.installation.VornModule},
            .settings = parts.settings,
            .installation = parts.installation,
            .analysis = parts.analysis};
}

CompGrphNew2::CompGrphNew2(SpreadParts parts, SpreadParams params) : parts_(parts), params_(std::move(params)) {}

// Any mode text other than exactly "Results" draws percentiles; draw then stores one of the two
// known texts, which percentiles() relies on.
void CompGrphNew2::FormCreate() { draw(params_.SpreadMode != "Results"); }

void CompGrphNew2::draw(bool percentiles) {
    // Set before ApplyChanges, because both loading and drawing ask percentiles() which measure is
    // wanted.
    params_.SpreadMode = percentiles ? "Percentiles" : "Results";
    ApplyChanges();
    // Set last, because ClearGraph replaces the whole chart and would wipe an earlier title.
    chart_.axis(AxisSide::Bottom).title = percentiles ? "Change in TARLO percentile ranking"
                                                      : "Difference between actual and expected TARLO point scores";
}

// The order matters: ClearGraph creates the series that DrawGraph addresses by position, and
// LoadSpreadData fills the bands it plots.
void CompGrphNew2::ApplyChanges() {
    ClearGraph();
    LoadSpreadData();
    DrawGraph();
}

void CompGrphNew2::ClearGraph() {
    ChartSpec c;
    c.title = params_.title;
    c.marginTop = c.marginBottom = 15;
    c.marginLeft = c.marginRight = 25;
    c.legend.position = LegendPosition::Right;
    Axis &left = c.axis(AxisSide::Left);
    left.title = "Percentage of group";
    left.automatic = true;
    left.minimum = 0;
    c.axis(AxisSide::Bottom).grid = false;
    Series bars;
    bars.name = "BarSeries";
    bars.kind = SeriesKind::Bar;
    bars.barLayout = BarLayout::Stacked;
    // Band positions lie one unit apart, so full width makes neighbouring bars touch as in a
    // histogram.
    bars.barWidthPercent = 100;
    bars.inLegend = false;
    bars.marks.visible = true;
    bars.marks.hideZero = true;
    Series counts;
    counts.name = "CountSeries";
    counts.kind = SeriesKind::Bar;
    // Inactive: it carries the raw pupil counts beside the percentages that the visible bars show.
    counts.active = false;
    counts.inLegend = false;
    // These series never receive points. They exist to explain the colours in the legend, since
    // the real bars are coloured point by point within one series.
    auto legend = [](const char *name, const char *title, Rgb colour) {
        Series s;
        s.name = name;
        s.title = title;
        s.kind = SeriesKind::Bar;
        s.colour = colour;
        s.barGroup = 1;
        return s;
    };
    // Must stay in the order of SpreadSeries, because chart_.at() finds a series by its position.
    c.series = {bars, counts, legend("LegendSeriesBelow", "Below expected progress", kBelow),
                legend("LegendSeriesMeets", "Expected progress", kMeets),
                legend("LegendSeriesAbove", "Above expected progress", kAbove)};
    chart_ = std::move(c);
}

void CompGrphNew2::LoadSpreadData() {
    analysis::SpreadRequest r;
    r.percentiles = percentiles();
    r.groupCount = params_.SpreadGroupCount;
    r.lowThreshold = parts_.settings.LowPercentile;
    r.highThreshold = parts_.settings.HighPercentile;
    r.splitByGcse = params_.SpreadSplitByGcse;
    r.endsAtTarget = params_.endsAtTarget;
    r.schoolNumbers = parts_.installation.LaModule;
    // Replaces the previous result whole, so bands, geometry and the shown count always belong to
    // the same run.
    spread_ = analysis::BuildSpreadOfDifferences(
        {parts_.compData, parts_.spreadData, parts_.spreadBands, parts_.names}, r);
}

// Both limits are exclusive: 21 bands give 6, 20 give 7, and 10 give 0.
int CompGrphNew2::labelFontSize() const { return spread_.geometry.bands > 20 ? 6 : spread_.geometry.bands > 10 ? 7 : 0; }

void CompGrphNew2::DrawGraph() {
    const bool pctl = percentiles();
    chart_.at(LegendSeriesMeets).active = pctl;
    chart_.at(BarSeries).clear();
    chart_.at(CountSeries).clear();
    Axis &bottom = chart_.axis(AxisSide::Bottom);
    bottom.fixedLabels.clear();
    bottom.automatic = false;
    // Half a unit of room on either side keeps the outer bars whole: 12 bands give an axis from
    // -0.5 to 11.5.
    bottom.minimum = -0.5;
    bottom.maximum = static_cast<double>(spread_.bands.size()) - 0.5;
    for (const analysis::SpreadBand &b : spread_.bands) {
        const Rgb colour = b.standing == analysis::SpreadStanding::Below  ? kBelow
                           : b.standing == analysis::SpreadStanding::Meets ? kMeets
                                                                           : kAbove;
        const double x = b.number;
        // The carriage returns stack the label in three lines under its bar; markDrillDown writes
        // the same limits on one line.
        const std::string label = b.low + "\rto\r" + b.high;
        // The height is a percentage while the mark's text is the pupil count; an empty band gets
        // no text.
        ChartPoint p{x, b.percentOfGroup, label, colour, b.count > 0 ? std::to_string(b.count) : std::string()};
        chart_.at(BarSeries).points.push_back(p);
        chart_.at(CountSeries).add(x, b.count);
        bottom.fixedLabels.push_back({x, label});
    }
    chart_.subtitle = {pctl ? kPercentileSubtitle : kPointsSubtitle, "", ""};
    // From 0, with room above the highest bar for its mark.
    double highest = 0;
    for (const ChartPoint &p : chart_.at(BarSeries).points) highest = std::max(highest, p.y);
    Axis &left = chart_.axis(AxisSide::Left);
    left.automatic = false;
    left.minimum = 0;
    // Adds 15 percent, rounds up to the next ten and never goes below 10: a highest bar of 42
    // gives 48.3 and so 50, and an empty chart gives 10.
    left.maximum = std::max(10.0, std::ceil(highest * 1.15 / 10) * 10);
}

// An empty text means that nobody is missing, and comp2Page uses that to switch its warning label
// off.
std::string CompGrphNew2::notShownNote() const {
    const int missing = params_.SpreadGroupCount - spread_.shown;
    if (missing <= 0) return {};
    return std::to_string(missing) + " of " + std::to_string(params_.SpreadGroupCount) +
           " pupils in this group are not shown: their start or end percentile lies outside 3 to 97";
}

// The band is an index into the bands, counted from 0; an index out of range or a band without
// pupils gives no hint.
std::string CompGrphNew2::markHint(int band) const {
    if (band < 0 || band >= static_cast<int>(spread_.bands.size())) return {};
    const analysis::SpreadBand &b = spread_.bands[static_cast<std::size_t>(band)];
    return b.count > 0 ? chartMarkHintText(b.lines) : std::string();
}

// An index out of range returns an empty result. Otherwise the window caption reads, for example,
// heading, ", difference in TARLO points -0.50 to 0.00: ", description.
SpreadDrillDown CompGrphNew2::markDrillDown(int band) const {
    SpreadDrillDown d;
    if (band < 0 || band >= static_cast<int>(spread_.bands.size())) return d;
    const analysis::SpreadBand &b = spread_.bands[static_cast<std::size_t>(band)];
    d.caption = b.low + " to " + b.high;
    d.lines = b.lines;
    d.pupilFilter = params_.PupilFilter;
    d.DataWindowCaption = params_.SpreadPopupHeading +
                          (percentiles() ? ", change in TARLO percentiles " : ", difference in TARLO points ") +
                          d.caption + ": " + params_.SpreadPopupDescription;
    return d;
}

// Only passes the answer on; nothing is recomputed here, because the rebuild belongs to the
// opener.
bool CompGrphNew2::drillDownClosed(bool pupilDataChanged) {
    return pupilDataChanged;
}

ChartPageRequest CompGrphNew2::comp2Page() const {
    ChartPageRequest page;
    page.kind = "Comp2";
    page.fileName = "TARLO analysis of spread of differences from expected progress";
    const bool pctl = percentiles();
    const std::string &basis = params_.CallerBasisNeed;
    const bool ignoring = basis == "Ignore";
    // Labels are enabled unless told otherwise; the flag is how parts of the page are switched
    // off.
    auto add = [&page](std::string name, std::string value, bool enabled = true) {
        page.labels.push_back({std::move(name), std::move(value), enabled});
    };
    add("lblComp1Title", params_.SpreadReportTitle);
    add("lblComp1Years", params_.SpreadReportYears);
    add("lblComp1BasisNeed", ignoring ? "Comparison against expectations ignores category of need"
                                      : "Basis need for comparison against expectations: " + basis);
    add("lblComp1Scope", params_.SpreadReportScope);
    // The threshold parts apply to percentiles only, so they are disabled for points, as are the
    // two values below.
    for (const char *name : {"shpThreshold", "lblHighThreshold", "lblLowThreshold"}) add(name, "", pctl);
    add("lblHighThresholdVal", std::to_string(parts_.settings.HighPercentile), pctl);
    add("lblLowThresholdVal", std::to_string(parts_.settings.LowPercentile), pctl);
    for (const char *name : {"lblTotal", "lblTotalCount", "lblMissingData", "lblMissingCount", "lblOutOfRange",
                             "lblResultOutOfRangeCount", "imgBracketComp1", "lblTotalResultCountComp1"})
        add(name, "", false);
    add("lblComparison", "Number of pupils in group for whom comparison possible");
    add("lblComparisonCount", std::to_string(params_.SpreadGroupCount));
    add("lblComp1Note",
        core::AnalysisNoteText(parts_.analysis,
                               pctl ? core::AnalysisNote::PercentileDifferences : core::AnalysisNote::LevelDifferences,
                               !ignoring));
    const std::string note = notShownNote();
    add("lblQuartileWarning", note, !note.empty());
    page.chart = chart_;
    // Works on the page's copy, so the chart on screen keeps its own title and subtitle.
    page.chart.title = {pctl ? kPercentileSubtitle : kPointsSubtitle, params_.SpreadSubjectName, ""};
    page.chart.subtitle.clear();
    return page;
}

// Each table is closed before its exclusive flag changes, so that the flag applies to the open
// that follows.
SpreadTables::SpreadTables(const SpreadParts &parts) : spreadData_(parts.spreadData), spreadBands_(parts.spreadBands) {
    for (core::TableComponent *t : {&spreadData_, &spreadBands_}) {
        t->close();
        t->setExclusive(true);
        t->open();
    }
    spreadData_.setOrder("DIFFERENCE");
}

// Leaves both tables closed and shared. An exception leaving a destructor would end the program,
// hence the catch-all.
SpreadTables::~SpreadTables() {
    try {
        for (core::TableComponent *t : {&spreadData_, &spreadBands_}) {
            t->close();
            t->setExclusive(false);
        }
    } catch (...) {
        // Closing never throws out of a window's end; the next opening reopens the tables.
    }
}

}  // namespace tarlo::graphs
