// TarloInstaller: makes a new installation from the files beside it. The setup package unpacks it
// with its inputs into a folder of its own and starts it there, without arguments.

#include <QApplication>
#include <QFile>

#include "core/GlobalVariables.h"
#include "core/dbf/os/File.h"
#include "platform/qt/DeleteToRecycleBin.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtUserInterface.h"
#include "setup/installer/Installation.h"
#include "setup/installer/TfmInstallerExitDialog.h"
#include "setup/installer/TfmInstallerMainForm.h"

int main(int argc, char **argv) {
    using namespace tarlo;
    using namespace tarlo::setup;
    // Qt needs its application object before any window or message box exists, so this comes ahead
    // of the user interface and the start checks.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TARLO Installer Wizard"));
    QApplication::setApplicationDisplayName(QStringLiteral("TARLO Installer Wizard"));
    qt::setApplicationTitle(QStringLiteral("TARLO Installer Wizard"));

    InstallerEnvironment env = InstallerEnvironment::fromProcess();
    // The version numbers and web addresses come from build macros, so they are filled in here
    // rather than by fromProcess.
    env.versionMajor = TARLO_VERSION_MAJOR;
    env.versionMinor = TARLO_VERSION_MINOR;
    env.downloadUrl = TARLO_DOWNLOAD_URL;
    env.upgradeUrl = TARLO_UPGRADE_URL;
    env.moveToTrash = [](const std::string &path) { return platform::DeleteToRecycleBin(path); };

    qt::QtUserInterface ui;
    InstallerState state;
    // A false answer skips the wizard but not the end of main: the log is still saved, and the
    // exit dialog still shown if runEndOf asks for it.
    if (StartInstaller(state, env, ui)) {
        InstallerTables tables;
        bool loaded = true;
        try {
            tables = InstallerTables::load(env.installerFolder, std::string(core::kDefaultTablePassword));
        } catch (const std::exception &e) {
            // A damaged table of the package is a damaged package.
            state.AddLogEntry("Fatal error: TARLO installer files cannot be read");
            state.AddLogEntry(e.what());
            ui.inform(ui::MessageKind::Error, std::string("The TARLO installer files cannot be read:\r\r") + e.what() +
                                                  "\r\rPlease run the TARLO setup executable, " + state.setupName +
                                                  ", again.");
            state.FatalError = true;
            loaded = false;
        }
        if (loaded) {
            QString licence;
            const std::string licencePath = state.InstallerFolder + "TARLO licence agreement.html";
            // If the licence cannot be found or opened, the text stays empty and the window is
            // still built.
            QFile file(qt::toQString(dbf::os::resolveExisting(licencePath).value_or(licencePath)));
            if (file.open(QIODevice::ReadOnly)) licence = QString::fromUtf8(file.readAll());
            TfmInstallerMainForm window(state, env, tables, ui, licence);
            // The steps need the window's choices and view, so they are built after it. They must
            // be handed over before exec, because an install page without steps closes the window.
            Installation installation(state, env, tables, window.logic().choices(), ui, window.view());
            window.setInstallationSteps(&installation);
            ui.setDialogParent(&window);
            window.exec();
            // The user interface outlives the window, which is destroyed at the end of this block,
            // so its parent pointer is cleared first.
            ui.setDialogParent(nullptr);
        }
    }

    const RunEnd end = runEndOf(state);
    // Saving comes before the exit dialog because the dialog's text and action both use the
    // returned log value.
    const std::string log = SaveInstallLog(state, env, end);
    if (end == RunEnd::ExitDialog) {
        TfmInstallerExitDialog dialog(exitDialogText(state, log));
        actOnExitDialog(dialog.exec(), log);
    }
    return 0;
}
