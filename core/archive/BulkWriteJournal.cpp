/*
 * Keeps a small text record on disk while a bulk change of the data runs, so that work cut short
 * can be found, described and undone. begin() writes a numbered record, update() replaces its
 * content under the same name and done() removes it, so a record still present marks unfinished
 * work. interruptedWork() reads those records back, and swapComplete() and undoSwap() judge how
 * far the file swaps got from which files exist. Both writing and removing a record end with a
 * sync of its folder.
 */
#include "core/archive/BulkWriteJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/PendingFile.h"
#include "core/lock/SystemLock.h"

namespace tarlo::core {

namespace fs = std::filesystem;

namespace {

// Compared as a whole line when a record is read, so changing this text makes existing records
// unreadable.
constexpr std::string_view kHeader = "TARLO bulk write journal 1";
// Written last; a record without it was cut off and is rejected.
constexpr std::string_view kEnd = "end";
constexpr std::string_view kSuffix = ".journal";

// Keeps a value on one line and free of tabs, which the record uses as separators. The backslash
// is doubled so that the escapes can be told from text.
std::string escaped(std::string_view s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses escaped(). A backslash before any other character yields that character, which also
// covers the doubled backslash; a lone one at the very end is kept.
std::string unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// A path inside the data root is written relative to it ("Data/PPD/2011.dbf"); others stay whole.
std::string relativeTo(const std::string &root, const std::string &path) {
    // The comparison is purely lexical, so the files need not exist. With root /srv/t,
    // /srv/t/Data/a.dbf becomes Data/a.dbf, while /srv/u/a.dbf would start with ".." and is kept
    // whole.
    if (path.empty()) return path;
    const fs::path base = fs::path(root).lexically_normal();
    const fs::path p = fs::path(path).lexically_normal();
    const fs::path rel = p.lexically_relative(base);
    if (rel.empty() || *rel.begin() == ".." || p.is_relative()) return path;
    return rel.generic_string();
}

// The counterpart of relativeTo(). An empty path must stay empty, because an empty `aside` tells
// undoSwap() that there was no earlier file.
std::string resolvedIn(const std::string &root, const std::string &path) {
    if (path.empty() || fs::path(path).is_absolute()) return path;
    return (fs::path(root) / path).lexically_normal().string();
}

std::string isoNow() {
    const LocalDateTime t = localNow();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

// The folder is synced after the commit, so that the record's name, and not just its content, has
// reached the disk before the caller goes on.
bool writeRecord(const std::string &root, const JournalEntry &entry, std::string &error) {
    PendingFile out(entry.file);
    if (!out.create(error) || !out.write(journalText(root, entry), error) || !out.commit(error)) return false;
    return syncFolder(fs::path(entry.file).parent_path().string(), error);
}

// The number of the next record: one past the highest there.
long nextNumber(const std::string &folder) {
    // strtol stops at the dot, so "000012.journal" counts as 12 and a name without a leading
    // number as 0. An empty or missing folder gives 1.
    long highest = 0;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix))
            continue;
        highest = std::max(highest, std::strtol(name.c_str(), nullptr, 10));
    }
    return highest + 1;
}

}  // namespace

bool syncFolder(const std::string &folder, std::string &error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Syncing the directory makes its created, renamed and removed names durable. errno is saved
    // at once because close() may overwrite it.
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) error = std::strerror(err);
    return ok;
}

// A rename is finished when the incoming file has gone and the live one is there. An entry without
// renames counts as complete.
bool swapComplete(const JournalEntry &entry) {
    std::error_code ec;
    for (const JournalRename &r : entry.renames)
        if (fs::exists(r.incoming, ec) || !fs::exists(r.live, ec)) return false;
    return true;
}

