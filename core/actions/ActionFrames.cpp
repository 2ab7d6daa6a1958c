/*
 * Runs an action's body inside one of four guard frames, which differ in what happens before the
 * body: ask and lock, wait, only set the audit method, or only ask. The calls into locking,
 * checking and closing go through FrameServices, so the frames hold only the order of steps.
 * Clean-up sits in destructors of local structs, so it also happens on an early return or while an
 * exception passes through. The point at which such a struct is created therefore decides which
 * exits are cleaned up after. The shared state is CurrentAuditMethod, which a frame sets just
 * before the body and resets afterwards.
 */
#include "core/actions/ActionFrames.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/lock/SystemLock.h"
#include "core/ui/UserInterface.h"

namespace tarlo::actions {

using ui::Button;
using ui::MessageKind;

namespace {

// Resets the audit method and closes every module on the way out of a frame.
struct FrameExit {
    core::AuditGlobals &audit;
    // Held by reference, so the caller's function must outlive the frame; an empty one is skipped
    // in the destructor.
    const std::function<void()> &closeAll;
    ~FrameExit() {
        audit.CurrentAuditMethod = core::AUD_Undefined;
        if (closeAll) closeAll();
    }
};

}  // namespace

void setAuditMethod(core::AuditGlobals &audit, const std::string &name) {
    // An empty name keeps the current method instead of resetting it, so a body may set its own.
    if (name.empty()) return;
    const auto &list = audit.AuditMethodList;
    const auto it = std::find(list.begin(), list.end(), name);
    // The number of a method is its position in the list, so the third name gives 2. A name that
    // is not in the list gives AUD_Undefined, not the past-the-end position.
    audit.CurrentAuditMethod = it == list.end() ? core::AUD_Undefined : static_cast<int>(it - list.begin());
}

bool ConfirmExclusiveUse(ui::UserInterface &ui) {
    return ui.ask(MessageKind::Confirmation,
                  "This operation requires exclusive use of TARLO and will not be able to be completed if there are "
                  "other users currently running TARLO; if you proceed with this operation and TARLO detects other "
                  "current users, a warning will be given.\r\rAre you sure you wish to proceed with this operation "
                  "and that there are no other users currently running TARLO?",
                  Button::Yes | Button::No) == Button::Yes;
}

FrameServices standardFrameServices(core::AppContext &ctx, ui::UserInterface &ui) {
    const core::ExclusiveUseParts exclusive = core::exclusiveUseParts(ctx);
    const core::TableMaintenanceParts tables = core::tableMaintenanceParts(ctx);
    FrameServices s;
    // The lambdas hold the lock and table parts by value but the user interface by reference, so
    // `ui` must outlive the returned services and any copy of them.
    s.stillLocked = [lock = exclusive.lock, &ui] { return core::WaitForTarloLock(lock, ui); };
    s.lock = [exclusive, &ui](core::TDataAreas areas, const std::string &reason) {
        return core::LockForExclusiveUse(exclusive, ui, areas, reason);
    };
    s.checkIntegrity = [tables, &ui](core::TDataAreas areas, const std::string &caption, std::string &report) {
        return core::CheckDataIntegrity(tables, ui, areas, caption, report);
    };
    s.unlock = [lock = exclusive.lock, &ui] { core::TarloUnlockExclusive(lock, ui); };
    s.closeAll = [modules = exclusive.modules] { core::CloseAllDataModules(modules); };
    return s;
}

bool runExclusiveFrame(core::AuditGlobals &audit, ui::UserInterface &ui, const ActionGuard &guard,
                       const std::function<void()> &body, const FrameServices &services) {
    // A refusal returns before the clean-up object exists, so nothing is closed, unlocked or
    // reset.
    if (!ConfirmExclusiveUse(ui)) return false;
    // Whatever happens below, the action leaves nothing locked, open or declared.
    struct CleanUp {
        core::AuditGlobals &audit;
        const FrameServices &s;
        ~CleanUp() {
            audit.CurrentAuditMethod = core::AUD_Undefined;
            // Modules are closed before the lock goes, so another computer cannot take the lock
            // while tables are still open here.
            s.closeAll();
            s.unlock();
        }
    } cleanUp{audit, services};
    // The clean-up object exists already, so a refused lock also passes through closeAll and
    // unlock.
    if (!services.lock(guard.areas, guard.reason)) return false;
    if (guard.checkIntegrity) {
        std::string report;
        // The check runs under the lock just taken and on the same areas; when it fails, the user
        // sees its report and the body is skipped.
        if (!services.checkIntegrity(guard.areas, guard.integrityCaption, report)) {
            ui.inform(MessageKind::Error, report);
            return false;
        }
    }
    // Set only after the lock and the check have succeeded, directly before the body that needs
    // it.
    setAuditMethod(audit, guard.auditMethod);
    body();
    return true;
}

bool openExclusively(ui::UserInterface &ui, const std::string &errorText, const std::function<void()> &open) {
    try {
        open();
        return true;
    } catch (const dbf::DbfError &) {
        ui.inform(MessageKind::Error, errorText);
        return false;
    }
}

bool runSharedFrame(core::AuditGlobals &audit, const std::string &auditMethod, const std::function<void()> &body,
                    const FrameServices &services) {
    // Tested before FrameExit is created: a user who gives up waiting leaves the open modules and
    // the audit method untouched.
    if (services.stillLocked()) return false;
    FrameExit exit{audit, services.closeAll};
    setAuditMethod(audit, auditMethod);
    body();
    return true;
}

void runDelegatedFrame(core::AuditGlobals &audit, const std::string &auditMethod, const std::function<void()> &body,
                       const std::function<void()> &closeAll) {
    // There is no wait and no question here, so the body always starts; the routine it calls does
    // its own locking.
    FrameExit exit{audit, closeAll};
    setAuditMethod(audit, auditMethod);
    body();
}

bool runConfirmedFrame(ui::UserInterface &ui, const std::function<void()> &body,
                       const std::function<void()> &closeAll) {
    if (!ConfirmExclusiveUse(ui)) return false;
    // Only closes the modules: this frame takes no lock and sets no audit method, so there is
    // nothing else to undo.
    struct Close {
        const std::function<void()> &closeAll;
        ~Close() { closeAll(); }
    } close{closeAll};
    body();
    return true;
}

}  // namespace tarlo::actions
