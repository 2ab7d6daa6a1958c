/*
 * Keeps the choices behind a chart of pupils' progress between two key stages and turns them into
 * a CohortQuery. The choices cascade: a transition decides the NC years offered, an NC year the
 * classes and periods, a period the two comparison points, while a filter decides its conditions,
 * the groupings and the basis needs. The choose methods update the lists and query_ and return a
 * GuidanceStep saying what to redraw, what to requery and which notices to show. A choice higher
 * up clears or refills what hangs on it, so read the indexes again after each step.
 */
#include "analysis/GuidanceOptions.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/expr/Expression.h"
#include "core/modules/TableComponent.h"

namespace tarlo::analysis {

namespace {

// Null for an index outside the list, -1 included, so a "nothing chosen" index can be passed
// straight in. The pointer goes into the vector and is invalid once that list is refilled.
template <typename T>
const T *itemAt(const std::vector<T> &items, int index) {
    return index >= 0 && index < static_cast<int>(items.size()) ? &items[static_cast<std::size_t>(index)] : nullptr;
}

// The first match, or -1, which itemAt in turn answers with null; the two can be chained without a
// check in between.
template <typename T>
int placeOf(const std::vector<T> &items, const T &value) {
    const auto it = std::find(items.begin(), items.end(), value);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// The conditions joined, those left empty (a school's installation has no scope) aside.
std::string allOf(std::initializer_list<std::string> conditions) {
    // No brackets are put round the parts, so a condition containing an .or. must bring its own.
    // With an empty scope the year test comes out alone, without a leading .and.
    std::string out;
    for (const std::string &c : conditions)
        if (!c.empty()) out += (out.empty() ? "" : ".and.") + c;
    return out;
}

// Merges the step of a choice made automatically into the one that led to it: notices keep their
// order, and a flag once set stays set.
void append(GuidanceStep &to, GuidanceStep from) {
    for (OptionNotice &n : from.notices) to.notices.push_back(std::move(n));
    to.selectionChanged = to.selectionChanged || from.selectionChanged;
    to.redraw = to.redraw || from.redraw;
}

}  // namespace

// ---------------------------------------------------------------- transitions and periods

const std::array<GuidanceTransition, 4> &guidanceTransitions() {
    // The position in this table is the transition's index, which chooseTransition compares with
    // kKs2ToKs4 and transitionItems shows in the same order, so rows can't be moved on their own.
    static const std::array<GuidanceTransition, 4> k{{{"Key Stage 1 to Key Stage 2", "KS1", "KS2", 2, 6},
                                                      {"Key Stage 2 to Key Stage 3", "KS2", "KS3", 6, 9},
                                                      {"Key Stage 3 to Key Stage 4", "KS3", "KS4", 9, 11},
                                                      {"Key Stage 2 to Key Stage 4", "KS2", "KS4", 6, 11}}};
    return k;
}

// `a` is the NC year's place among the candidates of guidanceNcYears: 0 for pupils a year short of
// the end year group, 1 for those in it now, 2 and up for those past it. Offsets up to 0 count
// years back from the effective year's results; 1 stands for this year's target and 2 for next
// year's.
std::vector<GuidancePeriod> guidancePeriods(int a, const GuidanceTransition &t, const core::YearGlobals &years,
                                            bool currentTargetsOn) {
    std::vector<GuidancePeriod> out;
    if (a < 0) return out;
    const int y = years.EffectiveYear;
    const int span = t.span();
    // With effective year 2011 and a span of 4, a = 0 starts in Summer 2008, a = 1 in 2007 and a =
    // 2 in 2006, the same years the start offsets -3, -4 and -5 reach.
    const std::string start = "Summer " + std::to_string(y + 1 - a - span);
    auto item = [&](std::string end, bool target, int startOffset, int endOffset) {
        GuidancePeriod p;
        // A target or a past summer gets its kind in brackets; the current result's text already
        // says what it is and stays as given.
        p.text = start + " (Result) to " + (target || end.rfind("Summer", 0) == 0
                                                  ? end + (target ? " (Target)" : " (Result)")
                                                  : end);
        p.startOffset = startOffset;
        p.endOffset = endOffset;
        p.startText = start;
        p.endText = std::move(end);
        p.endIsTarget = target;
        out.push_back(std::move(p));
    };
    if (a == 0) {
        // These pupils have not reached the end of the key stage, so the year-ahead target is the
        // one end point there is; guidanceNcYears offers this year group just when those targets
        // are on.
        item("Summer " + years.yearText(1), true, 1 - span, 2);
    } else if (a == 1) {
        // Pupils in the end year group can have two periods, to the result so far and to this
        // year's target. That is the one case where the user has to choose, as choosePeriod is run
        // for a single period.
        item("current result for " + years.academicYearText(), false, -span, 0);
        if (currentTargetsOn) item("Summer " + years.yearText(), true, -span, 1);
    } else {
        // For a = 2 and effective year 2011 this is Summer 2010, offset -1: the end is a stored
        // result, so no target is offered.
        item("Summer " + std::to_string(y - a + 1), false, 1 - a - span, 1 - a);
    }
    return out;
}

GuidanceNcYears guidanceNcYears(const GuidanceTransition &t, int historyYearCount, bool yearAheadTargetsOn,
                                const std::vector<std::string> &schoolNcYears, const core::NcYearTable &ncYears) {
    GuidanceNcYears out;
    // Starts one year below the end year group, for year-ahead targets, and stops where the start
    // result would be older than the history. From year group 2 to 6 with 5 years of history this
    // gives 5, 6 and 7: a pupil now in 7 was in 2 five years ago.
    for (int y = t.endYearGroup - 1; y <= t.startYearGroup + historyYearCount; ++y) {
        if (y > 14) break;
        const std::string nc = core::YearGroupToNcYear(ncYears, std::to_string(y));
        // Goes in whether or not it can be offered, because chooseNcYear takes the place in
        // `candidates` as the distance from the first year group. Leaving one out would shift the
        // periods of those after it.
        out.candidates.push_back(nc);
        const bool atSchool = std::find(schoolNcYears.begin(), schoolNcYears.end(), nc) != schoolNcYears.end();
        // The first year group has only a year-ahead target to end on, so it is dropped when those
        // are switched off.
        if (!nc.empty() && atSchool && (yearAheadTargetsOn || y != t.endYearGroup - 1)) out.available.push_back(nc);
    }
    return out;
}

std::string insufficientHistoryText(const std::string &transition, const std::string &lowHistoryYear,
                                    const std::string &nextYear, bool yearAheadTargetsOn) {
    // With year-ahead targets off the text gives two ways out, an earlier lowest year or enabling
    // the targets; with them on, just the first. The conditional pieces must agree on this for the
    // sentence to read properly.
    return "Insufficient data years visible in TARLO to display progress for " + transition + "\r\r" +
           "Your TARLO system is currently configured to show historic data from Summer " + lowHistoryYear +
           " onwards only" +
           (yearAheadTargetsOn ? "" : ", and the display of targets for Summer " + nextYear + " is currently disabled") +
           ", so there are insufficient data years available for TARLO to be able to display progress for " +
           transition + "\r\r" +
           "If you wish to view progress over this Key Stage transition, please run the  menu option 'Options | "
           "TARLO configuration options' and select " +
           (yearAheadTargetsOn ? "" : "either ") +
           "an earlier year as the lowest year for which historic data is avaiable in TARLO" +
           (yearAheadTargetsOn ? "" : ", or to enable targets for Summer " + nextYear) + ".";
}

std::string noNcYearOfferedText(const std::string &transition, const std::string &lowHistoryYear,
                                const std::string &nextYear, bool yearAheadTargetsOn) {
    return "No pupils for whom progress from " + transition + " can be displayed\r\r" +
           "There are no pupils in any of the current National Curriculm year groups for which progress from " +
           transition +
           " could potentially be displayed, based on your current TARLO configuration settings, where " +
           lowHistoryYear + " is the earliest year for which historic data in TARLO can be displayed" +
           (yearAheadTargetsOn ? "" : " and where the display of targets for Summer " + nextYear + " is disabled") +
           ".";
}

std::string noSelectedPupilText(const std::string &ncYear) {
    return "There are no pupils currently in NC year " + ncYear + " who are selected for Tarlo assessment\r\r" +
           "Please either select a different current NC Year group, or close this form and run the menu option "
           "'Data | Setup | Select pupils for TARLO assessment' to select one or more pupils in current NC year " +
           ncYear + " for TARLO assessment.";
}

const char *const kNoScopeRecordText =
    "No records found for selected current NC year group\r\rAn unexpected situation has arisen which may require "
    "reindexing of your TARLO database files.\r\rPlease close the Key Stage transition analysis form and run the menu "
    "option 'System | Reindex TARLO database files' before trying this operation again.\r\rIf the problem persists, "
    "please make a note of this message and contact your support provider for assistance.";
const char *const kNoPeriodItemsText =
    "No items created for cbAnalyzeProgress\r\rPlease make a note of this message and contact your support provider "
    "for assistance.";

// Leaves the table filtered to `condition`, also when nothing matches, and standing on the first
// record otherwise; only the index order is put back. Any selection set before is cleared first.
GuidanceYearPupils readGuidanceYearPupils(core::TableComponent &year, const std::string &condition) {
    GuidanceYearPupils out;
    year.clearSelection();
    year.setFilter(condition);
    out.records = year.count();
    if (out.records == 0) return out;
    const std::string order = year.order();
    // Class order brings equal classes together, so comparing with the last one added is enough to
    // list each class once, sorted as the index sorts.
    year.setOrder("CLASS");
    const int cls = year.fieldIndex(fields::Year::CLASS.name), selected = year.fieldIndex(fields::Year::SELECTED.name);
    for (bool on = year.first(); on && !year.eof(); on = year.next()) {
        const std::string c = core::trimmed(year.field(cls).asText());
        if (out.classes.empty() || out.classes.back() != c) out.classes.push_back(c);
        if (year.field(selected).asLogical()) out.anySelected = true;
    }
    // The order in force before is restored first and the move to the first record follows, so
    // that record is the first in the caller's order and not in class order.
    year.setOrder(order);
    year.first();
    return out;
}

// ---------------------------------------------------------------- the options

GuidanceOptions::GuidanceOptions(GuidanceSources sources) : sources_(std::move(sources)) {
    // The filter kinds; a scope of many schools has neither classes nor a browser selection.
    // The short list's captions name these kinds, in this order.
    const CohortFilter kinds[] = {CohortFilter::All,       CohortFilter::Custom,          CohortFilter::Class,
                                  CohortFilter::LearnDifficulty, CohortFilter::OtherNeed, CohortFilter::PupilPremium};
    const std::vector<std::string> &captions = sources_.filterCaptions;
    // Stops at the shorter of the two lists, so a short caption list offers fewer kinds. A skipped
    // kind still uses up its caption, which keeps the rest paired correctly.
    for (std::size_t i = 0; i < captions.size() && i < std::size(kinds); ++i) {
        const CohortFilter kind = kinds[i];
        if (kind == CohortFilter::PupilPremium && sources_.pupilPremiumTypes.empty()) continue;
        if (sources_.scope.manySchools && (kind == CohortFilter::Custom || kind == CohortFilter::Class)) continue;
        // Both lists grow together: a position in one is the same position in the other, which
        // filterIndex, filterText and chooseFilter count on.
        filterItems_.push_back(captions[i]);
        filterKinds_.push_back(kind);
    }
    query_.selection.within = sources_.scope.condition;
    // A new window starts ignoring need; Key Stage 4 ends on GCSE grades where there are any.
    query_.request.basisNeed.clear();
    query_.request.useGcse = true;
    // Comes after the need is cleared, since fillBasisNeeds remembers a need that is set and would
    // carry it into the new list.
    fillBasisNeeds();
}

std::vector<std::string> GuidanceOptions::transitionItems() const {
    std::vector<std::string> out;
    for (const GuidanceTransition &t : guidanceTransitions()) out.push_back(t.caption);
    return out;
}

const GuidanceTransition *GuidanceOptions::transition() const {
    return transition_ >= 0 ? &guidanceTransitions()[static_cast<std::size_t>(transition_)] : nullptr;
}

int GuidanceOptions::ncYearIndex() const { return ncYear_.empty() ? -1 : placeOf(ncYears_.available, ncYear_); }

std::vector<std::string> GuidanceOptions::periodItems() const {
    std::vector<std::string> out;
    for (const GuidancePeriod &p : periods_) out.push_back(p.text);
    return out;
}

// -1 until a selection has been made, even though query_ already holds some filter kind by then.
int GuidanceOptions::filterIndex() const {
    return selectionChosen_ ? placeOf(filterKinds_, query_.selection.filter) : -1;
}

int GuidanceOptions::conditionIndex() const {
    return conditionVisible() ? placeOf(conditionItems_, query_.selection.from) : -1;
}

std::vector<std::string> GuidanceOptions::groupItems() const {
    std::vector<std::string> out;
    for (const GroupChoice &g : groups_) out.push_back(g.caption);
    return out;
}

// Gives 0, not -1, when no group matches or the list is empty, so the result must not index
// groups_ unchecked; groupText goes through itemAt for that reason.
int GuidanceOptions::groupIndex() const {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].field == query_.request.groupField) return static_cast<int>(i);
    return 0;
}

