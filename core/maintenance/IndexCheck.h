#pragma once
// The index check at start: a look at each table and its index for anything out of step (an
// interrupted write that left a tag with fewer or more entries than the table has records, or
// entries out of order or keyed wrong), so that the start can mend that index before anyone
// reads through it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/maintenance/StartMarks.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::core {

struct IndexOutOfStep {
    std::string table;  // the table's path
    std::string index;  // its structural index's path
    std::string what;   // in the user's words: "the tag UPN holds 0 entries for 2,612 records"
};

// A table's file and its index's as a check found them sound: their sizes and times of last change.
// Both as recorded means that nothing has written to either since.
struct CheckedFiles {
    FileStamp table, index;
    bool operator==(const CheckedFiles &) const = default;
};
// Whether both can be recorded: their times lie the file system's grain before `settled`.
inline bool isSettled(const CheckedFiles &f, std::int64_t settled) {
    return isSettled(f.table, settled) && isSettled(f.index, settled);
}
// By the table's path relative to the data root (a shared folder is mounted elsewhere on another
// computer).
using SoundIndexes = std::map<std::string, CheckedFiles>;

// What the last check at start found sound (the mark Data/LCK/IndexCheck.txt, StartMarks.h); empty
// when nothing is recorded or the record cannot be read, so that every index is walked.
SoundIndexes readSoundIndexes(const std::string &dataRoot);
// Records them for the next start; false when the data folder refuses the write (the next start
// then walks every index again).
bool writeSoundIndexes(const std::string &dataRoot, const SoundIndexes &sound);
// The table's and its index's files as they are now; nothing when either is missing.
std::optional<CheckedFiles> checkedFilesOf(const std::string &table, const std::string &index);

// One table: what is out of step between it and its structural index, if anything. With
// `countsOnly`, the entry counts alone are compared (a table nothing has written to since it was
// last found sound).
std::optional<IndexOutOfStep> checkTableIndex(const std::string &table, const std::string &tablePassword,
                                              bool countsOnly = false);

// The tables of these areas (never the school data returns, the staging or the working tables)
// whose structural index does not match them. Read-only, beside other users: the entry counts
// from the index's directory first, then one scan of the records and one walk of each tag's
// pages, with no sort and nothing written; a table that cannot be opened is left to the
// program's own messages. A table `known` holds with its files unchanged has only its counts
// compared; each table found sound, and settled, is added to `sound` when given.
std::vector<IndexOutOfStep> findIndexesOutOfStep(const DataFolders &folders, const std::string &tablePassword,
                                                 TDataAreas areas = daPupilData | daAudit | daComparative | daLookup |
                                                                    daSettings,
                                                 const SoundIndexes *known = nullptr, SoundIndexes *sound = nullptr);

}  // namespace tarlo::core
