#pragma once
// The lines "name=value" behind a chart mark or a count: the pupil list window shows them whole,
// a hint shows their values.
//
// An analysis over every pupil and subject puts each row in several lists (the whole analysis,
// its bar, the bar's band), so a list does not keep its pupils' lines: it keeps the row's place
// in the texts its build made once (PupilLineTexts), and the line is made when it is read.
// Headings and other lines added as text are kept as they are.

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::analysis {

// The pupil rows of one build: a row's line is its name, "=", its indent and its text.
class PupilLineTexts {
public:
    // The row's index, for PupilList::addRow.
    std::uint32_t add(std::string_view name, std::string_view text);
    std::size_t size() const { return ends_.size(); }
    std::string line(std::uint32_t row, int indents) const;
    // Memory the texts hold (for the benchmarks).
    std::size_t bytes() const;

private:
    // Each row's name then its text, in blocks that a row never straddles (growing never copies
    // what is there: the texts of an analysis of every pupil run to hundreds of megabytes);
    // where each name and each text ends, counted across the blocks.
    std::vector<std::uint32_t> nameEnds_, ends_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::uint32_t used_ = 0;  // bytes taken, the ends of blocks skipped included
};

class PupilList {
public:
    using value_type = std::string;
    class const_iterator;
    using iterator = const_iterator;

    PupilList() = default;
    PupilList(std::initializer_list<std::string> lines);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string operator[](std::size_t i) const;
    const_iterator begin() const;
    const_iterator end() const;
    // Every line, made now.
    std::vector<std::string> lines() const;

    // A line kept as it is.
    void push_back(std::string line);
    // A pupil row of `texts` (which every row of one list shares), indented by `indents` steps of
    // four blanks after its "recno=".
    void addRow(const std::shared_ptr<const PupilLineTexts> &texts, std::uint32_t row, int indents);

    friend bool operator==(const PupilList &a, const PupilList &b);

private:
    // A row: its index shifted left two bits, its indents in the two low bits. A kept line: its
    // index in plain_ with the top bit set.
    static constexpr std::uint32_t kPlain = 0x80000000u;
    std::vector<std::uint32_t> entries_;
    std::vector<std::string> plain_;
    std::shared_ptr<const PupilLineTexts> texts_;
};

class PupilList::const_iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string;

    const_iterator() = default;
    const_iterator(const PupilList *list, std::size_t i) : list_(list), i_(i) {}
    std::string operator*() const { return (*list_)[i_]; }
    const_iterator &operator++() {
        ++i_;
        return *this;
    }
    const_iterator operator++(int) {
        const_iterator before = *this;
        ++i_;
        return before;
    }
    bool operator==(const const_iterator &o) const { return i_ == o.i_; }

private:
    const PupilList *list_ = nullptr;
    std::size_t i_ = 0;
};

inline PupilList::const_iterator PupilList::begin() const { return {this, 0}; }
inline PupilList::const_iterator PupilList::end() const { return {this, entries_.size()}; }

// Test output: the lines, one a row.
std::ostream &operator<<(std::ostream &out, const PupilList &list);

}  // namespace tarlo::analysis
