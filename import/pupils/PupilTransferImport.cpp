/*
 * Brings one pupil's records from an encrypted transfer archive into this school's tables. run()
 * hands an ImportRunner a set of steps that pass their results on through members: readArchive()
 * finds the pupil and unpacks the files, validateUnpacked() checks them, matchYear() picks the
 * year file that feeds the current year, the comparison dialog fills choices_, and merge() writes.
 * The steps depend on that order, because the later ones use the folder, file list, pupil number
 * and open cursor left by the earlier ones. A step that fails before merge() leaves the pupil's
 * records unchanged. Inside merge(), failedFile_ holds the file being worked on, so that a failure
 * can be reported by name.
 */
#include "import/pupils/PupilTransferImport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/base/CursorReading.h"
#include "core/base/FieldRecord.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/os/File.h"
#include "core/dbf/os/KeptMappings.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/CatalogueSchema.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableFile.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/YearTables.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "validation/ValidationChecks.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils {

namespace fs = std::filesystem;
using ui::MessageKind;

namespace {

namespace Y = fields::Year;
namespace P = fields::Pupils;
namespace N = fields::Notes;

// A pupil's table of one year is a few kilobytes; an entry declaring more is no transfer file.
constexpr std::uint64_t kMaxTransferEntryBytes = std::uint64_t(16) << 20;
// One file a year since 2000 and the notes: an archive of many more is no transfer.
constexpr std::size_t kMaxTransferEntries = 64;
// Limit on the declared sizes of all entries together, 64 MiB; run() passes it on shifted down by
// 20 bits, as 64.
constexpr std::uint64_t kMaxTransferBytes = std::uint64_t(64) << 20;
// readArchive() compares this exactly before it picks characters out of the name by position, so
// those positions exist.
constexpr std::size_t kTransferNameLength = 47;
// The entries' method as the zip format numbers it: WinZip AES with a 256-bit key.
constexpr std::uint16_t kAes256Method = 0x0103;

std::string lower(std::string_view s) { return core::lowerAscii(s); }

std::string fileNameOf(const std::string &path) { return fs::path(path).filename().string(); }

// The year of a transfer file's name, 0 for the notes file.
int yearOfFile(const std::string &path) {
    // Takes the four characters before a four-character extension: a name ending in _2008.dbf
    // gives "2008", while one ending in _Notes.dbf gives "otes", which is not all digits and so
    // becomes 0.
    const std::string name = fileNameOf(path);
    // The sizes are unsigned, so subtracting 8 from a shorter length would wrap round to a huge
    // position.
    if (name.size() < 8) return 0;
    const std::string digits = name.substr(name.size() - 8, 4);
    return IsAllDigits(digits) ? std::stoi(digits) : 0;
}

// Field names of one kind in aspect order. The same index means the same aspect in each kind, and
// mergePreviousYear() relies on this to pair year-ahead targets with current ones.
std::vector<std::string> aspectFields(const core::AspectVocabulary &a, validation::ResultKind kind) {
    std::vector<std::string> out;
    const std::size_t n = std::min<std::size_t>(core::kAspectCount, a.AspectResultFields.size());
    for (std::size_t i = 0; i < n; ++i) switch (kind) {
        case validation::ResultKind::Targets1: out.push_back(a.AspectTargetPrefixes.at(i) + "_T1"); break;
        case validation::ResultKind::Targets2: out.push_back(a.AspectTargetPrefixes.at(i) + "_T2"); break;
        default: out.push_back(a.AspectResultFields.at(i));
        }
    return out;
}

// The fields of a year file that the dialog and the merges read.
std::vector<std::string> mergedYearFields(const core::AspectVocabulary &aspects) {
    // Validation demands each of these fields in both the file and the local year table. A merge
    // that starts to read another field needs it added here, or the read could meet a file without
    // it.
    std::vector<std::string> out;
    for (const std::string_view f : {Y::SCHOOL_NUM.name, Y::LEARN_DIFF.name, Y::OTHERNEED1.name, Y::OTHERNEED2.name,
                                     Y::ASSESSED.name, Y::TGT1_VERFD.name, Y::TGT2_VERFD.name, Y::SURNAME.name,
                                     Y::FORENAME.name})
        out.emplace_back(f);
    // All three kinds are required whatever the user later ticks, since validation runs before the
    // dialog.
    for (const auto kind :
         {validation::ResultKind::Results, validation::ResultKind::Targets1, validation::ResultKind::Targets2})
        for (std::string &f : aspectFields(aspects, kind)) out.push_back(std::move(f));
    return out;
}

// The result points into the vector passed in, so it is good only while that vector lives
// unchanged; null means no field has that name, ignoring case.
const dbf::FieldDef *findDef(const std::vector<dbf::FieldDef> &fields, std::string_view name) {
    for (const dbf::FieldDef &f : fields)
        if (core::equalsAsciiNoCase(f.name, name)) return &f;
    return nullptr;
}

// A field of a transfer file can be written into the local field: the same type, and text no
// wider than the local field holds.
bool fits(const dbf::FieldDef &file, const dbf::FieldDef &local) {
    // Text ten wide does not fit a local field eight wide, but eight into ten does; a different
    // type fails whatever the widths.
    if (file.type != local.type) return false;
    return file.type != dbf::FieldType::Character || file.width <= local.width;
}

// The transfer record as the validation checks read it: a blank level code is no code (0).
validation::RecordListDataSet recordOf(const dbf::Cursor &c) {
    // Builds a one-row data set keyed by field name, because the validation checks work on a data
    // set and not on a cursor.
    core::FieldRecord record;
    for (int i = 0; i < static_cast<int>(c.fields().size()); ++i) {
        const dbf::FieldDef &f = c.fields()[static_cast<std::size_t>(i)];
        dbf::Value v = c.field(i);
        if (f.type == dbf::FieldType::Numeric && v.isBlank()) v = dbf::Value::number(0);
        record[f.name] = v;
    }
    return validation::RecordListDataSet("taTransfer", {std::move(record)});
}

// The merges read 0 from here as "no code": it marks a local field as free to fill, and in the
// historic years a transfer field as having nothing to give.
int codeOf(const dbf::Cursor &c, const std::string &field) { return core::integerField(c, field); }

// The first failure the archiver reports, for one message rather than one per entry.
struct FirstFailure {
    // An empty file name doubles as the sign that nothing has been reported yet.
    std::string file, message;
    // The handler keeps a pointer to this object, so the object must stay in place for as long as
    // the returned events are in use.
    core::ArchiveEvents events() {
        core::ArchiveEvents e;
        e.fileFailure = [this](const std::string &f, const std::string &m) {
            if (file.empty()) {
                file = f;
                message = m;
            }
        };
        return e;
    }
};

}  // namespace

