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

std::string lockTablePath(const AppContext &ctx);  // <root>/Data/LCK/Lck.dbf
std::string lockInfoPath(const AppContext &ctx);   // <root>/Data/LCK/TARLO.lck

// The free-lock test: true when no instance, this one included, holds the lock. It takes and
// drops no lock, so the holder's own test never releases its lock.
bool isTarloLockFree(const AppContext &ctx);

// Waits for another holder in the lock-wait window, closes the areas' data modules, tests that
// their tables can be had exclusively and takes the lock with the reason. True when this
// instance now holds it; false after the messages that say why not.
bool LockForExclusiveUse(AppContext &ctx, ui::UserInterface &ui, TDataAreas areas, std::string_view reason,
                         const LockWaitSettings &wait = {});
// Takes the lock and writes the information file; true when both were done.
bool TarloLockExclusive(AppContext &ctx, ui::UserInterface &ui, std::string_view reason);
bool WriteTarloLockFile(AppContext &ctx, ui::UserInterface &ui, std::string_view reason);
void TarloUnlockExclusive(AppContext &ctx, ui::UserInterface &ui);
// True when the system is still locked by someone (the caller must not go on): a missing lock
// table, or the user aborted the wait. False when it is free.
bool WaitForTarloLock(AppContext &ctx, ui::UserInterface &ui, const LockWaitSettings &wait = {});

// The lock-wait window's behaviour: who holds the lock, and the re-check of every tick.
class TfmTarloLocked : public ui::LockWaitModel {
public:
    TfmTarloLocked(AppContext &ctx, ui::UserInterface &ui, const LockWaitSettings &settings);

    const ui::LockOwnerLabels &owner() const override { return owner_; }
    int recheckIntervalMs() const override { return settings_.recheckIntervalMs; }
    bool recheck() override;  // tmrLockCheckTimer
    void ShowLockOwner();

private:
    AppContext &ctx_;
    ui::UserInterface &ui_;
    LockWaitSettings settings_;
    ui::LockOwnerLabels owner_;
};

}  // namespace tarlo::core
