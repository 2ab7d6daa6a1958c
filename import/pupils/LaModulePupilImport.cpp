/*
 * Takes an LA's pupil data from a CSV file into the program, from the question about exclusive use
 * to the closing message. The entry function fixes the day, then laImportUnderLock locks the data,
 * checks it, prepares the staging tables and gives ImportRunner a reader and a set of callbacks.
 * finishLaInterimLoad is the validate callback, and thins the staged pupils before they are
 * validated. The match callback fills marks that the write callback stores ahead of the record
 * update, so matching has to come first. A step that answers false or an outcome other than
 * Imported ends the work without the success message.
 */
#include "import/pupils/LaModulePupilImport.h"

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/audit/ExportLog.h"
#include "core/lock/SystemLock.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmImport.h"
#include "core/pupildata/AuditMethods.h"
#include "core/tables/ChecksInOneUse.h"
#include "core/tables/TableUtilities.h"
#include "import/common/ImportRunner.h"
#include "import/pupils/CsvPupilFile.h"
#include "import/pupils/InterimPupils.h"
#include "import/pupils/LaModuleRecordUpdate.h"
#include "import/pupils/LaModuleUpnMatching.h"
#include "import/pupils/PupilReadingFill.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils {

namespace {

const std::string kSourceText = "your CSV file";
const std::string kSourceName = "CSV";

// The reader keeps a reference to `parts`, so `parts` must outlive it; `validate` is copied into
// the callback. The mode is fixed at Refresh here.
std::unique_ptr<Importer> makeLaReader(const PupilImportParts &parts, ui::UserInterface &ui, dbf::Date today,
                                       const ValidatePupils &validate) {
    CsvPupilReading r;
    fillPupilReading(r, parts, csvPupilSource().auditMethod, today);
    // Set after the shared fill, so these LA values stand whatever the fill put there.
    r.laModule = true;
    r.helpContext = kLaImportHelpContext;
    r.interimCsv = &parts.dmImport.taInterimCSVLaModule;
    // Without a validator the rows count as accepted. No import run is passed at this stage,
    // unlike the later validation of the staged pupils.
    r.validateCsv = [&parts, validate](std::uint32_t rows) {
        if (!validate) return true;
        validation::TableDataSet data(parts.dmImport.taInterimCSVLaModule, rows);
        return validate(data, "PreInterimData", nullptr);
    };
    return std::make_unique<CsvPupilImporter>(ui, std::move(r), PupilImportMode::Refresh);
}

// Steps 3 to 13 under the system lock, released (and every table closed) on every way out; true
// when the pupil data was updated and found sound afterwards.
bool laImportUnderLock(const PupilImportParts &parts, ui::UserInterface &ui, const PupilImportServices &s,
                       dbf::Date today) {
    // Declared before the lock is asked for, so it also runs when the lock is refused; as the
    // first local it is destroyed last, after the reader and the progress clean-up.
    core::ExclusiveUseRelease release(parts.exclusiveUse, ui);
    if (!core::LockForExclusiveUse(parts.exclusiveUse, ui, core::daAll,
                                   "Import of pupil data from " + kSourceText + " in progress"))
        return false;
    // The check after the import spares the tables the import left alone since the check before;
    // the check before leaves out the staging tables the import makes anew before reading them.
    core::ChecksInOneUse checksInOneUse;
    checksInOneUse.leaveOutOfTheFirstCheck(
        {parts.dmImport.taInterim.filePath(), parts.dmImport.taInterimCSVLaModule.filePath()});
    if (!updateCheckAnswered(parts.dmSettings, ui, s, today)) return false;

    ui::Progress &progress = ui.progress();
    const std::string caption = "Create or refresh pupil data from " + kSourceName + " file";
    InnerCleanUp cleanUp(progress,
                         progress.ShowProgress({.caption = caption,
                                                .status = "Reading data from " + kSourceName + " file - please wait",
                                                .barVisible = true}),
                         s.configureMainMenus);
    std::string report;
    // Comes before prepareInterim, so data already found faulty ends the import before staging
    // begins.
    if (!core::CheckDataIntegrity(parts.maintenance, ui, kPupilImportCheckedAreas,
                                  "Pre-" + kSourceName + " file import", report)) {
        ui.inform(ui::MessageKind::Error, report, 0);
        progress.SetProgressCaption("Aborting: " + caption);
        return false;
    }
    if (!prepareInterim(parts.dmImport, ui)) return false;
    std::unique_ptr<Importer> reader = makeLaReader(parts, ui, today, s.validate);

    ImportSteps steps;
    steps.chooseFile = [&ui](const ImportFormat &f) { return chooseFormatFile(ui, f); };
    steps.importLog = pupilImportLog(parts, today);
    steps.validate = [&](ImportRunState &state) {
        return finishLaInterimLoad(parts, ui, today, state.years, s.validate);
    };
    // Declared outside both callbacks because each holds it by reference: matching fills it,
    // writing reads it.
    MatchMarks marks;
    steps.match = [&](ImportRunState &) {
        PupilMatchServices match{s.previewReport, s.previewMatchReport, s.confirmMatches};
        return VerifyUpnMatchingLaModule(parts, ui, match, kSourceText, kLaImportHelpContext, marks);
    };
    steps.bulk = s.bulk;
    // The restore point is the school CSV import's kind: the next start names this work if it is stopped.
    steps.bulk.work = "the import or refresh of the LA's pupil data from a CSV file";
    // The restore point replaces the live tables: nothing of the import may hold them open.
    steps.bulk.putBackRestorePoint = [&parts, put = s.bulk.putBackRestorePoint](const std::string &archive) {
        core::ReleaseAllDataModules(parts.modules);
        // `put` is a copy of the caller's own function, taken from `s.bulk` and not from
        // `steps.bulk`, so the wrapper does not call itself. If the caller gave none, the answer
        // is false.
        return put && put(archive);
    };
    steps.write = [&](ImportRunState &state) {
        // A run that ends before the write step never gets here, so its marks are not stored.
        writeMatchMarks(parts, false, marks);
        UpdateLaModulePupilRecords(parts, ui, state.log, today, kSourceText, kLaImportHelpContext, s.bulk.beforeRecord);
    };
    ImportRunner runner(ui, std::move(steps), parts.folders.TempFolder, s.importLimitMb);
    const ImportOutcome outcome = runner.run(*reader);
    // Stands ahead of the outcome test so that a run that was not completed gives up the staging
    // tables too.
    releaseInterim(parts.dmImport);
    if (outcome != ImportOutcome::Imported) return false;
    // The pupil data are imported: what fails from here is told as what did not complete.
    const std::string imported = "The pupil data have been imported from " + kSourceText;
    afterImport(ui, imported, "reloading the key stages, NC years and classes", [&] {
        core::CloseAllDataModules(parts.modules);
        core::LoadSchoolGroupLists(parts.listLoaders, true, true, true);
    });
    afterImport(ui, imported, "the check of the data afterwards", [&] {
        if (!core::CheckDataIntegrity(parts.maintenance, ui, kPupilImportCheckedAreas,
                                      "Post-" + kSourceName + " export file import", report))
            ui.inform(ui::MessageKind::Error,
                      imported + ", but the check of the data afterwards found faults:\r\r" + report, 0);
    });
    return true;
}

}  // namespace

