/*
 * Holds the state behind the pupil list: the chosen filter, its one or two conditions, the look of
 * the panel and the paging of taMinus0. prepare fills the filter items and must come before start,
 * which selects the first of them unless the window is a chart drill-down. A new filter resets its
 * conditions, builds an expression and applies it to the table; a new condition repeats the last
 * two steps. Pending edits are saved before the filter or the current record changes, and a
 * refused save leaves both as they were.
 */
#include "pupils/PupilListLogic.h"

#include "pupils/EngineMessage.h"
#include "core/catalogue/TableFields.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils {

// The second box always ends 8 short of the panel's right edge. A panel of 236 gives width2 = 100
// and left2 = 128; for a range the first box is 100 wide too, otherwise it takes the width of the
// filter combo.
ConditionGeometry conditionGeometry(int panelWidth, int filterComboWidth, bool range) {
    ConditionGeometry g;
    g.width2 = (panelWidth - 36) / 2;
    g.left2 = panelWidth - g.width2 - 8;
    g.width1 = range ? g.width2 : filterComboWidth;
    return g;
}

PupilListLogic::PupilListLogic(core::TableComponent &taMinus0, ui::UserInterface &ui, Sources sources)
    : taMinus0_(taMinus0), ui_(ui), sources_(sources) {}

// The values are matched to the members of PupilFilterLists by position, so their order has to
// follow its declaration; the same goes for ruleInputs.
PupilFilterLists PupilListLogic::lists() const {
    const core::LookupLists &l = sources_.lookups;
    return {l.SchoolKeyStages,         l.SchoolNcYears,         l.SchoolClasses,
            l.LearningDifficultyCodes, sources_.otherNeedCodes, l.PupilPremiumTypes};
}

FilterRuleInputs PupilListLogic::ruleInputs() const {
    return {modes_.PupilDataEditable, sources_.settings.MisSims, sources_.years.RunningAsEarlierYear,
            sources_.settings.NcYearXUsed};
}

void PupilListLogic::changed() {
    if (onChanged) onChanged();
}

void PupilListLogic::prepare(const PupilWindowModes &modes) {
    modes_ = modes;
    const core::InstallationFlags &inst = sources_.installation;
    filterItems_ = PupilFilterItems(sources_.lookups.PupilFilterCaptions, !sources_.lookups.PupilPremiumTypes.empty(),
                                    sources_.years.yearText(-1), sources_.years.yearText());
    // The rebuilt list can be shorter than before, so an index past its end is dropped to -1,
    // meaning no filter chosen.
    if (filterIndex_ >= static_cast<int>(filterItems_.size())) filterIndex_ = -1;

    const bool vornLookup = inst.LaModule && modes.VornIdLookup;
    PupilListLook look;
    look.panelVisible = !modes.ChartDrillDownEdit;
    // Without a school number an LA installation gets nodes that start with the pupil's school
    // number; a Vorn id look-up takes precedence over both other styles.
    if (vornLookup)
        look.nodeStyle = PupilNodeStyle::LaAndPupilId;
    else if (!inst.LaModule || !inst.SchoolNumber.empty())
        look.nodeStyle = PupilNodeStyle::FullName;
    else
        look.nodeStyle = PupilNodeStyle::SchoolAndFullName;
    // A Vorn look-up hides the filter and surname boxes but keeps the find label, which then
    // carries its own prompt.
    look.filterVisible = look.surnameVisible = !(vornLookup || modes.ChartDrillDownView);
    look.findLabelVisible = !modes.ChartDrillDownView;
    if (vornLookup) look.findLabel = "Select via Vorn Module Pupil ID";
    if (inst.VornModule || vornLookup) look.treeHint = "Click a Vorn Module Pupil Id to display pupil's data";
    look_ = look;
    changed();
}

void PupilListLogic::start() {
    // A drill-down keeps whatever filter the table already has: the host is given the rules for
    // all pupils and told whether anybody is listed, and no expression is applied.
    if (modes_.ChartDrillDownEdit || modes_.ChartDrillDownView) {
        if (host_) host_->filterChanged(FilterRulesFor(PupilFilterKind::AllPupils, -1, ruleInputs()));
        listed_ = taMinus0_.isOpen() && !taMinus0_.isEmpty();
        if (host_) host_->setPupilsListed(listed_);
        changed();
        return;
    }
    // Cleared first so that, if the save is refused, no filter is shown as chosen.
    filterIndex_ = -1;
    filterChanged(0);
}

// Without a host there is nobody to hold pending changes, so the step may go ahead.
bool PupilListLogic::saveFirst() { return !host_ || host_->savePendingChanges(); }

bool PupilListLogic::filterChanged(int index) {
    if (index < 0 || index >= static_cast<int>(filterItems_.size())) return false;
    if (!saveFirst()) {
        changed();  // the combo shows the filter still in force
        return false;
    }
    filterIndex_ = index;
    // These three steps depend on each other in this order: the conditions come from the new
    // filter's kind, the expression from the conditions, and the listing from the expression.
    ConfigureFilterConditions();
    BuildPupilFilter();
    const bool listed = ApplyPupilFilter();
    changed();
    return listed;
}

