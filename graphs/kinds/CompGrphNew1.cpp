/*
 * Draws a finished cohort comparison as 100 % stacked bars and answers for the marks on it. A
 * change of options goes through selectionChanged, which rebuilds the filter texts and restricts
 * the shared table taMinus0; readyToDraw then checks the options, and describe stores the result
 * and draws it. Hints, counts and drill-downs are looked up in that stored result by series and
 * bar index, so they belong to the last run. The two guard classes at the end hold the tables:
 * ComparisonTables takes the working tables exclusively for as long as it lives, and
 * CompDataSharedForReport lends one of them out in shared mode for a report.
 */
#include "graphs/kinds/CompGrphNew1.h"

#include <algorithm>
#include <utility>

#include "analysis/CohortAnalysis.h"
#include "analysis/CohortChoices.h"
#include "analysis/CompData.h"
#include "analysis/ThresholdDlg.h"
#include "analysis/AnalysisContext.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmTemporary.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"
#include "core/pupildata/YearTables.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"
#include "graphs/model/ChartGeometry.h"
#include "graphs/kinds/CohortOptions.h"
#include "graphs/kinds/SubjectItems.h"

namespace tarlo::graphs {

namespace {

constexpr Rgb kRed = 0xD52F2B, kAmber = 0xF7C109, kGreen = 0x48BA45;
// A line that takes its height in a title (an empty one is dropped at the end).
constexpr const char *kBlankLine = "\u00a0";

// Pupils without a group value still form a bar; "Null" gives it a visible name on the axis and in
// captions.
std::string nullIfEmpty(const std::string &value) { return value.empty() ? "Null" : value; }

}  // namespace

// ---------------------------------------------------------------- the chart

ChartSpec emptyComparisonChart(bool percentiles) {
    ChartSpec c;
    c.title = {"Comparison of progress vs expectations", "", "", ""};
    c.marginTop = c.marginBottom = 15;
    c.marginLeft = c.marginRight = 25;
    c.legend.position = LegendPosition::Right;
    c.legend.reversed = true;
    // Both side axes are fixed at 0 to 100 instead of scaling to the data, so the left and right
    // scales agree. The right one gives up its grid below, as the left one already draws it.
    for (AxisSide side : {AxisSide::Left, AxisSide::Right}) {
        Axis &a = c.axis(side);
        a.visible = true;
        a.automatic = false;
        a.minimum = 0;
        a.maximum = 100;
        a.title = "Percentage of group";
    }
    c.axis(AxisSide::Right).grid = false;
    // No bars, no bar labels.
    c.axis(AxisSide::Bottom).labelsVisible = false;
    c.axis(AxisSide::Bottom).grid = false;
    // Group 0 holds the three percentile bars and group 1 the two point-score bars, so each view
    // stacks within its own group. Just the topmost segment of each stack gets `marks`, because
    // its label is the count of pupils for the whole bar.
    auto bar = [](std::string name, std::string title, Rgb colour, int group, bool marks) {
        Series s;
        s.name = std::move(name);
        s.title = std::move(title);
        s.kind = SeriesKind::Bar;
        s.colour = colour;
        s.barGroup = group;
        s.barLayout = BarLayout::Percent;
        s.barWidthPercent = 75;
        s.barOutline = false;
        // The count of the bar's pupils stands above the stack.
        s.marks.visible = marks;
        s.marks.arrowLength = 8;
        return s;
    };
    // A stacked segment's own label is taken by the count, so the percentages inside the segments
    // sit on invisible points. These stay out of the legend, and `hideZero` leaves a segment of no
    // height without a label.
    auto markCarrier = [](std::string name) {
        Series s;
        s.name = std::move(name);
        s.kind = SeriesKind::Point;
        s.inLegend = false;
        s.pointer.visible = false;
        s.marks.visible = true;
        s.marks.arrowLength = 0;
        s.marks.hideZero = true;
        return s;
    };
    // The order must match the Series constants, which index this list through `c.at` in
    // setComparisonView and comparisonChart. Inserting or moving an entry without changing the
    // constants would put data and visibility on the wrong series.
    c.series = {bar("SeriesBelowPctl", "Below expected progress", kRed, 0, false),
                bar("SeriesMeetsPctl", "Expected progress", kAmber, 0, false),
                bar("SeriesAbovePctl", "Above expected progress", kGreen, 0, true),
                bar("SeriesBelowResult", "Below expected progress", kRed, 1, false),
                bar("SeriesAboveResult", "Above expected progress", kGreen, 1, true),
                markCarrier("SeriesBelowPctlMarks"),
                markCarrier("SeriesMeetsPctlMarks"),
                markCarrier("SeriesAbovePctlMarks"),
                markCarrier("SeriesBelowResultMarks"),
                markCarrier("SeriesAboveResultMarks")};
    setComparisonView(c, percentiles);
    return c;
}

// Switches series on and off and changes the sub-title but leaves the points alone. Both views are
// filled by comparisonChart, so going from one to the other needs no new analysis.
void setComparisonView(ChartSpec &c, bool percentiles) {
    for (int i : {SeriesBelowPctl, SeriesMeetsPctl, SeriesAbovePctl, SeriesBelowPctlMarks, SeriesMeetsPctlMarks,
                  SeriesAbovePctlMarks})
        c.at(i).active = percentiles;
    for (int i : {SeriesBelowResult, SeriesAboveResult, SeriesBelowResultMarks, SeriesAboveResultMarks})
        c.at(i).active = !percentiles;
    // The blank lines under the sub-title keep room for the counts above the 100 % stacks.
    c.subtitle = {"",
                  percentiles ? "Change in TARLO percentile ranking"
                              : "Difference between actual and expected TARLO point scores",
                  kBlankLine, kBlankLine};
}

ChartSpec comparisonChart(const std::vector<analysis::CompResultsRow> &bars, const ComparisonChartTexts &texts,
                          bool percentiles) {
    ChartSpec c = emptyComparisonChart(percentiles);
    // Replaces the default title lines of the empty chart as a whole; the rest of its layout is
    // kept.
    c.title.assign(texts.title.begin(), texts.title.end());
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.title = texts.bottomTitle;
    // A single ungrouped bar keeps an empty label rather than none: the axis then keeps room for
    // its title (the selection, "All pupils"), which it would otherwise shorten to "...".
    bottom.labelsVisible = texts.bottomLabels || !bars.empty();
    bottom.labelAngle = texts.bottomAngle;
    bottom.grid = false;
    bottom.automatic = false;
    // Bars stand at 0, 1, 2 and so on, with half a unit of room at either end: three bars give an
    // axis from -0.5 to 2.5.
    bottom.minimum = -0.5;
    bottom.maximum = static_cast<double>(bars.size()) - 0.5;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const analysis::CompResultsRow &b = bars[i];
        const double x = static_cast<double>(i);
        const std::string label = nullIfEmpty(b.groupValue);
        const std::string count = std::to_string(b.groupCount);
        bottom.fixedLabels.push_back({x, texts.bottomLabels ? label : std::string()});
        // The lowest series of each stack carries the group's name and the topmost the pupil
        // count, which is the text its visible mark shows. The percentile and the result series
        // are filled together, whichever view is active.
        c.at(SeriesBelowPctl).add(x, b.belowPct, label);
        c.at(SeriesMeetsPctl).add(x, b.meetsPct);
        c.at(SeriesAbovePctl).add(x, b.abovePct, count);
        c.at(SeriesBelowResult).add(x, b.belowRes, label);
        c.at(SeriesAboveResult).add(x, b.aboveRes, count);
        // The height comes from the analysis's mark position, while the text is the segment's
        // percentage. The two differ because a label stands within a stacked segment, not at the
        // value itself.
        c.at(SeriesBelowPctlMarks).add(x, b.belowPctMark, std::to_string(b.belowPct));
        c.at(SeriesMeetsPctlMarks).add(x, b.meetsPctMark, std::to_string(b.meetsPct));
        c.at(SeriesAbovePctlMarks).add(x, b.abovePctMark, std::to_string(b.abovePct));
        c.at(SeriesBelowResultMarks).add(x, b.belowResMark, std::to_string(b.belowRes));
        c.at(SeriesAboveResultMarks).add(x, b.aboveResMark, std::to_string(b.aboveRes));
    }
    return c;
}

