#include "core/tables/IndexVerifier.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <optional>
#include <system_error>

#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/cursor/RecordLending.h"
#include "core/dbf/os/File.h"
#include "core/tables/ChecksInOneUse.h"

namespace tarlo::core {

namespace {

namespace fs = std::filesystem;

// Opens the table exclusively, as a repair would, and compares its structural index with its
// records; nothing is made or written. Any failure is "not known sound": the caller then does
// what it always did with the table, and meets the same failure there.
bool verifiedSound(const std::string &tablePath, const std::string &password) {
    const std::string nsx = fs::path(tablePath).replace_extension(".nsx").string();
    if (!dbf::os::resolveExisting(nsx)) return false;
    try {
        dbf::CursorOptions options;
        options.mode = dbf::OpenMode::Exclusive;
        options.password = password;
        options.naturalOrder = true;  // nothing of the index is read before the comparison reads it all
        dbf::Cursor cursor;
        cursor.open(tablePath, options);  // without tags to make: an index gone since is not made here
        const bool sound = dbf::os::resolveExisting(nsx) && cursor.verifyIndexes().empty();
        cursor.close();
        return sound;
    } catch (...) {
        return false;
    }
}

std::uintmax_t sizeOf(const std::string &path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

unsigned IndexVerifier::helpersForThisComputer() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(3u, cores - 1);
}

IndexVerifier::IndexVerifier(std::vector<std::string> tablePaths, std::string tablePassword, unsigned helpers)
    : tables_(std::move(tablePaths)),
      password_(std::move(tablePassword)),
      borrower_(dbf::currentRecordBorrower()),
      checks_(ChecksInOneUse::current()),
      states_(tables_.size(), State::Waiting) {
    // The largest first, so that no helper is left with a large table while the others stand idle.
    std::vector<std::uintmax_t> sizes;
    for (const std::string &t : tables_) sizes.push_back(sizeOf(t));
    largestFirst_.resize(tables_.size());
    std::iota(largestFirst_.begin(), largestFirst_.end(), std::size_t(0));
    std::stable_sort(largestFirst_.begin(), largestFirst_.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    const std::size_t count = std::min<std::size_t>(helpers, tables_.size() > 1 ? tables_.size() : 0);
    try {
        for (std::size_t k = 0; k < count; ++k) threads_.emplace_back([this] { work(); });
    } catch (...) {
        // Fewer helpers than asked for (the system refused a thread): the rest is compared on asking.
    }
}

IndexVerifier::~IndexVerifier() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    for (std::thread &t : threads_) t.join();
}

void IndexVerifier::compare(std::size_t i) {
    bool sound = false;
    if (checks_ && (checks_->leavesOut(tables_[i]) || checks_->spares(tables_[i], password_))) {
        sound = true;
    } else {
        const std::optional<TableFilesState> before = checks_ ? tableFilesStateOf(tables_[i]) : std::nullopt;
        sound = verifiedSound(tables_[i], password_);
        if (sound && before) checks_->foundSound(tables_[i], password_, *before);
    }
    std::lock_guard<std::mutex> guard(mutex_);
    states_[i] = sound ? State::Sound : State::NotSound;
    done_.notify_all();
}

void IndexVerifier::work() {
    // Each helper gathers every table's keys in one block of its own, and lends the records it
    // reads where the caller lends them.
    const dbf::KeepKeyBlock keepKeys;
    std::optional<dbf::LendRecords> lend;
    if (borrower_) lend.emplace(*borrower_);
    for (;;) {
        std::size_t i = 0;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            while (next_ < largestFirst_.size() && states_[largestFirst_[next_]] != State::Waiting) ++next_;
            if (stopping_ || next_ == largestFirst_.size()) return;
            i = largestFirst_[next_++];
            states_[i] = State::Running;
        }
        compare(i);
    }
}

bool IndexVerifier::sound(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (states_[i] == State::Waiting) {
        // Not started by a helper (there are none, or they are busy elsewhere): compared here.
        states_[i] = State::Running;
        lock.unlock();
        compare(i);
        lock.lock();
    }
    done_.wait(lock, [&] { return states_[i] == State::Sound || states_[i] == State::NotSound; });
    return states_[i] == State::Sound;
}

}  // namespace tarlo::core
