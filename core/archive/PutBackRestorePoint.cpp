#include "core/archive/PutBackRestorePoint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "core/archive/Archiver.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/archive/RestorePoint.h"
#include "core/base/Text.h"
#include "core/dbf/os/KeptMappings.h"

namespace tarlo::core {

namespace fs = std::filesystem;

namespace {

// The live file of a relative path, each part matched without regard to case to what exists;
// what does not exist keeps the archive's spelling.
fs::path livePathOf(const std::string &root, const std::string &relative) {
    fs::path at(root);
    std::size_t from = 0;
    for (;;) {
        const auto to = relative.find('/', from);
        const std::string part = relative.substr(from, to == std::string::npos ? std::string::npos : to - from);
        std::string found = part;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(at, ec))
            if (lowerAscii(e.path().filename().string()) == lowerAscii(part)) {
                found = e.path().filename().string();
                break;
            }
        at /= found;
        if (to == std::string::npos) return at;
        from = to + 1;
    }
}

// Flushes a file, or a folder's entries, to the disk; the errno of a failure, else 0.
int syncPath(const fs::path &path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

}  // namespace

bool PutBackRestorePoint(const std::string &dataRoot, const std::string &archivePath, TTarloBackupType kind,
                         std::string &error, const PutBackOptions &options) {
    const std::string archiveName = fs::path(archivePath).filename().string();
    ZipReader reader;
    std::string why;
    if (!reader.open(archivePath, why)) {
        error = "The restore point " + archiveName + " cannot be read: " + why;
        return false;
    }
    // Every entry must be a file of the restore point's folders, named once; the archive is read
    // whole before anything live changes.
    std::vector<std::pair<const ZipEntry *, std::string>> files;
    std::set<std::string> held;
    for (const ZipEntry &e : reader.entries()) {
        if (e.directory) continue;
        const std::string relative = safeEntryPath(e.name);
        if (relative.empty() || e.symlink || !archiveEntryAllowed(kind, relative) ||
            !held.insert(lowerAscii(relative)).second) {
            error = "The restore point " + archiveName + " holds the entry " + e.name + ", which is no file of it.";
            return false;
        }
        files.emplace_back(&e, relative);
    }
    ArchiveEvents events;
    events.fileFailure = [&error, &archiveName](const std::string &file, const std::string &message) {
        if (error.empty()) error = "The file " + file + " of the restore point " + archiveName + " failed: " + message;
    };
    error.clear();
    if (!reader.testAll(events)) {
        if (error.empty()) error = "The restore point " + archiveName + " failed its test.";
        return false;
    }

    // The tables are closed by now, but the mappings of their files may be kept for the next open:
    // they would keep every replaced file's space on a disk the failed write may have filled.
    dbf::os::letGoOfKeptMappings();

    // Files the write made: of the restore point's folders and kinds, but not in it.
    const RestorePointFiles scope = restorePointFiles(kind);
    std::set<fs::path> folders;
    for (const std::string &relative : selectArchiveFiles(dataRoot, scope.masks, scope.exclusions)) {
        if (held.count(lowerAscii(relative))) continue;
        const fs::path made = fs::path(dataRoot) / relative;
        std::error_code ec;
        fs::remove(made, ec);
        if (ec) {
            error = "The file " + relative + ", made by the work that stopped, cannot be removed: " + ec.message();
            return false;
        }
        folders.insert(made.parent_path());
    }

    for (const auto &[entry, relative] : files) {
        if (options.beforeFile) options.beforeFile(relative);
        const fs::path live = livePathOf(dataRoot, relative);
        const fs::path copy = live.string() + kPutBackSuffix;
        std::error_code ec;
        fs::create_directories(live.parent_path(), ec);
        folders.insert(live.parent_path());
        std::string failure;
        ArchiveEvents quiet;
        quiet.fileFailure = [&failure](const std::string &, const std::string &message) { failure = message; };
        bool placed = reader.extract(*entry, copy.string(), quiet) && syncPath(copy, false) == 0;
        if (placed) {
            fs::rename(copy, live, ec);
            placed = !ec;
        }
        if (!placed) {
            // No room for a copy beside the live file: the live file goes first (it is the
            // half-written one, and the archive still holds its old contents).
            fs::remove(copy, ec);
            failure.clear();
            fs::remove(live, ec);
            placed = !ec && reader.extract(*entry, live.string(), quiet);
            if (placed) {
                if (const int err = syncPath(live, false)) {
                    failure = std::strerror(err);
                    placed = false;
                }
            }
            if (!placed) {
                error = "The file " + relative + " cannot be put back from the restore point " + archiveName + ": " +
                        (failure.empty() ? ec.message() : failure);
                return false;
            }
        }
    }
    for (const fs::path &folder : folders) syncPath(folder, true);
    return true;
}

}  // namespace tarlo::core
