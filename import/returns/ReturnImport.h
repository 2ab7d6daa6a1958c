#pragma once
// What the two imports of data returns share: an LA reading a school's return and a Vorn
// installation reading an LA's. Each runs over the shared import path (ImportRunner): the file
// chosen from the import folder, the earlier-import questions, the checked unpacking of the
// archive into a private folder of Data/SDR, the validation, then (its own) matching, the restore
// point, the write and the import log row. The return's tables are opened from the staging folder
// through the returns module's components, which point at nothing again afterwards.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/audit/ImportLog.h"
#include "core/base/DayNumber.h"
#include "core/maintenance/BulkWriteSteps.h"
#include "import/returns/ReturnArchive.h"
#include "import/common/ImportRunner.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::core {
class AppContext;
class DataModule;
class TableComponent;
}
namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::imports::returns {

class ImportDirDlg;
class ImpFiles;

struct ReturnImportServices {
    // The import folder dialog, its mode set: true when it closed with OK.
    std::function<bool(ImportDirDlg &)> importFolderDialog;
    // The file picker over several candidates: the file chosen, nothing when cancelled.
    std::function<std::optional<std::string>(ImpFiles &)> pickFile;
    // ValidatePupilData over the return's current year in a mode; false when refused.
    std::function<bool(validation::ValidationDataSet &, std::string_view mode)> validate;
    // The restore point before the write and its putting back; a test's failure before a record.
    core::BulkWriteSteps bulk;
    std::function<void()> configureMainMenus;
    core::DayClock clock = core::localDayNumberNow;
};

// The words of one kind of return in the file choice and the questions.
struct ReturnKindTexts {
    std::string_view folderMode;  // the import folder dialog's mode
    std::string noFile;           // no matching file in the folder
    std::string severalFiles;     // more than one
    std::string sameNameAndStamp;
    std::string sameStamp;
    std::string olderStamp;  // empty: not asked
    int helpContext = 0;
};

// Step 1 of both imports: the folder, then the one matching file or the user's pick; the full
// path, nothing when the user cancelled.
std::optional<std::string> chooseReturnFile(ui::UserInterface &ui, ImportDirDlg &folders,
                                            const ReturnImportServices &services, const ReturnKindTexts &texts,
                                            const std::string &mask);

// The earlier-import questions; false when the user answered No to one.
bool confirmRepeatImport(core::AppContext &ctx, ui::UserInterface &ui, const core::TLogImportRecord &record,
                         const ReturnKindTexts &texts);

// The return's file names: "<prefix>_Tarlo_Data_PUPILS.dbf" and, for slots 0..16,
// "<prefix>_Tarlo_Data_<year - slot>.dbf".
std::string returnPupilFile(const std::string &prefix);
std::string returnYearFile(const std::string &prefix, int year);
std::vector<std::string> returnFileNames(const std::string &prefix, int effectiveYear);

inline constexpr int kReturnSlots = 17;

// A staged return file as it lies: read-only, in record order, its index left unread. Returns
// encrypt their tables with the table password, which the module they are staged in opens with;
// those of older versions are plain and open all the same.
void openStagedReturnFile(dbf::Cursor &cursor, const core::DataModule &staging, const std::string &path);

// The run of either import over its own steps. The restore point is the services'; it is put back
// only after every module has let go of the live tables, and every module is closed after the run.
// True when imported (the main menus are then set again).
bool runReturnImport(core::AppContext &ctx, ui::UserInterface &ui, Importer &importer, ImportSteps steps,
                     const ReturnImportServices &services);

// The returns module's components pointed at the staged files for the length of a scope: the
// pupil table and the current year opened (shared, so that the current year's register fields
// read the pupil table), the earlier years bound for the validation's history checks. Tables in
// the run's private folder, opened with the table password (a plain one opens too); closed and
// bound as they were afterwards.
class ReturnTables {
public:
    ReturnTables(core::AppContext &ctx, const UnpackedReturn &unpacked, const std::string &prefix,
                 int effectiveYear);
    ~ReturnTables();
    ReturnTables(const ReturnTables &) = delete;
    ReturnTables &operator=(const ReturnTables &) = delete;

    core::TableComponent &pupils();
    core::TableComponent &currentYear();
    // Counts the rows of the pupil table and the current year into `read`; false at the first row
    // whose `field` is not `value` (a row of another school or LA).
    bool rowsAllOf(const char *field, const std::string &value, std::uint64_t &read);
    // The current year as the validation reads it: each record with its pupil's register fields
    // (UPN, sex, dates ...) and its NC year, as the live current year shows them.
    validation::RecordListDataSet currentYearDataSet() const;

private:
    void release();

    core::AppContext &ctx_;
    std::vector<std::string> bound_;  // each slot's file name before
};

}  // namespace tarlo::imports::returns
