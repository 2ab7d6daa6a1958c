/*
 * Holds the state behind the group report window and turns the user's choices into the expressions
 * and request fields that RunGroupReport works from. Choices cascade: a new report rebuilds the
 * subjects, bases of need and group conditions, a new filter rebuilds its condition lists and the
 * pupil expression, and a new group condition rebuilds the orderings. The results go into
 * choices_, while the pupil table taMinus0 carries the filter or the ticked selection that the
 * count is taken from. With LaModule set, a school has to be chosen before the other choices open.
 */
#include "reports/groupreport/RepSpec.h"

#include <algorithm>
#include <cstdlib>

#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "core/base/Year.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/expr/Expression.h"
#include "core/lookups/ListLoaders.h"
#include "core/ui/UserInterface.h"
#include "core/conversions/NcYears.h"
#include "reports/groupreport/GroupReportIndex.h"

namespace tarlo::reports::groupreport {

namespace {

const char *const kSelectedItems[] = {"Exclude", "Include"};

bool oneOf(std::string_view s, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), s) != names.end();
}

// Gives the first exact match or -1, which callers use to fall back to the first entry.
int indexOfText(const std::vector<std::string> &items, const std::string &text) {
    const auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

std::string schoolFilter(const std::string &school) {
    return "QKeyVal(\"SCHOOL_NUM\")=" + dbf::expr::quoteLiteral(school);
}

}  // namespace

RepSpec::RepSpec(const GroupReportParts &parts, ui::UserInterface &ui, RepSpecChoices &choices,
                 RepSpecServices services)
    : parts_(parts), ui_(ui), choices_(choices), services_(std::move(services)) {}

// ---------------------------------------------------------------- opening and closing

void RepSpec::FormCreate(const std::string &presetReportName) {
    parts_.pupilSelection.CustomSelection.reset();
    choices_.request.groupField.clear();
    nodes_ = reportTree({parts_.settings.MisSims, parts_.settings.MisCtf, parts_.targets.CurrentTargetsOn,
                         parts_.targets.YearAheadTargetsOn, core::Year(parts_.years.EffectiveYear)});
    filterItems_ = parts_.lookups.PupilFilterCaptions;
    // A filter's kind is its place in this list. Dropping the last caption therefore also makes
    // cbFilterDescriptionChange refuse that kind.
    if (parts_.lookups.PupilPremiumTypes.empty() && !filterItems_.empty()) filterItems_.pop_back();

    // The preset (from the pupil import) cannot be changed; otherwise the first report is chosen.
    presetLocked_ = presetReportName == "BasicRep";
    choices_.SelectedReportName = "BasicRep";
    choices_.SelectedReportKind = 1;
    if (!presetLocked_) choices_.SelectedSubject.clear();
    // This has to be the place of BasicRep in the tree, because reportText() reads the caption by
    // index and not by report name.
    reportIndex_ = 1;
    selectedEditable_ = true;
    setSelected(1);
    subjects_.clear();
    subjectIndex_ = -1;
}

void RepSpec::FormShow() {
    choices_.request.basisNeed.clear();
    choices_.KeptBasisNeedChoice.clear();
    // Does nothing when all pupils is already the filter in force, since setFilterKind skips an
    // unchanged kind.
    setFilterKind(kFilterAllPupils);
    choices_.SexKeyField.clear();
    pageBreak_ = 0;
    basisNeeds_.clear();
    basisNeedIndex_ = -1;
    // Comes last, because it closes what the steps above may have opened and empties the school
    // until one is picked.
    if (parts_.installation.LaModule) disableChoices();
}

// Ticked pupils last only as long as the window. The table's selection is lifted before the list
// is forgotten; without a list there is nothing to undo.
void RepSpec::FormClose() {
    if (!parts_.pupilSelection.CustomSelection) return;
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen()) m.clearSelection();
    parts_.pupilSelection.CustomSelection.reset();
}

// ---------------------------------------------------------------- the report and the subject

