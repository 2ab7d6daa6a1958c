/*
 * Handles one item of assessment evidence: its texts and date, the subject aspects it supports,
 * and the saving of its file and table row. Edits go straight into the current row of the evidence
 * table, which stays unposted until saveAndClose() posts it or cancel() drops it. When an item is
 * added, appendNewEvidenceRow() can start the row, and storeNew() later copies the files and
 * writes their names into it. With AddMultiple, that one row serves as a pattern for a row per
 * pupil, all sharing the same stored file.
 */
#include "pupils/evidence/Evidence.h"

#include "core/base/CursorReading.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/DayNumber.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils::evidence {

namespace {

namespace E = fields::Evidence;

// The kept values of an item that AddMultiple writes for every pupil.
const char *const kKeptFields[] = {"FILENAME", "THUMBNAIL", "SRC_FNAME", "SRC_FPATH", "SRC_FSTAMP",
                                   "IMPORTED", "SUMMARY",   "DETAILS",   "EVID_DATE"};

// The subject-group code of each button pair; "OTH" has no row and a fixed range.
const char *const kGroupCodes[kEvidenceGroupCount] = {"ALL", "COR", "LL", "MA", "SCI", "FND", "OTH", "PS"};

}  // namespace

// Matches the whole text against the four mode names, ignoring case, so "addmultiple" gives
// AddMultiple. Unknown text gives no mode rather than a default.
std::optional<EvidenceMode> evidenceModeFromText(std::string_view text) {
    static const std::pair<const char *, EvidenceMode> kModes[] = {{"Add", EvidenceMode::Add},
                                                                   {"AddMultiple", EvidenceMode::AddMultiple},
                                                                   {"Edit", EvidenceMode::Edit},
                                                                   {"Display", EvidenceMode::Display}};
    for (const auto &[name, mode] : kModes)
        if (core::equalsAsciiNoCase(name, text)) return mode;
    return std::nullopt;
}

// Returns nothing both when the user cancels and when the answer has an empty path, so a caller
// has one case to test. The year is used in the title alone.
std::optional<std::string> chooseEvidenceFile(ui::UserInterface &ui, const std::string &year) {
    ui::FileChoice choice;
    choice.title = "Select file to add as assessment evidence for " + year;
    choice.filter = "All files (*)|*";
    choice.mustExist = true;
    const std::optional<ui::FileAnswer> answer = ui.chooseFile(choice);
    if (!answer || answer->path.empty()) return std::nullopt;
    return answer->path;
}

// Starts a new row and fills it, leaving it unposted for the user to complete. The result is true
// when the row is ready; on failure the message has already been shown.
bool appendNewEvidenceRow(const EvidenceParts &parts, ui::UserInterface &ui, core::TableComponent &evidence,
                          const std::string &year, double pupilId, const std::string &sourcePath) {
    bool appended = false;
    try {
        // Read before the append, so that a failure over the source file leaves no half-made row
        // behind.
        const SourceFileFacts facts = sourceFileFacts(sourcePath);
        if (!evidence.isOpen()) evidence.open();
        evidence.append();
        appended = true;
        fillNewEvidenceRow(evidence, parts.aspects.AspectResultFields, year, pupilId, facts,
                           core::dateOfDayNumber(core::localDayNumberNow()));
        return true;
    } catch (const std::exception &e) {
        // The flag limits the cancel to a row begun by this call; an edit that was already pending
        // when an earlier step failed is not thrown away.
        if (appended && evidence.isOpen() && evidence.state() != dbf::CursorState::Browse) evidence.cancel();
        ui.inform(ui::MessageKind::Error, e.what());
        return false;
    }
}

Evidence::Evidence(EvidenceParts parts, ui::UserInterface &ui, EvidenceMode mode, std::string year,
                   core::TableComponent &evidence, std::string sourceFile)
    : parts_(parts), ui_(ui), mode_(mode), year_(std::move(year)), evidence_(evidence),
      sourceFile_(std::move(sourceFile)), aspectFields_(parts.aspects.AspectResultFields) {}

// AddMultiple returns first because it names no single pupil. For the others the year is the one
// in which the school year ends: "2024" is shown as 2023/2024.
std::string Evidence::caption() const {
    if (mode_ == EvidenceMode::AddMultiple) return "Add this item of supporting evidence for each selected pupil";
    const char *lead = mode_ == EvidenceMode::Add    ? "Add an item of supporting evidence for "
                       : mode_ == EvidenceMode::Edit ? "Edit details for an item of supporting evidence for "
                                                     : "Display details for an item of supporting evidence for ";
    const int year = core::integerOf(year_);
    std::string name;
    const core::TableComponent &pupil = parts_.pupilData.taMinus0;
    // With no current pupil the name stays empty and the caption ends after "for".
    if (pupil.isOpen() && !pupil.isEmpty() && !pupil.eof())
        name = core::rightTrimmedText(pupil, "FORENAME") + " " + core::rightTrimmedText(pupil, "SURNAME");
    return lead + std::to_string(year - 1) + "/" + std::to_string(year) + " for " + name;
}

