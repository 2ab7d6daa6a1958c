#pragma once
// `TfmFullExport` without its controls: the Excel export of historic data. The school's pupil
// details go into the sheet "Pupil_Data" and, for each academic year chosen, every pupil's
// results, targets and subject-group averages into a sheet named by the year (newest first), in
// one workbook (reports/render/Workbook.h) written straight from the tables. Cells are typed so
// that a spreadsheet computes with them: scores and averages are numbers with two places, dates
// are dates, FSM and IN_CARE are TRUE or FALSE, level names and codes stay texts.
//
// Targets generated automatically and never verified (above 0, the newest current-year History
// row of the field written by AUD_AutoTargets) are left out of the current year's sheet, and its
// target averages are computed without them, as the warning before the export promises.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ImportRun.h"
#include "core/base/Year.h"
#include "core/tables/TableUtilities.h"
#include "export/common/ExportPreparation.h"

namespace tarlo::core {
class TdmAudit;
class TdmPupilData;
struct AuditGlobals;
struct LookupLists;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

inline constexpr int kFullExportHelpContext = 4200;
inline constexpr int kUnverifiedTargetsHelpContext = 4415;

struct FullExportServices {
    // ValidatePupilData over the current-year table in a mode; false when the export must stop.
    std::function<bool(std::string_view mode)> validate;
    // CheckUnverifiedTargets of a kind (1 current-year, 2 year-ahead) in mode "ExportFull": the
    // number of pupils still unverified, -1 on a failure.
    std::function<int(int kind)> checkUnverifiedTargets;
    // Previews the unverified target report of a kind for Summer `year`.
    std::function<void(int kind, core::Year year)> previewUnverifiedTargets;
    // Deletes an existing output file; false when it stays. Tests make it fail.
    std::function<bool(const std::string &path)> deleteFile;
    // Called before each sheet is written; a test throws to make one fail.
    std::function<void(const std::string &sheet)> beforeSheet;
};

// What the export reads of the program: put together from the context once, by the action that
// shows its dialog (fullExportParts).
struct FullExportParts {
    core::TdmPupilData &pupilData;
    core::TdmAudit &auditTables;  // the current year's History (unverified automatic targets)
    const core::YearGlobals &years;
    const core::LookupLists &lookups;  // the levels and the subjects
    const core::AuditGlobals &audit;   // the automatic targets' method
    const core::TargetFlags &targets;  // which targets are on, the automatic targets' stamps
    const std::string &savedReportsFolder;  // where the save dialog opens
    PreparationParts preparation;      // the repair of handling data
    // Every data module, closed when the export ends.
    core::DataModuleSet modules;
};

class FullExport {
public:
    FullExport(FullExportParts parts, ui::UserInterface &ui, FullExportServices services = {});

    // FormCreate and FormShow: the options, the year lines, no year ticked.
    void FormCreate();
    void FormShow();

    // "Years to export": one line per slot from the effective year down to LowestYear.
    const std::vector<std::string> &yearLines() const { return yearLines_; }
    bool yearTicked(int slot) const { return ticked_.at(static_cast<std::size_t>(slot)); }
    void setYearTicked(int slot, bool on) { ticked_.at(static_cast<std::size_t>(slot)) = on; }
    void btnSelectAllClick();
    void btnDeselectallClick();

    struct Options {
        bool averages = true;
        bool targets1 = true;
        bool targets2 = true;
        bool pLevels = true;
        bool scores = true;
    };
    Options options;
    bool targets1Enabled() const { return targets1Enabled_; }
    bool targets2Enabled() const { return targets2Enabled_; }

    // "Save as ...": the output file, chosen with the save dialog.
    void btnFilenameClick();
    const std::string &fileName() const { return fileName_; }
    void setFileName(std::string file) { fileName_ = std::move(file); }
    bool exportEnabled() const { return !fileName_.empty(); }

    // Export: true when the dialog closes.
    bool ExportClick();
    // The workbook's sheets, in order; false after the first failure (the file is then not
    // there). The tables must be open as ExportClick opens them.
    bool ExportToWorkbook(const std::string &file, bool includeYears);

    const core::ImportRun &run() const { return run_; }

private:
    bool confirmFile();
    bool confirmYears();
    // Step 5: go on, stop with the dialog open (the check failed), or close (the user cancelled).
    enum class TargetCheck { GoOn, Stop, Close };
    TargetCheck checkUnverifiedTargets();
    void openTables();

    FullExportParts parts_;
    ui::UserInterface &ui_;
    FullExportServices services_;
    core::ImportRun run_;
    std::vector<std::string> yearLines_;
    std::vector<bool> ticked_;
    bool targets1Enabled_ = true;
    bool targets2Enabled_ = true;
    std::string fileName_;
};

// The columns of the year sheets with the options given: identity, aspects, averages, targets.
std::vector<std::string> yearSheetColumns(const core::LookupLists &lookups, const FullExport::Options &options);
// The columns of "Pupil_Data".
const std::vector<std::string> &pupilSheetColumns();

}  // namespace tarlo::exports
