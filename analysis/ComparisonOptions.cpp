/*
 * Holds the choices behind a progress comparison and turns list positions into a query. The
 * choices gather in query_, while the item lists beside it hold what may be picked at present.
 * restart() fills both from the lookups; after that the choose methods write to query_ and rebuild
 * the lists that depend on the change: a new filter replaces the conditions, basis needs and
 * groupings, and a new condition replaces the basis needs. Positions such as condition1(),
 * subjectIndex() and startIndex() are worked out from the stored value on request, so they follow
 * a list when it is rebuilt. pointsRefusal() and ready() then judge the choices as they stand.
 */
#include "analysis/ComparisonOptions.h"

#include <algorithm>
#include <initializer_list>

#include "analysis/CompData.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/conversions/Subjects.h"

namespace tarlo::analysis {

// The braces fill ComparisonOptionParts by position, so their order must match its members. Of the
// aspects only the OtherNeedCodes are passed on.
ComparisonOptionParts comparisonOptionParts(const CompDataParts &parts) {
    return {parts.lookups,  parts.aspects.OtherNeedCodes, parts.installation, parts.analysis,
            parts.settings, parts.years,                  parts.targets};
}

ComparisonOptions::ComparisonOptions(const ComparisonOptionParts &parts) : parts_(parts) { restart(); }

// The order matters: the scope comes first because it supplies the selection's bounds and decides
// which filters are offered, and the filter lists must be filled before chooseFilter(0) looks up
// its kind in them.
void ComparisonOptions::restart() {
    scope_ = cohortScope(parts_.installation);
    query_ = {};
    query_.request.basisNeed.clear();
    filterItems_.clear();
    filterKinds_.clear();
    subjectGraphType_ = "Subject";
    percentiles_ = true;
    query_.selection.within = scope_.condition;
    const std::vector<std::string> &captions = parts_.lookups.PupilFilterCaptions;
    for (int kind = 0; kind < static_cast<int>(captions.size()); ++kind) {
        // The kind is the caption's position in the full list. Filters skipped below shift the
        // later ones, so filterItems_ and filterKinds_ are pushed together and must stay in step:
        // if kind 3 is skipped, item 3 holds kind 4.
        const CohortFilter filter = cohortFilterAt(kind);
        if (filter == CohortFilter::PupilPremium && parts_.lookups.PupilPremiumTypes.empty()) continue;
        // With many schools in scope, neither hand-picked pupils nor single classes are offered as
        // a filter.
        if (scope_.manySchools && (filter == CohortFilter::Custom || filter == CohortFilter::Class)) continue;
        filterItems_.push_back(captions[static_cast<std::size_t>(kind)]);
        filterKinds_.push_back(filter);
    }
    subjectItems_ = subjectChoiceItems(parts_.lookups.SubjectTree);
    yearItems_ = YearChoiceList(parts_.years, parts_.targets);
    chooseFilter(0);
    // Every opening starts from "Default" (or "Ignore"); the choice is this window's own.
    basisNeedItems_.clear();
    fillBasisNeeds();
    chooseBasisNeed(0);
}

// ---------------------------------------------------------------- the selection

int ComparisonOptions::condition1() const {
    // A hidden condition reports -1 whatever text is stored for it; a visible one is found by its
    // text in the current list.
    return condition1Visible() ? choiceIndex(condition1Items_, query_.selection.from) : -1;
}
int ComparisonOptions::condition2() const {
    return condition2Visible() ? choiceIndex(condition2Items_, query_.selection.to) : -1;
}

// Stores the filter, then loads the values it can be narrowed by. An index outside the list falls
// back to All, which has no conditions. The filter must be stored before anything else here,
// because the switch and fillBasisNeeds() read it.
void ComparisonOptions::prepareConditions(int filterIndex) {
    query_.selection.filter = filterIndex >= 0 && filterIndex < static_cast<int>(filterKinds_.size())
                                  ? filterKinds_[static_cast<std::size_t>(filterIndex)]
                                  : CohortFilter::All;
    const core::LookupLists &l = parts_.lookups;
    switch (query_.selection.filter) {
    // A range filter shares its list with the single-value filter of the same kind; only the
    // second condition sets them apart.
    case CohortFilter::KeyStageRange:
    case CohortFilter::KeyStage: condition1Items_ = l.SchoolKeyStages; break;
    case CohortFilter::NcYearRange:
    case CohortFilter::NcYear: condition1Items_ = l.SchoolNcYears; break;
    case CohortFilter::Class: condition1Items_ = l.SchoolClasses; break;
    case CohortFilter::LearnDifficulty: condition1Items_ = l.LearningDifficultyCodes; break;
    case CohortFilter::OtherNeed: condition1Items_ = parts_.otherNeedCodes; break;
    case CohortFilter::PupilPremium: condition1Items_ = l.PupilPremiumTypes; break;
    default: condition1Items_.clear(); break;
    }
    query_.selection.from = condition1Items_.empty() ? std::string() : condition1Items_.front();
    if (condition2Visible()) {
        condition2Items_ = condition1Items_;
        // A range opens at its widest: with four items, "from" starts on item 0 and "to" on item
        // 3.
        query_.selection.to = condition2Items_.empty() ? std::string() : condition2Items_.back();
    } else {
        condition2Items_.clear();
        query_.selection.to.clear();
    }
    // The basis needs depend on both the filter and "from", so they are refilled once both are
    // settled.
    fillBasisNeeds();
}

// fillGroups() reads the stored filter, so the conditions are prepared first. The grouping goes
// back to the first item because the old position may mean something else in the new list.
void ComparisonOptions::chooseFilter(int index) {
    prepareConditions(index);
    fillGroups();
    chooseGroup(0);
}

// Stores the new start, then checks it against the end, and returns the message to show, or an
// empty string if the choice stands. An index outside the list changes nothing, but the check
// still runs.
std::string ComparisonOptions::chooseCondition1(int index) {
    std::string refusal;
    if (index >= 0 && index < static_cast<int>(condition1Items_.size()))
        query_.selection.from = condition1Items_[static_cast<std::size_t>(index)];
    const int end = condition2();
    // A refused start is moved to the end point, not back to its former value. With the end on
    // item 2 and item 4 chosen, 2 < 4 refuses and "from" becomes item 2. A missing end (-1) is not
    // compared.
    if (condition2Visible() && end >= 0 && end < condition1()) {
        refusal = "Start point for range cannot be greater than end point for range";
        query_.selection.from = query_.selection.to;
    }
    fillBasisNeeds();
    return refusal;
}

std::string ComparisonOptions::chooseCondition2(int index) {
    std::string refusal;
    if (index >= 0 && index < static_cast<int>(condition2Items_.size()))
        query_.selection.to = condition2Items_[static_cast<std::size_t>(index)];
    // Mirrors the start check: with the start on item 3 and item 1 chosen, 1 < 3 refuses and "to"
    // is raised to item 3.
    if (condition2() < condition1()) {
        refusal = "End point for range cannot be lower than start point for range";
        query_.selection.to = query_.selection.from;
    }
    fillBasisNeeds();
    return refusal;
}

// Without any pupils the stored set is dropped and the first filter is chosen again, which also
// resets conditions and grouping. Otherwise the set is stored and true returned; the filter itself
// is not changed here.
bool ComparisonOptions::chooseCustomPupils(const std::optional<dbf::RecordSet> &custom) {
    if (!custom || custom->empty()) {
        query_.selection.custom.reset();
        chooseFilter(0);
        return false;
    }
    query_.selection.custom = custom;
    return true;
}

std::string ComparisonOptions::selectionTest() const {
    return cohortSelectionTest(query_.selection, parts_.lookups, parts_.installation.SchoolNumber);
}

std::string ComparisonOptions::selectionCondition() const {
    return cohortSelectionCondition(query_.selection, parts_.lookups, parts_.installation.SchoolNumber);
}

std::string ComparisonOptions::filterCaption() const {
    const int index = filterIndex();
    return cohortSelectionCaption(query_.selection,
                                  index >= 0 ? filterItems_[static_cast<std::size_t>(index)] : std::string(),
                                  scope_.caption);
}

// Joins the filter's caption and its visible conditions: a caption "Year range" with 3 and 6 gives
// "Year range 3 to 6".
std::string ComparisonOptions::selectionAxisTitle() const {
    const int index = filterIndex();
    std::string title = index >= 0 ? filterItems_[static_cast<std::size_t>(index)] : "";
    if (condition1Visible()) title += " " + query_.selection.from;
    if (condition2Visible()) title += " to " + query_.selection.to;
    return title;
}

// ---------------------------------------------------------------- grouping, basis need, subject

void ComparisonOptions::fillGroups() {
    using F = CohortFilter;
    const F k = query_.selection.filter;
    auto in = [k](std::initializer_list<F> kinds) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
    // A grouping finer than the selection's own: key stages within all pupils or a range of them,
    // NC years within a key stage or a range, classes within any year selection.
    const std::initializer_list<F> needs = {F::LearnDifficulty, F::OtherNeed, F::PupilPremium};
    // For NcYear only classes remain of the three year-based groupings; for Class or Custom none
    // do. The need filters allow all three, since such pupils can be spread over years, but
    // LearnDifficulty and PupilPremium each drop the grouping by themselves.
    GroupChoiceRules rules;
    rules.keyStage = in({F::All, F::KeyStageRange}) || in(needs);
    rules.ncYear = in({F::All, F::KeyStageRange, F::KeyStage, F::NcYearRange}) || in(needs);
    rules.cls = in({F::All, F::KeyStageRange, F::KeyStage, F::NcYearRange, F::NcYear}) || in(needs);
    rules.learnDiff = k != F::LearnDifficulty;
    rules.pupilPremium = k != F::PupilPremium;
    rules.priorAttainment = {"Prior attainment (whole levels only)", "PRIOR_ATTAINMENT_WHOLE"};
    groupItems_ = cohortGroupChoices(parts_.installation, parts_.lookups.PupilPremiumFilterText, rules);
}

// An unusable index, or grouping being disabled, counts as item 0, the ungrouped choice. Its field
// and caption are still copied into the request, so "grouped" is what tells whether a real
// grouping was chosen.
void ComparisonOptions::chooseGroup(int index) {
    const int chosen = groupingEnabled() && index >= 0 && index < static_cast<int>(groupItems_.size()) ? index : 0;
    CohortRequest &r = query_.request;
    // Stays null when there are no groupings at all, which leaves the field and caption empty.
    const GroupChoice *g =
        chosen < static_cast<int>(groupItems_.size()) ? &groupItems_[static_cast<std::size_t>(chosen)] : nullptr;
    r.groupField = g ? g->field : std::string();
    r.groupCaption = g ? g->caption + ": " : std::string();
    r.grouped = chosen > 0;
}

// Empty for item 0 as well as for no item, and without the ": " that the request's caption
// carries.
std::string ComparisonOptions::groupCaption() const {
    const int index = groupIndex();
    return index > 0 && index < static_cast<int>(groupItems_.size())
               ? groupItems_[static_cast<std::size_t>(index)].caption
               : std::string();
}

bool ComparisonOptions::basisNeedReadOnly() const { return parts_.analysis.BasisNeedSetting == 0; }

// Must be called after a change to the filter or to "from", since both go into the choice. The
// present need goes in too, and the returned index decides which item becomes the need; an index
// outside the list leaves it empty.
void ComparisonOptions::fillBasisNeeds() {
    const CohortFilter k = query_.selection.filter;
    BasisNeedChoices choices = basisNeedChoices(parts_.analysis.BasisNeedSetting, k == CohortFilter::LearnDifficulty,
                                                k == CohortFilter::OtherNeed, query_.selection.from,
                                                query_.request.basisNeed);
    basisNeedItems_ = std::move(choices.items);
    // choices.items has been moved from, so the bounds are checked against basisNeedItems_; the
    // index is a plain number and still holds.
    query_.request.basisNeed = choices.index >= 0 && choices.index < static_cast<int>(basisNeedItems_.size())
                                   ? basisNeedItems_[static_cast<std::size_t>(choices.index)]
                                   : std::string();
}

// An index outside the list keeps the present need, unlike chooseSubject(), which clears the
// subject.
void ComparisonOptions::chooseBasisNeed(int index) {
    if (index >= 0 && index < static_cast<int>(basisNeedItems_.size()))
        query_.request.basisNeed = basisNeedItems_[static_cast<std::size_t>(index)];
}

int ComparisonOptions::subjectIndex() const {
    return subjectChoiceIndex(parts_.lookups.Subjects, subjectItems_, query_.request.subject);
}

// The list shows names but the request keeps the code, so the name is converted here and
// subjectIndex() finds its way back from the code.
void ComparisonOptions::chooseSubject(int index) {
    query_.request.subject =
        index >= 0 && index < static_cast<int>(subjectItems_.size())
            ? core::SubjectNameToCode(parts_.lookups.Subjects, subjectItems_[static_cast<std::size_t>(index)])
            : std::string();
}

std::string ComparisonOptions::subjectText() const {
    const int index = subjectIndex();
    return index >= 0 ? subjectItems_[static_cast<std::size_t>(index)] : std::string();
}

// ---------------------------------------------------------------- the plot and the view

const std::vector<std::string> &ComparisonOptions::graphTypeItems() {
    // The order is relied on by chooseGraphType(), which takes position 1 as "Aspect" and
    // everything else as "Subject".
    static const std::vector<std::string> items{"Subject", "Aspect"};
    return items;
}

// Plotting by group leaves subjectGraphType_ alone, so switching back restores the last choice of
// subjects or aspects.
void ComparisonOptions::plotBy(bool byGroup) {
    query_.request.plot = byGroup                         ? CohortPlot::Groups
                          : subjectGraphType_ == "Aspect" ? CohortPlot::Aspects
                                                          : CohortPlot::Subjects;
}

void ComparisonOptions::chooseGraphType(int index) {
    subjectGraphType_ = index == 1 ? "Aspect" : "Subject";
    // Applies the new type at once if the plot is by subject or aspect; when it is by group, the
    // plot stays and the type is only remembered.
    plotBy(plotByGroup());
}

std::string ComparisonOptions::lowThresholdText() const { return std::to_string(parts_.settings.LowPercentile); }
std::string ComparisonOptions::highThresholdText() const { return std::to_string(parts_.settings.HighPercentile); }

// ---------------------------------------------------------------- the points

namespace {
// Points are matched by label, and the first match wins. An empty label means no point has been
// chosen and gives -1 without a search.
int indexOfPoint(const std::vector<YearChoice> &items, const ComparisonPoint &point) {
    if (point.label.empty()) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].text == point.label) return static_cast<int>(i);
    return -1;
}
}  // namespace

