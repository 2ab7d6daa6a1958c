#include "import/pupils/LaModulePupilImport.h"

#include "core/AppContext.h"
#include "core/audit/ExportLog.h"
#include "core/lock/SystemLock.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "core/tables/TableUtilities.h"
#include "import/common/ImportRunner.h"
#include "import/pupils/CsvPupilFile.h"
#include "import/pupils/InterimPupils.h"
#include "import/pupils/LaModuleRecordUpdate.h"
#include "import/pupils/LaModuleUpnMatching.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils {

namespace {

const std::string kSourceText = "your CSV file";
const std::string kSourceName = "CSV";

std::unique_ptr<Importer> makeLaReader(core::AppContext &ctx, ui::UserInterface &ui, dbf::Date today,
                                       const ValidatePupils &validate) {
    CsvPupilReading r;
    r.laModule = true;
    r.helpContext = kLaImportHelpContext;
    r.interimCsv = &ctx.dmImport.taInterimCSVLaModule;
    r.interim = &ctx.dmImport.taInterim;
    r.currentYear = ctx.years.yearText();
    r.auditMethodId = core::auditMethodId(ctx.audit, csvPupilSource().auditMethod);
    r.ncYears = &ctx.lookups.NcYears;
    r.ncYearComboItems = &ctx.lookups.NcYearComboItems;
    r.findPrevious = [&ctx](const core::TLogImportRecord &record) { return core::FindPreviousImport(ctx, record); };
    r.userName = [&ctx](int userId) { return core::listedName(ctx.audit.UserNameList, userId); };
    r.validateCsv = [&ctx, validate] {
        if (!validate) return true;
        validation::TableDataSet data(ctx.dmImport.taInterimCSVLaModule);
        return validate(data, "PreInterimData", nullptr);
    };
    r.today = today;
    return std::make_unique<CsvPupilImporter>(ui, std::move(r), PupilImportMode::Refresh);
}

// Steps 3 to 13 under the system lock, released (and every table closed) on every way out; true
// when the pupil data was updated and found sound afterwards.
bool laImportUnderLock(core::AppContext &ctx, ui::UserInterface &ui, const PupilImportServices &s, dbf::Date today) {
    core::ExclusiveUseRelease release(ctx, ui);
    if (!core::LockForExclusiveUse(ctx, ui, core::daAll, "Import of pupil data from " + kSourceText + " in progress"))
        return false;
    if (!updateCheckAnswered(ctx, ui, s, today)) return false;

    ui::Progress &progress = ui.progress();
    const std::string caption = "Create or refresh pupil data from " + kSourceName + " file";
    InnerCleanUp cleanUp(progress,
                         progress.ShowProgress({.caption = caption,
                                                .status = "Reading data from " + kSourceName + " file - please wait",
                                                .barVisible = true}),
                         s.configureMainMenus);
    std::string report;
    if (!core::CheckDataIntegrity(ctx, ui, kPupilImportCheckedAreas, "Pre-" + kSourceName + " file import", report)) {
        ui.inform(ui::MessageKind::Error, report, 0);
        progress.SetProgressCaption("Aborting: " + caption);
        return false;
    }
    if (!prepareInterim(ctx, ui)) return false;
    std::unique_ptr<Importer> reader = makeLaReader(ctx, ui, today, s.validate);

    ImportSteps steps;
    steps.chooseFile = [&ui](const ImportFormat &f) { return chooseFormatFile(ui, f); };
    steps.validate = [&](ImportRunState &state) { return finishLaInterimLoad(ctx, ui, today, state.years, s.validate); };
    steps.match = [&](ImportRunState &) {
        PupilMatchServices match{s.previewReport, s.confirmMatches};
        return VerifyUpnMatchingLaModule(ctx, ui, match, kSourceText, kLaImportHelpContext);
    };
    steps.bulk = s.bulk;
    // The restore point replaces the live tables: nothing of the import may hold them open.
    steps.bulk.putBackRestorePoint = [&ctx, put = s.bulk.putBackRestorePoint](const std::string &archive) {
        core::CloseAllDataModules(ctx);
        return put && put(archive);
    };
    steps.write = [&](ImportRunState &state) {
        UpdateLaModulePupilRecords(ctx, ui, state.log, today, kSourceText, kLaImportHelpContext, s.bulk.beforeRecord);
    };
    ImportRunner runner(ui, std::move(steps), ctx.folders.TempFolder, s.importLimitMb);
    const ImportOutcome outcome = runner.run(*reader);
    ctx.dmImport.taInterim.close();
    ctx.dmImport.taInterim.setExclusive(false);
    if (outcome != ImportOutcome::Imported) return false;
    core::CloseAllDataModules(ctx);
    core::LoadSchoolGroupLists(ctx, true, true, true);
    if (!core::CheckDataIntegrity(ctx, ui, kPupilImportCheckedAreas, "Post-" + kSourceName + " export file import",
                                  report)) {
        ui.inform(ui::MessageKind::Error, report, 0);
        return false;
    }
    return true;
}

}  // namespace

bool finishLaInterimLoad(core::AppContext &ctx, ui::UserInterface &ui, dbf::Date today, core::ImportRun &importRun,
                         const ValidatePupils &validate) {
    core::TableComponent &interim = ctx.dmImport.taInterim;
    InterimFacts facts;
    facts.effectiveYear = ctx.years.EffectiveYear;
    facts.previousYear = ctx.years.yearText(-1);
    facts.today = today;
    facts.ncYears = &ctx.lookups.NcYears;
    facts.ncYearComboItems = &ctx.lookups.NcYearComboItems;
    facts.sourceTag = kSourceName;
    if (!dropPupilsOffRoll(interim, facts)) {
        ui.inform(ui::MessageKind::Error,
                  "Your CSV pupil data file does not include any pupils whose date of admission is today or earlier "
                  "and whose leaving date is after 15th August " +
                      ctx.years.yearText(-1) + " and whose NC Year is Y14 " + "or below - import of data from CSV " +
                      "file aborted",
                  kLaImportHelpContext);
        return false;
    }
    interim.setOrder("NAME");
    interim.first();
    importRun.source.PupilImportSourceText = kSourceText;
    if (!validate) return true;
    validation::TableDataSet data(interim);
    return validate(data, "ImportCSVLaModule", &importRun);
}

bool ImportCsvPupilDataLaModule(core::AppContext &ctx, ui::UserInterface &ui, std::string_view mode,
                                const PupilImportServices &s) {
    if (mode != "CSVData") return false;
    const dbf::Date today = core::dateOfDayNumber(s.clock ? s.clock() : core::localDayNumberNow());
    if (!s.confirmExclusiveUse || !s.confirmExclusiveUse()) return false;
    const bool imported = laImportUnderLock(ctx, ui, s, today);
    core::CloseAllDataModules(ctx);
    if (imported)
        ui.inform(ui::MessageKind::Information,
                  "Import or refresh of pupil data in TARLO from " + kSourceText + " has been successfully completed.",
                  0);
    return imported;
}

}  // namespace tarlo::imports::pupils
