/*
 * Carries out the operations on a compound index file by wrapping work on the tag directory and
 * the trees in read or write scopes of one shared Pager. A change takes a WriteScope, finds its
 * tag, lets a Tree alter the pages and ends with commit(). Bulk builds take another path: KeyBatch
 * packs the keys, build() sorts them by eight-byte chunks, and SortedBatch unpacks them in order
 * for the tree. Deferred tags hold no entries until a build, so count() first runs the registered
 * builder, outside any scope.
 */
#include "NsxFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/dbf/DbfError.h"
#include "core/dbf/index/Pager.h"
#include "core/dbf/index/Tree.h"
#include "core/dbf/os/LargePages.h"

namespace tarlo::dbf::index {

using namespace format;

namespace {

PagerOptions pagerOptions(const OpenOptions &o) {
    PagerOptions p;
    p.password = o.password;
    p.exclusive = o.exclusive;
    p.readOnly = o.readOnly;
    p.syncWrites = o.syncWrites;
    p.cachePages = o.cachePages;
    return p;
}

[[noreturn]] void invalid(const Pager &p, const std::string &what) {
    throw DbfError(ErrorCode::InvalidArgument, "Index file " + p.path() + ": " + what);
}

// The reference points into the directory's tag vector, so it is good only until a tag is added or
// erased, and callers look it up inside their scope.
TagEntry &findOrThrow(Pager &p, std::string_view name) {
    TagEntry *t = p.findTag(name);
    if (!t) invalid(p, "there is no tag " + std::string(name));
    return *t;
}

void checkKeySize(const Pager &p, const TagEntry &t, std::size_t size) {
    if (size != t.keyLen)
        invalid(p, "a key of " + std::to_string(size) + " bytes does not fit tag " + t.name + ", whose keys are " +
                       std::to_string(t.keyLen) + " bytes long");
}

TagInfo infoOf(const TagEntry &t) {
    TagInfo i;
    i.name = t.name;
    i.expression = t.expression;
    i.forCondition = t.forCondition;
    i.keyType = static_cast<KeyType>(t.keyType);
    i.keyLength = t.keyLen;
    i.caseInsensitive = (t.options & kOptCaseInsensitive) != 0;
    i.unique = (t.options & kOptUnique) != 0;
    i.descending = (t.options & kOptDescending) != 0;
    i.custom = (t.options & kOptCustom) != 0;
    i.foldLetters = (t.options & kOptFoldLetters) != 0;
    i.deferred = (t.options & kOptDeferred) != 0;
    i.entryCount = t.count;
    return i;
}

// A batch keeps each entry packed: where its key's kept bytes lie (keptPart: the leading blanks
// and the kept length, two bytes each, little-endian), those bytes, then the big-endian record
// number. Keys of name fields are mostly padding, and number texts start with blanks; a build of
// several tags over a large table would otherwise hold, and first touch, every blank of every
// key. Every key has exactly one packed form, so packed entries are equal exactly when the
// entries are.
constexpr std::size_t kCountSize = 2;
// Ties the batch layout to the per-entry overhead that reserve() and packedSize() count on: two
// counts of two bytes and the record number.
static_assert(2 * kCountSize + kRecnoSize == kBatchEntryExtra);

// A view into the batch's bytes, owning nothing; it is valid while the batch's vector neither
// grows nor goes away.
struct Packed {
    std::size_t lead;  // blanks before the kept bytes
    const std::uint8_t *key;
    std::size_t kept;
    const std::uint8_t *recno;
};

std::size_t get16le(const std::uint8_t *p) { return std::size_t(p[0]) | std::size_t(p[1]) << 8; }

// For an entry with lead 2 and kept 2, say "AB" after two blanks, the bytes are 02 00 02 00 'A'
// 'B' and then the record number. The trailing blanks are not stored; the key length tells how
// many there were.
Packed packedAt(const std::uint8_t *data, std::uint64_t offset) {
    const std::uint8_t *p = data + offset;
    const std::size_t lead = get16le(p), kept = get16le(p + kCountSize);
    const std::uint8_t *key = p + 2 * kCountSize;
    return {lead, key, kept, key + kept};
}

std::size_t packedSize(const Packed &e) { return e.kept + kBatchEntryExtra; }

// The counts are compared first, so the memcmp of the keys never runs over different lengths.
bool samePacked(const Packed &a, const Packed &b) {
    return a.lead == b.lead && a.kept == b.kept && std::memcmp(a.key, b.key, a.kept) == 0 &&
           std::memcmp(a.recno, b.recno, kRecnoSize) == 0;
}

struct Sortable {
    std::uint64_t head;    // eight bytes of the entry from the current depth, big-endian
    std::uint64_t offset;  // of the packed entry in the batch
};

// Bytes [at, at + 8) of the whole entry (key padded with blanks, then the record number) as one
// integer that sorts as the bytes do (zeros past the end).
std::uint64_t chunkAt(const Packed &e, std::size_t keyLen, std::size_t at) {
    // Most windows lie inside one part of the entry: all blanks, or all kept key bytes.
    const std::size_t keptEnd = e.lead + e.kept;
    // With keyLen 20, lead 2 and kept 2, the window at 8 ends at 16 and is all blanks. The window
    // at 16 would reach 24, past the key, so it falls through to the loop below, which yields four
    // blanks followed by record number bytes.
    if (at + 8 <= e.lead || (at >= keptEnd && at + 8 <= keyLen)) return 0x2020202020202020u;
    if (at >= e.lead && at + 8 <= keptEnd) {
        std::uint64_t v;
        std::memcpy(&v, e.key + (at - e.lead), 8);
        // The first byte must become the most significant one, or integer order would differ from
        // byte order.
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v;
    }
    // A window that crosses a boundary between blanks, kept bytes, padding and record number is
    // put together byte by byte.
    std::uint64_t v = 0;
    for (std::size_t b = at; b < at + 8; ++b) {
        const std::uint8_t c = b < e.lead                ? std::uint8_t(' ')
                               : b < e.lead + e.kept     ? e.key[b - e.lead]
                               : b < keyLen              ? std::uint8_t(' ')
                               : b < keyLen + kRecnoSize ? e.recno[b - keyLen]
                                                         : std::uint8_t(0);
        v = (v << 8) | c;
    }
    return v;
}

// On entry each head must hold the chunk at `depth`, and the entries of the range must agree on
// all bytes before it. On return the range is in order of key, then record number, because the
// big-endian number is compared as the entry's last bytes.
void sortEntries(Sortable *begin, Sortable *end, const std::uint8_t *data, std::size_t keyLen, std::size_t depth) {
    const std::size_t es = keyLen + kRecnoSize;
    for (;;) {
        std::sort(begin, end, [](const Sortable &a, const Sortable &b) { return a.head < b.head; });
        // The chunks have now covered the whole entry, so heads that are still equal belong to
        // identical entries. They stay side by side, which the duplicate check in build() relies
        // on.
        if (depth + 8 >= es) return;
        const std::size_t next = depth + 8;
        // Runs that agree so far go round again on their next eight bytes; the longest run last,
        // in this loop, so that the recursion stays shallow.
        Sortable *longest = nullptr, *longestEnd = nullptr;
        for (Sortable *run = begin; run != end;) {
            Sortable *runEnd = run + 1;
            while (runEnd != end && runEnd->head == run->head) ++runEnd;
            // A run of one is already in its final place and its bytes need no further reading.
            if (runEnd - run > 1) {
                for (Sortable *x = run; x != runEnd; ++x) x->head = chunkAt(packedAt(data, x->offset), keyLen, next);
                // A run handed to the recursion is never longer than another run of the same
                // range, so it holds at most half the range. A million entries therefore nest
                // about twenty calls deep at most, however long the keys are.
                if (!longest || runEnd - run > longestEnd - longest) {
                    if (longest) sortEntries(longest, longestEnd, data, keyLen, next);
                    longest = run;
                    longestEnd = runEnd;
                } else {
                    sortEntries(run, runEnd, data, keyLen, next);
                }
            }
            run = runEnd;
        }
        if (!longest) return;
        begin = longest;
        end = longestEnd;
        depth = next;
    }
}

// Sorted packed entries, unpacked one at a time as the tree's pages are filled.
class SortedBatch final : public Tree::Entries {
public:
    // Both the bytes and the order are borrowed, so they must outlive this object; build() keeps
    // them as its parameter and local for the whole call.
    SortedBatch(const std::uint8_t *data, const std::vector<Sortable> &order, std::size_t keyLen)
        : data_(data), order_(order), keyLen_(keyLen) {}
    // `out` needs room for keyLen_ + kRecnoSize bytes. Blanks go in first and the kept bytes over
    // them, which restores the leading blanks and the padding in one step.
    void copy(std::size_t j, std::uint8_t *out) const override {
        const Packed e = packedAt(data_, order_[j].offset);
        std::memset(out, ' ', keyLen_);
        std::memcpy(out + e.lead, e.key, e.kept);
        std::memcpy(out + keyLen_, e.recno, kRecnoSize);
    }

private:
    const std::uint8_t *data_;
    const std::vector<Sortable> &order_;
    std::size_t keyLen_;
};

// `out` must have room for the key and the record number; callers check the key's size before they
// come here.
void makeEntry(std::uint8_t *out, std::string_view key, std::uint32_t recno) {
    std::memcpy(out, key.data(), key.size());
    putRecno(out + key.size(), recno);
}

}  // namespace

// ---- KeyBatch

KeyBatch::KeyBatch(int keyLength) : keyLength_(keyLength) {
    // The upper limit of 1024 also keeps the lead and kept counts of a packed entry within their
    // two bytes.
    if (keyLength <= 0 || keyLength > NsxFile::maxKeyLength())
        throw DbfError(ErrorCode::InvalidArgument,
                       "An index key of " + std::to_string(keyLength) + " bytes is not possible");
}

// Room for the longest keys; only what the keys fill is ever touched, a large page at a time.
void KeyBatch::reserve(std::size_t count) {
    data_.reserve(count * (std::size_t(keyLength_) + kBatchEntryExtra));
    // Runs after reserve(), when the buffer has its address but add() has not yet filled it.
    os::preferLargePages(data_.data(), data_.capacity());
}

void KeyBatch::add(std::string_view key, std::uint32_t recno) {
    if (key.size() != std::size_t(keyLength_))
        throw DbfError(ErrorCode::InvalidArgument, "A key of " + std::to_string(key.size()) +
                                                       " bytes does not fit an index whose keys are " +
                                                       std::to_string(keyLength_) + " bytes long");
    const KeptPart part = keptPart(key);
    // Appended piece by piece: growing the vector by resize() would clear every byte first.
    std::uint8_t head[2 * kCountSize] = {
        static_cast<std::uint8_t>(part.lead & 0xFF), static_cast<std::uint8_t>(part.lead >> 8),
        static_cast<std::uint8_t>(part.length & 0xFF), static_cast<std::uint8_t>(part.length >> 8)};
    // Big-endian, so that comparing bytes orders the entries of equal keys by record number.
    std::uint8_t tail[kRecnoSize];
    putRecno(tail, recno);
    const auto *kept = reinterpret_cast<const std::uint8_t *>(key.data()) + part.lead;
    data_.insert(data_.end(), head, head + sizeof head);
    data_.insert(data_.end(), kept, kept + part.length);
    data_.insert(data_.end(), tail, tail + sizeof tail);
    ++count_;
}

// ---- NsxFile

NsxFile::NsxFile(std::unique_ptr<Pager> pager) : pager_(std::move(pager)) {}

// An exception must not leave a destructor, so a failed close is swallowed.
NsxFile::~NsxFile() {
    try {
        pager_->close();
    } catch (...) {
        // Nothing can report here; close() is the place to see the error.
    }
}

std::unique_ptr<NsxFile> NsxFile::create(const std::string &path, const OpenOptions &options) {
    if (options.readOnly)
        throw DbfError(ErrorCode::InvalidArgument, "Index file " + path + " cannot be created read-only");
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<NsxFile>(new NsxFile(Pager::create(os::resolveForCreate(path), pagerOptions(options))));
}

std::unique_ptr<NsxFile> NsxFile::open(const std::string &path, const OpenOptions &options) {
    std::optional<std::string> resolved = os::resolveExisting(path);
    if (!resolved) throw DbfError(ErrorCode::NotFound, "Index file " + path + " does not exist");
    return std::unique_ptr<NsxFile>(new NsxFile(Pager::open(*resolved, pagerOptions(options))));
}

const std::string &NsxFile::path() const { return pager_->path(); }
bool NsxFile::isEncrypted() const { return pager_->encrypted(); }
bool NsxFile::isExclusive() const { return pager_->exclusive(); }

// The entries are copied while the scope is held, so the result stays usable after the scope has
// ended.
std::vector<TagInfo> NsxFile::tags() {
    ReadScope scope(*pager_);
    std::vector<TagInfo> out;
    for (const TagEntry &t : pager_->dir().tags) out.push_back(infoOf(t));
    return out;
}

std::optional<TagInfo> NsxFile::tag(std::string_view name) {
    ReadScope scope(*pager_);
    if (const TagEntry *t = pager_->findTag(name)) return infoOf(*t);
    return std::nullopt;
}

std::string NsxFile::activeTag() {
    ReadScope scope(*pager_);
    const Directory &d = pager_->dir();
    // `active` is a position in the tag vector, not a name; kNoActiveTag stands for none and must
    // not be used as an index.
    return d.active == kNoActiveTag ? std::string() : d.tags[d.active].name;
}

void NsxFile::setActiveTag(std::string_view name) {
    WriteScope scope(*pager_);
    Directory &d = pager_->dir();
    std::uint16_t active = kNoActiveTag;
    // The tags lie in one vector, so the distance from its start is the tag's position. An unknown
    // name throws here, before anything is changed.
    if (!name.empty()) active = static_cast<std::uint16_t>(&findOrThrow(*pager_, name) - d.tags.data());
    if (active != d.active) {
        d.active = active;
        pager_->touch();
    }
    scope.commit();
}

void NsxFile::addTag(const TagSpec &spec) {
    Pager &p = *pager_;
    const std::string &name = spec.name;
    if (name.empty() || name.size() > kMaxTagName || !std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }))
        invalid(p, "\"" + name + "\" is not a tag name (1 to 10 letters, digits or underscores)");
    const char type = static_cast<char>(spec.keyType);
    if (std::string_view("CNDL").find(type) == std::string_view::npos)
        invalid(p, "tag " + name + " has an unknown key type");
    // Numeric and date keys are 8 bytes and logical keys 1; the 0 for character keys means that
    // any length within the limits will do.
    const int fixed = type == 'N' || type == 'D' ? 8 : type == 'L' ? 1 : 0;
    if (spec.keyLength <= 0 || spec.keyLength > maxKeyLength() || (fixed && spec.keyLength != fixed))
        invalid(p, "tag " + name + " cannot have keys of " + std::to_string(spec.keyLength) + " bytes");
    if (spec.expression.size() > kMaxExpression || spec.forCondition.size() > kMaxExpression)
        invalid(p, "the expressions of tag " + name + " are too long");

    // What the spec alone can decide was checked above without a lock. The checks below depend on
    // the directory, and the lock keeps other processes from changing it between check and update.
    WriteScope scope(p);
    Directory &d = p.dir();
    if (p.findTag(name)) invalid(p, "tag " + name + " exists already");
    TagEntry t;
    t.name = name;
    t.keyType = type;
    t.options =
        static_cast<std::uint8_t>((spec.caseInsensitive ? kOptCaseInsensitive : 0) | (spec.unique ? kOptUnique : 0) |
                                  (spec.descending ? kOptDescending : 0) | (spec.custom ? kOptCustom : 0) |
                                  (spec.foldLetters ? kOptFoldLetters : 0) | (spec.deferred ? kOptDeferred : 0));
    t.keyLen = static_cast<std::uint16_t>(spec.keyLength);
    t.expression = spec.expression;
    t.forCondition = spec.forCondition;
    // Positions must stay below kNoActiveTag, since `active` stores either a position or that
    // value. The second test keeps the encoded directory, with the new tag and its texts, within
    // capacity.
    if (d.tags.size() >= kNoActiveTag ||
        d.encodedSize() + kTagFixedSize + t.expression.size() + t.forCondition.size() > Directory::capacity())
        invalid(p, "there is no room for tag " + name);
    // The new tag goes last, so the positions of the others, and with them `active`, stay right.
    // From here on the code uses d.tags.back(), because t has been moved from.
    d.tags.push_back(std::move(t));
    // A deferred tag gets a serial and a directory entry, but no tree is created for it yet.
    if (spec.deferred) {
        d.tags.back().serial = d.nextSerial++;
        p.touch();
    } else {
        Tree(p, d.tags.back()).create();
    }
    scope.commit();
}

