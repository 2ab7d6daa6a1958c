// Canonical composition (NFC) against the Unicode Character Database's own conformance file
// (NormalizationTest.txt, as Debian's unicode-data ships it), and the names the suite meets.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/UnicodeCompose.h"
#include "core/dbf/Text.h"

namespace tarlo::core {
namespace {

// Turns a column of hex code points parted by spaces, such as "0044 0307", into UTF-8 text. An
// empty column gives an empty text, and std::stoul throws on a word that is no hex number.
std::string utf8Of(const std::string &codePoints) {
    std::string out;
    std::istringstream in(codePoints);
    std::string hex;
    while (in >> hex) {
        dbf::appendUtf8(out, static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
    }
    return out;
}

// Every line of the conformance file: NFC(c1) = NFC(c2) = NFC(c3) = c2 and NFC(c4) = NFC(c5) = c4.
TEST(UnicodeCompose, EveryLineOfTheConformanceFile) {
    // popen starts a shell, so the pointer is set even when bzcat or its file is absent. That case
    // yields no text and is caught by the count of lines at the end.
    std::unique_ptr<FILE, int (*)(FILE *)> in(popen("bzcat /usr/share/unicode/NormalizationTest.txt.bz2", "r"), pclose);
    ASSERT_TRUE(in);
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, in.get())) > 0;) text.append(buffer, n);
    std::istringstream lines(text);
    int checked = 0, wrong = 0;
    for (std::string line; std::getline(lines, line);) {
        // Skips comments and the @Part headings, which carry no test columns.
        if (line.empty() || line[0] == '#' || line[0] == '@') continue;
        std::vector<std::string> columns;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, ';');) columns.push_back(f);
        ASSERT_GE(columns.size(), 5u) << line;
        for (int k = 0; k < 5; ++k) {
            // Columns are counted from 0 here: c1 to c3 must compose to c2 at index 1, c4 and c5
            // to c4 at index 3.
            const std::string expected = utf8Of(columns[k < 3 ? 1 : 3]);
            // wrong goes up only on a mismatch, since && stops before it otherwise. The first ten
            // are printed and the rest only counted, so a broken table does not flood the log.
            if (composedText(utf8Of(columns[static_cast<std::size_t>(k)])) != expected && ++wrong <= 10)
                ADD_FAILURE() << "column " << k + 1 << " of " << line;
        }
        ++checked;
    }
    EXPECT_GT(checked, 18000) << "the whole file was read";
    EXPECT_EQ(wrong, 0);
}

TEST(UnicodeCompose, NamesAsSystemsWriteThem) {
    struct Case {
        const char *what, *given, *composed;
    };
    // Order matters for marks of one class: e, circumflex, grave joins into one letter, while e,
    // grave, circumflex stops at è and leaves the circumflex apart.
    const Case cases[] = {
        {"Vietnamese, marks after the letters", "Le\u0302\u0300-Bu\u0300i", "L\u1EC1-B\u00F9i"},
        {"marks of one class keep their order", "Le\u0300\u0302", "L\u00E8\u0302"},
        {"already composed", "L\u1EC1-B\u00F9i", "L\u1EC1-B\u00F9i"},
        {"Polish", "Z\u0307o\u0301\u0142kiewska", "\u017B\u00F3\u0142kiewska"},
        {"Hangul jamo", "\u1100\u1161\u11A8", "\uAC01"},
        {"ASCII", "SMITH, Erin", "SMITH, Erin"},
        {"a lone mark", "\u0301", "\u0301"},
        {"bytes that are not UTF-8", "LE\xFF\xFE", "LE\xFF\xFE"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(composedText(c.given), c.composed) << c.what;
        // isComposed must be true exactly when composing changes nothing, so it is false for the
        // jamo row and true for the lone mark.
        EXPECT_EQ(isComposed(c.given), std::string(c.given) == c.composed) << c.what;
    }
}

}  // namespace
}  // namespace tarlo::core
