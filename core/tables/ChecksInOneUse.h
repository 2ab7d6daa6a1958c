#pragma once
// The integrity checks of one exclusive use of the data tree (the check before an import and the
// check after it): a later check spares a table that nothing has written to since an earlier one
// found its index sound. Such a table is neither opened nor read again; its index is taken as
// sound and what the earlier check found of its records stands.
//
// A table counts as unchanged when its table file and its structural index are the same files
// (device and inode), with the same sizes and times of last write and of last change to the
// nanosecond, as when the earlier check looked at them. That holds only where every write gives
// a file a later time: the times must have lain before the clock's current tick when the earlier
// check looked (a write in the same tick could keep them), and the files must live on a file
// system whose times the system keeps itself (not a network share, whose server keeps its own
// clock). A table is remembered only when its files were the same after the earlier check read
// them as before; anything changed, missing or in doubt is checked as always.
//
// The work between the checks runs under the exclusive use, so that nothing else writes then;
// a new exclusive use starts with nothing remembered.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarlo::core {

// Which files a table's are and when they last changed, as the system tells.
struct TableFilesState {
    struct File {
        std::uint64_t dev = 0, ino = 0, size = 0;
        std::int64_t writtenNs = 0, changedNs = 0;  // the times of last write and of last change
        bool operator==(const File &) const = default;
    };
    File table, index;
    bool settled = false;  // both files' times lay before the clock's tick when they were looked at
    bool local = false;    // on a file system whose times the system keeps itself

    bool sameFiles(const TableFilesState &o) const { return table == o.table && index == o.index; }
};

// The table's file and its structural index (the .nsx beside it) as they are now; nothing when
// either is missing or cannot be looked at.
std::optional<TableFilesState> tableFilesStateOf(const std::string &tablePath);

// What a check found of a table's records, kept for a later check that spares the table.
class KeptTableFindings {
public:
    virtual ~KeptTableFindings() = default;
};

class ChecksInOneUse {
public:
    // The checks on this thread use this one while it lives. Make it once the exclusive use is
    // had, and let it go before the exclusive use is; scopes nest (the innermost is used).
    ChecksInOneUse();
    ~ChecksInOneUse();
    ChecksInOneUse(const ChecksInOneUse &) = delete;
    ChecksInOneUse &operator=(const ChecksInOneUse &) = delete;

    // The one the checks on this thread use; nullptr when none (every table is checked).
    static ChecksInOneUse *current();

    // For a check of the table's index (any thread): true when an earlier check of this use found
    // it sound, opened with the same password, and its files are unchanged since; the table is
    // then spared by this check.
    bool spares(const std::string &tablePath, const std::string &password);
    // An index found sound, its files being `before` when the check began: remembered when they
    // were settled, local, and are the same now.
    void foundSound(const std::string &tablePath, const std::string &password, const TableFilesState &before);

    // What a check found of the records of a table it found sound and whose files are still as
    // they were then; kept for a later check that spares it.
    void keepFindings(const std::string &tablePath, std::shared_ptr<const KeptTableFindings> findings);
    // The findings kept of the table when its files are still as they were then; nullptr when
    // they are not, or nothing was kept.
    std::shared_ptr<const KeptTableFindings> keptFindings(const std::string &tablePath) const;

    // Staging tables the work makes anew, whole, before anything reads them: the first check of
    // this use leaves them out, for nothing will read what they hold then; later checks check them.
    void leaveOutOfTheFirstCheck(std::vector<std::string> tablePaths);
    // For a check of the table's index (any thread): true when this is the first check of the use
    // and the table is one it leaves out.
    bool leavesOut(const std::string &tablePath) const;
    // A check of this use has ended.
    void checkEnded();

    // The tables spared so far, each time one is spared, and those left out.
    std::vector<std::string> spared() const;
    std::vector<std::string> leftOut() const;

private:
    using FileId = std::pair<std::uint64_t, std::uint64_t>;
    struct Remembered {
        TableFilesState state;
        std::string password;
        std::shared_ptr<const KeptTableFindings> findings;
    };

    mutable std::mutex mutex_;
    std::map<FileId, Remembered> tables_;  // by the table file's device and inode
    std::vector<std::string> spared_;
    std::vector<std::string> leaveOut_;
    mutable std::vector<std::string> leftOut_;
    int checksEnded_ = 0;
    ChecksInOneUse *previous_;
};

}  // namespace tarlo::core