// Puts back the state before the swap, whichever step it had reached. What to do follows from the
// files present, so a second run skips the renames already undone and can finish after a partial
// failure.
bool undoSwap(const JournalEntry &entry, std::string &error) {
    std::vector<std::string> failed;
    std::vector<std::string> folders;
    // Reverse order unwinds later renames before the earlier ones they may build on.
    for (auto it = entry.renames.rbegin(); it != entry.renames.rend(); ++it) {
        std::error_code ec;
        if (!it->aside.empty()) {
            // Still aside: the live file had stepped out; it goes back over whatever came in.
            if (fs::exists(it->aside, ec)) fs::rename(it->aside, it->live, ec);
        } else if (!fs::exists(it->incoming, ec) && fs::exists(it->live, ec)) {
            // A new file that had moved in: before the swap there was none.
            fs::remove(it->live, ec);
        }
        // One failure does not stop the rest; it is collected, and the remaining files are still
        // put back.
        if (ec)
            failed.push_back(it->live + ": " + ec.message());
        else
            folders.push_back(fs::path(it->live).parent_path().string());
    }
    // Several files often share a folder; sorting and removing duplicates syncs each one once.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::string syncError;
    for (const std::string &folder : folders)
        if (!syncFolder(folder, syncError)) failed.push_back(folder + ": " + syncError);
    error.clear();
    for (const std::string &f : failed) error += (error.empty() ? "" : "\r") + f;
    return failed.empty();
}

// `started` and `file` are left for begin() to fill in.
JournalEntry bulkWriteEntry(std::string_view kind, std::string_view description, const CurrentUser &user,
                            const ComputerGlobals &computer) {
    JournalEntry e;
    e.kind = kind;
    e.description = description;
    e.user = user.CurrentUserName;
    e.computer = computer.ComputerName;
    return e;
}

namespace {

// Only the length and two separators are checked; text that does not fit is shown as it stands.
std::string shownDateTime(const std::string &iso) {
    // "2026-12-16T15:00:00" -> "16/12/2026 15:00:00"
    if (iso.size() < 19 || iso[4] != '-' || iso[10] != 'T') return iso;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11, 8);
}

}  // namespace

// Empty parts are left out. A full entry reads like "Import on PC1 by Ann, started 16/12/2026
// 15:00:00".
std::string interruptedWorkText(const JournalEntry &e) {
    std::string text = e.description.empty() ? "a change of the data (" + e.kind + ")" : e.description;
    if (!e.computer.empty()) text += " on " + e.computer;
    if (!e.user.empty()) text += " by " + e.user;
    if (!e.started.empty()) text += ", started " + shownDateTime(e.started);
    return text;
}

std::string journalFolder(const std::string &dataRoot) {
    return (fs::path(dataRoot) / "Data" / "LCK" / "Journal").string();
}

std::string journalText(const std::string &dataRoot, const JournalEntry &e) {
    std::ostringstream out;
    out << kHeader << '\n';
    out << "kind=" << escaped(e.kind) << '\n';
    out << "description=" << escaped(e.description) << '\n';
    out << "computer=" << escaped(e.computer) << '\n';
    out << "user=" << escaped(e.user) << '\n';
    out << "started=" << escaped(e.started) << '\n';
    // The scope has meaning only with a restore point, so the two are written together or not at
    // all.
    if (!e.restorePoint.empty()) {
        out << "restorePoint=" << escaped(relativeTo(dataRoot, e.restorePoint)) << '\n';
        out << "restorePointScope=" << static_cast<int>(e.restorePointScope) << '\n';
    }
    for (const JournalRename &r : e.renames)
        out << "rename=" << escaped(relativeTo(dataRoot, r.live)) << '\t' << escaped(relativeTo(dataRoot, r.aside))
            << '\t' << escaped(relativeTo(dataRoot, r.incoming)) << '\n';
    for (const std::string &l : e.leftovers) out << "leftover=" << escaped(relativeTo(dataRoot, l)) << '\n';
    out << "areas=" << e.areas << '\n';
    out << kEnd << '\n';
    return out.str();
}

