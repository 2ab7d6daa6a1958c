/*
 * Holds, for each thread, the innermost open scope of each kind in a thread-local pointer. A
 * scope's constructor saves the pointer it finds and its destructor puts that back, so scopes on
 * one thread must end in the reverse order of their opening.
 */
#include "core/dbf/cursor/RecordLending.h"

#include "core/dbf/os/LargePages.h"

namespace tarlo::dbf {

namespace {

thread_local RecordBorrower *borrower = nullptr;
thread_local KeepKeyBlock *keeper = nullptr;

}  // namespace

LendRecords::LendRecords(RecordBorrower &b) : previous_(borrower) { borrower = &b; }

LendRecords::~LendRecords() { borrower = previous_; }

RecordSink *lentRecordSink(const std::string &tablePath) { return borrower ? borrower->sinkFor(tablePath) : nullptr; }

RecordBorrower *currentRecordBorrower() { return borrower; }

struct KeepKeyBlock::Block {
    os::AlignedBlock bytes;
    std::size_t size = 0;
};

KeepKeyBlock::KeepKeyBlock() : block_(std::make_unique<Block>()), previous_(keeper) { keeper = this; }

KeepKeyBlock::~KeepKeyBlock() { keeper = previous_; }

char *keptKeyBlock(std::size_t size) {
    if (!keeper) return nullptr;
    KeepKeyBlock::Block &b = *keeper->block_;
    if (size > b.size) {
        // Grown in whole large pages; what it held is not needed by a new table's pass.
        b.bytes.reset();
        // Zeroed before the allocation: if that throws, a later call sees no room instead of
        // trusting the size of the freed block.
        b.size = 0;
        b.bytes = os::largePageBlock(size);
        b.size = (size + os::kLargePage - 1) / os::kLargePage * os::kLargePage;
    }
    return reinterpret_cast<char *>(b.bytes.get());
}

}  // namespace tarlo::dbf