void NsxFile::dropTag(std::string_view name) {
    WriteScope scope(*pager_);
    Directory &d = pager_->dir();
    TagEntry &t = findOrThrow(*pager_, name);
    // Taken before the erase, which leaves t referring to a different tag or to none.
    const std::size_t idx = static_cast<std::size_t>(&t - d.tags.data());
    // The tree has to go first, while its directory entry still exists.
    Tree(*pager_, t).destroy();
    d.tags.erase(d.tags.begin() + static_cast<std::ptrdiff_t>(idx));
    // Erasing moves the later tags down by one. With tags A, B, C and C active at 2, dropping B at
    // 1 makes `active` 1, which is still C; dropping C itself leaves no active tag.
    if (d.active == idx)
        d.active = kNoActiveTag;
    else if (d.active != kNoActiveTag && d.active > idx)
        --d.active;
    pager_->touch();
    scope.commit();
}

namespace {

// A tag that is built (or emptied) is no longer deferred; the directory is written with the tree.
void markBuilt(Pager &p, TagEntry &t) {
    if (!(t.options & kOptDeferred)) return;
    t.options = static_cast<std::uint8_t>(t.options & ~kOptDeferred);
    p.touch();
}

bool isDeferred(const TagEntry &t) { return (t.options & kOptDeferred) != 0; }

}  // namespace

