/*
 * Runs an import of pupil data from the choice of source to the closing message. ImportPupilData
 * settles the source and the date, then importUnderLock takes the system lock, checks the data,
 * empties the staging table, builds the reader for the source and hands ImportRunner the steps to
 * call. One PupilImportRun travels through all of this: its source must be set before anything
 * else uses it, and its mode before the reader is built. The reports offered afterwards and the
 * success message wait until the lock has been released.
 */
#include "import/pupils/PupilImport.h"

#include "core/catalogue/TableFields.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/audit/ExportLog.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSettings.h"
#include "core/pupildata/AuditMethods.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/CsvPupilFile.h"
#include "import/pupils/CtfPupilFile.h"
#include "import/pupils/SimsPupilFile.h"
#include "import/pupils/InterimPupils.h"
#include "core/lock/SystemLock.h"
#include "core/modules/CursorRecord.h"
#include "core/tables/ChecksInOneUse.h"
#include "core/tables/TableUtilities.h"
#include "import/common/ImportRunner.h"
#include "import/pupils/PupilReadingFill.h"
#include "import/pupils/PupilRecordUpdate.h"
#include "import/pupils/PupilUpnMatching.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils {

using ui::Button;
using ui::MessageKind;

// Reads the date from the first row of the local settings; a table without rows gives a
// default-constructed date. updateCheckAnswered calls this twice, so the date is read afresh and
// not kept.
dbf::Date lastUpdateCheck(core::TdmSettings &dmSettings) {
    core::OpenedTable local(dmSettings.taLocalSettings);
    return local->first() ? local->field(fields::LocalSettings::LASTUPDATE.name).asDate() : dbf::Date{};
}

// Chooses the reader by the source's kind and gives null when there is no source or its kind has
// no reader. run.mode is passed to the reader here, so it must be settled beforehand. Some of the
// callbacks below hold parts by reference, and the readers keep pointers into it: parts must
// outlive the reader.
std::unique_ptr<Importer> makePupilReader(const PupilImportParts &parts, ui::UserInterface &ui,
                                          const PupilImportRun &run, const ValidatePupils &validate,
                                          const std::string &mappingFolder, const std::string &simsFolder) {
    if (run.source && run.source->kind == "SimsData") {
        SimsPupilReading r;
        fillPupilReading(r, parts, run.source->auditMethod, run.today);
        r.mappingFolder = mappingFolder.empty() ? parts.folders.AppDirectory : mappingFolder;
        r.simsFolder = simsFolder;
        r.schoolNumber = parts.installation.SchoolNumber;
        r.needCodes = &parts.lookups.NeedCodes;
        r.legacyNeedCodeMap = &parts.lookups.LegacyNeedCodeMap;
        // Without a validator the rows pass. The null stands where the later check of the staged
        // rows, in finishInterimLoad, hands over its ImportRun.
        r.validateRows = [validate](validation::ValidationDataSet &data) {
            return !validate || validate(data, "PreInterimData", nullptr);
        };
        return std::make_unique<SimsPupilImporter>(ui, std::move(r), run.mode);
    }
    if (run.source && run.source->kind == "XmlData") {
        CtfPupilReading r;
        fillPupilReading(r, parts, run.source->auditMethod, run.today);
        r.mappingFolder = mappingFolder.empty() ? parts.folders.AppDirectory : mappingFolder;
        r.schoolNumber = parts.installation.SchoolNumber;
        r.needCodes = &parts.lookups.NeedCodes;
        r.legacyNeedCodeMap = &parts.lookups.LegacyNeedCodeMap;
        // Counted when the reader asks, not when it is built, so the figure is that of the table
        // at that moment.
        r.currentYearRecords = [&parts] {
            core::OpenedTable year(parts.dmPupilData.taMinus0);
            return static_cast<std::size_t>(year->recordCount());
        };
        r.validatePupils = [validate](validation::ValidationDataSet &data) {
            return !validate || validate(data, "PreInterimData", nullptr);
        };
        return std::make_unique<CtfPupilImporter>(ui, std::move(r), run.mode);
    }
    if (!run.source || run.source->kind != csvPupilSource().kind) return nullptr;
    CsvPupilReading r;
    fillPupilReading(r, parts, run.source->auditMethod, run.today);
    r.interimCsv = &parts.dmImport.taInterimCSV;
    r.schoolNumber = parts.installation.SchoolNumber;
    r.schoolType = parts.installation.SchoolType;
    r.virtualSchool = parts.settings.IsVirtualSchool;
    // The number of rows comes from the reader at the time of the call and goes to the data set
    // the validator sees.
    r.validateCsv = [&parts, validate](std::uint32_t rows) {
        if (!validate) return true;
        validation::TableDataSet data(parts.dmImport.taInterimCSV, rows);
        return validate(data, "PreInterimData", nullptr);
    };
    return std::make_unique<CsvPupilImporter>(ui, std::move(r), run.mode);
}