std::vector<std::string> GuidanceOptions::subjectItems() const {
    std::vector<std::string> out;
    for (const GuidanceSubject &s : sources_.subjects) out.push_back(s.name);
    return out;
}

int GuidanceOptions::subjectIndex() const {
    const std::string &code = query_.request.subject;
    if (code.empty()) return -1;
    for (std::size_t i = 0; i < sources_.subjects.size(); ++i)
        if (sources_.subjects[i].code == code) return static_cast<int>(i);
    return -1;
}

int GuidanceOptions::basisNeedIndex() const { return placeOf(basisNeeds_, query_.request.basisNeed); }

// ---- texts

std::string GuidanceOptions::transitionText() const {
    const GuidanceTransition *t = transition();
    return t ? t->caption : "";
}
std::string GuidanceOptions::ncYearText() const { return ncYearIndex() >= 0 ? ncYear_ : std::string(); }
const GuidancePeriod *GuidanceOptions::period() const { return itemAt(periods_, period_); }
std::string GuidanceOptions::periodText() const {
    const GuidancePeriod *p = period();
    return p ? p->text : "";
}
std::string GuidanceOptions::filterText() const {
    const std::string *s = itemAt(filterItems_, filterIndex());
    return s ? *s : std::string();
}
std::string GuidanceOptions::groupText() const {
    const GroupChoice *g = itemAt(groups_, groupIndex());
    return g ? g->caption : "";
}
std::string GuidanceOptions::subjectText() const {
    const GuidanceSubject *s = itemAt(sources_.subjects, subjectIndex());
    return s ? s->name : "";
}
std::string GuidanceOptions::startKeyStage() const {
    const GuidanceTransition *t = transition();
    return t ? t->startKeyStage : "";
}
std::string GuidanceOptions::endKeyStage() const {
    const GuidanceTransition *t = transition();
    return t ? t->endKeyStage : "";
}