void NsxFile::clearTag(std::string_view name) {
    WriteScope scope(*pager_);
    TagEntry &t = findOrThrow(*pager_, name);
    Tree(*pager_, t).clear();
    // Clearing counts as building: without this the next read would call the builder and fill the
    // tag again.
    markBuilt(*pager_, t);
    scope.commit();
}

// Sorting and the duplicate check run before the write lock is taken, so other users of the file
// do not wait for them.
void NsxFile::build(std::string_view name, KeyBatch keys) {
    const std::size_t keyLen = std::size_t(keys.keyLength_);
    const std::uint8_t *data = keys.data_.data();
    // Whole entries sorted eight bytes at a time: the items of a run that agree on the bytes
    // sorted so far are sorted again on their next eight bytes, so every comparison is of two
    // integers held in the sorted array and each entry's bytes are read once per round.
    std::vector<Sortable> order;
    order.reserve(keys.count_);
    // Has to come between reserve() and resize(): resize() writes every element and so touches the
    // memory.
    os::preferLargePages(order.data(), order.capacity() * sizeof(Sortable));
    order.resize(keys.count_);
    // Packed entries differ in length, so an entry's offset is found only by walking from the
    // start and adding up the sizes.
    for (std::uint64_t i = 0, offset = 0; i < order.size(); ++i) {
        const Packed e = packedAt(data, offset);
        order[i] = {chunkAt(e, keyLen, 0), offset};
        offset += packedSize(e);
    }
    sortEntries(order.data(), order.data() + order.size(), data, keyLen, 0);
    // Equal entries are neighbours after the sort, so comparing each one with its predecessor
    // finds every repeated pair. The same key with different record numbers passes.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const Packed e = packedAt(data, order[i].offset);
        if (samePacked(packedAt(data, order[i - 1].offset), e))
            invalid(*pager_, "record " + std::to_string(getRecno(e.recno)) +
                                 " was given twice with the same key for tag " + std::string(name));
    }

    WriteScope scope(*pager_);
    TagEntry &t = findOrThrow(*pager_, name);
    // The tag's key length is known only now, under the lock; a batch made for another length is
    // refused before the tree is touched.
    checkKeySize(*pager_, t, keyLen);
    Tree(*pager_, t).build(SortedBatch(data, order, keyLen), order.size());
    markBuilt(*pager_, t);
    scope.commit();
}

