#pragma once
// Recovery of interrupted bulk writes at the start of the program. Work killed part-way (the
// program ended by force, the power lost) leaves its record in the journal of bulk writes; before
// anyone works on the data, holding the system lock, the next start of any copy of the program on
// that data folder finishes or undoes it, reindexes what it wrote, removes what it left in the
// data folder and tells the user what happened and what state the data are in.
//
// It runs in two steps around the program's load of its settings and lookups:
//   - before: the file swaps of restores are undone (or finished, when every file had moved in)
//     and the program's temporaries removed: files only, so that the load reads whole tables;
//   - after: the restore points of interrupted imports, generations and the like are put back
//     and the tables they wrote reindexed.

#include <functional>
#include <string>
#include <vector>

#include "core/archive/BulkWriteJournal.h"

namespace tarlo::core {

// What the recovery found and did, in the user's words.
struct RecoveryNotes {
    std::vector<std::string> paragraphs;  // one per piece of work or finding
    bool problem = false;                 // something could not be put right
    bool empty() const { return paragraphs.empty(); }
    // The one message the user is shown.
    std::string message() const;
};

// The program's temporaries in the data folder that no running work can own while the caller
// holds the system lock: restore staging folders (".tarlo-restore-*"), unpacked returns
// ("Data/SDR/return-*"), unfinished archives ("*.zip.XXXXXX" in Backups), and in the data folders
// the hidden files of unfinished writes (".name.XXXXXX") and packs (".name.pack-PID") and the files
// of a restore point being put back ("name.tarlo-putback"). `keep` lists paths still needed (named
// by a record not yet recovered). Returns what was removed, relative to the data root.
std::vector<std::string> RemoveLeftovers(const std::string &dataRoot, const std::vector<std::string> &keep = {});
// The same, found and left in place (absolute paths): whether the start has anything to remove.
std::vector<std::string> FindLeftovers(const std::string &dataRoot, const std::vector<std::string> &keep = {});

// The first step: swaps recorded in the journal undone or finished and their records cleared;
// leftovers removed. Records with a restore point wait for the second step.
void RecoverInterruptedSwaps(const std::string &dataRoot, RecoveryNotes &notes);

// What the second step uses of the running program.
struct BulkWriteRecoverySteps {
    // Puts the restore point of the record back; false, with why in a sentence, when it could not.
    std::function<bool(const JournalEntry &, std::string &why)> putBack;
    // Rebuilds the indexes of these data areas; false when it could not.
    std::function<bool(TDataAreas)> reindex;
};

// The second step: each remaining record's restore point put back, the areas it wrote
// reindexed, its leftovers removed and the record cleared. A restore point that cannot be put
// back keeps its record, so that the next start tries again; one whose archive has gone is
// reported and its record cleared, since nothing here can put it back.
void RecoverInterruptedBulkWrites(const std::string &dataRoot, const BulkWriteRecoverySteps &steps,
                                  RecoveryNotes &notes);

}  // namespace tarlo::core
