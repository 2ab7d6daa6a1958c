/*
 * Reads, caches, locks and writes the pages of one index file. Reads run between beginRead() and
 * endRead(), updates between beginWrite() and endWrite(); both nest by depth counters, and only
 * the outermost call locks, commits or trims. The header's change counter ties the cache to the
 * file: an equal counter means the cached pages are current, another one empties the cache. In
 * shared use a failed update is undone by reloading from the file, in exclusive use by a journal
 * of page images, since changes may not have reached the file yet. Closing can leave clean pages
 * to the process for the next open.
 */
#include "Pager.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "core/dbf/DbfError.h"
#include "core/dbf/Text.h"
#include "core/dbf/index/Crc32c.h"
#include "core/dbf/os/LocalFileSystem.h"

namespace tarlo::dbf::index {

using namespace format;

namespace {

constexpr int kLockTimeoutMs = 30000;
constexpr std::size_t kDirSize = kPageSize - kPlainSize;
// 32 pages of 8 KiB make ioBuf_ 256 KiB, the most that writeFrames() hands to the file at a time.
constexpr std::size_t kWriteChunkPages = 32;
constexpr std::size_t kMaxSpareFrames = 64;
// 64 MiB of 8 KiB pages, which is 8192 pages.
constexpr std::size_t kMaxGrownCachePages = (64u << 20) / kPageSize;

// Leaves out the first four bytes, where the checksum itself is stored.
std::uint32_t pageCrc(const std::uint8_t *page) { return crc32c(page + 4, kPageSize - 4); }

// ---- kept pages
//
// Pages a closed open of an index file leaves for the next open of the same file in this process,
// decrypted and verified as they were read. The next open takes them only when the file is the
// same file (device and inode), with the same size and change times, and its header page holds
// the same bytes (change counter, salt, directory) as when the pages were last known to be current.
// Every change by any program gives the file a new change time, unless it falls in the same tick
// of the system clock as the change before it: pages are kept only when the file had not changed
// since before the tick in which it was stamped (settled), and only on file systems whose times
// the system keeps itself, to the tick or finer.

constexpr std::size_t kKeptPagesMax = (16u << 20) / kPageSize;

// Owns its frames through plain pointers: whoever takes an entry out must pass them on to a pager
// or free them.
struct KeptFile {
    Pager::FileState state;
    std::vector<std::uint8_t> header;  // the header page as it lies in the file
    std::vector<Pager::Frame *> frames;  // most recently used first
    std::uint64_t lastUse = 0;
};

// Shared by all pagers of the process, so every access to files, pages and clock holds the mutex.
// pages is the sum of the frame counts of all entries and must change together with files.
struct KeptPages {
    std::mutex mutex;
    std::vector<KeptFile> files;
    std::size_t pages = 0;
    std::uint64_t clock = 0;

    // Takes out the entry of the file (dev, ino) if there is one.
    std::optional<KeptFile> take(std::uint64_t dev, std::uint64_t ino) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i].state.dev != dev || files[i].state.ino != ino) continue;
            KeptFile f = std::move(files[i]);
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
            pages -= f.frames.size();
            return f;
        }
        return std::nullopt;
    }
};

// Never destroyed, like the process's mappings: opens that close after main returns still keep.
KeptPages &keptPages() {
    static KeptPages *k = new KeptPages;
    return *k;
}

void freeFrames(std::vector<Pager::Frame *> &frames) {
    for (Pager::Frame *f : frames) delete f;
    frames.clear();
}

// Lets go of whatever the process keeps of the file (dev, ino).
void forgetKept(std::uint64_t dev, std::uint64_t ino) {
    KeptPages &k = keptPages();
    // The entry is moved out under the mutex and its frames are freed after it is released, so
    // other opens do not wait for up to 2048 deletions.
    std::optional<KeptFile> gone;
    {
        std::lock_guard<std::mutex> guard(k.mutex);
        gone = k.take(dev, ino);
    }
    if (gone) freeFrames(gone->frames);
}

}  // namespace

// The clock is read before the file's times: a change after this call gets a time at or after
// that reading, so it shows if the file's last change lies before it. A file system that keeps
// whole seconds (times without a fraction) must have changed two seconds before.
Pager::FileState Pager::stateNow() const {
    FileState s;
    // The coarse clock is the one the kernel commonly stamps files with, so both sides of the
    // comparison below advance in the same ticks.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    struct stat st;
    if (::fstat(file_.fd(), &st) != 0) return s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    // A time that is a whole number of milliseconds is treated as coming from a coarse file
    // system. A change stamped 10.000 s then counts as settled only after 12.000 s, while one
    // stamped 10.003217 s is settled as soon as the clock has passed it.
    const bool fine = st.st_ctim.tv_nsec % 1000000 != 0 || st.st_mtim.tv_nsec % 1000000 != 0;
    const std::int64_t nowNs = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    s.settled = std::max(s.ctimeNs, s.mtimeNs) + (fine ? 0 : 2000000000) < nowNs;
    s.local = os::onLocalFileSystem(file_.fd());
    return s;
}

// At open, with the header page as read from the file and the file's state read with it.
void Pager::adoptKept(const std::uint8_t *rawHeader, const FileState &state) {
    KeptPages &k = keptPages();
    std::optional<KeptFile> kept;
    {
        std::lock_guard<std::mutex> guard(k.mutex);
        // Taking the entry out makes this pager the sole owner of the frames; a second open of the
        // same file at this time finds nothing and reads for itself.
        kept = k.take(state.dev, state.ino);
    }
    if (!kept) return;
    if (!(kept->state == state) || !state.settled || std::memcmp(kept->header.data(), rawHeader, kPageSize) != 0) {
        freeFrames(kept->frames);
        return;
    }
    // The list is most recent first and pushFront() puts each frame ahead of the others, so going
    // backwards restores the order: from A, B, C it pushes C, then B, then A.
    for (auto it = kept->frames.rbegin(); it != kept->frames.rend(); ++it) {
        Frame *f = *it;
        // Page 0 is the header and never lives in the cache. A frame that is out of range or
        // already present is freed here, since nothing else would own it.
        if (f->pno == 0 || f->pno >= dir_.pageCount || !frames_.emplace(f->pno, f).second) {
            delete f;
            continue;
        }
        pushFront(f);
    }
    kept->frames.clear();
}

