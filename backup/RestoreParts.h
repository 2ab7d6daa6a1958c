#pragma once
// What the restore and guest data dialogs read and set of the program: the folders, the kind of
// installation and its restore-point kinds, the zip failure flag and the archives' key; and the
// whole-data operations they start over the program's tables.

#include <functional>
#include <string>
#include <string_view>

#include "core/archive/ReplaceLiveFiles.h"

namespace tarlo::core {
struct BackupTypeGlobals;
struct DataFolders;
struct InstallationFlags;
struct LockAndArchiveFlags;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::backup {

struct RestoreParts {
    const core::YearGlobals &years;
    const core::InstallationFlags &installation;
    const core::BackupTypeGlobals &backupTypes;
    core::DataFolders &folders;
    core::LockAndArchiveFlags &flags;
    const std::string &archivePassword;
    // core::ReplaceLiveFiles: every module closed, a restore point first, then the swap.
    std::function<core::ReplaceOutcome(const core::ReplaceRequest &request, const core::ReplaceOptions &options)>
        replaceLiveFiles;
    // core::CreateRestorePoint of the scope named `name`.
    std::function<bool(std::string_view name, core::TTarloBackupType scope, std::string *archivePath,
                       const core::RestorePointOptions &options)>
        createRestorePoint;
    // The folder the last manual backup went to, which a restore from a user backup offers first.
    std::function<std::string()> lastBackupFolder;
};

}  // namespace tarlo::backup
