// The key stage transition window's drill-downs: the pupils behind every mark and count, and the
// transition matrix or spread of one bar's group.

#include <algorithm>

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
#include "core/conversions/Subjects.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/ProgressionGuidance.h"
#include "graphs/kinds/SubjectItems.h"
#include "graphs/model/ChartGeometry.h"

namespace tarlo::graphs {

namespace {

// A bar's group value is padded to this width before BarSeriesDblClick compares it with GROUP_VAL,
// so that "6A" goes into the filter as "6A" and 18 spaces.
constexpr int kGroupValueWidth = 20;

// For captions only: the report filter and the table filter are built from the group value as it
// stands, so the word "Null" must not reach them.
std::string nullIfBlank(const std::string &value) { return value.empty() ? "Null" : value; }

// The number of band series of each chart: bars first, then as many mark carriers.
int bandCount(int chart) {
    // With n bands, series 0 to n - 1 are the bars and n to 2n - 1 the mark carriers. markList
    // relies on this to turn a series into a list, so a band added to a chart must be counted here
    // too.
    switch (chart) {
    case ChartProgress: return 5;
    case ChartQuartiles: return 4;
    case ChartTarloPercentiles: return 3;
    default: return 2;
    }
}

// Indexed by the summary mark, so the order has to stay that of the lists in summaryList.
const char *const kSummaryBands[] = {"",
                                     "missing either start or end result",
                                     "start and end results exist",
                                     "quartiles exist",
                                     "one or more results out of range",
                                     "comparison possible"};

// The lines as a hint shows them: without their TARLO part while TARLO is hidden.
std::vector<std::string> shownLines(const analysis::PupilList &lines, bool hideTarlo) {
    // Works on a new vector, so the pupil lists of the result keep their TARLO part and show it
    // again once TARLO is switched back on.
    std::vector<std::string> shown;
    shown.reserve(lines.size());
    for (const std::string &line : lines) {
        const PupilListLine l = splitPupilLine(line);
        shown.push_back(l.name + "=" + (hideTarlo ? hideLinePart(l.value, false, true) : l.value));
    }
    return shown;
}

// Gives the key stage's digit for the axis texts: "KS4" becomes "4". The test for an empty string
// is needed because size() - 1 would wrap round and substr would throw.
std::string lastCharacter(const std::string &s) { return s.empty() ? std::string() : s.substr(s.size() - 1); }

}  // namespace

// Bars plotted by subject or aspect always count as groups here. Plotted by group, they do so only
// while grouping is enabled and a group other than index 0 is chosen.
bool ProgressionGuidance::groupedBars() const { return !plotByGroup() || (groupingEnabled() && groupIndex() > 0); }

// Turns a series and a bar index into one pupil list of the drawn result. On the progress chart n
// is 5: series 4 gives the total in list 5, and series 7 gives mark 2, "2 levels of progress", in
// list 2. The pointer leads into cohort_, so it must not be kept beyond the next result.
const analysis::PupilList *ProgressionGuidance::markList(int chart, int series, int index, std::string &band) const {
    const int n = bandCount(chart);
    // Of the bar series only the last one has a list, the bar's total; the earlier ones give null,
    // and `band` is then left untouched.
    if (series < n - 1 || series >= 2 * n || index < 0) return nullptr;
    const bool total = series == n - 1;
    // This is -1 for the total, so each case has to deal with `total` before it indexes its band
    // texts with the mark.
    const int mark = series - n;
    // Checks both the bar and the list within the bar, since a cleared or shorter result may hold
    // fewer than the chart position asks for; null then means no drill-down data, although `band`
    // has already been set.
    auto at = [index](const auto &lists, int list) -> const analysis::PupilList * {
        if (index >= static_cast<int>(lists.size())) return nullptr;
        const auto &bar = lists[static_cast<std::size_t>(index)];
        return list >= 0 && list < static_cast<int>(bar.size()) ? &bar[static_cast<std::size_t>(list)] : nullptr;
    };
    switch (chart) {
    case ChartProgress: {
        static const char *const bands[] = {"less than 1 level of progress", "1 level of progress",
                                            "2 levels of progress", "3 or more levels of progress",
                                            "4 or more levels of progress"};
        if (total) {
            band = "progress comparison possible";
            return at(cohort_.results.ProgressBarPupilLists, 5);
        }
        // Key stage 2 to 4 has a separate band for 4 or more levels, so mark 3 means exactly 3
        // there and "3 or more" for the other transitions.
        band = mark == 3 && options_.transitionIndex() == kKs2ToKs4 ? "3 levels of progress" : bands[mark];
        return at(cohort_.results.ProgressBarPupilLists, mark);
    }
    case ChartQuartiles: {
        static const char *const bands[] = {"below lower quartile", "lower quartile", "median", "upper quartile"};
        if (total) {
            band = "quartile comparison possible";
            return at(cohort_.results.QuartileBarPupilLists, 4);
        }
        band = bands[mark];
        return at(cohort_.results.QuartileBarPupilLists, mark);
    }
    case ChartTarloPercentiles: {
        // Marks below, meets, above.
        static const char *const bands[] = {"below expected progress", "expected progress", "above expected progress"};
        // The two TARLO charts share ComparisonBarPupilLists: the percentiles use lists 3 to 6,
        // with the total in 3. The bands are stored from above to below, the reverse of the marks,
        // so series 3 is mark 0, "below expected progress", in list 6.
        static const int lists[] = {6, 5, 4};
        if (total) {
            band = "comparison possible";
            return at(cohort_.results.ComparisonBarPupilLists, 3);
        }
        band = bands[mark];
        return at(cohort_.results.ComparisonBarPupilLists, lists[mark]);
    }
    default: {
        static const char *const bands[] = {"below expected progress", "above expected progress"};
        // The points chart has the lower part of the shared lists: 0 the total, 1 above, 2 below.
        // With n = 2, series 1 is the total, series 2 reads list 2 and series 3 reads list 1.
        static const int lists[] = {2, 1};
        if (total) {
            band = "comparison possible";
            return at(cohort_.results.ComparisonBarPupilLists, 0);
        }
        band = bands[mark];
        return at(cohort_.results.ComparisonBarPupilLists, lists[mark]);
    }
    }
}

std::string ProgressionGuidance::markHint(int chart, int series, int index) const {
    std::string band;
    // The band text is not needed for a hint, but markList has to have somewhere to put it.
    const analysis::PupilList *list = markList(chart, series, index, band);
    return list ? chartMarkHintText(shownLines(*list, !tarloShown())) : std::string();
}

void ProgressionGuidance::fillPopupFields(MarkDrillDown &d, int mark) const {
    // Comes first because IsChartMark, which nothing in this function sets, is read from the
    // fields further down. `mark` is -1 for a chart mark and the count's number for a summary
    // mark.
    fillCohortPopupFields(d, mark, "ProgressionGuidance", GuidancePupilFilter, !plotByGroup());
    ChartMarksFields &f = d.fields;
    f.HideTarloPart = !tarloShown();
    DrillDownCallerTexts &t = d.texts;
    t.FilterCaption = FilterCaption;
    t.subjectText = subjectText();
    // Narrower than groupedBars(): false when plotting by subject, where the bars are subjects or
    // aspects and not groups of pupils.
    t.groupedBars = plotByGroup() && groupingEnabled() && groupIndex() > 0;
    t.basisNeedText = basisNeedText();
    t.keyStageText = transitionText();
    t.ncYearText = ncYearText();
    t.analyzeProgressText = periodText();
    // Reports for a single group are offered for chart marks only, as a summary count does not
    // belong to one bar.
    d.groupReports = f.IsChartMark && groupedBars();
}

// Besides filling the returned structure, this sets GroupDescription and GroupReportFilter on the
// window for a grouped bar, so that other readers of those fields agree with the drill-down on
// show.
MarkDrillDown ProgressionGuidance::markDrillDown(int chart, int series, int index) {
    MarkDrillDown d;
    // A mark without a list still gets its captions and menus; only its lines stay empty.
    const analysis::PupilList *list = markList(chart, series, index, d.bandCaption);
    if (list) d.lines = list->lines();
    std::string suffix;
    // The Ofsted filter limits the starts on the first two charts only, each to its own kind of
    // level, so the TARLO charts get no suffix.
    if (options_.ofstedFilter() && chart == ChartProgress) suffix = ", prior NC Levels only";
    if (options_.ofstedFilter() && chart == ChartQuartiles) suffix = ", prior P Levels only";
    if (groupedBars() && index >= 0 && index < static_cast<int>(bars().size())) {
        const std::string by = plotByGroup() ? groupText() : options_.graphType();
        const std::string &value = bars()[static_cast<std::size_t>(index)].groupValue;
        // With the grouping "Class" and the value "6A" this reads "Class: 6A", and the group menu
        // below becomes "Report for 'Class: 6A' only".
        GroupDescription = by + ": " + nullIfBlank(value);
        d.caption = GroupDescription + ", " + d.bandCaption + suffix;
        d.reportAllMenu = plotByGroup() ? "Report by '" + by + "' and..." : "Report by " + by + " and...";
        d.reportGroupMenu = "Report for '" + GroupDescription + "' only";
        // Takes the bar's own value and not the caption's, so a blank group is filtered as blank.
        GroupReportFilter = groupBarFilter(value);
    } else {
        d.caption = FilterCaption + ", " + d.bandCaption + suffix;
        d.reportAllMenu = "Report for all selected pupils";
        // Emptied so that a report on all pupils is not restricted to the bar of an earlier
        // drill-down.
        GroupReportFilter.clear();
    }
    d.groupReportFilter = GroupReportFilter;
    fillPopupFields(d, -1);
    // Set after the shared fields are filled in, because fillPopupFields does not know which chart
    // was clicked.
    d.texts.tarloPageShown = chart >= ChartTarloPercentiles;
    return d;
}

namespace {
// The one place that maps a summary mark to its list. The selected pupils are held by the window
// itself, the other five lists by the result last described.
const analysis::PupilList *summaryList(const ProgressionGuidance &w, int mark) {
    const analysis::CompResults &r = w.result().results;
    const analysis::PupilList *lists[] = {&w.SelectedPupilsList,    &r.MissingDataPupilList, &r.ProgressPupilList,
                                          &r.QuartilePupilList,     &r.OutOfRangePupilList,  &r.ComparablePupilList};
    // The bound is the number of entries in `lists` and must grow with them; any other mark gives
    // null, which the callers treat as no data.
    return mark >= 0 && mark < 6 ? lists[mark] : nullptr;
}
}  // namespace

std::string ProgressionGuidance::summaryHint(int mark) const {
    const analysis::PupilList *l = summaryList(*this, mark);
    return l ? summaryMarkHint(shownLines(*l, !tarloShown())) : std::string();
}

std::optional<MarkDrillDown> ProgressionGuidance::summaryDrillDown(int mark) {
    const analysis::PupilList *l = summaryList(*this, mark);
    // An unknown mark and an empty list are handled alike: the user is told and no window opens.
    if (!l || l->empty()) {
        ui_.inform(ui::MessageKind::Information, "There are no pupils for whom to show drill-down data.", 0);
        return std::nullopt;
    }
    MarkDrillDown d;
    d.summaryMark = true;
    d.lines = l->lines();
    d.bandCaption = kSummaryBands[mark];
    // Under the Ofsted filter marks 2 and 3 count only pupils with a suitable start, an NC Level
    // for progress and a P Level for quartiles, so the usual band text would claim too much.
    if (options_.ofstedFilter() && mark == 2) d.bandCaption = "prior NC Level and end result exist";
    if (options_.ofstedFilter() && mark == 3) d.bandCaption = "prior P Level for which quartiles exist";
    d.caption = d.bandCaption.empty() ? FilterCaption : FilterCaption + ", " + d.bandCaption;
    // Entry 5 is the caption of the "all pupils" submenu.
    d.reportAllMenu = SetReportMenuCaptions()[5];
    // A summary count covers the whole cohort, so a filter left by an earlier bar must not narrow
    // its reports.
    GroupReportFilter.clear();
    fillPopupFields(d, mark);
    return d;
}

// Has to run after each drill-down, even when nothing was changed, because the pupil table may
// have been left with another filter, order or record.
bool ProgressionGuidance::drillDownClosed(bool pupilDataChanged) {
    ApplyPupilFilter();
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen()) {
        // The order is set before moving to the first record, since it decides which record that
        // is.
        m.setOrder("SCHNAMEPUP");
        m.first();
    }
    // readyToDraw() clears the charts, so it is called only when data changed; otherwise the
    // drawing on screen stays as it is.
    return pupilDataChanged && readyToDraw();
}

