#include "core/maintenance/BulkWriteSteps.h"

#include "core/lock/SystemLock.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::core {

ExclusiveUseRelease::~ExclusiveUseRelease() {
    TarloUnlockExclusive(ctx_, ui_);
    try {
        CloseAllDataModules(ctx_);
    } catch (...) {}
}

}  // namespace tarlo::core
