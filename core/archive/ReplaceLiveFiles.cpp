/*
 * Restores the live data files from a ZIP archive as one all-or-nothing step. The archive's names,
 * kinds and sizes are checked first, then it is tested, unpacked into a staging folder inside the
 * data root, and its tables are opened for trial. Only after a restore point has been made and a
 * journal record written does a swap by renames begin. One list of Staged items carries each file
 * through all of this, and its flags tell rollBack what to reverse if a rename fails. The name and
 * kind checks also serve PutBackRestorePoint, so both accept entries by the same rules.
 */
#include "core/archive/ReplaceLiveFiles.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/AppContext.h"
#include "core/archive/BulkWriteJournal.h"
#include "core/base/RunFolder.h"
#include "core/base/Text.h"
#include "core/conversions/Conversion.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/KeptMappings.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace fs = std::filesystem;
using ui::MessageKind;

namespace {

// Expects the extension in lower case and without its dot, as archiveEntryAllowed cuts it.
bool tableFile(const std::string &ext) { return ext == "dbf" || ext == "nsx"; }

// Whole megabytes, rounded up, as the messages give sizes.
std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

std::uint64_t freeSpaceOf(const std::string &folder) {
    std::error_code ec;
    // Uses the space open to an ordinary process, which can be less than the disk's total free
    // space because some may be reserved.
    const fs::space_info space = fs::space(folder, ec);
    // Unknown: the unpacking itself reports a full disk.
    return ec ? std::numeric_limits<std::uint64_t>::max() : space.available;
}

// The live path of a relative file: each folder and the file name matched without regard to
// case to what exists; what does not exist keeps the archive's spelling.
fs::path livePath(const std::string &root, const std::string &relative) {
    fs::path at(root);
    std::size_t from = 0;
    while (from <= relative.size()) {
        const auto to = relative.find('/', from);
        const std::string part = relative.substr(from, to == std::string::npos ? std::string::npos : to - from);
        std::string found = part;
        std::error_code ec;
        // A folder that does not exist sets ec and yields an empty loop, so the part keeps its own
        // spelling. With DATA/ppd on the disk, "Data/PPD/new.dbf" becomes "DATA/ppd/new.dbf",
        // which avoids a second folder differing only in case.
        for (const auto &e : fs::directory_iterator(at, ec))
            if (core::lowerAscii(e.path().filename().string()) == core::lowerAscii(part)) {
                found = e.path().filename().string();
                break;
            }
        at /= found;
        if (to == std::string::npos) break;
        from = to + 1;
    }
    return at;
}

// One archive file on its way into the live data. The entry pointer refers to the reader's entries
// and is used for the last time before the reader is closed; after that only the paths and flags
// matter.
struct Staged {
    const ZipEntry *entry = nullptr;
    std::string relative;
    fs::path staged;
    fs::path live;
    fs::path saved;  // where the live file waits while the swap runs
    // Settled for all files before the first move, because the journal has to list every rename in
    // advance. The two flags below record what has really been moved so far.
    bool hadLive = false;
    bool liveMoved = false;
    bool stagedMoved = false;
};

// Single route for the swap's moves and for putting files back, so a rename supplied in the
// options can stand in for both. An empty error code means success.
std::error_code renameFile(const ReplaceOptions &options, const fs::path &from, const fs::path &to) {
    if (options.rename) return options.rename(from.string(), to.string());
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
}

// Puts back every file the swap had replaced, newest first; false when any could not be.
bool rollBack(std::vector<Staged> &files, const ReplaceOptions &options) {
    // Carries on after a failure so that as many files as possible return. If the second of three
    // files fails on its staged move, the third has no flags and is skipped, the second only gets
    // its old file back, and the first loses its new file and then gets its old one back.
    bool ok = true;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        std::error_code ec;
        // For a file with no live namesake this removal is the whole undo.
        if (it->stagedMoved) {
            fs::remove(it->live, ec);
            if (ec) ok = false;
            it->stagedMoved = false;
        }
        // The flag stays set when the rename fails, because the old file is then still waiting in
        // the staging folder.
        if (it->liveMoved) {
            if (renameFile(options, it->saved, it->live))
                ok = false;
            else
                it->liveMoved = false;
        }
    }
    return ok;
}

}  // namespace

// Turns an archive name into a relative path with forward slashes, or returns an empty string if
// it could lead outside the data root. "Data\PPD\x.dbf" becomes "Data/PPD/x.dbf", while "/x",
// "C:x", "a/../x" and "a//x" all give an empty result.
std::string safeEntryPath(std::string_view name) {
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.empty() || s.front() == '/' || (s.size() >= 2 && s[1] == ':')) return {};
    std::size_t from = 0;
    for (;;) {
        const auto to = s.find('/', from);
        const std::string part = s.substr(from, to == std::string::npos ? std::string::npos : to - from);
        // A trailing slash also leaves an empty part, so a folder name must lose its slash before
        // it is passed in. An embedded null is refused because system calls would end the path
        // there.
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) return {};
        if (to == std::string::npos) break;
        from = to + 1;
    }
    return s;
}