// Empty text counts as all digits, so callers that go on to convert the text must check its length
// first; the ones here pass exactly four characters.
bool IsAllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only two shapes pass: the UPN, an underscore and then either a four-digit year or "notes", with
// the extension .dbf. The UPN must match in case, the rest need not. The result carries the year,
// or 0 for the notes.
std::optional<TransferFile> transferFileOf(const core::ZipEntry &entry, std::string_view upn) {
    if (entry.directory || entry.symlink) return std::nullopt;
    const std::string safe = core::safeEntryPath(entry.name);
    // A name that safeEntryPath() would alter is refused rather than repaired, and one with a
    // slash is refused too, so each accepted entry lands directly in the run's folder.
    if (safe.empty() || safe != entry.name || safe.find('/') != std::string::npos) return std::nullopt;
    const std::string prefix = std::string(upn) + "_";
    if (safe.size() < prefix.size() + 4 || safe.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string rest = safe.substr(prefix.size());
    if (lower(rest) == "notes.dbf") return TransferFile{safe, 0};
    // The length test comes first so that the substr() calls stay in range. Year 0000 is turned
    // away because 0 already stands for the notes file.
    if (rest.size() == 8 && lower(rest.substr(4)) == ".dbf" && IsAllDigits(rest.substr(0, 4)) &&
        std::stoi(rest.substr(0, 4)) > 0)
        return TransferFile{safe, std::stoi(rest.substr(0, 4))};
    return std::nullopt;
}

// Returns the reason an archive is refused, or empty text when it passes. It works from the entry
// list alone, so an oversized archive is turned away before anything is unpacked.
std::string transferEntriesFault(const std::vector<core::ZipEntry> &entries, std::string_view upn) {
    if (entries.empty()) return "the archive holds no files";
    if (entries.size() > kMaxTransferEntries) return "the archive holds more files than a transfer can";
    std::uint64_t total = 0;
    // Each size is capped at one byte over the limit, so the sum of at most 64 entries cannot
    // overflow, while a single oversized entry still pushes the total past the limit.
    for (const core::ZipEntry &e : entries) total += std::min(e.size, kMaxTransferBytes + 1);
    if (total > kMaxTransferBytes) return "the archive is larger than a transfer can be";
    std::set<std::string> seen;
    for (const core::ZipEntry &e : entries) {
        const auto file = transferFileOf(e, upn);
        if (!file) return "'" + e.name + "' is no file of this pupil's transfer";
        if (!e.encrypted || e.encryptionMethod != kAes256Method) return "'" + e.name + "' is not AES-256 encrypted";
        if (e.size > kMaxTransferEntryBytes) return "'" + e.name + "' is larger than a pupil's table can be";
        // Names are compared in lower case, since two that differ only in case would be written to
        // the same file on Windows.
        if (!seen.insert(lower(file->name)).second) return "'" + e.name + "' is in the archive twice";
    }
    return {};
}

// Prepares the tables for the merge: exclusive use is requested before anything is opened, then
// filters are cleared and orders set. A failure here throws while merge() has no file name
// recorded, and run() words its message by that.
void OpenPupilTransferImportTables(core::YearTableSet yearTables) {
    core::TdmPupilData &pd = yearTables.pupilData;
    pd.taMinus0.setExclusive(true);
    pd.taPupils.setExclusive(true);
    pd.taNotes.setExclusive(true);
    core::SetYearTablesExclusive(yearTables, true);
    if (!pd.taPupils.isOpen()) pd.taPupils.open();
    pd.taPupils.clearFilter();
    pd.taPupils.setOrder("UPN");
    if (!pd.taMinus0.isOpen()) pd.taMinus0.open();
    pd.taMinus0.clearFilter();
    pd.taMinus0.setOrder("PUPIL_ID");
    // Slot 0 is the current year and slot n the year n before it. The clamp keeps the loops inside
    // the slots, and a value of 0 or less means no earlier years are opened.
    const int last = std::clamp(yearTables.years.YearsSince2000, 0, core::kSlotCount - 1);
    for (int slot = 1; slot <= last; ++slot) {
        // An earlier year whose file does not exist stays closed; mergeHistoricYears() takes a
        // closed table as having no record of the pupil.
        core::TableComponent &t = pd.taMinus(slot);
        if (!t.isOpen() && !t.fileName().empty() && dbf::os::resolveExisting(t.filePath())) t.open();
    }
    // The orders of the earlier years are set only after the unlinking, and mergeHistoricYears()
    // then seeks the pupil's key in each table by itself.
    core::UnlinkYearTables(yearTables);
    for (int slot = 1; slot <= last; ++slot)
        if (core::TableComponent &t = pd.taMinus(slot); t.isOpen()) t.setOrder("PUPIL_ID");
    // A missing notes file is no error at this point: mergeHistoricYears() creates it when the
    // first note has to be written.
    if (!pd.taNotes.isOpen() && !pd.taNotes.fileName().empty() && dbf::os::resolveExisting(pd.taNotes.filePath()))
        pd.taNotes.open();
}

PupilTransferImport::PupilTransferImport(const PupilImportParts &parts, ui::UserInterface &ui,
                                         PupilTransferServices services)
    : parts_(parts), ui_(ui), services_(std::move(services)) {}

PupilTransferImport::~PupilTransferImport() = default;

// True only when the import went through. The progress counts are not reset here because
// matchYear() sets them, and run() drops the open cursor and the progress form once the runner
// returns.
bool PupilTransferImport::ImportPupilTransfer() {
    // The choices belong to this run: nothing of an earlier run's dialog carries over.
    choices_ = TransferChoices{};
    skipped_ = 0;
    folder_.clear();
    archive_.clear();
    failedFile_.clear();
    files_.clear();
    mergedYear_ = 0;
    return run();
}

// Must build the same name that transferFileOf() accepts and unpack() writes, for example the UPN
// followed by _2008.dbf.
std::string PupilTransferImport::yearFile(int year) const {
    return folder_ + "/" + upn_ + "_" + std::to_string(year) + ".dbf";
}

void PupilTransferImport::openTransfer(dbf::Cursor &c, const std::string &path) const {
    dbf::CursorOptions o;
    // Read only, in the run's private folder.
    o.readOnly = true;
    // Only .dbf entries get past transferFileOf(), so no index file comes with the table and its
    // records are read in their natural order.
    o.withoutIndex = true;
    o.naturalOrder = true;
    o.tableName = fileNameOf(path);
    // Tables of the transfer are plain; an encrypted one reads with the table password.
    core::openModuleFile(c, parts_.dmPupilData, path, o);
}

// Each failure is told to the user here, so the caller only has to stop the run. Nothing is
// written to the folder until the entry list has been checked and all entries have been read
// through.
bool PupilTransferImport::unpack(const std::string &upn) {
    core::ZipReader zip;
    std::string error;
    if (!zip.open(archive_, error)) {
        ui_.inform(MessageKind::Error, kTransferInvalidArchive, kTransferImportHelpContext);
        return false;
    }
    const std::string name = fileNameOf(archive_);
    // The archive's comment must repeat the first seven characters of the file name, so a file
    // renamed in that part is refused. The entry names are held against the UPN taken from the
    // same file name.
    if (zip.comment() != name.substr(0, 7) + "PupilTransfer,DS_1.0" ||
        !transferEntriesFault(zip.entries(), upn).empty()) {
        ui_.inform(MessageKind::Error, kTransferInvalidArchive, kTransferImportHelpContext);
        return false;
    }
    zip.setPassword(parts_.archivePassword);
    // Every entry read to its end (password and CRC) before the first is written anywhere.
    FirstFailure failure;
    bool ok = zip.testAll(failure.events());
    // When the test has failed the loop gets an empty list, so nothing is extracted. The first
    // failed extraction ends the loop as well.
    for (const core::ZipEntry &e : ok ? zip.entries() : std::vector<core::ZipEntry>{}) {
        // Cannot come back empty: transferEntriesFault() has already accepted each entry for this
        // UPN.
        const auto file = transferFileOf(e, upn);
        if (!zip.extract(e, folder_ + "/" + file->name, failure.events())) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        ui_.inform(MessageKind::Error, "Error processing file: " + failure.file + "\r" + failure.message,
                   kTransferImportHelpContext);
        return false;
    }
    return true;
}

// Stops at the first fault, names the table and returns false. It only reads, so the local tables
// stay as they were. With no files there is nothing to object to, and the result is true.
bool PupilTransferImport::ValidateTransferFiles(const std::vector<std::string> &files) {
    ui::Progress &progress = ui_.progress();
    progress.SetProgressPosition(0);
    if (files.empty()) {
        progress.SetProgressPosition(100);
        return true;
    }
    // A year file takes three steps and the notes file one. Two year files with notes give 7 steps
    // of 8, or 87 percent; two year files alone give 6 of 5, which the cap holds at 100.
    const int total = std::max(1, static_cast<int>(files.size()) * 3 - 1);
    int done = 0;
    const auto step = [&] { progress.SetProgressPosition(std::min(100, ++done * 100 / total)); };
    const std::vector<dbf::FieldDef> yearLayout = core::engineFields(parts_.dmPupilData.taMinus0.table());
    const std::vector<dbf::FieldDef> notesLayout = core::engineFields(parts_.dmPupilData.taNotes.table());
    const std::vector<std::string> merged = mergedYearFields(parts_.aspects);
    const validation::CheckLists lists{parts_.lookups, parts_.aspects};
    const int effective = parts_.years.EffectiveYear;

    for (const std::string &path : files) {
        const std::string table = fileNameOf(path);
        const int year = yearOfFile(path);
        // A file is named after the year in which its academic year ends: 2008 is shown as
        // 2007/2008.
        if (year)
            progress.setStatus("Validating import data for academic year" + std::to_string(year - 1) + "/" +
                               std::to_string(year));
        else
            progress.setStatus("Validating Notes data");
        // Returns false in all cases, so a check can report and leave in one statement.
        const auto failed = [&](const std::string &start) {
            ui_.inform(MessageKind::Error, start + "\r" + archive_ + ": \r" + table + "\rTransfer aborted.",
                       kTransferImportHelpContext);
            return false;
        };
        dbf::Cursor c;
        try {
            openTransfer(c, path);
        } catch (const dbf::DbfError &) {
            ui_.inform(MessageKind::Error, "Unable to open the file " + table + " for validation.\rTransfer aborted.",
                       kTransferImportHelpContext);
            return false;
        }
        if (!year) {
            // The notes are copied field by field: each field of the file must be one of ours.
            bool sound = findDef(c.fields(), N::NOTE.name) != nullptr;
            // The merge writes the note fields by name, so a field missing here, of another type
            // or with wider text fails the file. Once sound is false it stays false, and a null
            // local is never passed on to fits().
            for (const dbf::FieldDef &f : c.fields()) {
                const dbf::FieldDef *local = findDef(notesLayout, f.name);
                sound = sound && local && fits(f, *local);
            }
            if (!sound) return failed("Invalid TARLO notes layout found in file ");
            step();
            continue;
        }
        // Fields beyond this list are allowed, since the merges of a year file read none of them.
        for (const std::string &field : merged) {
            const dbf::FieldDef *file = findDef(c.fields(), field);
            const dbf::FieldDef *local = findDef(yearLayout, field);
            if (!file || !local || !fits(*file, *local)) return failed("Invalid TARLO year layout found in file ");
        }
        // One pupil's year: one record at most, and each record checked.
        if (c.recordCount() > 1) {
            // The count alone does not decide: the records the cursor really visits are counted,
            // and only a second one of those is a fault.
            int records = 0;
            for (bool on = c.first(); on && !c.eof(); on = c.next()) ++records;
            if (records > 1) return failed("More than one TARLO record found in file ");
        }
        // Goes back to the first record, as the count above may have run to the end.
        const bool hasRecord = c.first() && !c.eof();
        if (hasRecord) {
            validation::RecordListDataSet record = recordOf(c);
            record.first();
            // The needs are checked only in the current year's file because mergeCurrentYear() is
            // the only merge that writes them.
            if (year == effective) {
                if (!validation::IsValidLearningDifficulty(record, parts_.lookups))
                    return failed("Invalid TARLO degree of learning difficulty found in file ");
                if (!validation::AreValidOtherNeeds(record, parts_.aspects))
                    return failed("Invalid TARLO other categories of need found in file ");
            }
            if (!validation::AreResultsValid(record, lists, validation::ResultKind::Results))
                return failed("Invalid historic TARLO results found in file ");
            step();
            if (!validation::AreResultsValid(record, lists, validation::ResultKind::Targets1))
                return failed("Invalid TARLO current-year targets found in file ");
            step();
            if (!validation::AreResultsValid(record, lists, validation::ResultKind::Targets2))
                return failed("Invalid TARLO targets for year-ahead found in file ");
            step();
        } else {
            // A year file without a record is accepted and still takes its three steps, so the bar
            // moves evenly.
            step(), step(), step();
        }
    }
    progress.SetProgressPosition(100);
    return true;
}

// On success the current year table is left on the pupil's record, and compare() reads the held
// values from there.
bool PupilTransferImport::findLocalRecord(double pupilId) {
    core::TableComponent &current = parts_.dmPupilData.taMinus0;
    if (current.order() != "PUPIL_ID") current.setOrder("PUPIL_ID");
    if (current.seek(core::pupilKey(pupilId))) return true;
    ui_.inform(MessageKind::Error, kTransferNoLocalRecord, kTransferImportHelpContext);
    return false;
}

// Needs three cursors in place: the pupil table where readArchive() left it, the current year
// where findLocalRecord() left it, and the transfer on its record. The user's ticks end up in
// choices_, which the merges read later.
bool PupilTransferImport::compare(dbf::Cursor &transfer, bool currentYear) {
    core::TdmPupilData &pd = parts_.dmPupilData;
    TransferImportPupilDlg dialog(ui_, choices_);
    dialog.TransferUpn = upn_;
    dialog.TransferIsCurrentYear = currentYear;
    dialog.effectiveYear = parts_.years.EffectiveYear;
    dialog.held.upn = core::trimmedText(pd.taPupils, P::UPN.name);
    dialog.held.sex = core::trimmedText(pd.taPupils, P::SEX.name);
    dialog.held.dob = core::ukDateText(pd.taPupils.field(P::DOB.name).asDate());
    dialog.held.surname = core::trimmedText(pd.taMinus0, Y::SURNAME.name);
    dialog.held.forename = core::trimmedText(pd.taMinus0, Y::FORENAME.name);
    dialog.held.learnDiff = core::trimmedText(pd.taMinus0, Y::LEARN_DIFF.name);
    dialog.held.otherNeed1 = core::trimmedText(pd.taMinus0, Y::OTHERNEED1.name);
    dialog.held.otherNeed2 = core::trimmedText(pd.taMinus0, Y::OTHERNEED2.name);
    dialog.transfer.surname = core::trimmedText(transfer, Y::SURNAME.name);
    dialog.transfer.forename = core::trimmedText(transfer, Y::FORENAME.name);
    dialog.transfer.schoolNumber = core::trimmedText(transfer, Y::SCHOOL_NUM.name);
    dialog.transfer.learnDiff = core::trimmedText(transfer, Y::LEARN_DIFF.name);
    dialog.transfer.otherNeed1 = core::trimmedText(transfer, Y::OTHERNEED1.name);
    dialog.transfer.otherNeed2 = core::trimmedText(transfer, Y::OTHERNEED2.name);
    dialog.FormShow();
    if (services_.compare) services_.compare(dialog);
    if (choices_.ImportConfirmed) return true;
    ui_.inform(MessageKind::Information, kTransferAbortedByUser, kTransferImportHelpContext);
    return false;
}

// Expects the current year table on the pupil's record and the transfer on its own. Needs, results
// and targets each follow their own ticks, and post() writes them together.
void PupilTransferImport::mergeCurrentYear(dbf::Cursor &transfer, const std::string &file) {
    core::TableComponent &current = parts_.dmPupilData.taMinus0;
    // Called before edit(), so a throw from it leaves the record untouched.
    if (services_.beforeWrite) services_.beforeWrite(file);
    const TransferChoices &c = choices_;
    current.edit();
    core::EditGuard unfinished(current);
    core::CursorRecord row(current);
    // A ticked need is copied as it stands: OverwriteCurrent is not consulted, and a blank in the
    // transfer blanks the local field.
    if (c.IncludeNeeds) {
        if (c.IncludeLearnDiff) row.set(Y::LEARN_DIFF, core::trimmedText(transfer, Y::LEARN_DIFF.name));
        if (c.IncludeOtherNeed1) row.set(Y::OTHERNEED1, core::trimmedText(transfer, Y::OTHERNEED1.name));
        if (c.IncludeOtherNeed2) row.set(Y::OTHERNEED2, core::trimmedText(transfer, Y::OTHERNEED2.name));
    }
    if (c.IncludeResults || c.IncludeTargets) {
        const dbf::Value assessed = transfer.field(Y::ASSESSED.name);
        if (!assessed.isBlank()) row.setValue(Y::ASSESSED, assessed);
        // Each set of targets comes over only when the transfer marks that set as verified;
        // ticking the targets is not enough.
        const bool verified1 = core::logicalField(transfer, Y::TGT1_VERFD.name);
        const bool verified2 = core::logicalField(transfer, Y::TGT2_VERFD.name);
        const auto copy = [&](const std::string &from, const std::string &to, bool wanted) {
            if (!wanted) return;
            const int value = codeOf(transfer, from);
            // With overwriting, a held 5 becomes 0 when the transfer has 0. Without it the 5
            // stays, and only a field holding 0 takes the transfer's code.
            if (c.OverwriteCurrent || codeOf(current, to) == 0) current.setField(to, dbf::Value::number(value));
        };
        for (const std::string &f : aspectFields(parts_.aspects, validation::ResultKind::Results))
            copy(f, f, c.IncludeResults);
        for (const std::string &f : aspectFields(parts_.aspects, validation::ResultKind::Targets1))
            copy(f, f, c.IncludeTargets && verified1);
        for (const std::string &f : aspectFields(parts_.aspects, validation::ResultKind::Targets2))
            copy(f, f, c.IncludeTargets && verified2);
    }
    current.post();
}

// Used when the archive has no record for the current year. Last year's results go into this
// year's result fields, and last year's _T2 targets into this year's _T1 fields; needs, the
// assessed field and this year's _T2 fields are left alone.
void PupilTransferImport::mergePreviousYear(dbf::Cursor &transfer, const std::string &file) {
    core::TableComponent &current = parts_.dmPupilData.taMinus0;
    if (services_.beforeWrite) services_.beforeWrite(file);
    const TransferChoices &c = choices_;
    current.edit();
    core::EditGuard unfinished(current);
    const bool verified2 = core::logicalField(transfer, Y::TGT2_VERFD.name);
    if (c.IncludeResults || c.IncludeTargets) {
        const auto results = aspectFields(parts_.aspects, validation::ResultKind::Results);
        // Without overwriting, only a result still at 0 is filled, so codes already entered this
        // year stay.
        for (const std::string &f : results)
            if (c.IncludeResults && (c.OverwriteCurrent || codeOf(current, f) == 0))
                current.setField(f, dbf::Value::number(codeOf(transfer, f)));
        // Last year's year-ahead targets are this year's current targets.
        const auto t1 = aspectFields(parts_.aspects, validation::ResultKind::Targets1);
        const auto t2 = aspectFields(parts_.aspects, validation::ResultKind::Targets2);
        // Index i is the same aspect in both lists. With 2009 as the current year, the _T2 code
        // from the 2008 file lands in the 2009 _T1 field.
        for (std::size_t i = 0; i < t1.size() && i < t2.size(); ++i)
            if (c.IncludeTargets && verified2 && (c.OverwriteCurrent || codeOf(current, t1[i]) == 0))
                current.setField(t1[i], dbf::Value::number(codeOf(transfer, t2[i])));
    }
    // The current targets are marked verified only when the verified ones were taken over them.
    if (c.OverwriteCurrent && c.IncludeTargets && verified2) core::CursorRecord(current).set(Y::TGT1_VERFD, true);
    current.post();
}

// Merges each year file left in the folder into the table of its own year, and the notes into the
// notes table. failedFile refers to the caller's member, so when something throws it still names
// the file in hand.
void PupilTransferImport::mergeHistoricYears(double pupilId, std::string &failedFile) {
    core::TdmPupilData &pd = parts_.dmPupilData;
    // The folder is listed afresh instead of using files_, because merge() may have removed the
    // current year's file.
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(folder_))
        if (lower(e.path().extension().string()) == ".dbf") files.push_back(e.path().string());
    // Digits sort before letters, so the years run from oldest to newest and the notes come last.
    std::sort(files.begin(), files.end());
    const int effective = parts_.years.EffectiveYear;
    const int last = std::clamp(parts_.years.YearsSince2000, 0, core::kSlotCount - 1);
    // Built from this school's own pupil number; the number inside the transfer file is not used.
    const std::string key = core::pupilKey(pupilId);
    const auto results = aspectFields(parts_.aspects, validation::ResultKind::Results);
    const auto t1 = aspectFields(parts_.aspects, validation::ResultKind::Targets1);
    const auto t2 = aspectFields(parts_.aspects, validation::ResultKind::Targets2);
    ui::Progress &progress = ui_.progress();

    for (const std::string &path : files) {
        failedFile = fileNameOf(path);
        const int year = yearOfFile(path);
        dbf::Cursor transfer;
        openTransfer(transfer, path);
        if (year) {
            // With 2009 as the current year, the 2007 file belongs to slot 2. Slots below 1 or
            // beyond the opened years give no table, and a record found there is counted as
            // skipped.
            const int slot = effective - year;
            core::TableComponent *local = slot >= 1 && slot <= last ? &pd.taMinus(slot) : nullptr;
            if (local && !local->isOpen()) local = nullptr;
            for (bool on = transfer.first(); on && !transfer.eof(); on = transfer.next()) {
                // A year outside this school's years, or one without the pupil's record, has
                // nothing to merge into: no year record is made for it.
                if (!local || !local->seek(key)) {
                    // run() adds this count to the closing message, so the user learns which
                    // records found no place.
                    ++skipped_;
                    continue;
                }
                if (services_.beforeWrite) services_.beforeWrite(failedFile);
                local->edit();
                core::EditGuard unfinished(*local);
                // A blank in the transfer never replaces a value held here.
                core::CursorRecord row(*local);
                const dbf::Value assessed = transfer.field(Y::ASSESSED.name);
                if (!assessed.isBlank()) row.setValue(Y::ASSESSED, assessed);
                const std::string school = core::trimmedText(transfer, Y::SCHOOL_NUM.name);
                if (!school.empty()) row.set(Y::SCHOOL_NUM, school);
                const auto copy = [&](const std::string &from, const std::string &to) {
                    // A code of 0 leaves the held value alone, and any other code replaces it: a
                    // held 4 stays against 0 and becomes 6 against 6. The dialog's overwrite,
                    // results and target ticks play no part for these years.
                    if (const int v = codeOf(transfer, from); v != 0) local->setField(to, dbf::Value::number(v));
                };
                for (const std::string &f : results) copy(f, f);
                // As in the other merges, targets that the transfer does not mark as verified stay
                // behind.
                if (core::logicalField(transfer, Y::TGT1_VERFD.name))
                    for (const std::string &f : t1) copy(f, f);
                if (core::logicalField(transfer, Y::TGT2_VERFD.name))
                    for (const std::string &f : t2) copy(f, f);
                local->post();
            }
        } else if (choices_.IncludeNotes) {
            // When no comparison dialog was shown, IncludeNotes still has the default of
            // TransferChoices.
            for (bool on = transfer.first(); on && !transfer.eof(); on = transfer.next()) {
                // Left until there is a note to write, so a transfer without notes creates no
                // notes table.
                if (!pd.taNotes.isOpen()) {
                    if (!dbf::os::resolveExisting(pd.taNotes.filePath())) pd.taNotes.createTable();
                    pd.taNotes.open();
                }
                if (services_.beforeWrite) services_.beforeWrite(failedFile);
                pd.taNotes.append();
                core::EditGuard unfinished(pd.taNotes);
                // Validation has made sure that each of these fields exists locally and is wide
                // enough. The pupil number is left out because the sending school numbers its
                // pupils by itself; this school's number is set below.
                for (int i = 0; i < static_cast<int>(transfer.fields().size()); ++i) {
                    const std::string &name = transfer.fields()[static_cast<std::size_t>(i)].name;
                    if (!core::equalsAsciiNoCase(name, N::PUPIL_ID.name)) pd.taNotes.setField(name, transfer.field(i));
                }
                core::CursorRecord(pd.taNotes).set(fields::Notes::PUPIL_ID, pupilId);
                pd.taNotes.post();
            }
        }
        transfer.close();
        // The count carries on from the step merge() has already taken for the current year.
        progress.SetProgressPosition(std::min(100, ++done_ * 100 / std::max(1, steps_)));
    }
    // All files are done, so a later failure must not be blamed on the last one.
    failedFile.clear();
}

