/*
 * Runs the pupil details window without its widgets, over two rows that belong together: the
 * pupil's record and that pupil's row in the current year's table. start() appends both rows in
 * Add or finds the pupil behind the current year row. The setters put a table into edit on first
 * use and store each value as it is entered. save() brings names and roll status into line, posts
 * the pupil and then the year row, and carries the result to earlier years and the GCSE table.
 * move() and closeQuery() deal with pending edits before leaving a pupil.
 */
#include "pupils/browser/BasicData.h"

#include <algorithm>

#include <filesystem>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/base/CursorReading.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableFile.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "core/ui/UserInterface.h"
#include "pupils/EngineMessage.h"

namespace tarlo::pupils {

namespace {

using core::trimmedText;
namespace P = fields::Pupils;
namespace Y = fields::Year;

dbf::Value text(std::string s) { return dbf::Value::text(std::move(s)); }

// A closed table counts as not being edited, so callers need not test for it. A newly appended row
// counts the same as a changed one.
bool editing(const dbf::Cursor &t) {
    return t.isOpen() && (t.state() == dbf::CursorState::Edit || t.state() == dbf::CursorState::Insert);
}

dbf::Date august15(int year) { return dbf::Date::fromYmd(year, 8, 15); }

bool before(dbf::Date a, dbf::Date b) { return a.julian < b.julian; }

// A year's table of the family opened on its own; false when the year has no table.
bool openYearFile(dbf::Cursor &c, const core::TableComponent &family, int year) {
    const std::string path = family.module().databasePath() + family.table().fileNameFor(year);
    // Tested before opening, so a year without a table is an ordinary false and not an error.
    if (!std::filesystem::exists(path)) return false;
    core::openTableFile(c, family, path, {.tableName = family.table().fileNameFor(year)});
    // The callers seek by pupil key, which needs this order.
    c.setOrder("PUPIL_ID");
    return true;
}

}  // namespace

// The name appears in the caption and is also handed to the editing checks as the mode.
std::string_view basicDataModeName(BasicDataMode mode) {
    switch (mode) {
    case BasicDataMode::Add: return "Add";
    case BasicDataMode::Edit: return "Edit";
    case BasicDataMode::Display: return "Display";
    case BasicDataMode::EditUpn: return "EditUpn";
    }
    return "";
}

// handlers may be null. Edits then start directly on the table and save() sets up no editing
// scope.
BasicData::BasicData(const BrowserParts &parts, ui::UserInterface &ui, core::PupilDataHandlers *handlers,
                     BasicDataMode mode, BrowseFilterChoice filter, core::DayClock clock)
    : parts_(parts), ui_(ui), handlers_(handlers), mode_(mode), filter_(std::move(filter)), clock_(std::move(clock)) {}

BasicData::~BasicData() = default;

core::TableComponent &BasicData::pupils() const { return parts_.pupilData.taPupils; }
core::TableComponent &BasicData::year() const { return parts_.pupilData.taMinus0Edit; }

std::string BasicData::caption() const {
    const auto &inst = parts_.installation;
    switch (mode_) {
    case BasicDataMode::Add:
        if (!filter_.caption.empty()) return "Add a new pupil " + filter_.text;
        return "Add a new pupil for DfE " + inst.SchoolNumber + ", " + inst.SchoolName;
    case BasicDataMode::EditUpn:
        if (parts_.settings.MisSims)
            return "Manually edit a pupil's UPN and former UPN in TARLO where out of synch with SIMS .net";
        if (parts_.settings.MisCtf)
            return "Manually edit a pupil's UPN and former UPN in TARLO where out-of-synch with your school MIS";
        // With neither system set, the plain caption at the end is used.
        break;
    default: break;
    }
    return std::string(basicDataModeName(mode_)) + " basic pupil data " + filter_.text;
}

std::vector<std::string> BasicData::groupCaptions() const {
    const std::string years = parts_.years.academicYearText();
    return {"Information for the academic year " + years,
            "Class, year group and other data for the academic year " + years,
            "Special Educational Needs data for the academic year " + years};
}

std::vector<std::string> BasicData::provisionItems() const {
    const std::string &type = parts_.installation.SchoolType;
    // These two kinds of school offer just their own type, and readOnly() locks the control to
    // match.
    if (type == "Special school" || type == "Pupil referral unit") return {type};
    return {"Mainstream school", "Resourced provision", "Special unit"};
}

// Locks the control whose value the browse filter selects on, since changing it could take the
// pupil out of the list being browsed. Without a filter nothing is locked.
bool BasicData::selectionLocks(BasicDataControl c) const {
    const std::string &f = filter_.caption;
    if (f.empty()) return false;
    using C = BasicDataControl;
    if (f == "Key Stage in the range" || f == "Key Stage equals" || f == "NC Year in the range" ||
        f == "NC Year equals")
        return c == C::NcYear;
    if (f == "Class equals") return c == C::Class || c == C::NewClass;
    if (f == "Degree of learning difficulty is") return c == C::LearnDiff;
    if (f == "Other categories of need include") return c == C::OtherNeed1 || c == C::OtherNeed2;
    if (f == "Pupils eligible in " + parts_.years.academicYearText() + " for") {
        const auto &types = parts_.lookups.PupilPremiumTypes;
        // The position in the list picks the control: a match at k = 2 locks the one two after
        // Premium1. The four premium enumerators must therefore follow one another.
        for (std::size_t k = 0; k < types.size() && k < 4; ++k)
            if (types[k] == filter_.value)
                return c == static_cast<C>(static_cast<int>(C::Premium1) + static_cast<int>(k));
    }
    return false;
}

bool BasicData::readOnly(BasicDataControl c) const {
    using C = BasicDataControl;
    switch (c) {
    // These first cases return at once, so the browse filter has no say over the UPNs or the
    // provision.
    case C::FormerUpn: return mode_ != BasicDataMode::EditUpn;
    case C::Upn: return !(editable() || mode_ == BasicDataMode::EditUpn);
    case C::Provision: {
        const std::string &type = parts_.installation.SchoolType;
        return !editable() || type == "Special school" || type == "Pupil referral unit";
    }
    default: break;
    }
    // Free school meals and in care are locked with the rest outside "Add" and "Edit".
    return !editable() || selectionLocks(c);
}

bool BasicData::pending() const { return editing(pupils()) || editing(year()); }

// ---------------------------------------------------------------- showing

void BasicData::start() {
    core::TableComponent &p = pupils();
    core::TableComponent &y = year();
    // Clears what was remembered for the pupil shown before.
    remembered_.reset();
    saveFailed_ = false;
    const auto &inst = parts_.installation;
    if (mode_ == BasicDataMode::Add) {
        p.append();
        core::CursorRecord pupil(p);
        pupil.set(P::LEA_NUM, inst.LaNumber);
        pupil.set(P::SCHOOL_NUM, inst.SchoolNumber);
        // append() does not pass through beginEdit(), which otherwise remembers the values, so it
        // is done here.
        rememberPupil();
        y.append();
        core::CursorRecord row(y);
        row.set(Y::ON_ROLL, true);
        row.set(Y::SELECTED, true);
        row.set(Y::LEA_NUM, inst.LaNumber);
        row.set(Y::SCHOOL_NUM, inst.SchoolNumber);
        row.set(Y::PROVISION, inst.SchoolType);
        row.set(Y::OTHERNEED1, "None");
        row.set(Y::OTHERNEED2, "None");
        row.set(Y::TGT1_VERFD, true);
        row.set(Y::TGT2_VERFD, true);
        const BrowseFilterChoice &f = filter_;
        // The new pupil takes the value the filter selects on. Filters on a range or a Key Stage
        // do not name one year or class, so they fill nothing in.
        if (f.caption == "NC Year equals")
            row.set(Y::YEAR_GRP, std::stod(core::NcYearToYearGroup(parts_.lookups.NcYears, f.value)));
        else if (f.caption == "Class equals")
            row.set(Y::CLASS, f.value);
        else if (f.caption == "Degree of learning difficulty is")
            row.set(Y::LEARN_DIFF, f.value);
        return;
    }
    // In EditUpn neither row is moved; the tables stay where they stand.
    if (mode_ == BasicDataMode::Edit || mode_ == BasicDataMode::Display) showPupil();
}

// Makes the pupils table follow the year table, whose current row decides which pupil is shown. It
// has to be called again after each move in the year table.
void BasicData::showPupil() {
    core::TableComponent &p = pupils();
    core::TableComponent &y = year();
    if (!p.isOpen() || !y.isOpen()) return;
    p.setOrder("PUPIL_ID");
    // An empty year table gives the key for pupil number 0.
    const std::string key = core::pupilKey(y.isEmpty() ? 0.0 : y.field(Y::PUPIL_ID.name).asNumber());
    // The same key as lower and upper bound narrows the table to this one pupil.
    p.setScope(key, key);
    p.first();
}

dbf::Value BasicData::pupilField(const std::string &field) const {
    const core::TableComponent &p = pupils();
    // A row being inserted into an empty table can be read too, which the second test allows.
    // Otherwise a closed or empty table gives a blank value.
    return p.isOpen() && (!p.isEmpty() || editing(p)) ? p.field(field) : dbf::Value();
}

dbf::Value BasicData::yearField(const std::string &field) const {
    const core::TableComponent &y = year();
    return y.isOpen() && (!y.isEmpty() || editing(y)) ? y.field(field) : dbf::Value();
}

std::string BasicData::chronologicalYear() const {
    const dbf::Date dob = pupilField("DOB").asDate();
    // Worked out from the date of birth alone, whatever year group is stored; no date gives an
    // empty text.
    return dob.isBlank() ? std::string() : core::DobToNcYear(dob, parts_.years.EffectiveYear);
}

std::string BasicData::ncYear() const {
    const dbf::Value v = yearField("YEAR_GRP");
    if (v.isBlank()) return {};
    // The stored number is cut to a whole one before the lookup, so 10.0 is looked up as "10" and
    // not "10.000000".
    return core::YearGroupToNcYear(parts_.lookups.NcYears, std::to_string(static_cast<int>(v.asNumber())));
}

// ---------------------------------------------------------------- editing

void BasicData::rememberPupil() {
    // Keeps the UPNs and names as they were before typing began. setPupilField() needs them to
    // work out the former UPN.
    const core::TableComponent &p = pupils();
    remembered_ = Remembered{trimmedText(p, P::UPN.name), trimmedText(p, P::FORMER_UPN.name),
                             trimmedText(p, P::SURNAME.name), trimmedText(p, P::FORENAME.name)};
}

bool BasicData::beginEdit(core::TableComponent &t) {
    // Already in edit: returning here also keeps the remembered values from being replaced by
    // half-typed ones.
    if (editing(t)) return true;
    if (!t.isOpen() || t.isEmpty()) return false;
    if (handlers_) {
        // The handlers start the edit themselves and may refuse it; the field is then not set.
        if (!handlers_->BeginEdit(t)) return false;
    } else {
        t.edit();
    }
    // Taken after the edit begins and before the caller sets its first field, so these are still
    // the stored values.
    if (&t == &pupils()) rememberPupil();
    return true;
}

int BasicData::fieldBytes(const std::string &field, bool pupil) const {
    const core::TableComponent &t = pupil ? pupils() : year();
    if (!t.isOpen()) return 0;
    for (const dbf::FieldDef &f : t.fields())
        if (f.name == field) return f.width;
    // A closed table or an unknown field gives 0.
    return 0;
}

int BasicData::fieldCharacters(const std::string &field, bool pupil) const {
    const int bytes = fieldBytes(field, pupil);
    const core::TableComponent &t = pupil ? pupils() : year();
    const int characters = t.table().characterWidth(field);
    // The tighter limit wins: 30 characters in a field of 60 bytes gives 30, while a field without
    // a character width falls back to its bytes.
    return characters > 0 ? std::min(characters, bytes) : bytes;
}

void BasicData::tell(const std::exception &e) { ui_.inform(ui::MessageKind::Error, userMessage(e)); }

bool BasicData::setPupilField(const std::string &field, const dbf::Value &value) {
    core::TableComponent &p = pupils();
    try {
        if (!beginEdit(p)) return false;
        p.setField(field, value);
        // A new UPN keeps the old one as the former UPN; typing the old one back restores it.
        if (field == "UPN" && mode_ != BasicDataMode::EditUpn && p.state() == dbf::CursorState::Edit && remembered_) {
            // With UPN A and former UPN B stored, typing C makes the former UPN A, and typing A
            // again brings back B. Comparing with the remembered pair, not the last text, keeps
            // half-typed values out. A row being added is in Insert, so it skips this.
            const std::string typed = trimmedText(p, P::UPN.name);
            core::CursorRecord(p).set(P::FORMER_UPN,
                                      typed == remembered_->upn ? remembered_->formerUpn : remembered_->upn);
        }
    } catch (const dbf::DbfError &e) {
        tell(e);
        return false;
    }
    return true;
}

bool BasicData::setYearField(const std::string &field, const dbf::Value &value) {
    core::TableComponent &y = year();
    try {
        if (!beginEdit(y)) return false;
        y.setField(field, value);
    } catch (const dbf::DbfError &e) {
        tell(e);
        return false;
    }
    return true;
}

bool BasicData::setNcYear(const std::string &ncYear) {
    const std::string group = core::NcYearToYearGroup(parts_.lookups.NcYears, ncYear);
    // A name that is not in the list gives false without a message and leaves the row as it was.
    if (group.empty()) return false;
    return setYearField("YEAR_GRP", dbf::Value::number(std::stod(group)));
}

bool BasicData::newClass(const std::string &classCode) {
    // The lock is tested here as well as in the window, so a class filter also blocks a class
    // chosen this way.
    if (classCode.empty() || readOnly(BasicDataControl::NewClass)) return false;
    return setYearField("CLASS", text(classCode));
}

// ---------------------------------------------------------------- saving

bool BasicData::post(core::TableComponent &t) {
    try {
        t.post();
        return true;
    } catch (const core::PostAbandoned &) {
        // The check has shown its message.
    } catch (const dbf::DbfError &e) {
        tell(e);
    }
    // Both kinds of failure end up here. The caller gets false and the flag records that the save
    // did not go through.
    saveFailed_ = true;
    return false;
}

bool BasicData::save() {
    core::TableComponent &p = pupils();
    core::TableComponent &y = year();
    // Lives until save() returns, so the context is in force during the posts below as well as the
    // edits they need.
    std::optional<core::PupilDataHandlers::EditingScope> scope;
    if (handlers_) {
        core::EditingContext c;
        c.window = core::EditingWindow::BasicData;
        c.mode = std::string(basicDataModeName(mode_));
        // Asked for when needed, so a check sees the year as it stands at that moment and not as
        // it was when the scope was made.
        c.ncYear = [this] { return ncYear(); };
        c.helpContext = 5090;
        scope.emplace(*handlers_, std::move(c));
    }
    saveFailed_ = false;
    // Only the pupil's record matters in this mode; the year rows and the GCSE table are left
    // alone.
    if (mode_ == BasicDataMode::EditUpn) return !editing(p) || post(p);

    const dbf::Date today = core::dateOfDayNumber(clock_());
    const int previousYear = parts_.years.EffectiveYear - 1;
    if (editing(p) || editing(y)) {
        // The year row carries the pupil's names.
        if (trimmedText(y, Y::SURNAME.name) != trimmedText(p, P::SURNAME.name) ||
            trimmedText(y, Y::FORENAME.name) != trimmedText(p, P::FORENAME.name)) {
            // setYearField() puts the year row into edit if only the pupil was being changed, and
            // the test further down then posts it.
            if (!setYearField("SURNAME", p.field(P::SURNAME.name)) ||
                !setYearField("FORENAME", p.field(P::FORENAME.name)))
                return false;
        }
        const dbf::Date doa = p.field(P::DOA.name).asDate(), dol = p.field(P::DOL.name).asDate();
        // On roll means admitted by today and not gone before 15 August of the previous year. For
        // effective year 2024, a leaving date of 14 August 2023 is off the roll and 15 August 2023
        // is still on it. No admission date means not on roll.
        const bool onRoll =
            !doa.isBlank() && !before(today, doa) && (dol.isBlank() || !before(dol, august15(previousYear)));
        if (y.field(Y::ON_ROLL.name).asLogical() != onRoll && !setYearField("ON_ROLL", dbf::Value::logical(onRoll)))
            return false;
    }
    // A refused pupil record returns here, before the year row is posted.
    if (editing(p) && !post(p)) return false;
    if (editing(y) && !post(y)) return false;
    try {
        // These two run even when neither row was in edit, so an unchanged save still fills in
        // missing rows.
        keepEarlierYears();
        keepGcseRow();
    } catch (const dbf::DbfError &e) {
        tell(e);
        saveFailed_ = true;
        return false;
    }
    // Forgotten only after a full success. After a failure the old UPN is still known if the user
    // goes on typing.
    remembered_.reset();
    return true;
}

// Walks back one year at a time from the year before the effective one. A year that has the pupil
// gets names and roll status corrected; one that does not may get a new row. The walk ends at the
// first year without a table or the first where the pupil should not be added.
void BasicData::keepEarlierYears() {
    core::TableComponent &p = pupils();
    const double pupilId = p.field(P::PUPIL_ID.name).asNumber();
    const std::string key = core::pupilKey(pupilId);
    const dbf::Date today = core::dateOfDayNumber(clock_());
    const dbf::Date doa = p.field(P::DOA.name).asDate(), dol = p.field(P::DOL.name).asDate();
    const int y = parts_.years.EffectiveYear;
    const int yearGroup = static_cast<int>(yearField("YEAR_GRP").asNumber());
    const dbf::Value surname = p.field(P::SURNAME.name), forename = p.field(P::FORENAME.name);
    for (int n = 1; n <= parts_.years.YearsSince2000; ++n) {
        dbf::Cursor c;
        if (!openYearFile(c, parts_.pupilData.taMinus(0), y - n)) break;
        if (c.seek(key)) {
            bool changed = false;
            c.edit();
            core::EditGuard unfinished(c);
            core::CursorRecord row(c, Y::Table{});
            // Names are rewritten only where they differ, so a year already correct is not posted.
            if (trimmedText(c, Y::SURNAME.name) != core::fieldText(surname) ||
                trimmedText(c, Y::FORENAME.name) != core::fieldText(forename)) {
                row.setValue(Y::SURNAME, surname);
                row.setValue(Y::FORENAME, forename);
                changed = true;
            }
            // The same as y - n >= YearOfFirstUse: with y = 2024 and first use in 2020, the flag
            // is worked out again for 2023 to 2020 and left as stored in older years.
            if (y - parts_.settings.YearOfFirstUse >= n) {
                // The roll test moved back n years. For y = 2024 and n = 2, the pupil must have
                // been admitted by 15 August 2022 and not have left before 15 August 2021.
                const bool onRoll = !doa.isBlank() && !before(august15(y - n), doa) &&
                                    (dol.isBlank() || !before(dol, august15(y - 1 - n)));
                if (c.field(Y::ON_ROLL.name).asLogical() != onRoll) {
                    row.set(Y::ON_ROLL, onRoll);
                    changed = true;
                }
            }
            if (changed)
                c.post();
            else
                c.cancel();
            continue;
        }
        // There is no row for this year. Whether to add one depends on the pupil being on roll
        // now, not in the year concerned.
        const bool arrived = !doa.isBlank() && !before(today, doa);
        const bool stillHere = dol.isBlank() || !before(dol, august15(y - 1));
        // The year group falls by one for each year back and may not go below -2: a pupil in year
        // group 1 gets rows for up to three earlier years, since 1 - 4 = -3 ends the walk.
        if (!(arrived && stillHere && yearGroup - n >= -2)) break;
        c.append();
        core::EditGuard unfinished(c);
        core::CursorRecord row(c, Y::Table{});
        // Just the number and the names are filled in here; the roll status is not set for a new
        // row.
        row.set(Y::PUPIL_ID, pupilId);
        row.setValue(Y::SURNAME, surname);
        row.setValue(Y::FORENAME, forename);
        c.post();
    }
}

// Gives a pupil who is on roll now a row in the GCSE table. The two early returns apply the same
// dates as the roll test in save().
void BasicData::keepGcseRow() {
    core::TableComponent &p = pupils();
    const dbf::Date today = core::dateOfDayNumber(clock_());
    const dbf::Date doa = p.field(P::DOA.name).asDate(), dol = p.field(P::DOL.name).asDate();
    if (doa.isBlank() || before(today, doa)) return;
    if (!dol.isBlank() && before(dol, august15(parts_.years.EffectiveYear - 1))) return;
    const double pupilId = p.field(P::PUPIL_ID.name).asNumber();
    core::OpenedTable gcse(parts_.pupilData.taGcse);
    gcse->setOrder("PUPIL_ID");
    // An existing row is left as it is, so saving again adds no second one.
    if (gcse->seek(core::pupilKey(pupilId))) return;
    gcse->append();
    core::EditGuard unfinished(*gcse);
    core::CursorRecord(*gcse).set(fields::Gcse::PUPIL_ID, pupilId);
    gcse->post();
}

BasicDataOutcome BasicData::saveButton() {
    if (!save()) return BasicDataOutcome::Stay;
    // Adding a pupil and correcting UPNs are finished by one save. In the other modes the window
    // stays open for the next pupil.
    if (mode_ == BasicDataMode::Add || mode_ == BasicDataMode::EditUpn) return BasicDataOutcome::CloseOk;
    return BasicDataOutcome::Stay;
}

// Cancels whichever of the two rows is in edit. In Add that leaves no new pupil to show, so the
// window closes.
BasicDataOutcome BasicData::abandon() {
    for (core::TableComponent *t : {&pupils(), &year()})
        if (editing(*t)) t->cancel();
    remembered_.reset();
    return mode_ == BasicDataMode::Add ? BasicDataOutcome::CloseCancel : BasicDataOutcome::Stay;
}

bool BasicData::move(PagingKey key) {
    // Saved before the year cursor moves, while both rows still belong to the same pupil. If the
    // save fails, the cursor stays and the user can correct the entry.
    if (pending() && !save()) return false;
    core::TableComponent &y = year();
    // Nothing to move to counts as success.
    if (!y.isOpen() || y.isEmpty()) return true;
    switch (key) {
    case PagingKey::First: y.first(); break;
    case PagingKey::Prior: y.prev(); break;
    case PagingKey::Next: y.next(); break;
    case PagingKey::Last: y.last(); break;
    }
    // The pupils table is still limited to the previous pupil and has to be scoped to the new row.
    showPupil();
    return true;
}

bool BasicData::closeQuery() {
    if (!pending()) return true;
    switch (ui_.ask(ui::MessageKind::Confirmation, kSaveBeforeClosing,
                    ui::Button::Yes | ui::Button::No | ui::Button::Cancel)) {
    // A failed save returns false, which keeps the window open with the entries in it. Cancel does
    // the same without trying to save.
    case ui::Button::Yes: return save();
    case ui::Button::No: abandon(); return true;
    default: return false;
    }
}

}  // namespace tarlo::pupils
