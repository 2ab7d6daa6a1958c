/*
 * Drives the data entry page for one pupil's results and two sets of targets in a chosen year.
 * SetFrameYear picks the year's pupil table and history table and works out whether editing is
 * allowed; RefreshDataEntry then fills averages, auto-target marks, hints and evidence buttons
 * from the current record. Edits go through beginEdit and setCode into that record, and the
 * table's post and cancel events bring the hints up to date again. An entry number stands for a
 * kind and an aspect together, and the per-entry arrays are indexed by it. The audit service's
 * target session holds the marks for unverified and pending targets.
 */
#include "pupils/DataEntry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audithistory/AuditHistoryLogic.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmPupilData.h"
#include "core/audit/AuditTrail.h"
#include "core/audit/AutoTargets.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableComponent.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "core/ui/UserInterface.h"
#include "validation/ValidationChecks.h"

namespace tarlo::pupils {

namespace {

constexpr int kAspects = core::kAspectCount;
// The same count as kAspects in unsigned form, for loops that index the vectors and arrays without
// sign conversions.
constexpr std::size_t kA = static_cast<std::size_t>(core::kAspectCount);

// This array and kAverageCodes are indexed by the AverageGroup value, so their order must follow
// that enum. The stems build box names, while the codes are what recompute passes to the score
// calculation.
const char *const kAverageBoxStems[kAverageGroupCount] = {"LL", "MA", "SCI", "Core", "Found", "PS", "All"};
const char *const kAverageCodes[kAverageGroupCount] = {"LL", "MA", "SCI", "COR", "FND", "PS", "ALL"};
// Indexed by EntryKind: results carry no suffix, so the combos of one aspect are named like
// cbReading, cbReadingT1 and cbReadingT2.
const char *const kKindSuffix[3] = {"", "T1", "T2"};
const char *const kKindName[3] = {"Results", "Targets1", "Targets2"};

std::size_t at(EntryKind kind) { return static_cast<std::size_t>(kind); }

// "READING" -> "Reading", the spelling of the combo names.
std::string comboStem(const std::string &field) {
    // These names stay in capitals; the general rule below would turn "MFL" into "Mfl" and the
    // combo name would no longer match.
    static const std::map<std::string, std::string> special = {
        {"ICT", "ICT"}, {"MFL", "MFL"}, {"PE", "PE"}, {"PSHE", "PSHE"}, {"RE", "RE"}};
    if (auto it = special.find(field); it != special.end()) return it->second;
    std::string out = core::lowerAscii(field);
    if (!out.empty()) out[0] = core::upperAscii(out[0]);
    return out;
}

// Insert counts as editing as well as Edit, and a closed table counts as not editing, so callers
// need no separate check that it is open.
bool isEditState(const dbf::Cursor &t) {
    return t.isOpen() && (t.state() == dbf::CursorState::Edit || t.state() == dbf::CursorState::Insert);
}

// Gives the declared width used to pad a key part. A field that the table does not list gets a
// width of 10.
int fieldWidth(const dbf::Cursor &table, std::string_view field) {
    for (const auto &f : table.fields())
        if (f.name == field) return f.width;
    return 10;
}

}  // namespace

// Colours are written as 0xRRGGBB, so red is 0xFF0000 and blue 0x0000FF; a toolkit that wants the
// bytes the other way round must swap them. The return after the switch covers a value outside the
// enum.
std::uint32_t entryFontRgb(EntryFont font) {
    switch (font) {
    case EntryFont::WindowText: return 0x000000;
    case EntryFont::Blue: return 0x0000FF;
    case EntryFont::Gray: return 0x808080;
    case EntryFont::Purple: return 0x800080;
    case EntryFont::Red: return 0xFF0000;
    case EntryFont::Green: return 0x008000;
    }
    return 0;
}

std::uint32_t entryBackgroundRgb(EntryBackground background) {
    switch (background) {
    case EntryBackground::Window: return 0xFFFFFF;
    case EntryBackground::PaleYellow: return 0xFFFFDD;
    case EntryBackground::PaleGreen: return 0xE9F3E9;
    case EntryBackground::Yellow: return 0xFFFF00;
    }
    return 0xFFFFFF;
}

// Joins the group stem and the kind suffix: MA with Target1 gives "edMAT1Avg", and MA with Result
// gives "edMAAvg".
std::string averageBoxName(AverageGroup group, EntryKind kind) {
    return std::string("ed") + kAverageBoxStems[static_cast<int>(group)] + kKindSuffix[at(kind)] + "Avg";
}

// ---- HistoryRange

HistoryRange::HistoryRange(core::TableComponent &table, std::string key) : table_(table) {
    // The same key is the lower and the upper bound, which limits the shared table to the rows
    // under that key. The cursor is then put on the first of them, so a caller can loop with
    // next() straight away.
    table_.setScope(key, key);
    table_.first();
}

// Clears the scope so that the next user of the shared table is not limited to this key. It does
// not bring back a scope that was set before, so two ranges on one table must not overlap in time.
// A table closed in the meantime is left alone.
HistoryRange::~HistoryRange() {
    if (table_.isOpen()) table_.clearScope();
}

dbf::Cursor &HistoryRange::table() { return table_; }

// ---- DataEntry

DataEntry::DataEntry(DataEntryData data, ui::UserInterface &ui, DataEntryServices services)
    : data_(data), ui_(ui), services_(services) {}

DataEntry::~DataEntry() = default;

// Null when the page runs without an audit service, so callers have to test the result before
// using marks or pending verifications.
core::TargetEditSession *DataEntry::session() const {
    return services_.audit ? &services_.audit->targetSession() : nullptr;
}

core::AutoTargetParts DataEntry::autoTargetParts() const {
    return {data_.pupilData, data_.dmAudit, data_.audit, data_.aspects};
}

int DataEntry::methodId(const char *name) const { return core::auditMethodId(data_.audit, name); }

void DataEntry::changed() {
    if (onChange) onChange();
}

// Maps an entry to its column in the year table: results have a field name of their own, targets
// add _T1 or _T2 to the aspect's prefix. An aspect past the end of the list gives an empty name.
// The same name is the SUBJECT under which history rows are looked up.
std::string DataEntry::entryField(int entry) const {
    const auto a = static_cast<std::size_t>(entryAspect(entry));
    switch (entryKind(entry)) {
    case EntryKind::Result:
        return a < data_.aspects.AspectResultFields.size() ? data_.aspects.AspectResultFields[a] : "";
    case EntryKind::Target1:
        return a < data_.aspects.AspectTargetPrefixes.size() ? data_.aspects.AspectTargetPrefixes[a] + "_T1" : "";
    case EntryKind::Target2:
        return a < data_.aspects.AspectTargetPrefixes.size() ? data_.aspects.AspectTargetPrefixes[a] + "_T2" : "";
    }
    return {};
}

std::string DataEntry::entryName(int entry) const {
    const auto a = static_cast<std::size_t>(entryAspect(entry));
    const std::string field = a < data_.aspects.AspectResultFields.size() ? data_.aspects.AspectResultFields[a] : "";
    return "cb" + comboStem(field) + kKindSuffix[at(entryKind(entry))];
}

const std::vector<std::string> &DataEntry::entryItems(int aspect) const {
    return items_.at(static_cast<std::size_t>(aspect));
}

// Must run before the hosting window is needed, since the pointer kept here is what later receives
// UpdateSaveState; the page does not own the host. Each aspect gets the combo list of its level
// type, and a type other than 0, 1 or 2 gets an empty list.
void DataEntry::InitialiseDataEntryFrame(PupilWindowHost &host) {
    host_ = &host;
    for (std::size_t a = 0; a < kA; ++a) {
        switch (data_.lookups.AspectLevelTypes[a]) {
        case 0: items_[a] = data_.lookups.FullLevelComboItems; break;
        case 1: items_[a] = data_.lookups.PsdLevelComboItems; break;
        case 2: items_[a] = data_.lookups.NcOnlyLevelComboItems; break;
        default: items_[a].clear(); break;
        }
    }
    ApplyTabOrder();
}

// Vertical follows the entry numbers. Horizontal goes across the three kinds of aspect 0, then
// those of aspect 1, and so on. An empty preference counts as Vertical.
void DataEntry::ApplyTabOrder() {
    std::string pref = data_.settings.DataEntryTabPreference;
    if (pref.empty()) pref = "Vertical";
    if (pref == "Vertical") {
        tabOrder_.clear();
        for (int e = 0; e < kEntryCount; ++e) tabOrder_.push_back(e);
    } else if (pref == "Horizontal") {
        tabOrder_.clear();
        for (int a = 0; a < kAspects; ++a)
            for (EntryKind k : {EntryKind::Result, EntryKind::Target1, EntryKind::Target2})
                tabOrder_.push_back(entryOf(k, a));
    }
    // A preference that is neither word leaves an order set earlier in place; only when there is
    // none yet does it fall back to entry-number order.
    if (tabOrder_.empty())
        for (int e = 0; e < kEntryCount; ++e) tabOrder_.push_back(e);
    tabPreference_ = pref;
}

// Also decides which kinds recomputeAll works out, so a hidden target column costs no averaging.
bool DataEntry::targetColumnVisible(EntryKind kind) const {
    switch (kind) {
    case EntryKind::Result: return true;
    case EntryKind::Target1: return data_.targets.CurrentTargetsOn;
    case EntryKind::Target2: return data_.targets.YearAheadTargetsOn;
    }
    return false;
}

void DataEntry::ShowTargetColumns() { changed(); }

void DataEntry::prepare(const PupilWindowModes &modes) {
    // The modes have to be stored before SetFrameYear runs, because that derives editable_ from
    // them.
    modes_ = modes;
    if (evidence_ && host_) evidence_->prepare(*host_, modes);
    ShowTargetColumns();
    // An effective year of 0 means there is no year to show, and SetFrameYear would only answer it
    // with an error message.
    if (data_.years.EffectiveYear != 0) SetFrameYear(data_.years.yearText());
}

std::string DataEntry::readOnlyNotice() const {
    // No notice is due while the page can be edited or before a year has been set. The teacher
    // test comes before the general one so that a teacher is told about the role and not about the
    // year.
    if (editable_ || year_ <= 0) return {};
    // A teacher's window is captioned "Maintain" (the evidence can be changed), so the results
    // say for themselves that this role cannot change them.
    if (modes_.PupilDataAccess == "Teacher")
        return "Results and targets are read-only for a teacher: only an administrator can change them.";
    if (modes_.PupilDataEditable)
        return "Results and targets for Summer " + std::to_string(year_) +
               " are read-only: only the current year's can be changed here.";
    return {};
}

// Moves the page to another year. Both refusals happen before any member is changed, so after a
// false result the page still shows the year it had. The caller has to refresh afterwards, since
// this only sets up tables, captions and base hints.
bool DataEntry::SetFrameYear(const std::string &yearText) {
    int year = 0;
    try {
        year = std::stoi(yearText);
    } catch (const std::exception &) {
        // Text that is not a number becomes year 0, which the range check below turns down with a
        // message.
        year = 0;
    }
    const int current = data_.years.EffectiveYear;
    if (year > current) {
        ui_.inform(ui::MessageKind::Error, kInvalidFrameYear);
        return false;
    }
    // The offset counts years back from the effective year and selects the table slot: with 2024
    // effective, 2022 gives offset 2. It has to stay below kSlotCount, as there is no table beyond
    // that.
    const int offset = current - year;
    if (offset < 0 || offset >= core::kSlotCount || year <= 0) {
        ui_.inform(ui::MessageKind::Error, "There is no year table for " + yearText + ".");
        return false;
    }
    year_ = year;
    offset_ = offset;
    const bool effective = year == data_.years.EffectiveYear;
    // Past years can be changed only in historic edit mode, and even then only if the window may
    // edit pupil data at all.
    editable_ = modes_.PupilDataEditable && (modes_.HistoricEditMode || effective);

    // Reset first, so that a year without history never keeps the history table of the year shown
    // before.
    history_ = nullptr;
    if (frameHasHistory()) {
        history_ = &data_.dmAudit.taHistoryMinus(offset_);
        try {
            core::openHistory(*history_, "PUPSUBDATM");
        } catch (const std::exception &) {
            history_ = nullptr;  // no History file for that year yet: base hints only
        }
    }

    const bool t1 = data_.targets.CurrentTargetsOn, t2 = data_.targets.YearAheadTargetsOn;
    const std::string y = std::to_string(year), next = std::to_string(year + 1);
    // For 2022 in a 2024 system with targets on this gives "Results and targets at Summer 2022".
    // For the effective year 2024 the caption names the target summers instead, "Summers 2024 and
    // 2025" when both columns are on.
    if (year != current) {
        resultsCaption_ = "Results";
        if (t1 || t2) resultsCaption_ += " and targets";
        resultsCaption_ += " at Summer " + y;
    } else {
        resultsCaption_ = "Current results";
        if (t1 && t2)
            resultsCaption_ += " and targets for Summers " + y + " and " + next;
        else if (t1)
            resultsCaption_ += " and targets for Summer " + y;
        else if (t2)
            resultsCaption_ += " and targets for Summer " + next;
    }
    evidenceCaption_ = "Multi-media evidence supporting " + y + " assessments";
    // The evidence page follows the frame's year: the window's own, not another window's.
    if (evidence_) evidence_->setYear(year);

    // The "Current" wording is kept for the case where the frame, the effective year and the
    // system year all agree. Otherwise the hints name the summer in full. The array is indexed by
    // EntryKind.
    if (!effective || data_.years.EffectiveYear != data_.years.SystemYear) {
        baseHints_ = {"Result for Summer " + y, "Target for Summer " + y + " in place at Summer " + y,
                      "Target for Summer " + next + " in place at Summer " + y};
    } else {
        baseHints_ = {"Current result", "Current target for Summer " + y, "Current target for Summer " + next};
    }
    bindTable();
    return true;
}

// Follows the table of the chosen offset. Staying on the same table keeps the existing
// subscriptions, so repeated calls do not make one post fire the handler several times.
void DataEntry::bindTable() {
    core::TableComponent *table = &data_.pupilData.taMinus(offset_);
    if (table == table_ && !subscriptions_.empty()) return;
    // The old year's subscriptions go before the new ones are made, so a post in a table no longer
    // shown does not reload this page. The handlers capture this, so they must not outlive the
    // object.
    subscriptions_.clear();
    table_ = table;
    subscriptions_.push_back(table_->events().afterPost.subscribe([this](dbf::Cursor &) { dsPupilDataStateChange(); }));
    subscriptions_.push_back(
        table_->events().afterCancel.subscribe([this](dbf::Cursor &) { dsPupilDataStateChange(); }));
}

// Year tabs start at tab 3: tab 3 is slot 0 and tab 5 is slot 2, while lower tabs are not year
// tabs and give false. The page is refreshed even if the year stays the same; the result says only
// whether the year changed.
bool DataEntry::ShowFrameForYearTab(int tab) {
    const int back = tab - 3;
    if (back < 0 || back >= core::kSlotCount) return false;
    const std::string year = data_.years.slotYearText(back);
    const bool other = year != std::to_string(year_);
    if (other && !SetFrameYear(year)) return false;
    RefreshDataEntry();
    return other;
}

bool DataEntry::editing() const { return table_ && isEditState(*table_); }

// Reads an entry from the current record. 0 stands for "nothing entered" and is also the answer
// when there is no table, no record, no such field or a blank value, so callers can ask at any
// time.
int DataEntry::code(int entry) const {
    if (!table_ || !table_->isOpen() || table_->isEmpty()) return 0;
    const std::string field = entryField(entry);
    if (table_->fieldIndex(field) < 0) return 0;
    const dbf::Value v = table_->field(field);
    if (v.isBlank()) return 0;
    // Rounds instead of cutting off, so a stored number a hair below a whole code still gives that
    // code.
    return static_cast<int>(std::lround(v.asNumber()));
}

// Gives the value captured for this aspect and year slot, against which look() detects a manual
// edit. Without an audit service there is no capture, so the present code is returned and nothing
// shows as edited.
int DataEntry::oldCode(int entry) const {
    if (!services_.audit) return code(entry);
    const core::EditCapture &c = services_.audit->editCapture();
    const auto a = static_cast<std::size_t>(entryAspect(entry));
    const auto s = static_cast<std::size_t>(offset_);
    switch (entryKind(entry)) {
    case EntryKind::Result: return c.OldResultValues[a][s];
    case EntryKind::Target1: return c.OldTarget1Values[a][s];
    case EntryKind::Target2: return c.OldTarget2Values[a][s];
    }
    return 0;
}

bool DataEntry::checkAutoTargets(EntryKind kind) const { return checkAuto_[at(kind)]; }

bool DataEntry::readOnly(int entry) const {
    if (!editable_) return true;
    // Results of aspects fed from an external source stay locked even on an editable page; their
    // targets can still be entered.
    if (entryKind(entry) == EntryKind::Result)
        return data_.aspects.ExternalSourceAspectFlags[static_cast<std::size_t>(entryAspect(entry))];
    return false;
}

// Chooses how an entry appears, in order of precedence: an unsaved manual change, then a pending
// verification, then the stored hint and font from loadHints. It does not touch the history table,
// so it can be called for each repaint.
EntryLook DataEntry::look(int entry) const {
    EntryLook l;
    const EntryKind kind = entryKind(entry);
    const int aspect = entryAspect(entry);
    l.visible = targetColumnVisible(kind);
    l.code = code(entry);
    l.readOnly = readOnly(entry);
    const EntryBackground normal = kind == EntryKind::Result    ? EntryBackground::Window
                                   : kind == EntryKind::Target1 ? EntryBackground::PaleYellow
                                                                : EntryBackground::PaleGreen;
    // Compares values and not a "touched" flag. With an old code of 14, choosing 16 turns the
    // entry yellow and choosing 14 again takes the colour away, even though the record is still
    // being edited.
    if (editing() && l.code != oldCode(entry)) {
        l.font = EntryFont::WindowText;
        l.background = EntryBackground::Yellow;
        l.hint = baseHints_[at(kind)] + " - Manual edit, pending save";
        return l;
    }
    l.background = normal;
    core::TargetEditSession *s = session();
    if (kind != EntryKind::Result && s && s->isPending(static_cast<int>(kind), aspect)) {
        l.font = EntryFont::Green;
        l.hint = baseHints_[at(kind)] + " - verified pending save";
        return l;
    }
    l.font = fonts_[static_cast<std::size_t>(entry)];
    l.hint = hints_[static_cast<std::size_t>(entry)];
    return l;
}

// ---- refresh

void DataEntry::RefreshDataEntry() {
    // Starts a new list of averages recalculated by this action; recompute adds to it.
    recomputed_.clear();
    recomputeAll();
    // Has to come before LoadAspectHints, because the target hints read the marks that this step
    // sets in the session.
    findAutoTargets();
    LoadAspectHints();
    RefreshEvidenceButtons();
    changed();
}

// Decides for each target kind whether unverified auto-targets need looking for, and brings the
// session's marks in line. Index 1 and 2 are the two target kinds; results have no such check.
void DataEntry::findAutoTargets() {
    const bool current = year_ == data_.years.EffectiveYear;
    const bool have = table_ && table_->isOpen() && !table_->isEmpty();
    // A table without the field counts as not verified, and so does one without a record, which is
    // why the conditions below also test have.
    auto verified = [&](const char *field) {
        return have && table_->fieldIndex(field) >= 0 && table_->field(field).asLogical();
    };
    // Five things must hold: the effective year is shown, the target column is on, an auto-target
    // stamp is set, there is a record, and the record is not yet flagged as verified.
    checkAuto_[1] = current && data_.targets.CurrentTargetsOn && !data_.targets.AutoTargets1Stamp.empty() && have &&
                    !verified("TGT1_VERFD");
    checkAuto_[2] = current && data_.targets.YearAheadTargetsOn && !data_.targets.AutoTargets2Stamp.empty() && have &&
                    !verified("TGT2_VERFD");
    core::TargetEditSession *s = session();
    if (!s) return;
    // Without a record there is no pupil whose marks could be shown, so none may be left over from
    // the previous one.
    if (!have) {
        s->clear();
        return;
    }
    const double pupil = table_->field(fields::Year::PUPIL_ID.name).asNumber();
    // Done only when the session shows a different pupil, so that a plain refresh does not hand it
    // empty starting values again for the pupil it already has.
    if (!s->showsPupil(pupil)) s->showPupil(pupil, {}, {});
    if (checkAuto_[1])
        core::FindAutoTargets1(autoTargetParts(), *s);
    else
        core::ClearAutoTargetFlags1(*s);
    if (checkAuto_[2])
        core::FindAutoTargets2(autoTargetParts(), *s);
    else
        core::ClearAutoTargetFlags2(*s);
}

// Collects, for each field name found in the pupil's history, the newest row and the one before
// it. The second is needed because a score conversion hides the method that really set the value.
// Without an open history or a record the map is empty, and the hints stay at their base text.
std::map<std::string, DataEntry::Origin> DataEntry::readOrigins() {
    std::map<std::string, Origin> out;
    if (!history_ || !history_->isOpen() || !table_ || !table_->isOpen() || table_->isEmpty()) return out;
    const double pupil = table_->field(fields::Year::PUPIL_ID.name).asNumber();
    // One pass over the pupil's rows: PUPSUBDATM keeps each field's rows together, newest first.
    HistoryRange range(*history_, core::pupilKey(pupil));
    dbf::Cursor &h = range.table();
    for (; !h.isEmpty() && !h.eof(); h.next()) {
        // The padding is trimmed so that the map key equals the name from entryField, which
        // loadHints uses for the search.
        const std::string subject = core::rightTrimmedText(h, "SUBJECT");
        Origin &o = out[subject];
        const int method = static_cast<int>(std::lround(h.field(fields::History::METHOD_ID.name).asNumber()));
        const double stamp = h.field(fields::History::TIMESTAMP.name).asNumber();
        // As rows arrive newest first, the first row of a subject is the latest change and the
        // second the one before; further rows fall through both tests and are ignored.
        if (!o.found) {
            o.found = true;
            o.method = method;
            o.stamp = stamp;
        } else if (!o.hasOlder) {
            o.hasOlder = true;
            o.olderMethod = method;
            o.olderStamp = stamp;
        }
    }
    return out;
}

// Reads the history once and shares the result among the three kinds, so the table is not searched
// for each entry.
void DataEntry::LoadAspectHints() {
    const std::map<std::string, Origin> origins = readOrigins();
    for (EntryKind k : {EntryKind::Result, EntryKind::Target1, EntryKind::Target2}) loadHints(k, origins);
}

// Turns the newest history row of each aspect into a hint and a font, and stores both by entry
// number. An entry without history keeps the base hint, in the normal colour if the page is
// editable and in blue if not.
void DataEntry::loadHints(EntryKind kind, const std::map<std::string, Origin> &origins) {
    const int conversion = methodId("AUD_ScoreConversion");
    const int rollForward = methodId("AUD_RollForward");
    const int baseline = methodId("AUD_Baseline");
    const int autoTargets = methodId("AUD_AutoTargets");
    const std::string y = std::to_string(year_);
    const std::string source = data_.settings.DefinitiveSourceName;
    core::TargetEditSession *s = session();

    for (int a = 0; a < kAspects; ++a) {
        const int entry = entryOf(kind, a);
        std::string hint = baseHints_[at(kind)];
        EntryFont font = editable_ ? EntryFont::WindowText : EntryFont::Blue;
        const auto found = origins.find(entryField(entry));
        if (found != origins.end() && found->second.found) {
            const Origin &o = found->second;
            bool converted = false;
            int method = o.method;
            double stamp = o.stamp;
            bool skip = false;
            // A conversion only rewrote the value on a new scale, so the hint describes the row
            // before it and adds " - score conversion" at the end. If there is no earlier row, the
            // note is added here and skip prevents it from being added twice.
            if (method == conversion) {
                converted = true;
                if (!o.hasOlder) {
                    hint += " - score conversion";
                    skip = true;
                } else {
                    method = o.olderMethod;
                    stamp = o.olderStamp;
                }
            }
            if (!skip) {
                // A method number outside the description list leaves the description empty but
                // still shows the time stamp.
                const std::string described =
                    " - " +
                    (method >= 0 && static_cast<std::size_t>(method) < data_.audit.MethodDescriptions.size()
                         ? data_.audit.MethodDescriptions[static_cast<std::size_t>(method)]
                         : std::string()) +
                    ", " + audithistory::formatTimeStamp(stamp);
                if (kind == EntryKind::Result) {
                    // Carried values replace the base hint instead of adding to it. For 2024 a
                    // rolled forward result reads "Result carried forward from Summer 2023", in
                    // gray because nobody entered it for this year.
                    if (method == rollForward) {
                        hint = "Result carried forward from Summer " + std::to_string(year_ - 1);
                        font = EntryFont::Gray;
                    } else if (method == baseline) {
                        hint = "Baseline carried back from Autumn " + std::to_string(year_ + 1);
                        font = EntryFont::Gray;
                    } else {
                        hint += described;
                        if (data_.aspects.ExternalSourceAspectFlags[static_cast<std::size_t>(a)]) {
                            // True when the last change came through the import of the source
                            // chosen in the settings. PIVATS has two import methods, and either
                            // one counts.
                            const bool own = (source == "B Squared" && method == methodId("AUD_ImportBSQ")) ||
                                             (source == "PIVATS" && (method == methodId("AUD_ImportPIVATS4") ||
                                                                     method == methodId("AUD_ImportPIVATS5"))) ||
                                             (source == "BAREonline" && method == methodId("AUD_ImportBAREonline"));
                            const bool known = source == "B Squared" || source == "PIVATS" || source == "BAREonline";
                            // A value that did not come from the chosen source may be replaced by
                            // its next import, so it gets the warning, and purple if the page is
                            // editable. An own import, or a source other than these three, shows
                            // in plain blue.
                            if (known && !own) {
                                if (editable_) font = EntryFont::Purple;
                                hint += " (may be over-written on next import from " + source + ")";
                            } else {
                                font = EntryFont::Blue;
                            }
                        }
                    }
                } else if (kind == EntryKind::Target1 && method == rollForward) {
                    hint = "Target for Summer " + y + " carried forward from Summer " + std::to_string(year_ - 1);
                    font = EntryFont::Gray;
                } else {
                    const bool flagged = s && s->mark(static_cast<int>(kind), a) != core::TargetMark::None;
                    // After a conversion the newest row no longer tells whether the target was
                    // automatic, so the method of the older row decides. Otherwise the session's
                    // mark does. For example, a conversion on top of an auto-target gives a red
                    // hint with "(unverified)" and the conversion note.
                    if ((converted && method == autoTargets) || (!converted && flagged)) {
                        hint += " (unverified)";
                        font = EntryFont::Red;
                    }
                    hint += described;
                }
                if (converted) hint += " - score conversion";
            }
        }
        hints_[static_cast<std::size_t>(entry)] = hint;
        fonts_[static_cast<std::size_t>(entry)] = font;
    }
}

// Runs after a post or a cancel. Once the table is back in Browse the edit is over, so pending
// verifications of both target kinds are dropped before the hints are rebuilt; otherwise look()
// would go on showing them as pending. The host is told in every state so that it can set its save
// controls.
void DataEntry::dsPupilDataStateChange() {
    if (table_ && table_->isOpen() && table_->state() == dbf::CursorState::Browse) {
        if (core::TargetEditSession *s = session()) {
            s->clearPending(1);
            s->clearPending(2);
        }
        LoadAspectHints();
        changed();
    }
    if (host_) host_->UpdateSaveState();
}

// ---- averages

void DataEntry::recompute(AverageGroup group, EntryKind kind) {
    recomputed_.emplace_back(group, kind);
    Sum &out = averages_[at(kind)][static_cast<std::size_t>(group)];
    // Cleared before the record check, so an empty table shows an average of 0 and not that of the
    // previous pupil.
    out = {};
    if (!table_ || !table_->isOpen() || table_->isEmpty()) return;
    // The cast relies on AspectValueKind numbering its values in the same order as EntryKind.
    const auto valueKind = static_cast<core::AspectValueKind>(static_cast<int>(kind));
    auto codeOf = [this](std::string_view field) {
        if (table_->fieldIndex(field) < 0) return 0;
        const dbf::Value v = table_->field(field);
        return v.isBlank() ? 0 : static_cast<int>(std::lround(v.asNumber()));
    };
    auto groupSum = [&](const char *code) {
        const core::AspectScoreSum s =
            core::AverageAspectScore(data_.lookups.Levels, data_.lookups.Subjects, codeOf, valueKind, code);
        return Sum{s.sum, s.count, s.average};
    };
    auto &row = averages_[at(kind)];
    // With nothing entered the count is 0, and the average is set to 0 instead of dividing by it.
    auto quotient = [](Sum s) {
        s.average = s.count ? s.sum / s.count : 0;
        return s;
    };
    switch (group) {
    // Pools sums and counts instead of averaging the three averages, so each entered aspect weighs
    // the same. Sums of 60 over 4, 30 over 1 and 30 over 1 give 120 / 6 = 20, whereas the mean of
    // the averages 15, 30 and 30 would be 25.
    case AverageGroup::Core: {
        Sum s;
        for (AverageGroup g : {AverageGroup::LL, AverageGroup::MA, AverageGroup::SCI}) {
            s.sum += row[static_cast<std::size_t>(g)].sum;
            s.count += row[static_cast<std::size_t>(g)].count;
        }
        out = quotient(s);
        break;
    }
    case AverageGroup::All: {
        Sum s;
        // Core is left out because its three groups are already in this list and would count
        // twice.
        for (AverageGroup g :
             {AverageGroup::LL, AverageGroup::MA, AverageGroup::SCI, AverageGroup::FND, AverageGroup::PS}) {
            s.sum += row[static_cast<std::size_t>(g)].sum;
            s.count += row[static_cast<std::size_t>(g)].count;
        }
        // Aspects 21 and 22 belong to none of the five groups, so their scores are added one by
        // one. An empty entry adds neither to the sum nor to the count.
        for (int a : {21, 22}) {
            const int c = code(entryOf(kind, a));
            if (c > 0) {
                s.sum += core::ScoreOfCode(data_.lookups.Levels, c);
                ++s.count;
            }
        }
        out = quotient(s);
        break;
    }
    default: out = groupSum(kAverageCodes[static_cast<int>(group)]); break;
    }
}

// Runs through the groups in enum order, which must keep LL, MA and SCI before Core, and All last,
// since the later ones read the stored sums of the earlier ones.
void DataEntry::recomputeAll() {
    for (EntryKind k : {EntryKind::Result, EntryKind::Target1, EntryKind::Target2}) {
        if (!targetColumnVisible(k)) continue;
        for (int g = 0; g < kAverageGroupCount; ++g) recompute(static_cast<AverageGroup>(g), k);
    }
}

// Recalculates just the averages that one aspect feeds, parts before totals. Aspects 0 to 3 are
// LL, 4 to 7 MA, 8 to 11 SCI, 12 to 20 FND and 23 upwards PS; 21 and 22 count only towards All. A
// change to aspect 5 thus updates MA, Core and All in that order.
void DataEntry::recomputeForAspect(int aspect, EntryKind kind) {
    if (aspect <= 3) {
        recompute(AverageGroup::LL, kind);
        recompute(AverageGroup::Core, kind);
    } else if (aspect <= 7) {
        recompute(AverageGroup::MA, kind);
        recompute(AverageGroup::Core, kind);
    } else if (aspect <= 11) {
        recompute(AverageGroup::SCI, kind);
        recompute(AverageGroup::Core, kind);
    } else if (aspect >= 23) {
        recompute(AverageGroup::PS, kind);
    } else if (aspect != 21 && aspect != 22) {
        recompute(AverageGroup::FND, kind);
    }
    recompute(AverageGroup::All, kind);
}

double DataEntry::average(AverageGroup group, EntryKind kind) const {
    return averages_[at(kind)][static_cast<std::size_t>(group)].average;
}

// Turns the average score back into a level. The PS group is read on the "PS" scale and the other
// groups on "NC".
std::string DataEntry::averageText(AverageGroup group, EntryKind kind) const {
    return core::ScoreToLevelText(data_.lookups.Levels, group == AverageGroup::PS ? "PS" : "NC", average(group, kind));
}

// ---- editing

bool DataEntry::beginEdit() {
    if (!table_ || !table_->isOpen() || table_->isEmpty()) return false;
    if (editing()) return true;
    if (services_.handlers) return services_.handlers->BeginEdit(*table_);
    table_->edit();
    return true;
}

// Expects a bound table in an edit state. A value of 0 or less is written as a blank and not as
// the number 0, matching code(), which reads a blank as 0. A field the table does not have is
// skipped silently.
void DataEntry::setCode(int entry, int value) {
    const std::string field = entryField(entry);
    if (table_->fieldIndex(field) < 0) return;
    table_->setField(field, value > 0 ? dbf::Value::number(value) : dbf::Value::blankOf(dbf::ValueType::Number));
}

// Takes a new choice from a combo. False means it was not accepted, because the entry is out of
// range or read-only or the edit could not start. Choosing the value already stored gives true
// without opening an edit, so it does not make the record unsaved.
bool DataEntry::entryChanged(int entry, int value) {
    if (entry < 0 || entry >= kEntryCount || readOnly(entry)) return false;
    if (value == code(entry)) return true;
    const bool wasEditing = editing();
    if (!beginEdit()) {
        changed();  // the combo shows the record's value again
        return false;
    }
    setCode(entry, value);
    // Only remembered here; the averages are recalculated when the user leaves the entry, not on
    // each step through the list.
    modified_[static_cast<std::size_t>(entry)] = true;
    // The save state changes only at the first edit, when the table goes from browsing to editing.
    if (!wasEditing && host_) host_->UpdateSaveState();
    changed();
    return true;
}

// Entering clears the flag, so a later exit reacts only to changes made during this visit. An
// entry number out of range throws.
void DataEntry::entryEntered(int entry) { modified_.at(static_cast<std::size_t>(entry)) = false; }

void DataEntry::entryExited(int entry) {
    // Cleared even if nothing was modified, so that the list describes this exit and not an
    // earlier action.
    recomputed_.clear();
    bool &modified = modified_.at(static_cast<std::size_t>(entry));
    if (modified) {
        recomputeForAspect(entryAspect(entry), entryKind(entry));
        changed();
    }
    modified = false;
}

// ---- the context menu

DataMenu DataEntry::DataComboContextPopup(int entry) {
    DataMenu m;
    menuEntry_ = entry;
    const EntryKind kind = entryKind(entry);
    const int tag = entryAspect(entry);
    m.kind = kind;
    m.field = entryField(entry);
    const bool ro = readOnly(entry);
    const int current = data_.years.EffectiveYear;
    // The summer the target is meant for, one year on for Target2. On a 2024 page Target1 speaks
    // of Summer 2024 and Target2 of Summer 2025.
    const int y = kind == EntryKind::Target2 ? year_ + 1 : year_;
    std::string what;
    if (kind == EntryKind::Result)
        what = year_ == current ? " current result" : " result for Summer " + std::to_string(year_);
    else
        what = year_ == current
                   ? " current target for Summer " + std::to_string(y)
                   : " target for Summer " + std::to_string(y) + " in place at Summer " + std::to_string(year_);
    const std::string targets = " targets for Summer " + std::to_string(y);
    const std::string target = " target for Summer " + std::to_string(y);

    // The group whose first aspect this is: its place among the groups by low index.
    int g = -1;
    const std::string tagText = std::to_string(tag);
    for (std::size_t i = 0; i < data_.lookups.SubjectGroupByLowIndex.size(); ++i) {
        const std::string &e = data_.lookups.SubjectGroupByLowIndex[i];
        // Entries have the form low index, equals sign, group code. Tag 4 matches an entry such as
        // "4=MA"; a tag that starts no group leaves g at -1 and hides the group items.
        if (e.substr(0, e.find('=')) == tagText) {
            g = static_cast<int>(i);
            break;
        }
    }
    const std::string name = static_cast<std::size_t>(tag) < data_.lookups.AspectCodes.size()
                                 ? core::upperAscii(data_.lookups.AspectCodes[static_cast<std::size_t>(tag)])
                                 : std::string();
    std::string groupCode, groupName;
    if (g >= 0) {
        const std::string &e = data_.lookups.SubjectGroupByLowIndex[static_cast<std::size_t>(g)];
        groupCode = e.substr(e.find('=') + 1);
        // The position found in one list is used in the other, so both lists must hold the groups
        // in the same order.
        if (static_cast<std::size_t>(g) < data_.lookups.SubjectGroupCodes.size())
            groupName = core::upperAscii(data_.lookups.SubjectGroupCodes[static_cast<std::size_t>(g)]);
    }
    core::TargetEditSession *s = session();
    const bool check = kind != EntryKind::Result && checkAuto_[at(kind)];
    // Looks for at least one aspect of the group with the given mark. A group code without a row
    // searches the full range of aspects, and the bounds are kept within the valid aspects.
    // Results have no marks, so they give false.
    auto anyMark = [&](const std::string &group, core::TargetMark mark) {
        if (!s || kind == EntryKind::Result) return false;
        const core::SubjectGroupRow *row = data_.lookups.Subjects.groupByCode(group);
        const int low = row ? row->lowIndex : 0, high = row ? row->highIndex : kAspects - 1;
        for (int a = std::max(0, low); a <= std::min(high, kAspects - 1); ++a)
            if (s->mark(static_cast<int>(kind), a) == mark) return true;
        return false;
    };

    m.miCopyAll.visible = tag == 0 && !ro;
    m.miCopyAll.enabled = true;
    m.miCopyAll.caption = "Copy" + what + " for " + name + " to all aspects for ALL subject groups";
    m.miCopySubject.visible = g != -1 && !ro;
    m.miCopySubject.enabled = true;
    m.miCopySubject.caption = "Copy" + what + " for " + name + " to all " + groupName + " aspects";
    m.miCopySubject.tag = tag;
    m.N1.visible = m.miCopySubject.visible;

    m.miVerifyAll.visible = tag == 0 && !ro && check;
    m.miVerifyAll.caption = "Verify all unverified" + targets;
    m.miVerifyAll.enabled = anyMark("ALL", core::TargetMark::Unverified);
    m.miUnverifyAll.visible = m.miVerifyAll.visible;
    m.miUnverifyAll.caption = "Cancel pending verification of all" + targets;
    m.miUnverifyAll.enabled = anyMark("ALL", core::TargetMark::VerificationPending);

    const bool groupUnverified = g != -1 && anyMark(groupCode, core::TargetMark::Unverified);
    const bool groupPending = g != -1 && anyMark(groupCode, core::TargetMark::VerificationPending);
    // Shown if the group has either unverified or pending targets, and the cancel item follows it.
    // Each of the two is then enabled by its own mark, so one of them may be visible but greyed.
    m.miVerifySubject.visible = g != -1 && !ro && check && (groupUnverified || groupPending);
    m.miVerifySubject.caption = "Verify all unverified" + targets + " for " + groupName;
    m.miVerifySubject.enabled = groupUnverified;
    m.miVerifySubject.tag = tag;
    m.miUnverifySubject.visible = m.miVerifySubject.visible;
    m.miUnverifySubject.caption = "Cancel pending verification of all" + targets + " for " + groupName;
    m.miUnverifySubject.enabled = groupPending;
    m.miUnverifySubject.tag = tag;

    const core::TargetMark mark =
        s && kind != EntryKind::Result ? s->mark(static_cast<int>(kind), tag) : core::TargetMark::None;
    // A single item serves both directions: the caption depends on the present mark, and
    // miVerifyAspectClick reads the mark again to choose the action.
    m.miVerifyAspect.visible = !ro && check && mark != core::TargetMark::None;
    m.miVerifyAspect.enabled = m.miVerifyAspect.visible;
    m.miVerifyAspect.caption = mark == core::TargetMark::VerificationPending
                                   ? "Cancel pending verification of" + target + " for " + name
                                   : "Verify" + target + " for " + name;
    m.miVerifyAspect.tag = tag;

    bool hasHistory = false;
    if (history_ && history_->isOpen() && table_ && table_->isOpen() && !table_->isEmpty()) {
        const double pupil = table_->field(fields::Year::PUPIL_ID.name).asNumber();
        // The field name is padded to the width of SUBJECT so that the key has the full
        // fixed-width form of the index. The range ends with this block, which frees the history
        // table before the menu is returned.
        HistoryRange range(*history_,
                           core::pupilKey(pupil) +
                               core::padRight(m.field, static_cast<std::size_t>(fieldWidth(*history_, "SUBJECT"))));
        hasHistory = !range.table().isEmpty() && !range.table().eof();
    }
    m.miViewSummary.visible = true;
    m.miViewSummary.caption = "View summary audit history for " + name + what;
    m.miViewSummary.enabled = hasHistory;
    m.miViewSummary.tag = tag;
    m.miViewDetail.visible = data_.user.IsSystemManager && data_.settings.MainInstallation;
    m.miViewDetail.caption = "View detailed audit history for " + name + what;
    m.miViewDetail.enabled = hasHistory;
    m.miViewDetail.tag = tag;
    // The click handlers take the kind, field and tags from this copy, so the menu has to be built
    // before any of them is called.
    menu_ = m;
    return m;
}

// Copies the code of the group's first aspect to the rest of the group. "ALL" without a row covers
// the full range of aspects, while any other unknown group does nothing. The averages are updated
// right here, since no entry is left by the user.
void DataEntry::CopyToGroup(EntryKind kind, const std::string &group) {
    const core::SubjectGroupRow *row = data_.lookups.Subjects.groupByCode(group);
    const int low = row ? std::max(0, row->lowIndex) : 0;
    const int high = row ? std::min(kAspects - 1, row->highIndex) : kAspects - 1;
    if (!row && group != "ALL") return;
    // Read before the loop writes anything; the first aspect is both the source and the first one
    // in the loop.
    const int value = code(entryOf(kind, low));
    if (!beginEdit()) {
        changed();
        return;
    }
    for (int a = low; a <= high; ++a) {
        const int entry = entryOf(kind, a);
        if (readOnly(entry)) continue;
        // Aspects use different level scales, so a code that does not exist on an aspect's scale
        // is not written, and that aspect keeps its own value. Read-only aspects are passed over
        // in the same way.
        if (validation::IsValidCodeForScale(data_.lookups, std::to_string(value),
                                            data_.lookups.AspectLevelTypes[static_cast<std::size_t>(a)]))
            setCode(entry, value);
    }
    recomputed_.clear();
    const bool all = group == "ALL";
    // The single groups come before Core, and All comes last, because these totals are made from
    // the stored sums of the others.
    if (group == "LL" || all) recompute(AverageGroup::LL, kind);
    if (group == "MA" || all) recompute(AverageGroup::MA, kind);
    if (group == "SCI" || all) recompute(AverageGroup::SCI, kind);
    if (group == "LL" || group == "MA" || group == "SCI" || all) recompute(AverageGroup::Core, kind);
    if (group == "FND" || all) recompute(AverageGroup::FND, kind);
    if (group == "PS" || all) recompute(AverageGroup::PS, kind);
    recompute(AverageGroup::All, kind);
    if (host_) host_->UpdateSaveState();
    changed();
}

namespace {
// Finds the group whose first aspect is the tag, as the menu does. The result is empty if there is
// none, and the click handlers then do nothing.
std::string groupNamedFor(const core::LookupLists &lists, int tag) {
    const std::string t = std::to_string(tag);
    for (const std::string &e : lists.SubjectGroupByLowIndex)
        if (e.substr(0, e.find('=')) == t) return e.substr(e.find('=') + 1);
    return {};
}
}  // namespace

void DataEntry::miCopyAllClick() { CopyToGroup(menu_.kind, "ALL"); }

void DataEntry::miCopySubjectClick() {
    const std::string group = groupNamedFor(data_.lookups, menu_.miCopySubject.tag);
    if (!group.empty()) CopyToGroup(menu_.kind, group);
}

// Marks the group's unverified targets for verification, or cancels that, for the kind the menu
// was opened on. Aspects without a mark are left alone. As in the menu, a group code without a row
// covers the full range of aspects.
void DataEntry::VerifyGroup(const std::string &group, bool verify) {
    const EntryKind kind = menu_.kind;
    core::TargetEditSession *s = session();
    if (kind == EntryKind::Result || !s) return;
    const core::SubjectGroupRow *row = data_.lookups.Subjects.groupByCode(group);
    const int low = row ? std::max(0, row->lowIndex) : 0;
    const int high = row ? std::min(kAspects - 1, row->highIndex) : kAspects - 1;
    if (!beginEdit()) {
        changed();
        return;
    }
    const int k = static_cast<int>(kind);
    for (int a = low; a <= high; ++a) {
        if (s->mark(k, a) == core::TargetMark::None) continue;
        const int entry = entryOf(kind, a);
        setCode(entry, code(entry));  // the record is changed, so that the save writes it
        if (verify)
            s->verify(k, a);
        else
            s->cancelVerification(k, a);
    }
    if (host_) host_->UpdateSaveState();
    changed();
}

void DataEntry::miVerifySubjectClick() {
    const std::string group = groupNamedFor(data_.lookups, menu_.miVerifySubject.tag);
    if (!group.empty()) VerifyGroup(group, true);
}

void DataEntry::miUnverifySubjectClick() {
    const std::string group = groupNamedFor(data_.lookups, menu_.miUnverifySubject.tag);
    if (!group.empty()) VerifyGroup(group, false);
}

// Switches one target over: an unverified one becomes pending, and a pending one goes back. The
// edit has to start first, so a refusal leaves the mark unchanged.
void DataEntry::miVerifyAspectClick() {
    const EntryKind kind = menu_.kind;
    core::TargetEditSession *s = session();
    if (kind == EntryKind::Result || !s) return;
    const int a = menu_.miVerifyAspect.tag;
    const int k = static_cast<int>(kind);
    const core::TargetMark mark = s->mark(k, a);
    if (mark == core::TargetMark::None) return;
    if (!beginEdit()) {
        changed();
        return;
    }
    const int entry = entryOf(kind, a);
    // Writing the same code back changes no value, but touches the record so that the verification
    // is saved with it.
    setCode(entry, code(entry));
    if (mark == core::TargetMark::Unverified)
        s->verify(k, a);
    else
        s->cancelVerification(k, a);
    if (host_) host_->UpdateSaveState();
    changed();
}

// Prepares the history for the entry the menu was last opened on; null if no menu was opened, or
// if there is no open history or no record.
std::unique_ptr<HistoryRequest> DataEntry::ViewHistoryClick(bool detail) {
    if (!history_ || !history_->isOpen() || !table_ || !table_->isOpen() || table_->isEmpty() || menuEntry_ < 0)
        return nullptr;
    auto r = std::make_unique<HistoryRequest>();
    r->detail = detail;
    r->targetKind = kKindName[at(menu_.kind)];
    const int tag = entryAspect(menuEntry_);
    std::string caption = detail ? "History for " : "";
    caption += data_.aspects.AspectResultFields.at(static_cast<std::size_t>(tag));
    switch (menu_.kind) {
    // A result is captioned with the school year that ends in the shown summer, so 2024 gives
    // "2023/2024"; targets name the summer they are for.
    case EntryKind::Result: caption += " result for " + std::to_string(year_ - 1) + "/" + std::to_string(year_); break;
    case EntryKind::Target1: caption += " target for Summer " + std::to_string(year_); break;
    case EntryKind::Target2: caption += " target for Summer " + std::to_string(year_ + 1); break;
    }
    r->caption = caption;
    const double pupil = table_->field(fields::Year::PUPIL_ID.name).asNumber();
    // The request owns the range, so the shared history table stays limited to this pupil and
    // field until the caller destroys the request. It must be gone before the table is.
    r->rows = std::make_unique<HistoryRange>(
        *history_, core::pupilKey(pupil) +
                       core::padRight(menu_.field, static_cast<std::size_t>(fieldWidth(*history_, "SUBJECT"))));
    return r;
}

// ---- evidence

void DataEntry::RefreshEvidenceButtons() {
    // Emptied first, so that without evidence or a record no button remains from the previous
    // pupil. The evidence is looked up for the year on the page, not the effective year.
    evidenceButtons_ = {};
    if (evidence_) evidence_->refresh();
    if (evidence_ && table_ && table_->isOpen() && !table_->isEmpty())
        evidenceButtons_ = evidence_->aspectsWithEvidence(table_->field(fields::Year::PUPIL_ID.name).asNumber(), year_);
}

void DataEntry::evidenceChanged() {
    RefreshEvidenceButtons();
    changed();
}

void DataEntry::EvidenceSpeedButtonClick(int aspect, int left, int top) {
    if (evidence_) evidence_->showForAspect(aspect, left, top);
}

// Lets go of the year table before it is closed or destroyed. With table_ null, reads give 0,
// beginEdit fails, and the next SetFrameYear binds and subscribes afresh. Marks and pending
// verifications are discarded as well.
void DataEntry::release() {
    subscriptions_.clear();
    table_ = nullptr;
    if (core::TargetEditSession *s = session()) s->clear();
}

}  // namespace tarlo::pupils
