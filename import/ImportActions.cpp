/*
 * Connects the import actions of the main window to the code that carries them out. Registration
 * builds one shared set of program parts, and the handlers capture it together with the user
 * interface and the caller's window callbacks. When a pupil or return import runs, those are
 * turned into a fresh bundle of services, which the import calls back for questions, dialogs,
 * validation and bulk writing. School and LA returns also pass through a common frame that checks
 * the data before and after. File dialogs can move the process's current folder, so handlers that
 * may show one put the program folder back.
 */
#include "import/ImportActions.h"

#include <memory>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/AppContext.h"
#include "core/actions/ActionFrames.h"
#include "core/actions/ActionRegistry.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/lookups/ListLoaders.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/YearTables.h"
#include "import/returns/ImportDirDlg.h"
#include "import/returns/TfmImpFiles.h"
#include "import/returns/TfmImportDirDlg.h"
#include "import/returns/FullReturnSplit.h"
#include "import/returns/LaReturnImport.h"
#include "import/returns/ReturnsContext.h"
#include "import/returns/SchoolReturnImport.h"
#include "import/assessment/AssessmentActions.h"
#include "import/common/ImportFile.h"
#include "import/pupils/LaModulePupilImport.h"
#include "import/pupils/PupilImport.h"
#include "import/pupils/PupilImportParts.h"
#include "import/pupils/PupilTransferImport.h"
#include "import/pupils/TfmTransferImportPupilDlg.h"
#include "import/pupils/TfmMatchUpnReport.h"
#include "import/pupils/TfmMatchUpnReportLaModule.h"
#include "import/viewers/QtXmlFileViewer.h"
#include "platform/qt/QtText.h"
#include "reports/defs/ReportsContext.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"
#include "validation/Validate.h"
#include "validation/ValidationDataSet.h"
#include "validation/ValidationWindows.h"

