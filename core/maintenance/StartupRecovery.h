#pragma once
// What the program's start does, holding the system lock, before anyone works on the data: the
// work the journal of bulk writes says was interrupted is finished or undone, the program's
// leftovers are removed, any index out of step with its table is rebuilt, and the user is told
// what happened and what state the data are in. The start calls beforeLoad() before it reads
// its settings and lookups, and afterLoad() when it has.

#include <string>

#include "core/archive/ReplaceLiveFiles.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/InterruptedWork.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

// The lock taken for the recovery, the putting back of restore points and the reindexing.
struct StartupRecoveryParts {
    ExclusiveUseParts exclusive;
    LiveFileParts live;
    TableMaintenanceParts tables;
};
StartupRecoveryParts startupRecoveryParts(AppContext &ctx);

inline constexpr std::string_view kRecoveryLockReason = "Putting right work that was interrupted";

class StartupRecovery {
public:
    StartupRecovery(StartupRecoveryParts parts, ui::UserInterface &ui) : parts_(parts), ui_(ui) {}
    ~StartupRecovery();
    StartupRecovery(const StartupRecovery &) = delete;
    StartupRecovery &operator=(const StartupRecovery &) = delete;

    // Files only: recorded swaps undone or finished, leftovers removed. False after a message
    // when interrupted work cannot be put right now (other users have the data open, or a swap
    // could not be undone): the program must not start on the data as they are.
    bool beforeLoad();
    // The restore points of interrupted bulk writes put back and what they wrote reindexed; the
    // index check; then the lock released and the one message shown.
    void afterLoad();

    const RecoveryNotes &notes() const { return notes_; }

private:
    bool lock();
    void unlock();
    const std::string &root() const { return parts_.tables.folders.DataDirectory; }

    StartupRecoveryParts parts_;
    ui::UserInterface &ui_;
    RecoveryNotes notes_;
    bool locked_ = false;
};

}  // namespace tarlo::core