// At close, after the last write: leaves the cache to the next open if nothing changed the file
// since the cache was last known to match it.
void Pager::keepPages() {
    // Any write through this pager clears knownValid_, so after its own writes it keeps nothing
    // until a refresh has loaded the header again.
    if (!knownValid_ || !known_.settled || !known_.local || !dirLoaded_ || frames_.empty()) return;
    if (!(stateNow() == known_)) return;
    KeptFile kf;
    kf.state = known_;
    kf.header.resize(kPageSize);
    // Rebuilds the header as it lies in the file, encryption included, because adoptKept()
    // compares it byte for byte with what the next open reads.
    encodeHeader(kf.header.data());
    // All frames are checked before the first one is moved, so that giving up here leaves the
    // cache whole.
    for (Frame *f = lru_.next; f != &lru_; f = f->next)
        if (f->dirty) return;
    for (Frame *f = lru_.next; f != &lru_ && kf.frames.size() < kKeptPagesMax;) {
        Frame *next = f->next;
        unlink(f);
        frames_.erase(f->pno);
        kf.frames.push_back(f);
        f = next;
    }
    KeptPages &k = keptPages();
    std::vector<KeptFile> gone;
    {
        std::lock_guard<std::mutex> guard(k.mutex);
        if (std::optional<KeptFile> old = k.take(kf.state.dev, kf.state.ino)) gone.push_back(std::move(*old));
        kf.lastUse = ++k.clock;
        k.pages += kf.frames.size();
        k.files.push_back(std::move(kf));
        // The entry just added has the highest lastUse and at most kKeptPagesMax frames, so older
        // files go first and the loop ends at the latest when it stands alone.
        while (k.pages > kKeptPagesMax) {
            auto oldest = std::min_element(k.files.begin(), k.files.end(),
                                           [](const KeptFile &a, const KeptFile &b) { return a.lastUse < b.lastUse; });
            k.pages -= oldest->frames.size();
            gone.push_back(std::move(*oldest));
            k.files.erase(oldest);
        }
    }
    for (KeptFile &f : gone) freeFrames(f.frames);
}

// Counts the tag entries only, without the 148 bytes before them. A tag with the expression NAME
// and no for-condition takes 32 + 4 = 36 bytes.
std::size_t Directory::encodedSize() const {
    std::size_t n = 0;
    for (const TagEntry &t : tags) n += kTagFixedSize + t.expression.size() + t.forCondition.size();
    return n;
}

// ---- opening

Pager::Pager(os::File file, const PagerOptions &options) : file_(std::move(file)), options_(options) {
    // lru_ is the sentinel of a circular list: lru_.next is the most recently used frame,
    // lru_.prev the least, and a list that points to itself is empty.
    lru_.prev = lru_.next = &lru_;
    options_.cachePages = std::max<std::size_t>(options_.cachePages, 16);
    ioBuf_.resize(kPageSize * kWriteChunkPages);
}

// Writes nothing: changes still held in dirty frames reach the file only through close(), flush()
// or setDeferred(false). Exceptions are swallowed because a destructor must not throw.
Pager::~Pager() {
    if (locked_) {
        try {
            unlock();
        } catch (...) {}
    }
    for (auto &entry : frames_) delete entry.second;
    for (Frame *f : spare_) delete f;
}

std::unique_ptr<Pager> Pager::create(const std::string &path, const PagerOptions &options) {
    std::unique_ptr<Pager> p(new Pager(os::File::create(path), options));
    if (!options.password.empty()) {
        p->salt_ = os::Cipher::randomSalt();
        p->cipher_ = os::Cipher::forPassword(options.password, p->salt_);
        p->keyCheck_ = p->cipher_->keyCheck();
    }
    p->counter_ = 1;
    p->dirLoaded_ = true;
    const FileState state = p->stateNow();
    // A new file can receive the inode number of a deleted one, so pages kept under that number
    // must not outlive this point.
    forgetKept(state.dev, state.ino);
    p->writeHeader();
    if (options.syncWrites) p->file_.sync();
    return p;
}

std::unique_ptr<Pager> Pager::open(const std::string &path, const PagerOptions &options) {
    os::File file = os::File::open(path, options.readOnly ? os::Access::ReadOnly : os::Access::ReadWrite);
    std::unique_ptr<Pager> p(new Pager(std::move(file), options));
    // The shared lock keeps a commit from running between the reads below. If one of them throws,
    // the destructor releases it.
    if (!options.exclusive) p->lock(os::LockKind::Shared);
    std::vector<std::uint8_t> page(kPageSize), raw(kPageSize);
    p->readHeaderPage(page.data());
    const FileState state = p->stateNow();
    // loadHeader() decrypts its buffer in place, while adoptKept() needs the bytes as they lie in
    // the file.
    std::memcpy(raw.data(), page.data(), kPageSize);
    p->loadHeader(page.data());
    p->counter_ = get64(page.data() + kHdrCounter);
    // A longer file is accepted, since pageCount alone bounds the pages in use.
    if (p->file_.size() < std::uint64_t(p->dir_.pageCount) * kPageSize)
        p->damaged("it is shorter than the " + std::to_string(p->dir_.pageCount) + " pages its header counts");
    // Only now that the password has proved itself against the header.
    p->adoptKept(raw.data(), state);
    p->known_ = state;
    p->knownValid_ = state.dev != 0 || state.ino != 0;
    if (!options.exclusive) p->unlock();
    return p;
}