// Exclusive use has to be requested before zapInterim works on the table; releaseInterim is the
// counterpart that withdraws the request.
bool prepareInterim(core::TdmImport &dmImport, ui::UserInterface &ui) {
    core::TableComponent &interim = dmImport.taInterim;
    interim.setExclusive(true);
    return zapInterim(interim, ui);
}

// A close that fails with a standard exception is swallowed, so that the exclusive flag is still
// cleared. The flag changes after the close, when the table is no longer held under the old
// setting.
void releaseInterim(core::TdmImport &dmImport) {
    try {
        dmImport.taInterim.close();
    } catch (const std::exception &) {
    }
    dmImport.taInterim.setExclusive(false);
}

// The import's validate step, run on the staged rows. The filter comes first and a refusal by it
// ends the load; then the settings and the import run receive what the filtering and the source
// provide, and last the validator judges the table. With no validator, a successful filter is
// enough.
bool finishInterimLoad(const PupilImportParts &parts, ui::UserInterface &ui, PupilImportRun &run,
                       core::ImportRun &importRun, const ValidatePupils &validate) {
    core::TableComponent &interim = parts.dmImport.taInterim;
    InterimFacts facts;
    facts.effectiveYear = parts.years.EffectiveYear;
    facts.previousYear = parts.years.yearText(-1);
    facts.today = run.today;
    facts.ncYears = &parts.lookups.NcYears;
    facts.ncYearComboItems = &parts.lookups.NcYearComboItems;
    facts.sourceTag = std::string(run.source->tag);
    if (!filterInterimPupils(interim, ui, facts, run.ncYearXUsed)) return false;
    // Copied once the filter has succeeded, so a refused load leaves the setting as it was.
    parts.settings.NcYearXUsed = run.ncYearXUsed;
    // The validation names the source in its captions.
    importRun.source.PupilImportSourceText = std::string(run.source->text);
    if (!validate) return true;
    validation::TableDataSet data(interim);
    return validate(data, "InterimData", &importRun);
}

