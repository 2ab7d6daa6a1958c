#pragma once
// A table as the rest of Tarlo uses it: one cursor over a DBF file, its structural index (the
// .nsx of the same base name) and any extra index files, with the order, scope, filter,
// selection and edit buffer of one table component.
//
// Each cursor has its own open of the files, so two cursors on one table in one process meet
// each other's record locks exactly as two processes do. A shared open reads the record from
// the file on every move (and the header's count, to see other users' appends); an exclusive
// open, whose records nobody else can change, keeps blocks of records it has read.
//
// Position rules follow data-aware components: first() leaves bof() true, last() leaves eof()
// true, next() past the last visible record sets eof() and stays on that record. Moving while
// editing posts a modified buffer first (or drops an unmodified one).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/Value.h"
#include "core/dbf/cursor/RecordBinding.h"
#include "core/dbf/cursor/RecordSet.h"
#include "core/dbf/expr/Expression.h"
#include "core/dbf/index/NsxFile.h"
#include "core/dbf/store/Table.h"

namespace tarlo::dbf {

namespace index {
class NsxIterator;
}
class GatheredFields;
class ReadCache;

using store::CommitLevel;
using store::FieldDef;
using store::OpenMode;
using store::Progress;

// A tag as the table catalogue declares it.
struct TagDef {
    std::string name;
    std::string expression;
    std::string forCondition = {};
    bool caseInsensitive = false;
    bool unique = false;
    bool descending = false;
    bool custom = false;  // keys are added by the program (addKey), never kept up by posts
    bool active = false;  // the order of a structural index at open
    bool deferred = false;  // of a new table: built when first read rather than with the table
};

struct CursorOptions {
    OpenMode mode = OpenMode::Shared;
    bool readOnly = false;
    std::string password = {};  // the table's and its index files'
    CommitLevel commit = CommitLevel::Default;
    std::string tableName = {};  // names the table in messages; empty: the file's path
    // The structural tags. When the .nsx is missing they rebuild it; with rebuildIndex (an
    // exclusive open only) the .nsx is made anew from the definitions it holds, or from these
    // when it is too damaged to read them.
    std::vector<TagDef> tags = {};
    bool rebuildIndex = false;
    // Start in natural order whatever the index's active tag (nothing of the index is read
    // before it is used).
    bool naturalOrder = false;
    // Open the table alone, leaving its structural index unread (one too damaged to open):
    // natural order only, and read-only, since posts would leave the index behind.
    bool withoutIndex = false;
    // A writer's gathering of the fields the tags read, made while it appended every record of
    // the table: when this open makes the structural index (the .nsx is missing), its tags are
    // built from these instead of reading the records back. Left aside when it does not hold
    // every record, or not the fields the tags read.
    const GatheredFields *gathered = nullptr;
};

enum class CursorState { Closed, Browse, Edit, Insert };

enum class SeekMode {
    Exact,    // the whole key (a shorter character key is padded with blanks)
    Partial,  // the first entry whose key starts with the given bytes
    Soft,     // as Partial, but when nothing matches stay on the next key after it
};

struct LocateOptions {
    bool partial = false;          // the field begins with the value
    bool caseInsensitive = false;  // text compared upper-cased
    bool nearest = false;          // when none matches, the record with the least value after it
};

// One index found out of step with its table by Cursor::verifyIndexes.
struct IndexFault {
    std::string file;  // the index file's path
    std::string tag;   // the tag found wrong; empty when the file's pages are damaged
    std::string what;  // the fault, as the engine's check words it
};

class Subscription;

// One event of a cursor: the data module's own handler and any number of listeners (controls
// following the cursor). Setting the handler never touches a listener, so no component can
// silence another. Order: the handler first, then the listeners in the order they came; an
// event made ListenersFirst (before a post) runs the listeners first, so that controls write
// their values into the buffer before the module checks it. A before-handler that throws stops
// the operation: beforePost leaves the record in edit with nothing written, beforeEdit leaves
// it unedited.
class Event {
public:
    using Handler = std::function<void(class Cursor &)>;
    enum class Order { HandlerFirst, ListenersFirst };