bool NsxFile::insert(std::string_view tag, std::string_view key, std::uint32_t recno) {
    WriteScope scope(*pager_);
    TagEntry &t = findOrThrow(*pager_, tag);
    // Checked for deferred tags too, so a key of the wrong size is reported whether or not the tag
    // is built.
    checkKeySize(*pager_, t, key.size());
    // A deferred tag is built from the records as they are when it is first read.
    if (isDeferred(t)) {
        scope.commit();
        return true;
    }
    std::uint8_t entry[kMaxKeyLength + kRecnoSize];
    // The key's full length is copied into the stack buffer, so the size check above has to come
    // first.
    makeEntry(entry, key, recno);
    const bool done = Tree(*pager_, t).insert(entry);
    scope.commit();
    return done;
}

bool NsxFile::remove(std::string_view tag, std::string_view key, std::uint32_t recno) {
    WriteScope scope(*pager_);
    TagEntry &t = findOrThrow(*pager_, tag);
    checkKeySize(*pager_, t, key.size());
    // A deferred tag is built from the records as they are when it is first read.
    if (isDeferred(t)) {
        scope.commit();
        return true;
    }
    std::uint8_t entry[kMaxKeyLength + kRecnoSize];
    makeEntry(entry, key, recno);
    // The entry is key and record number together, so other records with the same key are left
    // alone.
    const bool done = Tree(*pager_, t).remove(entry);
    scope.commit();
    return done;
}

