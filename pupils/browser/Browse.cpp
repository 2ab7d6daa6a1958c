/*
 * Runs the pupil list shared by several dialogs: which table is listed, which rows show, which are
 * ticked and what OK does in the current mode. A change of school, filter or condition leads to
 * applySelection, which builds the filter text, adds the custom filter and calls applyView to set
 * order, scope and filter. Ticks are stored in the listed table, and ok() turns them into a record
 * selection, SELECTED flags or leaving dates, depending on the mode. Walks that must reach hidden
 * rows go through forAllRows, which restores the view afterwards. Deletion works on the table
 * files directly, under a restore point.
 */
#include "pupils/browser/Browse.h"

#include <filesystem>
#include <stdexcept>

#include "pupils/EngineMessage.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmTemporary.h"
#include "core/base/CursorReading.h"
#include "core/base/WriteFailure.h"
#include "core/dbf/DbfError.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/CatalogueSchema.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableFile.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils {

namespace {

// One field holds the tick in whichever table is listed; what a tick stands for depends on the
// mode.
constexpr const char *kTick = "TO_PRINT";
// A filter that is constantly false, so a table can stay open while it lists nobody.
constexpr const char *kNoRows = ".F.";

// An empty part means no condition and must drop out, or the engine would be given a dangling
// ".and.". The parts are joined as they stand, without parentheses.
std::string joinFilters(const std::string &a, const std::string &b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + ".and." + b;
}

// The current record's tick; false for a blank one.
bool tickOf(const dbf::Cursor &t) { return !t.isEmpty() && t.field(kTick).asLogical(); }

// Posts at once, so a tick is already in the table before OK is pressed. The guard is in scope
// from edit() to the end, so it covers a throw from setField or post.
void setTick(dbf::Cursor &t, bool on) {
    t.edit();
    core::EditGuard unfinished(t);
    t.setField(kTick, dbf::Value::logical(on));
    t.post();
}

// The name of the catalogue tag whose keys begin with the pupil key, if the table has one.
std::string pupilTagOf(const core::TableDecl &table) {
    // A prefix match is enough, because deletePupilRows seeks with a partial key: a tag on the
    // pupil key followed by further parts serves as well. The first such tag wins.
    for (const dbf::TagDef &tag : core::engineTags(table))
        if (tag.expression.rfind(core::kPupilKeyExpression, 0) == 0) return tag.name;
    // An empty name tells deletePupilRows to scan the file row by row.
    return {};
}

// Deletes every record of the pupil in the file at `path` of the component's table.
void deletePupilRows(const std::string &path, const core::TableComponent &component, double pupilId) {
    // The component supplies only the table's declaration and the means to open it. The rows are
    // deleted through a separate cursor on `path`, so files of years that the component is not
    // open on can be handled too.
    const core::TableDecl &table = component.table();
    dbf::Cursor c;
    core::openTableFile(c, component, path, {.tableName = std::filesystem::path(path).filename().string()});
    const std::string tag = pupilTagOf(table);
    // Each pass seeks afresh from the key instead of stepping on from a deleted row. The loop
    // relies on a deleted record no longer being found by the seek, and ends when none is left.
    if (!tag.empty()) {
        c.setOrder(tag);
        const std::string key = core::pupilKey(pupilId);
        while (c.seek(key, dbf::SeekMode::Partial)) c.deleteRecord();
    } else {
        // Without a suitable tag, the record numbers are collected first and deleted afterwards,
        // so the walk is never continued from a row it has just deleted.
        std::vector<std::uint32_t> rows;
        for (bool on = c.first(); on && !c.eof(); on = c.next())
            if (c.field("PUPIL_ID").asNumber() == pupilId) rows.push_back(c.recno());
        for (std::uint32_t r : rows) {
            c.goTo(r);
            c.deleteRecord();
        }
    }
    c.close();
}

}  // namespace

// A stored field takes precedence over a derived one of the same name. Derived fields come from a
// lookup or a calculation according to their kind, and an unknown name gives empty text instead of
// an error, so one column list can serve tables with different fields.
dbf::Value browseColumnValue(const core::TableComponent &t, const std::string &field) {
    if (t.schema().indexOf(field) >= 0) return t.field(field);
    for (const core::DerivedFieldDecl &d : t.decl().derived)
        if (d.name == field)
            return d.kind == core::DerivedKind::Lookup ? t.lookupField(field) : dbf::Value::text(t.calcField(field));
    return dbf::Value::text("");
}