    explicit Event(Order order = Order::HandlerFirst) : order_(order) {}
    ~Event();
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    // The module's handler; an empty one clears it.
    Event &operator=(Handler handler);
    Handler handler() const { return handler_ ? *handler_ : Handler(); }
    // Something to call: the handler or a listener.
    explicit operator bool() const;
    // A listener until the token goes. Safe when the cursor goes first, and when a listener
    // ends its own or another subscription while the event runs.
    [[nodiscard]] Subscription subscribe(Handler listener);
    void operator()(class Cursor &cursor) const;

    struct Listeners;

private:
    std::shared_ptr<Handler> handler_;
    std::shared_ptr<Listeners> listeners_;
    Order order_;
};

// A listener's place on an event; destroying (or resetting) it ends the subscription.
class Subscription {
public:
    Subscription() = default;
    ~Subscription() { reset(); }
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

    void reset();
    bool active() const;

private:
    friend class Event;
    std::weak_ptr<Event::Listeners> listeners_;
    std::uint64_t id_ = 0;
};

// The events the data modules and the controls above follow.
struct CursorEvents {
    Event beforeEdit;
    Event beforePost{Event::Order::ListenersFirst};
    Event afterPost;
    Event afterCancel;
    Event afterScroll;
    Event beforeClose;
    Event afterClose;
};

class Cursor {
public:
    // `name` names the table in messages until open() gives it another.
    explicit Cursor(std::string name = {});
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    // Makes an empty table and, when tags are given, its structural index, then closes them.
    static void create(const std::string &path, const std::vector<FieldDef> &fields,
                       const std::vector<TagDef> &tags = {}, const std::string &password = {});

    // Opens the table and its structural index and goes to the first record in the order of
    // the index's active tag (natural order when none). Throws DbfError naming the table.
    void open(const std::string &path, const CursorOptions &options = {});
    // Cancels an unposted edit, then closes. Order, scope, filter and selection belong to the
    // open and are forgotten; the events and the master link stay with the cursor.
    void close();
    bool isOpen() const { return table_.has_value(); }

    const std::string &path() const;
    const std::string &tableName() const { return name_; }
    store::HeaderInfo header() const;
    const store::Schema &schema() const;
    const std::vector<FieldDef> &fields() const { return schema().fields(); }
    bool isExclusive() const;
    bool isReadOnly() const;
    CursorState state() const { return state_; }
    CursorEvents &events() { return events_; }

    // ---- navigation in the current order, over the visible records
    bool first();
    bool last();
    bool next();
    bool prev();
    // Moves n records (backwards when negative); returns how many it moved.
    int skip(int n);
    // The record itself, visible or not. InvalidArgument when there is no such record.
    void goTo(std::uint32_t recno);
    // Reads the current record again from the file.
    void refresh();
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    // No record to show (a failed seek leaves eof() without making the view empty).
    bool isEmpty() const { return bof_ && eof_ && recno_ == 0; }
    // The current record's number; 0 when there is none (an empty view, or appending).
    std::uint32_t recno() const;
    // Records in the file, deleted ones included, as the file's header now says.
    std::uint32_t recordCount();

    void setShowDeleted(bool show);
    bool showDeleted() const { return showDeleted_; }

    // ---- order
    std::vector<index::TagInfo> tags() const;
    // Empty: natural order. Clears the scope; stays on the current record when it has a key
    // in the new order, else goes to the first.
    void setOrder(std::string_view tag);
    // The current tag's name as stored; empty in natural order.
    std::string order() const;