std::uint32_t NsxFile::count(std::string_view tag) {
    // Comes before the read scope, because building needs the write lock and must not run inside a
    // scope of this file.
    buildIfDeferred(tag);
    ReadScope scope(*pager_);
    return findOrThrow(*pager_, tag).count;
}

void NsxFile::verify(std::string_view tag) {
    ReadScope scope(*pager_);
    // One mark per page of the file, fresh for each call, since only a single tree is checked
    // here.
    std::vector<std::uint8_t> seen(pager_->dir().pageCount);
    Tree(*pager_, findOrThrow(*pager_, tag)).verify(seen);
}

void NsxFile::verify(std::string_view tag, EntryVisitor &visit) {
    ReadScope scope(*pager_);
    std::vector<std::uint8_t> seen(pager_->dir().pageCount);
    Tree(*pager_, findOrThrow(*pager_, tag)).verify(seen, &visit);
}

void NsxFile::verify() { verify(std::function<EntryVisitor *(std::string_view)>()); }

// The trees and then the free list share one set of marks, so that the last loop can find pages
// that neither of them reached. The read scope covers the whole check, which keeps the directory
// and the pages consistent with each other.
void NsxFile::verify(const std::function<EntryVisitor *(std::string_view tag)> &visitorOf) {
    ReadScope scope(*pager_);
    Directory &d = pager_->dir();
    std::vector<std::uint8_t> seen(d.pageCount);
    for (TagEntry &t : d.tags) Tree(*pager_, t).verify(seen, visitorOf ? visitorOf(t.name) : nullptr);
    std::vector<std::uint8_t> buf(kPageSize);
    std::uint32_t freeCount = 0;
    for (std::uint32_t pno = d.freeHead; pno != 0;) {
        // The range test comes first because it protects the index into `seen`. The second test
        // catches a free page that a tree also uses, and it ends loops: in a list 5, 7, 5 the
        // second visit to 5 fails instead of running forever.
        if (pno >= d.pageCount || seen[pno])
            pager_->damaged("its free page list is broken at page " + std::to_string(pno));
        seen[pno] = 1;
        const std::uint8_t *p = pager_->peek(pno, buf.data());
        if (p[kPageKind] != kKindFree)
            pager_->damaged("page " + std::to_string(pno) + " is on the free page list but in use");
        ++freeCount;
        pno = get32(p + kPageLink);
    }
    if (freeCount != d.freeCount)
        pager_->damaged("its free page list holds " + std::to_string(freeCount) + " pages where " +
                        std::to_string(d.freeCount) + " are counted");
    // Page 0 is left out: it belongs to no tag, and as a link it marks the end of the free list.
    for (std::uint32_t pno = 1; pno < d.pageCount; ++pno)
        if (!seen[pno]) pager_->damaged("page " + std::to_string(pno) + " belongs to no tag and is not free");
}

