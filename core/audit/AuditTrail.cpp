/*
 * Records in the history tables how an edit changed a pupil's needs, results and targets, and
 * under which audit method. For one table the calls come in order: captureOldValues when the edit
 * starts, AuditBeforePost before the post, which compares and prepares rows without writing them,
 * then postSucceeded, which writes them, or editCancelled, which drops them. Between calls the
 * state is kept per table component in captured_ and prepared_. Beside this path, saving a
 * current-year record can carry results back to last year, and markTargetsVerified confirms a
 * record's targets in one go.
 */
#include "core/audit/AuditTrail.h"

#include <algorithm>
#include <cmath>

#include "core/AppContext.h"
#include "core/modules/TableAccess.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/store/Schema.h"
#include "core/modules/CursorRecord.h"
#include "core/pupildata/AuditMethods.h"
#include "core/modules/PupilKey.h"

namespace tarlo::core {

namespace {

constexpr auto kAspects = static_cast<std::size_t>(kAspectCount);
const std::vector<std::string> kNeedFields = {"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"};
// Empty lists with static lifetime, so that the prepared-row getters can return a reference when a
// table has nothing prepared.
const std::vector<HistoryRow> kNoHistory;
const std::vector<NeedsHistoryRow> kNoNeedsHistory;

// Rounds rather than truncates, so a code stored as 2.9999 in floating point still reads as 3.
int levelCode(const dbf::Cursor &table, const std::string &field) {
    return static_cast<int>(std::lround(table.field(field).asNumber()));
}

// A field by its position when the table has it; else by its name, which fails naming the field.
dbf::Value fieldAt(const dbf::Cursor &table, int index, std::string_view name, std::string_view suffix = {}) {
    if (index >= 0) return table.field(index);
    return table.field(std::string(name) + std::string(suffix));
}

int levelCodeAt(const dbf::Cursor &table, int index, std::string_view name, std::string_view suffix = {}) {
    return static_cast<int>(std::lround(fieldAt(table, index, name, suffix).asNumber()));
}

// The schema's field at `index` is name + suffix, ignoring case.
bool fieldIsNamed(const dbf::store::Schema &schema, int index, std::string_view name, std::string_view suffix = {}) {
    if (index < 0 || index >= schema.fieldCount()) return false;
    const std::string_view stored = schema.field(index).name;
    // The total length is compared first; that keeps the second substr within the stored name and
    // stops a longer name from matching by its beginning.
    return stored.size() == name.size() + suffix.size() && equalsAsciiNoCase(stored.substr(0, name.size()), name) &&
           equalsAsciiNoCase(stored.substr(name.size()), suffix);
}

// The width sets both how far a name is padded inside a search key and whether a name fits the
// field at all.
int fieldWidth(const dbf::Cursor &table, std::string_view field) {
    return table.fields()[static_cast<std::size_t>(table.fieldIndex(field))].width;
}

}  // namespace

// What differs between the current-year (_T1) and year-ahead (_T2) targets.
struct AuditTrail::TargetKind {
    // The pointers to members let prepareTargets serve both kinds with one body: each says which
    // array of the captured values, the edit capture, the prepared rows or the field positions
    // belongs to this kind. The flags on and methodFlag must both be true for anything to be
    // recorded.
    int kind;
    const char *suffix;
    const char *verifiedField;
    bool on;
    bool methodFlag;
    const PerAspect<bool> &imported;
    PerAspect<int> Captured::*old;
    PerAspect<bool> EditCapture::*autoFlags;
    std::optional<PerAspect<bool>> Prepared::*sessionFlags;
    PerAspect<int> AuditedFields::*fields;
};

// The searches below build their keys for one particular order, so callers come through here
// before they seek or write. The table stays open afterwards.
void openHistory(TableComponent &history, std::string_view order) {
    if (!history.isOpen()) history.open();
    if (history.order() != order) history.setOrder(order);
}

// Appends one history row per item as one update of the table's indexes: all of them or, when one
// fails, none (those already added are marked deleted), and the row that failed is not left
// half-made in the component for the next write.
template <class Row, class Fill>
void appendAsOneUpdate(TableComponent &history, const std::vector<Row> &rows, Fill fill) {
    dbf::AppendBatch batch(history);
    try {
        for (const Row &row : rows) {
            history.append();
            CursorRecord record(history);
            fill(record, row);
            history.post();
        }
        batch.commit();
    } catch (...) {
        // The state is tested because a failure in commit, or in append before a row exists,
        // leaves no unfinished row to cancel.
        if (history.state() == dbf::CursorState::Insert) history.cancel();
        throw;
    }
}

// Finds the newest row of the pupil and field, as the order lists newer rows first. The name is
// padded to the full SUBJECT width so that "READ" cannot match the rows of "READ_T1". No row at
// all gives nullopt, which callers tell apart from any method.
std::optional<int> latestHistoryMethod(dbf::Cursor &history, double pupilId, std::string_view field) {
    const auto width = static_cast<std::size_t>(fieldWidth(history, "SUBJECT"));
    if (!history.seek(core::pupilKey(pupilId) + padRight(field, width), dbf::SeekMode::Partial)) return std::nullopt;
    return static_cast<int>(std::lround(history.field("METHOD_ID").asNumber()));
}

bool anyHistoryMethodOtherThan(dbf::Cursor &history, double pupilId, std::string_view field,
                               std::initializer_list<int> methods) {
    const std::string key = core::pupilKey(pupilId) + padRight(field, static_cast<std::size_t>(fieldWidth(history, "SUBJECT")));
    for (bool on = history.seek(key, dbf::SeekMode::Partial); on; on = history.next()) {
        // The rows of one pupil and field stand together in the order, so the first key with
        // another beginning ends the search.
        if (history.keyValue(history.order()).compare(0, key.size(), key) != 0) break;
        const int method = static_cast<int>(std::lround(history.field("METHOD_ID").asNumber()));
        if (std::find(methods.begin(), methods.end(), method) == methods.end()) return true;
    }
    return false;
}

// With rows listed newest first as conversion, manual edit, the answer is the manual edit. If the
// newest row is not a conversion, its own method is returned, and a conversion with no older row
// of the same field gives nullopt.
std::optional<int> settingHistoryMethod(dbf::Cursor &history, double pupilId, std::string_view field,
                                        int conversionMethod) {
    const std::optional<int> latest = latestHistoryMethod(history, pupilId, field);
    if (!latest || *latest != conversionMethod) return latest;
    // A conversion only restates the value in another scheme: the row before it says who set it.
    const std::string key = history.keyValue(history.order());
    if (!history.next()) return std::nullopt;
    const std::string next = history.keyValue(history.order());
    // Only the pupil and subject parts are compared; the rest of the key differs between two rows
    // of the same field.
    const std::size_t width = core::pupilKey(pupilId).size() + static_cast<std::size_t>(fieldWidth(history, "SUBJECT"));
    if (next.compare(0, width, key, 0, width) != 0) return std::nullopt;
    return static_cast<int>(std::lround(history.field("METHOD_ID").asNumber()));
}

// An empty clock is replaced by the local time, so clock_ can be called without a check.
AuditTrail::AuditTrail(AuditTrailParts parts, DayClock clock)
    : parts_(parts), clock_(clock ? std::move(clock) : DayClock(localDayNumberNow)), session_(capture_) {}

AuditTrail::AuditTrail(AppContext &ctx, DayClock clock)
    : AuditTrail(AuditTrailParts{ctx.dmPupilData, ctx.dmAudit, ctx.audit, ctx.user, ctx.computer, ctx.aspects,
                                 ctx.targets, ctx.years},
                 std::move(clock)) {}

// The configured names count only when there are exactly three, as in the default list; the arrays
// of old values and positions are indexed by need and rely on that number.
const std::vector<std::string> &AuditTrail::needFields() const {
    return parts_.audit.NeedFieldNames.size() == kNeedFields.size() ? parts_.audit.NeedFieldNames : kNeedFields;
}

// Finds the positions of the audited fields once per table component and keeps them, so that
// comparing a record needs no search by name. They are looked up again when the schema or one of
// the name lists has changed. With the aspect lists not loaded, only the needs are resolved.
const AuditTrail::AuditedFields &AuditTrail::auditedFields(const TableComponent &table) {
    const dbf::store::Schema &schema = table.schema();
    const std::vector<std::string> &results = parts_.aspects.AspectResultFields;
    const std::vector<std::string> &prefixes = parts_.aspects.AspectTargetPrefixes;
    const std::vector<std::string> &needs = needFields();
    const bool aspects = results.size() == kAspects && prefixes.size() == kAspects;
    AuditedFields &f = fields_[&table];
    auto stillFits = [&] {
        if (f.schema != &schema || f.resultNames != results || f.targetPrefixes != prefixes || f.needNames != needs)
            return false;
        // A table opened again may have its schema where the last one was: its fields say.
        for (std::size_t k = 0; k < needs.size(); ++k)
            if (!fieldIsNamed(schema, f.needs[k], needs[k])) return false;
        if (aspects)
            for (std::size_t i = 0; i < kAspects; ++i)
                if (!fieldIsNamed(schema, f.results[i], results[i]) ||
                    !fieldIsNamed(schema, f.targets1[i], prefixes[i], "_T1") ||
                    !fieldIsNamed(schema, f.targets2[i], prefixes[i], "_T2"))
                    return false;
        return true;
    };
    if (stillFits()) return f;
    f.schema = &schema;
    f.resultNames = results;
    f.targetPrefixes = prefixes;
    f.needNames = needs;
    // A name that is not found keeps a negative position. fieldAt then asks by name, so the error
    // names the field, and stillFits stays false, so the next call looks again.
    for (std::size_t k = 0; k < needs.size(); ++k) f.needs[k] = schema.indexOf(needs[k]);
    if (aspects)
        for (std::size_t i = 0; i < kAspects; ++i) {
            f.results[i] = schema.indexOf(results[i]);
            f.targets1[i] = schema.indexOf(prefixes[i] + "_T1");
            f.targets2[i] = schema.indexOf(prefixes[i] + "_T2");
        }
    return f;
}

// The loops over aspects index both lists up to kAspects without checks of their own, so methods
// that compare levels call this first.
void AuditTrail::requireAspects() const {
    if (parts_.aspects.AspectResultFields.size() != kAspects || parts_.aspects.AspectTargetPrefixes.size() != kAspects)
        throw dbf::DbfError(dbf::ErrorCode::State,
                            "The audit trail cannot compare results and targets: the aspect list is not loaded");
}

// Must run when the edit starts, while the record still holds its stored values. Slot 0 is the
// current year and the only one whose needs are audited; slot 1 is last year.
void AuditTrail::captureOldValues(TableComponent &table, int slot) {
    Captured c;
    const AuditedFields &f = auditedFields(table);
    if (slot == 0)
        for (std::size_t k = 0; k < f.needNames.size(); ++k)
            c.needs[k] = trimmedRight(fieldAt(table, f.needs[k], f.needNames[k]).asText());
    if (parts_.aspects.AspectResultFields.size() == kAspects &&
        parts_.aspects.AspectTargetPrefixes.size() == kAspects) {
        const auto s = static_cast<std::size_t>(slot);
        // Stays false when the aspect lists are not loaded, so that AuditBeforePost can refuse to
        // compare with values that were never read.
        c.levels = true;
        for (std::size_t i = 0; i < kAspects; ++i) {
            c.results[i] = levelCodeAt(table, f.results[i], f.resultNames[i]);
            c.targets1[i] = levelCodeAt(table, f.targets1[i], f.targetPrefixes[i], "_T1");
            c.targets2[i] = levelCodeAt(table, f.targets2[i], f.targetPrefixes[i], "_T2");
            capture_.OldResultValues[i][s] = c.results[i];
            capture_.OldTarget1Values[i][s] = c.targets1[i];
            capture_.OldTarget2Values[i][s] = c.targets2[i];
        }
    }
    if (slot == 0) capture_.OldNeedValues = c.needs;
    captured_[&table] = std::move(c);
    // Rows prepared during an earlier edit were compared with other old values and must not be
    // written after this one.
    prepared_.erase(&table);
}

// Runs before the post for two reasons: an error thrown here stops the record from being saved
// without its history, and prepareTargets may still set the verified field in the same record. It
// writes no history itself.
void AuditTrail::AuditBeforePost(TableComponent &table, int slot) {
    prepared_.erase(&table);
    if (table.state() != dbf::CursorState::Edit) return;  // a new record has no history yet
    const int m = parts_.audit.CurrentAuditMethod;
    const bool needs = slot == 0 && methodFlag(parts_.audit.MethodNeedsFlags, m);
    const bool results = methodFlag(parts_.audit.MethodResultsFlags, m);
    const bool targets1 = methodFlag(parts_.audit.MethodTargets1Flags, m);
    const bool targets2 = methodFlag(parts_.audit.MethodTargets2Flags, m);
    // A method that records nothing leaves before the captured values are required, so such a post
    // works without a capture.
    if (!needs && !results && !targets1 && !targets2) return;
    const auto found = captured_.find(&table);
    if (found == captured_.end())
        throw dbf::DbfError(dbf::ErrorCode::State,
                            "The audit of table " + table.name() + " has no values from the start of its edit");
    const Captured &old = found->second;
    const double pupilId = table.field("PUPIL_ID").asNumber();

    const AuditedFields &f = auditedFields(table);
    Prepared p;
    p.slot = slot;
    if (needs) {
        TableComponent &history = parts_.dmAudit.taTarloNeedsHistoryMinus(0);
        openHistory(history, "PUPNEEDDAT");
        const auto needWidth = static_cast<std::size_t>(fieldWidth(history, "NEED"));
        const std::vector<std::string> &fields = f.needNames;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            // Trimmed in the same way as the captured text, so that padding alone never counts as
            // a change.
            const std::string now = trimmedRight(fieldAt(table, f.needs[k], fields[k]).asText());
            if (now == old.needs[k]) continue;
            // The name is checked now because after the post the change would already be saved
            // when its history row failed.
            if (fields[k].size() > needWidth)
                throw dbf::DbfError(dbf::ErrorCode::InvalidValue,
                                    "Field NEED of " + history.name() + " cannot hold the name " + fields[k]);
            p.needs.push_back({pupilId, fields[k], old.needs[k], now, m});
        }
    }
    if (results || targets1 || targets2) {
        requireAspects();
        if (!old.levels)
            throw dbf::DbfError(dbf::ErrorCode::State, "The audit of table " + table.name() +
                                                           " has no results and targets from the start of its edit");
        TableComponent &history = parts_.dmAudit.taHistoryMinus(slot);
        openHistory(history, "PUPSUBDATM");
        // Rows go in aspect order, a result before its targets, as the history window lists them.
        Rows rows{};
        if (results) {
            const bool logImport = methodFlag(parts_.audit.MethodLogImportFlags, m);
            for (std::size_t i = 0; i < kAspects; ++i) {
                const std::string &field = f.resultNames[i];
                const int now = levelCodeAt(table, f.results[i], field);
                // An import that is logged gets a row even when the value stays the same: a result
                // of 4 imported over a 4 is recorded as 4 to 4.
                if (now != old.results[i] || (logImport && capture_.ImportedResultAspects[i]))
                    rows[i].push_back({pupilId, field, old.results[i], now, m});
            }
        }
        prepareTargets({1, "_T1", "TGT1_VERFD", parts_.targets.CurrentTargetsOn, targets1,
                        capture_.ImportedTarget1Aspects, &Captured::targets1, &EditCapture::AutoTargetFlags1,
                        &Prepared::sessionFlags1, &AuditedFields::targets1},
                       table, slot, old, rows, p);
        prepareTargets({2, "_T2", "TGT2_VERFD", parts_.targets.YearAheadTargetsOn, targets2,
                        capture_.ImportedTarget2Aspects, &Captured::targets2, &EditCapture::AutoTargetFlags2,
                        &Prepared::sessionFlags2, &AuditedFields::targets2},
                       table, slot, old, rows, p);
        // Joins the rows aspect by aspect: the result, _T1 and _T2 of the first aspect, then those
        // of the second, and so on.
        for (auto &aspectRows : rows) p.history.insert(p.history.end(), aspectRows.begin(), aspectRows.end());
        const auto subjectWidth = static_cast<std::size_t>(fieldWidth(history, "SUBJECT"));
        for (const HistoryRow &row : p.history)
            if (row.subject.size() > subjectWidth)
                throw dbf::DbfError(dbf::ErrorCode::InvalidValue,
                                    "Field SUBJECT of " + history.name() + " cannot hold the name " + row.subject);
    }
    // Stored last, and the old entry was erased at the start, so an exception on the way leaves
    // nothing for postSucceeded to write.
    prepared_[&table] = std::move(p);
}

