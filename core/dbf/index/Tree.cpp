/*
 * Keeps one tag's entries in a B+ tree of fixed-size pages: fixed-length entries, a key followed
 * by its record number, sorted by plain byte order in the leaves, with separators and child page
 * numbers in the branches above. Leaves hold no sibling links, so a Path of page and index per
 * level, root first, serves both to step between leaves and to find the parents when a page splits
 * or merges. Searches fill a Path, and insert and remove change the leaf and then work upward
 * along it. Bulk building writes whole levels from the leaves up instead. The root, height, count
 * and serial in tag_ must stay in step with the pages, and a Path should be taken afresh after a
 * change.
 */
#include "Tree.h"

#include <algorithm>
#include <cstring>

#include "core/dbf/DbfError.h"
#include "core/dbf/index/NsxFile.h"

namespace tarlo::dbf::index {

using namespace format;

namespace {

// Pages gathered in memory before build() hands them to the pager in one write.
constexpr std::size_t kWriteChunkPages = 32;

// In a leaf this counts entries; in a branch it counts separators, and the page has one child more
// than that.
std::size_t countOf(const std::uint8_t *p) { return get16(p + kPageCount); }

// Number of leading elements that compare below the target (or below-or-equal).
int lowerCount(const std::uint8_t *base, std::size_t stride, int n, const std::uint8_t *target, std::size_t len,
               bool orEqual) {
    // Binary search that keeps the answer between lo and hi. With elements A C C E and target C it
    // gives 1, or 3 when orEqual is set.
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        // Just len bytes are compared, so a target shorter than an entry matches by prefix, and in
        // branch records the child number stays out of the comparison.
        int c = std::memcmp(base + std::size_t(mid) * stride, target, len);
        if (c < 0 || (orEqual && c == 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

const char *kindName(std::uint8_t kind) {
    switch (kind) {
    case kKindLeaf: return "leaf";
    case kKindBranch: return "branch";
    case kKindFree: return "free page";
    default: return "page of unknown kind";
    }
}

}  // namespace

// es_ is the size of a leaf entry and rs_ that of a branch record, which is an entry used as
// separator plus a 4-byte child page number.
Tree::Tree(Pager &pager, TagEntry &tag)
    : pager_(pager), tag_(tag), es_(tag.keyLen + kRecnoSize), rs_(tag.keyLen + kRecnoSize + 4),
      leafCap_(static_cast<int>(leafCapacity(tag.keyLen))), branchCap_(static_cast<int>(branchCapacity(tag.keyLen))) {}

// Callers count on this not returning: the code after a call takes the tested condition as met.
void Tree::damaged(const std::string &fault) const { pager_.damaged(fault); }

// Compares the page header with what the position in the tree demands, before its count is used to
// address entries.
void Tree::check(const std::uint8_t *p, std::uint32_t pno, int level, bool allowEmpty) {
    const std::uint8_t want = level == 0 ? kKindLeaf : kKindBranch;
    const int n = static_cast<int>(countOf(p));
    // The serial ties a page to the tag's present tree, so a page from another tag or from before
    // a clear() or build() is refused. The capacity limit keeps index arithmetic inside the page.
    // An empty page passes as the root leaf or where the caller allows it.
    const bool sound = p[kPageKind] == want && p[kPageLevel] == level && get32(p + kPageSerial) == tag_.serial &&
                       n <= (level == 0 ? leafCap_ : branchCap_) &&
                       (n > 0 || allowEmpty || (level == 0 && pno == tag_.root));
    if (sound) return;
    const std::string where = "page " + std::to_string(pno) + " of tag " + tag_.name;
    if (p[kPageKind] != want)
        damaged(where + " is a " + kindName(p[kPageKind]) + " where a " + kindName(want) + " belongs");
    if (p[kPageLevel] != level)
        damaged(where + " is at level " + std::to_string(p[kPageLevel]) + " where level " + std::to_string(level) +
                " belongs");
    if (get32(p + kPageSerial) != tag_.serial)
        damaged("page " + std::to_string(pno) + " does not belong to tag " + tag_.name);
    // Kind, level and serial have matched by now, so the count is the fault: either above capacity
    // or zero.
    if (n > 0) damaged(where + " counts more entries than fit in it");
    damaged(where + " is empty");
}

const std::uint8_t *Tree::node(std::uint32_t pno, int level, bool allowEmpty) {
    const std::uint8_t *p = pager_.page(pno);
    check(p, pno, level, allowEmpty);
    return p;
}

// A branch with n separators has n + 1 children: child 0 sits in the page link, child c behind
// separator c - 1. With 3 separators the valid values of c are 0 to 3.
std::uint32_t Tree::childAt(const std::uint8_t *p, int c) const {
    if (c == 0) return get32(p + kPageLink);
    return get32(p + kPageEntries + std::size_t(c - 1) * rs_ + es_);
}

// Stamps the tag's current serial, so a new serial must be set before this is called. Zeroing the
// page also sets its count and link to 0.
void Tree::initPage(std::uint8_t *p, std::uint8_t kind, int level) const {
    std::memset(p, 0, kPageSize);
    p[kPageKind] = kind;
    p[kPageLevel] = static_cast<std::uint8_t>(level);
    put32(p + kPageSerial, tag_.serial);
}

// ---- search and navigation

void Tree::descend(Path &path, const std::uint8_t *target, std::size_t len, bool childOrEqual, bool leafOrEqual) {
    // Records the path root first. In a branch the index is the child taken; in the leaf it is
    // where the target belongs, which may be one past the last entry.
    path.depth = 0;
    std::uint32_t pno = tag_.root;
    for (int level = tag_.height - 1; level >= 0; --level) {
        const std::uint8_t *p = node(pno, level);
        const int n = static_cast<int>(countOf(p));
        if (level > 0) {
            // The number of separators passed is also the number of the child to enter. On
            // equality childOrEqual chooses the child to the right of the separator, otherwise the
            // one to its left.
            int i = lowerCount(p + kPageEntries, rs_, n, target, len, childOrEqual);
            path[path.depth++] = {pno, i};
            pno = childAt(p, i);
        } else {
            int i = lowerCount(p + kPageEntries, es_, n, target, len, leafOrEqual);
            path[path.depth++] = {pno, i};
        }
    }
}

// A search can end past the last entry of its leaf; the entry wanted is then the first one of the
// next leaf.
bool Tree::normalize(Path &path) {
    const std::uint8_t *p = node(path.leaf().page, 0);
    if (path.leaf().index < static_cast<int>(countOf(p))) return true;
    return nextLeaf(path);
}

bool Tree::nextLeaf(Path &path) {
    // Starts at the leaf's parent and climbs until a branch has a child further right. A tree of
    // one leaf starts at -1 and fails at once.
    int d = path.depth - 2;
    const std::uint8_t *p = nullptr;
    for (; d >= 0; --d) {
        p = node(path[d].page, levelAt(d));
        if (path[d].index < static_cast<int>(countOf(p))) {
            ++path[d].index;
            break;
        }
    }
    // No index has been changed at this point, so the path still stands where it did.
    if (d < 0) return false;
    std::uint32_t pno = childAt(p, path[d].index);
    // Below the branch that moved, the old path entries belong to another subtree and are replaced
    // by the leftmost way down.
    for (int dd = d + 1; dd < path.depth; ++dd) {
        const std::uint8_t *q = node(pno, levelAt(dd));
        path[dd] = {pno, 0};
        if (levelAt(dd) > 0) pno = childAt(q, 0);
    }
    return true;
}

// Mirror image of nextLeaf(): climbs to the nearest branch entered by a child other than its
// first, steps left, then follows the last children down.
bool Tree::prevLeaf(Path &path) {
    int d = path.depth - 2;
    const std::uint8_t *p = nullptr;
    for (; d >= 0; --d) {
        if (path[d].index > 0) {
            p = node(path[d].page, levelAt(d));
            --path[d].index;
            break;
        }
    }
    if (d < 0) return false;
    std::uint32_t pno = childAt(p, path[d].index);
    for (int dd = d + 1; dd < path.depth; ++dd) {
        const std::uint8_t *q = node(pno, levelAt(dd));
        const int n = static_cast<int>(countOf(q));
        if (levelAt(dd) > 0) {
            path[dd] = {pno, n};
            pno = childAt(q, n);
        } else {
            // node() has refused an empty leaf here, so n - 1 is a valid index.
            path[dd] = {pno, n - 1};
        }
    }
    return true;
}

bool Tree::seek(Path &path, const std::uint8_t *target, std::size_t len, Bound bound) {
    // Upper finds the first entry above the target, otherwise the first at or above it. The latter
    // must turn left at an equal separator, because with a target shorter than an entry the left
    // child may hold matches too; if it holds none, normalize() moves on to the next leaf.
    const bool orEqual = bound == Bound::Upper;
    descend(path, target, len, orEqual, orEqual);
    return normalize(path);
}

// Follows child 0 down to the leaf. It fails just when the tree is a single empty leaf.
bool Tree::first(Path &path) {
    path.depth = 0;
    std::uint32_t pno = tag_.root;
    for (int level = tag_.height - 1; level >= 0; --level) {
        const std::uint8_t *p = node(pno, level);
        path[path.depth++] = {pno, 0};
        if (level > 0)
            pno = childAt(p, 0);
        else if (countOf(p) == 0)
            return false;
    }
    return true;
}

bool Tree::last(Path &path) {
    path.depth = 0;
    std::uint32_t pno = tag_.root;
    for (int level = tag_.height - 1; level >= 0; --level) {
        const std::uint8_t *p = node(pno, level);
        const int n = static_cast<int>(countOf(p));
        if (level > 0) {
            path[path.depth++] = {pno, n};
            pno = childAt(p, n);
        } else {
            // In an empty tree this records index -1, so the path is of no use after a false
            // result.
            path[path.depth++] = {pno, n - 1};
            if (n == 0) return false;
        }
    }
    return true;
}

// When there is no further entry the path stays on the last one; prev() likewise stays on the
// first.
bool Tree::next(Path &path) {
    const std::uint8_t *p = node(path.leaf().page, 0);
    if (path.leaf().index + 1 < static_cast<int>(countOf(p))) {
        ++path.leaf().index;
        return true;
    }
    return nextLeaf(path);
}

bool Tree::prev(Path &path) {
    if (path.leaf().index > 0) {
        --path.leaf().index;
        return true;
    }
    return prevLeaf(path);
}

// The index is used as it is, so the path must stand on an entry, as after a search or step that
// returned true.
const std::uint8_t *Tree::entry(const Path &path) {
    const std::uint8_t *p = node(path.leaf().page, 0);
    return p + kPageEntries + std::size_t(path.leaf().index) * es_;
}

// ---- insert

bool Tree::insert(const std::uint8_t *e) {
    Path path;
    // Entries equal to a separator lie to its right, so descend right on equality.
    descend(path, e, es_, true, false);
    const std::uint32_t leaf = path.leaf().page;
    const std::uint8_t *p = node(leaf, 0);
    const int n = static_cast<int>(countOf(p));
    const int i = path.leaf().index;
    // The record number is part of the comparison: the same key may appear for several records,
    // but an identical entry is turned down with nothing changed.
    if (i < n && std::memcmp(p + kPageEntries + std::size_t(i) * es_, e, es_) == 0) return false;
    if (n < leafCap_) {
        std::uint8_t *w = pager_.writable(leaf);
        std::uint8_t *at = w + kPageEntries + std::size_t(i) * es_;
        // The tail moves up one slot within the same page, so the ranges overlap and memmove is
        // needed.
        std::memmove(at + es_, at, std::size_t(n - i) * es_);
        std::memcpy(at, e, es_);
        put16(w + kPageCount, static_cast<std::uint16_t>(n + 1));
    } else {
        splitLeaf(path, i, e);
    }
    ++tag_.count;
    pager_.touch();
    return true;
}

// Lays out the old entries with the new one in place in scratch_, then deals them to the old page
// and a new one on its right. The full page has no room to do this in place.
void Tree::splitLeaf(Path &path, int i, const std::uint8_t *e) {
    const std::uint32_t leaf = path.leaf().page;
    const std::uint8_t *p = node(leaf, 0);
    const int n = static_cast<int>(countOf(p));
    std::uint8_t *buf = scratch_;
    std::memcpy(buf, p + kPageEntries, std::size_t(i) * es_);
    std::memcpy(buf + std::size_t(i) * es_, e, es_);
    std::memcpy(buf + std::size_t(i + 1) * es_, p + kPageEntries + std::size_t(i) * es_, std::size_t(n - i) * es_);
    const int total = n + 1;
    // With 4 entries in a full leaf, total is 5: 2 stay and 3 move right.
    int leftN = total / 2;
    // Appending at the far right (ascending keys, new records) keeps the left page full.
    bool rightmost = i == n;
    for (int d = 0; rightmost && d < path.depth - 1; ++d)
        rightmost = path[d].index == static_cast<int>(countOf(node(path[d].page, levelAt(d))));
    // The new page then starts with just the new entry, so ascending inserts fill the pages they
    // leave behind.
    if (rightmost) leftN = n;
    const int rightN = total - leftN;

    std::uint32_t rpno = 0;
    std::uint8_t *r = pager_.allocate(rpno);
    initPage(r, kKindLeaf, 0);
    std::memcpy(r + kPageEntries, buf + std::size_t(leftN) * es_, std::size_t(rightN) * es_);
    put16(r + kPageCount, static_cast<std::uint16_t>(rightN));

    std::uint8_t *w = pager_.writable(leaf);
    std::memcpy(w + kPageEntries, buf, std::size_t(leftN) * es_);
    // Space behind the entries is kept zero, so moved entries do not linger in the page.
    std::memset(w + kPageEntries + std::size_t(leftN) * es_, 0, kPageSize - kPageEntries - std::size_t(leftN) * es_);
    put16(w + kPageCount, static_cast<std::uint16_t>(leftN));

    // The separator is a copy of the right page's first entry, which stays in the leaf. It goes to
    // sep_ because a branch split further up overwrites scratch_.
    std::memcpy(sep_, buf + std::size_t(leftN) * es_, es_);
    insertInParent(path, path.depth - 2, sep_, rpno);
}

// Links a new right page into the branch at depth d. If that branch is full it splits too, and the
// loop carries its middle separator one level up.
void Tree::insertInParent(Path &path, int d, const std::uint8_t *sep, std::uint32_t right) {
    for (;;) {
        // The root itself was split. A new root takes the old one as child 0 and the new page as
        // child 1; its level equals the old height, since levels count from 0 at the leaves.
        if (d < 0) {
            std::uint32_t np = 0;
            std::uint8_t *w = pager_.allocate(np);
            initPage(w, kKindBranch, tag_.height);
            put32(w + kPageLink, tag_.root);
            std::memcpy(w + kPageEntries, sep, es_);
            put32(w + kPageEntries + es_, right);
            put16(w + kPageCount, 1);
            tag_.root = np;
            ++tag_.height;
            if (tag_.height > kMaxHeight) damaged("tag " + tag_.name + " grew too deep");
            pager_.touch();
            return;
        }
        const std::uint32_t pno = path[d].page;
        const int ci = path[d].index;
        const int level = levelAt(d);
        const std::uint8_t *p = node(pno, level);
        const int k = static_cast<int>(countOf(p));
        if (k < branchCap_) {
            std::uint8_t *w = pager_.writable(pno);
            // Child ci was split, so its separator goes in at position ci and the new page becomes
            // child ci + 1.
            std::uint8_t *at = w + kPageEntries + std::size_t(ci) * rs_;
            std::memmove(at + rs_, at, std::size_t(k - ci) * rs_);
            std::memcpy(at, sep, es_);
            put32(at + es_, right);
            put16(w + kPageCount, static_cast<std::uint16_t>(k + 1));
            return;
        }
        std::uint8_t *buf = scratch_;
        std::memcpy(buf, p + kPageEntries, std::size_t(ci) * rs_);
        std::memcpy(buf + std::size_t(ci) * rs_, sep, es_);
        put32(buf + std::size_t(ci) * rs_ + es_, right);
        std::memcpy(buf + std::size_t(ci + 1) * rs_, p + kPageEntries + std::size_t(ci) * rs_,
                    std::size_t(k - ci) * rs_);
        const int total = k + 1;
        // With 4 records in a full branch, total is 5 and m is 2: records 0 and 1 stay, separator
        // 2 moves up, records 3 and 4 go right. Unlike in a leaf split, the separator is not kept
        // below.
        const int m = total / 2;  // this separator moves up

        std::uint32_t rp = 0;
        std::uint8_t *r = pager_.allocate(rp);
        initPage(r, kKindBranch, level);
        // The child behind the separator that moves up has no separator of its own any more, so it
        // becomes the right page's first child.
        put32(r + kPageLink, get32(buf + std::size_t(m) * rs_ + es_));
        std::memcpy(r + kPageEntries, buf + std::size_t(m + 1) * rs_, std::size_t(total - m - 1) * rs_);
        put16(r + kPageCount, static_cast<std::uint16_t>(total - m - 1));

        std::uint8_t *w = pager_.writable(pno);
        std::memcpy(w + kPageEntries, buf, std::size_t(m) * rs_);
        std::memset(w + kPageEntries + std::size_t(m) * rs_, 0, kPageSize - kPageEntries - std::size_t(m) * rs_);
        put16(w + kPageCount, static_cast<std::uint16_t>(m));

        // On later rounds sep already points at sep_; its bytes were copied into buf above, so
        // overwriting it here loses nothing.
        std::memcpy(sep_, buf + std::size_t(m) * rs_, es_);
        sep = sep_;
        right = rp;
        --d;
    }
}

// ---- remove

bool Tree::remove(const std::uint8_t *e) {
    Path path;
    // Turns right on equality as insert() does, so the search reaches the one leaf that can hold
    // the entry.
    descend(path, e, es_, true, false);
    const std::uint32_t leaf = path.leaf().page;
    const std::uint8_t *p = node(leaf, 0);
    const int n = static_cast<int>(countOf(p));
    const int i = path.leaf().index;
    if (i >= n || std::memcmp(p + kPageEntries + std::size_t(i) * es_, e, es_) != 0) return false;
    std::uint8_t *w = pager_.writable(leaf);
    std::uint8_t *at = w + kPageEntries + std::size_t(i) * es_;
    std::memmove(at, at + es_, std::size_t(n - i - 1) * es_);
    std::memset(w + kPageEntries + std::size_t(n - 1) * es_, 0, es_);
    put16(w + kPageCount, static_cast<std::uint16_t>(n - 1));
    --tag_.count;
    pager_.touch();
    // The separators above are left alone even if the leaf's first entry went: one that equals a
    // removed entry still divides its two neighbours correctly.
    rebalance(path);
    return true;
}

// Drops separator idx together with the child behind it, child idx + 1. Child 0 cannot be dropped
// this way, which is why merges empty the right page into the left.
void Tree::removeSeparator(std::uint32_t parent, int idx) {
    std::uint8_t *w = pager_.writable(parent);
    const int k = static_cast<int>(countOf(w));
    std::uint8_t *at = w + kPageEntries + std::size_t(idx) * rs_;
    std::memmove(at, at + rs_, std::size_t(k - idx - 1) * rs_);
    std::memset(w + kPageEntries + std::size_t(k - 1) * rs_, 0, rs_);
    put16(w + kPageCount, static_cast<std::uint16_t>(k - 1));
}

// A page below a third full takes entries from a neighbour or merges with it; merging removes
// a separator from the parent, which may then need the same treatment.
void Tree::rebalance(Path &path) {
    for (int d = path.depth - 1;; --d) {
        const int level = levelAt(d);
        const std::uint32_t pno = path[d].page;
        if (d == 0) {
            // A root has no neighbour and may be small. A branch root without separators has one
            // child left, which becomes the root; its number must be read before the page is
            // released.
            if (level > 0) {
                const std::uint8_t *p = node(pno, level, true);
                if (countOf(p) == 0) {
                    const std::uint32_t child = get32(p + kPageLink);
                    pager_.release(pno);
                    tag_.root = child;
                    --tag_.height;
                    pager_.touch();
                }
            }
            return;
        }
        // The removal or merge just done may have emptied this page, so an empty one is accepted
        // here.
        const std::uint8_t *p = node(pno, level, true);
        const int cap = level == 0 ? leafCap_ : branchCap_;
        // With a capacity of 10 a page is left alone from 3 entries up. The lower limit of 1 makes
        // sure that an empty page is dealt with however small the capacity.
        if (static_cast<int>(countOf(p)) >= std::max(1, cap / 3)) return;

        const std::uint32_t parent = path[d - 1].page;
        const int ci = path[d - 1].index;
        const std::uint8_t *pp = node(parent, level + 1);
        std::uint32_t lp, rp;
        int sepIdx;
        // The left neighbour is preferred; the first child has none and takes the right one. That
        // exists, because node() has refused a parent without separators.
        if (ci > 0) {
            lp = childAt(pp, ci - 1);
            rp = pno;
            sepIdx = ci - 1;
        } else {
            lp = pno;
            rp = childAt(pp, 1);
            sepIdx = 0;
        }
        const std::uint8_t *L = node(lp, level, lp == pno);
        const std::uint8_t *R = node(rp, level, rp == pno);
        const int nl = static_cast<int>(countOf(L));
        const int nr = static_cast<int>(countOf(R));
        const std::uint8_t *parentSep = pp + kPageEntries + std::size_t(sepIdx) * rs_;

        if (level == 0) {
            // With a capacity of 10, leaves of 2 and 8 merge into one, while 2 and 9 make 11 and
            // are shared out as 5 and 6.
            if (nl + nr <= leafCap_) {
                std::uint8_t *wl = pager_.writable(lp);
                std::memcpy(wl + kPageEntries + std::size_t(nl) * es_, R + kPageEntries, std::size_t(nr) * es_);
                put16(wl + kPageCount, static_cast<std::uint16_t>(nl + nr));
                pager_.release(rp);
                removeSeparator(parent, sepIdx);
                // The parent is one separator shorter and is examined next.
                continue;
            }
            std::uint8_t *buf = scratch_;
            std::memcpy(buf, L + kPageEntries, std::size_t(nl) * es_);
            std::memcpy(buf + std::size_t(nl) * es_, R + kPageEntries, std::size_t(nr) * es_);
            const int total = nl + nr;
            const int newL = total / 2;
            std::uint8_t *wl = pager_.writable(lp);
            std::uint8_t *wr = pager_.writable(rp);
            std::memcpy(wl + kPageEntries, buf, std::size_t(newL) * es_);
            std::memset(wl + kPageEntries + std::size_t(newL) * es_, 0,
                        kPageSize - kPageEntries - std::size_t(newL) * es_);
            put16(wl + kPageCount, static_cast<std::uint16_t>(newL));
            std::memcpy(wr + kPageEntries, buf + std::size_t(newL) * es_, std::size_t(total - newL) * es_);
            std::memset(wr + kPageEntries + std::size_t(total - newL) * es_, 0,
                        kPageSize - kPageEntries - std::size_t(total - newL) * es_);
            put16(wr + kPageCount, static_cast<std::uint16_t>(total - newL));
            std::uint8_t *wp = pager_.writable(parent);
            // The right page has a new first entry, so the separator must follow. Just es_ bytes
            // are written, which leaves the child number behind it as it was. The parent's count
            // is unchanged, so nothing further up needs attention.
            std::memcpy(wp + kPageEntries + std::size_t(sepIdx) * rs_, buf + std::size_t(newL) * es_, es_);
            return;
        }

        // Merging branches takes one slot more than their records: the parent's separator comes
        // down between them, carrying the right page's first child.
        if (nl + nr + 1 <= branchCap_) {
            std::uint8_t *wl = pager_.writable(lp);
            std::uint8_t *at = wl + kPageEntries + std::size_t(nl) * rs_;
            std::memcpy(at, parentSep, es_);
            put32(at + es_, get32(R + kPageLink));
            std::memcpy(at + rs_, R + kPageEntries, std::size_t(nr) * rs_);
            put16(wl + kPageCount, static_cast<std::uint16_t>(nl + nr + 1));
            pager_.release(rp);
            removeSeparator(parent, sepIdx);
            continue;
        }
        // Rotate through the parent: all records of both pages around the parent's separator.
        std::uint8_t *buf = scratch_;
        std::memcpy(buf, L + kPageEntries, std::size_t(nl) * rs_);
        std::memcpy(buf + std::size_t(nl) * rs_, parentSep, es_);
        put32(buf + std::size_t(nl) * rs_ + es_, get32(R + kPageLink));
        std::memcpy(buf + std::size_t(nl + 1) * rs_, R + kPageEntries, std::size_t(nr) * rs_);
        const int total = nl + 1 + nr;
        // With a capacity of 10, branches of 2 and 8 records give a total of 11: 5 stay left,
        // record 5 goes up and 5 go right.
        const int newL = total / 2;
        const std::uint8_t *up = buf + std::size_t(newL) * rs_;
        std::uint8_t *wl = pager_.writable(lp);
        std::uint8_t *wr = pager_.writable(rp);
        std::memcpy(wl + kPageEntries, buf, std::size_t(newL) * rs_);
        std::memset(wl + kPageEntries + std::size_t(newL) * rs_, 0, kPageSize - kPageEntries - std::size_t(newL) * rs_);
        put16(wl + kPageCount, static_cast<std::uint16_t>(newL));
        const int rightN = total - newL - 1;
        // The separator at `up` goes to the parent, so the child behind it turns into the right
        // page's first child.
        put32(wr + kPageLink, get32(up + es_));
        std::memcpy(wr + kPageEntries, up + rs_, std::size_t(rightN) * rs_);
        std::memset(wr + kPageEntries + std::size_t(rightN) * rs_, 0,
                    kPageSize - kPageEntries - std::size_t(rightN) * rs_);
        put16(wr + kPageCount, static_cast<std::uint16_t>(rightN));
        std::uint8_t *wp = pager_.writable(parent);
        std::memcpy(wp + kPageEntries + std::size_t(sepIdx) * rs_, up, es_);
        return;
    }
}

// ---- whole trees

std::vector<std::uint32_t> Tree::collectPages(bool includeRoot) {
    // Lists the tree's pages level by level. Leaves are listed from their parents without being
    // read. If the tree turns out damaged the list is empty, so callers neither reuse nor free
    // pages that may belong to something else.
    std::vector<std::uint32_t> pages;
    if (deferred()) return pages;
    std::vector<std::uint8_t> buf(kPageSize);
    try {
        std::vector<std::uint32_t> levelPages{tag_.root};
        for (int level = tag_.height - 1; level >= 0; --level) {
            std::vector<std::uint32_t> below;
            for (std::uint32_t pno : levelPages) {
                if (pno != tag_.root || includeRoot) pages.push_back(pno);
                if (level == 0) continue;
                const std::uint8_t *p = pager_.peek(pno, buf.data());
                check(p, pno, level, false);
                const int k = static_cast<int>(countOf(p));
                for (int c = 0; c <= k; ++c) below.push_back(childAt(p, c));
            }
            levelPages.swap(below);
        }
    } catch (const DbfError &e) {
        // Damage means giving up the old pages; other errors, such as a failed read, go on to the
        // caller.
        if (e.code() != ErrorCode::Damaged) throw;
        return {};
    }
    // Sorting brings duplicates side by side for the test below. A page reached twice means the
    // branches cannot be relied on.
    std::sort(pages.begin(), pages.end());
    if (std::adjacent_find(pages.begin(), pages.end()) != pages.end()) return {};
    return pages;
}

// Starts a new tree of one empty leaf. The serial comes first because initPage() stamps it into
// the page. Pages of an earlier tree are not released here.
void Tree::create() {
    tag_.serial = pager_.dir().nextSerial++;
    std::uint32_t pno = 0;
    std::uint8_t *w = pager_.allocate(pno);
    initPage(w, kKindLeaf, 0);
    tag_.root = pno;
    tag_.height = 1;
    tag_.count = 0;
    pager_.touch();
}

void Tree::clear() {
    if (deferred()) {
        create();
        return;
    }
    // Must run before the serial changes and the root is overwritten: the old pages carry the old
    // serial and are reached through the old root.
    std::vector<std::uint32_t> pages = collectPages(false);
    tag_.serial = pager_.dir().nextSerial++;
    // The root keeps its page number and becomes an empty leaf; the other pages are released
    // below.
    std::uint8_t *w = pager_.writable(tag_.root);
    initPage(w, kKindLeaf, 0);
    tag_.height = 1;
    tag_.count = 0;
    pager_.releaseMany(pages);
    pager_.touch();
}

// The fields of tag_ are left as they were, so the tag must not be searched afterwards.
void Tree::destroy() { pager_.releaseMany(collectPages(true)); }

// Entries must arrive in ascending order without duplicates; they are written as they come and not
// compared.
void Tree::build(const Entries &entries, std::size_t n) {
    // Collected under the old serial, since the old pages would fail their check once a new one is
    // set.
    std::vector<std::uint32_t> reuse = collectPages(true);
    std::size_t reused = 0;
    Directory &dir = pager_.dir();
    tag_.serial = dir.nextSerial++;
    // A deferred tag is built on pages past the end of the file only: until the directory is
    // written, no page that the directory on disk counts (a free page or another tag's) has
    // changed, so a kill part-way leaves the tag deferred and the file sound.
    const bool freshPagesOnly = deferred();

    std::vector<std::uint8_t> freeBuf(kPageSize);
    // Takes pages from the tag's old tree first, then from the free list, then from the end of the
    // file. A deferred tag has no old pages and skips the free list.
    auto nextPage = [&]() -> std::uint32_t {
        if (reused < reuse.size()) return reuse[reused++];
        if (dir.freeHead != 0 && !freshPagesOnly) {
            const std::uint32_t pno = dir.freeHead;
            const std::uint8_t *p = pager_.peek(pno, freeBuf.data());
            const std::uint32_t next = get32(p + kPageLink);
            // A link of 0 ends the list. The link is tested before it becomes the new head, so a
            // broken one does not reach the directory.
            if (p[kPageKind] != kKindFree || next >= dir.pageCount)
                damaged("its free page list is broken at page " + std::to_string(pno));
            dir.freeHead = next;
            --dir.freeCount;
            return pno;
        }
        // Counting one further would wrap the 32-bit page number to 0.
        if (dir.pageCount == UINT32_MAX) throw DbfError(ErrorCode::Io, "Index file " + pager_.path() + " is full");
        return dir.pageCount++;
    };
    std::vector<std::uint8_t> chunk(kWriteChunkPages * kPageSize);
    std::vector<std::uint32_t> chunkPages;
    // The pointer returned lies in the chunk, and a later call may write the chunk out and reuse
    // it. Each page must therefore be filled completely before the next one is requested, which is
    // also why a full chunk is written on the next request.
    auto newPage = [&](std::uint32_t &pno) -> std::uint8_t * {
        if (chunkPages.size() == kWriteChunkPages) {
            pager_.writeDirect(chunkPages, chunk.data());
            chunkPages.clear();
        }
        pno = nextPage();
        std::uint8_t *p = chunk.data() + chunkPages.size() * kPageSize;
        chunkPages.push_back(pno);
        return p;
    };
    // A finished node of the level below. `first` later supplies the separator in front of this
    // node.
    struct Built {
        std::uint32_t pno;
        std::size_t first;  // the entry the node starts with
    };
    std::vector<Built> nodes;
    // Entries spread evenly so that no page is left nearly empty.
    const std::size_t leaves = n == 0 ? 1 : (n + leafCap_ - 1) / leafCap_;
    nodes.reserve(leaves);
    for (std::size_t j = 0; j < leaves; ++j) {
        // For 10 entries and a leaf capacity of 4 there are 3 leaves with bounds 0, 3, 6 and 10,
        // so they hold 3, 3 and 4.
        const std::size_t lo = j * n / leaves;
        const std::size_t hi = (j + 1) * n / leaves;
        std::uint32_t pno;
        std::uint8_t *p = newPage(pno);
        initPage(p, kKindLeaf, 0);
        for (std::size_t k = lo; k < hi; ++k) entries.copy(k, p + kPageEntries + (k - lo) * es_);
        put16(p + kPageCount, static_cast<std::uint16_t>(hi - lo));
        nodes.push_back({pno, lo});
    }
    int level = 0;
    // Each round groups the nodes below under branches until a single node, the root, is left.
    while (nodes.size() > 1) {
        ++level;
        const std::size_t m = nodes.size();
        const std::size_t fan = std::size_t(branchCap_) + 1;
        // Rounded up. With 4 separators a branch takes 5 children, so 6 nodes get 2 branches of 3
        // children each.
        const std::size_t count = (m + fan - 1) / fan;
        std::vector<Built> up;
        up.reserve(count);
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t lo = j * m / count;
            const std::size_t hi = (j + 1) * m / count;
            std::uint32_t pno;
            std::uint8_t *p = newPage(pno);
            initPage(p, kKindBranch, level);
            put32(p + kPageLink, nodes[lo].pno);
            for (std::size_t c = lo + 1; c < hi; ++c) {
                std::uint8_t *at = p + kPageEntries + (c - lo - 1) * rs_;
                // The separator is the smallest entry under the child, the same rule that leaf
                // splits follow.
                entries.copy(nodes[c].first, at);
                put32(at + es_, nodes[c].pno);
            }
            put16(p + kPageCount, static_cast<std::uint16_t>(hi - lo - 1));
            // The first child gets no separator in this page; its first entry is passed up for the
            // level above to use.
            up.push_back({pno, nodes[lo].first});
        }
        nodes.swap(up);
    }
    // Writes the last, partly filled chunk. The tag is pointed at the new tree after this, once
    // its pages have been handed over.
    if (!chunkPages.empty()) pager_.writeDirect(chunkPages, chunk.data());
    tag_.root = nodes.front().pno;
    tag_.height = static_cast<std::uint16_t>(level + 1);
    tag_.count = static_cast<std::uint32_t>(n);
    // A smaller tree may need fewer pages than the old one; those not taken go to the free list.
    pager_.releaseMany(std::vector<std::uint32_t>(reuse.begin() + reused, reuse.end()));
    pager_.touch();
}

// ---- check

void Tree::verify(std::vector<std::uint8_t> &seen, EntryVisitor *visit) {
    // `seen` marks pages in use and comes from the caller, so a page already marked before this
    // tree is walked is reported as well.
    if (deferred()) {
        if (tag_.count != 0) damaged("tag " + tag_.name + " is not built yet but counts " + std::to_string(tag_.count) + " entries");
        return;
    }
    // One page buffer per level, because walk() still needs a branch and its separators while it
    // visits the children.
    std::vector<std::uint8_t> bufs(std::size_t(tag_.height) * kPageSize);
    // The destructor turns read-ahead off again even when the walk ends with an exception.
    struct ReadAhead {
        Pager &pager;
        explicit ReadAhead(Pager &p) : pager(p) { pager.setReadAhead(true); }
        ~ReadAhead() { pager.setReadAhead(false); }
    } ahead(pager_);
    const std::uint32_t total =
        walk(tag_.root, tag_.height - 1, nullptr, nullptr, true, seen, bufs, visit, tag_.height == 1 ? 1 : 0);
    if (total != tag_.count)
        damaged("tag " + tag_.name + " counts " + std::to_string(tag_.count) + " entries but holds " +
                std::to_string(total));
}

// Checks the subtree under pno and returns its number of entries. They must be at or above lo and
// below hi; a null bound sets no limit.
std::uint32_t Tree::walk(std::uint32_t pno, int level, const std::uint8_t *lo, const std::uint8_t *hi, bool isRoot,
                         std::vector<std::uint8_t> &seen, std::vector<std::uint8_t> &bufs, EntryVisitor *visit,
                         std::uint32_t inRow) {
    if (pno == 0 || pno >= seen.size())
        damaged("tag " + tag_.name + " refers to page " + std::to_string(pno) + ", beyond its " +
                std::to_string(seen.size()) + " pages");
    // Besides shared pages this catches a child that points back to an ancestor.
    if (seen[pno]) damaged("page " + std::to_string(pno) + " is used twice");
    seen[pno] = 1;
    const std::uint8_t *p = pager_.peek(pno, bufs.data() + std::size_t(level) * kPageSize, inRow);
    check(p, pno, level, isRoot && level == 0);
    const int n = static_cast<int>(countOf(p));
    const std::size_t stride = level == 0 ? es_ : rs_;
    // Each entry above the one before it, the first at or above `lo` and the last below `hi`:
    // in ascending order that puts every entry within the bounds.
    const std::uint8_t *const first = p + kPageEntries;
    bool inOrder = n == 0 || ((!lo || std::memcmp(first, lo, es_) >= 0) &&
                              (!hi || std::memcmp(first + std::size_t(n - 1) * stride, hi, es_) < 0));
    // Strictly ascending, so two equal entries also count as out of order.
    for (int i = 1; i < n && inOrder; ++i) {
        const std::uint8_t *e = first + std::size_t(i) * stride;
        inOrder = std::memcmp(e - stride, e, es_) < 0;
    }
    if (!inOrder) damaged("the keys of tag " + tag_.name + " are out of order in page " + std::to_string(pno));
    if (level == 0) {
        if (visit) {
            const std::size_t keyLen = es_ - 4;
            for (int i = 0; i < n; ++i) {
                const std::uint8_t *e = p + kPageEntries + std::size_t(i) * es_;
                // The visitor sees the key in place in the page and must copy whatever it wants to
                // keep after the call.
                visit->entry(std::string_view(reinterpret_cast<const char *>(e), keyLen), getRecno(e + keyLen));
            }
        }
        return static_cast<std::uint32_t>(n);
    }
    std::uint32_t total = 0;
    for (int c = 0; c <= n; ++c) {
        // Child c lies between separators c - 1 and c; the outermost children inherit this page's
        // own bounds.
        const std::uint8_t *clo = c == 0 ? lo : p + kPageEntries + std::size_t(c - 1) * rs_;
        const std::uint8_t *chi = c == n ? hi : p + kPageEntries + std::size_t(c) * rs_;
        // For leaves the last argument is the number of siblings still to read, this one included:
        // with 3 separators 4, 3, 2, 1. For branches it is 0.
        total += walk(childAt(p, c), level - 1, clo, chi, false, seen, bufs, visit,
                      level == 1 ? std::uint32_t(n - c + 1) : 0);
    }
    return total;
}

}  // namespace tarlo::dbf::index
