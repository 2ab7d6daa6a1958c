#pragma once
// The system lock: one program instance at a time holds Data/LCK/Lck.dbf open exclusively while
// it rewrites shared data in bulk, and names itself and its reason in TARLO.lck beside it. Every
// other instance waits in a window that re-checks until the lock is free or the user aborts.

#include <functional>
#include <string>
#include <string_view>

#include "core/tables/TableUtilities.h"
#include "core/ui/LockWait.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;
class TdmLck;
struct ComputerGlobals;
struct CurrentUser;
struct DataFolders;
struct LockAndArchiveFlags;

// What taking, naming and releasing the lock reads and sets: the data folder, the lock flag, who
// takes it (named in the information file) and the lock table's module.
struct SystemLockParts {
    SystemLockParts(const DataFolders &folders, LockAndArchiveFlags &flags, const CurrentUser &user,
                    const ComputerGlobals &computer, TdmLck &dmLck)
        : folders(folders), flags(flags), user(user), computer(computer), dmLck(dmLck) {}

    const DataFolders &folders;
    LockAndArchiveFlags &flags;
    const CurrentUser &user;
    const ComputerGlobals &computer;
    TdmLck &dmLck;
};
// The lock's parts of a program's context.
SystemLockParts systemLockParts(AppContext &ctx);

// A local date and time, as the wait window shows when it last checked.
struct LocalDateTime {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
using LockClock = std::function<LocalDateTime()>;
LocalDateTime localNow();
// "dd mmmm yyyy hh:nn:ss": "07 March 2025 09:05:03"
std::string formatCheckTime(const LocalDateTime &t);

// How the wait window waits (tests shorten the interval and set the clock).
struct LockWaitSettings {
    LockClock clock = localNow;
    int recheckIntervalMs = 10000;
};

// Exclusive use: the lock, and the data modules closed before it is taken and after it is let go.
struct ExclusiveUseParts {
    ExclusiveUseParts(SystemLockParts lock, DataModuleSet modules) : lock(lock), modules(modules) {}

    SystemLockParts lock;
    DataModuleSet modules;
};
// The lock and the modules of a program's context.
ExclusiveUseParts exclusiveUseParts(AppContext &ctx);

std::string lockTablePath(const DataFolders &folders);  // <root>/Data/LCK/Lck.dbf
std::string lockInfoPath(const DataFolders &folders);   // <root>/Data/LCK/TARLO.lck

// The free-lock test: true when no instance, this one included, holds the lock. It takes and
// drops no lock, so the holder's own test never releases its lock.
bool isTarloLockFree(const DataFolders &folders);

// Waits for another holder in the lock-wait window, closes the areas' data modules, tests that
// their tables can be had exclusively and takes the lock with the reason. True when this
// instance now holds it; false after the messages that say why not.
bool LockForExclusiveUse(ExclusiveUseParts parts, ui::UserInterface &ui, TDataAreas areas, std::string_view reason,
                         const LockWaitSettings &wait = {});
// Takes the lock and writes the information file; true when both were done.
bool TarloLockExclusive(SystemLockParts lock, ui::UserInterface &ui, std::string_view reason);
bool WriteTarloLockFile(SystemLockParts lock, ui::UserInterface &ui, std::string_view reason);
void TarloUnlockExclusive(SystemLockParts lock, ui::UserInterface &ui);
// True when the system is still locked by someone (the caller must not go on): a missing lock
// table, or the user aborted the wait. False when it is free.
bool WaitForTarloLock(SystemLockParts lock, ui::UserInterface &ui, const LockWaitSettings &wait = {});

// The lock-wait window's behaviour: who holds the lock, and the re-check of every tick.
class TfmTarloLocked : public ui::LockWaitModel {
public:
    TfmTarloLocked(SystemLockParts lock, ui::UserInterface &ui, const LockWaitSettings &settings);

    const ui::LockOwnerLabels &owner() const override { return owner_; }
    int recheckIntervalMs() const override { return settings_.recheckIntervalMs; }
    bool recheck() override;  // tmrLockCheckTimer
    void ShowLockOwner();

private:
    SystemLockParts lock_;
    ui::UserInterface &ui_;
    LockWaitSettings settings_;
    ui::LockOwnerLabels owner_;
};

}  // namespace tarlo::core
