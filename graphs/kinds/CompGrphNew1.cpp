#include "graphs/kinds/CompGrphNew1.h"

#include <algorithm>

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
    c.title.assign(texts.title.begin(), texts.title.end());
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.title = texts.bottomTitle;
    // A single ungrouped bar keeps an empty label rather than none: the axis then keeps room for
    // its title (the selection, "All pupils"), which it would otherwise shorten to "...".
    bottom.labelsVisible = texts.bottomLabels || !bars.empty();
    bottom.labelAngle = texts.bottomAngle;
    bottom.grid = false;
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = static_cast<double>(bars.size()) - 0.5;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const analysis::CompResultsRow &b = bars[i];
        const double x = static_cast<double>(i);
        const std::string label = nullIfEmpty(b.groupValue);
        const std::string count = std::to_string(b.groupCount);
        bottom.fixedLabels.push_back({x, texts.bottomLabels ? label : std::string()});
        c.at(SeriesBelowPctl).add(x, b.belowPct, label);
        c.at(SeriesMeetsPctl).add(x, b.meetsPct);
        c.at(SeriesAbovePctl).add(x, b.abovePct, count);
        c.at(SeriesBelowResult).add(x, b.belowRes, label);
        c.at(SeriesAboveResult).add(x, b.aboveRes, count);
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

bool CompGrphNew1::basisNeedReadOnly() const { return parts_.analysis.BasisNeedSetting == 0; }

void CompGrphNew1::FormCreate() {
    parts_.selection.CustomSelection.reset();
    const analysis::CohortScope scope = analysis::cohortScope(parts_.installation);
    ScopeCaption = scope.caption;
    ScopeFilter = scope.condition;
    query_ = {};
    query_.request.basisNeed.clear();
    query_.selection.within = scope.condition;

    // The selection kinds; a scope of many schools has neither classes nor a browser selection.
    const std::vector<std::string> &captions = parts_.lookups.PupilFilterCaptions;
    filterItems_.clear();
    filterKinds_.clear();
    for (int kind = 0; kind < static_cast<int>(captions.size()); ++kind) {
        if (kind == 9 && parts_.lookups.PupilPremiumTypes.empty()) continue;
        if (scope.manySchools && (kind == 1 || kind == 6)) continue;
        filterItems_.push_back(captions[static_cast<std::size_t>(kind)]);
        filterKinds_.push_back(analysis::cohortFilterAt(kind));
    }

    subjectItems_.clear();
    collectSubjects(parts_.lookups.SubjectTree, subjectItems_);

    ComparisonYearChoices = analysis::YearChoiceList(parts_.years, parts_.targets);

    cbFilterDescriptionChange(0, false);
    // Every opening starts from "Default" (or "Ignore"); the choice is this window's own.
    basisNeedItems_.clear();
    FillBasisNeedChoices();
    cbBasisNeedChange(0, false);
    subjectGraphType_ = "Subject";
    percentiles_ = true;
    ClearGraph();
}

void CompGrphNew1::FormClose() {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen()) {
        m.clearSelection();
        m.clearFilter();
    }
    parts_.selection.CustomSelection.reset();
}

// ---------------------------------------------------------------- the selection

int CompGrphNew1::filterIndex() const { return choiceIndex(filterKinds_, query_.selection.filter); }
int CompGrphNew1::condition1() const {
    return condition1Visible() ? choiceIndex(condition1Items_, query_.selection.from) : -1;
}
int CompGrphNew1::condition2() const { return condition2Visible() ? choiceIndex(condition2Items_, query_.selection.to) : -1; }

// The kind of item `filterIndex`, its values to choose from, the first (and for a range the last)
// chosen.
void CompGrphNew1::PrepareSelectionConditions(int filterIndex) {
    using analysis::CohortFilter;
    query_.selection.filter = filterIndex >= 0 && filterIndex < static_cast<int>(filterKinds_.size())
                            ? filterKinds_[static_cast<std::size_t>(filterIndex)]
                            : CohortFilter::All;
    const core::LookupLists &l = parts_.lookups;
    switch (query_.selection.filter) {
    case CohortFilter::KeyStageRange:
    case CohortFilter::KeyStage: condition1Items_ = l.SchoolKeyStages; break;
    case CohortFilter::NcYearRange:
    case CohortFilter::NcYear: condition1Items_ = l.SchoolNcYears; break;
    case CohortFilter::Class: condition1Items_ = l.SchoolClasses; break;
    case CohortFilter::LearnDifficulty: condition1Items_ = l.LearningDifficultyCodes; break;
    case CohortFilter::OtherNeed: condition1Items_ = parts_.aspects.OtherNeedCodes; break;
    case CohortFilter::PupilPremium: condition1Items_ = l.PupilPremiumTypes; break;
    default: condition1Items_.clear(); break;
    }
    query_.selection.from = condition1Items_.empty() ? std::string() : condition1Items_.front();
    if (condition2Visible()) {
        condition2Items_ = condition1Items_;
        query_.selection.to = condition2Items_.empty() ? std::string() : condition2Items_.back();
    } else {
        condition2Items_.clear();
        query_.selection.to.clear();
    }
    FillBasisNeedChoices();
}