// Only the first path part decides, in any case of letters. Whatever is not under thumbnails or
// evidence gets the table limit.
std::uint64_t maxRestoredFileBytes(std::string_view relative) {
    const std::string folder = core::lowerAscii(relative.substr(0, relative.find('/')));
    if (folder == "thumbnails") return kMaxRestoredThumbnailBytes;
    if (folder == "evidence") return kMaxRestoredEvidenceBytes;
    return kMaxRestoredTableBytes;
}

// Decides by folder, and for some kinds by table name, whether a relative path belongs in an
// archive of this kind. The folder is everything before the last slash and must match whole, so
// "data/ppd/sub/x.dbf" is refused although "data/ppd/x.dbf" is accepted.
bool archiveEntryAllowed(TTarloBackupType kind, std::string_view relative) {
    const std::string path = core::lowerAscii(relative);
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash), file = path.substr(slash + 1);
    const auto dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    // Needed for the evidence folders, where no extension is checked and an empty file name would
    // otherwise pass.
    if (file.empty()) return false;

    // Kept in lower case because the path is lowered before the lookup.
    static const std::set<std::string> fullFolders = {"data/ppd", "data/set", "data/cmp",
                                                      "data/imp", "data/lkp", "data/aud"};
    switch (kind) {
    case TTarloBackupType::BCK_FULL: return fullFolders.count(folder) && tableFile(ext);
    case TTarloBackupType::BCK_EVIDENCE:
        return (fullFolders.count(folder) && tableFile(ext)) || folder == "evidence" || folder == "thumbnails";
    case TTarloBackupType::BCK_PUPILDATA: return (folder == "data/ppd" || folder == "data/aud") && tableFile(ext);
    // Guest data takes a selection: pupil tables except four, one settings table, the whole of
    // data/cmp, and audit tables except computers. The stem is compared, so a table and its index
    // are accepted or refused together.
    case TTarloBackupType::BCK_GUEST_DATA:
        if (!tableFile(ext)) return false;
        if (folder == "data/ppd")
            return stem != "addquals" && stem != "evidence" && stem != "notes" && stem != "userqualtypes";
        if (folder == "data/set") return stem == "sitesettings";
        if (folder == "data/cmp") return true;
        if (folder == "data/aud") return stem != "computers";
        return false;
    }
    return false;
}

// The user and computer are passed as pointers into the context, so the context must outlive the
// parts.
LiveFileParts liveFileParts(AppContext &ctx) {
    return {restorePointParts(ctx), ctx.tablePassword(), &ctx.user, &ctx.computer};
}

