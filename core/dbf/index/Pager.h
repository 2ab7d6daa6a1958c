#pragma once
// The page layer under the index trees: the header and tag directory, a bounded cache of
// decrypted, checksum-verified pages, the tree lock, and commit or rollback of one update.
// Internal to the index layer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dbf/index/NsxFormat.h"
#include "core/dbf/os/Cipher.h"
#include "core/dbf/os/File.h"

namespace tarlo::dbf::index {

struct TagEntry {
    std::string name;
    char keyType = 'C';
    std::uint8_t options = 0;
    std::uint16_t keyLen = 0;
    std::uint16_t height = 1;
    std::uint32_t root = 0;
    std::uint32_t count = 0;
    std::uint32_t serial = 0;
    std::string expression;
    std::string forCondition;
};

struct Directory {
    std::uint32_t pageCount = 1;
    std::uint32_t freeHead = 0;
    std::uint32_t freeCount = 0;
    std::uint16_t active = format::kNoActiveTag;
    std::uint32_t nextSerial = 1;
    std::vector<TagEntry> tags;

    // Bytes the directory takes in the header page; it must fit in the directory part.
    std::size_t encodedSize() const;
    static constexpr std::size_t capacity() { return format::kDirCrc - format::kDirTags; }
};

struct PagerOptions {
    std::string password;
    bool exclusive = false;
    bool readOnly = false;
    bool syncWrites = false;
    std::size_t cachePages = 512;
};

class Pager {
public:
    static std::unique_ptr<Pager> create(const std::string &path, const PagerOptions &options);
    static std::unique_ptr<Pager> open(const std::string &path, const PagerOptions &options);
    ~Pager();
    Pager(const Pager &) = delete;
    Pager &operator=(const Pager &) = delete;

    const std::string &path() const { return file_.path(); }
    bool encrypted() const { return cipher_ != nullptr; }
    bool exclusive() const { return options_.exclusive; }

    // A read scope holds the shared tree lock; a write scope the exclusive one and collects
    // changes until the outermost scope ends: endWrite(true) commits, endWrite(false) rolls back.
    // Scopes nest; a write scope may not start inside a read scope.
    //
    // An optimistic read scope of a shared file takes no lock when the file's change counter
    // (read from a mapping of the header, without a system call) shows that nobody committed
    // since this pager last looked: the cached pages are then exactly what the file holds, and
    // a writer in the middle of a commit has not yet made its pages current. A page missing
    // from the cache takes the lock there and then: when nobody committed meanwhile, every page
    // the step holds is still the file's and the step reads on. Only when somebody did (the
    // cache is then dropped) does it throw CacheMiss: the caller forgets what the step did,
    // calls lockAfterMiss() (the scope holds the lock and sees the newer commit) and repeats
    // the step. A plain scope opened inside an optimistic one takes the lock the same way.
    struct CacheMiss {};
    void beginRead(bool optimistic = false);
    void endRead();
    void lockAfterMiss();
    void beginWrite();
    // `changed`: whether the scope ending without commit changed anything; an inner scope that
    // did makes the whole update roll back.
    void endWrite(bool commit, bool changed = true);
    bool inWrite() const { return writeDepth_ > 0; }

    // Valid inside a scope.
    Directory &dir() { return dir_; }
    TagEntry *findTag(std::string_view name);
    // Changes whenever pages or the directory may differ from what an iterator last saw.
    std::uint64_t epoch() const { return epoch_; }
    // Counts the changes made in the open write scope (to tell whether a failed step changed anything).
    std::uint64_t changeMark() const { return changeMark_; }
    // Records a change of the directory.
    void touch();

    // A tree or free page, decrypted and verified.
    const std::uint8_t *page(std::uint32_t pno);
    // The page for changing; it is written when the update commits.
    std::uint8_t *writable(std::uint32_t pno);
    // A zeroed, writable page from the free list or the end of the file.
    std::uint8_t *allocate(std::uint32_t &pno);
    void release(std::uint32_t pno);
    // Frees many pages at once; beyond a few, straight to the file without filling the cache,
    // and then a rollback cannot bring them back (the tree that held them reads as damaged).
    void releaseMany(const std::vector<std::uint32_t> &pnos);
    // A verified page without adding it to the cache: the cached copy if there is one, else
    // the page read into buf. `inRow` (0: not known): how many pages from this one on the caller
    // reads next, in page order where they lie so; a read-ahead stops after them.
    const std::uint8_t *peek(std::uint32_t pno, std::uint8_t *buf, std::uint32_t inRow = 0);
    // Writes whole pages straight to the file (bulk build); their cached copies are dropped.
    void writeDirect(const std::vector<std::uint32_t> &pnos, std::uint8_t *pages);
    // While a walk reads whole trees, which lie mostly in page order (the check), peek() reads
    // the pages after one it misses in the same read, more of them while its misses follow
    // on from each other. Nothing may write the file meanwhile: what was read ahead is kept
    // until the walk ends.
    void setReadAhead(bool on);

    [[noreturn]] void damaged(const std::string &fault) const;
    [[noreturn]] void stateError(const std::string &what) const;

    void flush(bool sync);
    void close();

    // Exclusive use: a committed update is written at once unless writes are deferred (bulk
    // work), when they wait for flush(), close() or the end of the deferral.
    void setDeferred(bool deferred);

