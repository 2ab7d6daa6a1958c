/*
 * Keeps a movable place in one table, walked by record number or through an index tag and narrowed
 * by scope, selection, filter and the deleted flag. rawFirst() and rawStep() give candidate
 * positions, visible() reads a candidate into probe_ and tests it, and accept() swaps the one that
 * passes into rec_, the current record. So a failed walk leaves rec_ as it was until the caller
 * decides. Moves settle a pending edit first, and after a change of place afterMove() brings the
 * detail cursors along and tells the listener.
 */
#include "core/dbf/cursor/Cursor.h"

#include <algorithm>
#include <cstring>

#include "core/dbf/cursor/CursorPrivate.h"
#include "core/dbf/cursor/ReadCache.h"
#include "core/dbf/Text.h"
#include "core/dbf/os/Cipher.h"
#include "core/dbf/os/File.h"

namespace tarlo::dbf {

namespace cursor_detail {

std::string showKey(std::string_view key) { return "\"" + shownText(key) + "\""; }

}  // namespace cursor_detail

namespace {

// The shortest byte string that every key starting with `s` sorts before (none when `s` is
// empty or all 0xFF).
std::optional<std::string> successor(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
    if (s.empty()) return std::nullopt;
    // For example "AB" gives "AC", and "A" followed by 0xFF gives "B", since a byte 0xFF cannot be
    // raised and is dropped.
    s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
    return s;
}

// A prefix p such that a key sorts before every key starting with `s` exactly when its first
// len(p) bytes are <= p (none when no key can sort before `s`).
std::optional<std::string> predecessor(std::string s) {
    while (!s.empty() && s.back() == '\0') s.pop_back();
    if (s.empty()) return std::nullopt;
    // Trailing zero bytes are gone by now, so the last byte can be lowered without wrapping: "AB"
    // gives "AA", and a key starting with "AA" or less sorts before "AB".
    s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) - 1);
    return s;
}

std::string_view prefix(std::string_view key, std::size_t n) { return key.substr(0, std::min(n, key.size())); }

}  // namespace

// ---- Keys

std::optional<int> Cursor::Keys::tagKeyWidth(std::string_view upperTagName) const {
    Tag *t = cursor_.findTag(upperTagName);
    if (!t) return std::nullopt;
    return t->info.keyLength;
}

std::string Cursor::Keys::tagKey(std::string_view upperTagName, const store::Record &record) const {
    Tag *t = cursor_.findTag(upperTagName);
    if (!t || !t->key)
        cursor_.fail(ErrorCode::InvalidArgument,
                     "Table " + cursor_.name_ + " has no tag " + std::string(upperTagName) + " with a key expression");
    std::string out;
    cursor_.keyOf(*t, record, out, false);
    return out;
}

// ---- life cycle

Cursor::Cursor(std::string name) : name_(name), givenName_(std::move(name)), keys_(std::make_unique<Keys>(*this)) {}

// Runs without the close hooks, so they are not called with a cursor that is being destroyed, and
// swallows errors because a destructor must not throw; a caller that needs them calls close()
// first. The links are then cut in both directions, or master and details would keep a dangling
// pointer.
Cursor::~Cursor() {
    try {
        closeImpl(false);
    } catch (...) {}
    if (master_) std::erase(master_->details_, this);
    for (Cursor *d : details_) d->master_ = nullptr;
}

void Cursor::fail(ErrorCode code, const std::string &what) const { throw DbfError(code, what); }

void Cursor::failInExpression(const DbfError &e) const {
    if (e.code() != ErrorCode::Expression) throw e;
    fail(ErrorCode::Expression, "Table " + name_ + ": " + e.what());
}

// `what` is the middle of the sentence: "move in" gives "Cannot move in table X: it is not open".
void Cursor::requireOpen(const char *what) const {
    if (!table_) fail(ErrorCode::State, std::string("Cannot ") + what + " table " + name_ + ": it is not open");
}

void Cursor::requireWritable(const char *what) const {
    requireOpen(what);
    if (options_.readOnly)
        fail(ErrorCode::State, std::string("Cannot ") + what + " table " + name_ + ": it is open for reading only");
}

void Cursor::requireExclusive(const char *what) const {
    requireWritable(what);
    if (!table_->isExclusive())
        fail(ErrorCode::State,
             std::string("Cannot ") + what + " table " + name_ + ": it is not open for exclusive use");
}

const std::string &Cursor::path() const {
    requireOpen("name");
    return table_->path();
}

store::HeaderInfo Cursor::header() const {
    requireOpen("read the header of");
    return table_->header();
}

const store::Schema &Cursor::schema() const {
    requireOpen("read the fields of");
    return *table_->schema();
}

bool Cursor::isExclusive() const { return table_ && table_->isExclusive(); }
bool Cursor::isReadOnly() const { return table_ && options_.readOnly; }

// Ends with the cursor on a record or marked empty. Anything that throws while the table, its
// indexes or the first order is being set up goes through discard(), so no half-open cursor
// remains.
void Cursor::open(const std::string &path, const CursorOptions &options) {
    close();
    // Without its tags loaded the cursor could not keep them in step with changed records, so
    // writing is ruled out.
    if (options.withoutIndex && !options.readOnly)
        fail(ErrorCode::InvalidArgument, "Table " + path + " can be opened without its index for reading only");
    store::OpenOptions so;
    so.access = options.readOnly ? os::Access::ReadOnly : os::Access::ReadWrite;
    so.mode = options.mode;
    so.password = options.password;
    so.commit = options.commit;
    try {
        table_.emplace(store::Table::open(path, so));
        options_ = options;
        name_ = options.tableName.empty() ? table_->path() : options.tableName;
        rec_.emplace(table_->newRecord());
        probe_.emplace(table_->newRecord());
        state_ = CursorState::Browse;
        openStructural(options);
        if (!options.naturalOrder && !files_.empty() && files_.front()->structural &&
            !files_.front()->activeTag.empty()) {
            if (Tag *t = findTag(files_.front()->activeTag)) {
                order_ = t;
                it_ = std::make_unique<index::NsxIterator>(*t->file->nsx, t->info.name);
            }
        }
    } catch (...) {
        discard();
        throw;
    }
    // A detail takes its place from the master's current record, which also sets its order and
    // scope.
    if (master_ && master_->isOpen()) {
        followMaster();
        return;
    }
    if (moveFirst(Dir::Forward)) {
        accept();
        bof_ = true;
    } else {
        setEmpty();
    }
    afterMove();
}

