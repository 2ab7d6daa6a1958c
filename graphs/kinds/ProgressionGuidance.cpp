/*
 * Turns the result of a cohort analysis into stacked percentage bar charts of pupils' progress
 * between key stages, with the counts, captions, print page and export that go with them. New
 * options enter through update, which stores them, rebuilds the filter texts, narrows taMinus0
 * when the selection changed and returns whether the charts are cleared and ready for a new
 * analysis. The result of that analysis then goes to describe, which keeps it in cohort_ and draws
 * every chart from it. The flag drawn_ links the two halves: clearing the charts drops it,
 * describe sets it, and the count texts, the export and the bar click give nothing while it is
 * down.
 */
#include "graphs/kinds/ProgressionGuidance.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "analysis/CohortAnalysis.h"
#include "analysis/CohortChoices.h"
#include "analysis/CompData.h"
#include "analysis/OptionNotice.h"
#include "analysis/ThresholdDlg.h"
#include "analysis/AnalysisContext.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmTemporary.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/CohortOptions.h"
#include "graphs/kinds/SubjectItems.h"

namespace tarlo::graphs {

namespace {

// Gives pupils without a group value a visible name. This is for display: DBChartMouseUp builds
// its filter from the raw value, because "Null" is not what the field holds.
std::string nullIfEmpty(const std::string &value) { return value.empty() ? "Null" : value; }

}  // namespace

// ---------------------------------------------------------------- bars and charts

const char *guidanceViewName(int chart) {
    // The last view is the default case, here as in bandsOf, markCarrierName and valuesOf. A
    // further chart needs its own case in all of them, or it silently takes the names, bands and
    // values of the points view.
    switch (chart) {
    case ChartProgress: return "Number of levels progress";
    case ChartQuartiles: return "Progression Materials quartile bands";
    case ChartTarloPercentiles: return "Change in TARLO percentile ranking";
    default: return "Difference between actual and expected TARLO point scores";
    }
}

namespace {

// One layer of the stacked bar: the series name, its legend text and its colour. The pointers
// refer to string literals, so nothing here has to be freed.
struct BandDef {
    const char *name;
    const char *title;
    Rgb colour;
};

// Bottom band first; the last band carries the bar's total.
std::vector<BandDef> bandsOf(int chart, bool ks2ToKs4) {
    // The position in the list is the band's identity: markCarrierName and valuesOf use the same
    // order, and guidanceChart pairs them by index. Reordering or inserting a band here means
    // doing the same in both of them.
    switch (chart) {
    case ChartProgress:
        // All five bands exist for every transition, so the indexes and the place of the total
        // stay the same. The transition changes the fourth band's title, and emptyGuidanceChart
        // hides the fifth from the legend unless it is Key Stage 2 to Key Stage 4.
        return {{"SeriesProgress0", "Less than 1 level", 0xFFFFFF},
                {"SeriesProgress1", "1 level", 0xA2CBFD},
                {"SeriesProgress2", "2 levels", 0xC6A2F2},
                {"SeriesProgress3", ks2ToKs4 ? "3 levels" : "3 or more levels", 0xF493A4},
                {"SeriesProgress4", "4 or more levels", 0xD3ED87}};
    case ChartQuartiles:
        return {{"SeriesQuartile0", "Below lower quartile", 0xFFFFFF},
                {"SeriesQuartile1", "Lower quartile", 0x8288D2},
                {"SeriesQuartile2", "Median", 0xB1C199},
                {"SeriesQuartile3", "Upper quartile", 0x8AB5B4}};
    case ChartTarloPercentiles:
        return {{"SeriesBelowPctl", "Below expected progress", 0xD52F2B},
                {"SeriesMeetsPctl", "Expected progress", 0xF7C109},
                {"SeriesAbovePctl", "Above expected progress", 0x48BA45}};
    default:
        return {{"SeriesBelowResult", "Below expected progress", 0xD52F2B},
                {"SeriesAboveResult", "Above expected progress", 0x48BA45}};
    }
}

// Names the point series that writes a band's number on the bar. The index is not checked, so
// `band` must be below the size of bandsOf for the same chart.
const char *markCarrierName(int chart, std::size_t band) {
    static const char *const progress[] = {"ProgressMarks0", "ProgressMarks1", "ProgressMarks2", "ProgressMarks3",
                                           "ProgressMarks4"};
    static const char *const quartiles[] = {"QuartileMarks0", "QuartileMarks1", "QuartileMarks2", "QuartileMarks3"};
    static const char *const pctl[] = {"SeriesBelowPctlMarks", "SeriesMeetsPctlMarks", "SeriesAbovePctlMarks"};
    static const char *const res[] = {"SeriesBelowResultMarks", "SeriesAboveResultMarks"};
    switch (chart) {
    case ChartProgress: return progress[band];
    case ChartQuartiles: return quartiles[band];
    case ChartTarloPercentiles: return pctl[band];
    default: return res[band];
    }
}

// The band values, marks and total of one bar in one chart.
struct BarValues {
    // Pupils or results per band, bottom band first; the percent layout of the bars turns them
    // into shares.
    std::vector<int> values;
    // The height at which each band's number is written, parallel to `values`.
    std::vector<double> marks;
    int total = 0;
};

// Picks the fields of an analysis row that belong to one chart, in the band order of bandsOf.
// Progress and quartiles have totals of their own, while the two TARLO views share the group's
// count.
BarValues valuesOf(int chart, const analysis::CompResultsRow &b) {
    BarValues v;
    switch (chart) {
    case ChartProgress:
        // The length comes from the row's own container. It must be at least the number of bands,
        // since guidanceChart reads one entry per band without a check.
        v.values.assign(b.prog.begin(), b.prog.end());
        v.marks.assign(b.progMark.begin(), b.progMark.end());
        v.total = b.progCount;
        break;
    case ChartQuartiles:
        v.values.assign(b.qtl.begin(), b.qtl.end());
        v.marks.assign(b.qtlMark.begin(), b.qtlMark.end());
        v.total = b.qtlCount;
        break;
    case ChartTarloPercentiles:
        v.values = {b.belowPct, b.meetsPct, b.abovePct};
        v.marks = {b.belowPctMark, b.meetsPctMark, b.abovePctMark};
        v.total = b.groupCount;
        break;
    default:
        v.values = {b.belowRes, b.aboveRes};
        v.marks = {b.belowResMark, b.aboveResMark};
        v.total = b.groupCount;
        break;
    }
    return v;
}

}  // namespace

// Builds the frame without data: first one bar series per band, then one invisible point series
// per band to carry the numbers. With the four quartile bands the bars are series 0 to 3 and their
// number carriers 4 to 7, and guidanceChart relies on that offset.
ChartSpec emptyGuidanceChart(int chart, bool ks2ToKs4) {
    ChartSpec c;
    // Eight lines with the view's name as the sixth, the same shape chartTexts produces, so the
    // heading keeps its height when a drawn chart replaces an empty one.
    c.title = {"Analyse progress across Key Stage transitions", "", "", "", "", guidanceViewName(chart), "", ""};
    c.marginTop = 15;
    c.marginBottom = 15;
    c.marginLeft = c.marginRight = 25;
    c.legend.position = LegendPosition::Right;
    // The series are added from the bottom band up; reversing the legend lists them from the top
    // down, as they are stacked.
    c.legend.reversed = true;
    // Both sides get the same fixed scale from 0 to 100, because the bars are percentages and
    // should not be rescaled to their data. The right side's grid is switched off afterwards, as
    // it would repeat the left one.
    for (AxisSide side : {AxisSide::Left, AxisSide::Right}) {
        Axis &a = c.axis(side);
        a.visible = true;
        a.automatic = false;
        a.minimum = 0;
        a.maximum = 100;
        a.title = "Percentage of group";
    }
    c.axis(AxisSide::Right).grid = false;
    c.axis(AxisSide::Bottom).labelsVisible = false;
    c.axis(AxisSide::Bottom).grid = false;
    const std::vector<BandDef> bands = bandsOf(chart, ks2ToKs4);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        Series s;
        s.name = bands[i].name;
        s.title = bands[i].title;
        s.kind = SeriesKind::Bar;
        s.colour = bands[i].colour;
        s.barLayout = BarLayout::Percent;
        s.barWidthPercent = 75;
        // Marks are shown on the top band alone, because guidanceChart gives that band the bar's
        // total as its text.
        s.marks.visible = i + 1 == bands.size();
        s.marks.arrowLength = 8;
        // "4 or more levels" is a band of the Key Stage 2 to Key Stage 4 transition only.
        if (chart == ChartProgress && i == 4) s.inLegend = ks2ToKs4;
        c.series.push_back(std::move(s));
    }
    // These series exist for their marks: the pointer is hidden and they stay out of the legend,
    // so just the number appears at the height given. They must come after all the bar series to
    // keep the index offset.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        Series s;
        s.name = markCarrierName(chart, i);
        s.kind = SeriesKind::Point;
        s.colour = 0xFF0000;
        s.inLegend = false;
        s.pointer.visible = false;
        s.marks.visible = true;
        s.marks.arrowLength = 0;
        s.marks.hideZero = true;
        c.series.push_back(std::move(s));
    }
    return c;
}

