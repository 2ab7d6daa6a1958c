#pragma once
// The window that waits for another user's system lock: who holds it and why, when it was last
// checked, re-checked at an interval until the lock is free or the user aborts.

#include <string>

namespace tarlo::ui {

struct LockOwnerLabels {
    std::string reason;
    std::string lastChecked;
    std::string computer;
    std::string forename;
    std::string surname;
    std::string telephone;
    std::string email;
};

class LockWaitModel {
public:
    virtual const LockOwnerLabels &owner() const = 0;
    virtual int recheckIntervalMs() const = 0;
    // One re-check; true when the lock is free and the window closes by itself. Otherwise the
    // labels are refreshed and the waiting goes on (also after a message shown by the check).
    virtual bool recheck() = 0;

protected:
    ~LockWaitModel() = default;
};

}  // namespace tarlo::ui