// ---- header

void Pager::readHeaderPage(std::uint8_t *page) {
    if (file_.readAt(page, kPageSize, 0) < kPageSize) damaged("it is too short to be an index file");
}

// Looks only at the first 128 bytes, so refresh() can call it without reading the whole page. The
// magic comes first, so that a foreign file is reported as such and not as a bad checksum.
void Pager::checkPlain(const std::uint8_t *page) const {
    if (std::memcmp(page, kMagic, sizeof kMagic) != 0) damaged("it is not an index file of this system");
    if (crc32c(page, kHdrPlainCrc) != get32(page + kHdrPlainCrc)) damaged("its header has a bad checksum");
    if (get16(page + kHdrVersion) != kVersion)
        damaged("its format version " + std::to_string(get16(page + kHdrVersion)) + " is not supported");
    if (get32(page + kHdrPageSize) != kPageSize)
        damaged("its page size " + std::to_string(get32(page + kHdrPageSize)) + " is not supported");
}

// Decrypts the directory inside the caller's buffer, then parses it into a local Directory that
// replaces dir_ only after every check has passed.
void Pager::loadHeader(std::uint8_t *page) {
    checkPlain(page);
    const bool enc = (get16(page + kHdrFlags) & kFlagEncrypted) != 0;
    if (!enc) {
        // A plain file stays plain whatever password the table was opened with.
        cipher_.reset();
        salt_ = {};
        keyCheck_ = {};
    } else {
        if (options_.password.empty())
            throw DbfError(ErrorCode::WrongPassword, "Index file " + path() + " is encrypted and needs a password");
        os::Cipher::Salt salt;
        os::Cipher::Check check;
        std::memcpy(salt.data(), page + kHdrSalt, salt.size());
        std::memcpy(check.data(), page + kHdrKeyCheck, check.size());
        // A key is derived from the password only when there is no cipher yet or the salt has
        // changed, so an ordinary refresh reuses the cipher it has.
        if (!cipher_ || salt != salt_) {
            auto cipher = os::Cipher::forPassword(options_.password, salt);
            if (cipher->keyCheck() != check)
                throw DbfError(ErrorCode::WrongPassword, "The password for index file " + path() + " is wrong");
            cipher_ = std::move(cipher);
            salt_ = salt;
            keyCheck_ = check;
        } else if (check != keyCheck_) {
            throw DbfError(ErrorCode::WrongPassword, "The password for index file " + path() + " is wrong");
        }
        cipher_->decrypt(0, page + kPlainSize, kDirSize);
    }
    // Covers bytes 128 to 8187 of the plain text, so it has to follow the decryption.
    if (crc32c(page + kPlainSize, kDirSize - 4) != get32(page + kDirCrc))
        damaged("its tag directory has a bad checksum");

    Directory d;
    d.pageCount = get32(page + kDirPageCount);
    d.freeHead = get32(page + kDirFreeHead);
    d.freeCount = get32(page + kDirFreeCount);
    d.active = get16(page + kDirActive);
    d.nextSerial = get32(page + kDirNextSerial);
    const std::size_t tagCount = get16(page + kDirTagCount);
    if (d.pageCount == 0) damaged("its header counts no pages");
    // A head of 0 means no free pages and passes, because pageCount is at least 1 by now.
    if (d.freeHead >= d.pageCount)
        damaged("its free page list starts at page " + std::to_string(d.freeHead) + ", beyond its " +
                std::to_string(d.pageCount) + " pages");
    // Entries have no fixed size, so each one's end gives the next one's start: a first tag with a
    // 4-byte expression and no condition fills 148 to 183, and the second starts at 184.
    std::size_t off = kDirTags;
    for (std::size_t i = 0; i < tagCount; ++i) {
        const std::string which = "tag " + std::to_string(i + 1);
        if (off + kTagFixedSize > kDirCrc) damaged("its tag directory runs past the header page");
        const std::uint8_t *e = page + off;
        TagEntry t;
        // A name of the full 10 bytes has no closing NUL, so the length must be bounded.
        t.name.assign(reinterpret_cast<const char *>(e), strnlen(reinterpret_cast<const char *>(e), kMaxTagName));
        t.keyType = static_cast<char>(e[10]);
        t.options = e[11];
        t.keyLen = get16(e + 12);
        t.height = get16(e + 14);
        t.root = get32(e + 16);
        t.count = get32(e + 20);
        t.serial = get32(e + 24);
        const std::size_t exprLen = get16(e + 28);
        const std::size_t forLen = get16(e + 30);
        if (t.name.empty()) damaged(which + " has no name");
        for (char c : t.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                damaged(which + " has a name that is not text: \"" + shownText(t.name) + "\"");
        if (std::string_view("CNDL").find(t.keyType) == std::string_view::npos)
            damaged("tag " + t.name + " has an unknown key type");
        if (t.keyLen == 0 || t.keyLen > kMaxKeyLength)
            damaged("tag " + t.name + " has an impossible key length " + std::to_string(t.keyLen));
        if (t.height == 0 || t.height > 40)
            damaged("tag " + t.name + " has an impossible tree height " + std::to_string(t.height));
        // A deferred tag has no pages until it is built.
        if ((t.options & kOptDeferred) && (t.root != 0 || t.count != 0))
            damaged("tag " + t.name + " is not built yet but has a root page or entries");
        // Page 0 is the header, so a built tag can never have it as its root.
        if (!(t.options & kOptDeferred) && (t.root == 0 || t.root >= d.pageCount))
            damaged("tag " + t.name + " has its root at page " + std::to_string(t.root) + ", beyond its " +
                    std::to_string(d.pageCount) + " pages");
        // The lengths are tested before the texts are copied, so that neither copy can read past
        // the directory.
        if (exprLen > kMaxExpression || forLen > kMaxExpression || off + kTagFixedSize + exprLen + forLen > kDirCrc)
            damaged("tag " + t.name + " runs past the header page");
        t.expression.assign(reinterpret_cast<const char *>(e + kTagFixedSize), exprLen);
        t.forCondition.assign(reinterpret_cast<const char *>(e + kTagFixedSize + exprLen), forLen);
        off += kTagFixedSize + exprLen + forLen;
        d.tags.push_back(std::move(t));
    }
    if (d.active != kNoActiveTag && d.active >= d.tags.size()) damaged("its active tag does not exist");
    dir_ = std::move(d);
    dirLoaded_ = true;
    dirDirty_ = false;
}

// Builds the page that loadHeader() reads back. The tag entries must fit between bytes 148 and
// 8188, so Directory::encodedSize() may be at most 8040. Both checksums are taken over plain text,
// the first after salt and key check are in place, the second just before the directory is
// encrypted.
void Pager::encodeHeader(std::uint8_t *page) const {
    std::memset(page, 0, kPageSize);
    std::memcpy(page, kMagic, sizeof kMagic);
    put16(page + kHdrVersion, kVersion);
    put16(page + kHdrFlags, cipher_ ? kFlagEncrypted : 0);
    put32(page + kHdrPageSize, kPageSize);
    put64(page + kHdrCounter, counter_);
    if (cipher_) {
        std::memcpy(page + kHdrSalt, salt_.data(), salt_.size());
        std::memcpy(page + kHdrKeyCheck, keyCheck_.data(), keyCheck_.size());
    }
    put32(page + kHdrPlainCrc, crc32c(page, kHdrPlainCrc));

    put32(page + kDirPageCount, dir_.pageCount);
    put32(page + kDirFreeHead, dir_.freeHead);
    put32(page + kDirFreeCount, dir_.freeCount);
    put16(page + kDirTagCount, static_cast<std::uint16_t>(dir_.tags.size()));
    put16(page + kDirActive, dir_.active);
    put32(page + kDirNextSerial, dir_.nextSerial);
    std::size_t off = kDirTags;
    for (const TagEntry &t : dir_.tags) {
        std::uint8_t *e = page + off;
        std::memcpy(e, t.name.data(), std::min(t.name.size(), kMaxTagName));
        e[10] = static_cast<std::uint8_t>(t.keyType);
        e[11] = t.options;
        put16(e + 12, t.keyLen);
        put16(e + 14, t.height);
        put32(e + 16, t.root);
        put32(e + 20, t.count);
        put32(e + 24, t.serial);
        put16(e + 28, static_cast<std::uint16_t>(t.expression.size()));
        put16(e + 30, static_cast<std::uint16_t>(t.forCondition.size()));
        std::memcpy(e + kTagFixedSize, t.expression.data(), t.expression.size());
        std::memcpy(e + kTagFixedSize + t.expression.size(), t.forCondition.data(), t.forCondition.size());
        off += kTagFixedSize + t.expression.size() + t.forCondition.size();
    }
    put32(page + kDirCrc, crc32c(page + kPlainSize, kDirSize - 4));
    if (cipher_) cipher_->encrypt(0, page + kPlainSize, kDirSize);
}

// Uses ioBuf_, so it must not run while that buffer holds pages still to be written.
void Pager::writeHeader() {
    knownValid_ = false;
    encodeHeader(ioBuf_.data());
    file_.writeAt(ioBuf_.data(), kPageSize, 0);
    dirDirty_ = false;
}

// The pointer leads into dir_.tags and is good only until the directory is reloaded, rolled back
// or its tag list changed.
TagEntry *Pager::findTag(std::string_view name) {
    for (TagEntry &t : dir_.tags)
        if (equalsAsciiNoCase(t.name, name)) return &t;
    return nullptr;
}

// Must follow every change to dir_ within an update: changeMark_ tells commit() there is something
// to write, and epoch_ makes iterators give up their saved paths.
void Pager::touch() {
    dirDirty_ = true;
    ++changeMark_;
    ++epoch_;
}

// ---- locks and scopes

void Pager::lock(os::LockKind kind) {
    if (!os::lockWait(file_, kTreeLockByte, 1, kind, kLockTimeoutMs))
        throw DbfError(ErrorCode::Locked, "Index file " + path() + " is locked by another process");
    locked_ = true;
}

void Pager::unlock() {
    if (locked_) {
        // Cleared before the call, so the pager does not believe it still holds the lock if the
        // call throws.
        locked_ = false;
        os::unlock(file_, kTreeLockByte, 1);
    }
}

// Needs the tree lock. When the counter is unchanged it costs one read of 128 bytes; otherwise the
// cache and the directory are replaced.
void Pager::refresh() {
    std::uint8_t plain[kPlainSize];
    if (file_.readAt(plain, kPlainSize, 0) < kPlainSize) damaged("it is too short to be an index file");
    checkPlain(plain);
    const std::uint64_t counter = get64(plain + kHdrCounter);
    if (dirLoaded_ && counter == counter_) return;
    // Another process changed the file: nothing cached can be trusted.
    dropCache();
    // Stays false if loading fails, so that the next refresh() loads again even when the counter
    // matches.
    dirLoaded_ = false;
    knownValid_ = false;
    ++epoch_;
    readHeaderPage(ioBuf_.data());
    const FileState state = stateNow();
    loadHeader(ioBuf_.data());
    counter_ = get64(ioBuf_.data() + kHdrCounter);
    known_ = state;
    knownValid_ = state.dev != 0 || state.ino != 0;
}

std::uint64_t Pager::peekCounter() const {
    std::uint8_t b[8];
    if (headerMap_) {
        if (!headerMap_.copy(b, kHdrCounter, sizeof b))
            return counter_ + 1;  // cut short under the mapping: let the locked path report it
    } else if (file_.readAt(b, sizeof b, kHdrCounter) != sizeof b) {
        return counter_ + 1;  // unreadable: let the locked path report it
    }
    return get64(b);
}

// Shared use has two ways in. If the file's counter equals counter_, the scope starts without a
// lock and relies on cached pages alone; otherwise it locks and refreshes. This holds even during
// another process's commit, because the header with the new counter is written after the pages.
// The depth is raised last, so a failed call needs no endRead().
void Pager::beginRead(bool optimistic) {
    if (!file_.isOpen()) stateError("is closed");
    if (readDepth_ > 0 || writeDepth_ > 0) {
        // An inner scope that did not ask for optimistic reading must not run without the lock, so
        // the outer one is raised to a locked read here.
        if (optimistic_ && !optimistic) lockAfterMiss();
        ++readDepth_;
        return;
    }
    if (!options_.exclusive) {
        if (optimistic && dirLoaded_) {
            if (!headerMap_) headerMap_ = os::Mapping::map(file_, kPageSize);
            if (peekCounter() == counter_) {
                optimistic_ = true;
                ++readDepth_;
                return;
            }
        }
        lock(os::LockKind::Shared);
        try {
            refresh();
        } catch (...) {
            unlock();
            throw;
        }
    }
    ++readDepth_;
}

// Turns an optimistic scope into a locked one. The lock then stays until the outermost endRead().
void Pager::lockAfterMiss() {
    optimistic_ = false;
    if (locked_) return;  // a miss took it, and saw the newer commit
    lock(os::LockKind::Shared);
    try {
        refresh();
    } catch (...) {
        unlock();
        throw;
    }
}

// If the refresh found no newer commit, the pages walked so far are still right and the caller
// simply reads on. If it did, the walk mixes two states of the tree, and CacheMiss sends the
// operation back to its start.
void Pager::lockForMiss() {
    const std::uint64_t epoch = epoch_;
    lockAfterMiss();
    if (epoch_ != epoch) throw CacheMiss{};
}

void Pager::endRead() {
    --readDepth_;
    if (readDepth_ > 0 || writeDepth_ > 0) return;
    optimistic_ = false;
    try {
        unlock();
    } catch (...) {
        // The lock goes with the descriptor at the latest; a read has nothing to undo.
    }
    // A reader has no right to write, so dirty frames stay even when the cache is over its limit.
    trim(false);
}

// Only the outermost call locks and sets up the means of undoing. A read scope cannot be raised to
// an update, since its callers may hold pointers and paths into pages that would change.
void Pager::beginWrite() {
    if (!file_.isOpen()) stateError("is closed");
    if (options_.readOnly) stateError("is open read-only");
    if (writeDepth_ > 0) {
        ++writeDepth_;
        return;
    }
    if (readDepth_ > 0) stateError("cannot be changed while a read guard is held");
    if (!options_.exclusive) {
        lock(os::LockKind::Exclusive);
        try {
            refresh();
        } catch (...) {
            unlock();
            throw;
        }
    } else {
        // In exclusive use the file may lag behind memory, so the directory to go back to is
        // copied here instead of being reloaded.
        savedDir_ = dir_;
        savedDirDirty_ = dirDirty_;
        savedCounter_ = counter_;
    }
    clearJournal();
    failed_ = false;
    beginMark_ = changeMark_;
    writeDepth_ = 1;
}

// Only the outermost call decides. An inner update that gives up after changing something sets
// failed_, and the outer commit then becomes a rollback followed by an exception; an inner one
// that changed nothing does no harm.
void Pager::endWrite(bool commitIt, bool changed) {
    if (writeDepth_ > 1) {
        --writeDepth_;
        if (!commitIt && changed) failed_ = true;
        return;
    }
    if (commitIt && !failed_) {
        try {
            commit();
        } catch (...) {
            rollback();
            writeDepth_ = 0;
            try {
                unlock();
            } catch (...) {}
            throw;
        }
        writeDepth_ = 0;
        unlock();
        // Only now may cached frames be dropped, because pointers handed out during the update are
        // no longer in use.
        trim(true);
        return;
    }
    rollback();
    writeDepth_ = 0;
    try {
        unlock();
    } catch (...) {}
    if (commitIt) stateError("could not be updated: a step of the update failed, so all of it was undone");
}

void Pager::commit() {
    const bool changed = changeMark_ != beginMark_;
    clearJournal();
    if (!changed) return;
    // The new counter tells other processes that their caches are stale, and the new epoch tells
    // this pager's iterators.
    ++counter_;
    ++epoch_;
    if (options_.exclusive) {
        dirDirty_ = true;
        // Deferred changes stay in dirty frames until writePending() or trim() writes them, unless
        // every commit has to be synced.
        if (deferred_) {
            if (options_.syncWrites) writePending(true);
            return;
        }
    }
    std::vector<Frame *> dirty = dirtyFrames();
    // The pages go before the header: a reader without the lock must not see the new counter while
    // old pages are still in the file.
    writeFrames(dirty);
    writeHeader();
    if (options_.syncWrites) file_.sync();
}

void Pager::rollback() {
    if (options_.exclusive) {
        for (auto &entry : journal_) {
            Frame *f = lookup(entry.first);
            if (!entry.second.existed) {
                // A journaled page without a frame is passed over; writeDirect() drops frames
                // whose new content went straight to the file.
                if (f) dropFrame(f);
            } else if (f) {
                std::memcpy(f->data, entry.second.data.get(), kPageSize);
                // The flag is cleared first so that markDirty() does not return early but lists
                // the page in dirtied_ again.
                f->dirty = false;
                if (entry.second.dirty) markDirty(f);
            }
        }
        clearJournal();
        dir_ = savedDir_;
        dirDirty_ = savedDirDirty_;
        counter_ = savedCounter_;
    } else {
        // In shared use the file holds the last committed state, so forgetting everything is
        // enough; dirLoaded_ = false makes the next scope lock and read it again.
        dropCache();
        dirLoaded_ = false;
    }
    failed_ = false;
    ++epoch_;
}

// ---- the cache

Pager::Frame *Pager::lookup(std::uint32_t pno) {
    auto it = frames_.find(pno);
    return it == frames_.end() ? nullptr : it->second;
}

Pager::Frame *Pager::newFrame(std::uint32_t pno) {
    Frame *f;
    if (!spare_.empty()) {
        f = spare_.back();
        spare_.pop_back();
    } else {
        f = new Frame;
    }
    f->pno = pno;
    f->dirty = false;
    return f;
}

void Pager::unlink(Frame *f) {
    f->prev->next = f->next;
    f->next->prev = f->prev;
}

void Pager::pushFront(Frame *f) {
    f->prev = &lru_;
    f->next = lru_.next;
    lru_.next->prev = f;
    lru_.next = f;
}

// Discards the content even if it is dirty; a caller that still needs the changes must write them
// first.
void Pager::dropFrame(Frame *f) {
    unlink(f);
    frames_.erase(f->pno);
    if (spare_.size() < kMaxSpareFrames)
        spare_.push_back(f);
    else
        delete f;
}

void Pager::dropCache() {
    while (lru_.next != &lru_) dropFrame(lru_.next);
    dirtied_.clear();
}

void Pager::readPage(std::uint32_t pno, std::uint8_t *buf) const {
    if (file_.readAt(buf, kPageSize, std::uint64_t(pno) * kPageSize) < kPageSize)
        damaged("page " + std::to_string(pno) + " lies beyond the end of the file");
    decodePage(pno, buf);
}

// The page number is the tweak, so a page decrypts properly only at its own place in the file. The
// checksum covers plain text and therefore comes second.
void Pager::decodePage(std::uint32_t pno, std::uint8_t *buf) const {
    if (cipher_) cipher_->decrypt(pno, buf, kPageSize);
    if (pageCrc(buf) != get32(buf + kPageCrc)) damaged("page " + std::to_string(pno) + " has a bad checksum");
}

void Pager::setReadAhead(bool on) {
    readAhead_ = on;
    // Empties the window, so that pages read before the switch are not handed out later.
    aheadFirst_ = aheadCount_ = aheadRun_ = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    if (!on) std::vector<std::uint8_t>().swap(ahead_);
}

void Pager::readAhead(std::uint32_t pno, std::uint8_t *buf, std::uint32_t inRow) {
    // A bulk-built tree's leaves follow each other in the file: runs of up to 128 KB, and no
    // further than the pages the walk says it reads next (the leaves of one parent), so that it
    // does not read pages it then reads again for the next parent or tag.
    constexpr std::uint32_t kLongestRun = 16;
    if (pno < aheadFirst_ || pno - aheadFirst_ >= aheadCount_) {
        const bool follows = aheadCount_ != 0 && pno == aheadFirst_ + aheadCount_;
        // Sequential reading doubles the run and a jump resets it: starting at page 10 the reads
        // take 10, then 11 to 12, then 13 to 16, then 8 pages, then 16 at a time.
        aheadRun_ = follows ? std::min(aheadRun_ * 2, kLongestRun) : 1;
        std::uint32_t run = std::min(aheadRun_, dir_.pageCount - pno);
        if (inRow != 0) run = std::min(run, inRow);
        ahead_.resize(std::size_t(run) * kPageSize);
        const std::size_t got = file_.readAt(ahead_.data(), ahead_.size(), std::uint64_t(pno) * kPageSize);
        aheadFirst_ = pno;
        // A page cut off by the end of the file is not counted, so it is reported as missing when
        // it is asked for.
        aheadCount_ = static_cast<std::uint32_t>(got / kPageSize);
        if (aheadCount_ == 0) damaged("page " + std::to_string(pno) + " lies beyond the end of the file");
    }
    std::memcpy(buf, ahead_.data() + std::size_t(pno - aheadFirst_) * kPageSize, kPageSize);
    // ahead_ keeps the pages as they lie in the file; each one is decrypted and checked only when
    // it is wanted.
    decodePage(pno, buf);
}

// Returns the cached page, reading it first if needed. The pointer stays good until the frame is
// dropped, which trim() does only when the outermost scope ends, but a cache reset or
// writeDirect() can do sooner.
const std::uint8_t *Pager::page(std::uint32_t pno) {
    if (pno == 0 || pno >= dir_.pageCount)
        damaged("a reference to page " + std::to_string(pno) + " lies beyond its " + std::to_string(dir_.pageCount) +
                " pages");
    if (Frame *f = lookup(pno)) {
        if (lru_.next != f) {
            unlink(f);
            pushFront(f);
        }
        return f->data;
    }
    // Without the lock the file may be in the middle of another process's commit.
    if (!locked_ && readDepth_ > 0 && !options_.exclusive) lockForMiss();
    Frame *f = newFrame(pno);
    try {
        readPage(pno, f->data);
    } catch (...) {
        // The frame enters the map only after a successful read, so a page that failed its check
        // is never found in the cache.
        spare_.push_back(f);
        throw;
    }
    frames_.emplace(pno, f);
    pushFront(f);
    return f->data;
}

// For walks over many pages: a page not in the cache is read into buf and not kept, so a long walk
// does not push out the pages that lookups use. The result points into a frame or into buf. inRow
// only limits reading ahead, with 0 for no limit.
const std::uint8_t *Pager::peek(std::uint32_t pno, std::uint8_t *buf, std::uint32_t inRow) {
    if (pno == 0 || pno >= dir_.pageCount)
        damaged("a reference to page " + std::to_string(pno) + " lies beyond its " + std::to_string(dir_.pageCount) +
                " pages");
    if (Frame *f = lookup(pno)) return f->data;
    if (!locked_ && readDepth_ > 0 && !options_.exclusive) lockForMiss();
    if (readAhead_)
        readAhead(pno, buf, inRow);
    else
        readPage(pno, buf);
    return buf;
}

void Pager::clearJournal() {
    for (auto &entry : journal_)
        if (entry.second.data && journalPool_.size() < kMaxSpareFrames)
            journalPool_.push_back(std::move(entry.second.data));
    journal_.clear();
}

// Saves a page's state before its first change in an update; later calls for the page do nothing,
// so the oldest image wins. It must come before markDirty(), because the dirty flag is part of
// what is saved. A newly allocated page needs no image, as undoing it means dropping it.
void Pager::journal(Frame *f, bool existed) {
    if (!options_.exclusive) return;
    auto [it, inserted] = journal_.try_emplace(f->pno);
    if (!inserted) return;
    it->second.existed = existed;
    if (existed) {
        it->second.dirty = f->dirty;
        if (!journalPool_.empty()) {
            it->second.data = std::move(journalPool_.back());
            journalPool_.pop_back();
        } else {
            it->second.data.reset(new std::uint8_t[kPageSize]);
        }
        std::memcpy(it->second.data.get(), f->data, kPageSize);
    }
}

// The only way to change an existing page through the cache: it loads the page, journals it, then
// marks it dirty. The raised epoch makes saved paths into the tree invalid.
std::uint8_t *Pager::writable(std::uint32_t pno) {
    if (writeDepth_ == 0) stateError("was changed outside an update");
    page(pno);
    Frame *f = lookup(pno);
    journal(f, true);
    markDirty(f);
    ++changeMark_;
    ++epoch_;
    return f->data;
}

std::uint8_t *Pager::allocate(std::uint32_t &pno) {
    if (dir_.freeHead != 0) {
        pno = dir_.freeHead;
        const std::uint8_t *fp = page(pno);
        // Read before the page is cleared, since writable() returns the same frame that fp points
        // into.
        const std::uint32_t next = get32(fp + kPageLink);
        if (fp[kPageKind] != kKindFree || next >= dir_.pageCount)
            damaged("its free page list is broken at page " + std::to_string(pno));
        std::uint8_t *w = writable(pno);
        std::memset(w, 0, kPageSize);
        dir_.freeHead = next;
        --dir_.freeCount;
        touch();
        return w;
    }
    if (dir_.pageCount == UINT32_MAX) throw DbfError(ErrorCode::Io, "Index file " + path() + " is full");
    if (writeDepth_ == 0) stateError("was changed outside an update");
    pno = dir_.pageCount++;
    // emplace() does not replace an entry that is already there, so an old frame under this number
    // must go first.
    if (Frame *old = lookup(pno)) dropFrame(old);
    Frame *f = newFrame(pno);
    std::memset(f->data, 0, kPageSize);
    frames_.emplace(pno, f);
    pushFront(f);
    journal(f, false);
    markDirty(f);
    touch();
    return f->data;
}

// Pushes the page on the front of the free list: with head 7, releasing 12 makes 12 link to 7 and
// the head 12. allocate() takes it from there first.
void Pager::release(std::uint32_t pno) {
    std::uint8_t *w = writable(pno);
    std::memset(w, 0, kPageSize);
    w[kPageKind] = kKindFree;
    put32(w + kPageLink, dir_.freeHead);
    dir_.freeHead = pno;
    ++dir_.freeCount;
    touch();
}

void Pager::releaseMany(const std::vector<std::uint32_t> &pnos) {
    if (pnos.empty()) return;
    if (writeDepth_ == 0) stateError("was changed outside an update");
    // A few pages go through the cache, where a rolled-back update can restore them; writing
    // straight to the file saves memory when a whole large tree is freed.
    if (pnos.size() <= kWriteChunkPages) {
        // Backwards, so that the list ends up in the order of pnos as in the direct way below: for
        // 5, 6, 7 and old head 9 the chain is 5, 6, 7, 9.
        for (auto it = pnos.rbegin(); it != pnos.rend(); ++it) release(*it);
        return;
    }
    std::vector<std::uint8_t> buf(kPageSize * std::min(pnos.size(), kWriteChunkPages));
    std::vector<std::uint32_t> batch;
    for (std::size_t i = 0; i < pnos.size(); i += kWriteChunkPages) {
        const std::size_t n = std::min(kWriteChunkPages, pnos.size() - i);
        std::memset(buf.data(), 0, n * kPageSize);
        batch.assign(pnos.begin() + i, pnos.begin() + i + n);
        for (std::size_t k = 0; k < n; ++k) {
            std::uint8_t *p = buf.data() + k * kPageSize;
            p[kPageKind] = kKindFree;
            const std::size_t at = i + k;
            // The link may lead into the next batch: the page at index 31 points to the one at
            // index 32. The very last page joins the old list.
            put32(p + kPageLink, at + 1 < pnos.size() ? pnos[at + 1] : dir_.freeHead);
        }
        writeDirect(batch, buf.data());
    }
    dir_.freeHead = pnos.front();
    dir_.freeCount += static_cast<std::uint32_t>(pnos.size());
    touch();
}

// Goes past cache and journal. Cached copies are dropped because they would hide the new content,
// and raising changeMark_ makes commit() write the header. The caller's buffer is used up, since
// writePages() encrypts it in place.
void Pager::writeDirect(const std::vector<std::uint32_t> &pnos, std::uint8_t *pages) {
    for (std::uint32_t pno : pnos)
        if (Frame *f = lookup(pno)) dropFrame(f);
    ++changeMark_;
    ++epoch_;
    writePages(pnos.data(), pages, pnos.size());
}

void Pager::writePages(const std::uint32_t *pnos, std::uint8_t *pages, std::size_t n) {
    knownValid_ = false;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t *p = pages + i * kPageSize;
        put32(p + kPageCrc, pageCrc(p));
        if (cipher_) cipher_->encrypt(pnos[i], p, kPageSize);
    }
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && pnos[j] == pnos[j - 1] + 1) ++j;
        file_.writeAt(pages + i * kPageSize, (j - i) * kPageSize, std::uint64_t(pnos[i]) * kPageSize);
        i = j;
    }
}