ImportFormat PupilTransferImport::format() {
    ImportFormat f;
    f.dialogTitle = "Select TARLO pupil data transfer file from which to import";
    f.filter = "ZIP files|*.zip";
    f.defaultExtension = "zip";
    f.backupType = kTransferImportBackupType;
    f.auditMethod = "AUD_ImportTransfer";
    f.helpContext = kTransferImportHelpContext;
    return f;
}

// Assembles the steps and leaves their running to ImportRunner. The lambdas hold this object,
// which has to outlive the run.
bool PupilTransferImport::run() {
    ImportSteps steps;
    steps.chooseFile = [this](const ImportFormat &f) {
        return chooseFormatFile(ui_, f, parts_.folders.ImportFolder, true);
    };
    steps.validate = [this](ImportRunState &) { return validateUnpacked(); };
    steps.match = [this](ImportRunState &) { return matchYear(); };
    // The comparison dialog is the last question before anything changes.
    steps.confirm = [this](ImportRunState &) {
        // With no year file to merge into the current year there is nothing to compare, so only
        // historic years and notes are imported, without a question.
        if (!mergedYear_) return true;
        transfer_ = std::make_unique<dbf::Cursor>();
        openTransfer(*transfer_, yearFile(mergedYear_));
        // The cursor stays open on this record after the dialog, because merge() reads from it.
        transfer_->first();
        return compare(*transfer_, mergedYear_ == parts_.years.EffectiveYear);
    };
    steps.bulk = services_.bulk;
    // The restore point replaces the live tables: nothing of the import may hold them open.
    steps.bulk.putBackRestorePoint = [this, put = services_.bulk.putBackRestorePoint](const std::string &archive) {
        if (transfer_) {
            try {
                transfer_->close();
            } catch (...) {  // a full disk: the restore point replaces what it could not flush
            }
        }
        core::ReleaseAllDataModules(parts_.modules);
        return put && put(archive);
    };
    steps.write = [this](ImportRunState &) { merge(); };
    // The file whose merge failed is named: its table is the one to look at.
    steps.failedWriteMessage = [this](ImportRunState &, const std::string &, bool putBack) {
        const std::string restored = putBack ? "\r\rThe data has been restored to its state before the import." : "";
        // The extension is cut off and added again in the message. An empty name means the failure
        // came while no file was being merged, as when the tables could not be opened exclusively.
        std::string stem = failedFile_;
        if (stem.size() > 4) stem.resize(stem.size() - 4);
        if (stem.empty()) return kTransferTablesNotExclusive + restored;
        return "It appears there has been a problem processing the file: " + stem +
               ".dbf. \r\rPlease contact your support for further advice." + restored;
    };
    ImportRunner runner(ui_, std::move(steps), parts_.folders.TempFolder, kMaxTransferBytes >> 20);
    ReadingImporter importer(format(), [this](ImportRunState &run) { readArchive(run); });
    const bool done = runner.run(importer) == ImportOutcome::Imported;
    // Dropped on each outcome, since a run that ends at the dialog leaves the cursor open.
    transfer_.reset();
    shown_.reset();  // the progress form goes before the closing box
    if (!done) return false;
    std::string text =
        "TARLO data for " + forename_ + " " + surname_ + " successfully imported from TARLO data transfer file";
    if (skipped_ > 0)
        text += "\r\r" + std::to_string(skipped_) +
                (skipped_ == 1 ? " year record of the transfer file was" : " year records of the transfer file were") +
                " not imported: TARLO holds no record of the pupil for that year.";
    ui_.inform(MessageKind::Information, text, kTransferImportHelpContext);
    return true;
}