namespace {

// The year appears in the texts for Extract and RollForward; a Refresh leaves the switch and takes
// the last return, which does not mention it.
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

// Left without a full stop because callers continue the sentence, as the check after the import
// does with ", but the check of the data afterwards found faults".
std::string importedText(const PupilImportRun &run) {
    return "The pupil data have been imported from " + std::string(run.source->text);
}

// Steps 3 to 13 under the system lock, released (and every table closed) on every way out; true
// when the pupil data was updated and found sound afterwards.
bool importUnderLock(const PupilImportParts &parts, ui::UserInterface &ui, const PupilImportServices &s,
                     PupilImportRun &run) {
    // Locals are destroyed in reverse order, so the release object, made before the lock is even
    // requested, outlives the reader, the steps and the clean-up below. The lock is therefore let
    // go after they have finished, on early returns and exceptions too.
    const std::string tag(run.source->tag);
    core::ExclusiveUseRelease release(parts.exclusiveUse, ui);
    if (!core::LockForExclusiveUse(parts.exclusiveUse, ui, core::daAll,
                                   "Importing pupil data from " + std::string(run.source->text) + " in progress"))
        return false;
    // The check after the import spares the tables the import left alone since the check before;
    // the check before leaves out the staging table the import makes anew before reading it.
    core::ChecksInOneUse checksInOneUse;
    checksInOneUse.leaveOutOfTheFirstCheck({parts.dmImport.taInterim.filePath()});
    if (!updateCheckAnswered(parts.dmSettings, ui, s, run.today)) return false;
    // Settled before the caption, the reader and the steps, which all depend on it. Without a
    // state service the state counts as 0.
    run.mode = pupilImportMode(s.pupilDataState ? s.pupilDataState() : 0);

    ui::Progress &progress = ui.progress();
    // RollForward shares the wording of Refresh: for a tag T, Extract gives "Create pupil data
    // from T export file" and both other modes give "Refresh pupil data from T export file".
    const std::string caption = (run.mode == PupilImportMode::Extract ? "Create" : "Refresh") +
                                std::string(" pupil data from ") + tag + " export file";
    InnerCleanUp cleanUp(progress,
                         progress.ShowProgress({.caption = caption,
                                                .status = "Reading data from " + tag + " export file - please wait",
                                                .barVisible = true}),
                         s.configureMainMenus);
    std::string report;
    // Comes before the staging table is emptied, so data that fails the check stops the import
    // with its report shown and nothing staged. The same report string is used again for the check
    // at the end.
    if (!core::CheckDataIntegrity(parts.maintenance, ui, kPupilImportCheckedAreas, "Pre-" + tag + " export file import",
                                  report)) {
        ui.inform(MessageKind::Error, report, 0);
        progress.SetProgressCaption("Aborting: " + caption);
        return false;
    }
    if (!prepareInterim(parts.dmImport, ui)) return false;
    const bool sims = run.source->kind == "SimsData";
    // Stays empty unless the source is SIMS and the settings name SIMS as the MIS. The mapping
    // folder falls back to the program's own folder, just as it does in makePupilReader.
    const std::string simsFolder =
        sims && parts.settings.MisSims
            ? simsDotNetFolder(s.mappingFolder.empty() ? parts.folders.AppDirectory : s.mappingFolder, s.configFolder)
            : std::string();
    std::unique_ptr<Importer> reader = makePupilReader(parts, ui, run, s.validate, s.mappingFolder, simsFolder);
    if (!reader) return false;

    ImportSteps steps;
    // The steps capture this function's locals by reference, so they may run only while it is
    // active; runner.run below does that. For SIMS the file name is made from the current year,
    // and the callback lets the user choose a folder, giving no file when that service is absent.
    // Other sources use the general file dialogue.
    steps.chooseFile = [&](const ImportFormat &f) -> std::optional<std::string> {
        if (sims) {
            const std::string file = simsExportFileName(parts.years.yearText());
            return locateSimsExport(ui, simsFolder, parts.years.yearText(),
                                    run.mode == PupilImportMode::Extract   ? 4110
                                    : run.mode == PupilImportMode::Refresh ? 4120
                                                                           : 0,
                                    [&]() -> std::optional<std::string> {
                                        return s.chooseSimsFolder ? s.chooseSimsFolder(file) : std::nullopt;
                                    });
        }
        return chooseFormatFile(ui, f);
    };
    steps.importLog = pupilImportLog(parts, run.today);
    steps.validate = [&](ImportRunState &state) { return finishInterimLoad(parts, ui, run, state.years, s.validate); };
    // Carries the outcome of the matching to the write step. It lives here, outside both steps,
    // because they are separate calls made by the runner.
    MatchMarks marks;
    steps.match = [&](ImportRunState &) {
        PupilMatchServices match{s.previewReport, s.previewMatchReport, s.confirmMatches};
        return VerifyUpnMatching(parts, ui, match, run, marks);
    };
    // The services are copied so that one of them can be wrapped for this run. The wrapper takes
    // the original function from s, not from the copy it replaces, and so cannot call itself.
    steps.bulk = s.bulk;
    // The restore point replaces the live tables: nothing of the import may hold them open.
    steps.bulk.putBackRestorePoint = [&parts, put = s.bulk.putBackRestorePoint](const std::string &archive) {
        core::ReleaseAllDataModules(parts.modules);
        // Without a function to put the restore point back, the answer is false: nothing was
        // restored.
        return put && put(archive);
    };
    steps.write = [&](ImportRunState &state) {
        // The marks go in before the pupil records are updated. The step returns nothing, so a
        // false result from the update is turned into an exception to reach the runner.
        writeMatchMarks(parts, run.mode == PupilImportMode::RollForward, marks);
        if (!UpdatePupilRecords(parts, ui, run, state.log, s.bulk.beforeRecord))
            throw std::runtime_error("the pupil numbers could not be given");
    };
    // The steps are moved into the runner: whatever they need must be set above this line.
    ImportRunner runner(ui, std::move(steps), parts.folders.TempFolder, s.importLimitMb);
    const ImportOutcome outcome = runner.run(*reader);
    // Done before the outcome is looked at, so a cancelled or failed run gives up the staging
    // table as well.
    releaseInterim(parts.dmImport);
    if (outcome != ImportOutcome::Imported) return false;
    // The pupil data are imported: what fails from here is told as what did not complete.
    const std::string imported = importedText(run);
    afterImport(ui, imported, "reloading the school's key stages, NC years and classes", [&] {
        // Tables left open by the import are closed before the lists are loaded from them.
        core::CloseAllDataModules(parts.modules);
        // The school's key stages, NC years and classes as the import left them, for the filter
        // lists of the pupil list, the group reports and the graphs.
        core::LoadSchoolGroupLists(parts.listLoaders, true, true, true);
    });
    // Faults found here are shown to the user but do not alter the result, since the records are
    // already written: the caller still goes on to the reports and the closing message.
    afterImport(ui, imported, "the check of the data afterwards", [&] {
        if (!core::CheckDataIntegrity(parts.maintenance, ui, kPupilImportCheckedAreas,
                                      "Post-" + tag + " export file import", report))
            ui.inform(MessageKind::Error, imported + ", but the check of the data afterwards found faults:\r\r" + report,
                      0);
    });
    return true;
}

}  // namespace