// Compares the last two characters of the year group, so "006" would be tested as "06", while a
// value of one or two characters is used whole. The outer brackets let the test be joined to
// others with .and.
std::string GuidanceOptions::yearGroupTest(const std::string &ncYear) const {
    const std::string yg = core::NcYearToYearGroup(sources_.ncYears, ncYear);
    return "(QKeyVal(\"YEAR_GRP\")=" + dbf::expr::quoteLiteral(yg.size() >= 2 ? yg.substr(yg.size() - 2) : yg) + ")";
}

// Holds the year and the selected-pupils test but not the scope condition, unlike
// query_.selection.within. Empty while no NC year is chosen.
std::string GuidanceOptions::customBaseCondition() const {
    return ncYear_.empty() ? std::string() : yearGroupTest(ncYear_) + ".and.(QKeyVal(\"SELECTED\")=\"A\")";
}

// A chart by group needs a subject, one by subject or aspect needs a graph type instead. The
// period check also covers an NC year that was refused for having no pupils, since ncYear_ stays
// set there but period_ is -1.
bool GuidanceOptions::allChosen() const {
    if (transition_ < 0 || ncYear_.empty() || period_ < 0 || !selectionChosen_) return false;
    if (plotByGroup()) return groupIndex() >= 0 && subjectIndex() >= 0;
    return !graphType_.empty();
}