int CompGrphNew1::groupIndex() const { return groupChoiceIndex(groupItems_, query_.request.groupField); }
int CompGrphNew1::basisNeedIndex() const { return choiceIndex(basisNeedItems_, query_.request.basisNeed); }
int CompGrphNew1::subjectIndex() const {
    return subjectChoiceIndex(parts_.lookups.Subjects, subjectItems_, query_.request.subject);
}
namespace {
int indexOfPoint(const std::vector<analysis::YearChoice> &items, const analysis::ComparisonPoint &point) {
    if (point.label.empty()) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].text == point.label) return static_cast<int>(i);
    return -1;
}
}  // namespace
int CompGrphNew1::startIndex() const { return indexOfPoint(ComparisonYearChoices, query_.request.points.start); }
int CompGrphNew1::endIndex() const { return indexOfPoint(ComparisonYearChoices, query_.request.points.end); }

std::string CompGrphNew1::condition1Text() const { return query_.selection.from; }
std::string CompGrphNew1::condition2Text() const { return query_.selection.to; }

void CompGrphNew1::FillBasisNeedChoices() {
    using analysis::CohortFilter;
    BasisNeedChoices choices =
        basisNeedChoices(parts_.analysis.BasisNeedSetting, query_.selection.filter == CohortFilter::LearnDifficulty,
                         query_.selection.filter == CohortFilter::OtherNeed, condition1Text(), basisNeedText());
    basisNeedItems_ = std::move(choices.items);
    query_.request.basisNeed = choices.index >= 0 && choices.index < static_cast<int>(basisNeedItems_.size())
                                   ? basisNeedItems_[static_cast<std::size_t>(choices.index)]
                                   : std::string();
}

void CompGrphNew1::BuildSelectionFilter() {
    SelectionFilter = analysis::cohortSelectionTest(query_.selection, parts_.lookups, parts_.installation.SchoolNumber);
    ComparisonPupilFilter =
        analysis::cohortSelectionCondition(query_.selection, parts_.lookups, parts_.installation.SchoolNumber);
    const int index = filterIndex();
    FilterCaption = analysis::cohortSelectionCaption(
        query_.selection, index >= 0 ? filterItems_[static_cast<std::size_t>(index)] : std::string(), ScopeCaption);
}

void CompGrphNew1::ApplyPupilFilter() {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (!m.isOpen()) return;
    queryRecCount_ =
        analysis::applyCohortSelection(m, query_.selection, parts_.lookups, parts_.installation.SchoolNumber);
    PopulateSelectedNames();
    m.first();
    // With every box filled the refresh says so itself.
    if (queryRecCount_ == 0 && !ready()) {
        warn(kNoPupilsMessage);
        ClearGraph();
    }
}

void CompGrphNew1::PopulateSelectedNames() {
    SelectedPupilsList = selectedPupilLines(parts_.pupilData.taMinus0, parts_.installation);
}

void CompGrphNew1::FillGroupChoices() {
    using F = analysis::CohortFilter;
    const F k = query_.selection.filter;
    auto in = [k](std::initializer_list<F> kinds) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
    // A grouping finer than the selection's own: key stages within all pupils or a range of them,
    // NC years within a key stage or a range, classes within any year selection.
    const std::initializer_list<F> needs = {F::LearnDifficulty, F::OtherNeed, F::PupilPremium};
    GroupChoiceRules rules;
    rules.keyStage = in({F::All, F::KeyStageRange}) || in(needs);
    rules.ncYear = in({F::All, F::KeyStageRange, F::KeyStage, F::NcYearRange}) || in(needs);
    rules.cls = in({F::All, F::KeyStageRange, F::KeyStage, F::NcYearRange, F::NcYear}) || in(needs);
    rules.learnDiff = k != F::LearnDifficulty;
    rules.pupilPremium = k != F::PupilPremium;
    rules.priorAttainment = {"Prior attainment (whole levels only)", "PRIOR_ATTAINMENT_WHOLE"};
    groupItems_ = cohortGroupChoices(parts_.installation, parts_.lookups.PupilPremiumFilterText, rules);
}