// Settles the look first, because the table, captions, report group and first custom filter all
// follow from it. The ticks are seeded last, when the tables are known. The check at the top is
// what lets ok() call setExpectedLevels without testing it.
Browse::Browse(const BrowserParts &parts, ui::UserInterface &ui, BrowseMode mode, BrowseServices services)
    : parts_(parts), ui_(ui), mode_(mode), services_(std::move(services)) {
    // Without the dialog that generates the levels, OK could only pretend to have done it.
    if (mode == BrowseMode::SetExpectedLevels && !services_.setExpectedLevels)
        throw std::logic_error("The browser for expected outcome levels needs the expected-level dialog");
    administrator_ = parts_.user.CurrentUserRole == "Administrator";
    look_ = browseModeLook(mode, administrator_, parts_.installation.VornModule, parts_.years.yearText(-2),
                           parts_.years.yearText(-1));
    core::TdmPupilData &pd = parts_.pupilData;
    // table_ points at a component held by the data modules, not by this object. It is the table
    // listed and ticked; the table that takes the filter can be another one, see viewTable.
    switch (look_.table) {
    case BrowseTable::ToPrint: table_ = &parts_.temporary.taToPrint; break;
    case BrowseTable::Minus0Edit: table_ = &pd.taMinus0Edit; break;
    case BrowseTable::Pupils: table_ = &pd.taPupils; break;
    case BrowseTable::Minus1Leavers: table_ = &pd.taMinus1Leavers; break;
    case BrowseTable::Minus0: table_ = &pd.taMinus0; break;
    }
    // With an earlier custom selection in force, leaving by Cancel keeps it, since cancel() does
    // not touch CustomSelection. The button is worded to say so.
    if (mode == BrowseMode::CustomFilter && parts_.pupilSelection.CustomSelection) {
        look_.cancelCaption = "Discard";
        look_.cancelHint = "Discard any changes made and retain previous custom filter";
    }
    filterItems_ = PupilFilterItems(parts_.lookups.PupilFilterCaptions, !parts_.lookups.PupilPremiumTypes.empty(),
                                    parts_.years.yearText(-1), parts_.years.yearText());
    if (look_.reportGroup) {
        reportNodes_ = browseReportTree(parts_.targets.CurrentTargetsOn);
        // A preset report fixes the choice: reportChanged then ignores the user, and show() takes
        // the name from the preset.
        reportEnabled_ = services_.presetReport.empty();
    }
    customFilter_ = look_.customFilter;

    // The ticks start from what they stand for.
    if (mode == BrowseMode::SelectForAssessment) {
        // SELECTED is copied into the ticks, so ticks left by an earlier visit that was not
        // confirmed do not survive. ok() copies the other way. Only rows that differ are written.
        core::TableComponent &t = pd.taMinus0;
        forAllRows(t, [&] {
            const bool selected = t.field(fields::Year::SELECTED.name).asLogical();
            if (tickOf(t) != selected) setTick(t, selected);
        });
    } else if (mode == BrowseMode::Leavers) {
        // A pupil counts as a leaver when the pupils table holds a date of leaving. The tick
        // follows that date in both directions, while a row whose pupil is not found there keeps
        // the tick it had.
        core::OpenedTable pupils(pd.taPupils);
        pupils->setOrder("PUPIL_ID");
        core::TableComponent &t = pd.taMinus1Leavers;
        forAllRows(t, [&] {
            if (!pupils->seek(core::pupilKey(t.field(fields::Year::PUPIL_ID.name).asNumber()))) return;
            const bool left = !pupils->field(fields::Pupils::DOL.name).asDate().isBlank();
            if (tickOf(t) != left) setTick(t, left);
        });
    }
}

Browse::~Browse() = default;

// Only stores the text. The list changes at the next applySelection, which joins it to the chosen
// selection.
void Browse::setCustomFilter(std::string filter) { customFilter_ = std::move(filter); }

// The working list is a copy filled from the current year, so in that case order, scope and filter
// belong on the current-year table and the copy is refilled from it.
core::TableComponent &Browse::viewTable() const {
    return look_.table == BrowseTable::ToPrint ? parts_.pupilData.taMinus0 : *table_;
}

// Visits every row of the table, including those hidden by the filter, the school scope or a
// record selection. Afterwards the cursor stands on the first row, not where the user was.
void Browse::forAllRows(core::TableComponent &t, const std::function<void()> &visit) {
    // A destructor does the restoring so that it also happens when a visit throws. It swallows its
    // own errors, because an exception leaving it during unwinding would end the program.
    struct Restore {
        Browse &b;
        core::TableComponent &t;
        std::string order;
        ~Restore() {
            try {
                // When the working list itself was walked, viewTable() is the current-year table,
                // so this test fails and only the order is put back. That matters: applyView would
                // refill the working list and lose the ticks just set.
                if (&t == &b.viewTable() && b.viewApplied_)
                    b.applyView();
                else if (t.isOpen()) {
                    t.setOrder(order);
                    t.first();
                }
            } catch (...) {}
        }
    } restore{*this, t, t.isOpen() ? t.order() : std::string()};
    if (!t.isOpen()) return;
    t.clearFilter();
    t.clearScope();
    t.clearSelection();
    // With no index order active, a visit that writes to a row cannot shift that row within the
    // walk and so have it skipped or visited twice.
    t.setOrder("");
    for (bool on = t.first(); on && !t.eof(); on = t.next()) visit();
}

// ---------------------------------------------------------------- what shows

bool Browse::schoolGroupVisible() const { return parts_.installation.LaModule && mode_ != BrowseMode::CustomFilter; }

// Stricter than addMenuVisible: without LaModule the button needs MisNone, while the menu only
// needs MisSims to be off. The button also disappears while running as an earlier year.
bool Browse::addVisible() const {
    const auto &s = parts_.settings;
    return mode_ == BrowseMode::Browse && administrator_ && (parts_.installation.LaModule || s.MisNone) &&
           !parts_.years.RunningAsEarlierYear;
}

bool Browse::addMenuVisible() const {
    return mode_ == BrowseMode::Browse && administrator_ && (parts_.installation.LaModule || !parts_.settings.MisSims);
}

// The same condition as addMenuVisible but for users who are not administrators, so at most one of
// the two menus shows.
bool Browse::viewMenuVisible() const {
    return mode_ == BrowseMode::Browse && !administrator_ && (parts_.installation.LaModule || !parts_.settings.MisSims);
}

// The numbers are positions in filterItems_, with a negative index counted as 0. So 0 and 4 to 7
// allow adding, while 3 and 8 do not; inserting or reordering filter items means revising this
// range.
bool Browse::addEnabled() const {
    const int i = filterIndex_ < 0 ? 0 : filterIndex_;
    return schoolChosen_ && (i == 0 || (i >= 4 && i <= 7));
}

