#pragma once
// The program block of Tarlo from the splash to the end: show the splash, create the main window
// (its start-up checks and load), create the long-lived forms, ask for the login, hide the splash
// and run the message loop only when someone logged in.

#include <functional>
#include <memory>
#include <string_view>

#include <QObject>
#include <QString>

#include "shell/startup/MainFormStartup.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

class TfmSplashScreen;

struct ProgramParts {
    ui::UserInterface *ui = nullptr;
    // ConfirmIdentity in mode "SystemLogin"; true when a user logged in.
    std::function<bool(std::string_view mode)> confirmIdentity;
    // Shows the main window once the splash has gone, so that nothing the window's first show
    // asks or tells comes up under or beside the splash.
    std::function<void()> showMainWindow;
    QString splashPicture;  // empty: no splash
    StartupOptions startup;
    // Told of the start-up once the main window's creation has succeeded (it lives until run ends).
    std::function<void(MainFormStartup &)> started;
};

class TarloProgram : public QObject {
    Q_OBJECT
public:
    TarloProgram(core::AppContext &ctx, ProgramParts parts, QObject *parent = nullptr);
    ~TarloProgram() override;

    // The exit code: 1 when start-up was refused, 0 when nobody logged in, else the message
    // loop's.
    int run();

    // A later start asked for this instance: its front window is restored and raised.
    void showFrontWindow();

    bool loginAsked() const { return loginAsked_; }
    // Tells what the splash looked like while it was up (tests).
    std::function<void(TfmSplashScreen &)> onSplashShown;

private:
    core::AppContext &ctx_;
    ProgramParts parts_;
    bool loginAsked_ = false;
};

}  // namespace tarlo::shell