// True means the import may go on. When no check is due, or no service can tell, nothing is asked.
bool updateCheckAnswered(core::TdmSettings &dmSettings, ui::UserInterface &ui, const PupilImportServices &s,
                         dbf::Date today) {
    if (!s.updateCheckDue || !s.updateCheckDue(lastUpdateCheck(dmSettings), today)) return true;
    // True for the answer No alone, so each caller reads a refusal directly and anything else as
    // consent.
    const auto no = [&ui](const std::string &text, int help) {
        return ui.ask(MessageKind::Confirmation, text, Button::Yes | Button::No, Button::None, help) == Button::No;
    };
    if (!no("TARLO has detected that a check for updates is due.  To ensure you are running the latest version of "
            "TARLO before carrying out the operation you have selected we advise that a check for updates is "
            "performed.\r\rDo you wish to check for updates now?",
            5260)) {
        // The user agreed to check. The stored date is then read again: if it shows the check as
        // still due, none was registered and the user must agree to continue; if it is no longer
        // due, the import goes on without a second question.
        if (s.checkForUpdates) s.checkForUpdates();
        return !(s.updateCheckDue(lastUpdateCheck(dmSettings), today) &&
                 no("No check for updates was registered.\r\rAre you sure you wish to proceed?", 0));
    }
    // The user declined the check, and a second No stops the import.
    return !no("You selected not to check for updates.\r\rAre you sure you wish to proceed?", 0);
}

// True only when the user answers Yes. Any other answer shows the advice, then the guidance if a
// viewer was given, and returns false. A kind that is neither SIMS nor XML gets the CSV wording.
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
        // Each advice text ends just before the year, which the message below adds: with Y as 2024
        // it reads "for the academic year 2024 in accordance with the instructions".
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

bool ImportPupilData(const PupilImportParts &parts, ui::UserInterface &ui, std::string_view sourceKind,
                     const PupilImportServices &s) {
    PupilImportRun run;
    run.source = findPupilImportSource(sourceKind);
    // An unknown kind ends here; the functions called later use run.source without testing it
    // again.
    if (!run.source) return false;
    // The day is taken once, so an import that runs past midnight uses a single date throughout.
    run.today = core::dateOfDayNumber(s.clock ? s.clock() : core::localDayNumberNow());

    // A missing confirmation service counts as a refusal, whereas a missing validator lets the
    // data pass.
    if (!s.confirmExclusiveUse || !s.confirmExclusiveUse()) return false;
    if (!importUnderLock(parts, ui, s, run)) return false;
    // The follow-ups open the program's own windows and reports, which take the system lock
    // themselves: they come once the import has let it go.
    PupilImportFollowUps followUps{s.previewReport, s.showReportSelection, s.selectForAssessment};
    // The import is already complete, so its result no longer depends on the reports. The tables
    // they opened are closed once the offer has returned.
    afterImport(ui, importedText(run), "the reports offered after the import", [&] {
        offerPupilImportFollowUps(parts, ui, run, followUps);
        core::CloseAllDataModules(parts.modules);
    });
    ui.inform(MessageKind::Information, successText(run, parts.years.yearText()), 0);
    return true;
}

}  // namespace tarlo::imports::pupils
