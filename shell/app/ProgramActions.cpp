/*
 * Builds the program's action registry by letting each feature attach its handlers, and supplies
 * the callbacks that join the features to one another. One report dispatcher is filled along the
 * way and is reached again later by the callbacks that run reports. The order of the registrations
 * matters: progress comes before the pupil window that takes its frames, and the pupil features
 * come before the graphs that need their opener. Most handlers run after this function has
 * returned, so the context, the user interface, the session and the host have to outlive the
 * registry.
 */
#include "shell/app/ProgramActions.h"

#include <memory>
#include <string>
#include <utility>

#include "audithistory/AuditHistoryActions.h"
#include "backup/BackupActions.h"
#include "core/AppContext.h"
#include "core/audit/AuditTrail.h"
#include "core/actions/StandardActions.h"
#include "core/lookups/ListLoaders.h"
#include "core/maintenance/PackDatabase.h"
#include "core/modules/TableAccess.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "diagnostics/DiagnosticsActions.h"
#include "export/formats/FullExportActions.h"
#include "export/formats/XmlExportActions.h"
#include "export/returns/ExportActions.h"
#include "graphs/page/ComparisonActions.h"
#include "healthcheck/HealthCheckActions.h"
#include "help/HelpActions.h"
#include "import/ImportActions.h"
#include "import/assessment/AssessmentActions.h"
#include "progress/ProgressActions.h"
#include "pupils/PupilFeatureActions.h"
#include "pupils/browser/BrowserActions.h"
#include "reports/groupreport/GroupReportActions.h"
#include "reports/groupreport/MovementReportActions.h"
#include "reports/qt/BasicRepFormActions.h"
#include "reports/qt/MovementReportFormActions.h"
#include "reports/qt/ReportActions.h"
#include "settings/SettingsActions.h"
#include "shell/login/Login.h"
#include "shell/login/LoginContext.h"
#include "shell/mainform/MainActions.h"
#include "shell/mainform/MainFormLogic.h"
#include "shell/mainform/MenuRules.h"
#include "update/UpdateActions.h"
#include "users/UserAccountActions.h"
#include "validation/ValidationActions.h"

namespace tarlo::shell {

namespace {

// The System menu's reindex and pack, inside their exclusive frames (which close every module and
// release the system lock afterwards). After a reindex the school's key stages, NC years and classes
// are read again from the freshly indexed tables.
void registerTableActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui) {
    // Capturing these local references by reference is sound, because the lambda then refers to
    // the object inside ctx and not to the local name. The two parts structures are real locals
    // and are therefore copied into the handler.
    core::TdmPupilData &pupilData = ctx.dmPupilData;
    const core::DataFolders &folders = ctx.folders;
    const core::TableMaintenanceParts maintenance = core::tableMaintenanceParts(ctx);
    const core::ListLoaderParts lists = core::listLoaderParts(ctx);
    actions.setHandler("acPack", [&pupilData, &folders, &ui] { core::PackDatabase(pupilData, folders, ui); });
    actions.setHandler("acReindex", [maintenance, lists, &ui] {
        // On false the lists stay as they were, and this handler shows no message of its own.
        if (!core::ReindexAllTables(maintenance, ui)) return;
        core::LoadSchoolGroupLists(lists, true, true, true);
        ui.inform(ui::MessageKind::Information, "Re-indexing of TARLO database files is complete.");
    });
}

}  // namespace