    // ---- seek in the current tag. Not found: eof() with no current record (prev() then goes
    // to the last), except that SeekMode::Soft stays on the following record when there is one.
    bool seek(std::string_view key, SeekMode mode = SeekMode::Exact);
    // Typed seek: numbers and dates in numeric and date tags, text in character tags.
    bool seek(const Value &value, SeekMode mode = SeekMode::Exact);
    // The first record in the current order whose field matches; not found leaves the position
    // (or, with `nearest`, goes to the nearest following value).
    bool locate(std::string_view field, const Value &value, const LocateOptions &options = {});
    // QKeyVal("tag"): the current record's key of the tag (the buffer's while editing).
    std::string keyValue(std::string_view tag) const;

    // ---- scope on the current tag: a key is in scope when its first len(low) bytes are >= low
    // and its first len(high) bytes are <= high. Goes to the first record in scope.
    void setScope(std::string_view low, std::string_view high);
    void setScope(const Value &low, const Value &high);
    void clearScope();
    bool hasScope() const { return scoped_; }

    // ---- filter: an xBase condition, compiled once; records failing it are never visited.
    // Setting or clearing it goes to the first record.
    void setFilter(std::string_view condition);
    void clearFilter();
    const std::string &filter() const { return filterText_; }
    // The records a walk from first() to eof() would visit; the position does not change.
    std::uint32_t count();

    // ---- selection: when set, moves visit only its records (still honouring the rest).
    RecordSet visibleRecords();
    void setSelection(RecordSet selection);
    void clearSelection();
    const std::optional<RecordSet> &selection() const { return selection_; }

    // ---- master/detail: this cursor shows the records of `detailTag` whose key matches the
    // master's current `masterField`, and follows the master as it moves. `linkKey`, an
    // expression over the master's fields, gives the leading part of the detail's character
    // key (as the table catalogue declares it); without one, a character tag's own expression
    // is tried on the master's record, then the field's text. Numeric and date tags take the
    // field's value.
    void setMaster(Cursor &master, std::string_view masterField, std::string_view detailTag,
                   std::string_view linkKey = {});
    void clearMaster();
    Cursor *master() const { return master_; }

    // ---- fields of the current record, or of the buffer while editing
    int fieldIndex(std::string_view name) const;
    Value field(int index) const;
    Value field(std::string_view name) const;
    void setField(int index, const Value &value);
    void setField(std::string_view name, const Value &value);
    const store::Record &record() const;
    // An expression over this table's fields and tags, and its value for the current record.
    expr::Expression compile(std::string_view expression) const;
    Value evaluate(const expr::Expression &expression) const;

    // ---- editing
    // Takes the record lock (DbfError(Locked) "Record is locked by another user." when another
    // open holds it) and reads the record afresh.
    void edit();
    // A blank new record, written by post(); a detail's takes the master's link field.
    // A new record is written whole or not at all: once setField has refused a value for it,
    // post() refuses it too (naming the field) until that field is given a value it can hold,
    // and the post a move would make drops it instead.
    void append();
    void post();
    void cancel();
    // Mark and unmark the current record (taking its lock for the write). A deleted record
    // that is now hidden gives way to the next visible one.
    void deleteRecord();
    void recall();
    bool isDeleted() const;

    // Record locks (0: the current record) and the table lock, kept until released or closed.
    bool lockRecord(std::uint32_t recno = 0, int timeoutMs = 0);
    void unlockRecord(std::uint32_t recno = 0);
    bool lockTable(int timeoutMs = 0);
    void unlockTable();
    bool isRecordLockedByOther(std::uint32_t recno = 0) const;