const std::string &RepSpec::reportText() const {
    static const std::string none;
    return reportIndex_ >= 0 && reportIndex_ < static_cast<int>(nodes_.size()) ? nodes_[reportIndex_].text : none;
}

// The order matters: the kind and name are stored first, because the subject tree, basis of need,
// grouping and ordering are all worked out from them. Headings and a locked preset leave
// everything as it was.
void RepSpec::cbReportSelectionChange(int shownIndex) {
    if (presetLocked_ || shownIndex < 0 || shownIndex >= static_cast<int>(nodes_.size())) return;
    const ReportNode &node = nodes_[static_cast<std::size_t>(shownIndex)];
    if (node.heading()) return;
    reportIndex_ = shownIndex;
    choices_.SelectedReportKind = node.kind;
    choices_.SelectedReportName = node.reportName;
    // This is a reference, not a copy. Choosing the first subject below can replace the name by
    // SubjectTargetReport or TargetReport, and the later tests then see the new one.
    const std::string &name = choices_.SelectedReportName;

    const SubjectTreeKind tree = subjectTreeFor(name);
    const int effective = parts_.years.EffectiveYear;
    subjects_ = subjectTree(tree, name,
                            {effective, parts_.years.SystemYear, parts_.years.HistoryYearCount,
                             parts_.targets.CurrentTargetsOn, parts_.targets.YearAheadTargetsOn});
    subjectIndex_ = -1;
    choices_.SelectedSubject.clear();
    if (!subjects_.empty()) {
        const auto first =
            std::find_if(subjects_.begin(), subjects_.end(), [](const SubjectNode &n) { return n.selectable; });
        // If no node is selectable, the index equals the size of the list; the handler refuses it
        // and the subject stays unchosen.
        cbSubjectSelectionChange(static_cast<int>(first - subjects_.begin()));
    }

    rebuildBasisNeeds();
    selectedEditable_ = name == "BasicRep";
    // Reports other than BasicRep leave out unselected pupils, and the user cannot change that.
    setSelected(name == "BasicRep" ? 1 : 0);
    // Needed even after setSelected, which returns early when its value is unchanged and would
    // leave the group conditions of the previous report.
    rebuildGroupConditions();
    applyGroupCondition();

    filteringEnabled_ = name != "EoksTargetSummary" && !choicesDisabledForSchool();
    if (name == "EoksTargetSummary") {
        if (filterKind_ != kFilterAllPupils) setFilterKind(kFilterAllPupils);
    }
    // Worked out here as well as in filterLayout, because changing the report often leaves the
    // filter, and so the layout, untouched.
    groupingEnabled_ = groupingAllowed();
    if (!groupingEnabled_) resetGrouping();
    orderingEnabled_ = groupingEnabled_ && !oneOf(name, {"CohortSummaryPLevelGraph", "SummaryGraph",
                                                         "EoksTargetSummary", "MovementReport"});
    if (!orderingEnabled_) {
        orderIndex_ = 0;
        applyOrdering();
    }
}

void RepSpec::cbSubjectSelectionChange(int index) {
    if (index < 0 || index >= static_cast<int>(subjects_.size())) return;
    const SubjectNode &node = subjects_[static_cast<std::size_t>(index)];
    if (!node.selectable) return;
    subjectIndex_ = index;
    std::string &name = choices_.SelectedReportName;
    const int effective = parts_.years.EffectiveYear;
    switch (subjectTreeFor(name)) {
    // The first entry is the effective year and each later one a year further back: with 2024 in
    // force, index 2 gives 2022.
    case SubjectTreeKind::Years: choices_.request.dataYear = effective - index; break;
    case SubjectTreeKind::Comparisons:
        choices_.request.progressKind =
            targetProgressKindAt(index, parts_.years.EffectiveYear == parts_.years.SystemYear);
        break;
    case SubjectTreeKind::SubjectGroups:
        choices_.SelectedSubject = SubjectGroupCodeOf(node.text);
        // The first group has a report of its own. The name is changed in choices_, and the next
        // pick asks subjectTreeFor about the changed name, so both names must belong to the
        // subject group tree.
        name = index == 0 ? "SubjectTargetReport" : "TargetReport";
        break;
    case SubjectTreeKind::Aspects:
        choices_.SelectedSubject = core::SubjectNameToCode(parts_.lookups.Subjects, node.text);
        break;
    case SubjectTreeKind::None: break;
    }
}

