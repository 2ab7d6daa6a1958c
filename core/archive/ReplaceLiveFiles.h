#pragma once
// The one way live data files are replaced from an archive (restore from backup, guest import).
// Nothing live changes until the whole archive has been checked, unpacked into a staging folder
// inside the data root, tested, its tables opened, and a restore point taken; then each staged
// file is renamed over its live namesake. The swap is recorded in the journal of bulk writes
// before its first rename: a failed swap puts back every file it had replaced, and one killed
// part-way is undone (or finished, when every file had moved in) at the next start.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/GlobalVariables.h"
#include "core/archive/RestorePoint.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

inline constexpr std::string_view kRefusedArchiveMessage =
    "This archive file contains files that TARLO cannot restore from it.\r\rNo data has been changed.";

// The largest file of each kind a restore unpacks: the tables of the largest authority, the
// pictures and films of evidence lie far below them, so an entry declaring more is no Tarlo file.
inline constexpr std::uint64_t kMaxRestoredTableBytes = std::uint64_t(1) << 30;
inline constexpr std::uint64_t kMaxRestoredThumbnailBytes = std::uint64_t(16) << 20;
inline constexpr std::uint64_t kMaxRestoredEvidenceBytes = std::uint64_t(4) << 30;
// Room left free on the data folder's file system after unpacking.
inline constexpr std::uint64_t kRestoreSpareBytes = std::uint64_t(64) << 20;

// The largest size an entry of the archive's folders may declare (relative as for
// archiveEntryAllowed).
std::uint64_t maxRestoredFileBytes(std::string_view relative);

// Whether an archive of this kind may hold the file (relative to the data root, "/" between
// folders, letter case ignored): the folders and file kinds its restore points are made of.
bool archiveEntryAllowed(TTarloBackupType kind, std::string_view relative);
// The entry's name as a safe relative path ("\" read as "/"), or empty when it is absolute,
// names a drive, is empty, or has an empty, "." or ".." part.
std::string safeEntryPath(std::string_view name);

struct ReplaceRequest {
    std::string archivePath;
    std::string password;  // empty: the archive is not encrypted
    TTarloBackupType kind = TTarloBackupType::BCK_FULL;
    // The progress form while the archive is verified and while it is unpacked.
    std::string verifyCaption;
    std::string verifyStatus;
    std::string extractCaption;
    std::string extractStatus;
    // The text in front of a failing file's name and error.
    std::string failurePrefix = "Error processing file: ";
    // The work in the user's words, as the next start names it should this one be killed;
    // empty: "the restore from " + the archive's file name.
    std::string description;
};

enum class ReplaceOutcome {
    Replaced,  // the live files are those of the archive
    Refused,   // the archive holds entries that may not be restored; told, nothing changed
    Stopped,   // the restore point could not be made; told, nothing changed
    Failed,    // the archive failed its test, or unpacking or the swap failed; nothing changed
};

struct ReplaceOptions {
    RestorePointOptions restorePoint;
    // Renames one file; tests make it fail part-way through the swap.
    std::function<std::error_code(const std::string &from, const std::string &to)> rename;
    // Bytes free for this user on the file system of a folder; tests give a full disk.
    std::function<std::uint64_t(const std::string &folder)> freeSpace;
};

// What replacing the live files reads: the restore point made first (its folders, flags, modules
// and backup types) and the password every unpacked table must open with.
struct LiveFileParts {
    RestorePointParts restorePoint;
    const std::string &tablePassword;
    // Who replaces them, as the journal of bulk writes names them; may be null.
    const CurrentUser *user = nullptr;
    const ComputerGlobals *computer = nullptr;
};
// The parts above of a program's context.
LiveFileParts liveFileParts(AppContext &ctx);

// Requires the system lock (the restore point refuses without it). Every data module is closed.
ReplaceOutcome ReplaceLiveFiles(LiveFileParts parts, ui::UserInterface &ui, const ReplaceRequest &request,
                                const ReplaceOptions &options = {});

}  // namespace tarlo::core
