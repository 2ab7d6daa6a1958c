#pragma once
// The one place the backup dialogs take their parts from the application context: their
// registration and the tests hand the dialogs' logic what this returns.

#include "backup/Backup.h"
#include "backup/RestoreParts.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::backup {

// The running program's globals and settings module; restore points are made over its tables and
// tell `ui` of their progress and failures.
BackupParts backupParts(core::AppContext &ctx, ui::UserInterface &ui);

// The same for restoring a backup or guest data over the program's tables and exporting guest data.
RestoreParts restoreParts(core::AppContext &ctx, ui::UserInterface &ui);

}  // namespace tarlo::backup
