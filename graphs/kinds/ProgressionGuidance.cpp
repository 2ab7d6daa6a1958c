#include "graphs/kinds/ProgressionGuidance.h"

#include <algorithm>
#include <initializer_list>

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

template <typename T>
const T *itemAt(const std::vector<T> &items, int index) {
    return index >= 0 && index < static_cast<int>(items.size()) ? &items[static_cast<std::size_t>(index)] : nullptr;
}

std::string textAt(const std::vector<std::string> &items, int index) {
    const std::string *s = itemAt(items, index);
    return s ? *s : std::string();
}

std::string nullIfEmpty(const std::string &value) { return value.empty() ? "Null" : value; }

// The conditions joined, those left empty (a school's installation has no scope) aside.
std::string allOf(std::initializer_list<std::string> conditions) {
    std::string out;
    for (const std::string &c : conditions)
        if (!c.empty()) out += (out.empty() ? "" : ".and.") + c;
    return out;
}

// A start result as the coverage texts show it: NC levels with "L" in front.
}  // namespace

// ---------------------------------------------------------------- bars and charts

const char *guidanceViewName(int chart) {
    switch (chart) {
    case ChartProgress: return "Number of levels progress";
    case ChartQuartiles: return "Progression Materials quartile bands";
    case ChartTarloPercentiles: return "Change in TARLO percentile ranking";
    default: return "Difference between actual and expected TARLO point scores";
    }
}