void CompGrphNew1::cbFilterDescriptionChange(int index, bool byUser) {
    PrepareSelectionConditions(index);
    BuildSelectionFilter();
    ApplyPupilFilter();
    FillGroupChoices();
    cbGroupConditionChange(0, false);
    if (byUser) RefreshComparisonGraph();
}

void CompGrphNew1::cbCondition1Change(int index, bool byUser) {
    if (byUser) {
        if (index >= 0 && index < static_cast<int>(condition1Items_.size()))
            query_.selection.from = condition1Items_[static_cast<std::size_t>(index)];
        const int end = condition2();
        if (condition2Visible() && end >= 0 && end < condition1()) {
            ui_.inform(ui::MessageKind::Error, "Start point for range cannot be greater than end point for range",
                       helpContext());
            query_.selection.from = query_.selection.to;
        }
        BuildSelectionFilter();
        ApplyPupilFilter();
    }
    FillBasisNeedChoices();
    if (byUser) RefreshComparisonGraph();
}

void CompGrphNew1::cbCondition2Change(int index, bool byUser) {
    if (!byUser) return;
    if (index >= 0 && index < static_cast<int>(condition2Items_.size()))
        query_.selection.to = condition2Items_[static_cast<std::size_t>(index)];
    if (condition2() < condition1()) {
        ui_.inform(ui::MessageKind::Error, "End point for range cannot be lower than start point for range",
                   helpContext());
        query_.selection.to = query_.selection.from;
    }
    BuildSelectionFilter();
    ApplyPupilFilter();
    RefreshComparisonGraph();
}

void CompGrphNew1::cbGroupConditionChange(int index, bool byUser) {
    const int chosen = groupingEnabled() && index >= 0 && index < static_cast<int>(groupItems_.size()) ? index : 0;
    analysis::CohortRequest &r = query_.request;
    const GroupChoice *g = chosen < static_cast<int>(groupItems_.size()) ? &groupItems_[static_cast<std::size_t>(chosen)] : nullptr;
    r.groupField = g ? g->field : std::string();
    r.groupCaption = g ? g->caption + ": " : std::string();
    r.grouped = chosen > 0;
    if (byUser) RefreshComparisonGraph();
}

void CompGrphNew1::cbBasisNeedChange(int index, bool byUser) {
    if (index >= 0 && index < static_cast<int>(basisNeedItems_.size()))
        query_.request.basisNeed = basisNeedItems_[static_cast<std::size_t>(index)];
    if (byUser) RefreshComparisonGraph();
}

void CompGrphNew1::cbSubjectSelectionChange(int index, bool byUser) {
    query_.request.subject =
        index >= 0 && index < static_cast<int>(subjectItems_.size())
            ? core::SubjectNameToCode(parts_.lookups.Subjects, subjectItems_[static_cast<std::size_t>(index)])
            : std::string();
    if (byUser) RefreshComparisonGraph();
}

void CompGrphNew1::cbSubjectGraphTypeChange(const std::string &type, bool byUser) {
    subjectGraphType_ = type;
    keepPlot(plotByGroup());
    if (byUser) RefreshComparisonGraph();
}

void CompGrphNew1::keepPlot(bool byGroup) {
    using analysis::CohortPlot;
    query_.request.plot = byGroup                       ? CohortPlot::Groups
                          : subjectGraphType_ == "Aspect" ? CohortPlot::Aspects
                                                          : CohortPlot::Subjects;
}

void CompGrphNew1::acPlotByGroupExecute() {
    keepPlot(true);
    RefreshComparisonGraph();
}

void CompGrphNew1::acPlotBySubjectExecute() {
    keepPlot(false);
    RefreshComparisonGraph();
}

void CompGrphNew1::acPercentilesExecute() {
    percentiles_ = true;
    setComparisonView(chart_, true);
}

void CompGrphNew1::acResultsExecute() {
    percentiles_ = false;
    setComparisonView(chart_, false);
}

void CompGrphNew1::sbChangeThresholdsClick(const std::function<bool(analysis::ThresholdDlg &)> &showModal) {
    analysis::ChangePercentileThresholds(analysis::thresholdParts(parts_), ui_, showModal);
    RefreshComparisonGraph();
}