void Pager::writeFrames(std::vector<Frame *> &frames) {
    // Sorting by page number gives writePages() the longest runs of neighbours.
    std::sort(frames.begin(), frames.end(), [](const Frame *a, const Frame *b) { return a->pno < b->pno; });
    std::uint32_t pnos[kWriteChunkPages];
    for (std::size_t i = 0; i < frames.size(); i += kWriteChunkPages) {
        const std::size_t n = std::min(kWriteChunkPages, frames.size() - i);
        for (std::size_t k = 0; k < n; ++k) {
            Frame *f = frames[i + k];
            put32(f->data + kPageCrc, pageCrc(f->data));
            // Written from a copy, because writePages() encrypts its buffer and the frame must
            // stay readable.
            std::memcpy(ioBuf_.data() + k * kPageSize, f->data, kPageSize);
            pnos[k] = f->pno;
        }
        writePages(pnos, ioBuf_.data(), n);
        // Cleared chunk by chunk after the write, so pages that a failed write did not reach keep
        // their flag.
        for (std::size_t k = 0; k < n; ++k) frames[i + k]->dirty = false;
    }
}

// Keeps the rule that every dirty frame has its page number in dirtied_; the list may also hold
// repeated, dropped or already written pages, which dirtyFrames() sorts out.
void Pager::markDirty(Frame *f) {
    if (f->dirty) return;
    f->dirty = true;
    dirtied_.push_back(f->pno);
    // Frames written by trim() and dirtied again add their page again: keep the list near the
    // number of dirty frames.
    if (dirtied_.size() > 2 * frames_.size() + 64) {
        dirtied_.clear();
        for (const auto &entry : frames_)
            if (entry.second->dirty) dirtied_.push_back(entry.first);
    }
}