// ---------------------------------------------------------------- the window

CompGrphNew1::CompGrphNew1(const analysis::CompDataParts &parts, ui::UserInterface &ui) : parts_(parts), ui_(ui) {
    chart_ = emptyComparisonChart(true);
}

// The browser selection lives in the shared `parts_.selection`, so one left from earlier use is
// dropped before this window reads it.
void CompGrphNew1::FormCreate() { parts_.selection.CustomSelection.reset(); }

void CompGrphNew1::FormClose() {
    // taMinus0 is shared with the rest of the program, so the cohort restriction must not outlive
    // the window. A table that is already closed is left alone.
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen()) {
        m.clearSelection();
        m.clearFilter();
    }
    parts_.selection.CustomSelection.reset();
}

// ---------------------------------------------------------------- the selection

void CompGrphNew1::BuildSelectionFilter(const analysis::ComparisonOptions &o) {
    // The three texts are kept as members because later steps read them: FilterCaption goes into
    // the chart title and the drill-down captions, and ComparisonPupilFilter is handed to the
    // pupil list.
    SelectionFilter = o.selectionTest();
    ComparisonPupilFilter = o.selectionCondition();
    FilterCaption = o.filterCaption();
}

void CompGrphNew1::ApplyPupilFilter(const analysis::ComparisonOptions &o) {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (!m.isOpen()) return;
    // The names are gathered after the selection is applied, since the scan lists whatever the
    // table then lets through. That scan ends past the last record, which is why the table is put
    // back on its first one.
    queryRecCount_ =
        analysis::applyCohortSelection(m, o.selection(), parts_.lookups, parts_.installation.SchoolNumber);
    PopulateSelectedNames();
    m.first();
    // With every box filled the refresh says so itself.
    if (queryRecCount_ == 0 && !o.ready()) {
        warn(kNoPupilsMessage);
        ClearGraph(o);
    }
}

