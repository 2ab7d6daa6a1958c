#pragma once
// A compound index file (.nsx): several tags, each a B+tree of fixed-length key bytes and record
// numbers. The layer knows key bytes only; the cursor layer computes and encodes the keys.
//
// Several processes may use one file at once: every operation takes the file's tree lock
// (shared to read, exclusive to change) for its own duration and re-reads what another process
// changed; navigation skips the shared lock while the file's change counter shows that the
// cached pages are still what the file holds. A file opened for exclusive use skips all of that; it writes each committed update
// at once unless writes are deferred for bulk work. An NsxFile, its guards and its iterators belong to one thread, and the
// guards and iterators must not outlive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::dbf::index {

class Pager;

enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

struct TagSpec {
    std::string name;          // 1 to 10 characters, matched ignoring case
    std::string expression;    // key expression text, kept for the cursor layer
    std::string forCondition;  // empty: every record has a key
    KeyType keyType = KeyType::Character;
    int keyLength = 0;             // 1 to maxKeyLength() bytes
    bool caseInsensitive = false;  // kept only: keys arrive upper-cased
    bool foldLetters = false;      // kept only: keys of a case-insensitive tag arrive with letters folded
    bool unique = false;           // iteration shows the lowest recno of each key only
    bool descending = false;
    bool custom = false;  // keys are added by the program, never maintained per record
    // Built when something first reads it (an order, a seek, a walk, a check), from the records as
    // they are then: until that an empty tree, which appends, edits and deletes leave alone.
    bool deferred = false;
};

struct TagInfo : TagSpec {
    std::uint32_t entryCount = 0;  // all stored entries, hidden duplicates of a unique tag too
};

struct OpenOptions {
    std::string password;    // empty: a plain file; else pages are encrypted (AES-256)
    bool exclusive = false;  // no other opener: no locks
    bool readOnly = false;
    bool syncWrites = false;  // fdatasync after each committed change
    // Pages of 8 KiB the cache keeps at least; it grows with the file up to 64 MiB.
    std::size_t cachePages = 512;
};

// Keys for a bulk build, kept flat: no allocation per key.
class KeyBatch {
public:
    explicit KeyBatch(int keyLength);
    void reserve(std::size_t count);
    // The key must be exactly keyLength() bytes.
    void add(std::string_view key, std::uint32_t recno);
    std::size_t size() const { return count_; }
    int keyLength() const { return keyLength_; }

private:
    friend class NsxFile;
    int keyLength_;
    std::size_t count_ = 0;
    std::vector<std::uint8_t> data_;  // key + big-endian recno per entry
};

// What a walk of a tag's tree hands over: each stored entry in ascending (key, recno) order,
// the hidden duplicates of a unique tag too.
class EntryVisitor {
public:
    virtual void entry(std::string_view key, std::uint32_t recno) = 0;

protected:
    ~EntryVisitor() = default;
};

class NsxFile {
public:
    static constexpr int maxKeyLength() { return 1024; }

    // Paths are resolved ignoring case. Errors: NotFound, Io, Damaged (naming the file and the
    // fault), WrongPassword (encrypted file, missing or wrong password), Locked.
    static std::unique_ptr<NsxFile> create(const std::string &path, const OpenOptions &options = {});
    static std::unique_ptr<NsxFile> open(const std::string &path, const OpenOptions &options = {});
    // Writes what an exclusive file still holds; call close() to see any error.
    ~NsxFile();
    NsxFile(const NsxFile &) = delete;
    NsxFile &operator=(const NsxFile &) = delete;

    const std::string &path() const;
    bool isEncrypted() const;
    bool isExclusive() const;

    std::vector<TagInfo> tags();
    std::optional<TagInfo> tag(std::string_view name);
    std::string activeTag();                   // empty when none
    void setActiveTag(std::string_view name);  // empty: none

    // Tag names are unique ignoring case. Unknown names give InvalidArgument.
    void addTag(const TagSpec &spec);  // an empty tag
    void dropTag(std::string_view name);
    void clearTag(std::string_view name);
    // Replaces the tag's entries (reindex). Duplicate (key, recno) pairs give InvalidArgument.
    void build(std::string_view name, KeyBatch keys);

    // Keys must be exactly the tag's key length. False when the entry was already there
    // (insert) or was not there (remove).
    bool insert(std::string_view tag, std::string_view key, std::uint32_t recno);
    bool remove(std::string_view tag, std::string_view key, std::uint32_t recno);
    std::uint32_t count(std::string_view tag);

    // Walks the tag's whole tree (order, bounds, counts, page kinds); the second form checks
    // every tag and that each page is used exactly once. Damaged on any fault.
    void verify(std::string_view tag);
    void verify();
    // The first form, handing each entry to `visit` as the walk reads it: one pass over the
    // pages both checks the tree and shows its entries.
    void verify(std::string_view tag, EntryVisitor &visit);
    // The second form, handing the entries of each tag to the visitor `visitorOf` gives for it
    // (none for null): one walk of the pages checks the file and shows the tags' entries.
    void verify(const std::function<EntryVisitor *(std::string_view tag)> &visitorOf);

    // Holds the shared tree lock across several navigation calls (a scoped walk).
    class ReadGuard {
    public:
        ReadGuard(ReadGuard &&other) noexcept;
        ReadGuard &operator=(ReadGuard &&) = delete;
        ~ReadGuard();

    private:
        friend class NsxFile;
        explicit ReadGuard(Pager *p) : pager_(p) {}
        Pager *pager_;
    };

    // Holds the exclusive tree lock across several changes (all tags of one record) and makes
    // them one update: commit() writes them; a guard destroyed without commit() undoes them.
    // Iterators of this file may navigate inside it.
    class WriteGuard {
    public:
        WriteGuard(WriteGuard &&other) noexcept;
        WriteGuard &operator=(WriteGuard &&) = delete;
        ~WriteGuard();
        void commit();

    private:
        friend class NsxFile;
        explicit WriteGuard(Pager *p) : pager_(p) {}
        Pager *pager_;
    };

    [[nodiscard]] ReadGuard readGuard();
    // A batch of navigation calls that each see every update committed before the batch
    // began, like readGuard(), but without a lock round trip while nobody has committed since
    // this file last looked (nothing is locked then, and writers never wait for the batch). A
    // step that needs a page that is not cached takes the lock, and from then on the batch
    // sees the file as it is at that moment.
    [[nodiscard]] ReadGuard batchGuard();
    [[nodiscard]] WriteGuard writeGuard();

    // Builds a deferred tag from the records as they stand (the layer that makes keys sets it);
    // iterators and counts of a deferred tag call it first, outside any guard. A check of a
    // deferred tag builds nothing: it holds no entries to be wrong.
    void setTagBuilder(std::function<void(std::string_view tag)> build);

    // Writes pending changes and syncs them to disk.
    void flush();
    // Exclusive use only: while deferred, committed updates stay in memory until flush(),
    // close() or the end of the deferral (which writes them, unsynced).
    void setDeferred(bool deferred);
    void close();

private:
    friend class NsxIterator;
    explicit NsxFile(std::unique_ptr<Pager> pager);
    // Outside any guard: builds the tag through the builder when it is deferred.
    void buildIfDeferred(std::string_view tag);
    std::unique_ptr<Pager> pager_;
    std::function<void(std::string_view)> builder_;
};

}  // namespace tarlo::dbf::index