// The dirty frames, once each; the list starts again empty, so the caller writes them all.
std::vector<Pager::Frame *> Pager::dirtyFrames() {
    std::sort(dirtied_.begin(), dirtied_.end());
    dirtied_.erase(std::unique(dirtied_.begin(), dirtied_.end()), dirtied_.end());
    std::vector<Frame *> dirty;
    for (std::uint32_t pno : dirtied_)
        if (Frame *f = lookup(pno); f && f->dirty) dirty.push_back(f);
    dirtied_.clear();
    return dirty;
}

// The cache keeps at least options_.cachePages pages and grows with the file up to
// kMaxGrownCachePages, so that lookups in a large file cost what they cost in a small one.
std::size_t Pager::cacheLimit() const {
    // With cachePages at 16, a file of 20 pages may be cached whole, and one of 100000 pages up to
    // 8192.
    return std::max(options_.cachePages, std::min<std::size_t>(dir_.pageCount, kMaxGrownCachePages));
}

// Drops the least recently used frames beyond the limit. It runs only at the end of a scope, so
// within one the cache may grow past its limit.
void Pager::trim(bool mayWrite) {
    const std::size_t limit = cacheLimit();
    if (frames_.size() <= limit) return;
    std::size_t excess = frames_.size() - limit;
    std::vector<Frame *> victims;
    std::vector<Frame *> dirty;
    for (Frame *f = lru_.prev; f != &lru_ && victims.size() < excess; f = f->prev) {
        if (f->dirty) {
            // Skipping dirty frames means a read may leave the cache larger than its limit.
            if (!mayWrite) continue;
            dirty.push_back(f);
        }
        victims.push_back(f);
    }
    // Victims are written before they are dropped, or their changes would be lost.
    if (!dirty.empty()) writeFrames(dirty);
    for (Frame *f : victims) dropFrame(f);
}