// Checks the file name, finds the pupil by UPN and unpacks the archive. An ImportError carries the
// text for the user; ImportCancelled is thrown where the user has already been told.
void PupilTransferImport::readArchive(ImportRunState &run) {
    core::TdmPupilData &pd = parts_.dmPupilData;
    archive_ = run.path;
    const std::string name = fileNameOf(archive_);
    if (name.size() != kTransferNameLength) throw ImportError(kTransferBadName);
    // Position 37 of the name holds the scheme number, which must equal this installation's single
    // character; a number of any other length refuses the file.
    if (parts_.installation.SchemeNumber.size() != 1 || name[37] != parts_.installation.SchemeNumber[0])
        throw ImportError(kTransferOtherScheme);
    // The UPN is the 13 characters from position 8. It also forms the prefix that each entry name
    // must have.
    upn_ = name.substr(8, 13);
    if (pd.taPupils.order() != "UPN") pd.taPupils.setOrder("UPN");
    if (!pd.taPupils.seek(upn_)) {
        const std::string start = "No pupil with a UPN matching the data in the TARLO data transfer file can be found "
                                  "at this school.  You cannot import TARLO data transferred from another school "
                                  "until a pupil record with the correct UPN has been created in ";
        // The advice depends on where this school's pupils come from; with neither setting on, the
        // sentence simply ends with the program's name.
        if (parts_.settings.MisSims)
            throw ImportError(start +
                              "SIMS .net and pupil data in TARLO has been refreshed from SIMS .net to reflect the new "
                              "pupil.");
        if (parts_.settings.MisCtf)
            throw ImportError(start +
                              "your school MIS and pupil data in TARLO has been refreshed by import of updated data "
                              "from your school MIS.");
        throw ImportError(start + "TARLO.");
    }
    // This school's number for the pupil, used for all later seeks and for the notes. The pupil
    // table stays on this record for compare().
    pupilId_ = pd.taPupils.field(P::PUPIL_ID.name).asNumber();
    forename_ = core::trimmedText(pd.taPupils, P::FORENAME.name);
    surname_ = core::trimmedText(pd.taPupils, P::SURNAME.name);
    // The run's private folder, removed with the run on every way out.
    folder_ = run.work().path();
    if (!unpack(upn_)) throw ImportCancelled();  // it said why
}

