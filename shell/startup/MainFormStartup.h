#pragma once
// The main window's creation, where the program really starts: the checks (data folder, lock
// table, system lock, start-up settings, files left by updates), then the load (working area,
// settings, lookup lists, effective year, audit methods, computer registration) inside one
// error trap. Any refusal or error ends start-up with one message, before the login.

#include <memory>
#include <string>

#include "core/lock/PresenceLock.h"
#include "core/lock/SystemLock.h"
#include "shell/startup/AuditStartup.h"
#include "shell/startup/PrivateFolder.h"

namespace tarlo::core {
class AppContext;
class AuditTrail;
class PupilDataHandlers;
class ContextYearView;
class YearView;
class CrashReporter;
}  // namespace tarlo::core

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

struct StartupOptions {
    // The program's version ("2.6.0.0") that the update housekeeping compares and records;
    // empty: the running program's own.
    std::string runningVersion;
    PrivateFolderPlaces privateFolders = PrivateFolderPlaces::fromEnvironment();
    ComputerSource computer = thisComputer;
    core::LockWaitSettings lockWait;
    // The main window once it exists: told what the effective year changes.
    core::YearView *yearView = nullptr;
    // Start-up errors are also written to a crash log when set.
    const core::CrashReporter *crashReporter = nullptr;
};

class MainFormStartup {
public:
    MainFormStartup(core::AppContext &ctx, ui::UserInterface &ui, StartupOptions options = {});
    ~MainFormStartup();
    MainFormStartup(const MainFormStartup &) = delete;
    MainFormStartup &operator=(const MainFormStartup &) = delete;

    // Every check, then the load in the error trap. True when the program may ask for the
    // login; false after the one message that said why not.
    bool FormCreate();
    // The load. Throws StartupRefused after a message of its own, or any other error for the
    // trap to report.
    void FormCreateCode();

    // The error the trap reported ("" when none).
    const std::string &startupError() const { return startupError_; }

    // The pupil data module's handlers and the audit trail they drive, bound once the effective
    // year is; they live as long as this object, so that every edit of the run is checked and
    // audited. Null until the load has got that far.
    core::PupilDataHandlers *pupilDataHandlers() const { return pupilData_.get(); }
    core::AuditTrail *auditTrail() const { return audit_.get(); }

    static std::string startupErrorText(const std::string &cause);

private:
    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    StartupOptions options_;
    std::unique_ptr<core::ContextYearView> yearView_;
    std::unique_ptr<core::AuditTrail> audit_;
    std::unique_ptr<core::PupilDataHandlers> pupilData_;
    std::string startupError_;
    // Held for the whole run: the uninstaller does not remove a tree in use.
    core::PresenceLock presence_;
};

}  // namespace tarlo::shell