void CompGrphNew1::PopulateSelectedNames() {
    SelectedPupilsList = selectedPupilLines(parts_.pupilData.taMinus0, parts_.installation);
}

// Both steps belong together: applying the filter without rebuilding the texts would leave titles
// and pupil lists describing the previous selection.
void CompGrphNew1::selectionChanged(const analysis::ComparisonOptions &o) {
    BuildSelectionFilter(o);
    ApplyPupilFilter(o);
}

const std::optional<dbf::RecordSet> &CompGrphNew1::browserSelection() const {
    return parts_.selection.CustomSelection;
}

bool CompGrphNew1::changeThresholds(const std::function<bool(analysis::ThresholdDlg &)> &showModal) {
    analysis::ChangePercentileThresholds(analysis::thresholdParts(parts_), ui_, showModal);
    return true;
}

void CompGrphNew1::showView(const analysis::ComparisonOptions &o) { setComparisonView(chart_, o.percentiles()); }

// ---------------------------------------------------------------- the points and the refresh

bool CompGrphNew1::pointChosen(const analysis::ComparisonOptions &o, bool startBox) {
    // `focus_` names the box the user should return to. It is cleared first so that a refusal from
    // an earlier choice does not send the focus there again.
    focus_.clear();
    if (checkYears(o)) return true;
    focus_ = startBox ? "cbStartYear" : "cbEndYear";
    return false;
}

// The three checks of the chosen points; a failed one is told, and the graph cleared.
bool CompGrphNew1::checkYears(const analysis::ComparisonOptions &o) {
    // An empty refusal means the points are acceptable. Otherwise the old graph goes as well,
    // since it would no longer match the points shown in the boxes.
    const std::string refusal = o.pointsRefusal();
    if (refusal.empty()) return true;
    warn(refusal);
    ClearGraph(o);
    return false;
}

void CompGrphNew1::warn(const std::string &text) { ui_.inform(ui::MessageKind::Warning, text, helpContext()); }

// The tests run from the cheapest to the most specific and stop at the first failure, so the user
// sees at most one message. Options that are merely incomplete clear the graph without any
// message, because the user is still filling in the boxes.
bool CompGrphNew1::readyToDraw(const analysis::ComparisonOptions &o) {
    focus_.clear();
    if (!o.ready()) {
        ClearGraph(o);
        return false;
    }
    if (!checkYears(o)) {
        focus_ = "cbStartYear";
        return false;
    }
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // Counts the records under the current selection, so ApplyPupilFilter must have run for these
    // options. A closed table is not treated as an empty cohort.
    if (m.isOpen() && m.count() == 0) {
        warn(kNoPupilsMessage);
        // Goes to the last condition box on show, as that is the narrowest part of the selection;
        // with no condition visible, to the filter description itself.
        focus_ = o.condition2Visible()   ? "cbCondition2"
                 : o.condition1Visible() ? "cbCondition1"
                                         : "cbFilterDescription";
        ClearGraph(o);
        return false;
    }
    return true;
}

