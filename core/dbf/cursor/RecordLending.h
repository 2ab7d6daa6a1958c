#pragma once
// Work that needs every record of a table (the integrity checks' findings) can ride on a pass
// that reads them all anyway (the index check's), so that a large table is read and decrypted
// once instead of once for each piece of work.

#include <cstddef>
#include <memory>
#include <string>

#include "core/dbf/store/Record.h"

namespace tarlo::dbf {

// Takes the records of one table as a pass reads them: every record, deleted ones included, in
// record number order.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void take(const store::Record &record) = 0;
    // The pass reached the table's end: every record has been taken. A pass that stopped on an
    // error never says so, and what the sink took is then only part of the table.
    virtual void whole() = 0;
};

// Names the tables whose records it wants, while it is lent them.
class RecordBorrower {
public:
    virtual ~RecordBorrower() = default;
    // The sink for the table at `tablePath` (as the pass opened it), or nullptr when its records
    // are not wanted. Asked once at the start of each pass; passes on helper threads ask at the
    // same time, each for a table of its own.
    virtual RecordSink *sinkFor(const std::string &tablePath) = 0;
};

// While it lives, the passes on this thread that read whole tables hand their records to
// `borrower` too. Scopes nest: the innermost one is lent the records.
class LendRecords {
public:
    explicit LendRecords(RecordBorrower &borrower);
    ~LendRecords();
    LendRecords(const LendRecords &) = delete;
    LendRecords &operator=(const LendRecords &) = delete;

private:
    RecordBorrower *previous_;
};

// For the passes: the sink this thread's borrower has for the table; nullptr when none.
RecordSink *lentRecordSink(const std::string &tablePath);
// The borrower this thread's passes lend to; nullptr when none. Work that reads some of the
// tables on helper threads lends their records to it there too (a LendRecords on each helper).
RecordBorrower *currentRecordBorrower();

// While it lives, the index checks on this thread gather each table's keys in one block kept
// from table to table, instead of a block of their own freed at the end of each table: a check
// of a whole tree then has the system clear and map the block's pages once, not once a table.
// The block is freed with the scope. Scopes nest: the innermost one keeps the block.
class KeepKeyBlock {
public:
    KeepKeyBlock();
    ~KeepKeyBlock();
    KeepKeyBlock(const KeepKeyBlock &) = delete;
    KeepKeyBlock &operator=(const KeepKeyBlock &) = delete;

private:
    struct Block;
    std::unique_ptr<Block> block_;
    KeepKeyBlock *previous_;
    friend char *keptKeyBlock(std::size_t size);
};

// For the checks: at least `size` bytes of the block this thread's scope keeps, holding whatever
// an earlier table left there; nullptr when no scope is open.
char *keptKeyBlock(std::size_t size);

}  // namespace tarlo::dbf
