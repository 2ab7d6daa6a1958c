#pragma once
// Presence on a data tree: every program that uses the tree (Tarlo, Diagnostics) holds a shared
// lock on a reserved byte of Data/LCK/Lck.dbf for as long as it runs, and the uninstaller holds
// it exclusively while it removes the tree. On Linux a file in use can still be deleted, so an
// exclusive open of a table proves little; this lock does, and the kernel drops a crashed
// program's hold with its process.

#include <string>

#include "core/dbf/os/File.h"

namespace tarlo::core {

// The message a program gives when it finds the tree being uninstalled.
inline constexpr const char *kBeingUninstalledText = "TARLO is being uninstalled.";

class PresenceLock {
public:
    enum class Outcome {
        Held,     // this program holds the lock as asked
        NoTable,  // the tree has no lock table: nothing to hold, nobody to wait for
        Refused,  // another program's hold conflicts: an uninstaller (shared), a user (exclusive)
    };

    PresenceLock() = default;
    PresenceLock(PresenceLock &&) = default;
    PresenceLock &operator=(PresenceLock &&) = default;

    // The lock table of a data root, any case; empty when there is none.
    static std::string lockTableOf(const std::string &dataRoot);

    // A program using the tree. The lock table is opened read-only: nothing of the tree changes.
    // Errors of the file system (no read access) raise the engine's error.
    Outcome holdShared(const std::string &dataRoot);
    // The uninstaller: refused while any program holds the lock shared.
    Outcome holdExclusive(const std::string &dataRoot);

    bool held() const { return file_.isOpen(); }
    void release();

private:
    Outcome hold(const std::string &dataRoot, bool exclusive);
    dbf::os::File file_;
};

}  // namespace tarlo::core
