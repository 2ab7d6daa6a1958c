/*
 * Remembers, by device and inode, which tables an earlier check found sound, and answers later
 * checks by comparing the files' present state with the remembered one. A check takes the state
 * before it reads, reports a sound index with that state, and may then attach its findings; later
 * checks ask whether the table is spared and fetch those findings. The file system is asked about
 * a table's state before the mutex is taken, and the mutex guards the maps and lists that threads
 * share.
 */
#include "core/tables/ChecksInOneUse.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <filesystem>

#include "core/dbf/os/File.h"
#include "core/dbf/os/LocalFileSystem.h"

namespace tarlo::core {

namespace {

namespace fs = std::filesystem;

// Each thread has its own pointer: a thread started by a check sees nullptr here until it makes a
// scope itself, so it must be handed the object.
thread_local ChecksInOneUse *currentChecks = nullptr;

std::int64_t nanoseconds(const struct timespec &t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The file as the system tells it, and whether its times lie before `nowNs`: a file system that
// keeps whole milliseconds or coarser (times without a finer fraction) must have changed two
// seconds before.
std::optional<TableFilesState::File> fileState(const std::string &path, std::int64_t nowNs, bool &settled) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    TableFilesState::File f;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.writtenNs = nanoseconds(st.st_mtim);
    f.changedNs = nanoseconds(st.st_ctim);
    const bool fine = st.st_ctim.tv_nsec % 1000000 != 0 || st.st_mtim.tv_nsec % 1000000 != 0;
    // Only ever turned from true to false, so one unsettled file is enough to unsettle the pair.
    // Times in whole milliseconds from 1.5 seconds ago are not settled yet; from 2.1 seconds ago
    // they are.
    settled = settled && std::max(f.writtenNs, f.changedNs) + (fine ? 0 : 2000000000) < nowNs;
    return f;
}

}  // namespace

// The clock is read before the files' times: a write after this call gets a time at or after
// that reading, so it shows if the file's last change lies before it.
std::optional<TableFilesState> tableFilesStateOf(const std::string &tablePath) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const auto index = dbf::os::resolveExisting(fs::path(tablePath).replace_extension(".nsx").string());
    if (!index) return std::nullopt;
    TableFilesState s;
    // Starts as true because fileState() can only clear it.
    s.settled = true;
    const auto table = fileState(tablePath, nanoseconds(now), s.settled);
    const auto nsx = fileState(*index, nanoseconds(now), s.settled);
    if (!table || !nsx) return std::nullopt;
    s.table = *table;
    s.index = *nsx;
    s.local = dbf::os::onLocalFileSystem(tablePath) && dbf::os::onLocalFileSystem(*index);
    return s;
}

ChecksInOneUse::ChecksInOneUse() : previous_(currentChecks) { currentChecks = this; }

// Puts back the scope that was current before, so scopes must end in the reverse order of their
// making and on the thread that made them.
ChecksInOneUse::~ChecksInOneUse() { currentChecks = previous_; }

ChecksInOneUse *ChecksInOneUse::current() { return currentChecks; }

bool ChecksInOneUse::spares(const std::string &tablePath, const std::string &password) {
    const std::optional<TableFilesState> now = tableFilesStateOf(tablePath);
    if (!now) return false;
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = tables_.find({now->table.dev, now->table.ino});
    // Whether the state is settled and local needs no test here, as foundSound() remembers no
    // other. A different password means the table is checked again.
    if (it == tables_.end() || !it->second.state.sameFiles(*now) || it->second.password != password) return false;
    spared_.push_back(tablePath);
    return true;
}

void ChecksInOneUse::foundSound(const std::string &tablePath, const std::string &password,
                                const TableFilesState &before) {
    if (!before.settled || !before.local) return;
    const std::optional<TableFilesState> after = tableFilesStateOf(tablePath);
    // The second look catches a write made while the check was reading: what it found might then
    // describe neither state of the file.
    if (!after || !after->sameFiles(before)) return;
    std::lock_guard<std::mutex> guard(mutex_);
    Remembered &r = tables_[{before.table.dev, before.table.ino}];
    if (r.state.sameFiles(before) && r.password == password) return;  // as it was: its findings stand
    // Findings belong to the contents they were read from, so a new state or password starts
    // without any.
    r = Remembered{before, password, nullptr};
}

void ChecksInOneUse::keepFindings(const std::string &tablePath, std::shared_ptr<const KeptTableFindings> findings) {
    const std::optional<TableFilesState> now = tableFilesStateOf(tablePath);
    if (!now) return;
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = tables_.find({now->table.dev, now->table.ino});
    // Findings attach only to a table already remembered in this state, so foundSound() must come
    // first; otherwise they are dropped.
    if (it != tables_.end() && it->second.state.sameFiles(*now)) it->second.findings = std::move(findings);
}

std::shared_ptr<const KeptTableFindings> ChecksInOneUse::keptFindings(const std::string &tablePath) const {
    const std::optional<TableFilesState> now = tableFilesStateOf(tablePath);
    if (!now) return nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = tables_.find({now->table.dev, now->table.ino});
    // The caller shares ownership, so the findings outlive a later replacement of the entry.
    return it != tables_.end() && it->second.state.sameFiles(*now) ? it->second.findings : nullptr;
}

void ChecksInOneUse::leaveOutOfTheFirstCheck(std::vector<std::string> tablePaths) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Replaces an earlier list rather than adding to it.
    leaveOut_ = std::move(tablePaths);
}

bool ChecksInOneUse::leavesOut(const std::string &tablePath) const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Once checkEnded() has been called, the list no longer applies.
    if (checksEnded_ > 0) return false;
    for (const std::string &p : leaveOut_) {
        // The same file whatever the letter case of its name.
        std::error_code ec;
        const auto path = dbf::os::resolveExisting(p);
        // An error in the comparison counts as no match, so in doubt the table is checked.
        if (!path || !fs::equivalent(*path, tablePath, ec) || ec) continue;
        leftOut_.push_back(tablePath);
        return true;
    }
    return false;
}

void ChecksInOneUse::checkEnded() {
    std::lock_guard<std::mutex> guard(mutex_);
    // Must follow each check, as leavesOut() knows the first check only by this count still being
    // 0.
    ++checksEnded_;
}

std::vector<std::string> ChecksInOneUse::leftOut() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return leftOut_;
}

std::vector<std::string> ChecksInOneUse::spared() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return spared_;
}

}  // namespace tarlo::core
