// Tarlo, the main program: one instance per user, started without arguments.

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <memory>

#include "core/AppContext.h"
#include "core/CrashReport.h"
#include "core/DataPaths.h"
#include "export/common/ReturnSubmission.h"
#include "export/returns/ExportActions.h"
#include "help/QtHelpSystem.h"
#include "platform/qt/DesktopApplications.h"
#include "platform/qt/QtDesktopOpener.h"
#include "platform/qt/QtMailComposer.h"
#include "platform/qt/QtUserInterface.h"
#include "platform/qt/TarloApplication.h"
#include "shell/app/ProgramActions.h"
#include "shell/app/SingleInstance.h"
#include "shell/app/TarloProgram.h"
#include "shell/login/LoginContext.h"
#include "shell/login/QtLoginHost.h"
#include "shell/mainform/TfmTarloMainForm.h"
#include "shell/startup/PrivateFolder.h"
#include "validation/ValidationContext.h"
#include "validation/ValidationWindows.h"

int main(int argc, char **argv) {
    using namespace tarlo;
    // The table key's stretch takes as long as the window system's start; let them overlap.
    core::StretchTablePasswordAhead();
    qt::TarloApplication app(argc, argv);
    qt::applyProcessFormats();
    QCoreApplication::setApplicationVersion(QString::fromStdString(core::ProgramVersionText()));

    // The data modules exist before the single-instance test, as every later step expects.
    const std::unique_ptr<core::AppContext> context = core::makeProgramContext();
    core::AppContext &ctx = *context;

    std::string folderError;
    const shell::PrivateFolderPlaces places = shell::PrivateFolderPlaces::fromEnvironment();
    const std::string privateFolder = shell::userPrivateFolder(places, folderError);
    shell::SingleInstance instance(QString::fromStdString(privateFolder), QStringLiteral("Tarlo"));
    // Without a private folder start-up stops at the temporary folder with its own message.
    if (!privateFolder.empty() && !instance.claim()) {
        instance.askFirstToShow();
        return 0;
    }

    qt::QtUserInterface ui;
    // F1 in any window and the Help button of message boxes open the help by context.
    const core::DataFolders &folders = ctx.folders;
    const core::SettingsGlobals &settings = ctx.settings;
    help::QtHelpSystem helpSystem(
        ui, [&folders] { return folders.TempFolder; }, [&settings] { return settings.HelpFileName; },
        ctx.folders.AppDirectory);
    helpSystem.installF1();
    ui.setHelpHandler([&helpSystem](int context) { helpSystem.DisplayHelpByContext(context); });
    core::CrashReporter crashes(core::crashReportParts(ctx), privateFolder);
    app.setCrashHandler([&](const core::CrashDetails &d) { crashes.report(d, &ui); });
    app.setCrashLogger([&](const core::CrashDetails &d) { crashes.writeLog(d); });

    shell::ProgramParts parts;
    parts.ui = &ui;
    // The login; once someone has logged in, the main window is shown and lives for the run.
    shell::LoginSession session;
    shell::QtLoginHost loginHost;
    // The registry outlives the main window, which hands its own handlers back when it goes.
    QWidget *mainWindow = nullptr;
    qt::QtDesktopOpener opener;
    qt::QtMailComposer mail;
    // The error list lives for the run; its windows open over the main window.
    validation::ValidationWindows validationWindows(validation::validationWindowParts(ctx), ui,
                                                    [&mainWindow] { return mainWindow; });
    // The return's e-mail hand-over: the first activation looks up the mail program on it.
    const std::shared_ptr<exports::ReturnSubmission> returnSubmission =
        exports::makeReturnSubmission(ctx, ui, &mail, [&mainWindow] { return mainWindow; });
    shell::FeatureServices features;
    features.returnSubmission = returnSubmission;
    features.validation = &validationWindows;
    features.help = &helpSystem;
    features.opener = &opener;
    features.mail = &mail;
    features.version = QCoreApplication::applicationVersion().toStdString();
    features.yearView = [&mainWindow] { return dynamic_cast<core::YearView *>(mainWindow); };
    features.configureMainMenus = [&mainWindow] {
        if (auto *window = dynamic_cast<shell::TfmTarloMainForm *>(mainWindow)) window->ConfigureMainMenus();
    };
    core::PupilDataHandlers *pupilDataHandlers = nullptr;
    features.pupilDataHandlers = [&pupilDataHandlers] { return pupilDataHandlers; };
    core::AuditTrail *auditTrail = nullptr;
    features.auditTrail = [&auditTrail] { return auditTrail; };
    features.terminate = [&mainWindow] {
        if (mainWindow) mainWindow->close();
        QCoreApplication::quit();
    };
    const std::unique_ptr<actions::ActionRegistry> actions = shell::makeProgramActions(
        ctx, ui, session, loginHost, [&mainWindow] { return mainWindow; }, std::move(features));
    std::unique_ptr<shell::TfmTarloMainForm> mainForm;
    parts.confirmIdentity = [&](std::string_view mode) {
        if (!shell::ConfirmIdentity(shell::loginParts(ctx), ui, session, loginHost, mode)) return false;
        mainForm = std::make_unique<shell::TfmTarloMainForm>(ctx, ui, *actions,
                                                             QCoreApplication::applicationVersion().toStdString());
        mainForm->setMachineChecks(
            {[] { return qt::desktopHasProgramFor(QString::fromLatin1(qt::kVideoMimeType)); },
             [returnSubmission] { returnSubmission->findDefaultMailClient(); }});
        mainWindow = mainForm.get();
        ui.setDialogParent(mainForm.get());
        loginHost.setParent(mainForm.get());
        return true;
    };
    parts.showMainWindow = [&mainForm] {
        if (mainForm) mainForm->show();
    };
    parts.splashPicture =
        QDir(QString::fromStdString(ctx.folders.AppDirectory)).filePath(QStringLiteral("TarloSplash.jpg"));
    parts.started = [&pupilDataHandlers, &auditTrail](shell::MainFormStartup &startup) {
        pupilDataHandlers = startup.pupilDataHandlers();
        auditTrail = startup.auditTrail();
    };
    parts.startup.privateFolders = places;
    parts.startup.crashReporter = &crashes;
    shell::TarloProgram program(ctx, std::move(parts));
    QObject::connect(&instance, &shell::SingleInstance::showRequested, &program, &shell::TarloProgram::showFrontWindow);
    return program.run();
}