// Calls dropPupilsOffRoll directly and not filterInterimPupils, so an NC year of "X" is not
// replaced here. False means no pupil was left or the validator refused.
bool finishLaInterimLoad(const PupilImportParts &parts, ui::UserInterface &ui, dbf::Date today,
                         core::ImportRun &importRun, const ValidatePupils &validate) {
    core::TableComponent &interim = parts.dmImport.taInterim;
    InterimFacts facts;
    facts.effectiveYear = parts.years.EffectiveYear;
    // Sets the cut-off for leavers: with 2023 here, a pupil who left on 14 August 2023 is dropped
    // ("20230814" sorts before "20230815"), while one who left on 15 August stays.
    facts.previousYear = parts.years.yearText(-1);
    facts.today = today;
    facts.ncYears = &parts.lookups.NcYears;
    facts.ncYearComboItems = &parts.lookups.NcYearComboItems;
    facts.sourceTag = kSourceName;
    const std::size_t left = dropPupilsOffRoll(interim, facts);
    if (left == 0) {
        ui.inform(ui::MessageKind::Error,
                  "Your CSV pupil data file does not include any pupils whose date of admission is today or earlier "
                  "and whose leaving date is after 15th August " +
                      parts.years.yearText(-1) + " and whose NC Year is Y14 " + "or below - import of data from CSV " +
                      "file aborted",
                  kLaImportHelpContext);
        return false;
    }
    // The drop clears the table's order for its walk, so NAME order is chosen only afterwards,
    // with the cursor back on the first pupil.
    interim.setOrder("NAME");
    interim.first();
    // Filled in before validation, which is handed this same run.
    importRun.source.PupilImportSourceText = kSourceText;
    if (!validate) return true;
    // `left` is the count after the drop, so dropped pupils are not included in the row count.
    validation::TableDataSet data(interim, left);
    return validate(data, "ImportCSVLaModule", &importRun);
}

// Any mode but exactly "CSVData" returns false before a question is asked.
bool ImportCsvPupilDataLaModule(const PupilImportParts &parts, ui::UserInterface &ui, std::string_view mode,
                                const PupilImportServices &s) {
    if (mode != "CSVData") return false;
    // Read once and passed down, so a run that crosses midnight judges admissions by one date
    // throughout.
    const dbf::Date today = core::dateOfDayNumber(s.clock ? s.clock() : core::localDayNumberNow());
    // A missing confirmation function counts as a refusal, whereas a missing validator counts as a
    // pass.
    if (!s.confirmExclusiveUse || !s.confirmExclusiveUse()) return false;
    const bool imported = laImportUnderLock(parts, ui, s, today);
    // Runs whatever the result, and before the closing message, so the tables are not held open
    // while the user reads it.
    core::CloseAllDataModules(parts.modules);
    if (imported)
        ui.inform(ui::MessageKind::Information,
                  "Import or refresh of pupil data in TARLO from " + kSourceText + " has been successfully completed.",
                  0);
    return imported;
}

}  // namespace tarlo::imports::pupils