namespace {

struct BandDef {
    const char *name;
    const char *title;
    Rgb colour;
};

// Bottom band first; the last band carries the bar's total.
std::vector<BandDef> bandsOf(int chart, bool ks2ToKs4) {
    switch (chart) {
    case ChartProgress:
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
    std::vector<int> values;
    std::vector<double> marks;
    int total = 0;
};

BarValues valuesOf(int chart, const analysis::CompResultsRow &b) {
    BarValues v;
    switch (chart) {
    case ChartProgress:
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

ChartSpec emptyGuidanceChart(int chart, bool ks2ToKs4) {
    ChartSpec c;
    c.title = {"Analyse progress across Key Stage transitions", "", "", "", "", guidanceViewName(chart), "", ""};
    c.marginTop = 15;
    c.marginBottom = 15;
    c.marginLeft = c.marginRight = 25;
    c.legend.position = LegendPosition::Right;
    c.legend.reversed = true;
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
        s.marks.visible = i + 1 == bands.size();
        s.marks.arrowLength = 8;
        // "4 or more levels" is a band of the Key Stage 2 to Key Stage 4 transition only.
        if (chart == ChartProgress && i == 4) s.inLegend = ks2ToKs4;
        c.series.push_back(std::move(s));
    }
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
    bottom.labelsVisible = t.bottomLabels || !bars.empty();
    bottom.labelAngle = t.bottomAngle;
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = static_cast<double>(bars.size()) - 0.5;
    const std::size_t bands = bandsOf(chart, ks2ToKs4).size();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const analysis::CompResultsRow &b = bars[i];
        const double x = static_cast<double>(b.barIndex);
        const std::string label = nullIfEmpty(b.groupValue);
        // A bar without a label keeps an empty one: the axis then keeps room for its title.
        bottom.fixedLabels.push_back({x, t.bottomLabels ? label : std::string()});
        const BarValues v = valuesOf(chart, b);
        for (std::size_t band = 0; band < bands; ++band) {
            // The first band names the bar, the top band carries its total as its mark.
            const std::string text = band + 1 == bands ? std::to_string(v.total) : band == 0 ? label : std::string();
            c.at(static_cast<int>(band)).add(x, v.values[band], text);
            c.at(static_cast<int>(bands + band)).add(x, v.marks[band], std::to_string(v.values[band]));
        }
    }
    return c;
}

// ---------------------------------------------------------------- the window

ProgressionGuidance::ProgressionGuidance(const analysis::CompDataParts &parts, ui::UserInterface &ui)
    : parts_(parts), ui_(ui) {
    for (int i = 0; i < kGuidanceChartCount; ++i) charts_[static_cast<std::size_t>(i)] = emptyGuidanceChart(i, false);
}

bool ProgressionGuidance::basisNeedReadOnly() const { return parts_.analysis.BasisNeedSetting == 0; }

std::vector<std::string> ProgressionGuidance::transitionItems() const {
    std::vector<std::string> out;
    for (const GuidanceTransition &t : guidanceTransitions()) out.push_back(t.caption);
    return out;
}

void ProgressionGuidance::FormCreate() {
    parts_.selection.CustomSelection.reset();
    const analysis::CohortScope scope = analysis::cohortScope(parts_.installation);
    ScopeCaption = scope.caption;
    ScopeFilter = scope.condition;

    // The filter kinds; a scope of many schools has neither classes nor a browser selection.
    const std::vector<std::string> &captions = parts_.lookups.PupilFilterCaptionsShort;
    filterItems_.clear();
    filterKinds_.clear();
    // The short list's captions name these kinds, in this order.
    using analysis::CohortFilter;
    const CohortFilter kinds[] = {CohortFilter::All,   CohortFilter::Custom,    CohortFilter::Class,
                                  CohortFilter::LearnDifficulty, CohortFilter::OtherNeed, CohortFilter::PupilPremium};
    for (std::size_t i = 0; i < captions.size() && i < std::size(kinds); ++i) {
        const CohortFilter kind = kinds[i];
        if (kind == CohortFilter::PupilPremium && parts_.lookups.PupilPremiumTypes.empty()) continue;
        if (scope.manySchools && (kind == CohortFilter::Custom || kind == CohortFilter::Class)) continue;
        filterItems_.push_back(captions[i]);
        filterKinds_.push_back(kind);
    }

    subjectItems_.clear();
    collectSubjects(parts_.lookups.SubjectTree, subjectItems_);

    transition_ = ncYear_ = period_ = -1;
    ncYearEnabled_ = periodEnabled_ = selectionEnabled_ = infoEnabled_ = false;
    selectionChosen_ = false;
    // A new window starts ignoring need (below); Key Stage 4 ends on GCSE grades where there are any.
    query_ = {};
    query_.request.basisNeed.clear();
    query_.request.useGcse = true;
    condition1Items_.clear();
    groupItems_ = {{"No grouping required", ""}};
    // A new window starts ignoring need; the choice is this window's own.
    basisNeedItems_.clear();
    keptBasisNeed_ = "Ignore";
    FillBasisNeedChoices();
    subjectGraphType_ = "Subject";
    showTarlo_ = false;
    CandidateNcYears.clear();
    AvailableNcYears.clear();
    ClassChoices.clear();
    LastNcYear = "$$";
    ClearGuidanceCharts();
}

void ProgressionGuidance::FormClose() {
    // A selection is discarded only when the browser left one.
    if (parts_.selection.CustomSelection) {
        core::TableComponent &m = parts_.pupilData.taMinus0;
        if (m.isOpen()) m.clearSelection();
        parts_.selection.CustomSelection.reset();
    }
}

// ---------------------------------------------------------------- the option chain

std::string ProgressionGuidance::yearGroupTest(const std::string &ncYear) const {
    const std::string yg = core::NcYearToYearGroup(parts_.lookups.NcYears, ncYear);
    return "(QKeyVal(\"YEAR_GRP\")=" + dbf::expr::quoteLiteral(yg.size() >= 2 ? yg.substr(yg.size() - 2) : yg) + ")";
}

void ProgressionGuidance::disableSelection() {
    selectionEnabled_ = false;
}

void ProgressionGuidance::cbKeyStageChange(int index) {
    transition_ = index >= 0 && index < 4 ? index : -1;
    ncYear_ = period_ = -1;
    ncYearEnabled_ = periodEnabled_ = false;
    AvailableNcYears.clear();
    periods_.clear();
    ClearGuidanceCharts();
    disableSelection();
    if (transition_ < 0) return;
    const GuidanceTransition &t = guidanceTransitions()[static_cast<std::size_t>(transition_)];
    StartKeyStage = t.startKeyStage;
    EndKeyStage = t.endKeyStage;
    TransitionSpan = t.span();
    query_.request.ks2ToKs4 = transition_ == kKs2ToKs4;
    // Every progression chart over a new transition starts with its own legend.
    for (int i = 0; i < kGuidanceChartCount; ++i)
        charts_[static_cast<std::size_t>(i)] = emptyGuidanceChart(i, transition_ == kKs2ToKs4);

    const bool ahead = parts_.targets.YearAheadTargetsOn;
    const int needed = TransitionSpan - (ahead ? 1 : 0);
    if (parts_.years.HistoryYearCount < needed) {
        ui_.inform(ui::MessageKind::Error,
                   insufficientHistoryText(t.caption, parts_.settings.LowHistoryYear, parts_.years.yearText(1), ahead),
                   helpContext());
        return;
    }
    const GuidanceNcYears years =
        guidanceNcYears(t, parts_.years.HistoryYearCount, ahead, parts_.lookups.SchoolNcYears, parts_.lookups.NcYears);
    CandidateNcYears = years.candidates;
    AvailableNcYears = years.available;
    if (AvailableNcYears.empty()) {
        ui_.inform(ui::MessageKind::Warning,
                   noNcYearOfferedText(t.caption, parts_.settings.LowHistoryYear, parts_.years.yearText(1), ahead),
                   helpContext());
        return;
    }
    ncYearEnabled_ = true;
    int chosen = -1;
    for (std::size_t i = 0; i < AvailableNcYears.size(); ++i)
        if (AvailableNcYears[i] == LastNcYear) chosen = static_cast<int>(i);
    if (chosen < 0 && AvailableNcYears.size() == 1) chosen = 0;
    if (chosen >= 0) cbNcYearChange(chosen);
}

void ProgressionGuidance::cbNcYearChange(int index) {
    if (index < 0 || index >= static_cast<int>(AvailableNcYears.size())) return;
    ncYear_ = index;
    const std::string nc = AvailableNcYears[static_cast<std::size_t>(index)];
    core::TableComponent &m = parts_.pupilData.taMinus0;
    period_ = -1;
    periods_.clear();
    periodEnabled_ = false;
    ClearGuidanceCharts();

    // The scope's records of the NC year, and their classes.
    m.clearSelection();
    m.setFilter(allOf({ScopeFilter, yearGroupTest(nc)}));
    if (m.count() == 0) {
        ui_.inform(ui::MessageKind::Error, kNoScopeRecordText, 0);
        disableSelection();
        return;
    }
    ClassChoices.clear();
    bool anySelected = false;
    {
        const std::string order = m.order();
        m.setOrder("CLASS");
        const int cls = m.fieldIndex(fields::Year::CLASS.name), selected = m.fieldIndex(fields::Year::SELECTED.name);
        for (bool on = m.first(); on && !m.eof(); on = m.next()) {
            const std::string c = core::trimmed(m.field(cls).asText());
            if (ClassChoices.empty() || ClassChoices.back() != c) ClassChoices.push_back(c);
            if (m.field(selected).asLogical()) anySelected = true;
        }
        m.setOrder(order);
        m.first();
    }
    if (!anySelected) {
        disableSelection();
        ui_.inform(ui::MessageKind::Warning, noSelectedPupilText(nc), helpContext());
        return;
    }

    selectionEnabled_ = true;
    // A custom selection or a class belongs to one NC year.
    using analysis::CohortFilter;
    const bool ofOneYear = query_.selection.filter == CohortFilter::Custom || query_.selection.filter == CohortFilter::Class;
    if (!selectionChosen_ || (ofOneYear && nc != LastNcYear)) {
        selectionChosen_ = true;
        parts_.selection.CustomSelection.reset();
        query_.selection.custom.reset();
        PrepareSelectionConditions(0);
        FillGroupChoices();
        cbGroupConditionChange(0, false);
    } else if (query_.selection.filter == CohortFilter::Class) {
        // The class list is the new NC year's.
        PrepareSelectionConditions(filterIndex());
    }
    infoEnabled_ = true;
    LastNcYear = nc;
    ApplyPupilFilter();

    const auto pos = std::find(CandidateNcYears.begin(), CandidateNcYears.end(), nc);
    const int a = static_cast<int>(pos - CandidateNcYears.begin());
    periods_ = guidancePeriods(a, guidanceTransitions()[static_cast<std::size_t>(transition_)], parts_.years,
                               parts_.targets.CurrentTargetsOn);
    if (periods_.empty()) {
        ui_.inform(ui::MessageKind::Error, kNoPeriodItemsText, 0);
        return;
    }
    periodEnabled_ = true;
    if (periods_.size() == 1) cbAnalyzeProgressChange(0);
}

void ProgressionGuidance::cbAnalyzeProgressChange(int index) {
    if (index < 0 || index >= static_cast<int>(periods_.size())) return;
    period_ = index;
    const GuidancePeriod &p = periods_[static_cast<std::size_t>(index)];
    auto point = [&p](int offset, const std::string &label, const char *keyStage) {
        analysis::ComparisonPoint c;
        c.offset = offset;
        c.slot = offset <= 0 ? -offset : 0;
        c.label = label;
        c.keyStage = keyStage;
        return c;
    };
    const GuidanceTransition &t = guidanceTransitions()[static_cast<std::size_t>(transition_)];
    query_.request.points.start = point(p.startOffset, p.startText, t.startKeyStage);
    query_.request.points.end = point(p.endOffset, p.endText, t.endKeyStage);
    RefreshGuidanceGraphs();
}

// ---------------------------------------------------------------- the pupil filter

int ProgressionGuidance::filterIndex() const {
    return selectionChosen_ ? choiceIndex(filterKinds_, query_.selection.filter) : -1;
}

int ProgressionGuidance::condition1() const {
    return condition1Visible() ? choiceIndex(condition1Items_, query_.selection.from) : -1;
}

std::string ProgressionGuidance::condition1Text() const { return query_.selection.from; }

// The kind of item `filterIndex`, its values to choose from (the classes of the NC year), the
// first chosen; then the filter's texts.
void ProgressionGuidance::PrepareSelectionConditions(int filterIndex) {
    using analysis::CohortFilter;
    const CohortFilter *kind = itemAt(filterKinds_, filterIndex);
    query_.selection.filter = kind ? *kind : CohortFilter::All;
    if (query_.selection.filter == CohortFilter::Custom) cbGroupConditionChange(0, false);
    switch (query_.selection.filter) {
    case CohortFilter::Class: condition1Items_ = ClassChoices; break;
    case CohortFilter::LearnDifficulty: condition1Items_ = parts_.lookups.LearningDifficultyCodes; break;
    case CohortFilter::OtherNeed: condition1Items_ = parts_.aspects.OtherNeedCodes; break;
    case CohortFilter::PupilPremium: condition1Items_ = parts_.lookups.PupilPremiumTypes; break;
    default: condition1Items_.clear(); break;
    }
    query_.selection.from = condition1Items_.empty() ? std::string() : condition1Items_.front();
    query_.selection.to.clear();
    FillBasisNeedChoices();
    BuildSelectionFilter();
}

void ProgressionGuidance::BuildSelectionFilter() {
    query_.selection.within =
        allOf({ScopeFilter, ncYear_ >= 0 ? yearGroupTest(AvailableNcYears[static_cast<std::size_t>(ncYear_)]) : ""});
    const std::string &school = parts_.installation.SchoolNumber;
    SelectionFilter = analysis::cohortSelectionTest(query_.selection, parts_.lookups, school);
    GuidancePupilFilter = analysis::cohortSelectionCondition(query_.selection, parts_.lookups, school);
    FilterCaption = analysis::cohortSelectionCaption(query_.selection, textAt(filterItems_, filterIndex()), ScopeCaption);
}

void ProgressionGuidance::ApplyPupilFilter() {
    BuildSelectionFilter();
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (!m.isOpen()) return;
    queryRecCount_ = analysis::applyCohortSelection(m, query_.selection, parts_.lookups, parts_.installation.SchoolNumber);
    PopulateSelectedNames();
    m.first();
    // With every option chosen the refresh says so itself: one message either way.
    if (queryRecCount_ == 0 && !allOptionsChosen()) {
        ui_.inform(ui::MessageKind::Warning, kNoPupilsMessage, helpContext());
        ClearGuidanceCharts();
    }
}

void ProgressionGuidance::PopulateSelectedNames() {
    SelectedPupilsList = selectedPupilLines(parts_.pupilData.taMinus0, parts_.installation);
}

void ProgressionGuidance::FillGroupChoices() {
    using analysis::CohortFilter;
    const CohortFilter k = query_.selection.filter;
    GroupChoiceRules rules;
    rules.cls = k != CohortFilter::Custom && k != CohortFilter::Class;
    rules.learnDiff = k != CohortFilter::LearnDifficulty;
    rules.pupilPremium = k != CohortFilter::PupilPremium;
    rules.priorAttainment = {"Prior attainment", "PRIOR_ATTAINMENT_FINE"};
    groupItems_ = cohortGroupChoices(parts_.installation, parts_.lookups.PupilPremiumFilterText, rules);
}

void ProgressionGuidance::FillBasisNeedChoices() {
    if (!basisNeedText().empty()) keptBasisNeed_ = basisNeedText();
    BasisNeedChoices choices =
        basisNeedChoices(parts_.analysis.BasisNeedSetting, query_.selection.filter == analysis::CohortFilter::LearnDifficulty,
                         query_.selection.filter == analysis::CohortFilter::OtherNeed, condition1Text(), keptBasisNeed_);
    basisNeedItems_ = std::move(choices.items);
    query_.request.basisNeed = textAt(basisNeedItems_, choices.index);
}

void ProgressionGuidance::cbFilterDescriptionChange(int index, bool byUser) {
    if (index < 0 || index >= static_cast<int>(filterItems_.size())) return;
    selectionChosen_ = true;
    PrepareSelectionConditions(index);
    if (byUser) ApplyPupilFilter();
    FillGroupChoices();
    cbGroupConditionChange(0, false);
    if (byUser) RefreshGuidanceGraphs();
}

void ProgressionGuidance::cbCondition1Change(int index, bool byUser) {
    if (!byUser) return;
    if (index >= 0 && index < static_cast<int>(condition1Items_.size()))
        query_.selection.from = condition1Items_[static_cast<std::size_t>(index)];
    ApplyPupilFilter();
    FillBasisNeedChoices();
    RefreshGuidanceGraphs();
}

void ProgressionGuidance::cbGroupConditionChange(int index, bool byUser) {
    const int chosen = query_.selection.filter != analysis::CohortFilter::Custom && index >= 0 &&
                               index < static_cast<int>(groupItems_.size())
                           ? index
                           : 0;
    const GroupChoice *g = itemAt(groupItems_, chosen);
    analysis::CohortRequest &r = query_.request;
    r.groupField = g ? g->field : std::string();
    r.groupCaption = (g ? g->caption : std::string()) + ": ";
    r.grouped = chosen > 0;
    if (byUser) RefreshGuidanceGraphs();
}

void ProgressionGuidance::cbSubjectSelectionChange(int index, bool byUser) {
    const std::string *name = itemAt(subjectItems_, index);
    query_.request.subject = name ? core::SubjectNameToCode(parts_.lookups.Subjects, *name) : std::string();
    if (!byUser) return;
    TransitionSubject = core::SubjectNameToCode(parts_.lookups.Subjects, subjectText());
    RefreshGuidanceGraphs();
}

void ProgressionGuidance::cbBasisNeedChange(int index, bool byUser) {
    if (const std::string *need = itemAt(basisNeedItems_, index)) query_.request.basisNeed = *need;
    if (byUser) RefreshGuidanceGraphs();
}

void ProgressionGuidance::cbSubjectGraphTypeChange(const std::string &type, bool byUser) {
    subjectGraphType_ = type == "Aspect" ? "Aspect" : "Subject";
    keepPlot(plotByGroup());
    if (byUser) ArrangeOptionControls();
}

void ProgressionGuidance::ArrangeOptionControls() { RefreshGuidanceGraphs(); }

void ProgressionGuidance::keepPlot(bool byGroup) {
    using analysis::CohortPlot;
    query_.request.plot = byGroup                       ? CohortPlot::Groups
                          : subjectGraphType_ == "Aspect" ? CohortPlot::Aspects
                                                          : CohortPlot::Subjects;
}

void ProgressionGuidance::acPlotByGroupExecute() {
    keepPlot(true);
    ArrangeOptionControls();
}

void ProgressionGuidance::acPlotBySubjectExecute() {
    keepPlot(false);
    ArrangeOptionControls();
}

void ProgressionGuidance::acOfstedFilterExecute(bool on) {
    query_.request.ofstedFilter = on;
    ArrangeOptionControls();
}

// The engine always computes the four views: showing TARLO only shows two more tabs.
void ProgressionGuidance::acShowTarloExecute() { showTarlo_ = !showTarlo_; }

void ProgressionGuidance::sbChangeThresholdsClick(const std::function<bool(analysis::ThresholdDlg &)> &showModal) {
    analysis::ChangePercentileThresholds(analysis::thresholdParts(parts_), ui_, showModal);
    RefreshGuidanceGraphs();
}

void ProgressionGuidance::sbSelectClick(const std::function<void(const std::string &)> &select) {
    if (ncYear_ < 0) return;
    parts_.selection.CustomSelection.reset();
    if (select) select(yearGroupTest(AvailableNcYears[static_cast<std::size_t>(ncYear_)]) +
                       ".and.(QKeyVal(\"SELECTED\")=\"A\")");
    const auto &custom = parts_.selection.CustomSelection;
    if (!custom || custom->empty()) {
        parts_.selection.CustomSelection.reset();
        query_.selection.custom.reset();
        cbFilterDescriptionChange(0, false);
        ApplyPupilFilter();
        return;
    }
    query_.selection.custom = custom;
    ApplyPupilFilter();
    RefreshGuidanceGraphs();
}

std::string ProgressionGuidance::lowThresholdText() const { return std::to_string(parts_.settings.LowPercentile); }
std::string ProgressionGuidance::highThresholdText() const { return std::to_string(parts_.settings.HighPercentile); }

// ---------------------------------------------------------------- texts

std::string ProgressionGuidance::transitionText() const {
    return transition_ >= 0 ? guidanceTransitions()[static_cast<std::size_t>(transition_)].caption : "";
}
std::string ProgressionGuidance::ncYearText() const { return textAt(AvailableNcYears, ncYear_); }
const GuidancePeriod *ProgressionGuidance::currentPeriod() const { return itemAt(periods_, period_); }
std::string ProgressionGuidance::periodText() const {
    const GuidancePeriod *p = currentPeriod();
    return p ? p->text : "";
}
std::string ProgressionGuidance::subjectText() const { return textAt(subjectItems_, subjectIndex()); }
std::string ProgressionGuidance::groupText() const {
    const GroupChoice *g = itemAt(groupItems_, groupIndex());
    return g ? g->caption : "";
}
std::string ProgressionGuidance::basisNeedText() const { return query_.request.basisNeed; }

int ProgressionGuidance::groupIndex() const { return groupChoiceIndex(groupItems_, query_.request.groupField); }

int ProgressionGuidance::basisNeedIndex() const { return choiceIndex(basisNeedItems_, query_.request.basisNeed); }

int ProgressionGuidance::subjectIndex() const {
    return subjectChoiceIndex(parts_.lookups.Subjects, subjectItems_, query_.request.subject);
}

// ---------------------------------------------------------------- the refresh

bool ProgressionGuidance::allOptionsChosen() const {
    if (transition_ < 0 || ncYear_ < 0 || period_ < 0 || !selectionChosen_) return false;
    if (plotByGroup()) return groupIndex() >= 0 && subjectIndex() >= 0;
    return !subjectGraphType_.empty();
}

void ProgressionGuidance::RefreshGuidanceGraphs() {
    focus_.clear();
    if (!allOptionsChosen()) {
        ClearGuidanceCharts();
        return;
    }
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen() && m.count() == 0) {
        ui_.inform(ui::MessageKind::Information, kNoPupilsMessage, helpContext());
        focus_ = query_.selection.filter != analysis::CohortFilter::All ? (condition1Visible() ? "cbCondition1" : "cbFilterDescription") : "cbNcYear";
        ClearGuidanceCharts();
        return;
    }
    ClearGuidanceCharts();
    ++refreshCount_;
    // What follows from the choices: which pupil lists split by Key Stage 4 basis, the quartiles
    // to check and the subjects of the bars.
    analysis::CohortRequest &r = query_.request;
    const std::string subject = subjectText();
    r.splitKs4Basis =
        EndKeyStage == "KS4" && (!plotByGroup() || subject == "Language and Literacy" || subject == "Mathematics");
    r.quartiles = quartileRequest();
    r.barSubjects = subjectGraphType_ == "Aspect" ? parts_.aspects.AspectResultFields : parts_.lookups.SubjectNames;
    // The engine itself tells the user of reference data it could not use.
    cohort_ = analysis::runCohortAnalysis(parts_, ui_, query_);
    // Every unknown start result of the refresh in one message.
    if (!cohort_.coverage.unknownStarts.empty()) {
        std::string text;
        for (const std::string &line : cohort_.coverage.unknownStarts) text += (text.empty() ? "" : "\r") + line;
        ui_.inform(ui::MessageKind::Error,
                   text + "\r\rPlease make a note of this message and contact your support provider for assistance.",
                   0);
    }
    quartileWarning_ = DescribeQuartileCoverage(plotByGroup() ? 0 : -1);
    drawn_ = true;
    DrawGuidanceCharts();
}

void ProgressionGuidance::ClearGuidanceCharts() {
    const bool ks24 = transition_ == kKs2ToKs4;
    for (int i = 0; i < kGuidanceChartCount; ++i) charts_[static_cast<std::size_t>(i)] = emptyGuidanceChart(i, ks24);
    quartileWarning_.clear();
    drawn_ = false;
    cohort_.results.bars.clear();
}

std::array<std::string, 5> ProgressionGuidance::countTexts() const {
    if (!drawn_) return {};
    const CohortCounts counts(cohort_);
    using analysis::CohortCount;
    return {counts.text(CohortCount::MissingData), counts.text(CohortCount::Progress),
            counts.text(CohortCount::Quartile), showTarlo_ ? counts.text(CohortCount::OutOfRange) : "",
            showTarlo_ ? counts.text(CohortCount::Comparable) : ""};
}

std::array<std::string, 5> ProgressionGuidance::summaryLabels() const {
    const std::string &k = subjectGraphType_;
    if (!plotByGroup())
        return {k + "s missing either start or end level",
                query_.request.ofstedFilter ? "Prior NC Levels for which progress can be calculated"
                        : k + "s for which progress can be calculated",
                query_.request.ofstedFilter ? "Prior P Levels for which PM quartiles exist" : k + "s for which PM quartiles exist",
                k + "s with one or more levels out of range", k + " results where TARLO comparison possible"};
    return {"Pupils missing either start or end level",
            query_.request.ofstedFilter ? "Prior NC Levels for which progress can be calculated"
                    : "Pupils for whom progress can be calculated",
            query_.request.ofstedFilter ? "Prior P Levels for which PM quartiles exist" : "Pupils for whom PM quartiles exist",
            "Pupils with one or more levels out of range", "Pupils for whom TARLO comparison possible"};
}

std::string ProgressionGuidance::totalResultText() const {
    if (plotByGroup() || !drawn_) return {};
    const int possible = CohortCounts(cohort_).possibleResults(subjectGraphType_);
    return "out of\r" + std::to_string(possible) + "\rpossible\rresults";
}

std::array<std::string, 6> ProgressionGuidance::SetReportMenuCaptions() const {
    static const char *const kinds[] = {"name", "progress comparison band", "quartile comparison band",
                                        "percentile comparison band", "points comparison band"};
    std::array<std::string, 6> out;
    for (std::size_t i = 0; i < 5; ++i) {
        if (!plotByGroup())
            out[i] = "Report by " + subjectGraphType_ + " and " + kinds[i];
        else if (groupIndex() > 0)
            out[i] = "Report by '" + groupText() + "' and " + kinds[i];
        else
            out[i] = std::string("Report for all selected pupils, by ") + kinds[i];
    }
    out[5] = !plotByGroup() ? "Report by " + subjectGraphType_ + " and..."
             : groupIndex() > 0 ? "Report by '" + groupText() + "' and..."
                               : "Report for all selected pupils";
    return out;
}

// ---------------------------------------------------------------- the charts

GuidanceChartTexts ProgressionGuidance::chartTexts(int chart) const {
    GuidanceChartTexts t;
    t.title.push_back(transitionText() + " for current NC Year " + ncYearText() + " - " + periodText());
    if (chart >= ChartTarloPercentiles) t.title.push_back("Basis need for comparison: " + basisNeedText());
    if (plotByGroup()) t.title.push_back("Subject: " + subjectText());
    t.title.push_back(FilterCaption);
    if (query_.request.ofstedFilter && chart == ChartProgress) t.title.push_back("Progress displayed only where prior attainment is an NC Level");
    if (query_.request.ofstedFilter && chart == ChartQuartiles)
        t.title.push_back("Quartiles displayed only where prior attainment is a P Level");
    if (!plotByGroup()) t.title.push_back("");
    if (chart <= ChartQuartiles) t.title.push_back("");
    if (!(query_.request.ofstedFilter && chart <= ChartQuartiles)) t.title.push_back("");
    t.title.push_back(guidanceViewName(chart));
    t.title.push_back("");
    t.title.push_back("");

    if (!plotByGroup()) {
        t.bottomTitle = subjectGraphType_;
    } else if (groupIndex() > 0) {
        t.bottomTitle = groupText();
    } else {
        t.bottomTitle = textAt(filterItems_, filterIndex());
        if (condition1Visible()) t.bottomTitle += " " + condition1Text();
    }
    t.bottomLabels = !plotByGroup() || groupIndex() > 0;
    t.bottomAngle = !plotByGroup() || bars().size() >= 6 ? 45 : 0;
    return t;
}

void ProgressionGuidance::DrawGuidanceCharts() {
    const bool ks24 = transition_ == kKs2ToKs4;
    for (int i = 0; i < kGuidanceChartCount; ++i)
        charts_[static_cast<std::size_t>(i)] = guidanceChart(i, ks24, bars(), chartTexts(i));
}

// ---------------------------------------------------------------- quartile coverage

std::string ProgressionGuidance::DescribeQuartileCoverage(int bar) const {
    return cohort_.coverage.describe(bar, StartKeyStage, EndKeyStage);
}

analysis::QuartileRequest ProgressionGuidance::quartileRequest() const {
    const core::LookupLists &l = parts_.lookups;
    analysis::QuartileRequest r;
    r.startKs = StartKeyStage;
    r.endKs = EndKeyStage;
    r.startIndex = StartKeyStage == "KS1" ? l.PgKs1Index : StartKeyStage == "KS2" ? l.PgKs2Index : l.PgKs3Index;
    r.ncStarts = StartKeyStage == "KS1" ? 6 : StartKeyStage == "KS2" ? 5 : 8;
    return r;
}

// ---------------------------------------------------------------- the report

ChartPageRequest ProgressionGuidance::chartPage(int tab) const {
    ChartPageRequest page;
    const bool tarlo = tab >= ChartTarloPercentiles;
    page.kind = tarlo ? "Comp1" : "PG";
    static const char *const endings[] = {"progress", "quartiles", "percentiles", "points"};
    page.fileName = transitionText() + " for current " + ncYearText() + " - " + endings[std::clamp(tab, 0, 3)];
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
    const int possible = counts.possibleResults(subjectGraphType_);
    const bool bySubject = !plotByGroup();
    if (tarlo) {
        const std::string basis = basisNeedText();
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
        add("lblTotalResultCountPG", "out of " + std::to_string(possible) + "\rpossible results", bySubject);
    }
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
    analysis::CohortResult named = cohort_;
    if (plotByGroup() && groupIndex() <= 0)
        for (analysis::CompResultsRow &bar : named.results.bars) bar.groupValue = chartTexts(ChartProgress).bottomTitle;
    exportCompDataWorkbook(parts_, ui_, caption(), {named.barTable(), named.coverageTable(), named.countTable()});
}

std::string ProgressionGuidance::DBChartMouseUp(int bar) {
    GroupReportFilter.clear();
    const bool groups = !plotByGroup() || groupIndex() > 0;
    if (!drawn_ || !groups || bar < 0 || bar >= static_cast<int>(bars().size())) return {};
    const std::string &value = bars()[static_cast<std::size_t>(bar)].groupValue;
    GroupDescription = (plotByGroup() ? groupText() : subjectGraphType_) + ": " + nullIfEmpty(value);
    // GROUP_VAL is 20 wide; a blank group is twenty blanks.
    GroupReportFilter = "(GROUP_VAL=" + dbf::expr::quoteLiteral(core::padRight(value, 20)) + ")";
    return "Report for '" + GroupDescription + "' only";
}

}  // namespace tarlo::graphs