std::string ProgressionGuidance::helpHint(int chart) const {
    // The carriage returns separate the hint's lines. The double-click line follows the same split
    // as BarSeriesDblClick: spread for the TARLO tabs, matrix for the other two.
    return std::string("Hover over a chart or summary mark to pop up pupil details\r"
                       "Double-click a chart or summary mark to drill down to pupil data\r") +
           (chart >= ChartTarloPercentiles ? "Double-click a chart bar to display 'spread of differences' graph\r"
                                           : "Double-click a chart bar to display transition matrix\r") +
           "Right-click a chart bar to report for clicked group only\rPress F1 for further help";
}

// ---------------------------------------------------------------- a bar's group

std::string ProgressionGuidance::barGroupDescription(int tab, int bar) {
    // Stores its text in GroupDescription as well as returning it. transitionParams and
    // spreadParams are const and read that field, so this must be called for the same tab and bar
    // before either of them.
    const bool prior = groupText() == "Prior attainment";
    // On the first two tabs "Prior attainment" counts as no grouping, because a double-click there
    // opens the matrix for the whole cohort.
    if (!plotByGroup() || groupIndex() <= 0 || !groupingEnabled() || (tab < ChartTarloPercentiles && prior) || bar < 0 ||
        bar >= static_cast<int>(bars().size())) {
        GroupDescription = "No grouping specified";
        return GroupDescription;
    }
    const std::string &value = bars()[static_cast<std::size_t>(bar)].groupValue;
    const std::string by = groupText();
    GroupDescription = by + ": " + nullIfBlank(value);
    // For these two groupings the bar's value is a key into a lookup table, so the name is added
    // to make the description readable.
    if (by == "Local Authority")
        GroupDescription +=
            ", " + groupLookupName(parts_.lookupTables.taAuths, "LEA_NUM", value, fields::Auths::LEA.name,
                                   "Unknown authority");
    else if (by == "School")
        GroupDescription +=
            ", " + groupLookupName(parts_.lookupTables.taSchools, "SCHOOL_NUM", value, fields::Schools::NAME.name,
                                   "Unknown school");
    return GroupDescription;
}