// ---------------------------------------------------------------- the school (LA module)

bool RepSpec::schoolVisible() const { return parts_.installation.LaModule; }

core::TableComponent &RepSpec::schools() { return parts_.lookupTables.taSchools; }

bool RepSpec::choicesDisabledForSchool() const {
    return parts_.installation.LaModule && parts_.installation.SchoolNumber.empty();
}

// Emptying the school number is what keeps the rest closed: groupingAllowed() needs one, so
// filterLayout() cannot switch grouping or ordering on again. The filter kind is set directly,
// without setFilterKind, so the pupil table is not filtered for an empty school.
void RepSpec::disableChoices() {
    core::InstallationFlags &inst = parts_.installation;
    inst.SchoolNumber.clear();
    inst.SchoolName.clear();
    inst.SchoolType.clear();
    filteringEnabled_ = groupingEnabled_ = orderingEnabled_ = false;
    filterKind_ = kFilterAllPupils;
    filterLayout();
    resetGrouping();
    orderIndex_ = 0;
    applyOrdering();
    recordCountVisible_ = false;
    reportEnabled_ = false;
}

// Looks a school up once the text has seven characters; anything shorter or longer closes the
// choices quietly. True comes back only for a full number that was not found, after both texts are
// cleared.
bool RepSpec::edSchoolNumChange(const std::string &text) {
    schoolNumberText_ = text;
    core::TableComponent &schools = parts_.lookupTables.taSchools;
    if (text.size() != 7) {
        disableChoices();
        schoolComboText_.clear();
        return false;
    }
    // The seek goes by the order in force, so the number order has to be set first. After a miss
    // the table returns to name order.
    schools.setOrder(fields::Schools::SCHOOL_NUM.name);
    if (schools.seek(dbf::Value::text(text))) {
        chooseCurrentSchool(true);
        return false;
    }
    schools.setOrder(fields::Schools::NAME.name);
    schools.first();
    schoolComboText_.clear();
    schoolNumberText_.clear();
    disableChoices();
    return true;
}

void RepSpec::cbSchoolDropDown() {
    core::TableComponent &schools = parts_.lookupTables.taSchools;
    schools.setOrder(fields::Schools::NAME.name);
    // With a number typed, the table stays on its current school instead of jumping to the first.
    // The number is cleared only after this test.
    if (schoolNumberText_.empty()) schools.first();
    disableChoices();
    schoolNumberText_.clear();
}

void RepSpec::cbSchoolEnter() {
    disableChoices();
    if (schoolNumberText_.empty()) schoolComboText_.clear();
}

void RepSpec::cbSchoolChange() {
    disableChoices();
    parts_.lookupTables.taSchools.setOrder(fields::Schools::NAME.name);
}

void RepSpec::cbSchoolCloseUp(std::optional<std::uint32_t> schoolRecno) {
    // No record number means the list closed without a pick. A school with a blank name is ignored
    // in the same way.
    if (!schoolRecno) return;
    core::TableComponent &schools = parts_.lookupTables.taSchools;
    schools.goTo(*schoolRecno);
    if (core::trimmedText(schools, fields::Schools::NAME.name).empty()) return;
    chooseCurrentSchool(false);
}