// Works on a copy, so what is derived here never goes back into query_ and can't go stale when a
// later choice changes the transition, subject or graph type.
CohortQuery GuidanceOptions::query() const {
    CohortQuery q = query_;
    CohortRequest &r = q.request;
    const std::string end = endKeyStage();
    const std::string subject = subjectText();
    // Set for transitions ending at KS4: always when plotting by subject or aspect, and when
    // plotting by group just for the two subjects named. The match is on the subject's displayed
    // name, not its code, so renaming a subject changes the outcome.
    r.splitKs4Basis = end == "KS4" && (!plotByGroup() || subject == "Language and Literacy" || subject == "Mathematics");
    if (const GuidanceTransition *t = transition()) {
        QuartileRequest quartiles;
        quartiles.startKs = t->startKeyStage;
        quartiles.endKs = t->endKeyStage;
        const std::string start = t->startKeyStage;
        // Picks the quartile start by the key stage the transition begins at: KS1 takes entry 0,
        // KS2 entry 1 and KS3 entry 2. Both KS2 transitions therefore share one setting.
        const std::size_t k = start == "KS1" ? 0 : start == "KS2" ? 1 : 2;
        quartiles.startIndex = sources_.quartileStarts[k];
        quartiles.ncStarts = start == "KS1" ? 6 : start == "KS2" ? 5 : 8;
        r.quartiles = quartiles;
    }
    r.barSubjects = graphType_ == "Aspect" ? sources_.aspectFields : sources_.subjectNames;
    return q;
}

