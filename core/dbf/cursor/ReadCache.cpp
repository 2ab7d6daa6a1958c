#include "core/dbf/cursor/ReadCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/dbf/os/LargePages.h"
#include "core/dbf/store/Table.h"

namespace tarlo::dbf {

namespace {

constexpr std::size_t kBlockBytes = 2 << 10;
constexpr std::size_t kFirstSlots = 32;
constexpr std::size_t kMaxBytes = 64 << 20;
// Grows once blocks read again reach this share of its slots (1 / kReturnShare of them).
constexpr std::size_t kReturnShare = 4;

// A cache grown this large is read all over, at random: on large pages its reads miss the
// processor's address cache far less often. Only the whole large pages inside it are offered,
// so that its tail takes no large page for a few blocks.
constexpr std::size_t kLargeBytes = 4 << 20;

std::uint8_t *allocate(std::size_t bytes) {
    void *p = nullptr;
    if (bytes >= kLargeBytes) {
        p = std::aligned_alloc(os::kLargePage, (bytes + os::kLargePage - 1) / os::kLargePage * os::kLargePage);
        if (p) os::preferLargePages(p, bytes);
    } else {
        p = std::malloc(bytes);
    }
    if (!p) throw std::bad_alloc();
    return static_cast<std::uint8_t *>(p);
}

}  // namespace

void ReadCache::FreeBytes::operator()(std::uint8_t *p) const noexcept { std::free(p); }

ReadCache::ReadCache(std::uint32_t recordLength)
    : length_(recordLength),
      blockRecords_(std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kBlockBytes / recordLength))),
      slots_(kFirstSlots),
      bytes_(allocate(kFirstSlots * blockBytes())) {}

ReadCache::~ReadCache() = default;

bool ReadCache::markBlock(std::vector<std::uint64_t> &bits, std::uint32_t block) {
    const std::size_t word = block / 64;
    if (word >= bits.size()) bits.resize(word + 1 + word / 2, 0);
    const std::uint64_t bit = std::uint64_t{1} << (block % 64);
    const bool before = (bits[word] & bit) != 0;
    bits[word] |= bit;
    return before;
}

void ReadCache::grow(const store::Table &table) {
    returns_ = 0;
    const std::size_t tableBlocks = (std::size_t{table.recordCount()} + blockRecords_ - 1) / blockRecords_;
    const std::size_t limit = std::min(tableBlocks, std::max(kFirstSlots, kMaxBytes / blockBytes()));
    if (slots_.size() >= limit) return;
    const std::size_t to = std::min(limit, slots_.size() * 4);
    // The held blocks move to their slots in the larger cache; where two meet in one (the last
    // step up to the whole table need not be a multiple), the first stays.
    std::unique_ptr<std::uint8_t[], FreeBytes> bytes(allocate(to * blockBytes()));
    std::vector<Slot> slots(to);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot &s = slots_[i];
        if (s.count == 0) continue;
        const std::size_t j = ((s.first - 1) / blockRecords_) % to;
        if (slots[j].count != 0) continue;
        slots[j] = s;
        std::memcpy(bytes.get() + j * blockBytes(), bytes_.get() + i * blockBytes(), std::size_t{s.count} * length_);
    }
    slots_ = std::move(slots);
    bytes_ = std::move(bytes);
}

void ReadCache::read(const store::Table &table, std::uint32_t recno, std::uint8_t *out) {
    const std::uint32_t block = (recno - 1) / blockRecords_;
    const std::uint32_t first = block * blockRecords_ + 1;
    std::size_t slot = block % slots_.size();
    const bool walking = lastRead_ != 0 && (recno == lastRead_ + 1 || recno + 1 == lastRead_);
    lastRead_ = recno;
    if (slots_[slot].first != first || recno >= first + slots_[slot].count) {
        // The first read of a block gives only the record asked for: seeks at random seldom
        // come back to a block, and decrypting its neighbours would be wasted. A block that
        // comes back, or that a walk in record order comes to, is read whole; one read whole
        // before and let go since shows the cache too small for the reads.
        if (!markBlock(seen_, block) && !walking) {
            table.readRaw(recno, 1, out);
            return;
        }
        if (markBlock(held_, block) && ++returns_ * kReturnShare >= slots_.size()) {
            grow(table);
            slot = block % slots_.size();
        }
        Slot &s = slots_[slot];
        const std::uint32_t n = std::min(blockRecords_, table.recordCount() - first + 1);
        s.count = 0;  // empty until the read succeeds
        table.readRaw(first, n, bytes_.get() + slot * blockBytes());
        s.first = first;
        s.count = n;
        ++blocksRead_;
    }
    std::memcpy(out, bytes_.get() + slot * blockBytes() + std::size_t{recno - first} * length_, length_);
}

void ReadCache::wrote(std::uint32_t recno, const std::uint8_t *record) {
    const std::uint32_t block = (recno - 1) / blockRecords_;
    const std::size_t slot = block % slots_.size();
    const Slot &s = slots_[slot];
    if (s.count != 0 && recno >= s.first && recno < s.first + s.count)
        std::memcpy(bytes_.get() + slot * blockBytes() + std::size_t{recno - s.first} * length_, record, length_);
}

void ReadCache::forgetBlocks() {
    for (Slot &s : slots_) s.count = 0;
}

}  // namespace tarlo::dbf
