#pragma once
// Restore points: ZIP archives of chosen data folders made before bulk changes, by the manual
// backup and by the guest export. An archive is marked complete (its comment names the
// installation) only after it has been written and tested; one that fails is deleted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/archive/Archiver.h"
#include "core/lock/SystemLock.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

// The comment of an archive still being written, or one whose test failed.
inline constexpr std::string_view kCorruptArchiveComment = "TARLO backup file may be corrupted.";
inline constexpr std::string_view kRestorePointPrefix = "TARLO_Backup_";
inline constexpr std::string_view kGuestDataName = "GUEST_DATA";

// The comment of a finished archive of this installation: the LA number on an LA module, the
// school number otherwise, + "DataBackup,DS_1.0".
std::string backupComment(const InstallationFlags &installation);

// "YYYY-MM-DD HHMMSS".
std::string restorePointStamp(const LocalDateTime &t);
// "TARLO_Backup_" + stamp + "_" + name + ".zip".
std::string restorePointFileName(const LocalDateTime &t, std::string_view name);

// The date and time a restore point's file name carries in characters 14-30 (after
// "TARLO_Backup_"), shown as "dd/mm/yyyy hh:mm:ss"; nothing when they are not a valid date-time.
std::optional<std::string> restorePointDate(std::string_view fileName);

// What a scope archives, relative to the data root.
struct RestorePointFiles {
    TDataAreas areas = daAll;  // closed before the files are read
    std::vector<std::string> masks;
    std::vector<std::string> exclusions;
    bool encrypted = false;
};
RestorePointFiles restorePointFiles(TTarloBackupType scope);

// What tests change: the clock and the way files are opened while they are added.
struct RestorePointOptions {
    LockClock clock = localNow;
    ArchiveFileOpener opener;
};

// The main archiver's events: a failing file sets ZipFailureFlag and shows "Error processing
// file: "; progress goes to the progress form's current stage.
ArchiveEvents mainArchiverEvents(LockAndArchiveFlags &flags, ui::UserInterface &ui);

// What writing a restore point's archive reads and sets: the folders, the zip failure flag, the
// installation its comment names and the key of encrypted archives.
struct RestorePointArchiveParts {
    const DataFolders &folders;
    LockAndArchiveFlags &flags;
    const InstallationFlags &installation;
    const std::string &archivePassword;
};

// What making a restore point reads besides: the modules closed before their files are read and
// the backup types that name it.
struct RestorePointParts {
    RestorePointArchiveParts archive;
    DataModuleSet modules;
    const BackupTypeGlobals &backupTypes;
};
// The parts above of a program's context.
RestorePointParts restorePointParts(AppContext &ctx);

// Makes a restore point of the scope named `name` in UserBackupFolder when set, else in Backups.
// Requires the system lock. Shows its own error; `archivePath` receives the file made.
bool CreateRestorePoint(RestorePointParts parts, ui::UserInterface &ui, std::string_view name, TTarloBackupType scope,
                        std::string *archivePath = nullptr, const RestorePointOptions &options = {});
// The same, named by the FILENAME of a BackupTypes code ("BCK_MANUAL"); an unknown code shows
// the invalid-backup-type error and makes nothing.
bool CreateRestorePointOfType(RestorePointParts parts, ui::UserInterface &ui, std::string_view backupTypeCode,
                              TTarloBackupType scope, std::string *archivePath = nullptr,
                              const RestorePointOptions &options = {});

// Writes, tests and marks the archive of the files; false with `error` set (the archive deleted).
bool WriteRestorePointArchive(RestorePointArchiveParts parts, ui::UserInterface &ui, std::string_view name,
                              const RestorePointFiles &files, std::string &error, std::string *archivePath = nullptr,
                              const RestorePointOptions &options = {});

}  // namespace tarlo::core
