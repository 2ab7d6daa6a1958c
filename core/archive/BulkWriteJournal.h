#pragma once
// The journal of bulk writes: before a bulk write (an import, a restore, a roll forward, a
// generation) changes its first live file, it records in the data folder what it is doing, who
// is doing it and how to undo it, written and flushed to the disk with its folder. When the work
// is complete, or has been put back, the record goes. A record still there at the next start of
// any copy of the program on that data folder is work that was killed or lost its power part-way,
// and the start-up recovery finishes or undoes it before anyone works on the data.
//
//     BulkWriteJournal journal(folders.DataDirectory);
//     JournalEntry entry = bulkWriteEntry("Import", "the import of pupil records from pupils.csv",
//                                         user, computer);
//     entry.restorePoint = archivePath;            // made before this, as always
//     entry.areas = daPupilData | daAudit;
//     std::string error;
//     if (!journal.begin(entry, error)) { ...tell the user, change nothing... }
//     ...the writes...
//     journal.done(error);                        // after the work, or after putting it back
//
// The records lie in Data/LCK/Journal, one file each ("000001.journal"), so that work nested in
// other work (the restore that puts a failed import's restore point back) has its own. Paths
// inside the data folder are kept relative to it: every computer mounts the shared folder where
// it likes.

#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::core {

// One file of a swap: the live file steps aside to `aside`, then `incoming` is renamed over
// `live`. A file with no live namesake has an empty `aside`.
struct JournalRename {
    std::string live;
    std::string aside;
    std::string incoming;
    bool operator==(const JournalRename &) const = default;
};

struct JournalEntry {
    std::string kind;         // a short code of the work: "Restore", "Import", "RollForward", ...
    std::string description;  // the work in the user's words: "the restore from TARLO_Backup_....zip"
    std::string computer;     // the computer's name
    std::string user;         // the login of the user
    std::string started;      // ISO 8601, local time; begin() fills it when empty

    // How to undo it: a restore point to put back (of the scope it was made with), or the renames
    // of a file swap, undone from the last to the first. A record may hold neither: work that
    // only needs its leftovers removed and its tables reindexed.
    std::string restorePoint;
    TTarloBackupType restorePointScope = TTarloBackupType::BCK_PUPILDATA;
    std::vector<JournalRename> renames;

    // Files and folders the work makes in the data folder that nothing may keep: a staging folder,
    // an unpacked return. Removed when the work is recovered.
    std::vector<std::string> leftovers;
    // The data areas whose tables the work writes: reindexed after it has been recovered.
    TDataAreas areas = 0;

    // The record's file, set by begin() and by reading; not written.
    std::string file;

    bool operator==(const JournalEntry &) const = default;
};

// An entry of a kind, with the computer and user of this program.
JournalEntry bulkWriteEntry(std::string_view kind, std::string_view description, const CurrentUser &user,
                            const ComputerGlobals &computer);

// The work of a record in the user's words: "the restore from X on OFFICE-2 by JSMITH, started
// 16/12/2026 15:00:00".
std::string interruptedWorkText(const JournalEntry &entry);

// <root>/Data/LCK/Journal
std::string journalFolder(const std::string &dataRoot);

// One bulk write's record. Not done when the object goes (a thrown error, a return that forgot):
// the record stays for the next start, as after a kill.
class BulkWriteJournal {
public:
    explicit BulkWriteJournal(std::string dataRoot) : root_(std::move(dataRoot)) {}
    BulkWriteJournal(const BulkWriteJournal &) = delete;
    BulkWriteJournal &operator=(const BulkWriteJournal &) = delete;

    // Writes the record and puts it and its folder on the disk. False with the system's reason in
    // `error` when it could not: the work must not start.
    bool begin(JournalEntry entry, std::string &error);
    // Rewrites the open record durably (a restore point or a leftover known only later).
    bool update(const JournalEntry &entry, std::string &error);
    // The work is complete, or its data have been put back: the record goes, durably.
    bool done(std::string &error);

    bool open() const { return !entry_.file.empty(); }
    const JournalEntry &entry() const { return entry_; }

private:
    std::string root_;
    JournalEntry entry_;
};

// The records left by interrupted work in a data folder, newest first: the order to recover them
// in. A record that cannot be read is given with its file and an empty kind.
std::vector<JournalEntry> interruptedWork(const std::string &dataRoot);
// Removes a record once its work has been recovered (and any half-written record file).
bool clearJournalEntry(const JournalEntry &entry, std::string &error);

// A recorded swap is complete when every incoming file has taken its place.
bool swapComplete(const JournalEntry &entry);
// Undoes a recorded swap, from the last rename to the first, whatever point it had reached: each
// live file that stepped aside goes back over whatever took its place, and a file that had no
// live namesake is removed once it has moved in. Safe to run again after a kill of its own. False
// with the files that could not be put back named in `error`.
bool undoSwap(const JournalEntry &entry, std::string &error);
// Puts a folder's entries (files made, renamed or removed in it) on the disk.
bool syncFolder(const std::string &folder, std::string &error);

// The text of a record and back, paths relative to the data root where they lie in it (exposed
// for tests).
std::string journalText(const std::string &dataRoot, const JournalEntry &entry);
bool parseJournalText(const std::string &dataRoot, std::string_view text, JournalEntry &entry);

}  // namespace tarlo::core