NsxFile::ReadGuard NsxFile::readGuard() {
    // Runs before the guard exists, so if it throws, no endRead() follows for a read that never
    // began.
    pager_->beginRead();
    return ReadGuard(pager_.get());
}

NsxFile::ReadGuard NsxFile::batchGuard() {
    pager_->beginRead(true);
    return ReadGuard(pager_.get());
}

NsxFile::WriteGuard NsxFile::writeGuard() {
    pager_->beginWrite();
    return WriteGuard(pager_.get());
}

// The source is emptied so that only one of the two guards ends the read.
NsxFile::ReadGuard::ReadGuard(ReadGuard &&other) noexcept : pager_(other.pager_) { other.pager_ = nullptr; }

NsxFile::ReadGuard::~ReadGuard() {
    if (pager_) pager_->endRead();
}

NsxFile::WriteGuard::WriteGuard(WriteGuard &&other) noexcept : pager_(other.pager_) { other.pager_ = nullptr; }

NsxFile::WriteGuard::~WriteGuard() {
    if (pager_) {
        try {
            // Reached only without a commit; `false` drops the changes made under the guard.
            pager_->endWrite(false);
        } catch (...) {}
    }
}

void NsxFile::WriteGuard::commit() {
    // A guard that was moved from is empty as well and ends up here too.
    if (!pager_) throw DbfError(ErrorCode::State, "An index update was committed twice");
    Pager *p = pager_;
    // Cleared before endWrite(), so that if writing throws, the destructor does not end the same
    // update a second time.
    pager_ = nullptr;
    p->endWrite(true);
}