void CompGrphNew1::customSelectionMade() {
    const auto &custom = parts_.selection.CustomSelection;
    if (!custom || custom->empty()) {
        query_.selection.custom.reset();
        cbFilterDescriptionChange(0, false);
        return;
    }
    query_.selection.custom = custom;
    ApplyPupilFilter();
    RefreshComparisonGraph();
}

std::string CompGrphNew1::lowThresholdText() const { return std::to_string(parts_.settings.LowPercentile); }
std::string CompGrphNew1::highThresholdText() const { return std::to_string(parts_.settings.HighPercentile); }

// ---------------------------------------------------------------- the points and the refresh

void CompGrphNew1::YearComboChange(bool startBox, int index, bool byUser) {
    // A point is chosen by its item; none (an empty label) until one is.
    analysis::ComparisonPoint &point = startBox ? query_.request.points.start : query_.request.points.end;
    point = index >= 0 && index < static_cast<int>(ComparisonYearChoices.size())
                ? analysis::comparisonPointOf(ComparisonYearChoices[static_cast<std::size_t>(index)])
                : analysis::ComparisonPoint{};
    focus_.clear();
    if (!checkYears()) {
        focus_ = startBox ? "cbStartYear" : "cbEndYear";
        return;
    }
    const int current = parts_.years.HistoryYearCount;
    if (byUser && index == current && parts_.years.EffectiveYear == parts_.years.SystemYear)
        warn(startBox ? "When using the current result as the start point for a comparison of progress versus "
                        "expectations, be aware that the target progress you are comparing from now until the end of "
                        "your target year may be the progress the child is targeted to make over a period "
                        "significantly longer than one academic year, whereas the expectation of progress you are "
                        "measuring against will be the expected progress for a pupil of the current age, category of "
                        "need and current attainment level from the end of the current academic year to the end of "
                        "the selected target year.\r\rWhen using the current result as your start point, the earlier "
                        "in the academic year it is, the more your pupils will appear to be over-achieving."
                      : "When using the current result as the end point for a comparison of progress versus "
                        "expectations, be aware that the actual progress in the current year may be for a period "
                        "significantly shorter than a whole academic year, whereas the expectation of progress you "
                        "are measuring against will be the expected progress for a pupil of the current age, "
                        "category of need and current attainment level from the start year to the end of the current "
                        "academic year.\r\rWhen using the current result as your end point, the earlier in the "
                        "academic year it is, the more your pupils will appear to be under-achieving.");
    if (byUser) RefreshComparisonGraph();
}

// The three checks of the chosen points; a failed one is told, and the graph cleared.
bool CompGrphNew1::checkYears() {
    const int start = startIndex(), end = endIndex();
    if (start < 0 || end < 0) return true;
    const char *refusal = nullptr;
    if (start == end)
        refusal = "Start and end year for progress comparison cannot be the same";
    else if (start > end)
        refusal = "Start year for progress comparison cannot be after end year";
    else if (query_.request.points.start.offset == 0 && query_.request.points.end.offset == 1)
        refusal = "Start and end points for comparison cannot be in the same academic year";
    if (!refusal) return true;
    warn(refusal);
    ClearGraph();
    return false;
}

void CompGrphNew1::warn(const std::string &text) { ui_.inform(ui::MessageKind::Warning, text, helpContext()); }

bool CompGrphNew1::ready() const {
    const bool common = !filterItems_.empty() && basisNeedIndex() >= 0 && startIndex() >= 0 && endIndex() >= 0;
    if (plotByGroup()) return common && subjectIndex() >= 0 && !groupItems_.empty();
    return common && !subjectGraphType_.empty();
}

void CompGrphNew1::RefreshComparisonGraph() {
    focus_.clear();
    if (!ready()) {
        ClearGraph();
        return;
    }
    if (!checkYears()) {
        focus_ = "cbStartYear";
        return;
    }
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen() && m.count() == 0) {
        warn(kNoPupilsMessage);
        focus_ = condition2Visible() ? "cbCondition2" : condition1Visible() ? "cbCondition1" : "cbFilterDescription";
        ClearGraph();
        return;
    }
    ++refreshCount_;
    // The engine itself tells the user of reference data it could not use.
    cohort_ = analysis::runCohortAnalysis(parts_, ui_, query_);
    drawn_ = true;
    DrawGraph();
}

