// The edit buffer, posting with index upkeep, deletion, and record and table locks.

#include <algorithm>
#include <cstring>

#include "core/dbf/cursor/CursorPrivate.h"
#include "core/dbf/cursor/ReadCache.h"

namespace tarlo::dbf {

namespace {

const char *const kRecordLocked = "Record is locked by another user.";

}  // namespace

bool Cursor::holdsLock(std::uint32_t recno) const {
    return table_->isExclusive() || tableLocked_ ||
           std::find(heldLocks_.begin(), heldLocks_.end(), recno) != heldLocks_.end();
}

void Cursor::takeWriteLock() {
    if (holdsLock(recno_)) return;
    if (!table_->lockRecord(recno_)) throw DbfError(ErrorCode::Locked, kRecordLocked);
    editLockTaken_ = true;
}

void Cursor::releaseWriteLock() {
    if (!editLockTaken_) return;
    editLockTaken_ = false;
    table_->unlockRecord(recno_);
}

void Cursor::edit() {
    requireWritable("edit");
    refuseInAppends("edit");
    if (state_ == CursorState::Edit) return;
    if (state_ == CursorState::Insert)
        fail(ErrorCode::State, "Cannot edit table " + name_ + ": a new record is being added");
    if (recno_ == 0) fail(ErrorCode::State, "Cannot edit table " + name_ + ": there is no current record");
    takeWriteLock();
    try {
        // Afresh under the lock: another user may have posted since we moved here. Nobody else
        // writes a table held exclusively: its record is read where the cursor keeps it.
        if (table_->isExclusive() && table_->cipher())
            readCached(recno_, *rec_);
        else
            table_->read(recno_, *rec_);
        invalidateBlock();
        if (events_.beforeEdit) events_.beforeEdit(*this);
    } catch (...) {
        releaseWriteLock();
        throw;
    }
    old_ = *rec_;
    state_ = CursorState::Edit;
    modified_ = false;
}

void Cursor::append() {
    requireWritable("add a record to");
    checkBrowseMode();
    rec_->clear();
    rec_->setRecno(0);
    // A detail's new record belongs to the master's current record.
    if (master_ && master_->isOpen() && master_->recno_ != 0) {
        const int mine = schema().indexOf(masterField_);
        const int theirs = master_->schema().indexOf(masterField_);
        if (mine >= 0 && theirs >= 0) {
            try {
                rec_->setValue(mine, master_->rec_->value(theirs));
            } catch (const DbfError &) {
                // fields of different types: the caller sets it
            }
        }
    }
    state_ = CursorState::Insert;
    modified_ = false;
    refused_.clear();
}

void Cursor::post() {
    requireOpen("post to");
    if (state_ == CursorState::Browse) return;
    if (events_.beforePost) events_.beforePost(*this);
    // After the handlers, which may still give the field a value it can hold.
    if (!refused_.empty())
        fail(ErrorCode::InvalidValue, "Cannot add the new record to table " + name_ + ": the value for field " +
                                          schema().field(refused_.front()).name + " was refused");
    writeRecord(state_ == CursorState::Insert);
    releaseWriteLock();
    state_ = CursorState::Browse;
    modified_ = false;
    old_.reset();
    recno_ = rec_->recno();
    bof_ = eof_ = false;
    invalidateBlock();
    positionIterator();
    if (events_.afterPost) events_.afterPost(*this);
    std::vector<Cursor *> details = details_;
    for (Cursor *d : details) d->followMaster();
}

// Writes the buffer (appending it, or over the record old_ was read from) and moves every
// maintained tag's entry whose key changed, each index file's changes as one update.
void Cursor::writeRecord(bool append) {
    struct Change {
        Tag *tag = nullptr;
        bool hadOld = false, hasNew = false;
        std::string oldKey, newKey;
    };
    // An edit that leaves the deletion mark and every field a tag reads as they were leaves its
    // key as it was: most edits change a field or two that no tag reads.
    const bool sameMark = !append && old_ && old_->data()[0] == rec_->data()[0];
    auto readsNoChange = [&](const std::optional<expr::Expression> &e) {
        if (!e) return true;
        const std::optional<std::vector<int>> &fields = e->fieldsRead();
        if (!fields) return false;
        for (int i : *fields) {
            const FieldDef &f = table_->schema()->field(i);
            const auto at = static_cast<std::size_t>(f.offset), width = static_cast<std::size_t>(f.width);
            if (std::memcmp(old_->data() + at, rec_->data() + at, width) != 0) return false;
        }
        return true;
    };
    std::vector<Change> changes;
    for (const auto &t : tags_) {
        if (!t->maintained()) continue;
        // A tag not built yet takes no keys: it is built from the records as they stand when
        // first read. Held exclusively, only this cursor can build it, and it marks the tag built
        // when it does; a shared open makes the keys, for another user may have built the tag
        // since this one read the directory (the index then drops keys it has no use for).
        if (t->info.deferred && t->file->nsx->isExclusive()) continue;
        if (sameMark && readsNoChange(t->key) && readsNoChange(t->forCond)) continue;
        Change c;
        c.tag = t.get();
        c.hasNew = keyOf(*t, *rec_, c.newKey);
        if (!append) c.hadOld = keyOf(*t, *old_, c.oldKey);
        if (c.hadOld == c.hasNew && (!c.hasNew || c.oldKey == c.newKey)) continue;
        changes.push_back(std::move(c));
    }
    // An edit that changed no byte of the record has nothing to write (a refresh posts many such).
    if (sameMark && changes.empty() && std::memcmp(old_->data(), rec_->data(), rec_->size()) == 0) return;
    // A shared append keeps its new record locked until its keys are in place: another user
    // editing it sooner would remove keys that are not there yet.
    // Inside appends made one update the keys come in only when it commits: every new record
    // stays locked until then.
    const bool lockNew = append && !table_->isExclusive() && !tableLocked_ && (!changes.empty() || appending_);
    if (append)
        table_->append(*rec_, lockNew);
    else
        table_->write(*rec_);
    const std::uint32_t recno = rec_->recno();
    if (append && appending_) batchAppends_.push_back({recno, lockNew});
    struct NewRecordLock {
        store::Table *table = nullptr;
        std::uint32_t recno = 0;
        ~NewRecordLock() {
            if (table) table->unlockRecord(recno);
        }
    } newLock{lockNew && !appending_ ? &*table_ : nullptr, recno};
    // The cursor's copies of the record: the block read in sequence is read again, the cached
    // block takes the record as written.
    if (recno >= blockFirst_ && recno < blockFirst_ + blockCount_) invalidateBlock();
    if (cache_) cache_->wrote(recno, rec_->data());
    for (const auto &f : files_) {
        auto mine = [&](const Change &c) { return c.tag->file == f.get(); };
        if (std::none_of(changes.begin(), changes.end(), mine)) continue;
        index::NsxFile::WriteGuard guard = f->nsx->writeGuard();
        for (const Change &c : changes) {
            if (!mine(c)) continue;
            if (c.hadOld) f->nsx->remove(c.tag->info.name, c.oldKey, recno);
            if (c.hasNew) f->nsx->insert(c.tag->info.name, c.newKey, recno);
        }
        guard.commit();
    }
}

// ---- appends as one update

void Cursor::refuseInAppends(const char *what) const {
    if (appending_)
        fail(ErrorCode::State, std::string("Cannot ") + what + " table " + name_ +
                                   " while records are being added to it as one update");
}

void Cursor::beginAppends() {
    requireWritable("add records to");
    refuseInAppends("begin another update of");
    appendGuards_.reserve(files_.size());
    try {
        for (const auto &f : files_) appendGuards_.push_back(f->nsx->writeGuard());
    } catch (...) {
        appendGuards_.clear();
        throw;
    }
    batchAppends_.clear();
    appending_ = true;
}

void Cursor::commitAppends() {
    if (!appending_) return;
    try {
        for (index::NsxFile::WriteGuard &g : appendGuards_) g.commit();
    } catch (...) {
        // A post inside it failed, or an index file could not be written: none of its records
        // stays visible.
        try {
            endAppends(true);
        } catch (...) {}
        throw;
    }
    endAppends(false);
}

void Cursor::abandonAppends() {
    if (appending_) endAppends(true);
}

// Abandoned, the records added are marked deleted and the keys already made for them still go
// in (a deleted record keeps its keys, as a rebuild would give them); only an update that can
// no longer be written is undone.
void Cursor::endAppends(bool abandoned) {
    std::vector<BatchAppend> added = std::move(batchAppends_);
    batchAppends_.clear();
    appending_ = false;
    std::exception_ptr error;
    if (abandoned && table_ && !added.empty()) {
        store::Record r = *rec_;
        for (const BatchAppend &a : added) {
            try {
                table_->read(a.recno, r);
                r.setDeleted(true);
                table_->write(r);
            } catch (...) {
                if (!error) error = std::current_exception();
            }
        }
        if (cache_) cache_->forgetBlocks();
        invalidateBlock();
        if (state_ == CursorState::Browse && recno_ != 0 &&
            std::any_of(added.begin(), added.end(), [&](const BatchAppend &a) { return a.recno == recno_; }))
            table_->read(recno_, *rec_);
    }
    if (abandoned) {
        for (index::NsxFile::WriteGuard &g : appendGuards_) {
            try {
                g.commit();
            } catch (...) {
            }
        }
    }
    appendGuards_.clear();  // what was not committed is undone
    if (table_) {
        for (const BatchAppend &a : added) {
            if (!a.locked) continue;
            try {
                table_->unlockRecord(a.recno);
            } catch (...) {
            }
        }
    }
    if (error) std::rethrow_exception(error);
}

void Cursor::cancel() {
    requireOpen("cancel an edit of");
    if (state_ == CursorState::Browse) return;
    releaseWriteLock();
    state_ = CursorState::Browse;
    modified_ = false;
    refused_.clear();
    old_.reset();
    if (recno_ != 0) {
        table_->read(recno_, *rec_);
    } else {
        rec_->clear();
        rec_->setRecno(0);
    }
    if (events_.afterCancel) events_.afterCancel(*this);
}

void Cursor::markDeleted(bool deleted) {
    refuseInAppends(deleted ? "delete from" : "recall in");
    if (recno_ == 0)
        fail(ErrorCode::State, std::string("Cannot ") + (deleted ? "delete from" : "recall in") + " table " + name_ +
                                   ": there is no current record");
    const bool took = !holdsLock(recno_);
    if (took && !table_->lockRecord(recno_)) throw DbfError(ErrorCode::Locked, kRecordLocked);
    try {
        table_->read(recno_, *rec_);
        old_ = *rec_;
        rec_->setDeleted(deleted);
        writeRecord(false);
    } catch (...) {
        old_.reset();
        if (took) table_->unlockRecord(recno_);
        throw;
    }
    old_.reset();
    if (took) table_->unlockRecord(recno_);
    invalidateBlock();
}

void Cursor::deleteRecord() {
    requireWritable("delete from");
    if (state_ == CursorState::Insert) {
        cancel();
        return;
    }
    if (state_ == CursorState::Edit) cancel();
    markDeleted(true);
    if (showDeleted_) return;
    // The record is hidden now: the next visible one takes its place, else the one before.
    if (moveStep(Dir::Forward)) {
        accept();
    } else {
        restoreIterator();
        if (moveStep(Dir::Backward)) {
            accept();
            eof_ = true;
        } else {
            setEmpty();
        }
    }
    afterMove();
}

void Cursor::recall() {
    requireWritable("recall in");
    checkBrowseMode();
    markDeleted(false);
}

bool Cursor::isDeleted() const {
    requireOpen("read");
    return rec_->isDeleted();
}

// ---- explicit locks

bool Cursor::lockRecord(std::uint32_t recno, int timeoutMs) {
    requireWritable("lock a record of");
    const std::uint32_t r = recno ? recno : recno_;
    if (r == 0) fail(ErrorCode::State, "Cannot lock a record of table " + name_ + ": there is no current record");
    if (holdsLock(r)) {
        if (!table_->isExclusive() && !tableLocked_) return true;
        if (std::find(heldLocks_.begin(), heldLocks_.end(), r) == heldLocks_.end()) heldLocks_.push_back(r);
        return true;
    }
    if (editLockTaken_ && r == recno_) {
        // The edit's lock becomes the caller's: post no longer releases it.
        editLockTaken_ = false;
        heldLocks_.push_back(r);
        return true;
    }
    if (!table_->lockRecord(r, timeoutMs)) return false;
    heldLocks_.push_back(r);
    return true;
}

void Cursor::unlockRecord(std::uint32_t recno) {
    requireOpen("unlock a record of");
    const std::uint32_t r = recno ? recno : recno_;
    auto it = std::find(heldLocks_.begin(), heldLocks_.end(), r);
    if (it == heldLocks_.end()) return;
    heldLocks_.erase(it);
    if (table_->isExclusive() || tableLocked_) return;
    if (state_ == CursorState::Edit && r == recno_) {
        editLockTaken_ = true;  // the edit still needs it; post releases it
        return;
    }
    table_->unlockRecord(r);
}

bool Cursor::lockTable(int timeoutMs) {
    requireWritable("lock");
    if (tableLocked_) return true;
    if (!table_->isExclusive() && !table_->lockTable(timeoutMs)) return false;
    tableLocked_ = true;
    return true;
}

void Cursor::unlockTable() {
    requireOpen("unlock");
    if (!tableLocked_) return;
    tableLocked_ = false;
    if (table_->isExclusive()) return;
    // The table lock's range held our record locks too; releasing it drops them, so they are
    // taken again (they were ours until this moment, so nobody else can hold them yet unless
    // they raced us for them).
    table_->unlockTable();
    std::erase_if(heldLocks_, [&](std::uint32_t r) { return !table_->lockRecord(r); });
    if (state_ == CursorState::Edit && !editLockTaken_ &&
        std::find(heldLocks_.begin(), heldLocks_.end(), recno_) == heldLocks_.end())
        editLockTaken_ = table_->lockRecord(recno_);
}

bool Cursor::isRecordLockedByOther(std::uint32_t recno) const {
    requireOpen("test a lock of");
    const std::uint32_t r = recno ? recno : recno_;
    if (r == 0 || table_->isExclusive()) return false;
    return table_->isRecordLockedByOther(r);
}

}  // namespace tarlo::dbf
