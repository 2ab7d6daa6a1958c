// Diagnostics: the diagnostics window on its own, started from the installation's menu entry in
// the application folder, without arguments.

#include <memory>

#include <QCoreApplication>

#include "core/AppContext.h"
#include "core/CrashReport.h"
#include "core/DataPaths.h"
#include "diagnostics/DiagnosticsProgram.h"
#include "diagnostics/TfmDiagnostics.h"
#include "platform/qt/QtMailComposer.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtUserInterface.h"
#include "platform/qt/TarloApplication.h"

namespace {

using namespace tarlo;

// Adapts the Qt dialog to the interface RunDiagnostics works with. Building it reads the data
// folder, so created() is settled once the constructor returns.
class Window : public diagnostics::DiagnosticsWindow {
public:
    Window(diagnostics::DiagnosticsHost &host, qt::QtUserInterface &ui, core::MailComposer &mail)
        : window_(host, ui, mail) {
        // From here on messages appear over this window. One that failed to create is never shown,
        // so it does not become a parent.
        if (window_.created()) ui.setDialogParent(&window_);
    }
    bool created() const override { return window_.created(); }
    void run() override { window_.exec(); }

private:
    diagnostics::TfmDiagnostics window_;
};

}  // namespace

int main(int argc, char **argv) {
    qt::TarloApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Diagnostics"));
    qt::setApplicationTitle(QStringLiteral("Diagnostics"));
    qt::applyProcessFormats();
    QCoreApplication::setApplicationVersion(QString::fromStdString(core::ProgramVersionText()));

    const std::unique_ptr<core::AppContext> context = core::makeProgramContext();
    core::AppContext &ctx = *context;
    qt::QtUserInterface ui;
    // Crash logs go to the data tree's Support folder once it is known, nowhere before.
    core::CrashReporter crashes(core::crashReportParts(ctx), {});
    app.setCrashHandler([&](const core::CrashDetails &d) { crashes.report(d, &ui); });
    app.setCrashLogger([&](const core::CrashDetails &d) { crashes.writeLog(d); });

    qt::QtMailComposer mail;
    // Declared out here so that it outlives the window, which uses it as host, and keeps its
    // presence lock for the whole run.
    diagnostics::DiagnosticsProgram program(ctx, core::AppContext::programDirectory());
    diagnostics::RunDiagnostics(
        program, ui, [&](diagnostics::DiagnosticsHost &host) { return std::make_unique<Window>(host, ui, mail); });
    // RunDiagnostics has destroyed the window by now, so the pointer stored by Window's
    // constructor must be dropped before `ui` is used again.
    ui.setDialogParent(nullptr);
    // The exit code is 0 however RunDiagnostics returned, a start it refused included.
    return 0;
}