// Adds the rows for changed targets, and for unchanged ones that are confirmed or generated again,
// then works out whether the record still has unverified targets. That second part applies to slot
// 0 alone.
void AuditTrail::prepareTargets(const TargetKind &kind, TableComponent &table, int slot, const Captured &old,
                                Rows &rows, Prepared &out) {
    if (!kind.on || !kind.methodFlag) return;
    const int m = parts_.audit.CurrentAuditMethod;
    const int autoTargets = auditMethodId(parts_.audit, "AUD_AutoTargets");
    const int manualEdit = auditMethodId(parts_.audit, "AUD_ManualEdit");
    const int verified = auditMethodId(parts_.audit, "AUD_TargetsVerified");
    const bool logImport = methodFlag(parts_.audit.MethodLogImportFlags, m);
    const double pupilId = table.field("PUPIL_ID").asNumber();
    const PerAspect<int> &oldValues = old.*kind.old;

    // Which targets are unverified automatic ones: the target session knows for the pupil it
    // shows; for any other pupil (an import, a bulk writer) History says, read only when needed.
    // A record whose targets of the kind are verified has none, whatever its newest History rows
    // say: a generation that posts past them unchanged has changed nothing to record.
    const bool sessionPupil = slot == 0 && session_.showsPupil(pupilId);
    // Empty means that nobody has looked yet, which differs from a set of flags that are all
    // false; the History search is put off until the answer matters.
    std::optional<PerAspect<bool>> unverified;
    if (sessionPupil)
        unverified = capture_.*kind.autoFlags;
    else if (slot == 0 && m == autoTargets && !table.field(kind.verifiedField).asLogical())
        unverified = storedAutoTargets(kind, pupilId, oldValues);
    // An aspect without a value here was not touched by this edit and keeps the flag it had.
    PerAspect<std::optional<bool>> nowUnverified{};

    const AuditedFields &f = auditedFields(table);
    bool written = false;
    for (std::size_t i = 0; i < kAspects; ++i) {
        const std::string &prefix = f.targetPrefixes[i];
        const int now = levelCodeAt(table, (f.*kind.fields)[i], prefix, kind.suffix);
        if (now != oldValues[i] || (logImport && kind.imported[i])) {
            if (slot == 0) {
                written = true;
                // A target set by any method but the generation counts as verified.
                nowUnverified[i] = m == autoTargets && now > 0;
            }
            rows[i].push_back({pupilId, prefix + kind.suffix, oldValues[i], now, m});
        } else if (unverified && (*unverified)[i] &&
                   ((m == manualEdit && sessionPupil && session_.isPending(kind.kind, static_cast<int>(i))) ||
                    m == autoTargets)) {
            // The value is unchanged but its standing is not. If a generated 5 is pending and the
            // user saves it by a manual edit, the row reads 5 to 5 under AUD_TargetsVerified and
            // the flag is cleared. If the generation arrives at 5 again, the row names
            // AUD_AutoTargets and the flag stays.
            written = true;
            const bool byUser = m != autoTargets;
            if (byUser) nowUnverified[i] = false;
            rows[i].push_back({pupilId, prefix + kind.suffix, now, now, byUser ? verified : autoTargets});
        }
    }
    if (slot != 0 || !written) return;
    const bool recordVerified = table.field(kind.verifiedField).asLogical();
    // The record is already marked verified and no unverified flags were loaded, so there is
    // nothing to bring up to date.
    if (!unverified && recordVerified) return;
    // History does not yet hold the rows of this edit, so this gives the state before it; the loop
    // below then lays the changes over it.
    if (!unverified) unverified = storedAutoTargets(kind, pupilId, oldValues);
    for (std::size_t i = 0; i < kAspects; ++i)
        if (nowUnverified[i]) (*unverified)[i] = *nowUnverified[i];
    // Confirming the last open target verifies the whole record. With two generated targets open,
    // saving the first by hand leaves the field alone and saving the second sets it, in time for
    // the post that follows.
    if (!recordVerified && std::none_of(unverified->begin(), unverified->end(), [](bool b) { return b; }))
        table.setField(kind.verifiedField, dbf::Value::logical(true));
    // Kept with the prepared rows rather than given to the session now, because the post can still
    // fail.
    if (sessionPupil) out.*kind.sessionFlags = *unverified;
}

