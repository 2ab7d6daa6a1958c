#pragma once
// `ExportDbfData`: a school's returns of its assessment data. Mode "ExportLea" makes the LA
// archive (LaReturnFiles.h), AES-256 encrypted, for the LA's import of school returns; in the
// summer collection window (the release year, from KSARA_DATE) both modes also make the
// anonymised return (AnonymisedReturn.h), AES-256 encrypted as well, and hand it to the e-mail
// submission. Each archive made gets its export log row: "ANON" before "LA".
//
// The run, in order: the earlier export of the year (offered again instead of a new one), the
// e-mail choice, the integrity check, the shared repairs, the selected pupils, the validation,
// the folder, the files in a private run folder, the archives under temporary names, then the
// anonymised return's row and hand-over, the unverified-targets dialog and the LA archive's row.
// Cancelling or failing at any point leaves the earlier archives and rows as they were; every
// data module is closed on every way out after the integrity check.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/pupildata/ContextBinding.h"
#include "export/common/Exporter.h"
#include "export/common/ReturnSubmission.h"
#include "export/returns/ReturnPupils.h"
#include "export/returns/ReturnTables.h"

namespace tarlo::exports {

// What the returns read of the program: put together from the context once, by the action that
// runs the export (returnExportParts).
struct ReturnExportParts {
    ExporterParts exporter;
    ReturnFileParts files;
    // The current year's automatic targets nobody has verified (core::CountUnverifiedAutoTargets).
    core::TargetCheckParts targetChecks;
};

struct ReturnExportServices : ExporterServices {
    // TfmUnverifiedTargetsDialog with its introduction; true for Continue.
    std::function<bool(const std::string &introduction)> unverifiedTargetsDialog;
    // ConfigureMainMenus, at the end of a completed run.
    std::function<void()> configureMainMenus;
};

class ReturnExport : public Exporter {
public:
    ReturnExport(ReturnExportParts parts, ui::UserInterface &ui, ReturnSubmission &submission,
                 ReturnExportServices services);

    // Mode "ExportLea" or "ExportAnon". Expects the system lock to be held. Every outcome is
    // reported to the user.
    void ExportDbfData(std::string_view mode);

    // The archives the last run committed; empty when it made none.
    const std::string &laArchive() const { return laArchive_; }
    const std::string &anonArchive() const { return anonArchive_; }

    // The release year, from KSARA_DATE on.
    bool inCollectionWindow() const;

private:
    ReturnFileParts files_;
    core::TargetCheckParts targetChecks_;
    // The run; true when it completed (the menus are then configured again).
    bool run(std::string_view mode);
    // Step 2: false when the run ends with the earlier export.
    bool offerEarlierExport(bool lea, std::string_view type);
    // The tables the run reads, opened (again) and in the orders it reads them in.
    void openTables();
    void collectSelectedPupils();
    bool writeArchives(bool lea, bool anonymised, PendingArchive *la, PendingArchive *anon, int &laPupils,
                       int &laUnverified);
    bool commitAndLog(PendingArchive &archive, std::string_view type, double stamp, std::uint32_t &recno);
    void handOver(bool noEmail, std::uint32_t recno, const std::string &archive);

    ReturnSubmission &submission_;
    std::function<bool(const std::string &)> unverifiedDialog_;
    std::function<void()> configureMainMenus_;
    std::vector<SelectedPupil> pupils_;
    UsageCounts usage_;
    std::string laArchive_;
    std::string anonArchive_;
};

// The instructions box for a logged or new LA archive.
void ShowLaSubmissionInstructions(ui::UserInterface &ui, const std::string &file);

inline constexpr const char *kNoPupilsForExport =
    "There are no pupils that meet the criteria of the report. The export has been aborted";
inline constexpr const char *kTablesNotExclusive =
    "Cannot open required tables in exclusive mode - process aborted.  Please ensure no other users are running "
    "TARLO";

}  // namespace tarlo::exports