int ComparisonOptions::startIndex() const { return indexOfPoint(yearItems_, query_.request.points.start); }
int ComparisonOptions::endIndex() const { return indexOfPoint(yearItems_, query_.request.points.end); }

// An index outside the list clears the point, after which its index reads -1 and ready() is false.
void ComparisonOptions::choosePoint(bool start, int index) {
    // A point is chosen by its item; none (an empty label) until one is.
    ComparisonPoint &point = start ? query_.request.points.start : query_.request.points.end;
    point = index >= 0 && index < static_cast<int>(yearItems_.size())
                ? comparisonPointOf(yearItems_[static_cast<std::size_t>(index)])
                : ComparisonPoint{};
}

// Returns the reason the two points cannot be compared, or an empty string. A point not yet chosen
// is no refusal; ready() covers that case. List positions stand for time order, so a start on item
// 4 with an end on item 2 is refused as coming after it.
std::string ComparisonOptions::pointsRefusal() const {
    const int start = startIndex(), end = endIndex();
    if (start < 0 || end < 0) return {};
    if (start == end) return "Start and end year for progress comparison cannot be the same";
    if (start > end) return "Start year for progress comparison cannot be after end year";
    // Different items can still share a year: offsets 0 and 1 are refused as a pair, while -1 and
    // 1 pass.
    if (query_.request.points.start.offset == 0 && query_.request.points.end.offset == 1)
        return "Start and end points for comparison cannot be in the same academic year";
    return {};
}

