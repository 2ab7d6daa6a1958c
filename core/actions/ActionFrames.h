#pragma once
// The guard frames every main-window action runs in. Because the data tree is shared by several
// computers, an action that touches data waits for or takes the system lock, declares the audit
// method its changes are recorded under, and on the way out always closes every data module,
// releases the lock and resets the method, also after an error.

#include <functional>
#include <string>

#include "core/tables/TableUtilities.h"

namespace tarlo::core {
class AppContext;
struct AuditGlobals;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::actions {

// R shared use (waits while another computer holds the lock, never takes it); X exclusive use
// (asks, locks, may check integrity); D delegated (the routine called locks for itself); C
// confirmed exclusive opens without the system lock; N no guard (touches no shared table);
// None: not even that (exit, leavers, update check).
enum class Frame { R, X, D, C, N, None };

// What one action's frame needs to know.
struct ActionGuard {
    Frame frame = Frame::N;
    // Frame X: the areas locked, the lock reason other users see, and the integrity check first.
    // A frame R or D action whose routine locks for itself keeps its values here as well.
    core::TDataAreas areas = 0;
    std::string reason;
    bool checkIntegrity = false;
    std::string integrityCaption;
    std::string auditMethod;  // an AUD_ name set before the handler; empty: none
    // The import asks which academic years to import; the answer lives in the import's own
    // ImportRun, so nothing of it outlives the action.
    bool usesYearSelection = false;
    bool busy = false;            // a launcher that must not start twice while it runs
    bool refreshesMenus = false;  // the menus are configured again after the clean-up
};

// What the frames call; tests replace them to watch the order.
struct FrameServices {
    std::function<bool()> stillLocked;  // frame R: true when the user gave up waiting
    std::function<bool(core::TDataAreas, const std::string &reason)> lock;
    std::function<bool(core::TDataAreas, const std::string &caption, std::string &report)> checkIntegrity;
    std::function<void()> unlock;
    std::function<void()> closeAll;
};
// The real lock, integrity check and module closing.
FrameServices standardFrameServices(core::AppContext &ctx, ui::UserInterface &ui);

// `ConfirmExclusiveUse`: only an explicit Yes proceeds; closing the box answers No.
bool ConfirmExclusiveUse(ui::UserInterface &ui);

// Sets CurrentAuditMethod to the index of an AUD_ name, looked up now; nothing for "".
void setAuditMethod(core::AuditGlobals &audit, const std::string &name);

// Frame X: runs `body` under the exclusive lock; the lock is released, every module closed and
// the audit method reset on the way out, also when `body` throws (the error then goes on).
// False when the body did not run.
bool runExclusiveFrame(core::AuditGlobals &audit, ui::UserInterface &ui, const ActionGuard &guard,
                       const std::function<void()> &body, const FrameServices &services);

// Step 5 of frame X and frame C: the action's own exclusive opens. Only the data engine's errors
// are caught; they show the action's text (which names its tables) and give false. Others go on.
bool openExclusively(ui::UserInterface &ui, const std::string &errorText, const std::function<void()> &open);

// Frame R: waits while another computer holds the lock, sets the audit method where the action
// edits, runs `body`, then resets the method and closes every module, also after an error.
// False when the body did not run.
bool runSharedFrame(core::AuditGlobals &audit, const std::string &auditMethod, const std::function<void()> &body,
                    const FrameServices &services);
// Frame D.
void runDelegatedFrame(core::AuditGlobals &audit, const std::string &auditMethod, const std::function<void()> &body,
                       const std::function<void()> &closeAll);
// Frame C. False when not confirmed.
bool runConfirmedFrame(ui::UserInterface &ui, const std::function<void()> &body, const std::function<void()> &closeAll);

}  // namespace tarlo::actions