namespace tarlo::imports {

namespace {

// What the import actions and the matching reports work on, built once when the program is
// assembled. Every member refers into the program (its tables, folders, settings, passwords and
// lists), so that an action reads them as they are when it runs.
struct ActionParts {
    // Serves more than the pupil imports: the return frame takes its integrity checks, module
    // closing and list loaders from here, and the folder is put back from its AppDirectory.
    pupils::PupilImportParts pupils;
    returns::ReturnParts returns;
    // Used by the btSplitFullReturn action alone.
    returns::FullReturnParts fullReturn;
    core::LiveFileParts live;  // the restore point and its putting back
    // The settings, years, user and installation the reports' requests are made from.
    reports::ReportRequestSources requests;
};

// The designated initialisers must stay in the order in which ActionParts declares its members, or
// this does not compile.
ActionParts actionParts(core::AppContext &ctx, ui::UserInterface &ui) {
    return {.pupils = pupils::pupilImportParts(ctx),
            .returns = returns::returnParts(ctx, ui),
            .fullReturn = returns::fullReturnParts(ctx),
            .live = core::liveFileParts(ctx),
            .requests = reports::reportRequestSources(ctx)};
}

// What both matching reports are told besides the mode and the source.
pupils::MatchUpnReportRequest matchUpnRequest(const reports::ReportRequestSources &from, std::string mode,
                                              std::string sourceText) {
    pupils::MatchUpnReportRequest request;
    request.mode = std::move(mode);
    request.sourceText = std::move(sourceText);
    // The argument counts years from the current one: none for the current year, -1 for the year
    // before, -2 for the one before that.
    request.currentYear = from.years.yearText();
    request.previousYear = from.years.yearText(-1);
    request.yearBeforePrevious = from.years.yearText(-2);
    request.supportHelpLine = from.settings.SupportHelpLine;
    request.supportHelpTech = from.settings.SupportHelpTech;
    request.supportHelpOper = from.settings.SupportHelpOper;
    request.fullSystemTitle = from.years.fullSystemTitle();
    request.footer = reports::footerContextFrom(from.user, from.installation, from.years);
    return request;
}

// The UPN matching report of the pupils the matching shows, previewed: the LA's
// ("MatchUpnReportLaModule") or the school's.
void previewMatchUpnReport(const ActionParts &parts, ui::UserInterface &ui, QWidget *parent, std::string_view report,
                           const pupils::MatchUpnShown &shown) {
    const pupils::MatchUpnReportRequest request = matchUpnRequest(parts.requests, shown.mode, shown.sourceText);
    const std::string &folder = parts.pupils.folders.SavedReportsFolder;
    // The name is compared exactly, and any other name gives the school's report. Both reports are
    // built from the same request and pupils. The form is owned here and destroyed on return, so
    // nothing may keep a pointer to it after preview().
    const std::unique_ptr<reports::ReportForm> form =
        report == "MatchUpnReportLaModule"
            ? reports::previewedReportForm(ui, folder, parent,
                                           std::make_shared<pupils::TfmMatchUpnReportLaModule>(request, shown.pupils))
            : reports::previewedReportForm(ui, folder, parent,
                                           std::make_shared<pupils::TfmMatchUpnReport>(request, shown.pupils));
    form->preview();
}

// Builds the callbacks a pupil import works through, once for each run. Some of them hold `parts`
// and `ui` by reference, so the result must not outlive either; the handlers ensure this by
// holding the shared parts while the import runs. `windows.validation` must be set, because the
// validate callback uses it without a test.
pupils::PupilImportServices pupilImportServices(const ActionParts &parts, ui::UserInterface &ui,
                                                const ImportWindows &windows) {
    pupils::PupilImportServices s;
    s.confirmExclusiveUse = [&ui] { return actions::ConfirmExclusiveUse(ui); };
    s.updateCheckDue = windows.updateCheckDue;
    s.checkForUpdates = windows.checkForUpdates;
    s.pupilDataState = windows.pupilDataState;
    s.configureMainMenus = windows.configureMainMenus;
    // The pointer is copied into the callback, and new validation services are made on each call,
    // so they belong to the import run passed in. The return imports have no such run and pass
    // nullptr.
    s.validate = [validation = windows.validation](validation::ValidationDataSet &data, std::string_view mode,
                                                   const core::ImportRun *run) {
        validation::ValidationServices services = validation->services(run);
        return validation::ValidatePupilData(services, data, mode);
    };
    // The empty last argument is where the question for exclusive use would go. Here the import
    // gets that question separately, as confirmExclusiveUse; the btSplitFullReturn action passes
    // it in this place instead.
    s.bulk = core::standardBulkWriteSteps(parts.live, ui, {});
    // Without a report dispatcher previewReport is left unset, so code using these services has to
    // allow for that.
    if (windows.reports) {
        s.previewReport = [reports = windows.reports](std::string_view report, std::string_view parameter) {
            reports->RunNamedReport(report, parameter, false, {}, "Preview");
        };
    }
    // The parent is asked for when the report is shown, not when the services are built, so the
    // preview belongs to the window that is current then. With no parent callback the form has no
    // parent.
    s.previewMatchReport = [&parts, &ui, parent = windows.parent](std::string_view report,
                                                                  const pupils::MatchUpnShown &shown) {
        previewMatchUpnReport(parts, ui, parent ? parent() : nullptr, report, shown);
    };
    // The object that validates the pupil data also confirms the matches.
    s.confirmMatches = windows.validation;
    s.showReportSelection = windows.showReportSelection;
    s.selectForAssessment = windows.selectForAssessment;
    const std::string &appFolder = parts.pupils.folders.AppDirectory;
    s.importLimitMb = readImportFileLimitMb(appFolder);
    // The mapping files lie beside the program, or in the installation's folder.
    const std::string beside = QCoreApplication::applicationDirPath().toStdString();
    // One file decides for the whole folder: if CtfPupilData.xtr lies beside the program, all
    // mapping files are looked for there, otherwise in the installation's folder, which is not
    // checked here. A set of mapping files must therefore be kept together, with this one among
    // them.
    s.mappingFolder = QFileInfo::exists(qt::toQString(beside + "/CtfPupilData.xtr")) ? beside : appFolder;
    return s;
}

// The services of the imports of data returns, over the program's dialogs.
returns::ReturnImportServices returnImportServices(const ActionParts &parts, ui::UserInterface &ui,
                                                   const ImportWindows &windows) {
    returns::ReturnImportServices s;
    // The dialog works on the caller's folder object directly, so choices reach the import through
    // that object; the result only says whether the user accepted.
    s.importFolderDialog = [parent = windows.parent](returns::ImportDirDlg &folders) {
        returns::TfmImportDirDlg dialog(folders, parent ? parent() : nullptr);
        return dialog.exec() == QDialog::Accepted;
    };
    // An empty result means the user cancelled, which keeps it apart from whatever selection the
    // dialog returns.
    s.pickFile = [parent = windows.parent](returns::ImpFiles &files) -> std::optional<std::string> {
        returns::TfmImpFiles dialog(files, parent ? parent() : nullptr);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return files.selected();
    };
    s.validate = [validation = windows.validation](validation::ValidationDataSet &data, std::string_view mode) {
        validation::ValidationServices services = validation->services(nullptr);
        return validation::ValidatePupilData(services, data, mode);
    };
    // No question for exclusive use is passed, as the return imports already run inside the
    // action's lock.
    s.bulk = core::standardBulkWriteSteps(parts.live, ui, {});
    s.configureMainMenus = windows.configureMainMenus;
    return s;
}

// The frame of the return imports inside the action's lock: the progress window, the integrity
// checks before and after, the school group lists refreshed after an import.
void runReturnImport(const ActionParts &parts, ui::UserInterface &ui, const ImportWindows &windows,
                     const std::string &caption, const std::string &status,
                     const std::function<bool(const returns::ReturnImportServices &)> &import) {
    // The same areas are checked before and after, so a problem found only afterwards was not
    // there when the import began.
    constexpr core::TDataAreas kChecked = core::daAudit | core::daPupilData | core::daImport;
    const pupils::PupilImportParts &program = parts.pupils;
    ui::Progress &progress = ui.progress();
    {
        // The inner block ends the progress scope before the current folder is put back.
        ui::ProgressScope shown(progress, {.caption = caption, .status = status, .barVisible = true});
        std::string report;
        // The import is called only if this check passes. If it fails, the user sees the report
        // and no data is touched; if the import itself returns false, the second check and the
        // list refresh are both skipped.
        if (!core::CheckDataIntegrity(program.maintenance, ui, kChecked, "Pre-import", report)) {
            ui.inform(ui::MessageKind::Error, report, 0);
            progress.SetProgressCaption("Aborting: " + caption);
        } else if (import(returnImportServices(parts, ui, windows))) {
            progress.SetProgressCaption("Post-import TARLO data validation");
            // The order matters: the modules are closed first, then the data is checked, and the
            // group lists are loaded only from data that passed.
            core::CloseAllDataModules(program.modules);
            if (!core::CheckDataIntegrity(program.maintenance, ui, kChecked, "Post-import", report))
                ui.inform(ui::MessageKind::Error, report, 0);
            else
                core::LoadSchoolGroupLists(program.listLoaders, true, true, true);
        }
    }
    // Reached after a failed check, an import that returned false and a completed one alike.
    QDir::setCurrent(qt::toQString(program.folders.AppDirectory));
}

// Puts the program's own folder back as the current one: a file dialog may have moved it.
void backToProgramFolder(const ActionParts &parts) {
    // The current folder has a meaning of its own here: btSplitFullReturn reads its input from it,
    // so a folder left behind by a dialog would change where that action looks.
    QDir::setCurrent(qt::toQString(parts.pupils.folders.AppDirectory));
}

}  // namespace

// Registers the handlers, which run later. `ctx` and `ui` must outlive the registry, since the
// handlers refer to them; `windows` is copied into the handlers that need it. Without a validation
// object only the viewers and btSplitFullReturn are registered.
void registerImportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           ImportWindows windows) {
    // Shared by the handlers and the reports, which live as long as the registry and the dispatcher.
    const auto parts = std::make_shared<const ActionParts>(actionParts(ctx, ui));
    // Each handler keeps the pointer to its viewer configuration, so the configurations must live
    // as long as the registry.
    for (const ViewerConfig *config : allViewers())
        actions.setHandler(config->action, [config, parts, &ui, parent = windows.parent] {
            showXmlFileViewer(*config, ui, parts->pupils.folders.AppDirectory, parent ? parent() : nullptr);
            // The file dialog may have moved the current folder; the program's own is put back.
            backToProgramFolder(*parts);
        });

    // The hidden button of the main window: the pupil data rebuilt from the full table of the
    // anonymised returns that the analysis tools leave in the current folder.
    actions.setHandler("btSplitFullReturn", [parts, &ui] {
        // This action has no service bundle to carry the question for exclusive use, so it travels
        // in the bulk-write steps.
        const core::BulkWriteSteps steps =
            core::standardBulkWriteSteps(parts->live, ui, [&ui] { return actions::ConfirmExclusiveUse(ui); });
        // The folder is read when the action runs, not at registration.
        returns::SplitFullReturn(parts->fullReturn, ui, QDir::currentPath().toStdString(), steps);
    });
    // The handlers below build services that use the validation object without testing it, so they
    // must not be registered without one.
    if (!windows.validation) return;
    assessment::registerAssessmentActions(actions, ctx, ui,
                                          {windows.parent, windows.reports, windows.validation, windows.editCapture});
    // The user first confirms that the file has been prepared for the current year; a refusal ends
    // the action before any service is built. The question names the guidance action by its
    // caption and can run that same action, so both places must use the same action name.
    actions.setHandler("acCSVPupilImport", [parts, &ui, windows] {
        const std::string guidance = windows.actionCaption ? windows.actionCaption("acInstFirstNoMISUser") : "";
        if (!pupils::confirmPreparedPupilFile(ui, "CSVData", parts->pupils.years.academicYearLabel(0), guidance,
                                              [windows] {
                                                  if (windows.runAction) windows.runAction("acInstFirstNoMISUser");
                                              }))
            return;
        const pupils::PupilImportServices s = pupilImportServices(*parts, ui, windows);
        pupils::ImportPupilData(parts->pupils, ui, "CSVData", s);
        backToProgramFolder(*parts);
    });
    // The import folder dialog keeps its SIMS folder while the program runs.
    auto folders = std::make_shared<returns::ImportDirDlg>(ctx.dmSettings, ctx.folders, ui);
    // Follows the same steps as the CSV import, with a folder choice added. The `folders` object
    // is shared with the two return imports below, so what one of these actions leaves in it is
    // seen by the others.
    actions.setHandler("acSimsData", [parts, &ui, windows, folders] {
        const std::string guidance = windows.actionCaption ? windows.actionCaption("acInstFirstSIMSUser") : "";
        if (!pupils::confirmPreparedPupilFile(ui, "SimsData", parts->pupils.years.academicYearLabel(0), guidance,
                                              [windows] {
                                                  if (windows.runAction) windows.runAction("acInstFirstSIMSUser");
                                              }))
            return;
        // Not const, unlike in the other pupil imports, because two SIMS-only services are added
        // to it.
        pupils::PupilImportServices s = pupilImportServices(*parts, ui, windows);
        s.configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
        s.chooseSimsFolder = [folders, parent = windows.parent](const std::string &file) -> std::optional<std::string> {
            // The shared object may still hold the mode and file of an earlier action, so both are
            // set again before FormShow and the dialog use it.
            folders->ImportDirMode = std::string(returns::kSimsDataMode);
            folders->SimsExportFileName = file;
            folders->FormShow();
            returns::TfmImportDirDlg dialog(*folders, parent ? parent() : nullptr);
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            // Read from the shared object, which the dialog worked on, and only after the user
            // accepted.
            return folders->folders().SimsImportFolder;
        };
        pupils::ImportPupilData(parts->pupils, ui, "SimsData", s);
        backToProgramFolder(*parts);
    });
    actions.setHandler("acXmlData", [parts, &ui, windows] {
        const std::string guidance = windows.actionCaption ? windows.actionCaption("acInstFirstMISUser") : "";
        if (!pupils::confirmPreparedPupilFile(ui, "XmlData", parts->pupils.years.academicYearLabel(0), guidance,
                                              [windows] {
                                                  if (windows.runAction) windows.runAction("acInstFirstMISUser");
                                              }))
            return;
        const pupils::PupilImportServices s = pupilImportServices(*parts, ui, windows);
        pupils::ImportPupilData(parts->pupils, ui, "XmlData", s);
        backToProgramFolder(*parts);
    });
    // `acPupilTransferImport`: a transferred pupil's data merged into the pupil held here. The frame
    // asks for exclusive use and locks; the pupil tables are opened exclusively for the run.
    actions.setHandler(
        "acPupilTransferImport",
        [parts, &ui, windows] {
            const pupils::PupilImportParts &program = parts->pupils;
            // Guard that gives up exclusive use of the tables when the handler ends, whether by an
            // early return, normally or by an exception. A table added to the exclusive opening
            // needs its release here too.
            struct Shared {
                const pupils::PupilImportParts &program;
                ~Shared() {
                    core::SetYearTablesExclusive(program.yearTables(), false);
                    program.dmPupilData.taMinus0.setExclusive(false);
                    program.dmPupilData.taPupils.setExclusive(false);
                    program.dmPupilData.taNotes.setExclusive(false);
                }
            } shared{program};
            // The guard already exists at this point, so if only some of the tables could be
            // opened exclusively, those are released as well.
            if (!actions::openExclusively(ui, pupils::kTransferTablesNotExclusive,
                                          [&program] { pupils::OpenPupilTransferImportTables(program.yearTables()); }))
                return;
            pupils::PupilTransferServices s;
            // The dialog's result code is ignored, so whatever the user decides has to reach the
            // import through `logic`.
            s.compare = [parent = windows.parent](pupils::TransferImportPupilDlg &logic) {
                pupils::TfmTransferImportPupilDlg dialog(logic, parent ? parent() : nullptr);
                dialog.exec();
            };
            s.bulk = core::standardBulkWriteSteps(parts->live, ui, {});
            // Declared after the guard and so destroyed before it: the import object is gone by
            // the time the tables are released.
            pupils::PupilTransferImport transfer(program, ui, std::move(s));
            transfer.ImportPupilTransfer();
            backToProgramFolder(*parts);
        },
        [&ui] {
            // Only Yes lets the import go ahead; any other answer counts as a refusal.
            return ui.ask(ui::MessageKind::Confirmation, pupils::kTransferOverwriteQuestion,
                          ui::Button::Yes | ui::Button::No, ui::Button::None,
                          pupils::kTransferImportHelpContext) == ui::Button::Yes;
        });
    actions.setHandler("acImpSchl", [parts, &ui, windows, folders] {
        // The callback captures by reference, which holds because runReturnImport calls it before
        // returning and does not keep it.
        runReturnImport(*parts, ui, windows, "Importing TARLO data return from school",
                        "Importing TARLO data return from school - please wait", [&](const auto &s) {
                            return returns::ImportSchoolDataReturn(parts->returns, ui, *folders, s);
                        });
    });
    // Uses the same frame and the same folder object as acImpSchl; only the import called inside
    // and the texts differ.
    actions.setHandler("acImportVorn", [parts, &ui, windows, folders] {
        runReturnImport(*parts, ui, windows, "Importing TARLO LA data return",
                        "Importing TARLO data return from school - please wait", [&](const auto &s) {
                            return returns::ImportLaDataReturn(parts->returns, ui, *folders, s);
                        });
    });
    // Unlike the school's CSV import, this one asks no question about a prepared file and goes
    // straight to the LA module's own import.
    actions.setHandler("acLaModuleCSVPupilImport", [parts, &ui, windows] {
        const pupils::PupilImportServices s = pupilImportServices(*parts, ui, windows);
        pupils::ImportCsvPupilDataLaModule(parts->pupils, ui, "CSVData", s);
        backToProgramFolder(*parts);
    });
}

}  // namespace tarlo::imports