ChartSpec guidanceChart(int chart, bool ks2ToKs4, const std::vector<analysis::CompResultsRow> &bars, const GuidanceChartTexts &t) {
    ChartSpec c = emptyGuidanceChart(chart, ks2ToKs4);
    c.title = t.title;
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.title = t.bottomTitle;
    // Labels are switched on as soon as there is a bar, even when the texts ask for none; the loop
    // below then supplies empty ones.
    bottom.labelsVisible = t.bottomLabels || !bars.empty();
    bottom.labelAngle = t.bottomAngle;
    bottom.automatic = false;
    // Leaves half a unit either side of the outer bars: three bars at 0, 1 and 2 give an axis from
    // -0.5 to 2.5. This expects barIndex to run from 0 without gaps.
    bottom.minimum = -0.5;
    bottom.maximum = static_cast<double>(bars.size()) - 0.5;
    const std::size_t bands = bandsOf(chart, ks2ToKs4).size();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const analysis::CompResultsRow &b = bars[i];
        const double x = static_cast<double>(b.barIndex);
        const std::string label = nullIfEmpty(b.groupValue);
        // A bar without a label keeps an empty one: the axis then keeps room for its title.
        bottom.fixedLabels.push_back({x, t.bottomLabels ? label : std::string()});
        // The values are worked out once per bar and then spread over the band series, so the bars
        // and their numbers cannot disagree.
        const BarValues v = valuesOf(chart, b);
        for (std::size_t band = 0; band < bands; ++band) {
            // The first band names the bar, the top band carries its total as its mark.
            const std::string text = band + 1 == bands ? std::to_string(v.total) : band == 0 ? label : std::string();
            c.at(static_cast<int>(band)).add(x, v.values[band], text);
            // The point sits at the mark height but is labelled with the band's value. In a
            // three-band chart with values 4, 10 and 6 and a total of 20, series 3 to 5 show "4",
            // "10" and "6", while series 2, the top bar, shows "20". That total is the row's own
            // count, not a sum made here.
            c.at(static_cast<int>(bands + band)).add(x, v.marks[band], std::to_string(v.values[band]));
        }
    }
    return c;
}

