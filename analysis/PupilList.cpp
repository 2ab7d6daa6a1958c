#include "analysis/PupilList.h"

#include <ostream>
#include <stdexcept>

namespace tarlo::analysis {

namespace {
constexpr std::string_view kLineIndent = "    ";
}

std::uint32_t PupilLineTexts::add(std::string_view name, std::string_view text) {
    if (text_.size() + name.size() + text.size() > UINT32_MAX || ends_.size() >= (UINT32_MAX >> 2))
        throw std::length_error("too many pupil lines for one analysis");
    text_ += name;
    nameEnds_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_ += text;
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

std::string PupilLineTexts::line(std::uint32_t row, int indents) const {
    const std::uint32_t from = row == 0 ? 0 : ends_[row - 1], nameEnd = nameEnds_[row], to = ends_[row];
    const std::string_view all(text_);
    std::string out;
    out.reserve(to - from + 1 + kLineIndent.size() * static_cast<std::size_t>(indents));
    out += all.substr(from, nameEnd - from);
    out += '=';
    for (int i = 0; i < indents; ++i) out += kLineIndent;
    out += all.substr(nameEnd, to - nameEnd);
    return out;
}

std::size_t PupilLineTexts::bytes() const {
    return text_.capacity() + (nameEnds_.capacity() + ends_.capacity()) * sizeof(std::uint32_t);
}

PupilList::PupilList(std::initializer_list<std::string> lines) {
    for (const std::string &line : lines) push_back(line);
}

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
    entries_.push_back(kPlain | static_cast<std::uint32_t>(plain_.size()));
    plain_.push_back(std::move(line));
}

void PupilList::addRow(const std::shared_ptr<const PupilLineTexts> &texts, std::uint32_t row, int indents) {
    if (!texts || row >= texts->size() || indents < 0 || indents > 3)
        throw std::invalid_argument("a pupil row outside its texts");
    if (texts_ && texts_ != texts) throw std::invalid_argument("a pupil list takes the rows of one build");
    texts_ = texts;
    entries_.push_back(row << 2 | static_cast<std::uint32_t>(indents));
}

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
