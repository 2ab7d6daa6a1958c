#pragma once
// The base of the exports: what every exporter shares around the part that knows its format.
//
// An export, whatever its format, runs in these steps (each exporter calls the helpers here):
//   1. checkIntegrity()       the pupil data's integrity check, before anything is changed;
//   2. openYearTables()       the year tables it reads, exclusively; a year without a table
//                             counts as empty;
//   3. PrepareExportData()    the shared repairs of the live tables (ExportPreparation.h);
//   4. services.validate()    the validation of the export's mode;
//   5. exportFolder()         the folder, or the export folder dialog when it does not exist;
//   6. its own files, written in runFolder() (a private folder in TempFolder, removed on every
//      path), then writeArchive() into a PendingArchive beside the export folder's target;
//   7. commit() of the archive with the run's stamp, then, where the export keeps one, its
//      ExportLog row (core/audit/ExportLog.h).
// A failure at any step leaves no archive, no table and no log row of the run behind.
//
// Exporters are handed these services rather than the program's windows, so tests script them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/DayNumber.h"
#include "core/base/RunFolder.h"
#include "core/dbf/Value.h"
#include "core/tables/TableUtilities.h"
#include "export/common/ExportDirDlg.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportTables.h"
#include "export/common/PendingArchive.h"

namespace tarlo::core {
class TableComponent;
class TdmPupilData;
class TdmSettings;
struct DataFolders;
struct InstallationFlags;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

struct ExporterServices {
    // The export folder dialog, already shown (FormShow); true when it closed with OK.
    std::function<bool(ExportDirDlg &)> exportFolderDialog;
    // ValidatePupilData over the current-year table in a mode; false when the export must stop
    // (the validation has shown why).
    std::function<bool(std::string_view mode)> validate;
    // Now, as a local day number; also gives today.
    core::DayClock clock = core::localDayNumberNow;
    // Test seams: called before each export table is made (a test throws the engine's error to
    // make one fail), and opening each file the archive reads.
    std::function<void(const std::string &path)> beforeTableCreated;
    core::ArchiveFileOpener archiveOpener;
};

// What the base and every exporter use of the program: put together from the context once, by the
// action that makes an exporter (exporterParts).
struct ExporterParts {
    core::TdmPupilData &pupilData;  // the year tables the exports read
    const core::YearGlobals &years;
    // Where the archives go; the export folder dialog saves a default the user chooses into the
    // site settings and into these folders.
    core::DataFolders &folders;
    core::TdmSettings &settingsTables;
    const core::InstallationFlags &installation;  // the school, LA and scheme numbers
    PreparationParts preparation;                 // the shared repairs of the live tables
    // The program's own, read when the export runs (a data folder read again may change the passwords).
    const std::string &tempFolder;
    const std::string &tablePassword;
    const std::string &archivePassword;
    // CheckDataIntegrity of the pupil data and the audit trail.
    core::TableMaintenanceParts maintenance;
    // Every data module, closed when an export ends.
    core::DataModuleSet modules;
};

class Exporter {
public:
    virtual ~Exporter() = default;
    Exporter(const Exporter &) = delete;
    Exporter &operator=(const Exporter &) = delete;

protected:
    Exporter(ExporterParts parts, ui::UserInterface &ui, ExporterServices services);

    double now() const;
    dbf::Date today() const;

    // CheckDataIntegrity of the pupil data and the audit trail; false after showing its report.
    bool checkIntegrity(const std::string &caption);
    // Whether the year table of a slot has a file (slots without one count as empty).
    bool yearTableExists(int slot) const;
    // Opens taMinus0 and the year tables of slots 1..lastSlot that exist, each exclusively, in
    // their PUPIL_ID order; they stop following the current pupil. Engine errors go on.
    void openYearTables(int lastSlot);
    // `folder` when it exists; otherwise the export folder dialog of `mode`, naming it. Empty
    // when the user cancelled.
    std::string exportFolder(std::string_view mode, const std::string &folder);
    // How the export tables are made: createExportTable with the table password, after the test seam.
    TableMaker tableMaker() const;
    // The private folder of this run, made on first use; dropRunFolder() removes it with its files.
    core::RunFolder &runFolder();
    void dropRunFolder() { run_.reset(); }
    // How an archive's entries are written: AES-256 with the archive password (the LA, Vorn and
    // transfer archives), or stored as they are (the anonymised return, whose receiver has no
    // archive password; its tables carry the table encryption).
    enum class ArchiveLayer { ArchivePassword, None };
    // Writes the run folder's `entries` into `archive` with the progress form's bar and status.
    // A file that cannot be read is reported as "Error processing file: "; any other failure as
    // "Unable to create export file " + the archive.
    bool writeArchive(PendingArchive &archive, const std::vector<std::string> &entries, const std::string &status,
                      ArchiveLayer layer = ArchiveLayer::ArchivePassword);

    ExporterParts parts_;
    ui::UserInterface &ui_;
    ExporterServices services_;

private:
    std::unique_ptr<core::RunFolder> run_;
};

// Every data module closed when the scope ends, on every path; an error while closing is dropped
// when another one is already on its way.
class ClosesAllModules {
public:
    explicit ClosesAllModules(core::DataModuleSet modules) : modules_(modules) {}
    ~ClosesAllModules() noexcept(false);
    ClosesAllModules(const ClosesAllModules &) = delete;
    ClosesAllModules &operator=(const ClosesAllModules &) = delete;

private:
    core::DataModuleSet modules_;
};

}  // namespace tarlo::exports