    // ---- bulk work
    // Sequential mode: natural-order moves read blocks of records and run no scroll handlers
    // and no detail updates.
    void setSequential(bool on);
    // Once post() returns, the record is in the file and its keys in the index files. On an
    // exclusive open, bulk work may gather its posts in memory instead: they are written
    // together at commitBulk() (or close()), and a crash before that loses them. Scopes nest;
    // a shared open ignores them. BulkWrite below is the scoped form. An exclusive open at
    // CommitLevel::AtClose gathers its posts so for as long as it is open, and flushes the
    // table and its index files to disk when it closes.
    void beginBulk();
    void commitBulk();
    // Several appends as one update of each index file, for a writer that adds a few records
    // together on a shared open (an audit trail's rows of one change): the index files stay
    // locked from beginAppends() and the keys of the records posted meanwhile reach them
    // together at commitAppends(), instead of one update per post. Keep it short: other users'
    // index reads and writes wait for it. Only appends may be posted inside it (edit(),
    // deleteRecord() and recall() are refused). Ended any other way (abandonAppends(), a post
    // that failed, close()), the records it had added to the table are marked deleted, so a
    // reader finds all of its records or none.
    // AppendBatch below is the scoped form.
    void beginAppends();
    void commitAppends();
    void abandonAppends();
    bool inAppends() const { return appending_; }
    // Exclusive opens only. Pack and zap rebuild every maintained tag and empty custom ones.
    void zap();
    void pack(const Progress &progress = {});
    // Exclusive opens only: makes the structural index anew from its tag definitions and
    // rebuilds the maintained tags of the extra index files. An index too damaged to open
    // (or to show its active order) is rebuilt by opening with rebuildIndex instead.
    void reindex(const Progress &progress = {});
    // Exclusive opens only: compares every maintained tag with what a rebuild would give (its
    // tree, and each entry against its record's key) and rebuilds only what is wrong: one tag
    // out of step with the table, or a whole file whose pages are damaged. One line per fault
    // found and mended; none, with nothing written, when every index is right. An index too
    // damaged to open is made anew by opening with rebuildIndex instead.
    std::vector<std::string> repairIndexes(const Progress &progress = {});
    // Any open, read-only and shared ones too: the comparison repairIndexes makes, writing
    // nothing. One fault per tag found wrong, or per index file whose pages are damaged (then
    // its tags are not compared); none when every index is right.
    std::vector<IndexFault> verifyIndexes();
    // Copies the visible records in the current order to a new table with the same fields
    // (and, when given, these structural tags). The position does not change.
    void copyTo(const std::string &path, const std::string &password = {}, const std::vector<TagDef> &tags = {});
    // Checks the records and every tag (its tree, and its entries against a rebuild); one line
    // per fault, none when the table and its indexes are sound.
    std::vector<std::string> check();

    // ---- extra index files (beside the structural one, or in a working folder)
    void createIndexFile(const std::string &path, const std::vector<TagDef> &tags);
    void openIndexFile(const std::string &path);
    // Back to natural order when the current tag lives in that file.
    void closeIndexFile(const std::string &path);
    // Custom tags: adds or removes the record's key (0: the current record). A character key
    // shorter than the tag is padded with blanks; a longer one gives InvalidArgument.
    bool addKey(std::string_view tag, std::string_view key, std::uint32_t recno = 0);
    bool removeKey(std::string_view tag, std::string_view key, std::uint32_t recno = 0);

    // ---- probes that take no lock and drop none
    // Another open of the file exists: it cannot be had exclusively.
    static bool isInUse(const std::string &path);
    // Another open holds the file exclusively (the system lock on Lck.dbf).
    static bool isOpenExclusively(const std::string &path);

private:
    struct IndexFile;
    struct Tag;
    class Keys;
    enum class Dir { Forward, Backward };

    [[noreturn]] void fail(ErrorCode code, const std::string &what) const;
    // An expression's fault as the table's: the expression layer knows only the expression.
    [[noreturn]] void failInExpression(const DbfError &e) const;
    bool passesFilter(const store::Record &record) const;
    void requireOpen(const char *what) const;
    void requireWritable(const char *what) const;
    void requireExclusive(const char *what) const;
    void checkFieldIndex(int index) const;
    void closeImpl(bool hooks);
    void discard();

