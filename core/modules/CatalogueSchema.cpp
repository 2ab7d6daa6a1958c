#include "core/modules/CatalogueSchema.h"

namespace tarlo::core {

dbf::CommitLevel engineCommit(CommitLevel commit) {
    switch (commit) {
    case CommitLevel::Full: return dbf::CommitLevel::Full;
    case CommitLevel::None: return dbf::CommitLevel::None;
    case CommitLevel::EngineDefault: break;
    }
    return dbf::CommitLevel::Default;
}

}  // namespace tarlo::core
