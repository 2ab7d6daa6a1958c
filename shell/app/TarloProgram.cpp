/*
 * Carries the application from splash to exit code in one fixed sequence: start-up checks, login,
 * main window, Qt event loop. A refusal at any gate returns before the next step runs. The
 * start-up object is a local of run, so it stays alive through the login and the whole event loop.
 * Raising the front window is a separate entry point.
 */
#include "shell/app/TarloProgram.h"

#include <QApplication>
#include <QWidget>

#include "core/AppContext.h"
#include "shell/app/SplashScreen.h"

namespace tarlo::shell {

TarloProgram::TarloProgram(core::AppContext &ctx, ProgramParts parts, QObject *parent)
    : QObject(parent), ctx_(ctx), parts_(std::move(parts)) {}

TarloProgram::~TarloProgram() = default;

int TarloProgram::run() {
    std::unique_ptr<TfmSplashScreen> splash;
    if (!parts_.splashPicture.isEmpty()) {
        splash = std::make_unique<TfmSplashScreen>(parts_.splashPicture);
        splash->show();
        splash->repaint();
        // The event loop has not started yet, so pending events are handled by hand to get the
        // splash drawn before start-up blocks.
        QApplication::processEvents();
        if (onSplashShown) onSplashShown(*splash);
    }

    MainFormStartup mainForm(ctx_, *parts_.ui, parts_.startup);
    if (!mainForm.FormCreate()) return 1;
    if (parts_.started) parts_.started(mainForm);

    // The long-lived forms: of those the program will have, only the progress form exists in
    // this version, and the ask-the-user interface already holds it.
    loginAsked_ = true;
    const bool loggedIn = parts_.confirmIdentity && parts_.confirmIdentity("SystemLogin");
    // Dropped before the result is tested, so the splash goes whether or not someone logged in.
    splash.reset();
    if (!loggedIn) return 0;
    if (parts_.showMainWindow) parts_.showMainWindow();
    return QApplication::exec();
}

void TarloProgram::showFrontWindow() {
    QWidget *front = QApplication::activeModalWidget();
    if (!front) front = QApplication::activeWindow();
    if (!front)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->windowFlags().testFlag(Qt::SplashScreen)) front = w;
    if (!front) return;
    if (front->isMinimized()) front->showNormal();
    front->raise();
    front->activateWindow();
}

}  // namespace tarlo::shell
