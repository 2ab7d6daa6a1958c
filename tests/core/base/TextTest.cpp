/*
 * Checks cutting text to a byte width, counting its characters, and the case, comparison and
 * trimming helpers that change ASCII letters only. Cutting and counting share one rule for damaged
 * text: a byte that belongs to no valid UTF-8 character stands for itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/Text.h"

namespace tarlo::core {
namespace {

// width is in bytes and kept is the longest start of whole characters that fits. "Nguyễn" at 6
// keeps "Nguy": four bytes are used and the next letter needs three, which would make seven.
struct CutCase {
    const char *what;
    std::string text;
    std::size_t width;
    std::string kept;
};

TEST(Text, CutsNeverSplitACharacterAndKeepEveryWholeOne) {
    const CutCase cases[] = {
        {"short text stays", "7B", 10, "7B"},
        {"plain ASCII cut at the width", "SURNAME", 3, "SUR"},
        {"nothing wanted", "abc", 0, ""},
        {"two-byte letter not split", "\xC5\x81ucja", 1, ""},  // Łucja
        {"two-byte letter kept whole", "\xC5\x81ucja", 2, "\xC5\x81"},
        {"three-byte letter not split", "Nguy\xE1\xBB\x85n", 6, "Nguy"},  // Nguyễn
        {"four-byte character not split", "a\xF0\x9F\x98\x80", 4, "a"},
        {"four-byte character kept whole",
         "a\xF0\x9F\x98\x80"
         "b",
         5, "a\xF0\x9F\x98\x80"},
        // Bytes that are no character count one each: a cut takes back only what it would split.
        {"stray continuation bytes are not backed over", "\x80\x80\x80\x80", 2, "\x80\x80"},
        {"Latin-1 text in a field", "Caf\xE9 au lait", 4, "Caf\xE9"},
        {"truncated sequence before the cut", "x\xE2\x82y", 2, "x\xE2"},
        {"overlong form is no character", "\xC0\xAFz", 1, "\xC0"},
    };
    for (const CutCase &c : cases) {
        EXPECT_EQ(cutUtf8(c.text, c.width), c.kept) << c.what;
        // The length is in bytes as well, so it must equal the size of the text that cutUtf8
        // keeps.
        EXPECT_EQ(dbf::utf8CutLength(c.text, c.width), c.kept.size()) << c.what;
    }
}

TEST(Text, CharactersAreCountedAsAPersonCountsThem) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC5\x81ucja", 5},
        {"Nguy\xE1\xBB\x85n", 6},
        {"a\xF0\x9F\x98\x80", 2},
        {"\xFF\x80"
         "a",
         3},  // bytes that are no character count one each
    };
    for (const auto &[text, count] : cases) EXPECT_EQ(characterCount(text), count) << text;
}

TEST(Text, AsciiCaseLeavesOtherBytesAlone) {
    EXPECT_EQ(upperAscii("pupil_id 7b"), "PUPIL_ID 7B");
    // The literals are split because e and E are hex digits and would otherwise be read as part of
    // the \x9F escape.
    EXPECT_EQ(upperAscii("stra\xC3\x9F"
                         "e"),
              "STRA\xC3\x9F"
              "E");
    EXPECT_EQ(lowerAscii("\xC5\x81UCJA"), "\xC5\x81ucja");
    EXPECT_TRUE(equalsAsciiNoCase("Pupsubdatm", "PUPSUBDATM"));
    EXPECT_FALSE(equalsAsciiNoCase("\xC3\xA9", "\xC3\x89"));  // é and É: not ASCII
    // A trailing space counts as a difference; callers comparing padded text have to trim it
    // first.
    EXPECT_FALSE(equalsAsciiNoCase("CLASS", "CLASS "));
    EXPECT_EQ(trimmedRight("  7B   "), "  7B");
    EXPECT_EQ(trimmedRight("   "), "");
}

}  // namespace
}  // namespace tarlo::core
