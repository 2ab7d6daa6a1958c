#pragma once
// One tag's B+tree on top of the pager: search, insert, remove with rebalancing, bulk build and
// the full check. Works on entries (key bytes + big-endian recno) in physical, ascending order;
// descending and unique views belong to the iterator. Internal to the index layer.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/dbf/index/Pager.h"

namespace tarlo::dbf::index {

class EntryVisitor;

inline constexpr int kMaxHeight = 40;

// A key batch keeps each key without its leading and trailing blanks, beside where they lie (two
// two-byte counts) and its record number (four bytes): the bytes it holds for a key are
// keptPart(key).length + kBatchEntryExtra. A key of blanks only keeps nothing and starts at 0.
inline constexpr std::size_t kBatchEntryExtra = 8;
struct KeptPart {
    std::size_t lead;    // blanks before the kept bytes
    std::size_t length;  // the kept bytes
};
inline KeptPart keptPart(std::string_view key) {
    static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::size_t end = key.size();
    while (end >= 8 && std::memcmp(key.data() + end - 8, kBlanks, 8) == 0) end -= 8;
    while (end > 0 && key[end - 1] == ' ') --end;
    std::size_t lead = 0;
    while (lead + 8 <= end && std::memcmp(key.data() + lead, kBlanks, 8) == 0) lead += 8;
    while (lead < end && key[lead] == ' ') ++lead;
    return {end == 0 ? 0 : lead, end - lead};
}

struct PathStep {
    std::uint32_t page = 0;
    int index = 0;  // branch: child index; leaf: entry index
};

// Root-to-leaf position; fixed size so that navigation never allocates.
struct Path {
    int depth = 0;
    PathStep steps[kMaxHeight];

    PathStep &operator[](int i) { return steps[i]; }
    const PathStep &operator[](int i) const { return steps[i]; }
    PathStep &leaf() { return steps[depth - 1]; }
    const PathStep &leaf() const { return steps[depth - 1]; }
};

class Tree {
public:
    Tree(Pager &pager, TagEntry &tag);

    std::size_t entrySize() const { return es_; }
    // Not built yet: no pages and no entries until build() (or clear(), which leaves it built
    // and empty).
    bool deferred() const { return (tag_.options & format::kOptDeferred) != 0; }

    // False when the exact entry is already there (insert) or not there (remove).
    bool insert(const std::uint8_t *entry);
    bool remove(const std::uint8_t *entry);

    // Lower: the first entry whose first `len` bytes compare >= target; Upper: > target.
    // False when there is no such entry.
    enum class Bound { Lower, Upper };
    bool seek(Path &path, const std::uint8_t *target, std::size_t len, Bound bound);
    bool first(Path &path);
    bool last(Path &path);
    bool next(Path &path);
    bool prev(Path &path);
    const std::uint8_t *entry(const Path &path);

    // The entries of a bulk build, ascending and without duplicates.
    class Entries {
    public:
        // Writes entry j (entrySize() bytes) to out.
        virtual void copy(std::size_t j, std::uint8_t *out) const = 0;

    protected:
        ~Entries() = default;
    };
    // Replaces the tree with the n entries.
    void build(const Entries &entries, std::size_t n);
    // Gives a new tag its empty root leaf.
    void create();
    // Empties the tree, keeping its root page.
    void clear();
    // Frees every page; the tag entry is removed by the caller.
    void destroy();

    // Walks the whole tree; `seen` has one flag per page of the file and catches pages used twice.
    // With a visitor, hands it each entry of a sound leaf in ascending order.
    void verify(std::vector<std::uint8_t> &seen, EntryVisitor *visit = nullptr);

private:
    const std::uint8_t *node(std::uint32_t pno, int level, bool allowEmpty = false);
    void check(const std::uint8_t *p, std::uint32_t pno, int level, bool allowEmpty);
    int levelAt(int d) const { return tag_.height - 1 - d; }
    std::uint32_t childAt(const std::uint8_t *p, int c) const;
    void descend(Path &path, const std::uint8_t *target, std::size_t len, bool childOrEqual, bool leafOrEqual);
    bool normalize(Path &path);
    bool nextLeaf(Path &path);
    bool prevLeaf(Path &path);
    void splitLeaf(Path &path, int i, const std::uint8_t *entry);
    void insertInParent(Path &path, int d, const std::uint8_t *sep, std::uint32_t right);
    void rebalance(Path &path);
    void removeSeparator(std::uint32_t parent, int idx);
    void initPage(std::uint8_t *p, std::uint8_t kind, int level) const;
    // Every page of the tree, or nothing when the tree is damaged (its pages are then left
    // unused rather than risk freeing a page twice).
    std::vector<std::uint32_t> collectPages(bool includeRoot);
    // `inRow`: the pages the walk reads next from this one on, when they are leaves of one
    // parent (0 when not known): read-ahead goes no further than them.
    std::uint32_t walk(std::uint32_t pno, int level, const std::uint8_t *lo, const std::uint8_t *hi, bool isRoot,
                       std::vector<std::uint8_t> &seen, std::vector<std::uint8_t> &bufs, EntryVisitor *visit,
                       std::uint32_t inRow = 0);
    [[noreturn]] void damaged(const std::string &fault) const;

    Pager &pager_;
    TagEntry &tag_;
    std::size_t es_;  // entry size: key + recno
    std::size_t rs_;  // branch record size: entry + child
    int leafCap_;
    int branchCap_;
    alignas(16) std::uint8_t scratch_[2 * format::kPageSize];
    std::uint8_t sep_[format::kMaxKeyLength + 8];
};

}  // namespace tarlo::dbf::index