// ---------------------------------------------------------------- the window

analysis::GuidanceSources guidanceSources(const analysis::CompDataParts &parts) {
    // Gathers what the options need from the lookups, settings, targets and installation into one
    // value, so that GuidanceOptions can work from it. FormCreate calls this each time the window
    // opens.
    const core::LookupLists &l = parts.lookups;
    analysis::GuidanceSources s;
    s.scope = analysis::cohortScope(parts.installation);
    s.filterCaptions = l.PupilFilterCaptionsShort;
    s.learnDifficultyCodes = l.LearningDifficultyCodes;
    s.otherNeedCodes = parts.aspects.OtherNeedCodes;
    s.pupilPremiumTypes = l.PupilPremiumTypes;
    std::vector<std::string> names;
    collectSubjects(l.SubjectTree, names);
    for (std::string &name : names) {
        // The code has to be looked up before the next line moves the name away.
        std::string code = core::SubjectNameToCode(l.Subjects, name);
        s.subjects.push_back({std::move(name), std::move(code)});
    }
    s.ncYears = l.NcYears;
    s.schoolNcYears = l.SchoolNcYears;
    s.years = parts.years;
    s.yearAheadTargetsOn = parts.targets.YearAheadTargetsOn;
    s.currentTargetsOn = parts.targets.CurrentTargetsOn;
    s.lowHistoryYear = parts.settings.LowHistoryYear;
    s.basisNeedSetting = parts.analysis.BasisNeedSetting;
    s.installation = parts.installation;
    s.pupilPremiumField = l.PupilPremiumFilterText;
    // The entries are in key stage order, 1 to 3, and whoever reads them by position depends on
    // that.
    s.quartileStarts = {l.PgKs1Index, l.PgKs2Index, l.PgKs3Index};
    s.subjectNames = l.SubjectNames;
    s.aspectFields = parts.aspects.AspectResultFields;
    return s;
}