// Refused means the archive or the free space was unacceptable, Stopped that no restore point was
// made, and Failed that a later step or reading the archive went wrong. No live file is renamed
// until journal.begin has succeeded, so every return before that leaves the live files in place.
ReplaceOutcome ReplaceLiveFiles(LiveFileParts parts, ui::UserInterface &ui, const ReplaceRequest &request,
                                const ReplaceOptions &options) {
    LockAndArchiveFlags &flags = parts.restorePoint.archive.flags;
    const std::string root = parts.restorePoint.archive.folders.DataDirectory;
    ArchiveEvents events = mainArchiverEvents(flags, ui);
    // Replaces the archiver's own handler so that messages carry the request's prefix. Setting the
    // flag matters as much as the message, since the flag is what the code reads after testing and
    // unpacking.
    events.fileFailure = [&flags, &ui, &request](const std::string &file, const std::string &message) {
        flags.ZipFailureFlag = true;
        ui.inform(MessageKind::Error, request.failurePrefix + file + "\r\r" + message);
    };

    ZipReader reader;
    std::string error;
    if (!reader.open(request.archivePath, error)) {
        events.fileFailure(request.archivePath, error);
        return ReplaceOutcome::Failed;
    }
    reader.setPassword(request.password);

    // Every entry must be one file this kind of archive is made of, named once.
    std::vector<Staged> files;
    // Names are held in lower case because livePath ignores case: "A.dbf" and "a.dbf" would both
    // land on the same live file.
    std::set<std::string> names;
    bool holdsEvidence = false;
    std::uint64_t declared = 0;
    for (const ZipEntry &e : reader.entries()) {
        // The last character, the folder's slash, is cut off before the check. A folder with an
        // unsafe name does not skip here; it gets an empty relative path below and the whole
        // archive is refused.
        if (e.directory && !safeEntryPath(std::string_view(e.name).substr(0, e.name.size() - 1)).empty())
            continue;  // a folder entry creates nothing by itself
        const std::string relative = e.directory ? std::string() : safeEntryPath(e.name);
        const bool refused = relative.empty() || e.symlink || !archiveEntryAllowed(request.kind, relative) ||
                             !names.insert(core::lowerAscii(relative)).second;
        if (refused) {
            ui.inform(MessageKind::Error, std::string(kRefusedArchiveMessage));
            return ReplaceOutcome::Refused;
        }
        // Sizes as declared, before a byte is unpacked; unpacking stops any entry that inflates beyond.
        if (e.size > maxRestoredFileBytes(relative)) {
            ui.inform(MessageKind::Error, "This archive file contains the file " + relative + " of " +
                                              megabytes(e.size) +
                                              " MB, larger than any file TARLO restores.\r\rNo data has been changed.");
            return ReplaceOutcome::Refused;
        }
        declared += e.size;
        const std::string folder = core::lowerAscii(relative.substr(0, relative.find('/')));
        // Found from the contents rather than from the requested kind, and used later to choose
        // how much the restore point must cover.
        holdsEvidence = holdsEvidence || folder == "evidence" || folder == "thumbnails";
        Staged s;
        s.entry = &e;
        s.relative = relative;
        files.push_back(std::move(s));
    }
    // Only the unpacked copies and the spare are counted, since the live files step aside by
    // renames inside the same root and take no new space.
    const std::uint64_t free = options.freeSpace ? options.freeSpace(root) : freeSpaceOf(root);
    if (declared + kRestoreSpareBytes > free) {
        ui.inform(MessageKind::Error,
                  "There is not enough free space in the TARLO data folder to restore from this archive file: it "
                  "needs " +
                      megabytes(declared + kRestoreSpareBytes) + " MB, " + megabytes(free) +
                      " MB are free.\r\rNo data has been changed.");
        return ReplaceOutcome::Refused;
    }

    CloseAllDataModules(parts.restorePoint.modules);
    {
        ui::ProgressScope progress(ui.progress(), {.caption = request.verifyCaption, .status = request.verifyStatus});
        // Cleared so that an earlier failure does not count against this archive. The verdict on
        // the test is read from this flag, not from the return value of testAll.
        flags.ZipFailureFlag = false;
        reader.testAll(events);
    }
    if (flags.ZipFailureFlag) return ReplaceOutcome::Failed;

    // Staged in the data root itself, so that every file moves into place by a rename on the same disk;
    // removed with everything in it when the restore ends.
    std::optional<RunFolder> staging;
    // Held in an optional so that the folder outlives this block and lasts until the function
    // returns.
    try {
        staging.emplace(root, ".tarlo-restore");
    } catch (const std::runtime_error &) {
        events.fileFailure(root, "The staging folder cannot be made in the data folder.");
        return ReplaceOutcome::Failed;
    }
    {
        ui::ProgressScope progress(
            ui.progress(), {.caption = request.extractCaption, .status = request.extractStatus, .barVisible = true});
        std::size_t done = 0;
        for (Staged &s : files) {
            // The archive's own folder structure is kept under "new", so tables of the same name
            // from different folders do not collide.
            s.staged = fs::path(staging->path()) / "new" / s.relative;
            std::error_code ec;
            fs::create_directories(s.staged.parent_path(), ec);
            if (ec || !reader.extract(*s.entry, s.staged.string(), events)) break;
            // Counts finished files, not bytes: after 3 of 7 files the bar stands at 42.
            ui.progress().SetProgressPosition(static_cast<int>(++done * 100 / std::max<std::size_t>(files.size(), 1)));
        }
    }
    reader.close();
    if (flags.ZipFailureFlag) return ReplaceOutcome::Failed;

    // Each staged table must open with this installation's table password.
    for (const Staged &s : files) {
        // Only tables are tried. Moving to the first record goes a step beyond opening, and an
        // exception from either ends the restore while the live files are still untouched.
        if (core::lowerAscii(s.staged.extension().string()) != ".dbf") continue;
        try {
            dbf::Cursor c;
            dbf::CursorOptions o;
            o.readOnly = true;
            o.password = parts.tablePassword;
            o.tableName = s.relative;
            c.open(s.staged.string(), o);
            c.first();
            c.close();
        } catch (const std::exception &x) {
            events.fileFailure(s.relative, x.what());
            return ReplaceOutcome::Failed;
        }
    }

    const bool evidence = holdsEvidence;
    const char *code = evidence ? "BCK_PRERESTORE_EVID" : "BCK_PRERESTORE";
    // An archive with evidence or thumbnails replaces those files too, so its restore point must
    // include them. Without them the full set of tables is enough, even if the request was for an
    // evidence archive.
    const TTarloBackupType scope = evidence ? TTarloBackupType::BCK_EVIDENCE : TTarloBackupType::BCK_FULL;
    // The configured file name is used when the code is among the backup types; otherwise a
    // built-in name is used, so a missing entry does not prevent the restore point.
    const auto index = BackupTypeIndex(parts.restorePoint.backupTypes.BackupTypeTags, code);
    const std::string name =
        index ? parts.restorePoint.backupTypes.BackupTypeFileNames.at(static_cast<std::size_t>(*index))
              : std::string(evidence ? "PreRestoreEvidence" : "PreRestoreFull");
    if (!CreateRestorePoint(parts.restorePoint, ui, name, scope, nullptr, options.restorePoint))
        return ReplaceOutcome::Stopped;
    // Closed once more after the restore point, because a table still open would go on using the
    // old file after it had been renamed aside.
    CloseAllDataModules(parts.restorePoint.modules);
    // Closed tables may leave their mappings kept for the next open: the files stepping aside go
    // with the staging folder, and would keep their space on the disk.
    dbf::os::letGoOfKeptMappings();

    // The swap: every live namesake steps aside, then the staged file takes its place. Every move
    // is known, and recorded, before the first.
    const fs::path saved = fs::path(staging->path()) / "old";
    std::error_code ec;
    fs::create_directories(saved, ec);
    JournalEntry entry;
    entry.kind = "Restore";
    entry.description = request.description.empty()
                            ? "the restore from " + fs::path(request.archivePath).filename().string()
                            : request.description;
    if (parts.user) entry.user = parts.user->CurrentUserName;
    if (parts.computer) entry.computer = parts.computer->ComputerName;
    // Lets recovery remove the staging folder if the program is killed before it can do so itself.
    entry.leftovers = {staging->path()};
    std::size_t n = 0;
    for (Staged &s : files) {
        s.live = livePath(root, s.relative);
        // Plain numbers keep the names unique without subfolders. If Data/PPD/x.dbf is the first
        // file, the live one moves to old/0 and then new/Data/PPD/x.dbf moves to the live path.
        // The number advances even for a file with no live namesake.
        s.saved = saved / std::to_string(n++);
        std::error_code step;
        s.hadLive = fs::exists(s.live, step);
        entry.renames.push_back({s.live.string(), s.hadLive ? s.saved.string() : std::string(), s.staged.string()});
    }
    BulkWriteJournal journal(root);
    std::string journalError;
    // From here until done succeeds, a kill leaves a record from which the next start can finish
    // or undo the swap.
    if (!journal.begin(entry, journalError)) {
        events.fileFailure(root, "The restore could not be recorded in the data folder before it started: " +
                                     journalError + ".\r\rNo data has been changed.");
        return ReplaceOutcome::Failed;
    }
    // Put back: the record has done its work. Not put back: the files still aside stay in the
    // staging folder, and the record tells the next start to finish putting them back.
    auto afterRollBack = [&](bool restored) {
        if (restored)
            journal.done(journalError);
        else
            staging->keep();
    };
    // Covers exceptions as well as error codes, for instance one thrown by a rename supplied in
    // the options, so that neither leaves the data half swapped.
    try {
        for (Staged &s : files) {
            std::error_code step;
            if (s.hadLive) {
                step = renameFile(options, s.live, s.saved);
                // Set straight after the move, so that rollBack sees exactly how far this file got
                // if the next step fails.
                s.liveMoved = !step;
            } else {
                // A file new to this installation may belong to a folder that does not exist yet,
                // and the rename would fail without it. An existing folder is no error.
                fs::create_directories(s.live.parent_path(), step);
            }
            if (!step) {
                step = renameFile(options, s.staged, s.live);
                s.stagedMoved = !step;
            }
            if (step) {
                // The current file is undone with the earlier ones. If its live file had moved but
                // its staged file had not, only the first move is reversed.
                const bool restored = rollBack(files, options);
                afterRollBack(restored);
                std::string text = "The file " + s.relative + " could not be replaced: " + step.message() + ".";
                if (!restored)
                    text += "\r\rSome files could not be put back. Close TARLO and start it again: it puts them "
                            "back as it starts.";
                events.fileFailure(s.relative, text);
                return ReplaceOutcome::Failed;
            }
        }
    } catch (...) {
        // The same undo as for an error code, after which the exception goes on to the caller.
        afterRollBack(rollBack(files, options));
        throw;
    }
    // The new names on the disk before the record that could undo them goes.
    std::set<std::string> folders;
    // A set, so that a folder that received many files is flushed once.
    for (const Staged &s : files) folders.insert(s.live.parent_path().string());
    for (const std::string &folder : folders) syncFolder(folder, journalError);
    // The old files are still in the staging folder at this point and go only when the function
    // returns, so they exist for as long as the record that refers to them.
    journal.done(journalError);
    return ReplaceOutcome::Replaced;
}

}  // namespace tarlo::core