void CompGrphNew1::ClearGraph() {
    chart_ = emptyComparisonChart(percentiles_);
    drawn_ = false;
    outputsEnabled_ = false;
    cohort_.results.bars.clear();
}

void CompGrphNew1::DrawGraph() {
    ComparisonChartTexts t;
    const std::string start = query_.request.points.start.label, end = query_.request.points.end.label;
    const std::string basis = basisNeedText();
    const std::string subject = subjectText();
    t.title = {"Comparison of progress vs expectations, " + start + " to " + end,
               plotByGroup() ? "Subject: " + subject : "Basis need for comparison against expectations: " + basis,
               plotByGroup() ? "Basis need for comparison against expectations: " + basis : FilterCaption,
               plotByGroup() ? FilterCaption : ""};
    if (!plotByGroup()) {
        t.bottomTitle = subjectGraphType_;
    } else if (groupIndex() > 0) {
        t.bottomTitle = groupItems_[static_cast<std::size_t>(groupIndex())].caption;
    } else {
        const int index = filterIndex();
        t.bottomTitle = index >= 0 ? filterItems_[static_cast<std::size_t>(index)] : "";
        if (condition1Visible()) t.bottomTitle += " " + condition1Text();
        if (condition2Visible()) t.bottomTitle += " to " + condition2Text();
    }
    t.bottomLabels = !plotByGroup() || groupIndex() > 0;
    t.bottomAngle = !plotByGroup() || bars().size() >= 6 ? 45 : 0;
    chart_ = comparisonChart(bars(), t, percentiles_);
    outputsEnabled_ = true;
}

// ---------------------------------------------------------------- summary marks and captions

// The counts read from the drawn analysis's count table, as the printed page reads them.
std::string CompGrphNew1::countText(analysis::CohortCount which) const {
    return drawn_ ? CohortCounts(cohort_).text(which) : std::string();
}
std::string CompGrphNew1::missingDataText() const { return countText(analysis::CohortCount::MissingData); }
std::string CompGrphNew1::outOfRangeText() const { return countText(analysis::CohortCount::OutOfRange); }
std::string CompGrphNew1::comparisonPossibleText() const { return countText(analysis::CohortCount::Comparable); }

std::array<std::string, 3> CompGrphNew1::summaryLabels() const {
    if (!plotByGroup())
        return {subjectGraphType_ + "s missing either start or end level",
                subjectGraphType_ + "s with one or more levels out of range",
                subjectGraphType_ + " results where comparison possible"};
    return {"Pupils missing either start or end level", "Pupils with one or more levels out of range",
            "Pupils for whom comparison possible"};
}

std::string CompGrphNew1::totalResultText() const {
    if (plotByGroup() || !drawn_) return {};
    const int possible = CohortCounts(cohort_).possibleResults(subjectGraphType_);
    return "out of\r" + std::to_string(possible) + "\rpossible\rresults";
}

std::array<std::string, 2> CompGrphNew1::reportMenuCaptions() const {
    if (!plotByGroup())
        return {"Report by '" + subjectGraphType_ + "' and comparison band",
                "Report by '" + subjectGraphType_ + "' and name"};
    if (groupIndex() > 0) {
        const std::string &g = groupItems_[static_cast<std::size_t>(groupIndex())].caption;
        return {"Report by '" + g + "' and  comparison band", "Report by '" + g + "' and name"};
    }
    return {"Report for all selected pupils, by comparison band", "Report for all selected pupils, by name"};
}

// ---------------------------------------------------------------- marks

const analysis::PupilList *CompGrphNew1::markList(int series, int index, std::string &band) const {
    if (index < 0 || index >= static_cast<int>(cohort_.results.ComparisonBarPupilLists.size())) return nullptr;
    int list = -1;
    switch (series) {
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
    if (pm == std::string::npos || pm < 4) return line;
    const std::size_t tarlo = line.find("TARLO: ", pm);
    if (tarlo == std::string::npos) return line;
    line.erase(pm - 4, tarlo + 7 - (pm - 4));
    return line;
}
}  // namespace

std::string CompGrphNew1::markHint(int series, int index) const {
    std::string band;
    const analysis::PupilList *list = markList(series, index, band);
    if (!list) return {};
    std::vector<std::string> shown;
    shown.reserve(list->size());
    for (const std::string &line : *list) shown.push_back(withoutPmPart(line));
    return chartMarkHintText(shown);
}

bool CompGrphNew1::groupedBars() const { return !plotByGroup() || (groupingEnabled() && groupIndex() > 0); }