void PupilListLogic::ConfigureFilterConditions() {
    const PupilFilterKind kind = filterKind();
    // Index 0 and -1 offer no conditions. A range starts at its widest, from the first item to the
    // last: five items give 0 and 4. An index of -1 marks a condition that is not in use.
    condition1Items_ = filterIndex_ > 0 ? FilterConditionItems(kind, lists()) : std::vector<std::string>{};
    condition2Items_ = isRangeFilter(kind) ? condition1Items_ : std::vector<std::string>{};
    condition1_ = condition1Items_.empty() ? -1 : 0;
    condition2_ = condition2Items_.empty() ? -1 : static_cast<int>(condition2Items_.size()) - 1;
}

void PupilListLogic::BuildPupilFilter() {
    PupilFilterChoice choice;
    choice.kind = filterKind();
    choice.condition1Index = condition1_;
    // A condition at -1 leaves its text in `choice` at the default, and the index must not be used
    // to read the list.
    if (condition1_ >= 0) choice.condition1 = condition1Items_[static_cast<std::size_t>(condition1_)];
    if (condition2_ >= 0) choice.condition2 = condition2Items_[static_cast<std::size_t>(condition2_)];
    // The Vorn-id look-up lists every school's pupils, whichever school an LA user chose before.
    const core::InstallationFlags &inst = sources_.installation;
    const bool allSchools = inst.LaModule && modes_.VornIdLookup;
    expression_ =
        pupils::BuildPupilFilter(allSchools ? std::string() : inst.SchoolNumber, choice, sources_.lookups.NcYears);
    if (host_) host_->filterChanged(FilterRulesFor(choice.kind, condition1_, ruleInputs()));
}

bool PupilListLogic::ApplyPupilFilter() {
    // A closed table leaves the expression unapplied and repeats the last known result.
    if (!taMinus0_.isOpen()) return listed_;
    try {
        taMinus0_.setFilter(PupilQueryText(expression_));
        listed_ = !taMinus0_.isEmpty();
    } catch (const dbf::DbfError &e) {
        // A condition the engine cannot read (a list value no conversion knows) lists nobody.
        taMinus0_.setFilter(".F.");
        listed_ = false;
        ui_.inform(ui::MessageKind::Error, userMessage(e));
        if (host_) host_->setPupilsListed(false);
        changed();
        return false;
    }
    // The host learns the result before the user is told that nobody matches.
    if (host_) host_->setPupilsListed(listed_);
    if (!listed_) ui_.inform(ui::MessageKind::Information, kNoPupilsMatch);
    changed();
    return listed_;
}

bool PupilListLogic::condition1Changed(int index) {
    // saveFirst is tested last, so an invalid index never triggers a save. On refusal changed()
    // lets the combo return to the condition still in force.
    if (index < 0 || index >= static_cast<int>(condition1Items_.size()) || !saveFirst()) {
        changed();
        return false;
    }
    condition1_ = index;
    // A start beyond the end is pulled back to the end: with the end at 2, choosing 4 reports the
    // error and uses 2. The filter is still rebuilt with the corrected value.
    if (condition2Visible() && condition1_ > condition2_) {
        ui_.inform(ui::MessageKind::Error, kStartAfterEnd);
        condition1_ = condition2_;
    }
    BuildPupilFilter();
    return ApplyPupilFilter();
}

bool PupilListLogic::condition2Changed(int index) {
    if (!condition2Visible() || index < 0 || index >= static_cast<int>(condition2Items_.size()) || !saveFirst()) {
        changed();
        return false;
    }
    condition2_ = index;
    // The mirror case: with the start at 3, choosing 1 as the end gives 3, a range of one item.
    if (condition2_ < condition1_) {
        ui_.inform(ui::MessageKind::Error, kEndBeforeStart);
        condition2_ = condition1_;
    }
    BuildPupilFilter();
    return ApplyPupilFilter();
}

void PupilListLogic::page(PagingKey key) {
    // Saving has to come before the move, because the pending changes belong to the record being
    // left.
    if (!taMinus0_.isOpen() || taMinus0_.isEmpty() || !saveFirst()) return;
    switch (key) {
    case PagingKey::Next: taMinus0_.next(); break;
    case PagingKey::Last: taMinus0_.last(); break;
    case PagingKey::Prior: taMinus0_.prev(); break;
    case PagingKey::First: taMinus0_.first(); break;
    }
    changed();
}

NavigatorState PupilListLogic::navigatorState() const {
    NavigatorState s;
    if (!taMinus0_.isOpen() || taMinus0_.isEmpty() || look_.panelVisible == false) return s;
    // First and Prior share one test, as do Next and Last, so the buttons of a pair are enabled or
    // disabled together.
    s.first = s.prior = !taMinus0_.bof();
    s.next = s.last = !taMinus0_.eof();
    return s;
}

// Reads the current record of taMinus0, so the table must be positioned on the pupil whose node is
// wanted. In the Vorn look-up, LaNumber 12 and PUPIL_ID 345 give "12-345".
std::string PupilListLogic::nodeText() const {
    switch (look_.nodeStyle) {
    case PupilNodeStyle::LaAndPupilId:
        return sources_.installation.LaNumber + "-" + core::fieldText(taMinus0_, fields::Year::PUPIL_ID.name);
    case PupilNodeStyle::SchoolAndFullName:
        return core::trimmedText(taMinus0_, fields::Year::SCHOOL_NUM.name) + " " + taMinus0_.calcField("FULLNAME");
    case PupilNodeStyle::FullName: break;
    }
    return taMinus0_.calcField("FULLNAME");
}

}  // namespace tarlo::pupils