// Takes the school from the current record, so the table must already stand on it. byNumber says
// which box the user filled, and the other one is completed here.
void RepSpec::chooseCurrentSchool(bool byNumber) {
    core::TableComponent &schools = parts_.lookupTables.taSchools;
    core::InstallationFlags &inst = parts_.installation;
    inst.SchoolNumber = core::trimmedText(schools, fields::Schools::SCHOOL_NUM.name);
    inst.SchoolName = core::trimmedText(schools, fields::Schools::NAME.name);
    inst.SchoolType = core::trimmedText(schools, fields::Schools::TYPE.name);
    if (byNumber)
        schoolComboText_ = inst.SchoolName;
    else
        schoolNumberText_ = inst.SchoolNumber;

    core::TableComponent &m = parts_.pupilData.taMinus0;
    bool any = false;
    if (m.isOpen()) {
        m.clearSelection();
        // The school alone is the filter at this point, to find out whether it has any pupils this
        // year.
        m.setFilter(schoolFilter(inst.SchoolNumber));
        m.first();
        any = !m.isEmpty();
    }
    reportEnabled_ = any;
    // Has to come before setFilterKind, whose layout copies key stages, years and classes from
    // these lists.
    loadGroupLists();
    if (!any) {
        ui_.inform(ui::MessageKind::Warning, "There are no records for " + parts_.years.yearText() + " for DfE " +
                                                 inst.SchoolNumber + ", " + inst.SchoolName);
        // The school stays recorded, but filtering and the report remain closed.
        return;
    }
    filteringEnabled_ = true;
    filterKind_ = -1;  // the filter is applied afresh for the school
    setFilterKind(kFilterAllPupils);
    recordCountVisible_ = true;
}

void RepSpec::loadGroupLists() {
    if (services_.loadSchoolGroupLists)
        services_.loadSchoolGroupLists();
    else
        core::LoadSchoolGroupLists(parts_.listLoaders, true, true, true);
}

// ---------------------------------------------------------------- pupils

std::string RepSpec::condition(int which) const {
    const auto &items = which == 1 ? condition1Items_ : condition2Items_;
    const int i = which == 1 ? condition1_ : condition2_;
    // Gives an empty string when nothing is chosen, so callers need no range check of their own.
    return i >= 0 && i < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(i)] : std::string();
}

// Skips a kind already in force; a caller that needs it applied again sets filterKind_ to -1
// first.
void RepSpec::setFilterKind(int kind) {
    if (kind == filterKind_) return;
    cbFilterDescriptionChange(kind);
}

// The layout fills the condition lists, buildFilter reads the chosen conditions, and applyFilter
// puts the finished expression on the table, so these calls cannot change places.
void RepSpec::cbFilterDescriptionChange(int kind) {
    if (kind < 0 || kind >= static_cast<int>(filterItems_.size())) return;
    filterKind_ = kind;
    filterLayout();
    buildFilter();
    rebuildGroupConditions();
    applyGroupCondition();
    applyFilter();
}

bool RepSpec::groupingAllowed() const {
    return filterKind_ != kFilterCustom &&
           !oneOf(choices_.SelectedReportName, {"RankingReport", "CurrentRankingReport", "EoksTargetSummary"}) &&
           !parts_.installation.SchoolNumber.empty();
}

void RepSpec::filterLayout() {
    groupingEnabled_ = groupingAllowed();
    if (!groupingEnabled_) resetGrouping();
    orderingEnabled_ =
        groupingEnabled_ && !oneOf(choices_.SelectedReportName,
                                   {"CohortSummaryPLevelGraph", "SummaryGraph", "EoksTargetSummary", "MovementReport"});
    if (!orderingEnabled_) {
        orderIndex_ = 0;
        applyOrdering();
    }
    const core::LookupLists &l = parts_.lookups;
    switch (filterKind_) {
    case kFilterKeyStageRange:
    case kFilterKeyStageEquals: condition1Items_ = l.SchoolKeyStages; break;
    case kFilterNcYearRange:
    case kFilterNcYearEquals: condition1Items_ = l.SchoolNcYears; break;
    case kFilterClassEquals: condition1Items_ = l.SchoolClasses; break;
    case kFilterLearningDifficulty: condition1Items_ = l.LearningDifficultyCodes; break;
    case kFilterOtherNeed: condition1Items_ = parts_.aspects.OtherNeedCodes; break;
    case kFilterPupilPremium: condition1Items_ = l.PupilPremiumTypes; break;
    default: condition1Items_.clear(); break;
    }
    // A range opens at its widest, from the first item to the last: with four key stages the
    // indexes are 0 and 3. An empty list gives -1 on both sides.
    condition1_ = condition1Items_.empty() ? -1 : 0;
    if (isRange()) {
        condition2Items_ = condition1Items_;
        condition2_ = static_cast<int>(condition2Items_.size()) - 1;
    } else {
        condition2Items_.clear();
        condition2_ = -1;
    }
    rebuildBasisNeeds();
}

