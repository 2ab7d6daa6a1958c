#pragma once
// The restore points the running program gives the bulk rewrites of the pupil data.

#include <functional>

#include "core/archive/ReplaceLiveFiles.h"
#include "core/maintenance/BulkWriteSteps.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

// Restore points of the pupil data and audit tables in the installation's backup folder, put
// back through the one checked replacement of live files; `confirmExclusiveUse` is the main
// window's exclusive-use question.
BulkWriteSteps standardBulkWriteSteps(LiveFileParts parts, ui::UserInterface &ui,
                                      std::function<bool()> confirmExclusiveUse);

}  // namespace tarlo::core