// ---- choices

GuidanceStep GuidanceOptions::chooseTransition(int index, const YearPupils &yearPupils) {
    // Everything below the transition is cleared and disabled before the checks, so each early
    // return leaves a form on which no NC year can be picked. An index out of range ends here too,
    // with no transition chosen. lastNcYear_ is kept on purpose of the lookup further down.
    GuidanceStep step;
    step.redraw = true;
    transition_ = index >= 0 && index < static_cast<int>(guidanceTransitions().size()) ? index : -1;
    ncYear_.clear();
    ncYears_ = {};
    periods_.clear();
    period_ = -1;
    ncYearEnabled_ = false;
    selectionEnabled_ = false;
    // Drops the year test that the previous NC year had added to the scope.
    query_.selection.within = sources_.scope.condition;
    const GuidanceTransition *t = transition();
    if (!t) return step;
    query_.request.ks2ToKs4 = transition_ == kKs2ToKs4;

    const bool ahead = sources_.yearAheadTargetsOn;
    // A year-ahead target lets the end point lie one summer later, so one year less of history
    // will do: a span of 4 needs 3 years with those targets on and 4 without.
    const int needed = t->span() - (ahead ? 1 : 0);
    const std::string nextYear = sources_.years.yearText(1);
    if (sources_.years.HistoryYearCount < needed) {
        step.notices.push_back({ui::MessageKind::Error,
                                insufficientHistoryText(t->caption, sources_.lowHistoryYear, nextYear, ahead),
                                kGuidanceHelpContext});
        return step;
    }
    ncYears_ = guidanceNcYears(*t, sources_.years.HistoryYearCount, ahead, sources_.schoolNcYears, sources_.ncYears);
    if (ncYears_.available.empty()) {
        step.notices.push_back({ui::MessageKind::Warning,
                                noNcYearOfferedText(t->caption, sources_.lowHistoryYear, nextYear, ahead),
                                kGuidanceHelpContext});
        return step;
    }
    ncYearEnabled_ = true;
    // The NC year chosen before, when this transition offers it; the only one offered.
    int chosen = placeOf(ncYears_.available, lastNcYear_);
    if (chosen < 0 && ncYears_.available.size() == 1) chosen = 0;
    // Runs the whole NC year choice, which may in turn choose the period, and adds its notices to
    // this step.
    if (chosen >= 0) append(step, chooseNcYear(chosen, yearPupils));
    return step;
}

