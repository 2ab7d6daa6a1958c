#pragma once
// The Diagnostics program: the diagnostics window on its own, beside the main program in the
// application folder, for support staff. It reads TARLO.INI itself, opens tables read-only and
// writes nothing: no start-up checks, login, system lock, working tables or computer
// registration. It holds the presence lock on the tree, so the tree is not uninstalled under it.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/lock/PresenceLock.h"
#include "core/base/Year.h"
#include "diagnostics/Diagnostics.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::diagnostics {

inline constexpr const char *kNotInApplicationFolderText =
    "Diagnostics must be run from within the TARLO application directory.\r\rDiagnostics will now terminate";

// `ReadDiagnosticsDataDirectory`: reads TARLO.INI of its folder (`IniDirectory`, any case), sets the
// data root (a relative root is taken from that folder), the data folders and the table password,
// opens the local settings read-only as a test and sets LowestYear from the system year as the
// main program does. False with the message to show otherwise. On success `presence` holds the
// tree unless there is nothing to hold.
bool ReadDiagnosticsDataDirectory(core::AppContext &ctx, core::PresenceLock &presence, std::string &message);

class DiagnosticsProgram : public DiagnosticsHost {
public:
    // `ctx.folders.IniDirectory` is the folder of TARLO.INI (core::installationFolder());
    // `programFolder` the folder of the running program, where the main program lies beside it.
    DiagnosticsProgram(core::AppContext &ctx, std::string programFolder)
        : ctx_(ctx), programFolder_(std::move(programFolder)) {}

    bool readDataDirectory(std::string &message) override;
    const core::DataFolders &folders() const override;
    std::string tablePassword() const override;
    core::Year lowestYear() const override;
    core::Year effectiveYear() const override { return {}; }
    std::string programVersion() const override;
    void terminate() override { terminated_ = true; }

    bool terminated() const { return terminated_; }
    const std::string &programFolder() const { return programFolder_; }
    const core::PresenceLock &presence() const { return presence_; }

private:
    core::AppContext &ctx_;
    std::string programFolder_;
    core::PresenceLock presence_;
    bool terminated_ = false;
};

// The window as RunDiagnostics uses it: making it reads the data folder.
class DiagnosticsWindow {
public:
    virtual ~DiagnosticsWindow() = default;
    virtual bool created() const = 0;
    // Shows the window until the user closes it.
    virtual void run() = 0;
};
using DiagnosticsWindowFactory = std::function<std::unique_ptr<DiagnosticsWindow>(DiagnosticsHost &)>;

// `RunDiagnostics` once the application exists: makes the window (a data folder that cannot be
// read ends the program after the window's own message), checks that the main program lies
// beside this one and TARLO.INI in the installation folder (in an installation the same
// folder), and runs the window.
void RunDiagnostics(DiagnosticsProgram &program, ui::UserInterface &ui, const DiagnosticsWindowFactory &makeWindow);

}  // namespace tarlo::diagnostics