void CompGrphNew1::describe(const analysis::ComparisonOptions &o, const analysis::CohortQuery &query,
                            analysis::CohortResult result) {
    // DrawGraph is not passed the result, so it must be stored before the call. `drawn_` also
    // opens the count texts, which stay empty until a result has been described.
    ++refreshCount_;
    cohort_ = std::move(result);
    drawn_ = true;
    DrawGraph(o, query);
}

// Keeps the chosen view while emptying the chart. Resetting `drawn_` blanks the count texts and
// `outputsEnabled_` withdraws the outputs until the next DrawGraph.
void CompGrphNew1::ClearGraph(const analysis::ComparisonOptions &o) {
    chart_ = emptyComparisonChart(o.percentiles());
    drawn_ = false;
    outputsEnabled_ = false;
    cohort_.results.bars.clear();
}

void CompGrphNew1::DrawGraph(const analysis::ComparisonOptions &o, const analysis::CohortQuery &query) {
    ComparisonChartTexts t;
    // What was run is titled as it was asked for.
    const std::string start = query.request.points.start.label, end = query.request.points.end.label;
    const std::string basis = query.request.basisNeed;
    const std::string subject = o.subjectText();
    // By group, the lines after the heading are subject, basis need and filter. By subject or
    // aspect there is no single subject to name, so basis need and filter move up one line and the
    // fourth stays empty.
    t.title = {"Comparison of progress vs expectations, " + start + " to " + end,
               o.plotByGroup() ? "Subject: " + subject : "Basis need for comparison against expectations: " + basis,
               o.plotByGroup() ? "Basis need for comparison against expectations: " + basis : FilterCaption,
               o.plotByGroup() ? FilterCaption : ""};
    // The axis title names what the bars stand for: the subject type, the chosen grouping, or, for
    // the one bar of an ungrouped plot (group index 0), the selection itself.
    if (!o.plotByGroup()) {
        t.bottomTitle = o.subjectGraphType();
    } else if (o.groupIndex() > 0) {
        t.bottomTitle = o.groupCaption();
    } else {
        t.bottomTitle = o.selectionAxisTitle();
    }
    t.bottomLabels = !o.plotByGroup() || o.groupIndex() > 0;
    // The condition reads as (not by group, or at least six bars) ? 45 : 0. Five groups keep level
    // labels, six are slanted, and subject or aspect plots are slanted whatever their number.
    t.bottomAngle = !o.plotByGroup() || bars().size() >= 6 ? 45 : 0;
    chart_ = comparisonChart(bars(), t, o.percentiles());
    outputsEnabled_ = true;
}

// ---------------------------------------------------------------- summary marks and captions

// The counts read from the drawn analysis's count table, as the printed page reads them.
std::string CompGrphNew1::countText(analysis::CohortCount which) const {
    // Empty text rather than "0" before a run, so that an undrawn window does not claim a count.
    return drawn_ ? CohortCounts(cohort_).text(which) : std::string();
}
std::string CompGrphNew1::missingDataText() const { return countText(analysis::CohortCount::MissingData); }
std::string CompGrphNew1::outOfRangeText() const { return countText(analysis::CohortCount::OutOfRange); }
std::string CompGrphNew1::comparisonPossibleText() const { return countText(analysis::CohortCount::Comparable); }

std::array<std::string, 3> CompGrphNew1::summaryLabels(const analysis::ComparisonOptions &o) const {
    // When plotting by subject or aspect the counts are of results, not pupils, so the labels take
    // the type's name with an "s" added: "Subject" gives "Subjects missing either start or end
    // level".
    if (!o.plotByGroup())
        return {o.subjectGraphType() + "s missing either start or end level",
                o.subjectGraphType() + "s with one or more levels out of range",
                o.subjectGraphType() + " results where comparison possible"};
    return {"Pupils missing either start or end level", "Pupils with one or more levels out of range",
            "Pupils for whom comparison possible"};
}