void NsxFile::setTagBuilder(std::function<void(std::string_view tag)> build) { builder_ = std::move(build); }

// Returns at once for a tag that is already built. Otherwise the first scope must end before the
// builder runs, since the builder has to change this file.
void NsxFile::buildIfDeferred(std::string_view tag) {
    std::string name;
    {
        ReadScope scope(*pager_);
        const TagEntry &t = findOrThrow(*pager_, tag);
        if (!isDeferred(t)) return;
        // Copied, because the reference into the directory must not be used once the scope has
        // ended.
        name = t.name;
    }
    // Never an empty answer for a tag that only waits to be built.
    if (!builder_)
        throw DbfError(ErrorCode::State, "Index file " + path() + ": tag " + name +
                                             " is not built yet, and nothing that has it open can build it");
    builder_(name);
    ReadScope scope(*pager_);
    // The tag is looked up again rather than trusting the builder's return: one that came back
    // without building gives an error, not a count of zero.
    if (isDeferred(findOrThrow(*pager_, name)))
        throw DbfError(ErrorCode::State, "Index file " + path() + ": tag " + name + " could not be built");
}

void NsxFile::flush() { pager_->flush(true); }

void NsxFile::setDeferred(bool deferred) {
    // Ignored without an error when the file is shared, where other processes must see each
    // committed update.
    if (pager_->exclusive()) pager_->setDeferred(deferred);
}

void NsxFile::close() { pager_->close(); }

}  // namespace tarlo::dbf::index