void RepSpec::buildFilter() {
    const std::string &school = parts_.installation.SchoolNumber;
    const std::string c1 = condition(1), c2 = condition(2);
    const std::string premiumYears = parts_.years.academicYearText();
    std::string &text = choices_.request.filterText;
    // Covers all pupils, ticked pupils and the unset kind -1, none of which adds a condition
    // beyond the school. The ticked records are applied later as a selection.
    if (filterKind_ <= kFilterCustom) {
        choices_.PupilFilterExpression = "( " + schoolFilter(school) + " )";
        text = filterKind_ == kFilterCustom ? "for selected pupils" : "for all pupils";
        return;
    }
    // Every value taken from a list enters the expression as one quoted literal, so a class
    // named 4"B selects exactly its pupils.
    const core::NcYearTable &years = parts_.lookups.NcYears;
    auto quoted = [](const std::string &v) { return dbf::expr::quoteLiteral(v); };
    auto yearRange = [](const std::string &low, const std::string &high) {
        return ".and.(YEAR_GRP >=" + low + ").and.(YEAR_GRP <=" + high + ") )";
    };
    // The outer bracket opened here is closed by each case below, or by yearRange for it. For a
    // year group of 9 the tail reads .and.(YEAR_GRP =9) ) after the school condition.
    std::string e = "( " + schoolFilter(school);
    switch (filterKind_) {
    case kFilterKeyStageRange:
        e += " " + yearRange(core::KeyStageFirstYearGroup(years, c1), core::KeyStageLastYearGroup(years, c2));
        break;
    case kFilterKeyStageEquals:
        // Both bounds come from the one key stage, its first and its last year group.
        e += yearRange(core::KeyStageFirstYearGroup(years, c1), core::KeyStageLastYearGroup(years, c1));
        break;
    case kFilterNcYearRange:
        e += yearRange(core::NcYearToYearGroup(years, c1), core::NcYearToYearGroup(years, c2));
        break;
    case kFilterNcYearEquals: e += ".and.(YEAR_GRP =" + core::NcYearToYearGroup(years, c1) + ") )"; break;
    case kFilterClassEquals: {
        std::string padded = c1;
        // The class is compared at a width of ten, so 5A gets eight spaces after it. An empty
        // class becomes ten spaces and finds the pupils without one.
        if (padded.size() < 10) padded.append(10 - padded.size(), ' ');
        e += ".and.QKeyVal(\"CLASS\")=" + quoted(padded) + " )";
        break;
    }
    case kFilterLearningDifficulty: e += ".and.QKeyVal(\"LEARN_DIFF\")=" + quoted(c1) + " )"; break;
    case kFilterOtherNeed:
        // The need may be recorded in either field, and the inner brackets keep the .or. from
        // escaping the school condition.
        e += ".and.( ( OTHERNEED1=" + quoted(c1) + " ).or.( OTHERNEED2=" + quoted(c1) + " ) ) )";
        break;
    // The place in the list picks the field, so the first type reads PUPPREM1. The list must keep
    // the order of those fields.
    case kFilterPupilPremium: e += ".and.PUPPREM" + std::to_string(condition1_ + 1) + " )"; break;
    default: e += " )"; break;
    }
    choices_.PupilFilterExpression = e;
    switch (filterKind_) {
    case kFilterKeyStageRange: text = "for Key Stages in the range " + c1 + " to " + c2; break;
    case kFilterKeyStageEquals: text = "for Key Stage " + c1; break;
    case kFilterNcYearRange: text = "for NC Years in the range " + c1 + " to " + c2; break;
    case kFilterNcYearEquals: text = "for NC Year " + c1; break;
    case kFilterClassEquals: text = c1.empty() ? "for pupils with no Class value" : "for Class " + c1; break;
    case kFilterLearningDifficulty: text = "where Degree of Learning Difficulty is " + c1; break;
    case kFilterOtherNeed: text = "where Other Categories of Need include " + c1; break;
    case kFilterPupilPremium: text = "for pupils eligible in " + premiumYears + " for " + c1; break;
    default: break;
    }
}

