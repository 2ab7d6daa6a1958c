/*
 * Turns a return archive into staged files, or into a refusal that gives the reason. The work goes
 * in passes: the list of entries is judged by name, kind, encryption and size, then the contents
 * are tested with the password, and only then is a run folder made and filled. That folder is
 * handed to the UnpackedReturn, which finds its files by lower-case name.
 */
#include "import/returns/ReturnArchive.h"

#include <filesystem>
#include <set>

#include "core/archive/Archiver.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/base/Text.h"

namespace tarlo::imports::returns {

namespace fs = std::filesystem;

namespace {

// The method number of WinZip's AES-256 (as libzip gives it).
constexpr std::uint16_t kAes256 = 0x0103;

}  // namespace

std::string UnpackedReturn::file(std::string_view name) const {
    const auto it = files_.find(core::lowerAscii(name));
    return it == files_.end() ? std::string() : it->second;
}

std::string UnpackedReturn::relative(std::string_view name) const {
    const std::string path = file(name);
    if (path.empty()) return {};
    // A staged path "returns/run1/A.DBF" gives "run1/A.DBF", joined with a forward slash on every
    // platform.
    return fs::path(folder_->path()).filename().string() + "/" + fs::path(path).filename().string();
}

std::string notAReturnText(const std::string &fileName, const std::string &why) {
    return "The file '" + fileName + "' is not a TARLO data return that this installation can import" +
           (why.empty() ? std::string() : ": " + why) + ".\r\rNo data has been changed.";
}

std::unique_ptr<UnpackedReturn> unpackReturnArchive(const std::string &archive, const std::string &stagingParent,
                                                    const ReturnArchiveCheck &check, std::string &why) {
    std::map<std::string, std::string> expected;  // lower case -> spelling
    // Names that differ only in letter case share one key, and the last spelling given is the one
    // kept.
    for (const std::string &n : check.names) expected[core::lowerAscii(n)] = n;

    core::ZipReader reader;
    if (!reader.open(archive, why)) {
        why = "the archive is damaged (" + why + ")";
        return nullptr;
    }
    if (!reader.comment().empty()) {
        why = "the archive carries a comment";
        return nullptr;
    }
    std::set<std::string> seen;
    // Points into the reader's own entries, so the reader must stay open and unchanged until the
    // extraction loop is done.
    std::vector<std::pair<const core::ZipEntry *, std::string>> take;
    for (const core::ZipEntry &e : reader.entries()) {
        const std::string safe = core::safeEntryPath(e.name);
        // A return's files all lie at the top level: "2012/A.DBF" is refused even when A.DBF is an
        // expected name.
        if (safe.empty() || safe.find('/') != std::string::npos) {
            why = "the entry '" + e.name + "' has an unsafe name (a folder, or a place outside the return)";
            return nullptr;
        }
        if (e.directory || e.symlink) {
            why = "the entry '" + e.name + "' is not a plain file of the return";
            return nullptr;
        }
        const std::string key = core::lowerAscii(safe);
        const auto it = expected.find(key);
        if (it == expected.end()) {
            why = "the entry '" + e.name + "' is not a file of this return";
            return nullptr;
        }
        // The key is in lower case, so "A.DBF" and "a.dbf" count as one name; both would be staged
        // at the same path, the second over the first.
        if (!seen.insert(key).second) {
            why = "the entry '" + e.name + "' is named twice";
            return nullptr;
        }
        if (!e.encrypted || e.encryptionMethod != kAes256) {
            why = "the entry '" + e.name + "' is not AES-256 encrypted";
            return nullptr;
        }
        // An entry of exactly the limit is taken. The default, 1 << 30, is 1073741824 bytes, and
        // one byte more is refused.
        if (e.size > check.maxEntryBytes) {
            why = "the entry '" + e.name + "' is larger than any return's table";
            return nullptr;
        }
        take.emplace_back(&e, it->second);
    }
    if (take.empty()) {
        why = "the archive holds nothing";
        return nullptr;
    }
    reader.setPassword(check.password);
    std::string failed;
    core::ArchiveEvents events;
    events.fileFailure = [&failed](const std::string &file, const std::string &message) {
        // Keeps the first failure and ignores later ones. The same events go to the extraction
        // below, so a failure reported there also ends up in this text.
        if (failed.empty()) failed = "the entry '" + file + "' cannot be read: " + message;
    };
    if (!reader.testAll(events)) {
        why = "the archive is damaged, or locked with another archive password (" +
              (failed.empty() ? std::string("it failed its test") : failed) + ")";
        return nullptr;
    }

    // With an error code, making the parent folder does not throw; a runtime_error from the run
    // folder becomes the reason given to the caller.
    std::error_code ec;
    fs::create_directories(stagingParent, ec);
    std::unique_ptr<core::RunFolder> folder;
    try {
        folder = std::make_unique<core::RunFolder>(stagingParent, "return");
    } catch (const std::runtime_error &e) {
        why = e.what();
        return nullptr;
    }
    std::map<std::string, std::string> files;
    for (const auto &[entry, spelling] : take) {
        const std::string path = folder->file(spelling);
        if (!reader.extract(*entry, path, events)) {
            why = failed.empty() ? "the entry '" + entry->name + "' cannot be unpacked" : failed;
            return nullptr;  // the run folder goes with its files
        }
        files[core::lowerAscii(spelling)] = path;
    }
    // Ownership of the run folder moves to the result here; at each earlier return the local
    // pointer still held it and let it go.
    return std::make_unique<UnpackedReturn>(std::move(folder), std::move(files));
}

}  // namespace tarlo::imports::returns
