#include "import/pupils/PupilImport.h"

#include "core/AppContext.h"
#include "core/audit/ExportLog.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/CsvPupilFile.h"
#include "import/pupils/CtfPupilFile.h"
#include "import/pupils/SimsPupilFile.h"
#include "import/pupils/InterimPupils.h"
#include "core/lock/SystemLock.h"
#include "core/modules/CursorRecord.h"
#include "core/tables/TableUtilities.h"
#include "import/common/ImportRunner.h"
#include "import/pupils/PupilRecordUpdate.h"
#include "import/pupils/PupilUpnMatching.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils {

using ui::Button;
using ui::MessageKind;

dbf::Date lastUpdateCheck(core::AppContext &ctx) {
    core::OpenedTable local(ctx.dmSettings.taLocalSettings);
    return local->first() ? local->field("LASTUPDATE").asDate() : dbf::Date{};
}

std::unique_ptr<Importer> makePupilReader(core::AppContext &ctx, ui::UserInterface &ui, const PupilImportRun &run,
                                          const ValidatePupils &validate, const std::string &mappingFolder,
                                          const std::string &simsFolder) {
    if (run.source && run.source->kind == "SimsData") {
        SimsPupilReading r;
        r.interim = &ctx.dmImport.taInterim;
        r.mappingFolder = mappingFolder.empty() ? ctx.folders.AppDirectory : mappingFolder;
        r.simsFolder = simsFolder;
        r.schoolNumber = ctx.installation.SchoolNumber;
        r.currentYear = ctx.years.yearText();
        r.auditMethodId = core::auditMethodId(ctx.audit, run.source->auditMethod);
        r.ncYears = &ctx.lookups.NcYears;
        r.ncYearComboItems = &ctx.lookups.NcYearComboItems;
        r.needCodes = &ctx.lookups.NeedCodes;
        r.legacyNeedCodeMap = &ctx.lookups.LegacyNeedCodeMap;
        r.findPrevious = [&ctx](const core::TLogImportRecord &record) { return core::FindPreviousImport(ctx, record); };
        r.userName = [&ctx](int userId) { return core::listedName(ctx.audit.UserNameList, userId); };
        r.validateRows = [validate](validation::ValidationDataSet &data) {
            return !validate || validate(data, "PreInterimData", nullptr);
        };
        r.today = run.today;
        return std::make_unique<SimsPupilImporter>(ui, std::move(r), run.mode);
    }
    if (run.source && run.source->kind == "XmlData") {
        CtfPupilReading r;
        r.interim = &ctx.dmImport.taInterim;
        r.mappingFolder = mappingFolder.empty() ? ctx.folders.AppDirectory : mappingFolder;
        r.schoolNumber = ctx.installation.SchoolNumber;
        r.currentYear = ctx.years.yearText();
        r.auditMethodId = core::auditMethodId(ctx.audit, run.source->auditMethod);
        r.ncYears = &ctx.lookups.NcYears;
        r.ncYearComboItems = &ctx.lookups.NcYearComboItems;
        r.needCodes = &ctx.lookups.NeedCodes;
        r.legacyNeedCodeMap = &ctx.lookups.LegacyNeedCodeMap;
        r.findPrevious = [&ctx](const core::TLogImportRecord &record) { return core::FindPreviousImport(ctx, record); };
        r.userName = [&ctx](int userId) { return core::listedName(ctx.audit.UserNameList, userId); };
        r.currentYearRecords = [&ctx] {
            core::OpenedTable year(ctx.dmPupilData.taMinus0);
            return static_cast<std::size_t>(year->recordCount());
        };
        r.validatePupils = [validate](validation::ValidationDataSet &data) {
            return !validate || validate(data, "PreInterimData", nullptr);
        };
        r.today = run.today;
        return std::make_unique<CtfPupilImporter>(ui, std::move(r), run.mode);
    }
    if (!run.source || run.source->kind != csvPupilSource().kind) return nullptr;
    CsvPupilReading r;
    r.interimCsv = &ctx.dmImport.taInterimCSV;
    r.interim = &ctx.dmImport.taInterim;
    r.schoolNumber = ctx.installation.SchoolNumber;
    r.schoolType = ctx.installation.SchoolType;
    r.currentYear = ctx.years.yearText();
    r.virtualSchool = ctx.settings.IsVirtualSchool;
    r.auditMethodId = core::auditMethodId(ctx.audit, run.source->auditMethod);
    r.ncYears = &ctx.lookups.NcYears;
    r.ncYearComboItems = &ctx.lookups.NcYearComboItems;
    r.findPrevious = [&ctx](const core::TLogImportRecord &record) { return core::FindPreviousImport(ctx, record); };
    r.userName = [&ctx](int userId) { return core::listedName(ctx.audit.UserNameList, userId); };
    r.validateCsv = [&ctx, validate] {
        if (!validate) return true;
        validation::TableDataSet data(ctx.dmImport.taInterimCSV);
        return validate(data, "PreInterimData", nullptr);
    };
    r.today = run.today;
    return std::make_unique<CsvPupilImporter>(ui, std::move(r), run.mode);
}