// An item being added has no stored copy yet, so its source path is shown; otherwise the path is
// built from the stored file name and the evidence folders.
std::string Evidence::shownFile() const {
    if (adding()) return sourceFile_;
    return evidenceFilePath(parts_.folders, evidence_.field(E::FILENAME.name).asText());
}

EvidenceKind Evidence::kind() const {
    const std::string file = adding() ? sourceFile_ : core::rightTrimmedText(evidence_, "FILENAME");
    return evidenceKindOf(parts_.lookups, file);
}

std::string Evidence::storedThumbnail() const {
    if (adding()) return {};
    return thumbnailFilePath(parts_.folders, evidence_.field(E::THUMBNAIL.name).asText());
}

std::string Evidence::sourceFileName() const { return core::rightTrimmedText(evidence_, "SRC_FNAME"); }
std::string Evidence::summary() const { return core::rightTrimmedText(evidence_, "SUMMARY"); }
std::string Evidence::details() const { return core::rightTrimmedText(evidence_, "DETAILS"); }
dbf::Date Evidence::evidenceDate() const { return evidence_.field(E::EVID_DATE.name).asDate(); }

// These setters change the row's buffer; nothing is kept until saveAndClose() succeeds.
void Evidence::setSummary(const std::string &t) { core::CursorRecord(evidence_).set(E::SUMMARY, t); }
void Evidence::setDetails(const std::string &t) { core::CursorRecord(evidence_).set(E::DETAILS, t); }
void Evidence::setEvidenceDate(dbf::Date d) { core::CursorRecord(evidence_).set(E::EVID_DATE, d); }

// Widths come from the open table's own field list, so they follow the table's actual structure.
int Evidence::summaryWidth() const { return evidence_.fields()[evidence_.fieldIndex(E::SUMMARY.name)].width; }
int Evidence::detailsWidth() const { return evidence_.fields()[evidence_.fieldIndex(E::DETAILS.name)].width; }

std::string Evidence::aspectName(int aspect) const {
    const auto &aspects = parts_.lookups.Subjects.aspects;
    return aspect >= 0 && aspect < static_cast<int>(aspects.size()) ? aspects[aspect].name : std::string();
}

// The aspect number is a position in aspectFields_, and at() throws for one outside it.
bool Evidence::aspectTicked(int aspect) const { return evidence_.field(aspectFields_.at(aspect)).asLogical(); }

void Evidence::setAspectTicked(int aspect, bool ticked) {
    evidence_.setField(aspectFields_.at(aspect), dbf::Value::logical(ticked));
}

const char *Evidence::groupCaption(EvidenceGroup group) {
    static const char *const kCaptions[kEvidenceGroupCount] = {
        "All subjects", "Core subjects",       "Language and Literacy", "Mathematics",
        "Science",      "Foundation subjects", "Other subjects",        "Personal and Social"};
    return kCaptions[static_cast<int>(group)];
}

// Gives the first and last aspect of a group, both included. A group missing from the lookup gives
// {0, -1}, a range that loops skip. Table limits are clipped to the aspects that exist: with 26
// aspects, a row of 20 to 30 becomes 20 to 25.
std::pair<int, int> Evidence::groupRange(EvidenceGroup group) const {
    if (group == EvidenceGroup::Other) return {21, 25};
    const core::SubjectGroupRow *row = parts_.lookups.Subjects.groupByCode(kGroupCodes[static_cast<int>(group)]);
    if (!row) return {0, -1};
    return {std::max(0, row->lowIndex), std::min(aspectCount() - 1, row->highIndex)};
}

// Answers two questions with one loop: with `all` true, whether every aspect is ticked; with it
// false, whether at least one is. The first aspect that differs from `all` decides. For ticks 1,
// 0, 1 the second gives false for "every" and the first gives true for "at least one". An empty
// range gives false for both.
bool Evidence::ticked(int low, int high, bool all) const {
    for (int i = low; i <= high; ++i)
        if (aspectTicked(i) != all) return !all;
    return all && low <= high;
}