analysis::TransitionParams ProgressionGuidance::transitionParams(int tab, int bar) const {
    analysis::TransitionParams p;
    const bool quartileTab = tab == ChartQuartiles;
    // A bar outside the result leaves `b` null; the subject then stays empty when plotting by
    // subject, and the learner count falls to 0 unless it comes from the cohort's counters.
    const analysis::CompResultsRow *b = bar >= 0 && bar < static_cast<int>(bars().size()) ? &bars()[static_cast<std::size_t>(bar)]
                                                                           : nullptr;
    p.ColourMode = quartileTab ? "Quartiles" : "Progress";
    p.OfstedFilter = options_.ofstedFilter();
    // Plotted by group, all bars share the one chosen subject; plotted by subject or aspect, each
    // bar has its own.
    if (plotByGroup()) {
        p.SubjectName = subjectText();
        p.Subject = core::SubjectNameToCode(parts_.lookups.Subjects, p.SubjectName);
    } else if (b) {
        // The bar's subject or aspect by its GROUP_KEY.
        const bool aspects = options_.graphType() == "Aspect";
        const auto &codes = aspects ? parts_.aspects.AspectResultFields : parts_.lookups.SubjectNames;
        const auto &names = aspects ? parts_.lookups.AspectNames : parts_.lookups.SubjectCodes;
        // A negative key is raised to 0, as the cast would otherwise turn it into a huge index. A
        // key past the end gives no code, and the bar's group value serves as the name.
        const std::size_t k = static_cast<std::size_t>(std::max(0, b->groupKey));
        p.Subject = k < codes.size() ? codes[k] : std::string();
        p.SubjectName = k < names.size() ? names[k] : b->groupValue;
    }
    p.StartKeyStage = StartKeyStage;
    p.EndKeyStage = EndKeyStage;
    // The split applies to these two subject codes at KS4 only; spreadParams makes the same test
    // by subject name, so the two must change together.
    p.SplitByGcse = EndKeyStage == "KS4" && (p.Subject == "LL" || p.Subject == "MA");
    // Coverage is held per subject: entry 0 serves every bar when plotting by group, otherwise
    // each bar has its own entry.
    p.QuartileWarningText = DescribeQuartileCoverage(plotByGroup() ? 0 : bar);
    const std::string transition = transitionText();
    const std::string t = p.SubjectName + ", " + transition + " for current NC Year " + ncYearText() + ", " + periodText();
    const std::string group = groupText();
    // "Prior attainment" is left out because the matrix then shows the whole cohort, which the
    // headings must describe with FilterCaption alone.
    const bool grouped = plotByGroup() && groupIndex() > 0 && group != "Prior attainment" && groupingEnabled();
    if (grouped) {
        p.PopupHeading = GroupDescription;
        p.PopupDescription = FilterCaption + ", " + t;
        p.ScopeText = GroupDescription + ", " + FilterCaption;
    } else {
        p.PopupHeading = FilterCaption;
        p.PopupDescription = t;
        p.ScopeText = FilterCaption;
    }
    p.caption = "Transition matrix for " + transition + " for " + p.SubjectName;
    // Each colouring is offered unless the Ofsted filter restricts the tab's to its own starts.
    p.progressEnabled = !(quartileTab && options_.ofstedFilter());
    p.progressHint = p.progressEnabled ? "Colour-code transition matrix by number of levels of progress"
                                       : "Colour-coding by number of levels of progress disabled when displaying "
                                         "quartiles if Ofsted filter is active";
    const std::size_t coverageBar = static_cast<std::size_t>(plotByGroup() ? 0 : std::max(0, bar));
    // Coverage may hold fewer entries than there are bars; a missing entry counts as not
    // published.
    const bool published = coverageBar < cohort_.coverage.QuartilesPublished.size() && cohort_.coverage.QuartilesPublished[coverageBar];
    p.quartilesEnabled = !(tab == ChartProgress && options_.ofstedFilter()) && published;
    // Tested first, so that unpublished quartiles are given as the reason even when the Ofsted
    // filter would disable the colouring as well.
    if (!published)
        p.quartilesHint = "Progression Materials quartiles are not published for this subject and Key Stage transition";
    else if (!p.quartilesEnabled)
        p.quartilesHint = "Colour-coding by quartile bands disabled when displaying number of levels progress if "
                          "Ofsted filter is active";
    // A "Prior attainment" matrix covers the whole cohort, so its pupil number comes from the
    // cohort's counters instead of the clicked bar.
    const bool prior = group == "Prior attainment" && plotByGroup();
    // qtlCount is used only while the filter limits the quartiles tab to P Level starts; without
    // the filter both tabs show the progress count.
    if (quartileTab && options_.ofstedFilter())
        p.LearnerCount = prior ? cohort_.results.counters.CountQuartile : b ? b->qtlCount : 0;
    else
        p.LearnerCount = prior ? cohort_.results.counters.CountProgress : b ? b->progCount : 0;
    // Without the filter a bare line end takes the place of the filter's sentence, so the header
    // keeps the same number of lines.
    std::string ofstedLine = "\r";
    if (options_.ofstedFilter())
        ofstedLine = quartileTab ? "Transitions displayed only where prior attainment is a P Level\r"
                                 : "Transitions displayed only where prior attainment is an NC Level\r";
    // Built after LearnerCount, which it prints, and from the GroupDescription that
    // barGroupDescription left.
    p.header = "\r" + transition + " for current NC Year " + ncYearText() + " - " + periodText() + "\r" + "Subject: " +
               p.SubjectName + "\r" + FilterCaption + "\r" + ofstedLine + GroupDescription + "\r" +
               "Number of pupils: " + std::to_string(p.LearnerCount);
    // The axis texts come from the period item's own start and end texts.
    if (const GuidancePeriod *period = currentPeriod()) {
        // For "KS2" this starts "Result for Key Stage 2", followed by the period's start text in
        // brackets. With no period chosen both axis texts are left unset.
        p.leftAxisInfo = "Result for Key Stage " + lastCharacter(StartKeyStage) + " (" + period->startText + ")";
        p.topAxisInfo = std::string(period->endIsTarget ? "Target" : "Result") + " for Key Stage " +
                        lastCharacter(EndKeyStage) + " (" + period->endText + ")";
    }
    // Taken from the query that was run, whereas the axis text above goes by the period item's own
    // flag.
    p.endsAtTarget = query_.request.points.end.offset > 0;
    p.laModule = parts_.installation.LaModule;
    // Holds the address of the window's pupil table, so the parameters must not outlive the
    // window.
    p.names = {&parts_.pupilData.taMinus0, parts_.installation.VornModule};
    p.pupilFilter = GuidancePupilFilter;
    p.basisNeed = basisNeedText();
    p.transitionText = transition;
    p.ncYearText = ncYearText();
    p.periodText = periodText();
    p.progressNote = core::AnalysisNoteText(parts_.analysis, core::AnalysisNote::ProgressionMaterials, false);
    p.quartileNote = core::AnalysisNoteText(parts_.analysis, core::AnalysisNote::ProgressionMaterials, true);
    return p;
}