ProgressionGuidance::ProgressionGuidance(const analysis::CompDataParts &parts, ui::UserInterface &ui)
    : parts_(parts), ui_(ui) {
    // Gives every tab a frame before FormCreate has run. No transition is chosen yet, hence the
    // fixed false.
    for (int i = 0; i < kGuidanceChartCount; ++i) charts_[static_cast<std::size_t>(i)] = emptyGuidanceChart(i, false);
}

void ProgressionGuidance::FormCreate() {
    // A selection left by an earlier browse is dropped before the options are built, so the window
    // starts without one.
    parts_.selection.CustomSelection.reset();
    options_ = analysis::GuidanceOptions(guidanceSources(parts_));
    query_ = options_.query();
    ScopeCaption = options_.sources().scope.caption;
    ScopeFilter = options_.sources().scope.condition;
    StartKeyStage.clear();
    EndKeyStage.clear();
    // Has to follow the new options, because clearing asks them for the transition to title the
    // bands.
    ClearGuidanceCharts();
}

void ProgressionGuidance::FormClose() {
    // A selection is discarded only when the browser left one.
    if (parts_.selection.CustomSelection) {
        core::TableComponent &m = parts_.pupilData.taMinus0;
        // A closed table has no selection to clear, but the stored record set is dropped either
        // way.
        if (m.isOpen()) m.clearSelection();
        parts_.selection.CustomSelection.reset();
    }
}

// ---------------------------------------------------------------- the options handed over

bool ProgressionGuidance::update(const analysis::GuidanceOptions &options, const analysis::GuidanceStep &step) {
    // The options are stored before anything else because every step below, from the key stages to
    // the filter texts, reads them back from options_.
    options_ = options;
    query_ = options_.query();
    // With no transition chosen the key stage names keep their earlier values.
    if (const analysis::GuidanceTransition *t = options_.transition()) {
        StartKeyStage = t->startKeyStage;
        EndKeyStage = t->endKeyStage;
    }
    analysis::tellNotices(ui_, step.notices);
    // The browser's records are the selection's only while the options keep them.
    if (!options_.selection().custom) parts_.selection.CustomSelection.reset();
    // Done on every update, even when the selection is unchanged, since the caption also depends
    // on the options' filter text. It builds text and does not touch the table; that is left to
    // ApplyPupilFilter.
    BuildSelectionFilter();
    if (step.selectionChanged) ApplyPupilFilter();
    // Without a redraw step readyToDraw is not called at all, so its messages and its clearing of
    // the charts do not happen. A true result means the charts are empty and waiting for describe.
    return step.redraw && readyToDraw();
}

analysis::YearPupils ProgressionGuidance::yearPupils() {
    // The function holds a reference to taMinus0 and reads it at the time of the call, so it must
    // not be kept longer than the table itself.
    return [&year = parts_.pupilData.taMinus0](const std::string &condition) {
        return analysis::readGuidanceYearPupils(year, condition);
    };
}

std::optional<dbf::RecordSet> ProgressionGuidance::browsePupils(const std::function<void(const std::string &)> &select) {
    // An empty base condition means there is nothing to browse, and the existing selection is then
    // left alone.
    const std::string base = options_.customBaseCondition();
    if (base.empty()) return std::nullopt;
    // The old selection goes before the browser opens, so leaving the browser without choosing
    // gives no selection rather than the previous one.
    parts_.selection.CustomSelection.reset();
    if (select) select(base);
    // The callback returns nothing; its answer is whatever it left in CustomSelection. An empty
    // record set counts as no choice and is removed, so later code does not take it for a
    // selection.
    const auto &custom = parts_.selection.CustomSelection;
    if (!custom || custom->empty()) {
        parts_.selection.CustomSelection.reset();
        return std::nullopt;
    }
    // The caller gets a copy, while the shared one stays in place for update and FormClose to
    // discard.
    return custom;
}

bool ProgressionGuidance::sbChangeThresholdsClick(const std::function<bool(analysis::ThresholdDlg &)> &showModal) {
    // The charts are cleared and checked whatever the dialogue's outcome, so a true return calls
    // for a new analysis even if the thresholds stayed the same.
    analysis::ChangePercentileThresholds(analysis::thresholdParts(parts_), ui_, showModal);
    return readyToDraw();
}

// ---------------------------------------------------------------- the pupil filter

