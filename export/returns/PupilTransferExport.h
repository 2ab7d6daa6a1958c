#pragma once
// `ExportPupilTransfer`: one pupil's attainment for the school the pupil moves to, in one
// AES-256 archive that the receiving school's transfer import reads. The archive and its
// entries are a contract with that import:
//
//   name     <school number>_<UPN>_TARLO_PUPILTXF_<scheme number>_<year>.zip (47 characters)
//   entries  <UPN>_<year>.dbf for the year slots from YearsSince2000 down to 0 (oldest first),
//            then <UPN>_Notes.dbf; each a plain DBF table with the fields of its table and only
//            this pupil's records (none where the pupil has no record or the year no table)
//   comment  "Pupil transfer file may be corrupt." while it is written, then
//            <school number>PupilTransfer,DS_1.0 once every entry is in
//
// The tables are written in a private run folder and the archive under a temporary name beside
// its target: a failure at any step leaves no table and no archive, and an earlier archive of
// the same name stays as it was. The current-year table ends on the record it was on, with the
// condition it had, on every path.

#include <string>
#include <string_view>

#include "core/pupildata/YearTables.h"
#include "export/common/Exporter.h"

namespace tarlo::exports {

inline constexpr int kPupilTransferHelpContext = 4156;
inline constexpr const char *kTransferCommentWhileWriting = "Pupil transfer file may be corrupt.";
inline constexpr const char *kInvalidTransferUpn =
    "The UPN of this pupil is not a valid 13-character UPN, so no transfer file has been created.";
inline constexpr const char *kTransferTablesNotExclusive =
    "Cannot open required tables in exclusive mode - export of data aborted. Please ensure no other users are "
    "running TARLO.";

// "<school>_<UPN>_TARLO_PUPILTXF_<scheme>_<year>.zip"
std::string pupilTransferArchiveName(const core::InstallationFlags &installation, const core::YearGlobals &years,
                                     std::string_view upn);
// "<school>PupilTransfer,DS_1.0"
std::string pupilTransferComment(const core::InstallationFlags &installation);
// A UPN the archive name can carry: 13 ASCII letters and digits.
bool isTransferableUpn(std::string_view upn);
// The folder the archive goes to: EXP_DIR when set; else LA_EXP_DIR unless it is blank or the
// "Outbox" of the data tree; else the data tree's Outbox. Without a trailing separator.
std::string pupilTransferFolder(const core::DataFolders &folders);

// The tables the export reads, as the transfer action opens them: the year tables that exist,
// Pupils.dbf and NOTES.DBF, the year tables and the notes following the current-year table's
// pupil, the current-year table in name order on its first record. The year tables, NOTES.DBF
// and ToPrint.dbf (`toPrint`) exclusively. Engine errors go on.
void OpenPupilTransferTables(core::YearTableSet yearTables, core::TableComponent &toPrint);

class PupilTransferExport : public Exporter {
public:
    PupilTransferExport(ExporterParts parts, ui::UserInterface &ui, ExporterServices services);

    // Exports the pupil of the current-year table's current record. Every outcome is reported.
    void ExportPupilTransfer();

    // The archive the last call wrote; empty when it wrote none.
    const std::string &archive() const { return archive_; }
    // The folder of the last call (the dialog's choice when it was shown).
    const std::string &transferExportFolder() const { return folder_; }

private:
    bool run();

    std::string folder_;
    std::string archive_;
    std::string forename_, surname_;
};

}  // namespace tarlo::exports