bool prepareInterim(core::AppContext &ctx, ui::UserInterface &ui) {
    core::TableComponent &interim = ctx.dmImport.taInterim;
    interim.setExclusive(true);
    if (!interim.isOpen()) interim.open();
    return zapInterim(interim, ui);
}

bool finishInterimLoad(core::AppContext &ctx, ui::UserInterface &ui, PupilImportRun &run, core::ImportRun &importRun,
                       const ValidatePupils &validate) {
    core::TableComponent &interim = ctx.dmImport.taInterim;
    InterimFacts facts;
    facts.effectiveYear = ctx.years.EffectiveYear;
    facts.previousYear = ctx.years.yearText(-1);
    facts.today = run.today;
    facts.ncYears = &ctx.lookups.NcYears;
    facts.ncYearComboItems = &ctx.lookups.NcYearComboItems;
    facts.sourceTag = std::string(run.source->tag);
    if (!filterInterimPupils(interim, ui, facts, run.ncYearXUsed)) return false;
    ctx.settings.NcYearXUsed = run.ncYearXUsed;
    // The validation names the source in its captions.
    importRun.source.PupilImportSourceText = std::string(run.source->text);
    if (!validate) return true;
    validation::TableDataSet data(interim);
    return validate(data, "InterimData", &importRun);
}

namespace {

std::string successText(const PupilImportRun &run, const std::string &currentYear) {
    const std::string s(run.source->text);
    switch (run.mode) {
    case PupilImportMode::Extract:
        return "Your import of pupil data into TARLO from " + s + " has been successfuly completed." + "\r\r" +
               "All features in " + "TARLO" + " " + currentYear + " are now enabled.";
    case PupilImportMode::Refresh: break;
    case PupilImportMode::RollForward:
        return "Your refresh of pupil data in TARLO from " + s + " has been successfully completed." + "\r\r" +
               "TARLO" + " is now rolled forward to the new academic year " + "and all features in " + "TARLO" + " " +
               currentYear + " are now enabled.";
    }
    return "Your refresh of pupil data in TARLO from " + s + " has been successfully completed.";
}

// Steps 3 to 13 under the system lock, released (and every table closed) on every way out; true
// when the pupil data was updated and found sound afterwards.
bool importUnderLock(core::AppContext &ctx, ui::UserInterface &ui, const PupilImportServices &s, PupilImportRun &run) {
    const std::string tag(run.source->tag);
    core::ExclusiveUseRelease release(ctx, ui);
    if (!core::LockForExclusiveUse(ctx, ui, core::daAll,
                                   "Importing pupil data from " + std::string(run.source->text) + " in progress"))
        return false;
    if (!updateCheckAnswered(ctx, ui, s, run.today)) return false;
    run.mode = pupilImportMode(s.pupilDataState ? s.pupilDataState() : 0);

    ui::Progress &progress = ui.progress();
    const std::string caption = (run.mode == PupilImportMode::Extract ? "Create" : "Refresh") +
                                std::string(" pupil data from ") + tag + " export file";
    InnerCleanUp cleanUp(progress,
                         progress.ShowProgress({.caption = caption,
                                                .status = "Reading data from " + tag + " export file - please wait",
                                                .barVisible = true}),
                         s.configureMainMenus);
    std::string report;
    if (!core::CheckDataIntegrity(ctx, ui, kPupilImportCheckedAreas, "Pre-" + tag + " export file import", report)) {
        ui.inform(MessageKind::Error, report, 0);
        progress.SetProgressCaption("Aborting: " + caption);
        return false;
    }
    if (!prepareInterim(ctx, ui)) return false;
    const bool sims = run.source->kind == "SimsData";
    const std::string simsFolder =
        sims && ctx.settings.MisSims ? simsDotNetFolder(s.mappingFolder.empty() ? ctx.folders.AppDirectory : s.mappingFolder,
                                                        s.configFolder)
                                     : std::string();
    std::unique_ptr<Importer> reader = makePupilReader(ctx, ui, run, s.validate, s.mappingFolder, simsFolder);
    if (!reader) return false;

    ImportSteps steps;
    steps.chooseFile = [&](const ImportFormat &f) -> std::optional<std::string> {
        if (sims) {
            const std::string file = simsExportFileName(ctx.years.yearText());
            return locateSimsExport(ui, simsFolder, ctx.years.yearText(),
                                    run.mode == PupilImportMode::Extract ? 4110
                                    : run.mode == PupilImportMode::Refresh ? 4120
                                                                            : 0,
                                    [&]() -> std::optional<std::string> {
                                        return s.chooseSimsFolder ? s.chooseSimsFolder(file) : std::nullopt;
                                    });
        }
        return chooseFormatFile(ui, f);
    };
    steps.validate = [&](ImportRunState &state) { return finishInterimLoad(ctx, ui, run, state.years, s.validate); };
    steps.match = [&](ImportRunState &) {
        PupilMatchServices match{s.previewReport, s.confirmMatches};
        return VerifyUpnMatching(ctx, ui, match, run);
    };
    steps.bulk = s.bulk;
    // The restore point replaces the live tables: nothing of the import may hold them open.
    steps.bulk.putBackRestorePoint = [&ctx, put = s.bulk.putBackRestorePoint](const std::string &archive) {
        core::CloseAllDataModules(ctx);
        return put && put(archive);
    };
    steps.write = [&](ImportRunState &state) {
        if (!UpdatePupilRecords(ctx, ui, run, state.log, s.bulk.beforeRecord))
            throw std::runtime_error("the pupil numbers could not be given");
    };
    ImportRunner runner(ui, std::move(steps), ctx.folders.TempFolder, s.importLimitMb);
    const ImportOutcome outcome = runner.run(*reader);
    ctx.dmImport.taInterim.close();
    ctx.dmImport.taInterim.setExclusive(false);
    if (outcome != ImportOutcome::Imported) return false;
    core::CloseAllDataModules(ctx);
    // The school's key stages, NC years and classes as the import left them, for the filter lists
    // of the pupil list, the group reports and the graphs.
    core::LoadSchoolGroupLists(ctx, true, true, true);
    if (!core::CheckDataIntegrity(ctx, ui, kPupilImportCheckedAreas, "Post-" + tag + " export file import", report)) {
        ui.inform(MessageKind::Error, report, 0);
        return false;
    }
    return true;
}

}  // namespace