std::string CompGrphNew1::barCaption(int index) const {
    const std::string by = plotByGroup() ? groupItems_[static_cast<std::size_t>(groupIndex())].caption : subjectGraphType_;
    const std::string value = index >= 0 && index < static_cast<int>(bars().size())
                                  ? bars()[static_cast<std::size_t>(index)].groupValue
                                  : std::string();
    return by + ": " + nullIfEmpty(value);
}

MarkDrillDown CompGrphNew1::markDrillDown(int series, int index) {
    MarkDrillDown d;
    const analysis::PupilList *list = markList(series, index, d.bandCaption);
    if (list) d.lines = list->lines();
    if (groupedBars() && index >= 0 && index < static_cast<int>(bars().size())) {
        GroupDescription = barCaption(index);
        d.caption = GroupDescription + ", " + d.bandCaption;
        GroupReportFilter = groupBarFilter(bars()[static_cast<std::size_t>(index)].groupValue);
    } else {
        d.caption = FilterCaption + ", " + d.bandCaption;
        GroupReportFilter.clear();
    }
    d.groupReportFilter = GroupReportFilter;
    fillPopupFields(d, -1);
    return d;
}

// The list's fields: sections when plotting by subject, the progression-materials part hidden;
// `mark` is the summary mark (0 all selected pupils) or -1 for a chart mark.
void CompGrphNew1::fillPopupFields(MarkDrillDown &d, int mark) const {
    fillCohortPopupFields(d, mark, "CompGrphNew1", ComparisonPupilFilter, !plotByGroup());
    ChartMarksFields &f = d.fields;
    f.HidePmPart = true;
    DrillDownCallerTexts &t = d.texts;
    t.FilterCaption = FilterCaption;
    t.subjectText = subjectText();
    t.groupedBars = plotByGroup() && groupingEnabled() && groupIndex() > 0;
    t.basisNeedText = basisNeedText();
    t.startItem = yearText(startIndex());
    t.endItem = yearText(endIndex());
    d.groupReports = f.IsChartMark && groupedBars();
}

namespace {
const char *const kSummaryBands[] = {"", "missing either start or end result", "one or more results out of range",
                                     "comparison possible"};
}

std::string CompGrphNew1::summaryHint(int mark) const {
    const analysis::PupilList *lists[] = {&SelectedPupilsList, &cohort_.results.MissingDataPupilList,
                                          &cohort_.results.OutOfRangePupilList, &cohort_.results.ComparablePupilList};
    if (mark < 0 || mark > 3) return {};
    return summaryMarkHint(lists[mark]->lines());
}

std::optional<MarkDrillDown> CompGrphNew1::summaryDrillDown(int mark) {
    const analysis::PupilList *lists[] = {&SelectedPupilsList, &cohort_.results.MissingDataPupilList,
                                          &cohort_.results.OutOfRangePupilList, &cohort_.results.ComparablePupilList};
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
    GroupReportFilter.clear();
    fillPopupFields(d, mark);
    return d;
}

void CompGrphNew1::drillDownClosed(bool pupilDataChanged) {
    FillBasisNeedChoices();
    ApplyPupilFilter();
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen()) {
        m.setOrder("SCHNAMEPUP");
        m.first();
    }
    if (pupilDataChanged) RefreshComparisonGraph();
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
        for (core::TableComponent *t : {&parts.pupilData.taMinus0, &parts.pupilData.taPupils, &parts.fittedPercentiles,
                                        &parts.lookupTables.taPgQuartiles})
            if (!t->isOpen()) {
                t->open();
                opened_.push_back(t);
            }
        parts.pupilData.taMinus0.setOrder("SCHNAMEPUP");
        parts.pupilData.taMinus0.first();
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
        restore();
        throw;
    }
}

ComparisonTables::~ComparisonTables() { restore(); }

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
        for (core::TableComponent *t : {&parts_.temporary.taCompData, &parts_.temporary.taCompResults}) {
            t->close();
            t->setExclusive(false);
        }
        core::TableComponent &m = parts_.pupilData.taMinus0;
        if (m.isOpen()) {
            m.clearSelection();
            m.clearFilter();
        }
        for (core::TableComponent *t : opened_) t->close();
        opened_.clear();
        core::LinkYearTablesToCurrentYear(parts_.yearTables());
    } catch (...) {
        // Closing never throws out of a window's end; the next opening reopens what it needs.
    }
}

}  // namespace tarlo::graphs
