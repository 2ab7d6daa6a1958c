#pragma once
// `ImportPupilTransfer`: a receiving school reads the transfer archive that the pupil's previous
// school wrote (export/returns/PupilTransferExport.h describes it) and merges it into the records
// of the pupil held here under the same UPN. The pupil record itself is never made or changed.
//
// A run: the archive chosen; its name, scheme and pupil checked; its comment and every entry
// checked (plain files named "<UPN>_<yyyy>.dbf" or "<UPN>_Notes.dbf" for the name's UPN, each
// once, AES-encrypted, every one read to its end with its CRC) before anything is unpacked; the
// entries unpacked into the run's private folder of the working folder; every file validated
// (layout, at most one record a year file, the codes of each record); the comparison dialog; a
// restore point; the current-year (or previous-year) merge, then every historic year and, when
// chosen, the notes. It runs on the import runner (the reading is the unpacking, the comparison
// the confirmation, the merges the write): a merge that fails part-way puts the restore point
// back, with a message naming the file being merged. The private folder is removed on every way
// out. No import log row is written.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/Archiver.h"
#include "core/maintenance/BulkWriteSteps.h"
#include "import/common/ImportRunner.h"
#include "import/pupils/PupilImportParts.h"
#include "import/pupils/TransferImportPupilDlg.h"

namespace tarlo::core {
class TableComponent;
}  // namespace tarlo::core
namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
class ProgressScope;
}

namespace tarlo::imports::pupils {

inline constexpr int kTransferImportHelpContext = 4153;
inline constexpr const char *kTransferImportBackupType = "BCK_TRANSFER";
inline constexpr const char *kTransferOverwriteQuestion =
    "Importing TARLO data transferred from another school will overwrite all TARLO assessment results and targets "
    "for the current year and all historic years with the data found in the transfer file.\rAre you sure you wish "
    "to proceed?";
inline constexpr const char *kTransferTablesNotExclusive =
    "Cannot open required tables in exclusive mode - import of data aborted. Please ensure no other users are "
    "running TARLO.";
inline constexpr const char *kTransferBadName =
    "The TARLO data transfer file you have selected does not appear to have the correct name format. It is not "
    "possible to import this data transfer file into TARLO. ";
inline constexpr const char *kTransferOtherScheme =
    "The TARLO data transfer file you have selected was created by a school using a different TARLO scoring scheme "
    "and cannot be imported.";
inline constexpr const char *kTransferInvalidArchive =
    "It appears that the Pupil transfer file is not valid for import. \r\rPlease contact your support for further "
    "advice.";
inline constexpr const char *kTransferAbortedByUser = "Import of pupil data has been aborted by the user.";
inline constexpr const char *kTransferNoLocalRecord = "Pupil record could not be found in TARLO.  Transfer aborted.";

// "<yyyy>" digits only; true for an empty text.
bool IsAllDigits(std::string_view text);

// An entry of a transfer archive: a year file (`year` > 0) or the notes file (`year` 0).
struct TransferFile {
    std::string name;
    int year = 0;
};
// The entry as a file of the transfer of `upn`, or nothing: a folder, a link, a name with a
// folder part, a drive, "..", another UPN, or any other name is no transfer file. Letter case of
// "Notes" and ".dbf" is ignored.
std::optional<TransferFile> transferFileOf(const core::ZipEntry &entry, std::string_view upn);
// Why the archive's entries may not be unpacked (empty when they may): no entries, an entry
// that is no transfer file, one that is not encrypted, larger than a pupil's table can be, or
// the same file twice.
std::string transferEntriesFault(const std::vector<core::ZipEntry> &entries, std::string_view upn);

// The tables as the transfer action opens them: the register in UPN order, the current-year
// table and the year tables that exist in PUPIL_ID order, not following each other, and
// NOTES.DBF; the pupil tables exclusively. Engine errors go on.
void OpenPupilTransferImportTables(core::YearTableSet yearTables);

struct PupilTransferServices {
    // Shows the comparison dialog modally over its logic; the logic holds the answer.
    std::function<void(TransferImportPupilDlg &)> compare;
    // The restore point before the first merge, and putting it back.
    core::BulkWriteSteps bulk;
    // Called before each record a merge writes, with the transfer file's name (tests make a
    // merge fail part-way); may be empty.
    std::function<void(const std::string &file)> beforeWrite;
};

class PupilTransferImport {
public:
    PupilTransferImport(const PupilImportParts &parts, ui::UserInterface &ui, PupilTransferServices services);
    ~PupilTransferImport();

    // The whole run, every outcome reported. True when the transfer was merged.
    bool ImportPupilTransfer();

    // Checks every extracted file (full paths, in list order) before anything is merged; false
    // after its message.
    bool ValidateTransferFiles(const std::vector<std::string> &files);

    // The run's choices, as the last dialog left them.
    const TransferChoices &choices() const { return choices_; }
    // Year records of the archive that found no record here to merge into.
    int skippedRecords() const { return skipped_; }
    // The private folder of the last run (gone once the run ends).
    const std::string &extractionFolder() const { return folder_; }

private:
    static ImportFormat format();
    bool run();
    // The runner's steps: the archive's name, pupil and entries checked and unpacked; the files
    // validated; the year merged into this year's record found; the merges.
    void readArchive(ImportRunState &run);
    bool validateUnpacked();
    bool matchYear();
    void merge();
    bool unpack(const std::string &upn);
    bool findLocalRecord(double pupilId);
    bool compare(dbf::Cursor &transfer, bool currentYear);
    void mergeCurrentYear(dbf::Cursor &transfer, const std::string &file);
    void mergePreviousYear(dbf::Cursor &transfer, const std::string &file);
    void mergeHistoricYears(double pupilId, std::string &failedFile);
    void openTransfer(dbf::Cursor &c, const std::string &path) const;
    std::string yearFile(int year) const;

    PupilImportParts parts_;
    ui::UserInterface &ui_;
    PupilTransferServices services_;
    TransferChoices choices_;
    std::string archive_;
    std::string upn_;
    std::string folder_;
    std::vector<std::string> files_;  // the unpacked files, in name order
    double pupilId_ = 0;
    std::string forename_, surname_;
    int mergedYear_ = 0;      // the year merged into this year's record; 0 when none
    std::unique_ptr<dbf::Cursor> transfer_;  // its file, from the comparison to the merge
    std::string failedFile_;  // the file being merged
    std::unique_ptr<ui::ProgressScope> shown_;
    int skipped_ = 0;
    int steps_ = 1, done_ = 0;
};

}  // namespace tarlo::imports::pupils