    // index files and tags
    index::OpenOptions indexOptions() const;
    void openStructural(const CursorOptions &options);
    IndexFile &addFile(std::unique_ptr<index::NsxFile> nsx, bool structural);
    void loadTags(IndexFile &file);
    void dropFile(IndexFile &file);
    Tag *findTag(std::string_view name) const;
    Tag &requireTag(std::string_view name) const;
    Tag &customTag(std::string_view tag, std::uint32_t recno, const char *what) const;
    std::string customKey(const Tag &tag, std::string_view key) const;
    index::TagSpec specFor(const TagDef &def) const;
    std::vector<Tag *> maintainedTags(const IndexFile *file = nullptr) const;
    // `from`, when it holds every record and the fields the tags read, stands in for the records.
    void rebuildTags(const std::vector<Tag *> &tags, const Progress &progress, const GatheredFields *from = nullptr);
    // Builds a tag left deferred by its table's writer, from the records as they stand.
    void buildDeferred(IndexFile &file, std::string_view tag);
    bool stillDeferred(Tag &tag) const;
    // The tags whose entries differ from a rebuild's, with a line for each in `tagFaults`. The
    // pages of every index file are checked in the same walks: the files found damaged go to
    // `damaged` (a line each in `fileFaults`), and their tags are not compared.
    std::vector<Tag *> tagsOutOfStep(const std::vector<Tag *> &tags, std::vector<IndexFile *> &damaged,
                                     std::vector<std::string> &fileFaults, std::vector<std::string> &tagFaults);
    // Back on the record and in the order held before a rebuild.
    void returnAfterRebuild(const std::string &orderName, std::uint32_t keep);
    void recreateStructural(const std::string &nsxPath, const std::vector<TagDef> &defs, const std::string &active,
                            const Progress &progress, const GatheredFields *from = nullptr);
    // The record's key in the tag; false when the tag's for-condition leaves the record out.
    bool keyOf(const Tag &tag, const store::Record &record, std::string &out, bool honourFor = true) const;
    std::string prepareKey(const Tag &tag, std::string_view key, bool pad) const;
    std::string typedKey(const Tag &tag, const Value &value, bool pad) const;
    void writeRecord(bool append);
    void markDeleted(bool deleted);

    // navigation
    void checkBrowseMode();
    void refreshCount();
    bool readCandidate(std::uint32_t recno, Dir dir);
    bool visible(std::uint32_t recno, Dir dir);
    bool inScope(std::string_view key) const;
    bool beyondScope(std::string_view key) const;
    bool rawFirst(Dir dir);
    bool rawStep(Dir dir);
    std::uint32_t rawRecno() const;
    bool skipHidden(Dir dir);
    bool moveFirst(Dir dir);
    bool moveStep(Dir dir);
    bool stepOnce(Dir dir);
    void accept();
    void setEmpty();
    void setPhantom();
    void restoreIterator();
    void positionIterator();
    void useOrder(Tag *tag);
    bool seekKey(const std::string &key, SeekMode mode);
    void applyScope(std::string low, std::string high);
    void forEachVisible(const std::function<void(const store::Record &)> &visit, bool inOrder);
    void afterMove();
    // One batch of index reads across several steps of a shared open (see NsxFile::batchGuard).
    std::optional<index::NsxFile::ReadGuard> holdOrder();
    void invalidateBlock() { blockCount_ = 0; }
    void planFilterReads();
    void finishProbe();
    void readCached(std::uint32_t recno, store::Record &into);
    void forgetReads();

    // master/detail
    void followMaster();
    std::optional<std::string> masterKey();

    // locks
    bool holdsLock(std::uint32_t recno) const;
    void takeWriteLock();
    void releaseWriteLock();

    std::string name_;
    std::string givenName_;
    std::optional<store::Table> table_;
    CursorOptions options_;
    CursorState state_ = CursorState::Closed;
    CursorEvents events_;
    std::unique_ptr<Keys> keys_;

    std::vector<std::unique_ptr<IndexFile>> files_;  // the structural file first
    std::vector<std::unique_ptr<Tag>> tags_;