bool updateCheckAnswered(core::AppContext &ctx, ui::UserInterface &ui, const PupilImportServices &s, dbf::Date today) {
    if (!s.updateCheckDue || !s.updateCheckDue(lastUpdateCheck(ctx), today)) return true;
    const auto no = [&ui](const std::string &text, int help) {
        return ui.ask(MessageKind::Confirmation, text, Button::Yes | Button::No, Button::None, help) == Button::No;
    };
    if (!no("TARLO has detected that a check for updates is due.  To ensure you are running the latest version of "
            "TARLO before carrying out the operation you have selected we advise that a check for updates is "
            "performed.\r\rDo you wish to check for updates now?",
            5260)) {
        if (s.checkForUpdates) s.checkForUpdates();
        return !(s.updateCheckDue(lastUpdateCheck(ctx), today) &&
                 no("No check for updates was registered.\r\rAre you sure you wish to proceed?", 0));
    }
    return !no("You selected not to check for updates.\r\rAre you sure you wish to proceed?", 0);
}

bool confirmPreparedPupilFile(ui::UserInterface &ui, std::string_view kind, const std::string &Y, const std::string &G,
                              const std::function<void()> &showGuidance) {
    std::string question, advice;
    if (kind == "SimsData") {
        question = "Please confirm that you have prepared your export of pupil data from SIMS .net for the academic "
                   "year " + Y + " in " + "accordance with the instructions given in the document '" + G +
                   "' and that all pupils in SIMS .net " + "have Unique Pupil Numbers.";
        advice = "Please ensure you prepare your export of pupil data from " + std::string("SIMS .net for the academic year ");
    } else if (kind == "XmlData") {
        question = "Please confirm that you have prepared your export of pupil data from your school MIS to Common "
                   "Transfer File for the academic year " + Y + " in " +
                   "accordance with the instructions given in the document '" + G +
                   "' and that all pupils in your school MIS " + "have Unique Pupil Numbers.";
        advice = "Please ensure you prepare your export of pupil data from " +
                 std::string("your school MIS to Common Transfer File for the academic year ");
    } else {
        question = "Please confirm that you have prepared your CSV file for the academic year " + Y + " in " +
                   "accordance with the instructions given in the document '" + G + "' and that all pupils in your " +
                   "CSV file " + "have Unique Pupil Numbers.";
        advice = "Please ensure you prepare your CSV file for the academic year ";
    }
    if (ui.ask(MessageKind::Confirmation, question, Button::Yes | Button::No, Button::None, 4120) == Button::Yes)
        return true;
    ui.inform(MessageKind::Information, "The guidance note '" + G + "' will " + "now be displayed." + "\r\r" + advice + Y +
                                            " in " + "accordance with the instructions in this document prior to " +
                                            "attempting to import pupil data into " + "Tarlo" + " again.");
    if (showGuidance) showGuidance();
    return false;
}

bool ImportPupilData(core::AppContext &ctx, ui::UserInterface &ui, std::string_view sourceKind,
                     const PupilImportServices &s) {
    PupilImportRun run;
    run.source = findPupilImportSource(sourceKind);
    if (!run.source) return false;
    run.today = core::dateOfDayNumber(s.clock ? s.clock() : core::localDayNumberNow());

    if (!s.confirmExclusiveUse || !s.confirmExclusiveUse()) return false;
    if (!importUnderLock(ctx, ui, s, run)) return false;
    // The follow-ups open the program's own windows and reports, which take the system lock
    // themselves: they come once the import has let it go.
    PupilImportFollowUps followUps{s.previewReport, s.showReportSelection, s.selectForAssessment};
    offerPupilImportFollowUps(ctx, ui, run, followUps);
    core::CloseAllDataModules(ctx);
    ui.inform(MessageKind::Information, successText(run, ctx.years.yearText()), 0);
    return true;
}

}  // namespace tarlo::imports::pupils