void Cursor::close() { closeImpl(true); }

// Closes everything even when a step fails: the first error is kept, later ones are dropped, and
// it is thrown again only after the state has been reset and the details and the hook have been
// served. A second call finds no table and does nothing.
void Cursor::closeImpl(bool hooks) {
    if (!table_) return;
    if (hooks && events_.beforeClose) events_.beforeClose(*this);
    // An edit still open here is dropped, not posted; whoever wants it saved must post it before,
    // at the latest in beforeClose.
    if (state_ == CursorState::Edit || state_ == CursorState::Insert) {
        editLockTaken_ = false;  // closing the file releases every lock
        state_ = CursorState::Browse;
    }
    std::exception_ptr error;
    if (appending_) {
        try {
            endAppends(true);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The iterator reads from the index files, so it goes before they are closed.
    it_.reset();
    const bool flushAtClose = options_.commit == CommitLevel::AtClose && !options_.readOnly;
    for (auto &f : files_) {
        try {
            if (flushAtClose) f->nsx->flush();
            f->nsx->close();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    try {
        table_->close();
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    discard();
    if (hooks) {
        // By now the table is gone, so each detail finds no master key and shows an empty view.
        // The list is copied because a handler may link or unlink details meanwhile.
        std::vector<Cursor *> details = details_;
        for (Cursor *d : details) d->followMaster();
    }
    if (hooks && events_.afterClose) events_.afterClose(*this);
    if (error) std::rethrow_exception(error);
}

// Forgets everything that belongs to one open.
void Cursor::discard() {
    // Iterator, then tags, then files: each refers to the next, so nothing outlives what it points
    // to.
    it_.reset();
    tags_.clear();
    files_.clear();
    table_.reset();
    rec_.reset();
    probe_.reset();
    old_.reset();
    state_ = CursorState::Closed;
    recno_ = 0;
    bof_ = eof_ = true;
    modified_ = false;
    refused_.clear();
    order_ = nullptr;
    currentKey_.clear();
    scoped_ = emptyScope_ = false;
    low_.clear();
    high_.clear();
    filter_.reset();
    filterText_.clear();
    filterReadsBlocks_ = probeStored_ = false;
    filterBlocks_.clear();
    blockStored_.clear();
    selection_.reset();
    sequential_ = false;
    block_.clear();
    blockCount_ = 0;
    cache_.reset();
    tableLocked_ = editLockTaken_ = false;
    heldLocks_.clear();
    bulkDepth_ = 0;
    // A name taken from the options or the path ends with the open; the constructor's name
    // returns.
    name_ = givenName_.empty() ? name_ : givenName_;
}

// ---- reading records

void Cursor::refreshCount() {
    // Under exclusive use nobody else can append, so the known count stays right and the file need
    // not be asked.
    if (!table_->isExclusive()) table_->refresh();
}

// Reads a record into probe_ without judging it; false only for number 0 or one beyond the record
// count. `dir` tells which way the walk goes, so that a block is filled with records still to
// come.
bool Cursor::readCandidate(std::uint32_t recno, Dir dir) {
    if (recno == 0) return false;
    if (recno > table_->recordCount()) {
        refreshCount();
        if (recno > table_->recordCount()) return false;  // an index entry ahead of another process's append
    }
    if (sequential_ && !order_) {
        if (recno < blockFirst_ || recno >= blockFirst_ + blockCount_) {
            const std::uint32_t length = static_cast<std::uint32_t>(probe_->size());
            // At least one record, however long. With 100-byte records a block holds 655; walking
            // backward from record 1000 it starts at 346 and ends at 1000, walking forward it
            // starts at 1000.
            const std::uint32_t perBlock = std::max<std::uint32_t>(1, (64u << 10) / length);
            const std::uint32_t count = table_->recordCount();
            std::uint32_t start = recno;
            if (dir == Dir::Backward) start = recno > perBlock ? recno - perBlock + 1 : 1;
            const std::uint32_t n = std::min(perBlock, count - start + 1);
            block_.resize(std::size_t{n} * length);
            // Cleared before reading: if the read throws, the half-filled buffer is not taken for
            // a valid block.
            blockCount_ = 0;
            blockStored_.clear();
            if (filterReadsBlocks_) {
                const std::uint32_t stored = table_->readStored(start, n, block_.data());
                // Only the first `stored` records came as they lie in the file, still encrypted.
                // They are marked, and of each just the blocks the filter needs are decrypted,
                // packed side by side in blockParts_.
                blockStored_.assign(n, 0);
                std::fill_n(blockStored_.begin(), stored, 1);
                const std::size_t parts = filterBlocks_.size() * 16;
                blockParts_.resize(std::size_t{stored} * parts);
                table_->cipher()->decryptBlocks(start, block_.data() + 1, length, stored, length - 1, filterBlocks_,
                                                blockParts_.data());
            } else {
                table_->readRaw(start, n, block_.data());
            }
            blockFirst_ = start;
            blockCount_ = n;
        }
        const std::uint32_t i = recno - blockFirst_;
        std::uint8_t *to = probe_->data();
        std::memcpy(to, &block_[std::size_t{i} * probe_->size()], probe_->size());
        probeStored_ = i < blockStored_.size() && blockStored_[i];
        if (probeStored_) {
            const std::uint8_t *part = blockParts_.data() + std::size_t{i} * filterBlocks_.size() * 16;
            for (std::uint16_t b : filterBlocks_) {
                // Block b of a record starts at byte 1 + 16 * b, after the deletion flag; block 2
                // is bytes 33 to 48. The rest of probe_ stays encrypted until finishProbe().
                std::memcpy(to + 1 + std::size_t{b} * 16, part, 16);
                part += 16;
            }
        }
        probe_->setRecno(recno);
        return true;
    }
    probeStored_ = false;
    // A plain table's records come from the mapping as they are; an encrypted one's are kept
    // decrypted where nobody else can change them.
    if (table_->isExclusive() && table_->cipher())
        readCached(recno, *probe_);
    else
        table_->read(recno, *probe_);
    return true;
}

void Cursor::readCached(std::uint32_t recno, store::Record &into) {
    if (!cache_) cache_ = std::make_unique<ReadCache>(static_cast<std::uint32_t>(into.size()));
    cache_->read(*table_, recno, into.data());
    into.setRecno(recno);
}

// Both buffers go together: the block of the sequential walk and the cache of decrypted records
// could each return old bytes.
void Cursor::forgetReads() {
    invalidateBlock();
    if (cache_) cache_->forgetBlocks();
}

bool Cursor::passesFilter(const store::Record &record) const {
    try {
        return filter_->test(RecordValues(record, keys_.get()));
    } catch (const DbfError &e) {
        failInExpression(e);
    }
}

bool Cursor::visible(std::uint32_t recno, Dir dir) {
    // Only an order needs this test; without one the walk goes through the selection's own
    // numbers. It comes before the read, so records outside the selection are not read at all.
    if (selection_ && order_ && !selection_->contains(recno)) return false;
    if (!readCandidate(recno, dir)) return false;
    if (!showDeleted_ && probe_->isDeleted()) return false;
    if (filter_ && !passesFilter(*probe_)) return false;
    if (probeStored_) finishProbe();
    return true;
}

// The candidate passed on the filter's fields alone: the whole record is decrypted, in the
// block too, before anyone sees it.
void Cursor::finishProbe() {
    const std::uint32_t recno = probe_->recno();
    const std::uint32_t i = recno - blockFirst_;
    std::uint8_t *rec = &block_[std::size_t{i} * probe_->size()];
    table_->decryptStored(recno, rec);
    // Unmarked, so that a later visit to this record copies the plain bytes instead of laying
    // filter blocks over them again.
    blockStored_[i] = 0;
    std::memcpy(probe_->data(), rec, probe_->size());
    probeStored_ = false;
}

// Which 16-byte blocks of an encrypted record the filter needs; a filter that reads what no
// field list shows, or a field in the blocks that share the record's stolen tail, needs the
// whole record.
void Cursor::planFilterReads() {
    // Blocks already buffered were read for the former filter and may lack what the new one needs.
    invalidateBlock();
    filterReadsBlocks_ = false;
    filterBlocks_.clear();
    const os::Cipher *cipher = table_ ? table_->cipher() : nullptr;
    if (!filter_ || !cipher || !probe_ || !filter_->fieldsRead()) return;
    const std::size_t unit = probe_->size() - 1;
    const std::size_t reach = os::Cipher::separableBlocks(unit);
    for (int index : *filter_->fieldsRead()) {
        const store::FieldDef &f = table_->schema()->field(index);
        if (f.width <= 0) continue;
        // Offsets count from the deletion flag, encrypted blocks from the byte after it. A field
        // at offset 30 with width 10 covers bytes 29 to 38 of the encrypted part, so blocks 1 and
        // 2.
        const std::size_t from = static_cast<std::size_t>(f.offset - 1) / 16;
        const std::size_t to = static_cast<std::size_t>(f.offset - 1 + f.width - 1) / 16;
        if (to >= reach) return;
        for (std::size_t b = from; b <= to; ++b) filterBlocks_.push_back(static_cast<std::uint16_t>(b));
    }
    std::sort(filterBlocks_.begin(), filterBlocks_.end());
    filterBlocks_.erase(std::unique(filterBlocks_.begin(), filterBlocks_.end()), filterBlocks_.end());
    filterReadsBlocks_ = true;
}

// ---- raw positions: the order's entries (or record numbers), scope applied, nothing else

bool Cursor::inScope(std::string_view key) const {
    // Bounds are compared as prefixes: with high "AB" the key "ABZ" is in scope. An empty bound
    // lets every key pass.
    return prefix(key, low_.size()).compare(low_) >= 0 && prefix(key, high_.size()).compare(high_) <= 0;
}

// Tells whether a forward walk has left the scope for good: in a descending order the keys fall,
// so there the low bound ends it.
bool Cursor::beyondScope(std::string_view key) const {
    if (order_->info.descending) return prefix(key, low_.size()).compare(low_) < 0;
    return prefix(key, high_.size()).compare(high_) > 0;
}

bool Cursor::rawFirst(Dir dir) {
    if (emptyScope_) return false;
    if (!order_) {
        if (selection_) {
            const auto &v = selection_->recnos();
            if (v.empty()) return false;
            selPos_ = dir == Dir::Forward ? 0 : v.size() - 1;
            cand_ = v[selPos_];
            return true;
        }
        const std::uint32_t count = table_->recordCount();
        cand_ = dir == Dir::Forward ? 1 : count;
        return count > 0;
    }
    if (!scoped_) return dir == Dir::Forward ? it_->first() : it_->last();
    const bool desc = order_->info.descending;
    if (dir == Dir::Forward) {
        const std::string &start = desc ? high_ : low_;
        if (!(start.empty() ? it_->first() : it_->seek(start))) return false;
    } else {
        // Backward starts at the first entry past the scope and steps back once: with high "AB" in
        // an ascending order it seeks "AC", and the entry before it is the last that can start
        // with "AB". Without a bound the scope reaches to the end of the index.
        std::optional<std::string> bound = desc ? predecessor(low_) : successor(high_);
        if (!bound) {
            if (!it_->last()) return false;
        } else {
            it_->seek(*bound);
            if (!it_->prev()) return false;
        }
    }
    // Keys are sorted, so if the entry nearest the starting edge is outside, the scope holds
    // nothing.
    return inScope(it_->key());
}

bool Cursor::rawStep(Dir dir) {
    if (!order_) {
        if (selection_) {
            const auto &v = selection_->recnos();
            if (dir == Dir::Forward) {
                if (selPos_ + 1 >= v.size()) return false;
                ++selPos_;
            } else {
                if (selPos_ == 0) return false;
                --selPos_;
            }
            cand_ = v[selPos_];
            return true;
        }
        if (dir == Dir::Forward) {
            // At the known end of a shared table the count is read again, so records appended by
            // others during the walk are still reached.
            if (cand_ >= table_->recordCount()) {
                refreshCount();
                if (cand_ >= table_->recordCount()) return false;
            }
            ++cand_;
            return true;
        }
        if (cand_ <= 1) return false;
        --cand_;
        return true;
    }
    const bool on = dir == Dir::Forward ? it_->next() : it_->prev();
    return on && (!scoped_ || inScope(it_->key()));
}

std::uint32_t Cursor::rawRecno() const { return order_ ? it_->recno() : cand_; }

// Starts with the candidate already set and tests it before stepping. On success the record is in
// probe_, ready for accept(); rec_ is untouched either way.
bool Cursor::skipHidden(Dir dir) {
    for (;;) {
        if (visible(rawRecno(), dir)) return true;
        if (!rawStep(dir)) return false;
    }
}

std::optional<index::NsxFile::ReadGuard> Cursor::holdOrder() {
    if (!order_ || order_->file->nsx->isExclusive()) return std::nullopt;
    return order_->file->nsx->batchGuard();
}

bool Cursor::moveFirst(Dir dir) {
    if (!order_ || !selection_) refreshCount();
    auto guard = holdOrder();
    return rawFirst(dir) && skipHidden(dir);
}

// From the current record to the next visible one in `dir`; false leaves the raw position
// anywhere (restoreIterator() puts it back).
bool Cursor::moveStep(Dir dir) {
    if (recno_ == 0) return false;
    auto guard = holdOrder();
    if (!order_) {
        if (selection_) {
            const auto &v = selection_->recnos();
            // The place is found from recno_, not from selPos_, which a scan may have moved. The
            // numbers must ascend for this search. With 3, 7, 9 selected and the cursor on 5,
            // forward goes to 7 and backward to 3.
            std::size_t p = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), recno_) - v.begin());
            if (dir == Dir::Forward) {
                std::size_t n = p < v.size() && v[p] == recno_ ? p + 1 : p;
                if (n >= v.size()) return false;
                selPos_ = n;
            } else {
                if (p == 0) return false;
                selPos_ = p - 1;
            }
            cand_ = v[selPos_];
            return skipHidden(dir);
        }
        // Likewise, counting starts from the current record, wherever earlier scans left cand_.
        cand_ = recno_;
    }
    return rawStep(dir) && skipHidden(dir);
}

// Swapping avoids copying a record; probe_ then holds the former one and is free for the next
// candidate. The key is kept so that restoreIterator() can find this entry again.
void Cursor::accept() {
    std::swap(*rec_, *probe_);
    recno_ = rec_->recno();
    bof_ = eof_ = false;
    if (order_) currentKey_.assign(it_->key());
}

// With both ends set there is nothing to step to; setPhantom() leaves bof_ clear, and by that
// stepOnce() tells an empty view from a failed seek.
void Cursor::setEmpty() {
    recno_ = 0;
    bof_ = eof_ = true;
    rec_->clear();
    rec_->setRecno(0);
    currentKey_.clear();
}

// The end of the view after a failed seek: no current record.
void Cursor::setPhantom() {
    recno_ = 0;
    bof_ = false;
    eof_ = true;
    rec_->clear();
    rec_->setRecno(0);
    currentKey_.clear();
}

void Cursor::restoreIterator() {
    // Key and record number together name one entry, since several records may share a key.
    if (order_ && recno_ != 0 && !currentKey_.empty()) it_->seekExact(currentKey_, recno_);
}

void Cursor::positionIterator() {
    if (!order_ || recno_ == 0) return;
    if (!order_->maintained()) {
        restoreIterator();
        return;
    }
    std::string key;
    if (keyOf(*order_, *rec_, key)) {
        currentKey_ = std::move(key);
        it_->seekExact(currentKey_, recno_);
    }
}

void Cursor::afterMove() {
    // A sequential pass visits records without dragging the details and the listener along.
    if (sequential_) return;
    std::vector<Cursor *> details = details_;
    for (Cursor *d : details) d->followMaster();
    if (events_.afterScroll) events_.afterScroll(*this);
}

// Called before rec_ may be replaced, or an edit in it would be lost. An unchanged record is
// cancelled too, as there is nothing to write.
void Cursor::checkBrowseMode() {
    if (state_ == CursorState::Edit || state_ == CursorState::Insert) {
        // A new record missing a refused value is not written by a move.
        if (modified_ && refused_.empty())
            post();
        else
            cancel();
    }
}

// ---- navigation

bool Cursor::first() {
    requireOpen("move in");
    checkBrowseMode();
    const bool ok = moveFirst(Dir::Forward);
    if (ok) {
        accept();
        bof_ = true;
    } else {
        setEmpty();
    }
    afterMove();
    return ok;
}

bool Cursor::last() {
    requireOpen("move in");
    checkBrowseMode();
    const bool ok = moveFirst(Dir::Backward);
    if (ok) {
        accept();
        eof_ = true;
    } else {
        setEmpty();
    }
    afterMove();
    return ok;
}

bool Cursor::stepOnce(Dir dir) {
    if (recno_ == 0) {
        // After a failed seek the view stands past its end: stepping back reaches the last record.
        if (dir == Dir::Backward && eof_ && !bof_ && moveFirst(Dir::Backward)) {
            accept();
            return true;
        }
        return false;
    }
    if (moveStep(dir)) {
        accept();
        return true;
    }
    // The failed step may have moved the iterator; it returns to the current entry. The current
    // record stays, with just the end flag set, so a step the other way works at once.
    restoreIterator();
    (dir == Dir::Forward ? eof_ : bof_) = true;
    return false;
}

bool Cursor::next() {
    requireOpen("move in");
    checkBrowseMode();
    if (!stepOnce(Dir::Forward)) return false;
    afterMove();
    return true;
}

bool Cursor::prev() {
    requireOpen("move in");
    checkBrowseMode();
    if (!stepOnce(Dir::Backward)) return false;
    afterMove();
    return true;
}

// Returns the signed distance really covered: skip(-5) with two visible records before the current
// one gives -2. Details and listener hear of the final place only, not of each step.
int Cursor::skip(int n) {
    requireOpen("move in");
    checkBrowseMode();
    const Dir dir = n < 0 ? Dir::Backward : Dir::Forward;
    int moved = 0;
    for (int i = 0; i < std::abs(n) && stepOnce(dir); ++i) ++moved;
    if (moved > 0) afterMove();
    return n < 0 ? -moved : moved;
}

// Goes by number alone: the record becomes current even when the deleted flag, filter, scope or
// selection would hide it.
void Cursor::goTo(std::uint32_t recno) {
    requireOpen("move in");
    checkBrowseMode();
    refreshCount();
    if (recno == 0 || recno > table_->recordCount())
        fail(ErrorCode::InvalidArgument, "Cannot go to record " + std::to_string(recno) + " of table " + name_ +
                                             ": it has " + std::to_string(table_->recordCount()) + " records");
    table_->read(recno, *rec_);
    recno_ = recno;
    bof_ = eof_ = false;
    positionIterator();
    afterMove();
}

void Cursor::refresh() {
    requireOpen("read");
    forgetReads();
    // While editing, rec_ holds unsaved values, and reading would overwrite them.
    if (state_ == CursorState::Browse && recno_ != 0) table_->read(recno_, *rec_);
}

std::uint32_t Cursor::recno() const { return state_ == CursorState::Insert ? 0 : recno_; }

std::uint32_t Cursor::recordCount() {
    requireOpen("count the records of");
    refreshCount();
    return table_->recordCount();
}

// Takes effect with the next move; the current record stays even if it is deleted.
void Cursor::setShowDeleted(bool show) { showDeleted_ = show; }

// ---- order

Cursor::Tag *Cursor::findTag(std::string_view name) const {
    for (const auto &t : tags_)
        if (equalsAsciiNoCase(t->info.name, name)) return t.get();
    return nullptr;
}

Cursor::Tag &Cursor::requireTag(std::string_view name) const {
    Tag *t = findTag(name);
    if (!t) fail(ErrorCode::InvalidArgument, "Table " + name_ + " has no tag " + std::string(name));
    return *t;
}

std::vector<index::TagInfo> Cursor::tags() const {
    requireOpen("list the tags of");
    std::vector<index::TagInfo> out;
    for (const auto &f : files_)
        for (index::TagInfo &t : f->nsx->tags()) out.push_back(std::move(t));
    return out;
}

void Cursor::setOrder(std::string_view tag) {
    requireOpen("order");
    checkBrowseMode();
    Tag *t = tag.empty() ? nullptr : &requireTag(tag);
    if (t == order_) return;
    useOrder(t);
    if (!t || recno_ == 0) return;
    std::string key;
    // When the current record has an entry in the new order the cursor stays on it, and nobody is
    // told, as no move took place. Otherwise it goes to the first visible record.
    if (t->maintained() && keyOf(*t, *rec_, key) && it_->seekExact(key, recno_)) {
        currentKey_ = std::move(key);
        return;
    }
    if (moveFirst(Dir::Forward)) {
        accept();
        bof_ = true;
    } else {
        setEmpty();
    }
    afterMove();
}

// Switches the order without moving; the scope goes with the old order.
void Cursor::useOrder(Tag *t) {
    // The new order's iterator first: a tag that cannot be read (one not built yet that this
    // open cannot build) leaves the cursor in the order it had.
    std::unique_ptr<index::NsxIterator> it;
    if (t) it = std::make_unique<index::NsxIterator>(*t->file->nsx, t->info.name);
    order_ = t;
    it_.reset();
    scoped_ = emptyScope_ = false;
    low_.clear();
    high_.clear();
    currentKey_.clear();
    invalidateBlock();
    it_ = std::move(it);
}

std::string Cursor::order() const { return order_ ? order_->info.name : std::string(); }

// ---- seek

std::string Cursor::prepareKey(const Tag &tag, std::string_view key, bool pad) const {
    std::string k(key);
    if (tag.info.keyType == index::KeyType::Character) {
        // A key's start leaves out the blanks the fold frees at its end, or it would end the prefix.
        if (tag.keyText() == expr::KeyText::UpperFolded)
            k = pad ? expr::caseFoldedKeyText(k) : expr::caseFoldedKeyPrefix(k);
        else if (tag.keyText() == expr::KeyText::Upper)
            k = expr::upperUtf8(k);
    }
    // Longer text is cut to the key length, as no stored key can be longer; only padded character
    // keys are filled up, so an unpadded one acts as a prefix.
    const std::size_t len = static_cast<std::size_t>(tag.info.keyLength);
    if (k.size() > len) k.resize(len);
    if (pad && tag.info.keyType == index::KeyType::Character && k.size() < len) k.append(len - k.size(), ' ');
    return k;
}

bool Cursor::seek(std::string_view key, SeekMode mode) {
    requireOpen("seek in");
    checkBrowseMode();
    if (!order_) fail(ErrorCode::State, "Cannot seek in table " + name_ + ": it has no index order");
    // Exact pads with blanks, so the whole key must match: in a 10-byte tag "SMITH" then misses
    // "SMITHSON", which the unpadded text of another mode can find.
    return seekKey(prepareKey(*order_, key, mode == SeekMode::Exact), mode);
}

bool Cursor::seek(const Value &value, SeekMode mode) {
    requireOpen("seek in");
    checkBrowseMode();
    if (!order_) fail(ErrorCode::State, "Cannot seek in table " + name_ + ": it has no index order");
    return seekKey(typedKey(*order_, value, mode == SeekMode::Exact), mode);
}

// Key type and value type must agree exactly; no conversion is tried, because bytes encoded from
// another type could not be compared with the stored keys in any useful way.
std::string Cursor::typedKey(const Tag &tag, const Value &value, bool pad) const {
    const index::KeyType kt = tag.info.keyType;
    const bool fits = (kt == index::KeyType::Character && value.type() == ValueType::Text) ||
                      (kt == index::KeyType::Numeric && value.type() == ValueType::Number) ||
                      (kt == index::KeyType::Date && value.type() == ValueType::Date) ||
                      (kt == index::KeyType::Logical && value.type() == ValueType::Logical);
    if (!fits)
        fail(ErrorCode::InvalidArgument, "Tag " + tag.info.name + " of table " + name_ + " has keys of type " +
                                             std::string(1, static_cast<char>(kt)) +
                                             ": a value of another type cannot be sought in it");
    if (kt == index::KeyType::Character) return prepareKey(tag, value.asText(), pad);
    return expr::encodeKey(value, tag.info.keyLength);
}

bool Cursor::seekKey(const std::string &key, SeekMode mode) {
    bool on = false;
    if (!emptyScope_) {
        auto guard = holdOrder();
        std::string_view target = key;
        // A target before the scope starts the walk at the scope's start.
        if (scoped_) {
            const bool desc = order_->info.descending;
            if (!desc && key.compare(low_) < 0)
                target = low_;
            else if (desc && !high_.empty() && key.compare(high_) > 0)
                target = high_;
        }
        on = it_->seek(target);
        // Entries hidden by filter, selection or deletion are passed over, so the seek lands on
        // the first visible one. Leaving the scope ends the loop early.
        while (on) {
            std::string_view k = it_->key();
            if (scoped_ && beyondScope(k)) {
                on = false;
                break;
            }
            if ((!scoped_ || inScope(k)) && visible(it_->recno(), Dir::Forward)) break;
            on = it_->next();
        }
    }
    // Judged on the entry reached, which may already lie beyond the wanted key. A soft seek then
    // accepts it but still returns false.
    const bool found = on && it_->key().substr(0, key.size()) == key;
    if (found || (on && mode == SeekMode::Soft)) {
        accept();
        afterMove();
        return found;
    }
    setPhantom();
    afterMove();
    return false;
}

// Searches the view entry by entry, through order, scope, filter and selection, not by an index
// lookup. Candidates stay in probe_, so a failed search leaves the current record as it was,
// unless `nearest` finds a substitute.
bool Cursor::locate(std::string_view field, const Value &value, const LocateOptions &options) {
    requireOpen("search");
    checkBrowseMode();
    const int fi = table_->schema()->requireIndex(field);
    const FieldType ft = schema().field(fi).type;
    const bool numeric = ft == FieldType::Numeric || ft == FieldType::Float;
    const bool fits = (ft == FieldType::Character && value.type() == ValueType::Text) ||
                      (numeric && value.type() == ValueType::Number) ||
                      (ft == FieldType::Date && value.type() == ValueType::Date) ||
                      (ft == FieldType::Logical && value.type() == ValueType::Logical);
    if (!fits)
        fail(ErrorCode::InvalidArgument,
             "Cannot search field " + schema().field(fi).name + " of table " + name_ + " for a value of another type");
    std::string target;
    if (value.type() == ValueType::Text)
        target = !options.caseInsensitive ? value.asText()
                 : options.partial        ? expr::caseFoldedKeyPrefix(value.asText())
                                          : expr::caseFoldedKeyText(value.asText());

    // Negative: the record's value sorts before the target; 0: a match; positive: after it.
    auto compare = [&](const store::Record &r) -> int {
        Value v = r.value(fi);
        switch (value.type()) {
        case ValueType::Text: {
            std::string s = options.caseInsensitive ? expr::caseFoldedKeyText(v.asText()) : v.asText();
            // A partial search for "SMI" matches "SMITH"; a whole one ignores trailing blanks on
            // both sides.
            if (options.partial ? s.compare(0, target.size(), target) == 0 : trimmedRight(s) == trimmedRight(target))
                return 0;
            return s.compare(target) < 0 ? -1 : 1;
        }
        case ValueType::Number: return v.asNumber() < value.asNumber() ? -1 : v.asNumber() > value.asNumber() ? 1 : 0;
        case ValueType::Date: return v.asDate() < value.asDate() ? -1 : v.asDate() > value.asDate() ? 1 : 0;
        case ValueType::Logical: return v.asLogical() == value.asLogical() ? 0 : 1;
        }
        return 1;
    };

    std::uint32_t best = 0;
    std::optional<store::Record> bestRecord;
    // One guard spans the whole scan, and it is released before afterMove() so that handlers and
    // details do not run under it.
    auto guard = holdOrder();
    bool on = moveFirst(Dir::Forward);
    while (on) {
        const int c = compare(*probe_);
        if (c == 0) {
            accept();
            guard.reset();
            afterMove();
            return true;
        }
        // Keeps the smallest value above the target, not the first met, since the walk need not
        // follow this field. For target 5 and values 9, 7, 8 it ends on 7. Equal values keep the
        // earlier record.
        if (options.nearest && c > 0 && value.type() != ValueType::Logical) {
            bool better = !bestRecord;
            if (bestRecord) {
                Value a = probe_->value(fi), b = bestRecord->value(fi);
                if (value.type() == ValueType::Text) {
                    std::string x = options.caseInsensitive ? expr::caseFoldedKeyText(a.asText()) : a.asText();
                    std::string y = options.caseInsensitive ? expr::caseFoldedKeyText(b.asText()) : b.asText();
                    better = x < y;
                } else if (value.type() == ValueType::Number) {
                    better = a.asNumber() < b.asNumber();
                } else {
                    better = a.asDate() < b.asDate();
                }
            }
            if (better) {
                best = probe_->recno();
                bestRecord = *probe_;
            }
        }
        on = rawStep(Dir::Forward) && skipHidden(Dir::Forward);
    }
    if (best != 0) {
        // The substitute becomes current but the result is still false; a caller can tell by the
        // place, not by the return value.
        std::swap(*rec_, *bestRecord);
        recno_ = best;
        bof_ = eof_ = false;
        positionIterator();
        guard.reset();
        afterMove();
        return false;
    }
    restoreIterator();
    return false;
}

std::string Cursor::keyValue(std::string_view tag) const {
    requireOpen("read a key of");
    const Tag &t = requireTag(tag);
    if (!t.key)
        fail(ErrorCode::InvalidArgument, "Tag " + t.info.name + " of table " + name_ + " has no key expression");
    std::string out;
    keyOf(t, *rec_, out, false);
    return out;
}

// ---- scope

void Cursor::setScope(std::string_view low, std::string_view high) {
    requireOpen("set a scope on");
    checkBrowseMode();
    if (!order_) fail(ErrorCode::State, "Cannot set a scope on table " + name_ + ": it has no index order");
    // Both bounds stay unpadded to work as prefixes: low "A" with high "C" includes "CZ".
    applyScope(prepareKey(*order_, low, false), prepareKey(*order_, high, false));
}

void Cursor::setScope(const Value &low, const Value &high) {
    requireOpen("set a scope on");
    checkBrowseMode();
    if (!order_) fail(ErrorCode::State, "Cannot set a scope on table " + name_ + ": it has no index order");
    applyScope(typedKey(*order_, low, false), typedKey(*order_, high, false));
}

// The bounds are not checked against each other: with low "C" and high "A" the first entry reached
// fails inScope() and the view is simply empty.
void Cursor::applyScope(std::string low, std::string high) {
    low_ = std::move(low);
    high_ = std::move(high);
    scoped_ = true;
    emptyScope_ = false;
    if (moveFirst(Dir::Forward)) {
        accept();
        bof_ = true;
    } else {
        setEmpty();
    }
    afterMove();
}

void Cursor::clearScope() {
    requireOpen("clear the scope of");
    checkBrowseMode();
    // emptyScope_ goes as well, so a detail whose master had no key shows its records again.
    scoped_ = emptyScope_ = false;
    low_.clear();
    high_.clear();
    first();
}

// ---- filter

expr::Expression Cursor::compile(std::string_view expression) const {
    requireOpen("evaluate an expression over");
    SchemaFields fields(schema(), keys_.get());
    try {
        return expr::Expression::compile(expression, fields);
    } catch (const DbfError &e) {
        failInExpression(e);
    }
}

// Uses the current record as it stands in rec_, including values set but not posted; without a
// current record it sees a cleared one.
Value Cursor::evaluate(const expr::Expression &expression) const {
    requireOpen("evaluate an expression over");
    try {
        return expression.evaluate(RecordValues(*rec_, keys_.get()));
    } catch (const DbfError &e) {
        failInExpression(e);
    }
}

void Cursor::setFilter(std::string_view condition) {
    requireOpen("filter");
    checkBrowseMode();
    if (condition.find_first_not_of(' ') == std::string_view::npos) {
        clearFilter();
        return;
    }
    // Compiled and checked before the old filter is touched, so a faulty condition leaves the old
    // one in force.
    expr::Expression e = compile(condition);
    if (e.resultType() != ValueType::Logical)
        fail(ErrorCode::Expression,
             "The filter " + shownText(condition) + " of table " + name_ + " is not a condition (.T. or .F.)");
    filter_.emplace(std::move(e));
    filterText_.assign(condition);
    // Must follow the change of filter_, whose field list decides which encrypted blocks are read.
    planFilterReads();
    first();
}

void Cursor::clearFilter() {
    requireOpen("filter");
    checkBrowseMode();
    filter_.reset();
    filterText_.clear();
    planFilterReads();
    first();
}

// Visits every visible record of the current view (order, scope, selection, filter) without
// moving; in natural order, or when the order cannot leave records out, a sequential scan.
void Cursor::forEachVisible(const std::function<void(const store::Record &)> &visit, bool inOrder) {
    refreshCount();
    if (emptyScope_) return;
    // A FOR condition or a unique tag leaves records out, and a tag that is not maintained may do
    // so. Only then, or with a scope or `inOrder`, is the walk through the order needed.
    const bool orderHidesNone =
        !order_ || (order_->maintained() && order_->info.forCondition.empty() && !order_->info.unique);
    if (!scoped_ && orderHidesNone && !inOrder) {
        if (selection_) {
            for (std::uint32_t r : selection_->recnos())
                if (r <= table_->recordCount() && visible(r, Dir::Forward)) visit(*probe_);
            return;
        }
        store::Scanner scan(*table_, showDeleted_);
        while (scan.next())
            if (!filter_ || passesFilter(scan.record())) visit(scan.record());
        return;
    }
    // Walk the order with an iterator of its own, so that the cursor's place is kept.
    std::unique_ptr<index::NsxIterator> saved;
    if (order_) {
        saved = std::move(it_);
        it_ = std::make_unique<index::NsxIterator>(*order_->file->nsx, order_->info.name);
    }
    const std::size_t savedSelPos = selPos_;
    const std::uint32_t savedCand = cand_;
    auto restore = [&] {
        if (order_) it_ = std::move(saved);
        selPos_ = savedSelPos;
        cand_ = savedCand;
    };
    try {
        auto guard = holdOrder();
        // visit gets probe_, which the next step overwrites: it must copy what it wants to keep
        // and must not move this cursor.
        for (bool on = moveFirst(Dir::Forward); on; on = rawStep(Dir::Forward) && skipHidden(Dir::Forward))
            visit(*probe_);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

std::uint32_t Cursor::count() {
    requireOpen("count the records of");
    std::uint32_t n = 0;
    forEachVisible([&](const store::Record &) { ++n; }, false);
    return n;
}

// ---- selection

RecordSet Cursor::visibleRecords() {
    requireOpen("select from");
    std::vector<std::uint32_t> recnos;
    forEachVisible([&](const store::Record &r) { recnos.push_back(r.recno()); }, false);
    return RecordSet(std::move(recnos));
}

void Cursor::setSelection(RecordSet selection) {
    requireOpen("select from");
    checkBrowseMode();
    // The selection works together with order, scope and filter and lasts until it is replaced or
    // cleared or the table is closed.
    selection_ = std::move(selection);
    first();
}

void Cursor::clearSelection() {
    requireOpen("select from");
    checkBrowseMode();
    selection_.reset();
    first();
}

// ---- master/detail

void Cursor::setMaster(Cursor &master, std::string_view masterField, std::string_view detailTag,
                       std::string_view linkKey) {
    // Walks up from the new master; meeting this cursor there would close a ring, in which
    // followMaster() would call itself without end.
    for (Cursor *m = &master; m; m = m->master_)
        if (m == this) fail(ErrorCode::InvalidArgument, "Table " + name_ + " cannot be a detail of itself");
    if (master_) std::erase(master_->details_, this);
    master_ = &master;
    masterField_ = upperAscii(masterField);
    detailTag_.assign(detailTag);
    linkKey_.assign(linkKey);
    linkExpr_.reset();
    linkSchema_.reset();
    master.details_.push_back(this);
    // A closed cursor only records the link; open() follows it later.
    if (!isOpen()) return;
    try {
        followMaster();
    } catch (...) {
        // A link that cannot be followed, for example one naming a missing tag or field, is taken
        // back, and the cursor stays without a master.
        std::erase(master.details_, this);
        master_ = nullptr;
        throw;
    }
}

void Cursor::clearMaster() {
    if (!master_) return;
    std::erase(master_->details_, this);
    master_ = nullptr;
    if (isOpen()) clearScope();
}

// Runs when the master has moved, opened or closed. It settles an edit in the detail, makes sure
// the linking tag is the order, and sets a scope on the master's key; its own afterMove() passes
// the change on to further details.
void Cursor::followMaster() {
    if (!isOpen() || !master_) return;
    checkBrowseMode();
    if (!order_ || !equalsAsciiNoCase(order_->info.name, detailTag_)) useOrder(&requireTag(detailTag_));
    std::optional<std::string> key = masterKey();
    if (!key) {
        // No key means no records, rather than all of them: clearing scoped_ alone would show the
        // whole table.
        scoped_ = false;
        emptyScope_ = true;
        setEmpty();
    } else {
        // The same unpadded key as both bounds selects each entry that starts with it.
        low_ = *key;
        high_ = std::move(*key);
        scoped_ = true;
        emptyScope_ = false;
        if (moveFirst(Dir::Forward)) {
            accept();
            bof_ = true;
        } else {
            setEmpty();
        }
    }
    afterMove();
}

// The detail's scope key for the master's current record; none when the master has none.
std::optional<std::string> Cursor::masterKey() {
    Cursor &m = *master_;
    // A master that is inserting has no record number but already has field values, so its details
    // follow those.
    if (!m.isOpen() || (m.recno_ == 0 && m.state_ != CursorState::Insert)) return std::nullopt;
    const int fi = m.schema().indexOf(masterField_);
    if (fi < 0)
        fail(ErrorCode::InvalidArgument,
             "Table " + m.name_ + " has no field " + masterField_ + " to link table " + name_ + " to");
    const Value v = m.rec_->value(fi);
    const Tag &t = *order_;
    // Tags of other types take the field's value directly. For character tags the sources are
    // tried in turn: the link key, the tag's own expression over the master's fields, then the
    // plain field text.
    if (t.info.keyType != index::KeyType::Character) return typedKey(t, v, false);
    if (!linkKey_.empty()) {
        // Compiled once and kept until the master has another schema, as after reopening, because
        // the compiled field references might no longer fit.
        if (!linkExpr_ || linkSchema_ != m.table_->schema()) {
            linkExpr_.reset();
            linkExpr_.emplace(expr::Expression::compile(linkKey_, SchemaFields(m.schema())));
            linkSchema_ = m.table_->schema();
        }
        if (linkExpr_->resultType() != ValueType::Text)
            fail(ErrorCode::InvalidArgument, "The link key " + linkKey_ + " of table " + name_ + " is not text");
        std::string key;
        linkExpr_->evaluateKey(RecordValues(*m.rec_), key, t.keyText());
        return prepareKey(t, key, false);
    }
    if (t.key) {
        try {
            SchemaFields fields(m.schema());
            expr::Expression e = expr::Expression::compile(t.info.expression, fields);
            if (e.resultType() == ValueType::Text) {
                std::string key;
                e.evaluateKey(RecordValues(*m.rec_), key, t.keyText());
                return prepareKey(t, key, false);
            }
        } catch (const DbfError &) {
            // the expression names fields the master lacks: use the field's own text
        }
    }
    if (v.type() == ValueType::Text) return prepareKey(t, v.asText(), false);
    fail(ErrorCode::InvalidArgument, "Field " + masterField_ + " of table " + m.name_ + " cannot select keys of tag " +
                                         t.info.name + " of table " + name_);
}

// ---- fields

int Cursor::fieldIndex(std::string_view name) const {
    requireOpen("read a field of");
    return table_->schema()->requireIndex(name);
}

void Cursor::checkFieldIndex(int index) const {
    if (index < 0 || index >= table_->schema()->fieldCount())
        fail(ErrorCode::InvalidArgument, "Table " + name_ + " has no field number " + std::to_string(index + 1));
}

Value Cursor::field(int index) const {
    requireOpen("read a field of");
    checkFieldIndex(index);
    return rec_->value(index);
}

Value Cursor::field(std::string_view name) const { return field(fieldIndex(name)); }

void Cursor::setField(int index, const Value &value) {
    requireOpen("change a field of");
    checkFieldIndex(index);
    if (state_ != CursorState::Edit && state_ != CursorState::Insert)
        fail(ErrorCode::State, "Cannot change field " + schema().field(index).name + " of table " + name_ +
                                   ": the record is not being edited");
    try {
        rec_->setValue(index, value);
    } catch (const DbfError &) {
        // checkBrowseMode() cancels a new record while a refused field is listed, so it is not
        // written with the value missing. Each field is listed once, and an accepted value strikes
        // it off below.
        if (state_ == CursorState::Insert && std::find(refused_.begin(), refused_.end(), index) == refused_.end())
            refused_.push_back(index);
        throw;
    }
    std::erase(refused_, index);
    modified_ = true;
}

void Cursor::setField(std::string_view name, const Value &value) { setField(fieldIndex(name), value); }

const store::Record &Cursor::record() const {
    requireOpen("read");
    // The reference is to rec_ itself: after a move it shows another record, and closing destroys
    // it.
    return *rec_;
}

// ---- probes

bool Cursor::isInUse(const std::string &path) { return store::Table::isInUse(path); }

bool Cursor::isOpenExclusively(const std::string &path) { return store::Table::isOpenExclusively(path); }

}  // namespace tarlo::dbf
