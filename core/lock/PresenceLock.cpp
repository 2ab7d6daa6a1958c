/*
 * Takes a one-byte lock on the lock table file and keeps it by keeping that file open. Both public
 * holds go through hold(), and release() ends the hold by closing the file.
 */
#include "core/lock/PresenceLock.h"

#include "core/dbf/store/Table.h"

namespace tarlo::core {

std::string PresenceLock::lockTableOf(const std::string &dataRoot) {
    const std::string root = dataRoot.ends_with('/') ? dataRoot : dataRoot + "/";
    return dbf::os::resolveExisting(root + "Data/LCK/Lck.dbf").value_or(std::string());
}

PresenceLock::Outcome PresenceLock::holdShared(const std::string &dataRoot) { return hold(dataRoot, false); }

PresenceLock::Outcome PresenceLock::holdExclusive(const std::string &dataRoot) { return hold(dataRoot, true); }

PresenceLock::Outcome PresenceLock::hold(const std::string &dataRoot, bool exclusive) {
    // An earlier hold is given up first, and stays given up when the outcome is NoTable or
    // Refused.
    release();
    const std::string table = lockTableOf(dataRoot);
    if (table.empty()) return Outcome::NoTable;
    // A write lock needs a descriptor open for writing; nothing is ever written through it.
    dbf::os::File file = dbf::os::File::open(table, exclusive ? dbf::os::Access::ReadWrite : dbf::os::Access::ReadOnly);
    if (!dbf::os::tryLock(file, dbf::store::Table::kPresenceLockByte, 1,
                          exclusive ? dbf::os::LockKind::Exclusive : dbf::os::LockKind::Shared))
        return Outcome::Refused;
    // Only a file whose lock was granted is kept, so held() can simply ask whether it is open.
    file_ = std::move(file);
    return Outcome::Held;
}

void PresenceLock::release() {
    if (file_.isOpen()) file_.close();
}

}  // namespace tarlo::core