// The query is the filter plus the exclusion, for example ( ... ).and.SELECTED, and it is stored
// even when the pupil table is closed.
void RepSpec::applyFilter() {
    choices_.PupilQueryExpression = choices_.PupilFilterExpression;
    if (!choices_.UnselectedExclusion.empty()) choices_.PupilQueryExpression += ".and." + choices_.UnselectedExclusion;
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (!m.isOpen()) return;
    const auto &custom = parts_.pupilSelection.CustomSelection;
    // Ticked pupils are used only when there are some; an empty or absent list falls back to the
    // plain expression.
    if (filterKind_ == kFilterCustom && custom && !custom->empty()) {
        applyCustomSelection();
    } else {
        m.clearSelection();
        m.setFilter(choices_.PupilQueryExpression);
    }
    showCount();
}

// CustomSelection is dereferenced here without a test, so callers must first check that it holds a
// list.
void RepSpec::applyCustomSelection() {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // The ticked pupils, less the unselected ones when those are excluded.
    if (choices_.UnselectedExclusion.empty())
        m.clearFilter();
    else
        m.setFilter("QKeyVal(\"SELECTED\")=\"A\"");
    m.setSelection(*parts_.pupilSelection.CustomSelection);
}

void RepSpec::showCount() {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // The analyses (the comparison of progress among them) count only pupils selected for TARLO
    // assessment: a count that takes in others says how many, so that the two counts agree.
    std::size_t unselected = 0;
    // The walk is needed only when unselected pupils are let in; otherwise the filter already
    // keeps them out and the number stays 0.
    if (choices_.UnselectedExclusion.empty())
        for (bool on = m.first(); on && !m.eof(); on = m.next())
            if (!m.field(fields::Year::SELECTED.name).asLogical()) ++unselected;
    // The walk leaves the cursor at the end, so it is put back on the first pupil.
    m.first();
    recordCountText_ = std::to_string(m.count()) + " records selected";
    if (unselected > 0)
        recordCountText_ += " (" + std::to_string(unselected) + " not selected for TARLO assessment)";
    recordCountVisible_ = !choicesDisabledForSchool();
}

void RepSpec::cbCondition1Change(int index) {
    if (index < 0 || index >= static_cast<int>(condition1Items_.size())) return;
    condition1_ = index;
    // The two ends of a range may be equal but not cross. With an end at index 3, choosing 5 as
    // the start brings a message and the start becomes 3.
    if (isRange() && condition2_ < condition1_) {
        ui_.inform(ui::MessageKind::Error, kStartAfterEnd);
        condition1_ = condition2_;
    }
    buildFilter();
    applyFilter();
    // The bases of need depend on the first condition. The second is not passed to basisNeedItems,
    // so cbCondition2Change has no such step.
    rebuildBasisNeeds();
}

void RepSpec::cbCondition2Change(int index) {
    if (index < 0 || index >= static_cast<int>(condition2Items_.size())) return;
    condition2_ = index;
    if (condition2_ < condition1_) {
        ui_.inform(ui::MessageKind::Error, kEndBeforeStart);
        condition2_ = condition1_;
    }
    buildFilter();
    applyFilter();
}

void RepSpec::setSelected(int index) {
    if (index == selectedIndex_) return;
    cbSelectedChange(index);
}

