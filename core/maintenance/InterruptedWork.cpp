#include "core/maintenance/InterruptedWork.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/base/Text.h"
#include "core/dbf/os/KeptMappings.h"

namespace tarlo::core {

namespace fs = std::filesystem;

namespace {

// The children of a folder whose names match, letter case ignored (a tree copied from Windows
// may spell "Backups" or "SDR" in any case).
std::vector<fs::path> children(const fs::path &folder, const std::function<bool(const std::string &lower)> &match) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (match(lowerAscii(e.path().filename().string()))) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

bool startsWith(const std::string &s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// The six letters or digits mkstemp and mkdtemp put at the end of a temporary name.
bool endsInTemporarySuffix(const std::string &name, std::size_t at) {
    if (name.size() != at + 6) return false;
    return std::all_of(name.begin() + static_cast<long>(at), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// ".Pupils.dbf.Ab12Cd": a file written under a temporary name that never moved into place.
bool unfinishedWrite(const std::string &name) {
    return name.size() > 9 && name[0] == '.' && name[name.size() - 7] == '.' &&
           endsInTemporarySuffix(name, name.size() - 6);
}

// "2011.dbf.tarlo-putback": a file of a restore point being put back beside its live namesake;
// ".2011.dbf.pack-4242": a table being packed by the process of that number.
bool unfinishedTableFile(const std::string &lower) {
    const std::string_view putBack = ".tarlo-putback";
    if (lower.size() > putBack.size() && lower.compare(lower.size() - putBack.size(), putBack.size(), putBack) == 0)
        return true;
    const auto pack = lower.rfind(".pack-");
    return lower.size() > 1 && lower[0] == '.' && pack != std::string::npos && pack + 6 < lower.size() &&
           std::all_of(lower.begin() + static_cast<long>(pack + 6), lower.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// "TARLO_Backup_..._Import.zip.Ab12Cd": an archive whose writing never ended.
bool unfinishedArchive(const std::string &lower) {
    const auto at = lower.rfind(".zip.");
    return at != std::string::npos && endsInTemporarySuffix(lower, at + 5);
}

bool kept(const fs::path &p, const std::vector<std::string> &keep) {
    const std::string s = p.lexically_normal().string();
    return std::any_of(keep.begin(), keep.end(),
                       [&](const std::string &k) { return fs::path(k).lexically_normal().string() == s; });
}

void removeRecordedLeftovers(const JournalEntry &entry) {
    dbf::os::letGoOfKeptMappings();
    for (const std::string &l : entry.leftovers) {
        std::error_code ec;
        fs::remove_all(l, ec);
    }
}

std::string fileName(const std::string &path) { return fs::path(path).filename().string(); }

}  // namespace

std::string RecoveryNotes::message() const {
    std::string text;
    for (const std::string &p : paragraphs) text += (text.empty() ? "" : "\r\r") + p;
    return text;
}

std::vector<std::string> FindLeftovers(const std::string &dataRoot, const std::vector<std::string> &keep) {
    const fs::path root(dataRoot);
    std::vector<fs::path> found;
    for (const fs::path &p : children(root, [](const std::string &n) { return startsWith(n, ".tarlo-restore-"); }))
        found.push_back(p);
    for (const fs::path &data : children(root, [](const std::string &n) { return n == "data"; })) {
        for (const fs::path &sdr : children(data, [](const std::string &n) { return n == "sdr"; }))
            for (const fs::path &p : children(sdr, [](const std::string &n) { return startsWith(n, "return-"); }))
                found.push_back(p);
        // The table folders are written only under the system lock, so a half-written file in
        // them belongs to no running work.
        std::error_code ec;
        for (const auto &folder : fs::directory_iterator(data, ec)) {
            if (!folder.is_directory(ec)) continue;
            for (const fs::path &p : children(folder.path(), [](const std::string &n) {
                     return unfinishedWrite(n) || unfinishedTableFile(n);
                 }))
                found.push_back(p);
        }
        for (const fs::path &p : children(journalFolder(dataRoot), unfinishedWrite)) found.push_back(p);
    }
    for (const fs::path &backups : children(root, [](const std::string &n) { return n == "backups"; }))
        for (const fs::path &p : children(backups, unfinishedArchive)) found.push_back(p);

    std::vector<std::string> out;
    for (const fs::path &p : found)
        if (!kept(p, keep)) out.push_back(p.string());
    return out;
}

std::vector<std::string> RemoveLeftovers(const std::string &dataRoot, const std::vector<std::string> &keep) {
    std::vector<std::string> removed;
    // Mappings of closed tables may be kept for the next open: they would keep the space of what
    // is removed here.
    dbf::os::letGoOfKeptMappings();
    for (const std::string &p : FindLeftovers(dataRoot, keep)) {
        std::error_code ec;
        fs::remove_all(p, ec);
        if (!ec) removed.push_back(fs::relative(p, dataRoot, ec).generic_string());
    }
    return removed;
}

void RecoverInterruptedSwaps(const std::string &dataRoot, RecoveryNotes &notes) {
    // An undone swap moves files over those that came in: no kept mapping may hold on to those.
    dbf::os::letGoOfKeptMappings();
    std::vector<std::string> keep;
    for (const JournalEntry &e : interruptedWork(dataRoot)) {
        std::string error;
        if (e.kind.empty()) {
            // Unreadable: a record whose writing never ended (it was never renamed into place
            // whole, so this is damage from outside); nothing in it can be trusted.
            notes.problem = true;
            notes.paragraphs.push_back("TARLO found a record of interrupted work that it cannot read (" +
                                       fileName(e.file) +
                                       "); it has been removed. Run the data integrity check to make sure that the "
                                       "data are sound.");
            clearJournalEntry(e, error);
            continue;
        }
        if (e.renames.empty()) {
            keep.insert(keep.end(), e.leftovers.begin(), e.leftovers.end());
            continue;
        }
        const std::string what = "TARLO was stopped during " + interruptedWorkText(e) + ".";
        if (swapComplete(e)) {
            // Every file had moved in: only the record and the staging folder were left to go.
            removeRecordedLeftovers(e);
            clearJournalEntry(e, error);
            notes.paragraphs.push_back(what + " It had replaced every file, so it has now been completed: the data are "
                                              "those it was restoring.");
        } else if (undoSwap(e, error)) {
            removeRecordedLeftovers(e);
            clearJournalEntry(e, error);
            notes.paragraphs.push_back(what + " It has been undone: the data are as they were before it started.");
        } else {
            // The files still aside stay with the record for the next start.
            notes.problem = true;
            keep.insert(keep.end(), e.leftovers.begin(), e.leftovers.end());
            notes.paragraphs.push_back(what + " It could not be undone completely:\r" + error +
                                       "\rTARLO will try again when it next starts. Until then, please do not work "
                                       "on the data.");
        }
    }
    const std::vector<std::string> removed = RemoveLeftovers(dataRoot, keep);
    if (!removed.empty() && notes.empty())
        notes.paragraphs.push_back("TARLO removed files left in the data folder by work that stopped before it changed "
                                   "any data. The data have not been changed.");
}

void RecoverInterruptedBulkWrites(const std::string &dataRoot, const BulkWriteRecoverySteps &steps,
                                  RecoveryNotes &notes) {
    for (const JournalEntry &e : interruptedWork(dataRoot)) {
        // A swap the first step could not undo waits for the next start's first step.
        if (!e.renames.empty() || e.kind.empty()) continue;
        std::string error;
        const std::string what = "TARLO was stopped during " + interruptedWorkText(e) + ".";
        std::string text = what;
        if (!e.restorePoint.empty()) {
            std::error_code ec;
            if (!fs::exists(e.restorePoint, ec)) {
                // Nothing can ever put it back: said once, and the indexes at least put in step.
                notes.problem = true;
                text += " The restore point made just before it, " + fileName(e.restorePoint) +
                        ", cannot be found, so the data may be partly changed. Restore the latest backup made before "
                        "it through Restore from backup, or repeat the work.";
            } else if (std::string why; !steps.putBack || !steps.putBack(e, why)) {
                notes.problem = true;
                if (!why.empty() && why.back() != '.') why += '.';
                notes.paragraphs.push_back(
                    what + " The restore point made just before it, " + fileName(e.restorePoint) +
                    ", could not be put back, so the data may be partly changed." + (why.empty() ? "" : " " + why) +
                    " TARLO will try again when it next starts; please do not work on the data until it has.");
                continue;
            } else {
                text += " The restore point made just before it has been put back: the data are as they were before "
                        "it started.";
            }
        }
        const bool reindexed = e.areas == 0 || !steps.reindex || steps.reindex(e.areas);
        removeRecordedLeftovers(e);
        clearJournalEntry(e, error);
        if (e.areas != 0 && reindexed)
            text += " The indexes of the tables it wrote have been checked, and any out of step rebuilt.";
        if (!reindexed) {
            notes.problem = true;
            text += " The indexes of the tables it wrote could not be rebuilt: please reindex the data when no one "
                    "else is using TARLO.";
        }
        notes.paragraphs.push_back(text);
    }
    RemoveLeftovers(dataRoot);
}

}  // namespace tarlo::core