// An index not on offer changes nothing and returns an empty step. Otherwise the year is taken
// over first, and a year without records or without selected pupils stops with a notice, no
// periods and the selection disabled.
GuidanceStep GuidanceOptions::chooseNcYear(int index, const YearPupils &yearPupils) {
    GuidanceStep step;
    const std::string *chosen = itemAt(ncYears_.available, index);
    if (!chosen || !transition()) return step;
    const std::string nc = *chosen;
    step.redraw = true;
    ncYear_ = nc;
    periods_.clear();
    period_ = -1;
    query_.selection.within = allOf({sources_.scope.condition, yearGroupTest(nc)});

    // Without a reader the year counts as having no records and ends in the error notice below.
    const GuidanceYearPupils pupils = yearPupils ? yearPupils(query_.selection.within) : GuidanceYearPupils{};
    if (pupils.records == 0) {
        selectionEnabled_ = false;
        step.notices.push_back({ui::MessageKind::Error, kNoScopeRecordText, 0});
        return step;
    }
    // Must be stored before prepareConditions, which copies it into the condition list for the
    // class filter.
    classes_ = pupils.classes;
    if (!pupils.anySelected) {
        selectionEnabled_ = false;
        step.notices.push_back({ui::MessageKind::Warning, noSelectedPupilText(nc), kGuidanceHelpContext});
        return step;
    }
    selectionEnabled_ = true;
    // A custom selection or a class belongs to one NC year: another year starts again from all
    // pupils; the class list is always the year's own.
    const CohortFilter kind = query_.selection.filter;
    const bool ofOneYear = kind == CohortFilter::Custom || kind == CohortFilter::Class;
    // lastNcYear_ still holds the year before this one here and is updated further down; setting
    // it earlier would let a class or custom selection of another year survive. Filters by need or
    // pupil premium are kept across years.
    if (!selectionChosen_ || (ofOneYear && nc != lastNcYear_)) {
        selectionChosen_ = true;
        query_.selection.custom.reset();
        prepareConditions(CohortFilter::All);
        fillGroups();
        setGroup(0);
    } else if (kind == CohortFilter::Class) {
        // The same year chosen again: the class list is refilled and its first class becomes the
        // condition, whichever class was chosen before.
        prepareConditions(CohortFilter::Class);
    }
    infoEnabled_ = true;
    lastNcYear_ = nc;
    step.selectionChanged = true;

    const GuidanceTransition &t = *transition();
    const auto pos = std::find(ncYears_.candidates.begin(), ncYears_.candidates.end(), nc);
    // The place counts year groups from the first candidate. For KS1 to KS2 the candidates begin
    // at year group 5, so a pupil now in 7 gives a = 2. The year is always found, as the available
    // years are taken from the candidates.
    const int a = static_cast<int>(pos - ncYears_.candidates.begin());
    periods_ = guidancePeriods(a, t, sources_.years, sources_.currentTargetsOn);
    if (periods_.empty()) {
        step.notices.push_back({ui::MessageKind::Error, kNoPeriodItemsText, 0});
        return step;
    }
    // A single period needs no choice; with two, period_ stays -1 and allChosen is false until the
    // user picks one.
    if (periods_.size() == 1) append(step, choosePeriod(0));
    return step;
}

