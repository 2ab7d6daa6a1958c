// Uninstall: removes the installation whose application folder it lies in. Started from the
// installation's menu entry, without arguments.

#include <QCoreApplication>

#include "core/AppContext.h"
#include "core/CrashReport.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtUserInterface.h"
#include "platform/qt/TarloApplication.h"
#include "setup/uninstaller/TfmUninstallerMainForm.h"
#include "setup/uninstaller/Uninstaller.h"

int main(int argc, char **argv) {
    using namespace tarlo;
    qt::TarloApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Uninstall"));
    qt::setApplicationTitle(QStringLiteral("Uninstall"));
    qt::applyProcessFormats();

    qt::QtUserInterface ui;
    // The tree is being removed: errors are shown, and no crash log is left in it.
    core::AppContext ctx(core::AppContext::programDirectory());
    core::CrashReporter crashes(core::crashReportParts(ctx), {});
    app.setCrashHandler([&](const core::CrashDetails &d) { crashes.report(d, &ui); });

    setup::UninstallRun run;
    if (!setup::CheckInstallation(run, core::AppContext::programDirectory(), ui)) return 0;
    setup::FileRemover remover;
    setup::TfmUninstallerMainForm window(std::move(run), ui, remover);
    if (!window.created()) return 0;
    ui.setDialogParent(&window);
    window.exec();
    ui.setDialogParent(nullptr);
    return 0;
}
