#pragma once
// The marks the start's checks leave in the data folder's lock folder (Data/LCK) so that the next
// start can spare what nothing has written to since: the index check's (IndexCheck.txt) and the
// composition check's (TextComposition.txt). A mark lists, one table a line by its path relative to
// the data root (a shared folder is mounted elsewhere on another computer), the size and time of
// last change of each file the check looked at: the table and its index, or the table alone.
//
// A file's time has the file system's grain (two seconds on some shared folders): a file written
// within that grain of being looked at could be written again unseen under the same time and size.
// So a file is listed only once its time lies a grain back; until then each start looks at it again.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::core {

// A file as a check found it: its size and time of last change.
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t time = 0;
    bool operator==(const FileStamp &) const = default;
};

// The file as it is now; nothing when it is missing.
std::optional<FileStamp> fileSizeAndTimeOf(const std::string &path);

// The time before which a file's last change is settled, taken as a check starts.
std::int64_t settledTime();
// Whether a file can be listed: its time lies a grain before `settled`.
inline bool isSettled(const FileStamp &stamp, std::int64_t settled) { return stamp.time < settled; }

// One line a table: its files' stamps, in the order the check gives them.
using StampLines = std::map<std::string, std::vector<FileStamp>>;

// The mark `name` (such as "IndexCheck.txt") of the data root; lines without `filesPerLine`
// stamps are passed over, and an unreadable mark is empty, so that everything is looked at.
StampLines readStartMark(const std::string &dataRoot, std::string_view name, std::size_t filesPerLine);
// Writes the mark whole or not at all; false when the data folder refuses the write (the next
// start then looks at everything again).
bool writeStartMark(const std::string &dataRoot, std::string_view name, const StampLines &lines);

}  // namespace tarlo::core
