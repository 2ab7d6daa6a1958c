#pragma once
// The read-only half of a check of many tables' indexes, spread over helper threads: each table
// is opened exclusively on a thread of its own and its structural index compared with its
// records, nothing written. The caller takes the outcomes in the tables' order and does on its
// own thread whatever a table needs beyond that (mending its index, telling the user it cannot
// be had), so that messages, progress and every write stay where they were.
//
// Records the comparison reads are lent, as on the caller's thread, to the borrower the caller
// has lent records to (dbf::LendRecords): its sinks are asked for from the helper threads, one
// table at a time on each, never one table on two.
//
// Under the checks of one exclusive use (ChecksInOneUse) made on the caller's thread, a table an
// earlier check found sound and nothing has written to since is told sound without being opened,
// and each table found sound is remembered for the next check; a staging table the work makes
// anew before reading it is left out of the first check.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarlo::dbf {
class RecordBorrower;
}

namespace tarlo::core {

class ChecksInOneUse;

class IndexVerifier {
public:
    // Starts comparing the tables at `tablePaths` (opened with `tablePassword`), the largest
    // first, on at most `helpers` threads; with none, each is compared when asked for.
    IndexVerifier(std::vector<std::string> tablePaths, std::string tablePassword, unsigned helpers);
    // Stops the tables not started yet and waits for those under way.
    ~IndexVerifier();
    IndexVerifier(const IndexVerifier &) = delete;
    IndexVerifier &operator=(const IndexVerifier &) = delete;

    // Waits for table `i` (in the order given): true when its index exists and holds exactly
    // what its records give; false when it was found wrong or could not be compared at all (no
    // index, an index too damaged to open, the table in use or unreadable).
    bool sound(std::size_t i);

    // Helper threads for a check on this computer: a few, leaving a core for the caller.
    static unsigned helpersForThisComputer();

private:
    enum class State : std::uint8_t { Waiting, Running, Sound, NotSound };
    void work();
    void compare(std::size_t i);

    std::vector<std::string> tables_;
    std::string password_;
    dbf::RecordBorrower *borrower_;
    ChecksInOneUse *checks_;
    std::vector<std::size_t> largestFirst_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<State> states_;
    std::size_t next_ = 0;  // into largestFirst_
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarlo::core