// A target counts as automatic when it has a value and its newest History row was made by the
// generation. The test for a value comes first and spares a search for empty targets; a target
// with no rows compares unequal and gives false.
PerAspect<bool> AuditTrail::storedAutoTargets(const TargetKind &kind, double pupilId, const PerAspect<int> &values) {
    PerAspect<bool> out{};
    const int autoTargets = auditMethodId(parts_.audit, "AUD_AutoTargets");
    if (autoTargets < 0) return out;
    TableComponent &history = parts_.dmAudit.taHistoryMinus(0);
    openHistory(history, "PUPSUBDATM");
    for (std::size_t i = 0; i < kAspects; ++i)
        out[i] =
            values[i] > 0 &&
            latestHistoryMethod(history, pupilId, parts_.aspects.AspectTargetPrefixes[i] + kind.suffix) == autoTargets;
    return out;
}

void AuditTrail::postSucceeded(TableComponent &table, int slot) {
    captured_.erase(&table);
    const auto found = prepared_.find(&table);
    if (found == prepared_.end()) return;
    // Taken out of the map before anything is written, so that a failure while writing cannot
    // leave the rows to be written a second time.
    const Prepared p = std::move(found->second);
    prepared_.erase(found);
    // Read once, so that the needs and the history rows of one save carry the same time.
    const double stamp = clock_();
    writeNeedsHistory(p.needs, stamp);
    if (!p.history.empty()) writeHistory(parts_.dmAudit.taHistoryMinus(p.slot), p.history, stamp);
    // The session learns the new flags only after the rows behind them have been written.
    if (p.sessionFlags1) session_.setUnverifiedFlags(1, *p.sessionFlags1);
    if (p.sessionFlags2) session_.setUnverifiedFlags(2, *p.sessionFlags2);
}

