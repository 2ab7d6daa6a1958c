// The pupil rows of an analysis kept in blocks: every row's line reads back whole wherever it lies
// (at the start or end of a block, empty, as long as a block, after rows that filled a block
// exactly), and a list made of rows and kept lines shows them in the order they were added.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/PupilList.h"

namespace tarlo::analysis {
namespace {

constexpr std::size_t kBlock = std::size_t(1) << 20;  // the texts' block size, which rows never straddle

struct Row {
    std::string name, text;
};

std::string lineOf(const Row &r, int indents) { return r.name + "=" + std::string(4 * indents, ' ') + r.text; }

std::string filled(char c, std::size_t n) {
    std::string s(n, c);
    for (std::size_t i = 0; i < n; i += 997) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(PupilLineTexts, EveryRowReadsBackWholeWhereverItLies) {
    // Rows of hand-picked sizes that land on and around block ends, then drawn ones.
    const std::size_t sizes[] = {0,          10,      kBlock - 10 - 5, 5,   // fills the first block exactly
                                 0,          kBlock,                         // an empty row, then a whole block
                                 kBlock - 1, 2,                              // one short, then one that cannot fit
                                 300,        0,       kBlock - 300,     77}; // again exactly, after an empty row
    std::vector<Row> rows;
    for (std::size_t n : sizes) {
        const std::size_t nameLength = std::min<std::size_t>(n, 6);
        rows.push_back({filled('N', nameLength), filled('t', n - nameLength)});
    }
    std::mt19937 rng(86);
    for (int i = 0; i < 20000; ++i) {
        const std::size_t n = rng() % 400;
        rows.push_back({std::to_string(100000 + i), filled('x', n)});
    }
    PupilLineTexts texts;
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(texts.add(rows[i].name, rows[i].text), i);
    ASSERT_EQ(texts.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int indents = static_cast<int>(i % 3);
        ASSERT_EQ(texts.line(static_cast<std::uint32_t>(i), indents), lineOf(rows[i], indents)) << "row " << i;
    }
    EXPECT_THROW(texts.add("long", std::string(kBlock, 'x')), std::length_error);
    EXPECT_EQ(texts.line(3, 0), lineOf(rows[3], 0));
}

TEST(PupilLineTexts, AListShowsItsRowsAndKeptLinesInTheirOrder) {
    auto texts = std::make_shared<PupilLineTexts>();
    const std::uint32_t ann = texts->add("12", "Smith, Ann MLD:P4 -> P6");
    const std::uint32_t bob = texts->add("7", "Jones, Bob SLD:P2 -> P2");
    PupilList list;
    list.push_back("Heading=Class 5A");
    list.addRow(texts, bob, 1);
    list.addRow(texts, ann, 0);
    EXPECT_EQ(list.lines(), (std::vector<std::string>{"Heading=Class 5A", "7=    Jones, Bob SLD:P2 -> P2",
                                                      "12=Smith, Ann MLD:P4 -> P6"}));
    EXPECT_EQ(list, (PupilList{"Heading=Class 5A", "7=    Jones, Bob SLD:P2 -> P2", "12=Smith, Ann MLD:P4 -> P6"}));
}

}  // namespace
}  // namespace tarlo::analysis