bool PupilTransferImport::validateUnpacked() {
    // Kept in a member rather than a local, so the progress form stays up through matching and
    // merging until run() takes it down.
    shown_ = std::make_unique<ui::ProgressScope>(ui_.progress(), ui::ProgressShow{.caption = "Validating TARLO data transfer file",
                                                    .status = "Validating TARLO data",
                                                    .barVisible = true});
    files_.clear();
    for (const auto &e : fs::directory_iterator(folder_)) files_.push_back(e.path().string());
    std::sort(files_.begin(), files_.end());
    // The check has already named the faulty table; the message below adds that the archive as a
    // whole was refused.
    if (ValidateTransferFiles(files_)) return true;
    ui_.inform(MessageKind::Error,
               "The import file " + archive_ +
                   " has failed validation.\r\rPlease contact your support for further "
                   "advice.",
               kTransferImportHelpContext);
    return false;
}

// Chooses the file for the current year and sets the progress counts. It only reads and positions,
// so the user can still decline in the dialog.
bool PupilTransferImport::matchYear() {
    ui::Progress &progress = ui_.progress();
    progress.SetProgressCaption("Importing TARLO data transfer file");
    progress.setStatus("Importing TARLO data");
    progress.SetProgressPosition(0);
    steps_ = static_cast<int>(files_.size());
    done_ = 0;
    // The current year when the archive holds its record, else last year's as this year's.
    const int effective = parts_.years.EffectiveYear;
    // A missing file and one without a record are treated alike, so an empty current-year file
    // makes way for last year's.
    const auto holdsRecord = [this](const std::string &path) {
        if (!fs::exists(path)) return false;
        dbf::Cursor c;
        openTransfer(c, path);
        return c.first() && !c.eof();
    };
    mergedYear_ = 0;
    if (holdsRecord(yearFile(effective)))
        mergedYear_ = effective;
    else if (holdsRecord(yearFile(effective - 1))) {
        mergedYear_ = effective - 1;
        // Last year's file is merged twice, into the current year and then into its own year. With
        // files for 2007 and 2008 and the notes, that makes 4 steps instead of 3.
        ++steps_;
    }
    // Without a year to merge, the pupil needs no record in the current year table, so its absence
    // does not stop the import.
    return !mergedYear_ || findLocalRecord(pupilId_);
}