// The item at position HistoryYearCount is the current result: with 5 history years, items 0 to 4
// come before it and item 5 draws the caution. It applies only while the effective year is the
// system year. The text is advice and does not block the choice.
std::string ComparisonOptions::currentPointCaution(bool start, int index) const {
    if (index != parts_.years.HistoryYearCount || parts_.years.EffectiveYear != parts_.years.SystemYear) return {};
    return start ? "When using the current result as the start point for a comparison of progress versus "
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
                   "academic year it is, the more your pupils will appear to be under-achieving.";
}

std::string ComparisonOptions::yearText(int index) const {
    return index >= 0 && index < static_cast<int>(yearItems_.size()) ? yearItems_[static_cast<std::size_t>(index)].text
                                                                      : std::string();
}

// By group, a plot needs a subject and at least one grouping item; otherwise it needs only a graph
// type besides the common choices. The order of the two points is not tested here, so
// pointsRefusal() has to be asked separately.
bool ComparisonOptions::ready() const {
    const bool common = !filterItems_.empty() && basisNeedIndex() >= 0 && startIndex() >= 0 && endIndex() >= 0;
    if (plotByGroup()) return common && subjectIndex() >= 0 && !groupItems_.empty();
    return common && !subjectGraphType_.empty();
}

}  // namespace tarlo::analysis
