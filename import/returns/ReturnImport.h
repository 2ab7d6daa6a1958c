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
#include "core/catalogue/TableFields.h"
#include "core/maintenance/BulkWriteSteps.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "import/returns/ReturnArchive.h"
#include "import/common/ImportRunner.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::core {
class DataModule;
class TableComponent;
class TdmAudit;
class TdmLookup;
class TdmPupilData;
class TdmSchoolDataReturns;
struct AuditGlobals;
struct InstallationFlags;
struct LookupLists;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::imports::returns {

// A return's register and year tables key their records by the pupil's id, and mark them with the
// LA's number, under the same names.
inline constexpr std::string_view kPupilIdField = fields::Pupils::PUPIL_ID.name;
inline constexpr std::string_view kLaNumberField = fields::Pupils::LEA_NUM.name;
static_assert(kPupilIdField == fields::Year::PUPIL_ID.name && kLaNumberField == fields::Year::LEA_NUM.name);

class ImportDirDlg;
class ImpFiles;

// What a return's import uses of the program: put together from the context once, by the action
// that runs the import (ReturnsContext.h).
struct ReturnParts {
    core::TdmSchoolDataReturns &returns;  // the module the return's tables are staged in
    core::TdmPupilData &pupilData;
    core::TdmAudit &auditTables;    // the History table of each year
    core::TdmLookup &lookupTables;  // the LA's schools, the Vorn module's LAs
    const core::YearGlobals &years;
    core::AuditGlobals &audit;
    const core::LookupLists &lookups;
    const core::InstallationFlags &installation;
    // The archive password and the temporary folder as the program has them when the import runs
    // (reading the data folder again may change both).
    const std::string &archivePassword;
    const std::string &tempFolder;
    // The earlier year tables as a set (core/pupildata/YearTables.h).
    core::YearTableSet yearTables;
    // Every data module, closed before the restore point is put back and when the run ends.
    core::DataModuleSet modules;
    // The import log (core::FindPreviousImport, core::LogImport).
    core::AuditLogParts importLog;
    // `count` new pupil ids from the counter, the first in `first` (core::AllocatePupilIdBlock);
    // false when the counter could not be taken.
    std::function<bool(int count, int &first)> allocatePupilIds;
};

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
    std::string returnWords;      // "TARLO data return", "TARLO LA data return"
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
bool confirmRepeatImport(const ReturnParts &parts, ui::UserInterface &ui, const core::TLogImportRecord &record,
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

class ReturnTables;

// One kind of return's import over the shared path. Shared: the file, named for a school or an
// LA of a lookup table (its number the first characters of the name); the earlier-import
// questions; the checked unpacking; the log row and the closing message. Each kind adds what it
// checks in the return, its validation, its matching and its write.
class ReturnImporter : public Importer {
public:
    const ImportFormat &format() const override { return format_; }
    const ReturnKindTexts &texts() const { return texts_; }

    // The run over the file the user picks among `mask` in the import folder. The restore point is
    // the services'; it is put back only after every module has let go of the live tables, and
    // every module is closed after the run. True when imported (the main menus are then set again).
    bool run(ImportDirDlg &folders, const std::string &mask);

protected:
    // What a kind of return is named for: a row of `table` whose `keyField` is the name's first
    // `prefixLength` characters.
    struct NamedFor {
        std::size_t prefixLength = 0;
        core::TableComponent *table = nullptr;
        const char *keyField = "", *nameField = "";
        // The refusal of a name that matches no row: `before` + the file name + `after`.
        std::string before, after;
    };
    ReturnImporter(const ReturnParts &parts, ui::UserInterface &ui, const ReturnImportServices &services,
                   NamedFor namedFor);
    ~ReturnImporter() override;

    // The school or LA the return is for, as the closing message names it.
    virtual std::string named() const { return name_; }
    virtual bool validate() = 0;
    virtual bool match() { return true; }
    virtual void write(ImportRunState &run) = 0;

    // The status texts of the start of the read and the archive unpacked into the staging folder;
    // a file that is no return of this kind is refused.
    void unpack(const std::string &path);

    const ReturnParts &parts_;
    ui::UserInterface &ui_;
    const ReturnImportServices &services_;
    ImportFormat format_;
    ReturnKindTexts texts_;
    std::string fileName_, prefix_, name_;
    std::unique_ptr<UnpackedReturn> unpacked_;
    std::unique_ptr<ReturnTables> tables_;

private:
    // The school or LA the name gives, then the earlier imports.
    bool checkFile(ImportRunState &run);
    void logAndReport(ImportRunState &run);

    NamedFor namedFor_;
};

// The returns module's components pointed at the staged files for the length of a scope: the
// pupil table and the current year opened (shared, so that the current year's register fields
// read the pupil table), the earlier years bound for the validation's history checks. Tables in
// the run's private folder, opened with the table password (a plain one opens too); closed and
// bound as they were afterwards.
class ReturnTables {
public:
    ReturnTables(const ReturnParts &parts, const UnpackedReturn &unpacked, const std::string &prefix,
                 int effectiveYear);
    ~ReturnTables();
    ReturnTables(const ReturnTables &) = delete;
    ReturnTables &operator=(const ReturnTables &) = delete;

    core::TableComponent &pupils();
    core::TableComponent &currentYear();
    // Counts the rows of the pupil table and the current year into `read`; false at the first row
    // whose `field` is not `value` (a row of another school or LA).
    bool rowsAllOf(std::string_view field, const std::string &value, std::uint64_t &read);
    // The current year as the validation reads it: each record with its pupil's register fields
    // (UPN, sex, dates ...) and its NC year, as the live current year shows them.
    validation::RecordListDataSet currentYearDataSet() const;

private:
    void release();

    const ReturnParts &parts_;
    std::vector<std::string> bound_;  // each slot's file name before
};

}  // namespace tarlo::imports::returns