void AuditTrail::editCancelled(TableComponent &table) {
    captured_.erase(&table);
    prepared_.erase(&table);
}

// The reference points into the stored entry and is good only until the next capture, audit, post
// or cancel of this table.
const std::vector<HistoryRow> &AuditTrail::preparedHistory(const TableComponent &table) const {
    const auto found = prepared_.find(&table);
    return found == prepared_.end() ? kNoHistory : found->second.history;
}

const std::vector<NeedsHistoryRow> &AuditTrail::preparedNeedsHistory(const TableComponent &table) const {
    const auto found = prepared_.find(&table);
    return found == prepared_.end() ? kNoNeedsHistory : found->second.needs;
}

// The rows of one change go in as one update of the History index.
void AuditTrail::writeHistory(TableComponent &history, const std::vector<HistoryRow> &rows, double stamp) {
    openHistory(history, "PUPSUBDATM");
    appendAsOneUpdate(history, rows, [&](CursorRecord &record, const HistoryRow &row) {
        namespace H = fields::History;
        record.set(H::PUPIL_ID, row.pupilId);
        record.set(H::SUBJECT, row.subject);
        record.set(H::OLD_VALUE, row.oldValue);
        record.set(H::NEW_VALUE, row.newValue);
        record.set(H::TIMESTAMP, stamp);
        record.set(H::USER_ID, parts_.user.CurrentUserId);
        record.set(H::METHOD_ID, row.methodId);
        record.set(H::COMP_ID, parts_.computer.ComputerId);
    });
}

