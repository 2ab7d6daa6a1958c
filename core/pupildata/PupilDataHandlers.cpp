/*
 * Attaches the checks, the audit and the cursor following to the pupil tables' events, so a post
 * or scroll made anywhere runs them. A post goes through the checks for the window named in
 * editing_, then the audit's preparation, and after the write the audit is told that it succeeded;
 * a failed check shows its message and throws PostAbandoned out of the before-post event.
 * Scrolling taMinus0 moves the earlier year tables to the same pupil, and scrolling taMinus0Edit
 * moves the register. The editing context must therefore be set before the edit is posted, and the
 * handlers must not outlive the tables or the audit they refer to.
 */
#include "core/pupildata/PupilDataHandlers.h"

#include <cmath>

#include "core/AppContext.h"
#include "core/modules/TableAccess.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CursorRecord.h"
#include "core/pupildata/PupilIds.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"
#include "core/modules/PupilKey.h"

namespace tarlo::core {

namespace {

constexpr const char *kRecordLocked = "Record is locked by another user.";

// The reader holds a reference to the cursor, so it sees the values of the record as it stands at
// each call and must not be kept longer than the table.
FieldReader readerOf(const dbf::Cursor &table) {
    return [&table](std::string_view field) { return table.field(field); };
}

bool editing(const dbf::Cursor &table) {
    return table.state() == dbf::CursorState::Edit || table.state() == dbf::CursorState::Insert;
}

// Whether a record of the register other than `pupilId` has `key` in `tag` (and, when given,
// belongs to `school`). The lookup cursor is opened for the test when it is closed.
bool otherPupilHas(TableComponent &lookup, std::string_view tag, std::string_view key, double pupilId,
                   const std::string *school = nullptr) {
    OpenedTable open(lookup);
    bool found = false;
    lookup.setOrder(tag);
    // The whole key: a scope on "12" alone would take in "1234".
    std::string whole(key);
    // The tag's name doubles as the name of its field, whose width gives the length of a full key.
    const auto width =
        static_cast<std::size_t>(lookup.fields()[static_cast<std::size_t>(lookup.fieldIndex(tag))].width);
    // With a width of 4, "12" becomes "12" and two blanks, which no longer takes in "1234".
    if (whole.size() < width) whole.append(width - whole.size(), ' ');
    lookup.setScope(whole, whole);
    for (lookup.first(); !lookup.eof() && !found; lookup.next()) {
        // The pupil's own stored record does not count, so an edit that leaves the UPN alone does
        // not clash with itself. The search goes on, as another pupil may share the key.
        if (lookup.field("PUPIL_ID").asNumber() == pupilId) continue;
        found = !school || fieldText(lookup.field("SCHOOL_NUM")) == *school;
    }
    // The lookup cursor is shared with typedUpns, whose seek would miss records if this scope
    // stayed on.
    lookup.clearScope();
    return found;
}

}  // namespace

PupilDataHandlerParts pupilDataHandlerParts(AppContext &ctx) {
    return {ctx.dmPupilData, ctx.years, ctx.audit, ctx.aspects, ctx.settings};
}

// An empty clock falls back to the local day, so today() can call clock_ without a test; tests or
// callers may pass a fixed day instead.
PupilDataHandlers::PupilDataHandlers(PupilDataHandlerParts parts, ui::UserInterface &ui, YearTableAudit *audit,
                                     DayClock clock)
    : parts_(parts), ui_(ui), audit_(audit), clock_(clock ? std::move(clock) : DayClock(localDayNumberNow)) {
    bind();
    // Every earlier slot follows the current pupil from the start, whatever the effective year.
    TableComponent &master = parts_.dmPupilData.taMinus0;
    // Starts at 1 because slot 0 is the current year, which the others follow.
    for (int slot = 1; slot < kSlotCount; ++slot)
        parts_.dmPupilData.taMinus(slot).setMaster(master, "PUPIL_ID", "PUPIL_ID");
    parts_.dmPupilData.taGcse.setMaster(master, "PUPIL_ID", "PUPIL_ID");
    RestorePupilDetailLinks({parts_.dmPupilData, parts_.years, parts_.audit});
}

// The bound lambdas capture this, so they have to go before the object does.
PupilDataHandlers::~PupilDataHandlers() { unbind(); }

// The old context is copied before the new one replaces it. Nested scopes must end in reverse
// order, and a setEditingContext made inside a scope is undone when the scope ends.
PupilDataHandlers::EditingScope::EditingScope(PupilDataHandlers &handlers, EditingContext context)
    : handlers_(handlers), previous_(handlers.editing_) {
    handlers_.editing_ = std::move(context);
}

PupilDataHandlers::EditingScope::~EditingScope() { handlers_.editing_ = std::move(previous_); }

void PupilDataHandlers::bind() {
    TdmPupilData &pd = parts_.dmPupilData;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // The lambdas capture the component itself because the events pass only a dbf::Cursor,
        // while the handlers need the slot and compare addresses.
        TableComponent &t = pd.taMinus(slot);
        auto &ev = t.events();
        ev.beforeEdit = [this, &t](dbf::Cursor &) { taMinusBeforeEdit(t); };
        ev.beforePost = [this, &t](dbf::Cursor &) { taMinusBeforePost(t); };
        ev.afterPost = [this, &t](dbf::Cursor &) { taMinusAfterPost(t); };
        ev.afterCancel = [this, &t](dbf::Cursor &) {
            if (audit_) audit_->editCancelled(t);
        };
    }
    TableComponent &current = pd.taMinus0;
    current.events().afterScroll = [this, &current](dbf::Cursor &) { taMinus0AfterScroll(current); };
    current.events().afterClose = [this, &current](dbf::Cursor &) { YearDataSetAfterClose(current); };