    // position
    std::optional<store::Record> rec_;    // the current record, or the edit buffer
    std::optional<store::Record> probe_;  // a candidate being tested
    std::optional<store::Record> old_;    // the record as it was when the edit began
    std::uint32_t recno_ = 0;
    bool bof_ = true, eof_ = true;
    bool showDeleted_ = false;
    bool modified_ = false;
    std::vector<int> refused_;  // fields of the new record whose value setField refused
    Tag *order_ = nullptr;
    std::unique_ptr<index::NsxIterator> it_;
    std::string currentKey_;  // the current record's entry in the order's tag
    std::uint32_t cand_ = 0;  // natural order: the candidate record
    std::size_t selPos_ = 0;  // natural order over a selection: the candidate's index

    bool scoped_ = false;
    bool emptyScope_ = false;  // a detail whose master has no record
    std::string low_, high_;

    std::optional<expr::Expression> filter_;
    std::string filterText_;
    std::optional<RecordSet> selection_;

    // sequential mode
    bool sequential_ = false;
    std::vector<std::uint8_t> block_;
    std::uint32_t blockFirst_ = 0, blockCount_ = 0;
    // Over an encrypted table a filtered block is read as stored, and only the 16-byte blocks
    // holding the fields the filter reads are decrypted (filterBlocks_, when filterReadsBlocks_),
    // into blockParts_; a record is decrypted whole once it passes (blockStored_ then drops it).
    bool filterReadsBlocks_ = false;
    std::vector<std::uint16_t> filterBlocks_;
    std::vector<std::uint8_t> blockStored_;  // per record of block_: still as stored
    std::vector<std::uint8_t> blockParts_;
    bool probeStored_ = false;  // probe_ holds only the filter's fields

    // Exclusive opens of encrypted tables keep decrypted blocks of the records they read
    // (ReadCache.h), made at the first read.
    std::unique_ptr<ReadCache> cache_;

    // locks
    bool tableLocked_ = false;
    bool editLockTaken_ = false;  // post releases the lock that edit took
    std::vector<std::uint32_t> heldLocks_;

    int bulkDepth_ = 0;

    // appends as one update (beginAppends): each index file's outer update, and the records
    // added so far with whether this cursor holds their lock until the keys are in
    std::vector<index::NsxFile::WriteGuard> appendGuards_;
    struct BatchAppend {
        std::uint32_t recno = 0;
        bool locked = false;
    };
    std::vector<BatchAppend> batchAppends_;
    bool appending_ = false;
    void endAppends(bool abandoned);
    void refuseInAppends(const char *what) const;

    // master/detail
    Cursor *master_ = nullptr;
    std::string masterField_, detailTag_, linkKey_;
    std::optional<expr::Expression> linkExpr_;  // linkKey_ compiled for linkSchema_
    std::shared_ptr<const store::Schema> linkSchema_;
    std::vector<Cursor *> details_;
};

// Appends as one update of the index files: commit() writes their keys; leaving the scope
// without it abandons them (see Cursor::beginAppends).
class AppendBatch {
public:
    explicit AppendBatch(Cursor &cursor) : cursor_(&cursor) { cursor.beginAppends(); }
    ~AppendBatch() {
        if (cursor_) {
            try {
                cursor_->abandonAppends();
            } catch (...) {}
        }
    }
    AppendBatch(const AppendBatch &) = delete;
    AppendBatch &operator=(const AppendBatch &) = delete;
    void commit() {
        Cursor *c = cursor_;
        cursor_ = nullptr;
        if (c) c->commitAppends();
    }

private:
    Cursor *cursor_;
};

// The posts of one piece of bulk work, written when it commits (or when it ends otherwise).
class BulkWrite {
public:
    explicit BulkWrite(Cursor &cursor) : cursor_(&cursor) { cursor.beginBulk(); }
    ~BulkWrite() {
        if (cursor_) {
            try {
                cursor_->commitBulk();
            } catch (...) {}
        }
    }
    BulkWrite(const BulkWrite &) = delete;
    BulkWrite &operator=(const BulkWrite &) = delete;
    void commit() {
        Cursor *c = cursor_;
        cursor_ = nullptr;
        if (c) c->commitBulk();
    }

private:
    Cursor *cursor_;
};

}  // namespace tarlo::dbf