// The optional services are tested here, once, while the actions are wired, so providing one
// afterwards changes nothing. The parent is a function, asked for the window when it is needed,
// which lets the registry be built before that window exists.
std::unique_ptr<actions::ActionRegistry> makeProgramActions(core::AppContext &ctx, ui::UserInterface &ui,
                                                            LoginSession &session, LoginHost &host,
                                                            std::function<QWidget *()> parent,
                                                            FeatureServices features) {
    auto actions = std::make_unique<actions::ActionRegistry>(ctx.audit, ui, actions::standardFrameServices(ctx, ui));
    actions::declareStandardActions(*actions);
    registerTableActions(*actions, ctx, ui);
    // Actions that do nothing by design; the menu rules keep them hidden.
    for (const char *name : {"acLeavers", "acInstallSchoolModule", "acInstallLAModule"})
        actions->setHandler(name, [] {});

    // The named-report dispatcher; each feature registers its report forms on it.
    auto programReports = reports::makeProgramReports(
        ctx, ui, parent, [](std::string_view action) { return std::string(findAction(action)->caption); });
    // The report the next report selection opens preset to: the pupil import's follow-ups run the
    // report actions (and their frames) with "BasicRep" or the data recording sheets chosen.
    auto presetReport = std::make_shared<std::string>();
    // Taking the preset also empties it, so it serves one report selection and the next opens
    // without it. The pupil features and the group reports get copies of this lambda that share
    // one string, which showReportSelection further down writes.
    const auto takePreset = [presetReport] { return std::exchange(*presetReport, std::string()); };
    // Frames that features above the pupils give the per-pupil window.
    pupils::PupilFrames pupilFrames;
    // Receives pupilFrames as well as the dispatcher, so it has to run before the frames are moved
    // into the pupil services.
    progress::registerProgress(programReports->dispatcher(), pupilFrames, ctx, ui, parent);
    reports::registerMovementReport(programReports->dispatcher(), ctx, ui, parent,
                                    reports::groupreport::movementReportPreparation(ctx, ui, parent));
    reports::registerBasicReport(programReports->dispatcher(), ctx, ui, parent);

    // Who confirms their identity before the accounts or a pupil's UPN are changed.
    const LoginParts login = loginParts(ctx);
    users::UserAccountWindows accounts;
    // login is a local and is copied into the callback; the user interface, the session and the
    // host are held by reference.
    accounts.verifyUser = [login, &ui, &session, &host] {
        return ConfirmIdentity(login, ui, session, host, kVerifyUser);
    };
    accounts.runUserDialog = [&host](users::UserDlg &dlg) { return host.runUserDialog(dlg); };
    accounts.showTemporaryPassword = [&host](users::TemporaryPassword &w) { host.showTemporaryPassword(w); };
    accounts.clock = [&host] { return host.now(); };
    accounts.parent = parent;
    // The structure is moved away here, so its fields have to be set before this line. The same
    // holds for the window structures of the features below.
    users::registerUserAccountActions(*actions, ctx, ui, std::move(accounts));

    settings::SettingsWindows settings;
    settings.parent = parent;
    settings.yearView = features.yearView;
    settings.configureMainMenus = features.configureMainMenus;
    settings.editors = pupils::pupilListEditors(ctx, ui, parent);
    settings.selectAspects = imports::assessment::sourceAspectsChoice(ctx, ui, parent);
    settings::registerSettingsActions(*actions, ctx, ui, std::move(settings));

    // The per-pupil window with its frames, the pupil browser and the evidence views they share.
    pupils::PupilFeatureServices pupil;
    pupil.parent = parent;
    pupil.handlers = features.pupilDataHandlers;
    pupil.auditTrail = features.auditTrail;
    pupil.opener = features.opener;
    pupil.history = audithistory::auditHistoryViewer(ctx.audit, ctx.lookups.Levels, ctx.lookups.OldLevels);
    // Without a help service this member keeps its default, just as the validation callbacks do
    // below when there is no validation service.
    if (features.help) pupil.help = help::contextHelp(*features.help);
    pupil.verifyUser = [login, &ui, &session, &host] { return ConfirmIdentity(login, ui, session, host, kVerifyUser); };
    // The pointer is captured by value, so the callback does not depend on this function's local
    // variable. Only the basis need is filled in; the rest of the request keeps its defaults.
    pupil.runReport = [programReports](const std::string &report, const std::string &basisNeed) {
        programReports->dispatcher().RunNamedReport(report, "", false, {.basisNeed = basisNeed}, "Preview");
    };
    pupil.presetReport = takePreset;
    if (features.validation)
        pupil.validateForReport = [validation = features.validation](const std::string &report) {
            return validation::validateCurrentPupils(*validation, "Report", report);
        };
    // Here the caller names the mode, while the callback above fixes it to "Report" and passes the
    // report's name along.
    if (features.validation)
        pupil.validate = [validation = features.validation](std::string_view mode) {
            return validation::validateCurrentPupils(*validation, mode);
        };
    // Moved only now, after progress has had its turn. A feature that added a frame to pupilFrames
    // below this line would not reach the pupil window.
    pupil.frames = std::move(pupilFrames);
    // The opener returned here goes to the comparison window and the percentile graph, which is
    // why both are registered later.
    graphs::PupilDataOpener openPupil = pupils::registerPupilFeatures(*actions, ctx, ui, std::move(pupil));

    backup::BackupWindows backups;
    backups.parent = parent;
    backups.configureMainMenus = features.configureMainMenus;
    backups.terminate = features.terminate;
    backup::registerBackupActions(*actions, ctx, ui, std::move(backups));

    // The group report window and the scope step of the analyses over many schools.
    reports::groupreport::GroupReportWindows groupReports;
    groupReports.parent = parent;
    // Unlike the pupil window's callback, this one hands on the subject and the whole request as
    // the caller built them.
    groupReports.runReport = [programReports](const std::string &report, const std::string &subject,
                                              const reports::GroupReportRequest &request) {
        programReports->dispatcher().RunNamedReport(report, subject, false, request, "Preview");
    };
    if (features.validation)
        groupReports.validateForReport = [validation = features.validation](
                                             const std::string &report, const reports::GroupReportRequest &request) {
            return validation::validateCurrentPupils(*validation, "Report", report, request);
        };
    groupReports.presetReport = takePreset;
    // The browser that picks pupils for a report or an analysis writes the pupil selection's store.
    const pupils::CustomPupilSelector selectPupils = pupils::customPupilSelector(ctx, ui);
    groupReports.selectPupils = [selectPupils, parent](const std::string &baseCondition) {
        // The parent function itself may be empty. That is tested at the time of the call, and the
        // selection then gets no parent window.
        selectPupils(baseCondition, parent ? parent() : nullptr);
    };
    // The comparison window takes its launcher before the group reports give the others theirs.
    graphs::ComparisonActionWindows comparison;
    comparison.parent = parent;
    // Copied and not moved, because the percentile graph report below needs the opener too.
    comparison.openPupil = openPupil;
    comparison.selectPupils = [selectPupils, parent](const std::string &baseCondition) {
        selectPupils(baseCondition, parent ? parent() : nullptr);
    };
    graphs::registerComparisonActions(*actions, ctx, ui, std::move(comparison));
    // This and the pupil graphs go on the dispatcher, where they are run by name as reports, and
    // not on the registry as actions.
    graphs::registerPercentileGraphReport(programReports->dispatcher(), ctx, ui, openPupil, parent);
    graphs::registerPupilGraphReports(programReports->dispatcher(), ctx, ui, parent);
    reports::groupreport::registerGroupReportActions(*actions, ctx, ui, std::move(groupReports));

    // The LA export and the anonymised return.
    exports::ExportWindows exportWindows;
    exportWindows.parent = parent;
    exportWindows.configureMainMenus = features.configureMainMenus;
    exportWindows.mail = features.mail;
    exportWindows.submission = features.returnSubmission;
    if (features.validation)
        exportWindows.validate = [validation = features.validation](std::string_view mode) {
            return validation::validateCurrentPupils(*validation, mode);
        };
    // Takes no argument from the export and passes an empty subject and a default request, so
    // nothing about the export's own choices reaches the report.
    exportWindows.unverifiedTargetsReport = [programReports] {
        programReports->dispatcher().RunNamedReport("UnverifiedTargets", "", false, {}, "Preview");
    };
    exports::registerExportActions(*actions, ctx, ui, std::move(exportWindows));
    // The health check before a return, with the same link to the unverified targets.
    healthcheck::HealthCheckWindows health;
    health.parent = parent;
    if (features.validation)
        health.validate = [validation = features.validation](std::string_view mode) {
            return validation::validateCurrentPupils(*validation, mode);
        };
    health.unverifiedTargetsReport = [programReports] {
        programReports->dispatcher().RunNamedReport("UnverifiedTargets", "", false, {}, "Preview");
    };
    healthcheck::registerHealthCheckActions(*actions, ctx, ui, std::move(health));
    // The results files for the school's information system, with their preview report.
    exports::registerCtfExportReport(programReports->dispatcher(), ctx, ui, parent);
    exports::XmlExportWindows xmlWindows;
    xmlWindows.parent = parent;
    xmlWindows.configureMainMenus = features.configureMainMenus;
    if (features.validation)
        xmlWindows.validate = [validation = features.validation](std::string_view mode) {
            return validation::validateCurrentPupils(*validation, mode);
        };
    // The report is asked for by name when the preview is wanted; its registration on the same
    // dispatcher stands just above.
    xmlWindows.previewReport = [programReports] {
        programReports->dispatcher().RunNamedReport("CtfExportReport", "", false, {}, "Preview");
    };
    exports::registerXmlExportActions(*actions, ctx, ui, std::move(xmlWindows));
    // The Excel export of historic data.
    exports::FullExportWindows fullExport;
    fullExport.parent = parent;
    // The function is handed over and not its result, so the trail can be fetched when the export
    // needs it.
    fullExport.auditTrail = features.auditTrail;
    if (features.validation)
        fullExport.validate = [validation = features.validation](std::string_view mode) {
            return validation::validateCurrentPupils(*validation, mode);
        };
    exports::registerFullExportActions(*actions, ctx, ui, std::move(fullExport));
    // The pupil import and the file viewers; the import's follow-ups reach the other features
    // through the registry and the dispatcher.
    imports::ImportWindows importWindows;
    importWindows.parent = parent;
    // A plain pointer, which does not keep the reports object alive by itself.
    importWindows.reports = &programReports->dispatcher();
    importWindows.validation = features.validation;
    importWindows.configureMainMenus = features.configureMainMenus;
    core::TdmPupilData &pupilTables = ctx.dmPupilData;
    const core::SettingsGlobals &programSettings = ctx.settings;
    importWindows.pupilDataState = [&pupilTables] {
        core::TdmPupilData &pd = pupilTables;
        // The OpenedTable object limits the opening to this one look, and first() tells whether
        // there is a row at all.
        const auto hasRows = [](core::TableComponent &t) {
            core::OpenedTable table(t);
            // A filter left on the table would hide rows and could make a filled table look empty.
            table->clearFilter();
            return table->first();
        };
        // Each look is taken only if the one before leaves the question open. Without pupils
        // neither of the other tables is read, and rows in the first of them spare the second. At
        // most one of current and previous is therefore true: pupils present, taMinus0 empty and
        // taMinus(1) filled give false, false and true.
        const bool pupilsEmpty = !hasRows(pd.taPupils);
        const bool current = !pupilsEmpty && hasRows(pd.taMinus0);
        const bool previous = !pupilsEmpty && !current && hasRows(pd.taMinus(1));
        return pupilDataState(pupilsEmpty, current, previous);
    };
    // The name occurs twice: the callback only adds the program's settings and then calls the free
    // function. pupilDataState above is built in the same way.
    importWindows.updateCheckDue = [&programSettings](dbf::Date lastUpdate, dbf::Date today) {
        return updateCheckDue(programSettings, lastUpdate, today);
    };
    // A plain pointer, because these callbacks are handed to actions that live in the registry
    // itself, and an owning pointer there would keep it alive for ever. Returning the unique_ptr
    // moves only the ownership; the registry stays at its address, so the pointer remains valid.
    actions::ActionRegistry *registry = actions.get();
    importWindows.checkForUpdates = [registry] { registry->run("acUpdate"); };
    importWindows.selectForAssessment = [registry] { registry->run("acSelect"); };
    importWindows.showReportSelection = [registry, presetReport](std::string_view kind, std::string_view report) {
        // The pupil browser's print mode or the group report specification, opened with the
        // report chosen for the user, who then picks, filters and groups the pupils.
        *presetReport = std::string(report);
        // The preset is written before the action runs, because the window it opens takes the
        // value through takePreset. Any kind other than the individual one leads to the group
        // report action.
        registry->run(kind == "IndividualPupilReportOrGraph" ? "acSinglePupilReport" : "acMultiPupilReport");
        // The action may end before anything has taken the preset, and a value left behind would
        // turn up in a later, unrelated selection.
        presetReport->clear();
    };
    importWindows.actionCaption = [](std::string_view action) {
        // An action that is not in the table is shown under its own name instead of a caption.
        const ActionDef *d = findAction(action);
        return d ? std::string(d->caption) : std::string(action);
    };
    importWindows.runAction = [registry](std::string_view action) { registry->run(action); };
    // The trail is fetched anew at each call, so one that appears after the wiring is still found.
    // Without the function, or without a trail, the answer is null.
    importWindows.editCapture = [trail = features.auditTrail]() -> core::EditCapture * {
        core::AuditTrail *audit = trail ? trail() : nullptr;
        return audit ? &audit->editCapture() : nullptr;
    };
    imports::registerImportActions(*actions, ctx, ui, std::move(importWindows));

    // Help needs both of its services, the update only the opener, and diagnostics only the mail.
    // Where one is lacking, the registration is left out and the rest of the program's actions are
    // unaffected.
    if (features.help && features.opener)
        help::registerHelpActions(*actions, ctx, ui, *features.help, *features.opener);
    if (features.opener)
        update::registerUpdateActions(*actions, ctx, ui, *features.opener, features.version, features.terminate,
                                      parent);
    if (features.mail)
        diagnostics::registerDiagnosticsActions(*actions, ctx, ui, *features.mail, features.terminate, parent);
    // Called last, when the registrations above have put their reports on the dispatcher; called
    // earlier, the receiver would see only some of them.
    if (features.reportsRegistered) features.reportsRegistered(programReports->dispatcher());
    return actions;
}

}  // namespace tarlo::shell