    // The edit cursor shares the before-edit and after-post handlers with the year slots, but has
    // its own before-post: it is checked by the basic-data rules, not those of the per-pupil
    // window.
    TableComponent &edit = pd.taMinus0Edit;
    auto &ev = edit.events();
    ev.beforeEdit = [this, &edit](dbf::Cursor &) { taMinusBeforeEdit(edit); };
    ev.beforePost = [this, &edit](dbf::Cursor &) { taMinus0EditBeforePost(edit); };
    ev.afterPost = [this, &edit](dbf::Cursor &) { taMinusAfterPost(edit); };
    ev.afterCancel = [this, &edit](dbf::Cursor &) {
        if (audit_) audit_->editCancelled(edit);
    };
    ev.afterScroll = [this, &edit](dbf::Cursor &) { taMinus0EditAfterScroll(edit); };

    TableComponent &pupils = pd.taPupils;
    pupils.events().beforePost = [this, &pupils](dbf::Cursor &) { taPupilsBeforePost(pupils); };
}

// Clears exactly the events that bind sets; one added there has to be added here too, or it would
// call into a destroyed object.
void PupilDataHandlers::unbind() {
    TdmPupilData &pd = parts_.dmPupilData;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        auto &ev = pd.taMinus(slot).events();
        ev.beforeEdit = nullptr;
        ev.beforePost = nullptr;
        ev.afterPost = nullptr;
        ev.afterCancel = nullptr;
    }
    pd.taMinus0.events().afterScroll = nullptr;
    pd.taMinus0.events().afterClose = nullptr;
    auto &ev = pd.taMinus0Edit.events();
    ev.beforeEdit = nullptr;
    ev.beforePost = nullptr;
    ev.afterPost = nullptr;
    ev.afterCancel = nullptr;
    ev.afterScroll = nullptr;
    pd.taPupils.events().beforePost = nullptr;
}

dbf::Date PupilDataHandlers::today() const { return dateOfDayNumber(clock_()); }

// The message comes before the focus moves, and the exception last, since it is what stops the
// post. Callers can rely on this not returning.
void PupilDataHandlers::refuse(const CheckFailure &failure) {
    ui_.inform(ui::MessageKind::Error, failure.message, editing_.helpContext);
    if (editing_.focus) editing_.focus(failure.field);
    throw PostAbandoned(failure.message);
}

