/*
 * Walks one tag of an index file by turning each logical move into a physical one in an ascending
 * tree. The public moves all pass through navigate(), which opens a read scope, looks the tag up
 * afresh and runs the step; the step positions path_ and land() records the outcome. The
 * remembered entry (key and record number) is the real position, while path_ is a shortcut that
 * counts only as long as the pager's epoch and the tag's serial stand still. Descending tags swap
 * the physical directions, and unique tags settle on the first entry of a key's run.
 */
#include "NsxIterator.h"

#include <cstring>

#include "core/dbf/DbfError.h"
#include "core/dbf/index/Pager.h"

namespace tarlo::dbf::index {

using namespace format;

namespace {

bool isDescending(const TagEntry &t) { return (t.options & kOptDescending) != 0; }
bool isUnique(const TagEntry &t) { return (t.options & kOptUnique) != 0; }
const std::uint8_t *bytes(const void *p) { return static_cast<const std::uint8_t *>(p); }

}  // namespace

NsxIterator::NsxIterator(NsxFile &file, std::string_view tagName) : file_(file), tagName_(tagName) {
    bool deferred = false;
    {
        // The scope ends with this block because the pager refuses to begin an update while a read
        // guard is held.
        ReadScope scope(*file_.pager_, true);
        const TagEntry &t = tag();
        // Takes over the spelling stored in the directory; findTag() matches without regard to
        // ASCII case.
        tagName_ = t.name;
        deferred = (t.options & kOptDeferred) != 0;
    }
    // A tag left to be built when first read is built before anything walks it.
    if (deferred) file_.buildIfDeferred(tagName_);
}

// Looks the tag up by name on each call, because a refresh may have replaced the directory and
// every TagEntry in it. keyLen_ starts at 0 and a loaded tag's length is at least 1, so the first
// call also gives entry_ its size.
TagEntry &NsxIterator::tag() {
    Pager &p = *file_.pager_;
    TagEntry *t = p.findTag(tagName_);
    if (!t) throw DbfError(ErrorCode::InvalidArgument, "Index file " + p.path() + ": there is no tag " + tagName_);
    if (t->keyLen != keyLen_ || entry_.size() != keyLen_ + kRecnoSize) {
        // The tag was made anew with another key length: the old position means nothing.
        keyLen_ = t->keyLen;
        entry_.assign(keyLen_ + kRecnoSize, '\0');
        state_ = State::Bof;
    }
    return *t;
}

std::uint32_t NsxIterator::recno() const { return getRecno(bytes(entry_.data() + keyLen_)); }

// When this is false, a step must find its place again by seeking from entry_, since path_ may
// point into pages that were changed, moved or freed.
bool NsxIterator::pathValid(const TagEntry &t) const {
    return state_ == State::Entry && epoch_ == file_.pager_->epoch() && serial_ == t.serial;
}

NsxIterator::Phys NsxIterator::physFirst(Tree &tree) { return tree.first(path_) ? Phys::Entry : Phys::After; }

NsxIterator::Phys NsxIterator::physLast(Tree &tree) { return tree.last(path_) ? Phys::Entry : Phys::Before; }

NsxIterator::Phys NsxIterator::physGE(Tree &tree, const void *target, std::size_t len) {
    return tree.seek(path_, bytes(target), len, Tree::Bound::Lower) ? Phys::Entry : Phys::After;
}

NsxIterator::Phys NsxIterator::physGT(Tree &tree, const void *target, std::size_t len) {
    return tree.seek(path_, bytes(target), len, Tree::Bound::Upper) ? Phys::Entry : Phys::After;
}

// The upper bound is the first entry past the target, so its predecessor is the last one at or
// below it. With keys 10, 20, 30 and target 20, the seek stops on 30 and prev() gives 20; with
// target 35 there is no upper bound and the last entry is the answer.
NsxIterator::Phys NsxIterator::physLE(Tree &tree, const void *target, std::size_t len) {
    if (tree.seek(path_, bytes(target), len, Tree::Bound::Upper)) return tree.prev(path_) ? Phys::Entry : Phys::Before;
    return physLast(tree);
}

NsxIterator::Phys NsxIterator::physLT(Tree &tree, const void *target, std::size_t len) {
    if (tree.seek(path_, bytes(target), len, Tree::Bound::Lower)) return tree.prev(path_) ? Phys::Entry : Phys::Before;
    return physLast(tree);
}

// Turns a physical position into the logical state; in a unique tag the visible entry of a
// key is the first of its run.
bool NsxIterator::land(Phys where, Tree &tree, const TagEntry &t) {
    if (t.count == 0) {
        state_ = State::Empty;
        return false;
    }
    if (where != Phys::Entry) {
        // Phys counts in ascending order, so a descending tag swaps the ends: Before means Bof in
        // an ascending tag and Eof in a descending one.
        state_ = (where == Phys::Before) != isDescending(t) ? State::Bof : State::Eof;
        return false;
    }
    const std::size_t es = keyLen_ + kRecnoSize;
    std::memcpy(entry_.data(), tree.entry(path_), es);
    if (isUnique(t)) {
        // A move may arrive anywhere in a run, for instance on (K, 9) when it comes from above;
        // seeking the key bytes alone goes back to the lowest record number, say (K, 2).
        tree.seek(path_, bytes(entry_.data()), keyLen_, Tree::Bound::Lower);
        std::memcpy(entry_.data(), tree.entry(path_), es);
    }
    state_ = State::Entry;
    epoch_ = file_.pager_->epoch();
    serial_ = t.serial;
    return true;
}

// A step must move strictly forward or backward; a tree whose pages disagree with their order
// is damaged, and is never shown as a wrong order.
void NsxIterator::checkOrder(Phys where, Tree &tree, const TagEntry &t, bool forward) {
    if (where != Phys::Entry) return;
    // entry_ still holds the entry being left, so this must run before land() overwrites it.
    // Standing still counts as damage too, or a loop over next() might never end.
    const int c = std::memcmp(tree.entry(path_), entry_.data(), keyLen_ + kRecnoSize);
    if (forward ? c <= 0 : c >= 0)
        file_.pager_->damaged("the keys of tag " + t.name + " are out of order in page " +
                              std::to_string(path_.leaf().page));
}

bool NsxIterator::toFirst(Tree &tree, const TagEntry &t) {
    return land(isDescending(t) ? physLast(tree) : physFirst(tree), tree, t);
}

bool NsxIterator::toLast(Tree &tree, const TagEntry &t) {
    return land(isDescending(t) ? physFirst(tree) : physLast(tree), tree, t);
}

// Runs one step in an optimistic read scope: from the cached pages without the tree lock when
// nothing changed, else (a page not cached) again from the saved position under the lock.
template <class Step>
bool NsxIterator::navigate(Step step) {
    Pager &p = *file_.pager_;
    ReadScope scope(p, true);
    const State state = state_;
    const std::uint64_t epoch = epoch_;
    const std::uint32_t serial = serial_;
    const std::size_t keyLen = keyLen_;
    // A step can alter all of these before it meets a page outside the cache, so the second run
    // needs them back as they were.
    const Path path = path_;
    savedEntry_.assign(entry_);
    try {
        TagEntry &t = tag();
        Tree tree(p, t);
        return step(tree, t);
    } catch (const Pager::CacheMiss &) {
        state_ = state;
        epoch_ = epoch;
        serial_ = serial;
        keyLen_ = keyLen;
        path_ = path;
        entry_.assign(savedEntry_);
    }
    // If the miss already took the lock, this only ends the optimistic mode. The tag and the tree
    // are then set up again, because the refresh may have loaded another directory.
    p.lockAfterMiss();
    TagEntry &t = tag();
    Tree tree(p, t);
    return step(tree, t);
}

bool NsxIterator::first() {
    return navigate([this](Tree &tree, TagEntry &t) { return toFirst(tree, t); });
}

bool NsxIterator::last() {
    return navigate([this](Tree &tree, TagEntry &t) { return toLast(tree, t); });
}

bool NsxIterator::next() {
    return navigate([this](Tree &tree, TagEntry &t) { return nextIn(tree, t); });
}

bool NsxIterator::nextIn(Tree &tree, TagEntry &t) {
    switch (state_) {
    case State::Bof:
    case State::Empty: return toFirst(tree, t);
    case State::Eof: return false;
    case State::Entry: break;
    }
    const bool desc = isDescending(t);
    const std::size_t es = keyLen_ + kRecnoSize;
    Phys where;
    // Comparing only the key bytes skips the hidden rest of the run: from (K, 2) the step passes
    // (K, 9) and reaches the next key.
    if (isUnique(t))
        where = desc ? physLT(tree, entry_.data(), keyLen_) : physGT(tree, entry_.data(), keyLen_);
    else if (pathValid(t))
        where = desc ? (tree.prev(path_) ? Phys::Entry : Phys::Before) : (tree.next(path_) ? Phys::Entry : Phys::After);
    else
        where = desc ? physLT(tree, entry_.data(), es) : physGT(tree, entry_.data(), es);
    checkOrder(where, tree, t, !desc);
    return land(where, tree, t);
}

bool NsxIterator::prev() {
    return navigate([this](Tree &tree, TagEntry &t) { return prevIn(tree, t); });
}

// The mirror of nextIn(): a descending tag steps physically forward here, which is why
// checkOrder() gets desc and not its opposite.
bool NsxIterator::prevIn(Tree &tree, TagEntry &t) {
    switch (state_) {
    case State::Eof:
    case State::Empty: return toLast(tree, t);
    case State::Bof: return false;
    case State::Entry: break;
    }
    const bool desc = isDescending(t);
    const std::size_t es = keyLen_ + kRecnoSize;
    Phys where;
    if (isUnique(t))
        where = desc ? physGT(tree, entry_.data(), keyLen_) : physLT(tree, entry_.data(), keyLen_);
    else if (pathValid(t))
        where = desc ? (tree.next(path_) ? Phys::Entry : Phys::After) : (tree.prev(path_) ? Phys::Entry : Phys::Before);
    else
        where = desc ? physGT(tree, entry_.data(), es) : physLT(tree, entry_.data(), es);
    checkOrder(where, tree, t, desc);
    return land(where, tree, t);
}

bool NsxIterator::seek(std::string_view key) {
    return navigate([this, key](Tree &tree, TagEntry &t) {
        if (key.size() > keyLen_)
            throw DbfError(ErrorCode::InvalidArgument, "Index file " + file_.pager_->path() + ": a search key of " +
                                                           std::to_string(key.size()) +
                                                           " bytes is longer than the keys of tag " + t.name);
        target_.assign(key);
        // At or after the key in a descending tag means physically at or below it, so a prefix
        // seek there lands on the highest entry with that prefix.
        return land(isDescending(t) ? physLE(tree, target_.data(), key.size())
                                    : physGE(tree, target_.data(), key.size()),
                    tree, t);
    });
}

bool NsxIterator::seekExact(std::string_view key, std::uint32_t recno) {
    return navigate([this, key, recno](Tree &tree, TagEntry &t) {
        if (key.size() != keyLen_)
            throw DbfError(ErrorCode::InvalidArgument, "Index file " + file_.pager_->path() + ": a key of " +
                                                           std::to_string(key.size()) + " bytes does not fit tag " +
                                                           t.name);
        const std::size_t es = keyLen_ + kRecnoSize;
        target_.assign(key);
        target_.resize(es);
        putRecno(reinterpret_cast<std::uint8_t *>(target_.data()) + keyLen_, recno);
        // In a unique tag the search goes by key alone and stops on the key's visible entry; the
        // full comparison below then tells whether that entry has the wanted record number.
        const std::size_t len = isUnique(t) ? keyLen_ : es;
        land(isDescending(t) ? physLE(tree, target_.data(), len) : physGE(tree, target_.data(), len), tree, t);
        return state_ == State::Entry && std::memcmp(entry_.data(), target_.data(), es) == 0;
    });
}

}  // namespace tarlo::dbf::index