void RepSpec::cbSelectedChange(int index) {
    if (index < 0 || index > 1) return;
    selectedIndex_ = index;
    if (index == 0) {
        // The exclusion is a condition that keeps pupils: SELECTED lets through those whose flag
        // is set. When everyone is listed, the key expression instead gives A to selected pupils
        // and B to the others.
        choices_.UnselectedExclusion = "SELECTED";
        choices_.SelectedKeyExpression.clear();
    } else {
        choices_.UnselectedExclusion.clear();
        choices_.SelectedKeyExpression = "IIF(SELECTED,'A','B')";
    }
    // Before a filter has been chosen there is no expression to apply.
    if (filterKind_ >= 0) applyFilter();
    // Whether unselected pupils are listed decides one group condition of the basic report.
    rebuildGroupConditions();
    applyGroupCondition();
}

// Runs the pupil picker, then shows whatever list it left. With no pupils ticked the window
// returns to all pupils; otherwise the ticks go straight onto the table without rebuilding the
// expression.
void RepSpec::bbSelectClick() {
    if (services_.selectPupils) services_.selectPupils(choices_.UnselectedExclusion);
    const int b = basisNeedIndex_;
    choices_.request.basisNeed =
        b >= 0 && b < static_cast<int>(basisNeeds_.size()) ? basisNeeds_[static_cast<std::size_t>(b)] : std::string();
    const auto &custom = parts_.pupilSelection.CustomSelection;
    if (!custom || custom->empty()) {
        setFilterKind(kFilterAllPupils);
        return;
    }
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (!m.isOpen()) return;
    applyCustomSelection();
    showCount();
}

// ---------------------------------------------------------------- basis of need

bool RepSpec::basisNeedLabelEnabled() const { return usesBasisNeed(choices_.SelectedReportName); }

bool RepSpec::basisNeedEditable() const {
    return parts_.analysis.BasisNeedSetting != 0 && usesBasisNeed(choices_.SelectedReportName);
}

void RepSpec::rebuildBasisNeeds() {
    std::string &choice = choices_.request.basisNeed;
    // Only a real choice is remembered. A report without bases of need empties the choice but not
    // the kept one, so it returns with the next report that offers it.
    if (!choice.empty()) choices_.KeptBasisNeedChoice = choice;
    basisNeeds_ = groupreport::basisNeedItems(choices_.SelectedReportName, parts_.analysis.BasisNeedSetting,
                                              filterKind_, condition(1));
    basisNeedIndex_ = basisNeeds_.empty() ? -1 : 0;
    const int kept = indexOfText(basisNeeds_, choices_.KeptBasisNeedChoice);
    if (kept >= 0) basisNeedIndex_ = kept;
    choice = basisNeedIndex_ >= 0 ? basisNeeds_[static_cast<std::size_t>(basisNeedIndex_)] : std::string();
}