bool PupilDataHandlers::BeginEdit(dbf::Cursor &table) {
    // The lock can be tested beforehand only on a record being browsed; in the other cases edit()
    // itself decides.
    if (table.isOpen() && table.state() == dbf::CursorState::Browse && !table.isEmpty() &&
        table.isRecordLockedByOther()) {
        ui_.inform(ui::MessageKind::Warning, kRecordLocked);
        return false;
    }
    try {
        table.edit();
    } catch (const dbf::DbfError &e) {
        // Another user took the lock between the test and the edit.
        if (e.code() != dbf::ErrorCode::Locked) throw;
        ui_.inform(ui::MessageKind::Warning, kRecordLocked);
        return false;
    }
    return true;
}

// The register validates typed UPNs against their mask exactly when the school has no
// information system: nothing else checks them then, as they are typed in by hand. A value is
// typed when it is new or differs from the stored one; the former UPN a new UPN leaves behind
// (the stored UPN) was not.
UpnMasks PupilDataHandlers::typedUpns(const TableComponent &table) {
    UpnMasks masks;
    // With both masks off, checkPupilRecord still tests the length of the UPNs.
    if (!parts_.settings.MisNone) return masks;
    if (table.state() == dbf::CursorState::Insert) return {true, true};
    TableComponent &lookup = parts_.dmPupilData.taPupilsLookupLists;
    OpenedTable open(lookup);
    lookup.setOrder("PUPIL_ID");
    // No stored record means nothing to compare with, so both values count as typed.
    if (!lookup.seek(pupilKey(table.field("PUPIL_ID").asNumber()))) return {true, true};
    const std::string storedUpn = fieldText(lookup.field("UPN"));
    const std::string storedFormer = fieldText(lookup.field("FORMER_UPN"));
    const std::string former = fieldText(table.field("FORMER_UPN"));
    // If the stored UPN is X and the user enters Y, with X moved to the former UPN, then upn is
    // true and formerUpn is false: X differs from the stored former UPN but equals the stored UPN.
    masks.upn = fieldText(table.field("UPN")) != storedUpn;
    masks.formerUpn = former != storedFormer && former != storedUpn;
    return masks;
}

// Both callbacks keep a reference to the lookup table and open it only when called, so building
// them costs no table access.
PupilUniqueness PupilDataHandlers::uniqueness() {
    TableComponent &lookup = parts_.dmPupilData.taPupilsLookupLists;
    PupilUniqueness u;
    u.upnTaken = [&lookup](std::string_view upn, double pupilId) { return otherPupilHas(lookup, "UPN", upn, pupilId); };
    u.adnoTaken = [&lookup](std::string_view adno, std::string_view school, double pupilId) {
        // Admission numbers are the school's own: another school's pupil may have the same one.
        const std::string schoolNumber(school);
        return otherPupilHas(lookup, "ADNO", adno, pupilId, &schoolNumber);
    };
    return u;
}

// Used for the register's post and the year record's own post, so both apply the same rules.
// Without an ncYear callback the text is empty and the check refuses the record.
std::optional<CheckFailure> PupilDataHandlers::basicDataYearChecks(TableComponent &year) const {
    return checkBasicDataYearRecord(readerOf(year), editing_.ncYear ? editing_.ncYear() : std::string(),
                                    parts_.aspects.OtherNeedCodes);
}

void PupilDataHandlers::taPupilsBeforePost(TableComponent &table) {
    if (editing_.window != EditingWindow::BasicData) return;
    if (auto failure = checkPupilRecord(readerOf(table), editing_.mode, today(), uniqueness(), typedUpns(table)))
        refuse(*failure);
    if (editing_.mode == kEditUpnMode) return;
    // The year record is checked before the pupil is written, so that a fault in it does not leave
    // a pupil posted without a valid year record.
    TableComponent &year = parts_.dmPupilData.taMinus0Edit;
    if (year.isOpen() && editing(year))
        if (auto failure = basicDataYearChecks(year)) refuse(*failure);
    // The number is drawn only after every check has passed, so a refused post uses none up. Both
    // new records get the same number, which is what links them.
    if (table.state() == dbf::CursorState::Insert && year.isOpen() && year.state() == dbf::CursorState::Insert) {
        int id = 0;
        // Thrown directly rather than through refuse, because AllocatePupilId has already shown
        // its message.
        if (!AllocatePupilId(parts_.dmPupilData, ui_, id)) throw PostAbandoned("No pupil number could be allocated");
        CursorRecord(table).set(fields::Pupils::PUPIL_ID, id);
        CursorRecord(year).set(fields::Year::PUPIL_ID, id);
    }
}

