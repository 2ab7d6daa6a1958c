/*
 * Stores pupil rows once in shared blocks of text and lets many lists refer to them by small
 * packed numbers. A build adds each row to the texts, then passes the returned index to addRow()
 * on the lists that show it; the full line is put together only on reading. Lines given as text
 * are held by the list itself and share the same sequence of entries, so the order of adding is
 * kept.
 */
#include "analysis/PupilList.h"

#include <ostream>
#include <stdexcept>

namespace tarlo::analysis {

namespace {
constexpr std::string_view kLineIndent = "    ";
// The texts' blocks: large enough that few are made, small beside the texts of a large analysis.
constexpr std::size_t kTextBlock = std::size_t(1) << 20;
}

std::uint32_t PupilLineTexts::add(std::string_view name, std::string_view text) {
    const std::size_t size = name.size() + text.size();
    if (size > kTextBlock) throw std::length_error("a pupil line too long for an analysis");
    // Offsets count across all blocks. With 1048570 bytes used, a 10-byte row would cross the
    // first block's end at 1048576, so it starts there and 6 bytes stay unused.
    std::size_t at = used_;
    // A row that would run past its block starts the next one.
    if (blocks_.empty() || at % kTextBlock + size > kTextBlock) at = blocks_.size() * kTextBlock;
    // Checked before anything is stored, so a refused row leaves the texts as they were. Offsets
    // are kept in 32 bits, which limits the blocks' total.
    if (at + size > UINT32_MAX || ends_.size() >= (UINT32_MAX >> 2))
        throw std::length_error("too many pupil lines for one analysis");
    if (at / kTextBlock == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<char[]>(kTextBlock));
    char *block = blocks_[at / kTextBlock].get() + at % kTextBlock;
    name.copy(block, name.size());
    text.copy(block + name.size(), text.size());
    nameEnds_.push_back(static_cast<std::uint32_t>(at + name.size()));
    used_ = static_cast<std::uint32_t>(at + size);
    ends_.push_back(used_);
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

// The row must exist: it is not checked here, but addRow() checks it before a list keeps it.
std::string PupilLineTexts::line(std::uint32_t row, int indents) const {
    const std::uint32_t nameEnd = nameEnds_[row], to = ends_[row];
    // The row follows the one before it, or starts the block it lies in.
    std::uint32_t from = row == 0 ? 0 : ends_[row - 1];
    // Taking 1 from the end keeps a row that exactly fills its block in that block: an end of
    // 1048576 gives block 0, not 1. An end of 0, from empty rows at the start, would wrap round
    // and is handled apart.
    const std::size_t block = to == 0 ? 0 : (to - 1) / kTextBlock;
    if (from < block * kTextBlock) from = static_cast<std::uint32_t>(block * kTextBlock);
    const std::string_view all = blocks_.empty() ? std::string_view()
                                                 : std::string_view(blocks_[block].get(), kTextBlock);
    const std::size_t base = block * kTextBlock;
    std::string out;
    out.reserve(to - from + 1 + kLineIndent.size() * static_cast<std::size_t>(indents));
    out += all.substr(from - base, nameEnd - from);
    out += '=';
    for (int i = 0; i < indents; ++i) out += kLineIndent;
    out += all.substr(nameEnd - base, to - nameEnd);
    return out;
}

std::size_t PupilLineTexts::bytes() const {
    return blocks_.size() * kTextBlock + (nameEnds_.capacity() + ends_.capacity()) * sizeof(std::uint32_t);
}

PupilList::PupilList(std::initializer_list<std::string> lines) {
    for (const std::string &line : lines) push_back(line);
}

// An index past the end throws, through at(). Each call builds a new string, so keep the result
// rather than asking for it repeatedly.
std::string PupilList::operator[](std::size_t i) const {
    const std::uint32_t e = entries_.at(i);
    if (e & kPlain) return plain_[e & ~kPlain];
    return texts_->line(e >> 2, static_cast<int>(e & 3));
}

std::vector<std::string> PupilList::lines() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
    return out;
}

void PupilList::push_back(std::string line) {
    if (plain_.size() >= kPlain) throw std::length_error("too many lines in a pupil list");
    // The entry takes the size before the line is appended, which is the index the line is about
    // to get.
    entries_.push_back(kPlain | static_cast<std::uint32_t>(plain_.size()));
    plain_.push_back(std::move(line));
}

void PupilList::addRow(const std::shared_ptr<const PupilLineTexts> &texts, std::uint32_t row, int indents) {
    if (!texts || row >= texts->size() || indents < 0 || indents > 3)
        throw std::invalid_argument("a pupil row outside its texts");
    // An entry holds a row number but not which texts it belongs to, so one list can refer to only
    // one set.
    if (texts_ && texts_ != texts) throw std::invalid_argument("a pupil list takes the rows of one build");
    texts_ = texts;
    // Row 5 with 2 indents is packed as 22; reading gives back 22 >> 2 = 5 and 22 & 3 = 2.
    entries_.push_back(row << 2 | static_cast<std::uint32_t>(indents));
}

// Compares the finished lines, so a pupil row equals a kept line that reads the same, and lists
// from different builds can be equal.
bool operator==(const PupilList &a, const PupilList &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

std::ostream &operator<<(std::ostream &out, const PupilList &list) {
    out << "{";
    for (std::size_t i = 0; i < list.size(); ++i) out << (i ? ", \"" : "\"") << list[i] << "\"";
    return out << "}";
}

}  // namespace tarlo::analysis