// Needs a chosen transition, which choosePeriod checks before calling.
void GuidanceOptions::setPoints(const GuidancePeriod &p) {
    const GuidanceTransition &t = *transition();
    auto point = [](int offset, const std::string &label, const char *keyStage) {
        ComparisonPoint c;
        c.offset = offset;
        // Results are numbered by years back, so offset -4 is slot 4; the targets, offsets 1 and
        // 2, and the current result all take slot 0 and are told apart by the offset.
        c.slot = offset <= 0 ? -offset : 0;
        c.label = label;
        c.keyStage = keyStage;
        return c;
    };
    query_.request.points.start = point(p.startOffset, p.startText, t.startKeyStage);
    query_.request.points.end = point(p.endOffset, p.endText, t.endKeyStage);
}

GuidanceStep GuidanceOptions::choosePeriod(int index) {
    // A bad index leaves the earlier period and its points in force and asks for no redraw.
    const GuidancePeriod *p = itemAt(periods_, index);
    if (!p || !transition()) return {};
    period_ = index;
    setPoints(*p);
    GuidanceStep step;
    step.redraw = true;
    return step;
}

// The kind's values to choose from (the classes of the NC year), the first chosen; the basis
// needs that follow.
void GuidanceOptions::prepareConditions(CohortFilter kind) {
    // Set first, because setGroup and fillBasisNeeds both read the kind from the query.
    query_.selection.filter = kind;
    if (kind == CohortFilter::Custom) setGroup(0);
    switch (kind) {
    case CohortFilter::Class: conditionItems_ = classes_; break;
    case CohortFilter::LearnDifficulty: conditionItems_ = sources_.learnDifficultyCodes; break;
    case CohortFilter::OtherNeed: conditionItems_ = sources_.otherNeedCodes; break;
    case CohortFilter::PupilPremium: conditionItems_ = sources_.pupilPremiumTypes; break;
    default: conditionItems_.clear(); break;
    }
    // A kind without values, All and Custom among them, leaves the condition empty.
    query_.selection.from = conditionItems_.empty() ? std::string() : conditionItems_.front();
    query_.selection.to.clear();
    fillBasisNeeds();
}

// Leaves out the grouping the filter already fixes: within one class or one need the pupils would
// fall into a single group. The list is replaced, so callers follow with setGroup to bring the
// request back in line with it.
void GuidanceOptions::fillGroups() {
    const CohortFilter k = query_.selection.filter;
    GroupChoiceRules rules;
    rules.cls = k != CohortFilter::Custom && k != CohortFilter::Class;
    rules.learnDiff = k != CohortFilter::LearnDifficulty;
    rules.pupilPremium = k != CohortFilter::PupilPremium;
    rules.priorAttainment = {"Prior attainment", "PRIOR_ATTAINMENT_FINE"};
    groups_ = cohortGroupChoices(sources_.installation, sources_.pupilPremiumField, rules);
}

void GuidanceOptions::fillBasisNeeds() {
    // Remembers the need in force before the list is rebuilt. A blank one does not overwrite the
    // memory, so a need chosen earlier is still handed to basisNeedChoices after a filter that
    // left none.
    if (!basisNeedText().empty()) keptBasisNeed_ = basisNeedText();
    const CohortFilter k = query_.selection.filter;
    BasisNeedChoices choices = basisNeedChoices(sources_.basisNeedSetting, k == CohortFilter::LearnDifficulty,
                                                k == CohortFilter::OtherNeed, conditionText(), keptBasisNeed_);
    basisNeeds_ = std::move(choices.items);
    const std::string *need = itemAt(basisNeeds_, choices.index);
    query_.request.basisNeed = need ? *need : std::string();
}

