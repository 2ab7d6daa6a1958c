#pragma once
// The decrypted records an exclusive open of an encrypted table has read, in blocks of about
// 2 KB, so that reading a record again (or its neighbour) costs a copy instead of a read and a
// decryption. Nobody else can change such a table while it is open, so what is held stays true
// as long as the cursor hands every record it writes to wrote() and calls forgetBlocks() when
// records change under it in other ways (a pack, a zap, its own raw writes).
//
// A block's first read gives only the record asked for (as a shared open reads it): the first
// seeks after an open seldom come back to a block, and would pay for decrypting neighbours no
// one reads. A block that comes back, or that a walk in record order reaches, is read whole
// into the cache.
//
// It starts small and grows only when blocks it held come back after it let them go: a walk
// that reads each block once (a seek per pupil over a large table) keeps a few dozen blocks and
// never touches fresh memory for the rest, while work that reads blocks again and again (random
// seeks over the whole table) grows it up to the whole table (at most 64 MiB). The blocks are
// direct-mapped: block b lives in slot b mod the number of slots, which grows fourfold at a
// time up to the table's number of blocks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarlo::dbf {

namespace store {
class Table;
}

class ReadCache {
public:
    explicit ReadCache(std::uint32_t recordLength);
    ~ReadCache();
    ReadCache(const ReadCache &) = delete;
    ReadCache &operator=(const ReadCache &) = delete;

    // Copies record `recno` (1-based, within the table's count) into `out`, reading its block
    // from the table when it is not held.
    void read(const store::Table &table, std::uint32_t recno, std::uint8_t *out);
    // The record as just written to the table: a held copy takes it.
    void wrote(std::uint32_t recno, const std::uint8_t *record);
    // Lets go of every block held (the memory stays, for the next reads).
    void forgetBlocks();

    // What tests and benchmarks look at: the slots there are now, and the blocks read from the table.
    std::size_t slots() const { return slots_.size(); }
    std::uint64_t blocksRead() const { return blocksRead_; }

private:
    struct Slot {
        std::uint32_t first = 0, count = 0;  // records first .. first + count - 1; count 0: empty
    };
    struct FreeBytes {
        void operator()(std::uint8_t *p) const noexcept;
    };

    std::size_t blockBytes() const { return std::size_t{blockRecords_} * length_; }
    // Whether block b's bit was set, setting it.
    static bool markBlock(std::vector<std::uint64_t> &bits, std::uint32_t block);
    void grow(const store::Table &table);

    std::uint32_t length_;
    std::uint32_t blockRecords_;
    std::vector<Slot> slots_;
    std::unique_ptr<std::uint8_t[], FreeBytes> bytes_;
    std::vector<std::uint64_t> seen_;  // a bit per block of the table: a record of it read before
    std::vector<std::uint64_t> held_;  // a bit per block: read whole into a slot before
    std::size_t returns_ = 0;          // blocks read whole again since the cache last grew
    std::uint32_t lastRead_ = 0;       // the record read last
    std::uint64_t blocksRead_ = 0;
};

}  // namespace tarlo::dbf