void ProgressionGuidance::BuildSelectionFilter() {
    // Derives the two forms of the condition and the caption from one selection, so that the three
    // describe the same pupils. Change them together.
    const analysis::CohortSelection &selection = options_.selection();
    const std::string &school = parts_.installation.SchoolNumber;
    SelectionFilter = analysis::cohortSelectionTest(selection, parts_.lookups, school);
    GuidancePupilFilter = analysis::cohortSelectionCondition(selection, parts_.lookups, school);
    FilterCaption = analysis::cohortSelectionCaption(selection, options_.filterText(), ScopeCaption);
}

void ProgressionGuidance::ApplyPupilFilter() {
    BuildSelectionFilter();
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // The texts above are current even with the table closed, but the record count and the pupil
    // list then keep their earlier values.
    if (!m.isOpen()) return;
    queryRecCount_ =
        analysis::applyCohortSelection(m, options_.selection(), parts_.lookups, parts_.installation.SchoolNumber);
    SelectedPupilsList = selectedPupilLines(m, parts_.installation);
    // Leaves the cursor on the first selected pupil once the list has been made.
    m.first();
    // With every option chosen the refresh says so itself: one message either way.
    if (queryRecCount_ == 0 && !options_.allChosen()) {
        ui_.inform(ui::MessageKind::Warning, kNoPupilsMessage, helpContext());
        ClearGuidanceCharts();
    }
}

// Both thresholds are read from the settings at each call, so a change made in the thresholds
// dialogue shows without any copy to refresh.
std::string ProgressionGuidance::lowThresholdText() const { return std::to_string(parts_.settings.LowPercentile); }
std::string ProgressionGuidance::highThresholdText() const { return std::to_string(parts_.settings.HighPercentile); }

// ---------------------------------------------------------------- the refresh

bool ProgressionGuidance::readyToDraw() {
    // focus_ names the control to go to after a refusal for lack of pupils; clearing it first
    // keeps an earlier refusal from moving the focus now.
    focus_.clear();
    if (!options_.allChosen()) {
        ClearGuidanceCharts();
        return false;
    }
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // Pupils are counted only when the table is open. A closed table passes this test, so true
    // does not promise that there are records.
    if (m.isOpen() && m.count() == 0) {
        ui_.inform(ui::MessageKind::Information, kNoPupilsMessage, helpContext());
        // Points at the choice most likely to have emptied the selection: the condition box if one
        // is shown, else the filter's description, and the year group when no filter is set.
        focus_ = options_.filterKind() != analysis::CohortFilter::All
                     ? (options_.conditionVisible() ? "cbCondition1" : "cbFilterDescription")
                     : "cbNcYear";
        ClearGuidanceCharts();
        return false;
    }
    // Success clears the charts as well. Until describe delivers the new result nothing old
    // remains on view, and drawn_ stays false.
    ClearGuidanceCharts();
    return true;
}

void ProgressionGuidance::describe(const analysis::CohortQuery &query, analysis::CohortResult result) {
    ++refreshCount_;
    // Takes over the query the result was computed from, replacing the one update derived from the
    // options.
    query_ = query;
    cohort_ = std::move(result);
    // Every unknown start result of the run in one message.
    if (!cohort_.coverage.unknownStarts.empty()) {
        std::string text;
        // Joins the lines with a carriage return between them and none in front: "A" and "B"
        // become "A\rB". The message does not stop the run; the charts are drawn after it.
        for (const std::string &line : cohort_.coverage.unknownStarts) text += (text.empty() ? "" : "\r") + line;
        ui_.inform(ui::MessageKind::Error,
                   text + "\r\rPlease make a note of this message and contact your support provider for assistance.",
                   0);
    }
    // A plot by group asks for the coverage of its first bar. Otherwise -1 is passed, which is no
    // bar's index.
    quartileWarning_ = DescribeQuartileCoverage(plotByGroup() ? 0 : -1);
    drawn_ = true;
    DrawGuidanceCharts();
}

void ProgressionGuidance::ClearGuidanceCharts() {
    // The transition is passed on so that even the empty chart's legend has the band titles that
    // fit it.
    const bool ks24 = options_.transitionIndex() == kKs2ToKs4;
    for (int i = 0; i < kGuidanceChartCount; ++i) charts_[static_cast<std::size_t>(i)] = emptyGuidanceChart(i, ks24);
    quartileWarning_.clear();
    drawn_ = false;
    // Removes the bars but not the counts held in cohort_. It is drawn_ that keeps countTexts and
    // totalResultText from showing those counts.
    cohort_.results.bars.clear();
}