void AuditTrail::writeNeedsHistory(const std::vector<NeedsHistoryRow> &rows, double stamp) {
    if (rows.empty()) return;
    TableComponent &history = parts_.dmAudit.taTarloNeedsHistoryMinus(0);
    openHistory(history, "PUPNEEDDAT");
    appendAsOneUpdate(history, rows, [&](CursorRecord &record, const NeedsHistoryRow &row) {
        namespace N = fields::TarloNeedsHistory;
        record.set(N::PUPIL_ID, row.pupilId);
        record.set(N::NEED, row.need);
        record.set(N::OLD_VALUE, row.oldValue);
        record.set(N::NEW_VALUE, row.newValue);
        record.set(N::TIMESTAMP, stamp);
        record.set(N::USER_ID, parts_.user.CurrentUserId);
        record.set(N::METHOD_ID, row.methodId);
        record.set(N::COMP_ID, parts_.computer.ComputerId);
    });
}

// Called after a current-year record is saved; under methods with the baseline flag it offers the
// new results to last year's record as well. It does nothing unless the effective year is set and
// equals the system year.
void AuditTrail::currentYearPosted(TableComponent &taMinus0) {
    if (!methodFlag(parts_.audit.MethodBaselineFlags, parts_.audit.CurrentAuditMethod)) return;
    const int effective = parts_.years.EffectiveYear;
    if (effective == 0 || parts_.years.EffectiveYear != parts_.years.SystemYear) return;
    // Only in the autumn term: the academic year ending in E began in September of E-1.
    int year = 0, month = 0, day = 0;
    dateOfDayNumber(clock_()).toYmd(year, month, day);
    // For an effective year of 2025 this lets September to December 2024 through; in January 2025
    // the calendar year no longer equals 2024 and the carry-back ends.
    if (year != effective - 1 || month < 9) return;
    const int baseline = auditMethodId(parts_.audit, "AUD_Baseline");
    if (baseline < 0 || taMinus0.isEmpty()) return;
    requireAspects();

    TableComponent &last = parts_.dmPupilData.taMinus(1);
    OpenedTable open(last);
    try {
        EditGuard unfinished(last);
        // The baseline method is in force while last year's record is posted, and the method
        // before it returns at the end of the block.
        AuditMethodScope method(parts_.audit, baseline);
        carryBackBaseline(taMinus0, last);
    } catch (const dbf::DbfError &e) {
        // Another user editing last year's record keeps it as it is; the carry-back is made at
        // a later save.
        if (e.code() == dbf::ErrorCode::Locked) return;
        throw;
    }
}