// ---------------------------------------------------------------- showing

void Browse::show() {
    // Forgets the choice of an earlier showing, so fillBasisNeeds starts again at the first entry.
    basisNeed_.clear();
    if (schoolGroupVisible()) {
        // Nothing is listed until a school is chosen.
        schoolChosen_ = false;
        // buildSelection and applyView read the school from the shared installation record, so an
        // earlier choice must not linger there.
        parts_.installation.SchoolNumber.clear();
        parts_.installation.SchoolName.clear();
        clearView();
    } else {
        // The school group is also hidden for a custom filter under LaModule; the list then uses
        // the school number already in the installation record.
        schoolChosen_ = true;
        filterChanged(0);
    }
    // If no node matches the preset, the tree starts at its first node, but reportName_ still
    // carries the preset name, and that is the name ok() runs.
    if (look_.reportGroup) {
        int start = 0;
        if (!reportEnabled_)
            for (std::size_t i = 0; i < reportNodes_.size(); ++i)
                if (reportNodes_[i].report == services_.presetReport) start = static_cast<int>(i);
        reportIndex_ = start;
        reportName_ = reportEnabled_ ? reportNodes_[static_cast<std::size_t>(start)].report : services_.presetReport;
    }
    // Needed although filterChanged has already led to a call: whether the basis need applies
    // depends on reportName_, which has only just been set.
    fillBasisNeeds();
}

// viewApplied_ must be false before the refill, because refillToPrint then empties the working
// list without copying anything. It also stops forAllRows from bringing the old view back.
void Browse::clearView() {
    core::TableComponent &v = viewTable();
    if (v.isOpen()) v.setFilter(kNoRows);
    viewApplied_ = false;
    if (look_.table == BrowseTable::ToPrint) refillToPrint();
    listed_ = false;
}

// ---------------------------------------------------------------- school choice

bool Browse::schoolNumberEdited(const std::string &text) {
    // A number still being typed empties the list but counts as success. False therefore comes
    // only from seven characters that match no school.
    if (text.size() != 7) {
        clearSchool();
        return true;
    }
    return chooseSchool(text);
}

// An empty or unknown number clears the current school and returns false. Otherwise the school's
// details go into the shared installation record, from which the filter, scope and report text are
// built.
bool Browse::chooseSchool(const std::string &schoolNumber) {
    core::OpenedTable schools(parts_.lookupTables.taSchools);
    schools->setOrder("SCHOOL_NUM");
    if (schoolNumber.empty() || !schools->seek(dbf::Value::text(schoolNumber))) {
        clearSchool();
        return false;
    }
    namespace S = fields::Schools;
    parts_.installation.SchoolNumber = core::trimmedText(*schools, S::SCHOOL_NUM.name);
    parts_.installation.SchoolName = core::trimmedText(*schools, S::NAME.name);
    parts_.installation.SchoolType = core::trimmedText(*schools, S::TYPE.name);
    schoolChosen_ = true;
    // The lists must be those of the new school before filterChanged runs, since the conditions
    // offered are built from them.
    core::LoadSchoolGroupLists(parts_.lists(), true, true, true);
    filterChanged(0);
    // filterChanged has set listed_ through applyView, so this reports an empty list after the
    // custom filter too, not just a school without pupils.
    if (!listed_)
        ui_.inform(ui::MessageKind::Warning, "There are no records for DfE " + parts_.installation.SchoolNumber + ", " +
                                                 parts_.installation.SchoolName);
    return true;
}

// Called for each edit of an incomplete number; returning early avoids setting the empty filter
// and refilling the list when there is nothing to clear.
void Browse::clearSchool() {
    if (!schoolChosen_ && !viewApplied_) return;
    schoolChosen_ = false;
    clearView();
}

// ---------------------------------------------------------------- selection

void Browse::filterChanged(int index) {
    // Modes without a free selection are forced to item 0, whatever index was passed. The
    // conditions are rebuilt before the selection is applied, because buildSelection reads their
    // texts.
    if (index < 0 || index >= static_cast<int>(filterItems_.size())) return;
    if (!look_.selectionEnabled) index = 0;
    filterIndex_ = index;
    configureConditions();
    applySelection();
}

void Browse::configureConditions() {
    PupilFilterLists lists{parts_.lookups.SchoolKeyStages, parts_.lookups.SchoolNcYears,
                           parts_.lookups.SchoolClasses,   parts_.lookups.LearningDifficultyCodes,
                           parts_.aspects.OtherNeedCodes,  parts_.lookups.PupilPremiumTypes};
    // Item 0 takes no condition. Both ends of a range share one list, which is what makes
    // comparing their indexes meaningful.
    condition1Items_ = filterIndex_ > 0 ? FilterConditionItems(kind(), lists) : std::vector<std::string>{};
    condition2Items_ = isRangeFilter(kind()) ? condition1Items_ : std::vector<std::string>{};
    // A range starts at its full width: with four items the ends are 0 and 3. An index of -1 means
    // there is nothing to choose, and conditionText turns it into empty text.
    condition1_ = condition1Items_.empty() ? -1 : 0;
    condition2_ = condition2Items_.empty() ? -1 : static_cast<int>(condition2Items_.size()) - 1;
}

void Browse::condition1Changed(int index) {
    if (index < 0 || index >= static_cast<int>(condition1Items_.size())) return;
    condition1_ = index;
    // A start past the end is pulled back to the end, not swapped with it: with the end at 2,
    // choosing 4 leaves 2 to 2. The selection is applied either way.
    if (condition2Visible() && condition1_ > condition2_) {
        ui_.inform(ui::MessageKind::Error, kStartPastEnd);
        condition1_ = condition2_;
    }
    applySelection();
}

