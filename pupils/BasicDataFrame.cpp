/*
 * Holds the state and edit rules behind a form that shows one pupil's current-year record.
 * InitialiseBasicDataFrame loads the fixed lists, PrepareBasicDataFrame then binds the frame and
 * stores the modes, and filterChanged relies on those modes for the premium boxes. The getters
 * return empty or false values while hasPupil() is false. Changes pass a read-only check and then
 * setYearField, which puts the shared table's record into edit and leaves it unposted.
 */
#include "pupils/BasicDataFrame.h"

#include "pupils/EngineMessage.h"
#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/NcYears.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/CalculatedFields.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/pupildata/PupilChecks.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "core/ui/UserInterface.h"
#include "settings/ClassList.h"

namespace tarlo::pupils {

namespace {

// The order must match BasicCheck, because basicCheckField uses the enum value as the index.
constexpr const char *kCheckFields[kBasicCheckCount] = {"FSM",      "IN_CARE",  "PUPPREM1",
                                                        "PUPPREM2", "PUPPREM3", "PUPPREM4"};

// "shown<TAB>stored" entries as (shown, stored); an entry without a tab is both.
std::vector<std::pair<std::string, std::string>> split(const std::vector<std::string> &items) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string &s : items) {
        // Only the first tab splits: "Year 3<TAB>3" gives ("Year 3", "3"), and a further tab would
        // stay in the stored part.
        const auto at = s.find('\t');
        if (at == std::string::npos)
            out.emplace_back(s, s);
        else
            out.emplace_back(s.substr(0, at), s.substr(at + 1));
    }
    return out;
}

bool editing(const dbf::Cursor &t) {
    return t.isOpen() && (t.state() == dbf::CursorState::Edit || t.state() == dbf::CursorState::Insert);
}

// 31/12/1990: an arrival date before it (or none) is not known.
const dbf::Date kKnownArrivalFrom = dbf::Date::fromYmd(1990, 12, 31);

}  // namespace

const char *basicCheckField(BasicCheck box) { return kCheckFields[static_cast<int>(box)]; }

BasicDataFrame::BasicDataFrame(PupilRecordParts parts, ui::UserInterface &ui, core::PupilDataHandlers *handlers)
    : parts_(parts), ui_(ui), handlers_(handlers) {}

// This is the shared table, not a copy: its current row is the pupil shown here, so moving it
// elsewhere changes what the getters return.
core::TableComponent &BasicDataFrame::year() const { return parts_.lists.dmPupilData.taMinus0; }

bool BasicDataFrame::hasPupil() const {
    // The last pupil of the list is eof() after last(): a current record is a record number.
    const core::TableComponent &t = year();
    // A record in edit or insert counts at once, without the isEmpty() and recno() tests.
    return bound_ && t.isOpen() && (editing(t) || (!t.isEmpty() && t.recno() != 0));
}

// ---------------------------------------------------------------- the window's calls

void BasicDataFrame::InitialiseBasicDataFrame(PupilWindowHost &host) {
    host_ = &host;
    ethnicityItems_ = split(parts_.lists.lookups.EthnicityComboItems);
    languageItems_ = split(parts_.lists.lookups.LanguageComboItems);
    ncYearItems_ = split(parts_.lists.lookups.NcYearComboItems);
    const core::InstallationFlags &inst = parts_.lists.installation;
    pupilIdVisible_ = inst.LaModule && !inst.VornModule && inst.VornUser;
}

void BasicDataFrame::rebuildClassItems() {
    core::TableComponent &classes = parts_.lists.dmPupilData.taClassList;
    // With the class table closed, the rebuild is skipped and the shared ClassCodeList is copied
    // as it stands.
    if (classes.isOpen()) settings::rebuildClassCodeList(classes, parts_.lists.lookups.ClassCodeList);
    classItems_ = parts_.lists.lookups.ClassCodeList;
}

void BasicDataFrame::PrepareBasicDataFrame(const PupilWindowModes &modes) {
    // The modes must be stored before UpdateCheckBoxHints() runs, since the hints depend on them.
    // The class, NC year and premium flags keep their earlier values until filterChanged().
    modes_ = modes;
    bound_ = true;
    rebuildClassItems();
    premiumCaptions_ = parts_.lists.lookups.PupilPremiumTypes;
    // There are four premium check boxes, so captions past the fourth are dropped.
    if (premiumCaptions_.size() > 4) premiumCaptions_.resize(4);
    // Free school meals and in care: only while running as an earlier year, and only for a
    // user who may edit the pupil data.
    const bool editable = parts_.years.RunningAsEarlierYear && modes.PupilDataEditable;
    checkReadOnly_[static_cast<std::size_t>(BasicCheck::Fsm)] = !editable;
    checkReadOnly_[static_cast<std::size_t>(BasicCheck::InCare)] = !editable;
    UpdateCheckBoxHints();
}

void BasicDataFrame::filterChanged(const FilterRules &rules) {
    classReadOnly_ = rules.classReadOnly;
    ncYearReadOnly_ = rules.yearGroupReadOnly;
    // readOnlyPremium counts from 0: a value of 1 locks PUPPREM2 alone, and a value outside 0 to 3
    // locks none by itself. Without PupilDataEditable all four are locked.
    for (int k = 0; k < 4; ++k)
        checkReadOnly_[static_cast<std::size_t>(BasicCheck::Premium1) + static_cast<std::size_t>(k)] =
            k == rules.readOnlyPremium || !modes_.PupilDataEditable;
    UpdateCheckBoxHints();
}

