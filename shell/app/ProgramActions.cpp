#include "shell/app/ProgramActions.h"

#include "backup/BackupActions.h"
#include "core/AppContext.h"
#include "core/lookups/ListLoaders.h"
#include "core/maintenance/PackDatabase.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "diagnostics/DiagnosticsActions.h"
#include "export/returns/ExportActions.h"
#include "graphs/qt/ComparisonActions.h"
#include "help/HelpActions.h"
#include "help/QtHelpSystem.h"
#include "import/ImportActions.h"
#include "pupils/PupilActions.h"
#include "pupils/TfmClassDlg.h"
#include "pupils/TfrmBasicData.h"
#include "pupils/TfrmKeyStage4Data.h"
#include "pupils/TfrmDataEntry.h"
#include "pupils/additional/TfmUserQualTypeDlg.h"
#include "pupils/graphpages/GraphPages.h"
#include "pupils/browser/BrowserActions.h"
#include "progress/ProgressReportForms.h"
#include "progress/QtProgressPanel.h"
#include "reports/dispatch/ProgramReports.h"
#include "reports/qt/PupilReportForms.h"
#include "reports/groupreport/GroupReportActions.h"
#include "reports/groupreport/MovementReportActions.h"
#include "reports/qt/MovementReportFormActions.h"
#include "shell/mainform/MainActions.h"
#include "pupils/evidence/EvidenceReport.h"
#include "pupils/evidence/EvidenceViews.h"
#include "pupils/evidence/TfrmEvidencePage.h"
#include "settings/SettingsActions.h"
#include "core/actions/StandardActions.h"
#include "shell/login/Login.h"
#include "update/UpdateActions.h"
#include "users/UserAccountActions.h"
#include "validation/Validate.h"
#include "validation/ValidationDataSet.h"
#include "validation/ValidationWindows.h"

namespace tarlo::shell {

namespace {

// The System menu's reindex and pack, inside their exclusive frames (which close every module and
// release the system lock afterwards). After a reindex the school's key stages, NC years and classes
// are read again from the freshly indexed tables.
void registerTableActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui) {
    actions.setHandler("acPack", [&ctx, &ui] { core::PackDatabase(ctx, ui); });
    actions.setHandler("acReindex", [&ctx, &ui] {
        if (!core::ReindexAllTables(ctx, ui)) return;
        core::LoadSchoolGroupLists(ctx, true, true, true);
        ui.inform(ui::MessageKind::Information, "Re-indexing of TARLO database files is complete.");
    });
}

}  // namespace