SpreadParams ProgressionGuidance::spreadParams(int tab, int bar) const {
    SpreadParams p;
    // Unlike transitionParams this needs a valid bar: at() throws for one out of range, and a
    // negative one becomes a huge index. BarSeriesDblClick checks the bar beforehand.
    const analysis::CompResultsRow &b = bars().at(static_cast<std::size_t>(bar));
    p.SpreadMode = tab == ChartTarloLevels ? "Results" : "Percentiles";
    if (plotByGroup()) {
        p.SpreadSubjectName = subjectText();
    } else {
        p.SpreadSubjectName = barSubjectName(parts_.lookups, options_.graphType(), std::max(0, b.groupKey), b.groupValue);
    }
    p.SpreadSplitByGcse = EndKeyStage == "KS4" &&
                          (p.SpreadSubjectName == "Language and Literacy" || p.SpreadSubjectName == "Mathematics");
    const std::string transition = transitionText();
    p.SpreadReportTitle = transition + " for '" + p.SpreadSubjectName + "'" + " for current NC Year " + ncYearText();
    p.SpreadReportYears = periodText();
    p.SpreadGroupCount = b.groupCount;
    const std::string t = transition + " for current NC Year " + ncYearText() + ", " + periodText() +
                          ", Basis need: " + basisNeedText();
    // "Prior attainment" does count as a group here, since the spread is restricted to the clicked
    // bar under that grouping too.
    if (plotByGroup() && groupingEnabled() && groupIndex() > 0) {
        p.SpreadPopupHeading = GroupDescription;
        p.SpreadPopupDescription = FilterCaption + ", " + p.SpreadSubjectName + ", " + t;
        p.SpreadReportScope = GroupDescription + ", " + FilterCaption;
    } else {
        p.SpreadPopupHeading = FilterCaption;
        p.SpreadPopupDescription = p.SpreadSubjectName + ", " + t;
        p.SpreadReportScope = FilterCaption;
    }
    p.CallerBasisNeed = basisNeedText();
    p.PupilFilter = GuidancePupilFilter;
    p.endsAtTarget = query_.request.points.end.offset > 0;
    p.title = {transition + " for current NC Year " + ncYearText() + " - " + periodText(),
               "Subject: " + p.SpreadSubjectName,
               "Basis need for comparison against expectations: " + basisNeedText(),
               FilterCaption,
               "",
               GroupDescription,
               "Number of pupils: " + std::to_string(b.groupCount)};
    return p;
}