void Browse::condition2Changed(int index) {
    if (!condition2Visible() || index < 0 || index >= static_cast<int>(condition2Items_.size())) return;
    condition2_ = index;
    // The mirror case: with the start at 3, choosing 1 as the end gives 3 to 3.
    if (condition2_ < condition1_) {
        ui_.inform(ui::MessageKind::Error, kEndBeforeStartOfRange);
        condition2_ = condition1_;
    }
    applySelection();
}

std::string Browse::conditionText(int which) const {
    const int i = which == 1 ? condition1_ : condition2_;
    const auto &items = which == 1 ? condition1Items_ : condition2Items_;
    return i >= 0 && i < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(i)] : std::string();
}

// Derives three things from one choice: selectionFilter_ for the engine, selectionText_ for the
// question in setAllTicks, and the longer filter_.text for whoever receives filter_. A new filter
// kind needs a case here, or selectionText_ keeps its previous wording.
void Browse::buildSelection() {
    PupilFilterChoice choice;
    choice.kind = kind();
    choice.condition1 = conditionText(1);
    choice.condition2 = conditionText(2);
    choice.condition1Index = condition1_;
    selectionFilter_ = BuildPupilFilter(parts_.installation.SchoolNumber, choice, parts_.lookups.NcYears);

    const std::string &a = choice.condition1, &b = choice.condition2;
    const std::string years = parts_.years.academicYearText();
    std::string report;
    switch (choice.kind) {
    case PupilFilterKind::AllPupils:
        selectionText_ = "all pupils";
        report = "for all pupils";
        break;
    case PupilFilterKind::KeyStageRange:
        selectionText_ = "all in Key Stage range";
        report = "for Key Stages in the range " + a + " to " + b;
        break;
    case PupilFilterKind::KeyStageEquals:
        selectionText_ = "all of Key Stage " + a;
        report = "for Key Stage " + a;
        break;
    case PupilFilterKind::NcYearRange:
        selectionText_ = "all in NC Year range";
        report = "for NC Years in the range " + a + " to " + b;
        break;
    case PupilFilterKind::NcYearEquals:
        selectionText_ = "all of NC Year " + a;
        report = "for NC Year " + a;
        break;
    case PupilFilterKind::ClassEquals:
        selectionText_ = "all of class " + a;
        report = "for Class " + a;
        break;
    case PupilFilterKind::LearningDifficulty:
        selectionText_ = "all Learn Diff " + a;
        report = "where Degree of Learning Difficulty is " + a;
        break;
    case PupilFilterKind::OtherNeed:
        selectionText_ = "all Other Need " + a;
        report = "where Other Categories of Need include " + a;
        break;
    case PupilFilterKind::PupilPremium:
        selectionText_ = "all " + a;
        report = "for pupils eligible in " + years + " for " + a;
        break;
    }
    if (parts_.installation.LaModule)
        report += " for DfE " + parts_.installation.SchoolNumber + ", " + parts_.installation.SchoolName;
    // Only the text is set here. Caption and value are filled by setFilterCaptionAndValue just
    // before a dialog that receives filter_ is opened.
    filter_.text = report;
}

void Browse::applySelection() {
    // Without this check an empty school number would make applyView lift the scope and list the
    // pupils of all schools.
    if (!schoolChosen_) return;
    buildSelection();
    listFilter_ = joinFilters(selectionFilter_, customFilter_);
    try {
        applyView();
    } catch (const dbf::DbfError &e) {
        // A condition the engine cannot read lists nobody.
        ui_.inform(ui::MessageKind::Error, userMessage(e));
        // Also resets viewApplied_, so that forAllRows does not try the unreadable filter again
        // when it restores the view.
        clearView();
    }
    fillBasisNeeds();
}

// Puts the stored listFilter_ on the view table and moves to the first row. It can be repeated at
// any time, and forAllRows and the deletion use it to restore the list.
void Browse::applyView() {
    core::TableComponent &v = viewTable();
    if (!v.isOpen()) {
        listed_ = false;
        return;
    }
    // The school is a range of the name order; the rest of the selection a filter.
    v.clearSelection();
    // The order comes before the scope, because a scope is a range of keys in the active order.
    // Both orders begin with the school, so the same number as lower and upper bound picks out one
    // school.
    v.setOrder(&v == &parts_.pupilData.taPupils ? "SCHNAME" : "SCHNAMEPUP");
    const std::string &school = parts_.installation.SchoolNumber;
    if (school.empty())
        v.clearScope();
    else
        v.setScope(school, school);
    v.setFilter(listFilter_);
    viewApplied_ = true;
    // The refill walks the rows that pass the view just set and copies only when viewApplied_ is
    // true, so it has to follow both. It must also precede table_->first(), since table_ is the
    // working list here.
    if (look_.table == BrowseTable::ToPrint) refillToPrint();
    table_->first();
    // Judged on the listed table, not the view table; for the working list this means the copy
    // that was actually written.
    listed_ = table_->isOpen() && !table_->isEmpty();
}