std::array<std::string, 5> ProgressionGuidance::countTexts() const {
    if (!drawn_) return {};
    const CohortCounts counts(cohort_);
    using analysis::CohortCount;
    // The order matches summaryLabels, entry by entry: missing data, progress, quartiles, out of
    // range, comparable. The last two are left empty while the TARLO views are not shown.
    return {counts.text(CohortCount::MissingData), counts.text(CohortCount::Progress),
            counts.text(CohortCount::Quartile), tarloShown() ? counts.text(CohortCount::OutOfRange) : "",
            tarloShown() ? counts.text(CohortCount::Comparable) : ""};
}

std::array<std::string, 5> ProgressionGuidance::summaryLabels() const {
    // Expected to be a singular noun, since the labels add an "s": a type "X" gives "Xs missing
    // either start or end level". In a plot by group the labels speak of pupils instead. The
    // Ofsted filter changes the second and third labels, because progress then counts from NC
    // Levels and quartiles from P Levels.
    const std::string &k = options_.graphType();
    if (!plotByGroup())
        return {k + "s missing either start or end level",
                options_.ofstedFilter() ? "Prior NC Levels for which progress can be calculated"
                        : k + "s for which progress can be calculated",
                options_.ofstedFilter() ? "Prior P Levels for which PM quartiles exist" : k + "s for which PM quartiles exist",
                k + "s with one or more levels out of range", k + " results where TARLO comparison possible"};
    return {"Pupils missing either start or end level",
            options_.ofstedFilter() ? "Prior NC Levels for which progress can be calculated"
                    : "Pupils for whom progress can be calculated",
            options_.ofstedFilter() ? "Prior P Levels for which PM quartiles exist" : "Pupils for whom PM quartiles exist",
            "Pupils with one or more levels out of range", "Pupils for whom TARLO comparison possible"};
}

std::string ProgressionGuidance::totalResultText() const {
    // There is a text only when the bars are results by graph type, where the number possible can
    // differ from the number of pupils. With 240 possible it reads "out of", "240", "possible" and
    // "results" on four lines.
    if (plotByGroup() || !drawn_) return {};
    const int possible = CohortCounts(cohort_).possibleResults(options_.graphType());
    return "out of\r" + std::to_string(possible) + "\rpossible\rresults";
}

std::array<std::string, 6> ProgressionGuidance::SetReportMenuCaptions() const {
    static const char *const kinds[] = {"name", "progress comparison band", "quartile comparison band",
                                        "percentile comparison band", "points comparison band"};
    // The first five captions pair the grouping with one of these kinds, and the sixth is the
    // heading without a kind. Three cases are tried in the same order for both: bars by graph
    // type, bars by a chosen group, and a group index of 0 or below, which means the whole
    // selection.
    std::array<std::string, 6> out;
    for (std::size_t i = 0; i < 5; ++i) {
        if (!plotByGroup())
            out[i] = "Report by " + options_.graphType() + " and " + kinds[i];
        else if (groupIndex() > 0)
            out[i] = "Report by '" + groupText() + "' and " + kinds[i];
        else
            out[i] = std::string("Report for all selected pupils, by ") + kinds[i];
    }
    out[5] = !plotByGroup() ? "Report by " + options_.graphType() + " and..."
             : groupIndex() > 0 ? "Report by '" + groupText() + "' and..."
                               : "Report for all selected pupils";
    return out;
}

// ---------------------------------------------------------------- the charts

