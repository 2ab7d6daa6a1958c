#pragma once
// The one procedure of the assessment imports (PIVATS, B Squared, CTF, BAREonline): choose the
// file, check it against earlier imports of the chosen years, read it into the source's staging
// table (only rows of the chosen years), validate, convert the source's values into level codes,
// match the rows to pupils by UPN, preview, ask twice, take a restore point, open the pupil tables
// exclusively (five attempts, then Abort/Retry), write the results of the linked aspects into the
// year tables in assessment-date order, and log one row per chosen year.
//
// A source says only how it reads its file, how it converts its values and its texts
// (AssessmentImporter); the driver (ImportAssessmentData) composes the shared ImportRunner. A
// write that fails part-way puts the restore point back, and nothing is logged.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ImportRun.h"
#include "core/audit/ImportLog.h"
#include "core/maintenance/BulkWriteSteps.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "import/common/ImportRunner.h"
#include "validation/RecordMarks.h"

namespace tarlo::core {
class TableComponent;
class TdmImport;
class TdmPupilData;
struct AuditGlobals;
struct EditCapture;
struct LookupLists;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::assessment {

// The academic year of a "DD/MM/YYYY" date: the year, plus one from September to December; 0
// when the text is not such a date.
int academicYearOf(std::string_view ddmmyyyy);
// The academic year of a staged assessment date: a date field's own, a text field's as
// academicYearOf reads it; 0 when blank or not a date.
int stagedAcademicYear(const dbf::Value &value);
// A staged value read as a whole number: a number field's value cut to an integer, a text
// field's leading digits; 0 when blank or not a number.
int stagedInteger(const dbf::Value &value);

// The texts of one source's import (the message boxes of the shared steps).
struct AssessmentTexts {
    std::string progressCaption;    // "PIVATS data import"
    std::string noResults;          // nothing staged for the chosen years (information box)
    std::string previewNotice;      // before the preview report (information box)
    std::string proceedQuestion;    // first question (confirmation, Yes/No)
    std::string overwriteWarning;   // second question (warning, Yes/No)
    std::string backupText;         // progress text while the restore point is taken
    std::string retryPrompt;        // the Abort/Retry question when the tables cannot be opened
    std::string importingText;      // progress text while writing
    std::string successText;        // the information box after the log
    std::string convertingText;     // progress text while converting
};

// The pupil tables an import writes and what the write reads beside them.
struct AssessmentTables {
    core::TdmPupilData &pupilData;
    const core::YearGlobals &years;
    const core::LookupLists &lookups;  // the levels, the CTF aspects
    // The result field of every aspect in aspect order: an aspect's place flags it in the audit
    // trail's capture.
    const std::vector<std::string> &aspectFields;
    // The year tables as a set: the table of a year the run chose (core::YearTableFor).
    core::YearTableSet yearTables;
};

// One source's import over the shared procedure.
class AssessmentImporter : public Importer {
public:
    // The staging table the source read into (open after read()).
    virtual core::TableComponent &staging() = 0;
    // The result fields written, in aspect order.
    virtual std::vector<std::string> linkedAspects() const = 0;
    virtual AssessmentTexts texts() const = 0;
    // Before the earlier-import check: a source whose file decides its audit method (PIVATS)
    // looks at the file here; throws ImportError to refuse it. Nothing by default.
    virtual void inspect(ImportRunState &) {}
    // Converts the staged values of the linked aspects into level codes.
    virtual void convert(ImportRunState &run) = 0;
    // PIVATS converts before matching, B Squared and BAREonline after.
    virtual bool convertsBeforeMatching() const { return false; }
    // The kind of data the preview lists, handed to it with the report's name ("PIVATS 5"; the
    // file decides it). Nothing by default.
    virtual std::string previewKind() const { return {}; }
    // The write phase over the open tables: writeStagedResults over the linked aspects. A source
    // that writes otherwise (CTF, year by year, coding its scores as it goes) overrides it.
    virtual void write(const AssessmentTables &tables, ImportRunState &run, core::EditCapture *capture,
                       const std::function<void(int)> &beforeRecord, ui::UserInterface &ui);

protected:
    AssessmentImporter() = default;
};

// The opener of the write phase: true when every table opened.
using TableOpener = std::function<bool()>;

// Calls `open` up to five times in a row; when the fifth fails, asks `prompt` (Abort/Retry):
// Retry starts five more attempts, Abort gives false.
bool openWithRetry(ui::UserInterface &ui, const TableOpener &open, const std::string &prompt, int helpContext = 0);

// What the procedure uses of the program's data: put together from the context once, when the
// actions are registered (AssessmentContext.h); its members refer into the program.
struct AssessmentParts {
    AssessmentTables tables;
    core::TdmImport &imports;         // the PIVATS 5 table, released with the staging table
    const core::AuditGlobals &audit;  // the run's method, which a source may set (PIVATS)
    // The program's folders as they are when the import runs (a data folder read again moves them).
    const std::string &importFolder;
    const std::string &tempFolder;
    // Every data module, closed before the restore point is put back.
    core::DataModuleSet modules;
    // The import log: the earlier imports of the chosen years (core::ConfirmYearsAlreadyImported)
    // and the rows of a run (core::LogImportForAvailableYears, core::LogImport).
    core::AuditLogParts importLog;
};

// The standard opener: the current-year table, Pupils.dbf and every year table exclusive, then
// opened with the staging table (and `extra`); false on an engine error.
bool openImportTables(const AssessmentParts &parts, core::TableComponent &staging,
                      const std::vector<core::TableComponent *> &extra = {});

// Closes the tables an import opened exclusively and returns them to shared use.
void releaseImportTables(const AssessmentParts &parts, core::TableComponent &staging);

// What the procedure asks of the rest of the program.
struct AssessmentServices {
    // ValidatePupilData on the staging table in the format's mode.
    std::function<bool(core::TableComponent &staging, std::string_view mode, const core::ImportRun &run)> validate;
    // MatchPupilsToScores: the pupils it matched in `marks`, written with the results.
    std::function<bool(core::TableComponent &staging, std::string_view system, std::string_view file,
                       validation::RecordMarks &marks)>
        match;
    // The preview report by name ("PivatsDataReport"), action "Preview"; `resultsKind` names what
    // the preview lists: the Excel/CSV and AM7 wizards' kind of data, PIVATS' variant of the file
    // (empty for the others).
    std::function<void(std::string_view report, std::string_view resultsKind)> preview;
    // The overwrite dialog of ConfirmYearsAlreadyImported (TfmModifySelectYears).
    core::ConfirmOverwrite confirmOverwrite;
    // The restore point, its putting back and the test hook before each staged row is written.
    core::BulkWriteSteps bulk;
    // The write phase's opener; empty: openImportTables over the staging table.
    TableOpener openTables;
    // The audit trail's capture of the edit under way, whose imported-aspect flags say which
    // results the import wrote (History rows even for unchanged values); may be null.
    std::function<core::EditCapture *()> editCapture;
    std::uint64_t importLimitMb = 64;
};

struct AssessmentResult {
    ImportOutcome outcome = ImportOutcome::Stopped;
    std::uint64_t written = 0;  // staged rows written to a year table
    std::uint64_t skipped = 0;  // matched rows whose pupil has no current-year record
};

// The write phase over the open tables: staged rows in ASSESSED order, STATUS 99 left out, each
// pupil found by UPN in Pupils.dbf and by PUPIL_ID in the current year; linked aspects above 0
// written into the table of the row's academic year. Counts into `run`.
void writeStagedResults(const AssessmentTables &tables, core::TableComponent &staging,
                        const std::vector<std::string> &aspects, ImportRunState &run, core::EditCapture *capture,
                        const std::function<void(int)> &beforeRecord, ui::UserInterface &ui);

// The whole procedure for the years `chosen` (the year dialog's answer). Every outcome has been
// shown to the user.
AssessmentResult ImportAssessmentData(const AssessmentParts &parts, ui::UserInterface &ui, AssessmentImporter &importer,
                                      const core::ImportRun &chosen, const AssessmentServices &services);

}  // namespace tarlo::imports::assessment