// Rebuilds the working list from the rows now visible in the current year. Does nothing when the
// working table is closed, and leaves it empty when no view is applied.
void Browse::refillToPrint() {
    core::TableComponent &p = parts_.temporary.taToPrint;
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (!p.isOpen()) return;
    // Ticks set in the working list since the last refill go with the rows. The new ones come from
    // CustomSelection alone, so changing the filter returns to the last selection put in force.
    p.zap();
    if (viewApplied_ && m.isOpen()) {
        const auto &chosen = parts_.pupilSelection.CustomSelection;
        const bool vorn = parts_.installation.VornModule;
        for (bool on = m.first(); on && !m.eof(); on = m.next()) {
            const std::string surname = core::trimmedText(m, fields::Year::SURNAME.name);
            // Surname Hill and forename Ann give "Hill, Ann"; with VornModule on, the surname
            // field is shown alone.
            const std::string fullName =
                vorn ? surname : surname + ", " + core::trimmedText(m, fields::Year::FORENAME.name);
            try {
                p.append();
                core::EditGuard unfinished(p);
                namespace T = fields::ToPrint;
                core::CursorRecord row(p);
                // The link back to the source row: ApplyTicksAsSelection turns these numbers into
                // a record set on the current-year table, so they hold only for the table they
                // were read from.
                row.set(T::RECORD_NUM, m.recno());
                row.setValue(T::PUPIL_ID, m.field(fields::Year::PUPIL_ID.name));
                row.set(T::SURNAME, surname);
                row.set(T::FULLNAME, fullName);
                // Read through browseColumnValue because the year table may supply this column as
                // a derived field.
                row.setValue(T::NC_YEAR, browseColumnValue(m, "NC_YEAR"));
                row.setValue(T::CLASS, m.field(fields::Year::CLASS.name));
                row.set(T::TO_PRINT, chosen && chosen->contains(m.recno()));
                p.post();
            } catch (const dbf::DbfError &) {
                // The working list is this computer's own copy, made afresh at every start.
                ui_.inform(ui::MessageKind::Error, workingListFailureText(fullName));
                // Stops at the first failure, so the user sees one message instead of one for each
                // remaining pupil. The rows already copied stay listed.
                break;
            }
        }
        m.first();
    }
    p.first();
}

// ---------------------------------------------------------------- report and basis need

void Browse::reportChanged(int index) {
    if (!reportEnabled_ || index < 0 || index >= static_cast<int>(reportNodes_.size())) return;
    reportIndex_ = index;
    reportName_ = reportNodes_[static_cast<std::size_t>(index)].report;
    // The report decides whether the basis need group is enabled, so its choices are rebuilt.
    fillBasisNeeds();
}

// Only printing the recording sheet switches the group off; in other modes the report name plays
// no part.
bool Browse::basisNeedGroupEnabled() const {
    return mode_ != BrowseMode::ToPrint || reportName_ != kRecordingSheetReport;
}

bool Browse::basisNeedEditable() const { return basisNeedGroupEnabled() && parts_.analysis.BasisNeedSetting == 1; }

// Rebuilds the choices and keeps the previous one if it is still offered. With BasisNeedSetting 1,
// a learning difficulty of "X" gives X and Ignore, an other need of "X" gives Default, X and
// Ignore, and other filters give Default and Ignore. With another setting only Ignore remains.
void Browse::fillBasisNeeds() {
    if (!look_.basisNeedGroup) return;
    // `choice` is a reference to basisNeed_, so the old text has to be copied into `remembered`
    // before it is overwritten.
    std::string &choice = basisNeed_;
    const std::string remembered = choice;
    basisNeeds_.clear();
    basisNeedIndex_ = -1;
    if (!basisNeedGroupEnabled()) {
        // The empty text is what ok() passes on to the report. The earlier choice is forgotten, so
        // enabling the group again starts at the first entry.
        choice.clear();
        return;
    }
    if (parts_.analysis.BasisNeedSetting == 1) {
        const std::string a = conditionText(1);
        basisNeeds_.push_back(kind() == PupilFilterKind::LearningDifficulty && !a.empty() && a != "None" ? a
                                                                                                         : "Default");
        if (kind() == PupilFilterKind::OtherNeed && !a.empty() && a != "None") basisNeeds_.push_back(a);
    }
    basisNeeds_.push_back("Ignore");
    // "Ignore" has always been added by now, so index 0 exists even when nothing remembered
    // matches.
    basisNeedIndex_ = 0;
    for (std::size_t i = 0; i < basisNeeds_.size(); ++i)
        if (!remembered.empty() && basisNeeds_[i] == remembered) basisNeedIndex_ = static_cast<int>(i);
    choice = basisNeeds_[static_cast<std::size_t>(basisNeedIndex_)];
}