// Copies results only into a record that belongs to the same pupil and has a blank SCHOOL_NUM, and
// there only into fields that are empty and have no History rows.
void AuditTrail::carryBackBaseline(TableComponent &current, TableComponent &last) {
    const double pupilId = current.field("PUPIL_ID").asNumber();
    // The linked detail shows the pupil already; an unlinked table is sought.
    if (last.master() != &current) {
        if (last.order() != "PUPIL_ID") last.setOrder("PUPIL_ID");
        if (!last.seek(core::pupilKey(pupilId))) return;
    }
    // Checked for the linked table too, since a detail table may be empty or stand on another
    // pupil.
    if (last.isEmpty() || last.field("PUPIL_ID").asNumber() != pupilId) return;
    std::string school = last.field("SCHOOL_NUM").asText();
    if (school.find_first_not_of(' ') != std::string::npos) return;

    TableComponent &history = parts_.dmAudit.taHistoryMinus(1);
    openHistory(history, "PUPSUBDATM");
    for (std::size_t i = 0; i < kAspects; ++i) {
        const std::string &field = parts_.aspects.AspectResultFields[i];
        const int now = levelCode(current, field);
        // A result of last year that anyone has ever written, even back to none, stays.
        if (now <= 0 || levelCode(last, field) != 0 || latestHistoryMethod(history, pupilId, field)) continue;
        // The edit starts with the first result to copy, so a record that needs nothing is neither
        // locked nor posted.
        if (last.state() != dbf::CursorState::Edit) last.edit();
        last.setField(field, dbf::Value::number(now));
    }
    if (last.state() == dbf::CursorState::Edit) last.post();
}

