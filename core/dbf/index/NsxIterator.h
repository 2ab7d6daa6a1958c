#pragma once
// A position in one tag of an NsxFile, in the tag's logical order: ascending by (key, recno),
// reversed for a descending tag, one entry per key (the lowest recno) for a unique tag.
//
// The iterator remembers its entry. When the tree changed since its last move (another
// iterator, this file's own writes, another process), it finds its place again from that entry:
// next() goes to the first entry after it, prev() to the last before it, even when the entry
// itself is gone. The file must outlive its iterators.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/dbf/index/NsxFile.h"
#include "core/dbf/index/Tree.h"

namespace tarlo::dbf::index {

class NsxIterator {
public:
    // InvalidArgument when the tag does not exist. Starts before the first entry.
    NsxIterator(NsxFile &file, std::string_view tag);

    // Each returns true when it leaves the iterator on an entry.
    bool first();
    bool last();
    // From before the first entry, next() goes to the first; from after the last, prev() to
    // the last.
    bool next();
    bool prev();
    // The first entry whose key, compared over key.size() bytes, is at or after `key` in
    // logical order (so a shorter key is a prefix seek); after the last entry when none is.
    // The caller compares key() to tell an exact or prefix match.
    bool seek(std::string_view key);
    // The exact entry; when it is not there (or, in a unique tag, hidden behind a lower recno
    // of its key), the iterator stops where that entry would be and returns false.
    bool seekExact(std::string_view key, std::uint32_t recno);

    bool onEntry() const { return state_ == State::Entry; }
    bool bof() const { return state_ == State::Bof || state_ == State::Empty; }
    bool eof() const { return state_ == State::Eof || state_ == State::Empty; }
    // Valid on an entry.
    std::string_view key() const { return std::string_view(entry_.data(), keyLen_); }
    std::uint32_t recno() const;

    const std::string &tagName() const { return tagName_; }
    int keyLength() const { return static_cast<int>(keyLen_); }

private:
    enum class State { Bof, Eof, Entry, Empty };
    // Where a physical (ascending) positioning ended.
    enum class Phys { Entry, Before, After };

    template <class Step>
    bool navigate(Step step);
    bool nextIn(Tree &tree, TagEntry &t);
    bool prevIn(Tree &tree, TagEntry &t);
    TagEntry &tag();
    bool pathValid(const TagEntry &t) const;
    Phys physFirst(Tree &tree);
    Phys physLast(Tree &tree);
    Phys physGE(Tree &tree, const void *target, std::size_t len);
    Phys physGT(Tree &tree, const void *target, std::size_t len);
    Phys physLE(Tree &tree, const void *target, std::size_t len);
    Phys physLT(Tree &tree, const void *target, std::size_t len);
    bool land(Phys where, Tree &tree, const TagEntry &t);
    void checkOrder(Phys where, Tree &tree, const TagEntry &t, bool forward);
    bool toFirst(Tree &tree, const TagEntry &t);
    bool toLast(Tree &tree, const TagEntry &t);

    NsxFile &file_;
    std::string tagName_;
    std::size_t keyLen_ = 0;
    State state_ = State::Bof;
    std::string entry_;       // key + big-endian recno of the current entry
    std::string target_;      // scratch for seeks
    std::string savedEntry_;  // the entry before a step that may be repeated
    Path path_;
    std::uint64_t epoch_ = 0;
    std::uint32_t serial_ = 0;
};

}  // namespace tarlo::dbf::index