std::string CompGrphNew1::totalResultText(const analysis::ComparisonOptions &o) const {
    // Plots by group count pupils, so a number of possible results has no place there. For 30
    // selected pupils the text gives 540 for subjects (30 x 18) and 780 for aspects (30 x 26).
    if (o.plotByGroup() || !drawn_) return {};
    const int possible = CohortCounts(cohort_).possibleResults(o.subjectGraphType());
    return "out of\r" + std::to_string(possible) + "\rpossible\rresults";
}

std::array<std::string, 2> CompGrphNew1::reportMenuCaptions(const analysis::ComparisonOptions &o) const {
    if (!o.plotByGroup())
        return {"Report by '" + o.subjectGraphType() + "' and comparison band",
                "Report by '" + o.subjectGraphType() + "' and name"};
    if (o.groupIndex() > 0) {
        const std::string &g = o.groupCaption();
        return {"Report by '" + g + "' and  comparison band", "Report by '" + g + "' and name"};
    }
    return {"Report for all selected pupils, by comparison band", "Report for all selected pupils, by name"};
}

// ---------------------------------------------------------------- marks

const analysis::PupilList *CompGrphNew1::markList(int series, int index, std::string &band) const {
    // Rejects a negative index before the cast to size_t below, where -1 would become a huge
    // position. With no result stored the outer list is empty and every index is refused.
    if (index < 0 || index >= static_cast<int>(cohort_.results.ComparisonBarPupilLists.size())) return nullptr;
    int list = -1;
    switch (series) {
    // The numbers are positions within a bar's set of lists and must agree with the order in which
    // the analysis fills them: 0 to 2 for the result view, 3 to 6 for percentiles. The topmost bar
    // series stands for the whole bar, since its mark shows the count. Series without a visible
    // mark fall to the default, which leaves `band` untouched.
    case SeriesAboveResult: list = 0, band = "comparison possible"; break;
    case SeriesAboveResultMarks: list = 1, band = "above expected progress"; break;
    case SeriesBelowResultMarks: list = 2, band = "below expected progress"; break;
    case SeriesAbovePctl: list = 3, band = "comparison possible"; break;
    case SeriesAbovePctlMarks: list = 4, band = "above expected progress"; break;
    case SeriesMeetsPctlMarks: list = 5, band = "expected progress"; break;
    case SeriesBelowPctlMarks: list = 6, band = "below expected progress"; break;
    default: return nullptr;
    }
    return &cohort_.results.ComparisonBarPupilLists[static_cast<std::size_t>(index)][static_cast<std::size_t>(list)];
}

namespace {
// A hint shows a pupil line without its progression-materials part: from the four characters
// before "PM:" through "TARLO: ", leaving the pupil, one blank and the Tarlo measurements. The
// pupil list window shows the whole line.
std::string withoutPmPart(std::string line) {
    const std::size_t pm = line.find("PM:");
    // With fewer than four characters before the marker, `pm - 4` would wrap round to a huge
    // unsigned value, so such a line is returned whole.
    if (pm == std::string::npos || pm < 4) return line;
    const std::size_t tarlo = line.find("TARLO: ", pm);
    if (tarlo == std::string::npos) return line;
    // The 7 is the length of "TARLO: ". In "Ann     PM: 3     TARLO: 5" the markers stand at 8 and
    // 18, so 21 characters go from position 4 and "Ann 5" remains.
    line.erase(pm - 4, tarlo + 7 - (pm - 4));
    return line;
}
}  // namespace

std::string CompGrphNew1::markHint(int series, int index) const {
    std::string band;
    const analysis::PupilList *list = markList(series, index, band);
    // An empty hint tells the caller that there is no list behind this point; the band name is
    // needed by markList but not used here.
    if (!list) return {};
    std::vector<std::string> shown;
    shown.reserve(list->size());
    for (const std::string &line : *list) shown.push_back(withoutPmPart(line));
    return chartMarkHintText(shown);
}

std::string CompGrphNew1::barCaption(const analysis::ComparisonOptions &o, int index) const {
    const std::string by = o.plotByGroup() ? o.groupCaption() : o.subjectGraphType();
    // An index outside the bars yields the same "Null" caption as a bar without a group value,
    // instead of reading past the end.
    const std::string value = index >= 0 && index < static_cast<int>(bars().size())
                                  ? bars()[static_cast<std::size_t>(index)].groupValue
                                  : std::string();
    return by + ": " + nullIfEmpty(value);
}