// An index out of range falls back to the first entry, which counts as not grouped: `grouped` is
// true from index 1 on. With no groups at all the field is empty and the caption is just ": ".
void GuidanceOptions::setGroup(int index) {
    // A custom selection is one group of its own.
    const int chosen =
        query_.selection.filter != CohortFilter::Custom && index >= 0 && index < static_cast<int>(groups_.size()) ? index
                                                                                                                   : 0;
    const GroupChoice *g = itemAt(groups_, chosen);
    CohortRequest &r = query_.request;
    r.groupField = g ? g->field : std::string();
    r.groupCaption = (g ? g->caption : std::string()) + ": ";
    r.grouped = chosen > 0;
}

GuidanceStep GuidanceOptions::chooseFilter(int index) {
    const CohortFilter *kind = itemAt(filterKinds_, index);
    if (!kind) return {};
    selectionChosen_ = true;
    // The order matters: prepareConditions sets the kind, fillGroups builds the groupings for that
    // kind, and setGroup picks from the new list.
    prepareConditions(*kind);
    fillGroups();
    setGroup(0);
    GuidanceStep step;
    step.selectionChanged = step.redraw = true;
    return step;
}

GuidanceStep GuidanceOptions::chooseCondition(int index) {
    // A bad index keeps the present condition, yet the step still reports a changed selection.
    if (const std::string *value = itemAt(conditionItems_, index)) query_.selection.from = *value;
    fillBasisNeeds();
    GuidanceStep step;
    step.selectionChanged = step.redraw = true;
    return step;
}

GuidanceStep GuidanceOptions::chooseGroup(int index) {
    setGroup(index);
    GuidanceStep step;
    step.redraw = true;
    return step;
}

GuidanceStep GuidanceOptions::chooseSubject(int index) {
    const GuidanceSubject *s = itemAt(sources_.subjects, index);
    // A bad index clears the subject, which makes allChosen false for a chart by group.
    query_.request.subject = s ? s->code : std::string();
    GuidanceStep step;
    step.redraw = true;
    return step;
}

GuidanceStep GuidanceOptions::chooseBasisNeed(int index) {
    if (const std::string *need = itemAt(basisNeeds_, index)) query_.request.basisNeed = *need;
    GuidanceStep step;
    step.redraw = true;
    return step;
}

GuidanceStep GuidanceOptions::chooseGraphType(int index) {
    // Index 1 is by aspect and any other value by subject. The plot kind depends on this text, so
    // plotBy runs again with the present grouping mode to refresh it.
    graphType_ = index == 1 ? "Aspect" : "Subject";
    return plotBy(plotByGroup());
}

GuidanceStep GuidanceOptions::plotBy(bool groups) {
    query_.request.plot = groups ? CohortPlot::Groups : graphType_ == "Aspect" ? CohortPlot::Aspects : CohortPlot::Subjects;
    GuidanceStep step;
    step.redraw = true;
    return step;
}

GuidanceStep GuidanceOptions::setOfstedFilter(bool on) {
    query_.request.ofstedFilter = on;
    GuidanceStep step;
    step.redraw = true;
    return step;
}

GuidanceStep GuidanceOptions::chooseCustom(std::optional<dbf::RecordSet> records) {
    // An empty pick counts as none and falls back to the first filter offered. Otherwise just the
    // records are replaced: the filter kind stays as it is, so Custom has to be set through
    // chooseFilter.
    if (!records || records->empty()) {
        query_.selection.custom.reset();
        return chooseFilter(0);
    }
    query_.selection.custom = std::move(records);
    GuidanceStep step;
    step.selectionChanged = step.redraw = true;
    return step;
}

}  // namespace tarlo::analysis