void BasicDataFrame::UpdateCheckBoxHints() {
    // The hints are stored, not worked out on reading, so this has to run after each change to
    // modes_ or checkReadOnly_. When pupil data is not editable the hint is blank, not "Read
    // only".
    for (int b = 0; b < kBasicCheckCount; ++b) {
        const auto i = static_cast<std::size_t>(b);
        checkHints_[i] = !modes_.PupilDataEditable ? std::string() : checkReadOnly_[i] ? "Read only" : "Editable";
    }
}

void BasicDataFrame::ShowPupilDates() {
    // The texts are cleared first so that nothing of the previous pupil remains when there is no
    // current one. They are a snapshot: call this again when the current pupil changes.
    doa_.clear();
    dol_.clear();
    pupilId_.clear();
    if (!hasPupil()) return;
    const dbf::Date doa = year().lookupField(fields::Pupils::DOA.name).asDate();
    // 30/12/1990 shows "Unknown", while 31/12/1990 itself is shown as a date. The leaving date
    // below has no such limit.
    doa_ = doa.isBlank() || doa < kKnownArrivalFrom ? "Unknown" : core::dayMonthYear(doa);
    dol_ = core::dayMonthYear(year().lookupField(fields::Pupils::DOL.name).asDate());
    // The cast drops the decimals that to_string would give a double: LaNumber "123" and PUPIL_ID
    // 45 make "123-45".
    if (pupilIdVisible_)
        pupilId_ = parts_.lists.installation.LaNumber + "-" +
                   std::to_string(static_cast<long long>(year().field(fields::Year::PUPIL_ID.name).asNumber()));
}

// ---------------------------------------------------------------- what the frame shows

std::string BasicDataFrame::yearCaption() const {
    return "Information specific to academic year " + parts_.years.academicYearText();
}

std::string BasicDataFrame::premiumCaption() const {
    return "Pupil eligible in " + parts_.years.academicYearText() + " for:";
}

std::string BasicDataFrame::text(const std::string &field) const {
    if (!hasPupil()) return {};
    const core::TableComponent &t = year();
    // Only these three names are read from the year record's own fields; every other name goes
    // through lookupField.
    if (field == "SURNAME" || field == "FORENAME" || field == "CLASS") return core::fieldText(t.field(field));
    return core::fieldText(t.lookupField(field));
}

bool BasicDataFrame::checked(BasicCheck box) const {
    return hasPupil() && year().field(basicCheckField(box)).asLogical();
}

std::string BasicDataFrame::ncYear() const {
    if (!hasPupil()) return {};
    const dbf::Value v = year().field(fields::Year::YEAR_GRP.name);
    // A blank year group ends here, so it never reaches the number conversion. A stored 3 is
    // looked up as "3", without decimals.
    if (v.isBlank()) return {};
    return core::YearGroupToNcYear(parts_.lists.lookups.NcYears, std::to_string(static_cast<int>(v.asNumber())));
}

std::string BasicDataFrame::chronologicalYear() const { return hasPupil() ? year().calcField("CHRON_YEAR") : ""; }

std::string BasicDataFrame::dateOfBirth() const {
    return hasPupil() ? core::dayMonthYear(year().lookupField(fields::Pupils::DOB.name).asDate()) : std::string();
}

// ---------------------------------------------------------------- changes

bool BasicDataFrame::setYearField(const char *field, const dbf::Value &value) {
    core::TableComponent &t = year();
    if (!hasPupil()) return false;
    try {
        // A record already in edit is not begun again, so several changes gather in one edit. When
        // BeginEdit refuses, nothing is written and no second message is shown here.
        if (!editing(t)) {
            if (handlers_) {
                if (!handlers_->BeginEdit(t)) return false;
            } else {
                t.edit();
            }
        }
        t.setField(field, value);
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, userMessage(e), helpContext());
        // The edit may have begun before setField threw, so the window's save state is refreshed
        // after a failure too.
        if (host_) host_->UpdateSaveState();
        return false;
    }
    if (host_) host_->UpdateSaveState();
    return true;
}

bool BasicDataFrame::setClass(const std::string &code) {
    if (classReadOnly_) return false;
    return setYearField("CLASS", dbf::Value::text(code));
}

bool BasicDataFrame::setNcYear(const std::string &ncYear) {
    if (ncYearReadOnly_) return false;
    const std::string group = core::NcYearToYearGroup(parts_.lists.lookups.NcYears, ncYear);
    // The empty test must come first, because std::stod throws on empty text. The school's lists
    // below are reloaded only once the new group is in the record.
    if (group.empty() || !setYearField("YEAR_GRP", dbf::Value::number(std::stod(group)))) return false;
    // cbNcYearChange: the school's key stages and NC years follow.
    if (windowVisible_) core::LoadSchoolGroupLists(parts_.lists, true, true, false);
    return true;
}

bool BasicDataFrame::setChecked(BasicCheck box, bool on) {
    // The flag is tested here as well as being offered to the form, so a call for a read-only box
    // changes nothing.
    if (checkReadOnly(box)) return false;
    return setYearField(basicCheckField(box), dbf::Value::logical(on));
}

bool BasicDataFrame::newClassCreated(const std::string &code) {
    if (code.empty() || classReadOnly_) return false;
    // The result is kept until the end because the lists are refreshed even when the pupil's
    // record could not be changed: the new class exists either way.
    const bool stored = setYearField("CLASS", dbf::Value::text(code));
    rebuildClassItems();
    // The count starts at 8 and from here on follows the list, so 12 classes give 12.
    classDropDownCount_ = static_cast<int>(classItems_.size());
    // The class list's copy of the year reads the table afresh.
    core::TableComponent &lists = parts_.lists.dmPupilData.taLookupLists;
    // Closing first makes open() a real reopening; a table that was closed before ends up open as
    // well.
    if (lists.isOpen()) lists.close();
    lists.open();
    return stored;
}

}  // namespace tarlo::pupils