    // A cached page (public for the pages a closed open leaves to the next open of its file).
    struct Frame {
        std::uint32_t pno = 0;
        bool dirty = false;
        Frame *prev = nullptr;
        Frame *next = nullptr;
        alignas(16) std::uint8_t data[format::kPageSize];
    };

    // What the system says of the file: which file it is and when it last changed. `settled`: it
    // had last changed before the clock's current tick, so that any later change shows in its
    // times; `local`: the system itself stamps every change (not a network or FAT file system).
    struct FileState {
        std::uint64_t dev = 0, ino = 0, size = 0;
        std::int64_t mtimeNs = 0, ctimeNs = 0;
        bool settled = false;
        bool local = false;
        bool operator==(const FileState &o) const {
            return dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
        }
    };

private:
    struct Saved {
        bool existed = false;
        bool dirty = false;
        std::unique_ptr<std::uint8_t[]> data;
    };

    Pager(os::File file, const PagerOptions &options);

    // Kept pages: a closed open leaves its cached pages to the next open of the same file in the
    // process, which takes them only if the file is still exactly as it was when they were read.
    FileState stateNow() const;
    void adoptKept(const std::uint8_t *rawHeader, const FileState &state);
    void keepPages();

    void lock(os::LockKind kind);
    void unlock();
    void refresh();
    void loadHeader(std::uint8_t *page);
    void readHeaderPage(std::uint8_t *page);
    void checkPlain(const std::uint8_t *page) const;
    void encodeHeader(std::uint8_t *page) const;
    void writeHeader();

    Frame *lookup(std::uint32_t pno);
    Frame *newFrame(std::uint32_t pno);
    void unlink(Frame *f);
    void pushFront(Frame *f);
    void dropFrame(Frame *f);
    void dropCache();
    void readPage(std::uint32_t pno, std::uint8_t *buf) const;
    // Decrypts a page read from the file and checks its checksum.
    void decodePage(std::uint32_t pno, std::uint8_t *buf) const;
    void readAhead(std::uint32_t pno, std::uint8_t *buf, std::uint32_t inRow);
    void journal(Frame *f, bool existed);
    void writeFrames(std::vector<Frame *> &frames);
    void markDirty(Frame *f);
    std::vector<Frame *> dirtyFrames();
    void writePages(const std::uint32_t *pnos, std::uint8_t *pages, std::size_t n);
    void commit();
    void rollback();
    void writePending(bool sync);
    std::size_t cacheLimit() const;
    void trim(bool mayWrite);
    void clearJournal();

    os::File file_;
    PagerOptions options_;
    std::shared_ptr<const os::Cipher> cipher_;
    os::Cipher::Salt salt_{};
    os::Cipher::Check keyCheck_{};

    Directory dir_;
    std::uint64_t counter_ = 0;
    bool dirLoaded_ = false;
    bool dirDirty_ = false;
    std::uint64_t epoch_ = 1;
    std::uint64_t changeMark_ = 0;
    std::uint64_t beginMark_ = 0;

    // The file when the cache and directory last matched it exactly: stamped under the tree lock
    // (or in exclusive use) whenever the directory is read; cleared when this open writes.
    FileState known_;
    bool knownValid_ = false;

    std::uint64_t peekCounter() const;
    // A page missing from the cache in an optimistic scope (see CacheMiss).
    void lockForMiss();
    os::Mapping headerMap_;  // the header page, for the change counter (shared files)
    bool optimistic_ = false;

    int readDepth_ = 0;
    int writeDepth_ = 0;
    bool locked_ = false;
    bool failed_ = false;  // an inner step of the open update failed after changing something
    bool deferred_ = false;

    // Pages read ahead for a walk, as they lie in the file: aheadCount_ pages from aheadFirst_.
    bool readAhead_ = false;
    std::vector<std::uint8_t> ahead_;
    std::uint32_t aheadFirst_ = 0, aheadCount_ = 0, aheadRun_ = 0;

    std::unordered_map<std::uint32_t, Frame *> frames_;
    Frame lru_;  // sentinel: lru_.next is the most recently used
    std::vector<Frame *> spare_;
    // Every page whose frame turned dirty since all dirty frames were last written (some may
    // have been written or dropped since): a commit looks at these, not at the whole cache.
    std::vector<std::uint32_t> dirtied_;

    // Before-images of the pages an open write scope changed (exclusive use only: a shared
    // file keeps changes in the cache until commit, so rollback just drops the cache).
    std::unordered_map<std::uint32_t, Saved> journal_;
    std::vector<std::unique_ptr<std::uint8_t[]>> journalPool_;
    Directory savedDir_;
    bool savedDirDirty_ = false;
    std::uint64_t savedCounter_ = 0;

    std::vector<std::uint8_t> ioBuf_;
};

// RAII forms of the scopes.
class ReadScope {
public:
    explicit ReadScope(Pager &p, bool optimistic = false) : p_(p) { p_.beginRead(optimistic); }
    ~ReadScope() { p_.endRead(); }
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

private:
    Pager &p_;
};

class WriteScope {
public:
    explicit WriteScope(Pager &p) : p_(p) {
        p_.beginWrite();
        mark_ = p_.changeMark();
    }
    ~WriteScope() {
        if (!done_) p_.endWrite(false, p_.changeMark() != mark_);
    }
    void commit() {
        done_ = true;
        p_.endWrite(true);
    }
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

private:
    Pager &p_;
    std::uint64_t mark_ = 0;
    bool done_ = false;
};

}  // namespace tarlo::dbf::index