std::unique_ptr<actions::ActionRegistry> makeProgramActions(core::AppContext &ctx, ui::UserInterface &ui,
                                                            LoginSession &session, LoginHost &host,
                                                            std::function<QWidget *()> parent,
                                                            FeatureServices features) {
    auto actions = std::make_unique<actions::ActionRegistry>(ctx, ui, actions::standardFrameServices(ctx, ui));
    actions::declareStandardActions(*actions);
    registerTableActions(*actions, ctx, ui);

    // The named-report dispatcher; each feature registers its report forms on it.
    auto programReports = std::make_shared<reports::ProgramReports>(ctx, ui);
    progress::registerProgressReports(programReports->dispatcher(), ctx, ui, parent);
    reports::registerMovementReport(programReports->dispatcher(), ctx, ui, parent,
                                    reports::groupreport::movementReportPreparation(ctx, ui, parent));
    reports::registerPupilReports(programReports->dispatcher(), ctx, ui, parent,
                                  [](std::string_view action) { return std::string(findAction(action)->caption); });

    users::UserAccountWindows accounts;
    accounts.verifyUser = [&ctx, &ui, &session, &host] { return ConfirmIdentity(ctx, ui, session, host, kVerifyUser); };
    accounts.runUserDialog = [&host](users::UserDlg &dlg) { return host.runUserDialog(dlg); };
    accounts.showTemporaryPassword = [&host](users::TemporaryPassword &w) { host.showTemporaryPassword(w); };
    accounts.clock = [&host] { return host.now(); };
    accounts.parent = parent;
    users::registerUserAccountActions(*actions, ctx, ui, std::move(accounts));

    settings::SettingsWindows settings;
    settings.parent = parent;
    settings.yearView = features.yearView;
    settings.configureMainMenus = features.configureMainMenus;
    settings.editors.qualTypeDialog = pupils::qualTypeListEditor(ctx, ui);
    settings.editors.classDialog = [&ctx, &ui, parent](const std::string &mode) {
        return pupils::runClassDialog(
            ctx, ui, mode == settings::kAddMode ? pupils::ClassDialogMode::Add : pupils::ClassDialogMode::Edit,
            parent ? parent() : nullptr);
    };
    settings::registerSettingsActions(*actions, ctx, ui, std::move(settings));

    // The per-pupil window. Its frames and its list and header panels are given here as their
    // features come: pupil.parts.frames.add(pupils::FrameSlot::..., maker).
    pupils::PupilWindowServices pupil;
    pupil.parent = parent;
    pupil.handlers = features.pupilDataHandlers;
    // Evidence: its page on the year-data frame, the browser and the viewers.
    std::shared_ptr<pupils::evidence::EvidenceViews> evidence;
    if (features.opener)
        evidence = std::make_shared<pupils::evidence::EvidenceViews>(ctx, ui, *features.opener, parent);
    if (evidence)
        evidence->report = [&ctx, &ui](const std::string &year, bool print) {
            pupils::evidence::runEvidenceReport(ctx, ui, year, print);
        };
    pupil.parts.frames.add(pupils::FrameSlot::YearData, [&ctx, &ui, handlers = features.pupilDataHandlers,
                                                         audit = features.auditTrail, evidence] {
        auto frame = std::make_unique<pupils::TfrmDataEntry>(
            ctx, ui, pupils::DataEntryServices{handlers ? handlers() : nullptr, audit ? audit() : nullptr});
        if (evidence) frame->setEvidence(std::make_unique<pupils::evidence::TfrmEvidencePage>(ctx, ui, *evidence));
        return frame;
    });
    progress::addProgressPanels(pupil.parts.frames, ctx, ui);
    pupils::GraphPageServices graphPages;
    if (features.help) graphPages.help = [help = features.help](int context) { help->DisplayHelpByContext(context); };
    if (evidence)
        graphPages.listEvidence = [evidence](const pupils::EvidenceRequest &r) {
            if (r.aspectIndex >= 0)
                evidence->listEvidence(r.year, r.aspectIndex);
            else if (r.groupIndex >= 0)
                evidence->listGroupEvidence(r.year, r.groupIndex);
        };
    pupils::addGraphPages(pupil.parts.frames, ctx, ui, std::move(graphPages));
    pupil.parts.frames.add(pupils::FrameSlot::BasicData, [&ctx, &ui, handlers = features.pupilDataHandlers] {
        return std::make_unique<pupils::TfrmBasicData>(ctx, ui, handlers ? handlers() : nullptr);
    });
    pupil.parts.frames.add(pupils::FrameSlot::KeyStage4,
                           [&ctx, &ui] { return std::make_unique<pupils::TfrmKeyStage4Data>(ctx, ui); });
    pupils::registerPupilActions(*actions, ctx, ui, std::move(pupil));

    backup::BackupWindows backups;
    backups.parent = parent;
    backups.configureMainMenus = features.configureMainMenus;
    backups.terminate = features.terminate;
    backup::registerBackupActions(*actions, ctx, ui, std::move(backups));

    // The pupil browser and the basic data dialog.
    pupils::BrowserWindows browser;
    browser.parent = parent;
    browser.verifyUser = [&ctx, &ui, &session, &host] { return ConfirmIdentity(ctx, ui, session, host, kVerifyUser); };
    browser.handlers = features.pupilDataHandlers;
    browser.runReport = [programReports](const std::string &report) {
        programReports->dispatcher().RunNamedReport(report, "", false, true, "Preview");
    };
    if (features.validation)
        browser.validateForReport = [&ctx, validation = features.validation](const std::string &report) {
            validation::ValidationServices services = validation->services();
            validation::TableDataSet pupils(ctx.dmPupilData.taMinus0);
            return validation::ValidatePupilData(services, pupils, "Report", report);
        };
    if (evidence)
        browser.evidenceForm = [evidence](const std::string &mode, const std::string &year, const std::string &file) {
            return evidence->form(mode, year, file);
        };
    pupils::registerBrowserActions(*actions, ctx, ui, std::move(browser));

    // The group report window and the scope step of the analyses over many schools.
    reports::groupreport::GroupReportWindows groupReports;
    groupReports.parent = parent;
    groupReports.runReport = [programReports](const std::string &report, const std::string &subject) {
        programReports->dispatcher().RunNamedReport(report, subject, false, false, "Preview");
    };
    if (features.validation)
        groupReports.validateForReport = [&ctx, validation = features.validation](const std::string &report) {
            validation::ValidationServices services = validation->services();
            validation::TableDataSet pupils(ctx.dmPupilData.taMinus0);
            return validation::ValidatePupilData(services, pupils, "Report", report);
        };
    groupReports.selectPupils = [&ctx, &ui, parent](const std::string &baseCondition) {
        pupils::selectCustomPupils(ctx, ui, baseCondition, parent ? parent() : nullptr);
    };
    groupReports.notAvailable = [&ui](std::string_view action) {
        const ActionDef *d = findAction(action);
        ui.inform(ui::MessageKind::Information, actions::notAvailableText(d ? d->caption : action),
                  d ? d->helpContext : 0);
    };
    // The comparison window takes its launcher before the group reports give the others theirs.
    graphs::qt::ComparisonActionWindows comparison;
    comparison.parent = parent;
    comparison.notAvailable = [&ui](std::string_view what) {
        ui.inform(ui::MessageKind::Information, actions::notAvailableText(what), 0);
    };
    comparison.selectPupils = [&ctx, &ui, parent](const std::string &baseCondition) {
        pupils::selectCustomPupils(ctx, ui, baseCondition, parent ? parent() : nullptr);
    };
    graphs::qt::registerComparisonActions(*actions, ctx, ui, std::move(comparison));
    reports::groupreport::registerGroupReportActions(*actions, ctx, ui, std::move(groupReports));

    // The LA export and the anonymised return.
    exports::ExportWindows exportWindows;
    exportWindows.parent = parent;
    exportWindows.configureMainMenus = features.configureMainMenus;
    if (features.validation)
        exportWindows.validate = [&ctx, validation = features.validation](std::string_view mode) {
            validation::ValidationServices services = validation->services();
            validation::TableDataSet pupils(ctx.dmPupilData.taMinus0);
            return validation::ValidatePupilData(services, pupils, mode);
        };
    exportWindows.unverifiedTargetsReport = [programReports] {
        programReports->dispatcher().RunNamedReport("UnverifiedTargets", "", false, true, "Preview");
    };
    exports::registerExportActions(*actions, ctx, ui, std::move(exportWindows));
    imports::registerImportActions(*actions, ctx, ui, imports::ImportWindows{parent});

    if (features.help && features.opener)
        help::registerHelpActions(*actions, ctx, ui, *features.help, *features.opener);
    if (features.opener)
        update::registerUpdateActions(*actions, ctx, ui, *features.opener, features.version, features.terminate,
                                      parent);
    if (features.mail)
        diagnostics::registerDiagnosticsActions(*actions, ctx, ui, *features.mail, features.terminate, parent);
    return actions;
}

}  // namespace tarlo::shell