void RepSpec::cbBasisNeedChange(int index) {
    if (!basisNeedEditable() || index < 0 || index >= static_cast<int>(basisNeeds_.size())) return;
    basisNeedIndex_ = index;
    choices_.request.basisNeed = basisNeeds_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- grouping and ordering

std::vector<std::string> RepSpec::groupItems() const {
    std::vector<std::string> out;
    for (const GroupCondition &g : groups_) out.push_back(g.text);
    return out;
}

std::vector<std::string> RepSpec::orderItems() const {
    std::vector<std::string> out;
    for (const Ordering &o : orders_) out.push_back(o.text);
    return out;
}

bool RepSpec::groupBySexEnabled() const { return groupingEnabled_ && choices_.SelectedReportName != "MovementReport"; }

// The earlier group is found again by its text, because its index can differ in the new list; if
// it has gone, the first entry is taken.
void RepSpec::rebuildGroupConditions() {
    const std::string previous =
        groupIndex_ >= 0 && groupIndex_ < static_cast<int>(groups_.size()) ? groups_[groupIndex_].text : "";
    groups_ = groupConditions(filterKind_, choices_.SelectedReportName, choices_.UnselectedExclusion.empty(),
                              parts_.lookups.PupilPremiumFilterText);
    std::vector<std::string> texts = groupItems();
    std::string want = previous;
    // The movement report has no separate grouping by sex, so a tick made for another report
    // becomes its Gender condition.
    if (choices_.SelectedReportName == "MovementReport" && groupBySex()) want = "Gender";
    groupIndex_ = std::max(0, indexOfText(texts, want));
}

void RepSpec::applyGroupCondition() {
    // The first condition allows no page break per group, so an earlier setting must not survive
    // it.
    if (groupIndex_ == 0) pageBreak_ = 0;
    choices_.request.groupField =
        groupIndex_ >= 0 && groupIndex_ < static_cast<int>(groups_.size()) ? groups_[groupIndex_].field : "";
    rebuildOrderings();
}

void RepSpec::cbGroupConditionChange(int index) {
    if (!groupingEnabled_ || index < 0 || index >= static_cast<int>(groups_.size())) return;
    groupIndex_ = index;
    applyGroupCondition();
}

void RepSpec::cbPageBreakChange(int index) {
    if (pageBreakEnabled() && (index == 0 || index == 1)) pageBreak_ = index;
}

void RepSpec::chkGroupBySexClick(bool ticked) {
    // Clearing the tick is accepted even while the box is disabled; only setting it needs the
    // grouping to be open.
    if (ticked && !groupBySexEnabled()) return;
    choices_.SexKeyField = ticked ? "SEX" : "";
}

void RepSpec::resetGrouping() {
    choices_.SexKeyField.clear();
    // The conditions may not have been built yet, and applyGroupCondition would then store an
    // empty field.
    if (groups_.empty()) rebuildGroupConditions();
    groupIndex_ = 0;
    applyGroupCondition();
    pageBreak_ = 0;
}

// The orderings depend on the group, the report and the filter. The chosen one is kept by its text
// where it still exists, else the first is used.
void RepSpec::rebuildOrderings() {
    const std::string previous =
        orderIndex_ >= 0 && orderIndex_ < static_cast<int>(orders_.size()) ? orders_[orderIndex_].text : "";
    const std::string group =
        groupIndex_ >= 0 && groupIndex_ < static_cast<int>(groups_.size()) ? groups_[groupIndex_].text : "";
    orders_ = orderings(group, choices_.SelectedReportName, filterKind_);
    orderIndex_ = std::max(0, indexOfText(orderItems(), previous));
    applyOrdering();
}

void RepSpec::applyOrdering() {
    if (orders_.empty()) {
        choices_.OrderKeyExpression.clear();
        choices_.OrderKeyPrefix.clear();
        return;
    }
    // Callers set the index to 0 or keep an older one before the list changes, so it is clamped to
    // a valid entry. The empty list was dealt with above, as clamping needs at least one.
    const Ordering &o = orders_[static_cast<std::size_t>(std::clamp(orderIndex_, 0, int(orders_.size()) - 1))];
    choices_.OrderKeyExpression = o.keyExpression;
    choices_.OrderKeyPrefix = o.keyPrefix;
}

void RepSpec::cbOrderingChange(int index) {
    if (!orderingEnabled_ || index < 0 || index >= static_cast<int>(orders_.size())) return;
    orderIndex_ = index;
    applyOrdering();
}

// ---------------------------------------------------------------- Report

void RepSpec::bbReportClick() {
    // With LaModule set, nothing runs until a school with pupils is chosen. In other installations
    // the flag does not hold the report back.
    if (!reportEnabled_ && parts_.installation.LaModule) return;
    // The run carries what choices_ does not hold, such as the captions, the page break and the
    // group index, along with the services that check the pupils and run the report.
    GroupReportRun run;
    run.reportText = reportText();
    run.pageBreakPerGroup = pageBreak_ == 1;
    run.groupIndex = groupIndex_;
    run.groupCaption =
        groupIndex_ >= 0 && groupIndex_ < static_cast<int>(groups_.size()) ? groups_[groupIndex_].text : "";
    run.groupBySex = groupBySex();
    run.validate = validate;
    run.validatePupils = services_.validate;
    run.runReport = services_.runReport;
    RunGroupReport(parts_, ui_, choices_, run);
}

}  // namespace tarlo::reports::groupreport