// The only step that writes pupil data. The current year goes first, then the historic years and
// notes from whatever files remain in the folder.
void PupilTransferImport::merge() {
    failedFile_.clear();
    OpenPupilTransferImportTables(parts_.yearTables());
    if (mergedYear_) {
        failedFile_ = fileNameOf(yearFile(mergedYear_));
        // Sought again because opening the tables sets the order anew, and the merge must edit
        // this pupil's record and no other.
        if (!parts_.dmPupilData.taMinus0.seek(core::pupilKey(pupilId_))) {
            ui_.inform(MessageKind::Error, kTransferNoLocalRecord, kTransferImportHelpContext);
            throw ImportCancelled();  // nothing written
        }
        if (mergedYear_ == parts_.years.EffectiveYear) {
            mergeCurrentYear(*transfer_, failedFile_);
            transfer_->close();
            // Merged: the historic years do not take it again. A mapping kept of it would hold
            // its space on the disk.
            const std::string merged = yearFile(mergedYear_);
            dbf::os::letGoOfKeptMappingsOf(merged);
            fs::remove(merged);
        } else {
            mergePreviousYear(*transfer_, failedFile_);
            // The file stays in the folder, as mergeHistoricYears() opens it again to merge it
            // into last year's own table.
            transfer_->close();
        }
        ui_.progress().SetProgressPosition(std::min(100, ++done_ * 100 / std::max(1, steps_)));
    }
    mergeHistoricYears(pupilId_, failedFile_);
    ui_.progress().SetProgressPosition(100);
}

}  // namespace tarlo::imports::pupils