bool ProgressionGuidance::BarSeriesDblClick(int tab, int bar,
                                            const std::function<bool(const analysis::TransitionParams &)> &showMatrix,
                                            const std::function<bool(const SpreadParams &)> &showSpread) {
    // Bars can be clicked only while a drawing stands; after the charts are cleared there is no
    // result to open.
    if (!drawn_ || bar < 0 || bar >= static_cast<int>(bars().size())) return false;
    const bool tarlo = tab >= ChartTarloPercentiles;
    // Checked before any table is moved or filtered, so leaving here needs no return steps.
    if ((tarlo && !showSpread) || (!tarlo && !showMatrix)) return false;
    // Records count from 1 and bars from 0, so bar 0 is record 1. This relies on CompResults
    // holding its records in the order of the bars.
    parts_.temporary.taCompResults.goTo(static_cast<std::uint32_t>(bar + 1));
    core::TableComponent &data = parts_.temporary.taCompData;
    bool changed = false;
    try {
        // Lifts the restriction when the try block is left, by return of the window or by
        // exception, and so before drillDownClosed runs. Errors are swallowed because a destructor
        // that throws while another exception is under way ends the program.
        struct Unfilter {
            core::TableComponent &data;
            ~Unfilter() {
                try {
                    data.clearFilter();
                } catch (...) {
                }
            }
        } unfilter{data};
        // The matrix has prior attainment as its own starting axis, so a single prior attainment
        // group would leave it with little to show.
        const bool wholeCohort = !tarlo && plotByGroup() && groupText() == "Prior attainment";
        if (wholeCohort)
            data.clearFilter();
        else
            data.setFilter(std::string(fields::CompData::GROUP_VAL.name) + "=" + dbf::expr::quoteLiteral(core::padRight(
                                              bars()[static_cast<std::size_t>(bar)].groupValue, kGroupValueWidth)));
        // Moves to the first record that passes the new filter, as the current one may be outside
        // it.
        data.first();
        // Called for its effect on GroupDescription, which the parameters built next take over.
        barGroupDescription(tab, bar);
        if (tarlo) {
            // Local to this branch, so it exists before showSpread is called and is destroyed once
            // that returns.
            SpreadTables tables(spreadParts(parts_));
            changed = showSpread(spreadParams(tab, bar));
        } else {
            changed = showMatrix(transitionParams(tab, bar));
        }
    } catch (...) {
        (void)drillDownClosed(false);
        // The return steps have just run with false, so no redraw is prepared, and the caller
        // still receives the exception.
        throw;
    }
    return drillDownClosed(changed);
}

}  // namespace tarlo::graphs
