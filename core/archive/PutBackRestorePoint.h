#pragma once
// Puts a restore point back after a bulk write failed part-way, or at the next start after one was
// interrupted. Unlike a restore from backup (ReplaceLiveFiles) it takes no restore point of the
// half-written data and unpacks no staging copy of the whole archive: it must work on the disk
// the failed write has just filled. The archive is checked whole first; then each of its files
// replaces its live namesake (unpacked beside it and renamed over it, or, where the disk has no
// room for the copy, unpacked in its place once the live file is gone), and the files of the
// restore point's folders that the archive does not hold, made by the write, are removed. Every
// file is a new one, so a table some cursor still holds never writes into what was put back.
// Stopped at any point and run again, it ends in the same state: the caller keeps the restore
// point recorded as the write's undo until this has succeeded.

#include <functional>
#include <string>

#include "core/GlobalVariables.h"

namespace tarlo::core {

// Beside each live file while its copy is unpacked; a leftover of a stopped put back.
inline constexpr const char *kPutBackSuffix = ".tarlo-putback";

struct PutBackOptions {
    // Called before each file of the archive is put in place (tests stop the put back there).
    std::function<void(const std::string &relative)> beforeFile;
};

// No table of the archive's folders may be open. False with `error` (a sentence naming the file
// and the cause) when the archive is unsound or a file could not be put back.
bool PutBackRestorePoint(const std::string &dataRoot, const std::string &archivePath, TTarloBackupType kind,
                         std::string &error, const PutBackOptions &options = {});

}  // namespace tarlo::core