GuidanceChartTexts ProgressionGuidance::chartTexts(int chart) const {
    // The optional and blank lines balance so that the view's name is always the sixth of eight.
    // For a quartile chart plotted by group without the Ofsted filter, the period, subject and
    // filter lines are followed by two blanks. With the Ofsted filter its extra line takes the
    // place of one blank. A new line here needs a blank removed in the same case.
    GuidanceChartTexts t;
    t.title.push_back(transitionText() + " for current NC Year " + ncYearText() + " - " + periodText());
    if (chart >= ChartTarloPercentiles) t.title.push_back("Basis need for comparison: " + basisNeedText());
    if (plotByGroup()) t.title.push_back("Subject: " + subjectText());
    t.title.push_back(FilterCaption);
    if (options_.ofstedFilter() && chart == ChartProgress) t.title.push_back("Progress displayed only where prior attainment is an NC Level");
    if (options_.ofstedFilter() && chart == ChartQuartiles)
        t.title.push_back("Quartiles displayed only where prior attainment is a P Level");
    if (!plotByGroup()) t.title.push_back("");
    if (chart <= ChartQuartiles) t.title.push_back("");
    if (!(options_.ofstedFilter() && chart <= ChartQuartiles)) t.title.push_back("");
    t.title.push_back(guidanceViewName(chart));
    t.title.push_back("");
    t.title.push_back("");

    if (!plotByGroup()) {
        t.bottomTitle = options_.graphType();
    } else if (groupIndex() > 0) {
        t.bottomTitle = groupText();
    } else {
        // A single bar for the whole selection has no group to name it, so the axis title carries
        // the filter and, where one applies, its condition.
        t.bottomTitle = options_.filterText();
        if (options_.conditionVisible()) t.bottomTitle += " " + options_.conditionText();
    }
    // Off for the single ungrouped bar, which the axis title already names.
    t.bottomLabels = !plotByGroup() || groupIndex() > 0;
    // Slants the labels for every plot by graph type, and for a plot by group from six bars on;
    // five grouped bars keep level labels.
    t.bottomAngle = !plotByGroup() || bars().size() >= 6 ? 45 : 0;
    return t;
}

void ProgressionGuidance::DrawGuidanceCharts() {
    const bool ks24 = options_.transitionIndex() == kKs2ToKs4;
    // Every chart is built from the same bars at once, so changing the tab needs no new analysis.
    for (int i = 0; i < kGuidanceChartCount; ++i)
        charts_[static_cast<std::size_t>(i)] = guidanceChart(i, ks24, bars(), chartTexts(i));
}

// ---------------------------------------------------------------- quartile coverage

std::string ProgressionGuidance::DescribeQuartileCoverage(int bar) const {
    // Uses the key stage names last set by update, so a transition must have been chosen before
    // the text makes sense.
    return cohort_.coverage.describe(bar, StartKeyStage, EndKeyStage);
}

// ---------------------------------------------------------------- the report

