/*
 * Ends a bulk rewrite's exclusive use at scope exit, unlocking before the modules close.
 */
#include "core/maintenance/BulkWriteSteps.h"

#include "core/lock/SystemLock.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::core {

ExclusiveUseRelease::~ExclusiveUseRelease() {
    TarloUnlockExclusive(parts_.lock, ui_);
    // An exception escaping this destructor would terminate the program.
    try {
        CloseAllDataModules(parts_.modules);
    } catch (...) {}
}

}  // namespace tarlo::core