MarkDrillDown CompGrphNew1::markDrillDown(const analysis::ComparisonOptions &o, int series, int index) {
    MarkDrillDown d;
    const analysis::PupilList *list = markList(series, index, d.bandCaption);
    if (list) d.lines = list->lines();
    // A grouped bar is named by its group and gets a report filter for it. In the other cases the
    // filter caption names the mark, and GroupReportFilter is emptied so that the filter of a bar
    // opened earlier does not carry over.
    if (groupedBars(o) && index >= 0 && index < static_cast<int>(bars().size())) {
        GroupDescription = barCaption(o, index);
        d.caption = GroupDescription + ", " + d.bandCaption;
        GroupReportFilter = groupBarFilter(bars()[static_cast<std::size_t>(index)].groupValue);
    } else {
        d.caption = FilterCaption + ", " + d.bandCaption;
        GroupReportFilter.clear();
    }
    d.groupReportFilter = GroupReportFilter;
    // Comes last because the shared filler copies `d.lines` and `d.bandCaption` into the fields;
    // -1 marks a chart mark.
    fillPopupFields(o, d, -1);
    return d;
}

// The list's fields: sections when plotting by subject, the progression-materials part hidden;
// `mark` is the summary mark (0 all selected pupils) or -1 for a chart mark.
void CompGrphNew1::fillPopupFields(const analysis::ComparisonOptions &o, MarkDrillDown &d, int mark) const {
    fillCohortPopupFields(d, mark, "CompGrphNew1", ComparisonPupilFilter, !o.plotByGroup());
    ChartMarksFields &f = d.fields;
    f.HidePmPart = true;
    DrillDownCallerTexts &t = d.texts;
    t.FilterCaption = FilterCaption;
    t.subjectText = o.subjectText();
    t.groupedBars = o.plotByGroup() && o.groupingEnabled() && o.groupIndex() > 0;
    t.basisNeedText = o.query().request.basisNeed;
    t.startItem = o.yearText(o.startIndex());
    t.endItem = o.yearText(o.endIndex());
    // Reads `IsChartMark`, which fillCohortPopupFields has set above, so the order matters.
    // Summary marks cover the whole cohort and therefore get no reports for one group.
    d.groupReports = f.IsChartMark && groupedBars(o);
}

namespace {
// Indexed by the summary mark, in step with the `lists` arrays of summaryHint and
// summaryDrillDown. The empty first entry stands for all selected pupils, whose caption is then
// the filter caption alone.
const char *const kSummaryBands[] = {"", "missing either start or end result", "one or more results out of range",
                                     "comparison possible"};
}

std::string CompGrphNew1::summaryHint(int mark) const {
    const analysis::PupilList *lists[] = {&SelectedPupilsList, &cohort_.results.MissingDataPupilList,
                                          &cohort_.results.OutOfRangePupilList, &cohort_.results.ComparablePupilList};
    if (mark < 0 || mark > 3) return {};
    return summaryMarkHint(lists[mark]->lines());
}

std::optional<MarkDrillDown> CompGrphNew1::summaryDrillDown(const analysis::ComparisonOptions &o, int mark) {
    const analysis::PupilList *lists[] = {&SelectedPupilsList, &cohort_.results.MissingDataPupilList,
                                          &cohort_.results.OutOfRangePupilList, &cohort_.results.ComparablePupilList};
    // The range is tested first, so that `lists[mark]` is read only for 0 to 3. An empty list is
    // told to the user and gives nullopt, which means no window is to be opened.
    if (mark < 0 || mark > 3 || lists[mark]->empty()) {
        ui_.inform(ui::MessageKind::Information, "There are no pupils for whom to show drill-down data.",
                   helpContext());
        return std::nullopt;
    }
    MarkDrillDown d;
    d.summaryMark = true;
    d.lines = lists[mark]->lines();
    d.bandCaption = kSummaryBands[mark];
    d.caption = d.bandCaption.empty() ? FilterCaption : FilterCaption + ", " + d.bandCaption;
    // A summary mark belongs to no single bar, so the filter left by a previous chart mark is
    // dropped.
    GroupReportFilter.clear();
    fillPopupFields(o, d, mark);
    return d;
}