bool Evidence::setEnabled(EvidenceGroup group) const {
    if (readOnly()) return false;
    const auto [low, high] = groupRange(group);
    // The range test is needed because ticked() gives false for an empty range, which would
    // otherwise enable the button for a group without aspects.
    return low <= high && !ticked(low, high, true);
}

bool Evidence::clearEnabled(EvidenceGroup group) const {
    if (readOnly()) return false;
    const auto [low, high] = groupRange(group);
    return ticked(low, high, false);
}

void Evidence::tick(EvidenceGroup group, bool on) {
    if (readOnly()) return;
    const auto [low, high] = groupRange(group);
    for (int i = low; i <= high; ++i) setAspectTicked(i, on);
}

void Evidence::setGroup(EvidenceGroup group) { tick(group, true); }
void Evidence::clearGroup(EvidenceGroup group) { tick(group, false); }

std::string Evidence::detailsCaption() const { return "Source file details for '" + summary() + "'"; }

// Does nothing when the table is closed or no edit is pending, so it can be called more than once.
void Evidence::cancel() {
    if (evidence_.isOpen() && evidence_.state() != dbf::CursorState::Browse) evidence_.cancel();
}

// Returns true when the window may close. A read-only item closes at once; otherwise at least one
// aspect must be ticked before anything is written. A failed save shows its message and normally
// returns false, leaving the window open.
bool Evidence::saveAndClose() {
    if (readOnly()) return true;
    bool any = false;
    for (int i = 0; i < aspectCount() && !any; ++i) any = aspectTicked(i);
    if (!any) {
        ui_.inform(ui::MessageKind::Error, kNoAspectTicked);
        return false;
    }
    if (mode_ == EvidenceMode::Edit) {
        try {
            evidence_.post();
        } catch (const dbf::DbfError &e) {
            ui_.inform(ui::MessageKind::Error, e.what());
            return false;
        }
        return true;
    }
    return storeNew();
}

// Works in a fixed order: number, files, then rows. A row therefore never names a file that has
// yet to be stored, and a failure at either of the first two steps leaves the table's row
// unposted.
bool Evidence::storeNew() {
    const std::optional<int> id = AllocateEvidenceId(parts_.settingsTables, ui_);
    if (!id) return false;
    // Without a prepared version, the file's kind is used with the other two parts left empty.
    const PreparedEvidence prepared = prepared_.value_or(PreparedEvidence{kind(), {}, {}});
    StoredEvidence stored;
    try {
        stored = storeEvidenceFiles(parts_.folders, parts_.installation.SchoolNumber, *id, sourceFile_, prepared);
    } catch (const EvidenceStoreError &e) {
        ui_.inform(ui::MessageKind::Error, e.what());
        return false;
    }
    storedId_ = id;
    int posted = 0;
    try {
        core::CursorRecord row(evidence_);
        row.set(E::FILENAME, stored.fileName);
        row.set(E::THUMBNAIL, stored.thumbnail);
        if (mode_ == EvidenceMode::Add) {
            evidence_.post();
            return true;
        }
        // The values are copied out before cancel() discards the pattern row. They include the
        // file and thumbnail names set just above, so three pupils get three rows that name one
        // stored file.
        std::vector<std::pair<std::string, dbf::Value>> kept;
        for (const char *field : kKeptFields) kept.emplace_back(field, evidence_.field(field));
        for (const std::string &field : aspectFields_) kept.emplace_back(field, evidence_.field(field));
        evidence_.cancel();
        core::TableComponent &pupils = parts_.pupilData.taMinus0;
        // Moves the pupil table itself from first to last, so its current pupil is different
        // afterwards. first() and next() also end the loop when they report no row.
        for (bool on = pupils.first(); on && !pupils.eof(); on = pupils.next()) {
            evidence_.append();
            row.set(E::YEAR, parts_.years.yearText());
            row.setValue(E::PUPIL_ID, pupils.field(fields::Year::PUPIL_ID.name));
            for (const auto &[field, value] : kept) evidence_.setField(field, value);
            evidence_.post();
            ++posted;
        }
        return true;
    } catch (const dbf::DbfError &e) {
        if (evidence_.state() != dbf::CursorState::Browse && mode_ == EvidenceMode::AddMultiple) evidence_.cancel();
        // The files are removed only if no row refers to them. If the third of five pupils fails,
        // two rows are already posted and need the files, so these stay and the result is true.
        if (posted == 0) removeStoredEvidence(parts_.folders, stored);
        ui_.inform(ui::MessageKind::Error, e.what());
        return posted > 0;
    }
}

}  // namespace tarlo::pupils::evidence