// ---- the end

void Pager::setDeferred(bool deferred) {
    if (deferred_ == deferred) return;
    deferred_ = deferred;
    // Turning deferral off writes what was held back, without a sync; inside an update this is
    // left to commit(), which then no longer defers.
    if (!deferred && writeDepth_ == 0) flush(false);
}

void Pager::flush(bool sync) {
    if (!file_.isOpen() || options_.readOnly) return;
    if (writeDepth_ > 0) stateError("cannot be flushed in the middle of an update");
    writePending(sync);
}

void Pager::writePending(bool sync) {
    std::vector<Frame *> dirty = dirtyFrames();
    writeFrames(dirty);
    // The header again comes after the pages, and only if the directory or the counter has changed
    // since it was last written.
    if (dirDirty_) writeHeader();
    if (sync) file_.sync();
}

// The order matters: pending changes are written first, keepPages() then needs the file still open
// to compare its state, and dropCache() clears whatever was not handed over. A second call does
// nothing.
void Pager::close() {
    if (!file_.isOpen()) return;
    if (writeDepth_ > 0 || readDepth_ > 0) stateError("cannot be closed while it is in use");
    flush(options_.syncWrites);
    unlock();
    keepPages();
    dropCache();
    headerMap_.reset();
    file_.close();
}

void Pager::damaged(const std::string &fault) const {
    throw DbfError(ErrorCode::Damaged, "Index file " + path() + " is damaged: " + fault);
}

void Pager::stateError(const std::string &what) const {
    throw DbfError(ErrorCode::State, "Index file " + path() + " " + what);
}

}  // namespace tarlo::dbf::index