// Fills `e` as it goes, so after a false return it may hold part of a record. Lines after the end
// mark are ignored.
bool parseJournalText(const std::string &dataRoot, std::string_view text, JournalEntry &e) {
    std::istringstream in{std::string(text)};
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return false;
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == kEnd) {
            ended = true;
            break;
        }
        // Splits at the first "=", so a value may contain more of them.
        const auto eq = line.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "kind") e.kind = unescaped(value);
        else if (key == "description") e.description = unescaped(value);
        else if (key == "computer") e.computer = unescaped(value);
        else if (key == "user") e.user = unescaped(value);
        else if (key == "started") e.started = unescaped(value);
        else if (key == "restorePoint") e.restorePoint = resolvedIn(dataRoot, unescaped(value));
        else if (key == "restorePointScope") {
            const int scope = std::atoi(value.c_str());
            // The number is checked before the cast, so that no value outside 0 to 3 gets into the
            // enum.
            if (scope < 0 || scope > 3) return false;
            e.restorePointScope = static_cast<TTarloBackupType>(scope);
        } else if (key == "rename") {
            // Tabs inside a path are escaped, so the two separators are the only tabs.
            const auto t1 = value.find('\t');
            const auto t2 = t1 == std::string::npos ? t1 : value.find('\t', t1 + 1);
            if (t2 == std::string::npos) return false;
            e.renames.push_back({resolvedIn(dataRoot, unescaped(value.substr(0, t1))),
                                 resolvedIn(dataRoot, unescaped(value.substr(t1 + 1, t2 - t1 - 1))),
                                 resolvedIn(dataRoot, unescaped(value.substr(t2 + 1)))});
        } else if (key == "leftover") e.leftovers.push_back(resolvedIn(dataRoot, unescaped(value)));
        else if (key == "areas") e.areas = static_cast<TDataAreas>(std::atoi(value.c_str()));
        // An unknown key is a later program's addition: what this one knows still holds.
    }
    return ended;
}

// Returns true only once the record is on disk, so the caller can start changing data after it.
// One journal object holds one record at a time.
bool BulkWriteJournal::begin(JournalEntry entry, std::string &error) {
    if (open()) {
        error = "A bulk write is already recorded for this work.";
        return false;
    }
    const std::string folder = journalFolder(root_);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        // The new folder's own name is stored in its parent, which therefore has to be synced as
        // well.
        if (!syncFolder(fs::path(folder).parent_path().string(), error)) return false;
    }
    if (entry.started.empty()) entry.started = isoNow();
    char name[32];
    // Six digits with leading zeros make the names sort by number, which interruptedWork() relies
    // on: 42 becomes "000042.journal".
    std::snprintf(name, sizeof name, "%06ld", nextNumber(folder));
    entry.file = (fs::path(folder) / (std::string(name) + std::string(kSuffix))).string();
    if (!writeRecord(root_, entry, error)) {
        // Removes what a failed write may have left, so that it is not taken for interrupted work
        // later.
        fs::remove(entry.file, ec);
        return false;
    }
    entry_ = std::move(entry);
    return true;
}

bool BulkWriteJournal::update(const JournalEntry &entry, std::string &error) {
    if (!open()) {
        error = "No bulk write is recorded for this work.";
        return false;
    }
    JournalEntry next = entry;
    // The record keeps its file whatever the caller's copy says, so the update replaces it and
    // does not add a second one.
    next.file = entry_.file;
    if (!writeRecord(root_, next, error)) return false;
    // Taken over only after the write succeeded; until then entry_ still describes the last
    // recorded state.
    entry_ = std::move(next);
    return true;
}

// Succeeds when nothing is recorded. If the removal fails, entry_ is kept and the call can be
// repeated.
bool BulkWriteJournal::done(std::string &error) {
    if (!open()) return true;
    if (!clearJournalEntry(entry_, error)) return false;
    entry_ = {};
    return true;
}

// Returns the newest record first, so that a caller working through the list undoes the latest
// change before older ones. A missing folder gives an empty list.
std::vector<JournalEntry> interruptedWork(const std::string &dataRoot) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(journalFolder(dataRoot), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > kSuffix.size() && !name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix))
            files.push_back(e.path().string());
    }
    // Numbers of one width: the names sort as the records were begun.
    std::sort(files.rbegin(), files.rend());
    std::vector<JournalEntry> entries;
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        JournalEntry e;
        // A record that cannot be read is still returned, with only its file name set, so the
        // caller learns of it and can pass it to clearJournalEntry().
        if (!in || !parseJournalText(dataRoot, text.str(), e)) e = {};
        e.file = file;
        entries.push_back(std::move(e));
    }
    return entries;
}

bool clearJournalEntry(const JournalEntry &entry, std::string &error) {
    if (entry.file.empty()) return true;
    // A record that is already gone counts as cleared, so clearing twice does no harm.
    if (::unlink(entry.file.c_str()) != 0 && errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    return syncFolder(fs::path(entry.file).parent_path().string(), error);
}

}  // namespace tarlo::core