// The checks run before the audit, so a refused record leaves no audit rows prepared.
void PupilDataHandlers::taMinus0EditBeforePost(TableComponent &table) {
    if (editing_.window == EditingWindow::BasicData)
        if (auto failure = basicDataYearChecks(table)) refuse(*failure);
    if (audit_) audit_->AuditBeforePost(table, 0);
}

void PupilDataHandlers::taMinusBeforeEdit(TableComponent &table) {
    // The record-lock test is the engine's: edit() takes the record's lock before this runs and
    // refuses with "Record is locked by another user." (BeginEdit tells the user).
    if (audit_) audit_->captureOldValues(table, table.slot());
}

void PupilDataHandlers::taMinusBeforePost(TableComponent &table) {
    // Only the current year is checked, and only from the per-pupil window; earlier years and
    // other windows go straight to the audit.
    if (table.slot() == 0 && editing_.window == EditingWindow::PupilWindow)
        if (auto failure = checkPupilWindowYearRecord(readerOf(table), parts_.aspects.OtherNeedCodes)) refuse(*failure);
    if (audit_) audit_->AuditBeforePost(table, table.slot());
}

void PupilDataHandlers::taMinusAfterPost(TableComponent &table) {
    if (!audit_) return;
    audit_->postSucceeded(table, table.slot());
    // taMinus0Edit shares this handler, so the address tells the two apart.
    if (&table == &parts_.dmPupilData.taMinus0) audit_->currentYearPosted(table);
}

void PupilDataHandlers::taMinus0AfterScroll(TableComponent &table) {
    // An empty current year gives the key for pupil 0 rather than leaving the previous pupil's
    // scope in place.
    if (parts_.audit.CurrentAuditMethod != AUD_Undefined) {
        // Tables linked to taMinus0 have followed it already; the others are scoped here.
        const std::string key = core::pupilKey(table.isEmpty() ? 0.0 : table.field("PUPIL_ID").asNumber());
        const int count = yearTableCount(parts_.years, parts_.audit);
        auto scope = [&](TableComponent &t) {
            if (!t.isOpen() || t.master() == &table) return;
            // A scope applies to the active order, so the order has to be right first.
            if (t.order() != "PUPIL_ID") t.setOrder("PUPIL_ID");
            t.setScope(key, key);
        };
        for (int slot = 1; slot <= count; ++slot) scope(parts_.dmPupilData.taMinus(slot));
        scope(parts_.dmPupilData.taGcse);
    }
    // Told last, when the other tables already stand on the new pupil, and told even if no audit
    // method is set.
    if (pupilWindow_) pupilWindow_->currentPupilChanged(table);
}

void PupilDataHandlers::taMinus0EditAfterScroll(TableComponent &table) {
    TableComponent &pupils = parts_.dmPupilData.taPupils;
    // A record being inserted has no pupil number to follow yet, so the register keeps its scope;
    // so does an empty table.
    if (editing_.window != EditingWindow::BasicData || !pupils.isOpen() || table.state() == dbf::CursorState::Insert ||
        table.isEmpty())
        return;
    const std::string key = core::pupilKey(table.field("PUPIL_ID").asNumber());
    if (pupils.order() != "PUPIL_ID") pupils.setOrder("PUPIL_ID");
    pupils.setScope(key, key);
}

void PupilDataHandlers::YearDataSetAfterClose(TableComponent &) { parts_.dmPupilData.taPupils.close(); }

}  // namespace tarlo::core