void Browse::basisNeedChanged(int index) {
    if (index < 0 || index >= static_cast<int>(basisNeeds_.size())) return;
    basisNeedIndex_ = index;
    basisNeed_ = basisNeeds_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- ticks

bool Browse::tick() const { return table_->isOpen() && tickOf(*table_); }

void Browse::toggleTick() {
    if (!look_.tickColumn || !table_->isOpen() || table_->isEmpty()) return;
    setTick(*table_, !tickOf(*table_));
}

// Changes only the rows in the current view, unlike setAllTicksQuietly, which reaches hidden ones
// too. The question is asked for assessment only, and declining it leaves every tick as it was.
void Browse::setAllTicks(bool on) {
    if (!look_.selectButtons || !listEnabled()) return;
    if (mode_ == BrowseMode::SelectForAssessment &&
        ui_.ask(ui::MessageKind::Confirmation,
                std::string("Are you sure you wish to ") + (on ? "select" : "deselect") + " " + selectionText_ +
                    " for Tarlo assessment?",
                ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
        return;
    core::TableComponent &t = *table_;
    for (bool more = t.first(); more && !t.eof(); more = t.next())
        if (tickOf(t) != on) setTick(t, on);
    t.first();
}

// Looks at hidden rows as well, so a pupil ticked under one filter still counts after the user
// switches to another.
bool Browse::anyTicked() {
    // Only this school's rows count: another school's ticks are not this choice.
    const std::string &school = parts_.installation.SchoolNumber;
    // The working list needs no school test because it is filled from the chosen school's view.
    // Without a school number or a SCHOOL_NUM field, every tick counts.
    const bool bySchool =
        !school.empty() && table_->schema().indexOf("SCHOOL_NUM") >= 0 && look_.table != BrowseTable::ToPrint;
    bool any = false;
    forAllRows(*table_, [&] {
        if (!any && tickOf(*table_)) any = !bySchool || core::trimmedText(*table_, "SCHOOL_NUM") == school;
    });
    return any;
}

// Stores the ticked pupils as the custom selection and limits the current-year table to them. The
// stored set replaces any earlier one even when it is empty, so callers test for ticks before or
// directly afterwards.
void Browse::ApplyTicksAsSelection() {
    core::TableComponent &p = parts_.temporary.taToPrint;
    dbf::RecordSet chosen;
    // Record numbers start at 1, so 0 can stand for an empty list with no position to return to.
    const std::uint32_t at = p.isEmpty() ? 0 : p.recno();
    for (bool on = p.first(); on && !p.eof(); on = p.next())
        if (tickOf(p)) chosen.insert(static_cast<std::uint32_t>(p.field(fields::ToPrint::RECORD_NUM.name).asNumber()));
    if (at) p.goTo(at);
    parts_.pupilSelection.CustomSelection = chosen;
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen()) {
        m.setSelection(chosen);
        m.first();
    }
}

// ---------------------------------------------------------------- the buttons

BrowseOutcome Browse::doubleClick() {
    if (!listEnabled()) return BrowseOutcome::Stay;
    if (look_.doubleClick == BrowseAction::ToggleTick) {
        toggleTick();
        return BrowseOutcome::Stay;
    }
    return ok();
}

// Drops an edit still open on the current row. Ticks already posted stay in the table.
BrowseOutcome Browse::cancel() {
    if (table_->isOpen() && table_->state() != dbf::CursorState::Browse) table_->cancel();
    return BrowseOutcome::CloseCancel;
}

// Item 0 is the unfiltered list and is passed on as an empty caption and value.
void Browse::setFilterCaptionAndValue() {
    if (filterIndex_ > 0) {
        filter_.caption = filterItems_[static_cast<std::size_t>(filterIndex_)];
        filter_.value = conditionText(1);
    } else {
        filter_.caption.clear();
        filter_.value.clear();
    }
}

std::string Browse::misName() const { return parts_.settings.MisSims ? "SIMS .net" : "your school MIS"; }

BrowseOutcome Browse::basicDataOk() {
    if (administrator_) {
        setFilterCaptionAndValue();
        if (services_.basicData) services_.basicData(BasicDataMode::Edit, filter_);
        // Editing may have changed a pupil's class or year, so the lists behind the filter
        // conditions are loaded again.
        if (parts_.installation.LaModule || !parts_.settings.MisSims)
            core::LoadSchoolGroupLists(parts_.lists(), true, true, true);
    } else if (services_.basicData) {
        services_.basicData(BasicDataMode::Display, filter_);
    }
    return BrowseOutcome::Stay;
}

// Repeats the tests behind the button, because the command may arrive while the button is hidden
// or disabled. The lists are reloaded before the selection is reapplied, so the view is rebuilt
// with the new pupil taken into account.
void Browse::addPupil() {
    if (!addVisible() || !addEnabled()) return;
    setFilterCaptionAndValue();
    if (services_.basicData) services_.basicData(BasicDataMode::Add, filter_);
    core::LoadSchoolGroupLists(parts_.lists(), true, true, true);
    applySelection();
}

BrowseOutcome Browse::ok() {
    if (!listEnabled()) return BrowseOutcome::Stay;
    // A row still in edit is posted first, so that the tick checks below see its latest state.
    if (table_->state() != dbf::CursorState::Browse) table_->post();
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // Puts the stored custom selection back on the current-year table after a service has run, or
    // leaves the table unrestricted when none is stored.
    auto reselect = [&] {
        if (!m.isOpen()) return;
        m.clearSelection();
        if (parts_.pupilSelection.CustomSelection) m.setSelection(*parts_.pupilSelection.CustomSelection);
    };
    switch (mode_) {
    case BrowseMode::Browse: return basicDataOk();
    case BrowseMode::SelectForAssessment:
        if (!anyTicked()) {
            ui_.inform(ui::MessageKind::Error, kNoneForAssessment);
            return BrowseOutcome::Stay;
        }
        // Covers the whole table, not just the visible rows, so a pupil ticked under an earlier
        // filter is selected too. Rows already in agreement are not rewritten.
        forAllRows(*table_, [&] {
            core::TableComponent &t = *table_;
            const bool ticked = tickOf(t);
            if (t.field("SELECTED").asLogical() == ticked) return;
            t.edit();
            core::EditGuard unfinished(t);
            t.setField("SELECTED", dbf::Value::logical(ticked));
            t.post();
        });
        return BrowseOutcome::CloseOk;
    case BrowseMode::ToPrint:
    case BrowseMode::CustomFilter: {
        if (!anyTicked()) {
            ui_.inform(ui::MessageKind::Information, kNoneToPrint);
            return BrowseOutcome::Stay;
        }
        ApplyTicksAsSelection();
        // For a custom filter the stored selection is itself the result, so the dialog closes
        // without running a report.
        if (mode_ == BrowseMode::CustomFilter) return BrowseOutcome::CloseOk;
        const std::string report = reportName_;
        if (validateBeforeReport && services_.validateForReport && !services_.validateForReport(report))
            return BrowseOutcome::Stay;
        if (services_.runReport) services_.runReport(report, basisNeed_);
        reselect();
        return BrowseOutcome::Stay;
    }
    case BrowseMode::AddEvidence: {
        // This call always stores a set, which is why the optional can be dereferenced on the next
        // line without a test.
        ApplyTicksAsSelection();
        if (parts_.pupilSelection.CustomSelection->empty()) {
            ui_.inform(ui::MessageKind::Information, kNoneForEvidence);
            if (m.isOpen()) m.clearSelection();
            return BrowseOutcome::Stay;
        }
        // Three results: no value means no evidence dialog or no decision, and the browser stays
        // open; false closes it silently; true closes it with a confirmation.
        const std::optional<bool> added = services_.addEvidence ? services_.addEvidence() : std::nullopt;
        if (!added) {
            if (m.isOpen()) m.clearSelection();
            reselect();
            return BrowseOutcome::Stay;
        }
        if (*added) ui_.inform(ui::MessageKind::Information, kEvidenceAdded);
        if (m.isOpen()) m.clearSelection();
        // Empties the ticks for the next use, including those on rows the filter hides.
        setAllTicksQuietly(false);
        reselect();
        return BrowseOutcome::CloseOk;
    }
    case BrowseMode::SetExpectedLevels: {
        ApplyTicksAsSelection();
        if (parts_.pupilSelection.CustomSelection->empty()) {
            ui_.inform(ui::MessageKind::Information, kNoneForExpectedLevels);
            if (m.isOpen()) m.clearSelection();
            return BrowseOutcome::Stay;
        }
        // Called without a test, because the constructor refuses this mode when the service is
        // absent. Its result decides whether the browser closes.
        const bool close = services_.setExpectedLevels(basisNeed_);
        reselect();
        return close ? BrowseOutcome::CloseOk : BrowseOutcome::Stay;
    }
    case BrowseMode::TransferPupil:
        if (services_.exportPupilTransfer) services_.exportPupilTransfer();
        return BrowseOutcome::Stay;
    case BrowseMode::EditUpn:
        ui_.inform(ui::MessageKind::Information,
                   "Please note that both the UPN and Former UPN must match the values currently recorded for this "
                   "pupil in " +
                       misName() +
                       ".  To avoid errors in entering UPN or Former UPN values, we suggest that you copy and paste "
                       "values into TARLO from " +
                       misName() + ".",
                   look_.helpContext);
        if (services_.basicData) services_.basicData(BasicDataMode::EditUpn, filter_);
        return BrowseOutcome::Stay;
    case BrowseMode::Delete: return deleteCurrentPupil();
    case BrowseMode::Leavers: return leaversOk();
    }
    return BrowseOutcome::Stay;
}

// Asks nothing and ignores the view, so after a call no row is left with the opposite tick.
void Browse::setAllTicksQuietly(bool on) {
    forAllRows(*table_, [&] {
        if (tickOf(*table_) != on) setTick(*table_, on);
    });
}

// Having no leavers is allowed but has to be confirmed. Anything but Yes keeps the dialog open
// with the ticks untouched.
BrowseOutcome Browse::leaversOk() {
    if (!anyTicked()) {
        const std::string py = parts_.years.yearText(-1);
        const std::string text =
            "None of the pupils on roll in " + parts_.years.yearText(-2) + "/" + py +
            " have been selected as leavers at the end of the academic year.\r\r"
            "Are you sure you wish to proceed with rolling your Tarlo installation forward to the academic year " +
            py + "/" + parts_.years.yearText() +
            "?\r\r  \u2022 if you wish to proceed, click 'Yes'\r  \u2022 if you wish to select pupils as leavers, "
            "click "
            "'No'\r  \u2022 if you wish to cancel the roll-forward, click 'No', then click 'Cancel' at the 'Select "
            "leavers' dialog";
        if (ui_.ask(ui::MessageKind::Confirmation, text, ui::Button::Yes | ui::Button::No, ui::Button::None,
                    look_.helpContext) != ui::Button::Yes)
            return BrowseOutcome::Stay;
    }
    // The complete set of ticked pupils is passed on, not the changes. A pupil whose tick was
    // removed is simply absent from it, and the set may be empty.
    std::set<double> ticked;
    forAllRows(*table_, [&] {
        if (tickOf(*table_)) ticked.insert(table_->field("PUPIL_ID").asNumber());
    });
    if (services_.writeLeavingDates) services_.writeLeavingDates(ticked);
    return BrowseOutcome::CloseOk;
}

void Browse::move(PagingKey key) {
    core::TableComponent &t = *table_;
    if (!listEnabled() || !t.isOpen() || t.isEmpty()) return;
    switch (key) {
    case PagingKey::First: t.first(); break;
    case PagingKey::Prior: t.prev(); break;
    case PagingKey::Next: t.next(); break;
    case PagingKey::Last: t.last(); break;
    }
}

// ---------------------------------------------------------------- deletion

BrowseOutcome Browse::deleteCurrentPupil() {
    // Asks first, secures a restore point, deletes the dependent rows and then the pupil, and
    // finally refreshes the list. Without a working restore point nothing is deleted.
    core::TableComponent &p = parts_.pupilData.taPupils;
    if (mode_ != BrowseMode::Delete || !p.isOpen() || p.isEmpty()) return BrowseOutcome::Stay;
    const std::string name =
        core::trimmedText(p, fields::Pupils::FORENAME.name) + " " + core::trimmedText(p, fields::Pupils::SURNAME.name);
    const std::string question =
        parts_.installation.LaModule
            ? "Are you sure you wish to permanently delete the TARLO assessment and target data for " + name + "?"
            : "Are you sure you wish to permanently delete the TARLO assessment and target data, including notes, "
              "additional qualifications and assessment evidence for " +
                  name + "?";
    if (ui_.ask(ui::MessageKind::Confirmation, question, ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
        return BrowseOutcome::Stay;
    // Noted before the backup and the deletions, which may close the table or move its cursor. The
    // code below reopens the table if necessary and returns to this record.
    const std::uint32_t recno = p.recno();
    const double pupilId = p.field(fields::Pupils::PUPIL_ID.name).asNumber();

    core::RestorePoint *restorePoint = services_.deletionRestorePoint.get();
    if (!restorePoint) return BrowseOutcome::Stay;
    // The first deletion in this window takes the archive; later ones only register with it.
    // Putting it back therefore undoes all deletions since the first, not just the last.
    if (!restorePoint->taken()) {
        ui::ProgressScope progress(
            ui_.progress(), {.caption = "Backup prior to pupil deletion", .status = "Backup starting - please wait"});
        if (!restorePoint->take("BCK_PUPDEL") || !restorePoint->taken()) return BrowseOutcome::Stay;
    } else if (!restorePoint->record("BCK_PUPDEL")) {
        return BrowseOutcome::Stay;
    }

    try {
        if (!p.isOpen()) p.open();
        p.setOrder("SCHNAME");
        p.goTo(recno);
        // The pupil's own record goes last, so if a dependent table fails the pupil is still in
        // the pupils table.
        deleteEverywhere(pupilId);
        // Positions again, so the record deleted is certainly the one confirmed, wherever the
        // cursor was left.
        p.goTo(recno);
        p.deleteRecord();
        deletedNames_.push_back(name);
        // This deletion is complete: a kill from here on must not undo it.
        restorePoint->finished();
    } catch (const std::exception &e) {
        // Putting back comes before any wording, because the message depends on whether it
        // succeeded. A recognised write failure gets the general text, and other errors name the
        // pupil and the engine's message.
        const bool back = restorePoint->putBack();
        const core::WriteFailure cause = core::writeFailureOf(e);
        std::string text = back && cause != core::WriteFailure::Other
                               ? core::bulkWriteFailedText(e, "The deletion", true)
                               : "The pupil record of " + name + " could not be deleted: " + userMessage(e);
        if (back) {
            if (cause == core::WriteFailure::Other)
                text += "\r\rThe pupil data have been put back as they were before the first deletion in this "
                        "window.";
            // Example: pupils A and B were deleted, then C fails. The archive dates from before A,
            // so A and B are back as well and are listed here; the names are then cleared because
            // those deletions no longer hold.
            if (!deletedNames_.empty()) {
                text += " These pupils deleted since then are in TARLO again:";
                for (const std::string &n : deletedNames_) text += "\r  " + n;
            }
            deletedNames_.clear();
        } else {
            // The text built above is replaced, since the data were not put back. The user is
            // given the archive instead.
            text = core::bulkWriteFailedText(userMessage(e), cause, "The deletion", false, restorePoint->archive());
        }
        ui_.inform(ui::MessageKind::Error, text);
    }
    // Runs after success and failure alike, because either may have changed the rows or closed the
    // table. It has its own try, so a refresh error is reported without being taken for a failed
    // deletion.
    try {
        if (p.isOpen()) applyView();
        core::LoadSchoolGroupLists(parts_.lists(), true, true, true);
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, userMessage(e));
    }
    return BrowseOutcome::Stay;
}

// Removes the pupil's rows from the dependent tables, file by file. The record in the pupils table
// is left to the caller, and an exception stops at the failing file with earlier ones already
// changed.
void Browse::deleteEverywhere(double pupilId) {
    namespace fs = std::filesystem;
    core::TdmPupilData &pd = parts_.pupilData;
    core::TdmAudit &au = parts_.dmAudit;
    // Every year's table present, whatever the slots cover.
    auto eachYearFile = [&](core::TableComponent &family) {
        // Folder and file name are joined directly, so databasePath() has to end with a separator.
        const std::string folder = family.module().databasePath();
        // With an EffectiveYear of 2011 the years 1990 to 2012 are tried, and those without a file
        // are skipped. The following year is included so that a table already created for it is
        // not missed.
        for (int year = 1990; year <= parts_.years.EffectiveYear + 1; ++year) {
            const std::string path = folder + family.table().fileNameFor(year);
            if (fs::exists(path)) deletePupilRows(path, family, pupilId);
        }
    };
    // For tables kept in one file instead of one per year; a file that does not exist is passed
    // over.
    auto single = [&](core::TableComponent &t) {
        const std::string path = t.filePath();
        if (fs::exists(path)) deletePupilRows(path, t, pupilId);
    };
    // Cursors of this window on the year table would hold stale rows: the editing copy closes.
    if (pd.taMinus0Edit.isOpen()) pd.taMinus0Edit.close();
    // Slot 0 only stands for its family here: it supplies the folder, the file naming and the
    // declaration for every year's file.
    eachYearFile(pd.taMinus(0));
    single(pd.taEvidence);
    single(pd.taNotes);
    single(pd.taAddQuals);
    eachYearFile(au.taHistoryMinus(0));
    eachYearFile(au.taTarloNeedsHistoryMinus(0));
    single(pd.taGcse);
}

}  // namespace tarlo::pupils