ChartPageRequest ProgressionGuidance::chartPage(int tab) const {
    // Fills one of two page layouts, "Comp1" for the TARLO views and "PG" for progress and
    // quartiles, as a list of named labels. It does not test drawn_, so it should be asked for
    // once describe has run.
    ChartPageRequest page;
    const bool tarlo = tab >= ChartTarloPercentiles;
    page.kind = tarlo ? "Comp1" : "PG";
    static const char *const endings[] = {"progress", "quartiles", "percentiles", "points"};
    // The clamp keeps the index inside the four endings.
    page.fileName = transitionText() + " for current " + ncYearText() + " - " + endings[std::clamp(tab, 0, 3)];
    // Labels that do not apply are still added, with `enabled` false, so a layout gets the same
    // set of names whichever tab is printed.
    auto add = [&page](std::string name, std::string text, bool enabled = true) {
        page.labels.push_back({std::move(name), std::move(text), enabled});
    };
    const std::string title = transitionText() + (plotByGroup() ? " for '" + subjectText() + "'" : std::string()) +
                              " for current NC Year " + ncYearText();
    const auto captions = summaryLabels();
    // The counts of the analysis the charts draw.
    const CohortCounts counts(cohort_);
    const auto count = [&counts](analysis::CohortCount which) { return counts.text(which); };
    using analysis::CohortCount;
    const std::string selected = count(CohortCount::Selected);
    const int possible = counts.possibleResults(options_.graphType());
    const bool bySubject = !plotByGroup();
    if (tarlo) {
        const std::string basis = basisNeedText();
        // No basis need and "Ignore" are treated alike; the result decides both the basis line
        // here and the wording of the note at the end.
        const bool ignoring = basis.empty() || basis == "Ignore";
        const bool percentiles = tab == ChartTarloPercentiles;
        add("lblComp1Title", title);
        add("lblComp1Years", periodText());
        add("lblComp1BasisNeed", ignoring ? "Comparison against expectations ignores category of need"
                                          : "Basis need for comparison against expectations: " + basis);
        add("lblComp1Scope", FilterCaption);
        for (const char *name : {"shpThreshold", "lblHighThreshold", "lblLowThreshold"}) add(name, "", percentiles);
        add("lblHighThresholdVal", highThresholdText(), percentiles);
        add("lblLowThresholdVal", lowThresholdText(), percentiles);
        add("lblTotal", "Total number of pupils selected");
        // The indexes follow summaryLabels: 0 is missing data, 3 out of range and 4 comparable.
        // The counts added below must stay paired with them.
        add("lblMissingData", captions[0]);
        add("lblOutOfRange", captions[3]);
        add("lblComparison", captions[4]);
        add("lblTotalCount", selected);
        add("lblMissingCount", count(CohortCount::MissingData));
        add("lblResultOutOfRangeCount", count(CohortCount::OutOfRange));
        add("lblComparisonCount", count(CohortCount::Comparable));
        add("imgBracketComp1", "", bySubject);
        add("lblTotalResultCountComp1", totalResultText(), bySubject);
        add("lblComp1Note", core::AnalysisNoteText(parts_.analysis,
                                                   percentiles ? core::AnalysisNote::PercentileDifferences
                                                               : core::AnalysisNote::LevelDifferences,
                                                   !ignoring));
    } else {
        // Decides the note, the caption and the count together, so a progress page cannot show the
        // quartile figure.
        const bool levels = tab == ChartProgress;
        add("lblPGTitle", title);
        add("lblPGYears", periodText());
        add("lblPGScope", FilterCaption);
        // The progression-materials note: its first text counts levels, its second compares quartiles.
        add("lblPGNote", core::AnalysisNoteText(parts_.analysis, core::AnalysisNote::ProgressionMaterials, !levels));
        add("lblPgTotalCount", selected);
        add("lblPgMissingData", captions[0]);
        add("lblPgMissingDataCount", count(CohortCount::MissingData));
        add("lblPgDataExists", levels ? captions[1] : captions[2]);
        add("lblPgDataExistsCount", count(levels ? CohortCount::Progress : CohortCount::Quartile));
        add("imgBracketPG", "", bySubject);
        // Worded here rather than taken from totalResultText, because this layout breaks the text
        // into two lines instead of four.
        add("lblTotalResultCountPG", "out of " + std::to_string(possible) + "\rpossible results", bySubject);
    }
    // The headings below are replaced on the page's copy; the chart in the window keeps its full
    // title.
    page.chart = chart(tab);
    // The page's own headings name the analysis; the chart keeps the view and the subject.
    page.chart.title = {guidanceViewName(tab), plotByGroup() ? subjectText() : "\u00a0", "\u00a0", "\u00a0", "\u00a0",
                        "\u00a0"};
    page.chart.subtitle.clear();
    return page;
}

void ProgressionGuidance::acExportExecute() {
    // The pupils' rows, then the bars the graphs draw, their quartile coverage and the counts.
    // Without grouping the one bar is the whole selection, named as the graphs name it under the
    // bar.
    if (!drawn_) return;
    // Works on a copy so that naming the ungrouped bar does not change cohort_, from which the
    // charts and DBChartMouseUp take their group values. Any chart's texts would serve for the
    // name, as the bottom title does not depend on the chart.
    analysis::CohortResult named = cohort_;
    if (plotByGroup() && groupIndex() <= 0)
        for (analysis::CompResultsRow &bar : named.results.bars) bar.groupValue = chartTexts(ChartProgress).bottomTitle;
    // The three tables come from the same renamed copy, so they all refer to the bars alike.
    exportCompDataWorkbook(parts_, ui_, caption(), {named.barTable(), named.coverageTable(), named.countTable()});
}

std::string ProgressionGuidance::DBChartMouseUp(int bar) {
    // Cleared before any test, so a click beside the bars, or on the single ungrouped bar, cannot
    // leave the filter of an earlier click in force. An empty return means there is no group to
    // report on.
    GroupReportFilter.clear();
    const bool groups = !plotByGroup() || groupIndex() > 0;
    if (!drawn_ || !groups || bar < 0 || bar >= static_cast<int>(bars().size())) return {};
    const std::string &value = bars()[static_cast<std::size_t>(bar)].groupValue;
    // The description shows "Null" for an empty group, while the filter below uses the value
    // itself. For example, a value "Maths" is padded with 15 blanks to fill the field.
    GroupDescription = (plotByGroup() ? groupText() : options_.graphType()) + ": " + nullIfEmpty(value);
    // GROUP_VAL is 20 wide; a blank group is twenty blanks.
    GroupReportFilter = "(GROUP_VAL=" + dbf::expr::quoteLiteral(core::padRight(value, 20)) + ")";
    return "Report for '" + GroupDescription + "' only";
}

}  // namespace tarlo::graphs