// Confirms the targets of one kind on the record the table stands on, leaving their values alone.
// An unknown kind is ignored without an error, while a missing audit method throws before the
// record is touched.
void AuditTrail::markTargetsVerified(dbf::Cursor &yearTable, int kind) {
    if (kind != kCurrentYearTargets && kind != kYearAheadTargets) return;
    requireAspects();
    const int verified = auditMethodId(parts_.audit, "AUD_TargetsVerified");
    if (verified < 0)
        throw dbf::DbfError(dbf::ErrorCode::State, "The audit method AUD_TargetsVerified is not in the method list");
    const std::string suffix = "_T" + std::to_string(kind);
    AuditMethodScope method(parts_.audit, verified);
    // Comes before the guard is made: if the edit cannot start, there is nothing for the guard to
    // undo.
    yearTable.edit();
    {
        EditGuard unfinished(yearTable);
        yearTable.setField(kind == kCurrentYearTargets ? "TGT1_VERFD" : "TGT2_VERFD", dbf::Value::logical(true));
        yearTable.post();
    }
    const double pupilId = yearTable.field("PUPIL_ID").asNumber();
    std::vector<HistoryRow> rows;
    for (const std::string &prefix : parts_.aspects.AspectTargetPrefixes) {
        // Each target with a value gets a row with the same code on both sides, such as 5 to 5;
        // empty targets get none.
        const int code = levelCode(yearTable, prefix + suffix);
        if (code > 0) rows.push_back({pupilId, prefix + suffix, code, code, verified});
    }
    // Written after the post, so a record that could not be saved leaves no rows claiming its
    // targets were verified.
    if (!rows.empty()) writeHistory(parts_.dmAudit.taHistoryMinus(0), rows, clock_());
}

// The returned function holds a pointer to this trail and must not be called after the trail is
// gone.
MarkTargetsVerified AuditTrail::targetVerifier() {
    return [this](dbf::Cursor &yearTable, int kind) { markTargetsVerified(yearTable, kind); };
}

}  // namespace tarlo::core