bool CompGrphNew1::drillDownClosed(const analysis::ComparisonOptions &o, bool pupilDataChanged) {
    // The pupil list may have restricted taMinus0 to its own pupils while it was open. Applying
    // the selection again brings back the full cohort and renews its names, which also takes in
    // edits to pupils. The flag is passed back unchanged for the caller to decide on a redraw.
    ApplyPupilFilter(o);
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen()) {
        m.setOrder("SCHNAMEPUP");
        m.first();
    }
    return pupilDataChanged;
}

}  // namespace tarlo::graphs

namespace tarlo::graphs {

std::string workingTableInUseText(std::string_view fileName) {
    return "Cannot open " + core::upperAscii(fileName) +
           " in exclusive mode. It is in use by another TARLO window or program on this computer - please close it "
           "and try again.";
}

ComparisonTables::ComparisonTables(const analysis::CompDataParts &parts) : parts_(parts) {
    try {
        core::OpenYearTablesUpTo(parts.yearTables(), parts.years.HistoryYearCount);
        core::UnlinkYearTables(parts.yearTables());
        // Opens only what is still closed and remembers it in `opened_`, so that restore closes
        // these tables and leaves those that were open before.
        for (core::TableComponent *t : {&parts.pupilData.taMinus0, &parts.pupilData.taPupils, &parts.fittedPercentiles,
                                        &parts.lookupTables.taPgQuartiles})
            if (!t->isOpen()) {
                t->open();
                opened_.push_back(t);
            }
        parts.pupilData.taMinus0.setOrder("SCHNAMEPUP");
        parts.pupilData.taMinus0.first();
        // The working tables are closed first because the sharing mode takes effect on opening. A
        // failure to open is turned into WorkingTableInUse, which names the table; it passes
        // through the outer catch, so the tables are put back before the caller sees it.
        for (core::TableComponent *t : {&parts.temporary.taCompData, &parts.temporary.taCompResults}) {
            t->close();
            t->setExclusive(true);
            try {
                t->open();
            } catch (const dbf::DbfError &) {
                throw WorkingTableInUse(workingTableInUseText(t->fileName()));
            }
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the cleanup has
        // to be called here.
        restore();
        throw;
    }
}

ComparisonTables::~ComparisonTables() { restore(); }

// Notes the table's order before closing it, then reopens it shared with the report's order and
// filter, standing on the first record. The window's exclusive mode and order come back when the
// object ends, or at once if the reopening fails.
CompDataSharedForReport::CompDataSharedForReport(core::TableComponent &data, const std::string &order,
                                                 const std::string &filter)
    : data_(data), keptOrder_(data.isOpen() ? data.order() : data.indexName()) {
    try {
        data_.close();
        data_.setExclusive(false);
        data_.open();
        data_.setOrder(order);
        if (filter.empty())
            data_.clearFilter();
        else
            data_.setFilter(filter);
        data_.first();
    } catch (...) {
        restore();
        throw;
    }
}

CompDataSharedForReport::~CompDataSharedForReport() { restore(); }

// Runs from the destructor and from the constructor's catch, so it must not throw: an exception
// here would end the program or hide the first error.
void CompDataSharedForReport::restore() noexcept {
    try {
        data_.close();
        data_.setExclusive(true);
        data_.open();
        data_.setOrder(keptOrder_);
        data_.first();
    } catch (...) {
        // The window's next refresh reopens the table and says so if it cannot.
    }
}

void ComparisonTables::restore() {
    try {
        // Leaves the working tables closed and back in shared mode, so the next user can open them
        // normally.
        for (core::TableComponent *t : {&parts_.temporary.taCompData, &parts_.temporary.taCompResults}) {
            t->close();
            t->setExclusive(false);
        }
        core::TableComponent &m = parts_.pupilData.taMinus0;
        if (m.isOpen()) {
            m.clearSelection();
            m.clearFilter();
        }
        // Emptying `opened_` keeps a repeated restore from closing tables that someone else has
        // opened since. The year tables are linked to the current year again last, undoing the
        // unlinking in the constructor.
        for (core::TableComponent *t : opened_) t->close();
        opened_.clear();
        core::LinkYearTablesToCurrentYear(parts_.yearTables());
    } catch (...) {
        // Closing never throws out of a window's end; the next opening reopens what it needs.
    }
}

}  // namespace tarlo::graphs
