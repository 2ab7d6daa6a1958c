#include <gtest/gtest.h>

#include <string>

#include "core/base/UnicodeCase.h"
#include "core/dbf/Text.h"

namespace tarlo::core {
namespace {

struct UpperCase {
    const char *what;
    std::string text;
    std::string upper;
};

TEST(UnicodeCase, UpperCaseMapsEveryLetterAsUnicodeGivesIt) {
    // In the row with \xFF the literal is split before c, which is a hex digit and would join the
    // escape.
    const UpperCase cases[] = {
        {"Turkish dotless i becomes I, one byte shorter", "Y\u0131lmaz", "YILMAZ"},
        {"Turkish dotted capital stays", "\u0130brahim", "\u0130BRAHIM"},
        {"German sharp s becomes two letters", "Stra\u00DFe", "STRASSE"},
        {"Polish", "\u017B\u00F3\u0142kiewska-Wi\u015Bniewska", "\u017B\u00D3\u0141KIEWSKA-WI\u015ANIEWSKA"},
        {"Greek, final sigma and tonos", "\u03A0\u03B1\u03C0\u03B1\u03B4\u03CC\u03C0\u03BF\u03C5\u03BB\u03BF\u03C2",
         "\u03A0\u0391\u03A0\u0391\u0394\u038C\u03A0\u039F\u03A5\u039B\u039F\u03A3"},
        {"Vietnamese stacked marks", "Tr\u1EA7n Nguy\u1EC5n", "TR\u1EA6N NGUY\u1EC4N"},
        {"Bosnian", "Begovi\u0107", "BEGOVI\u0106"},
        {"Bengali has no case", "\u09B0\u09B9\u09AE\u09BE\u09A8", "\u09B0\u09B9\u09AE\u09BE\u09A8"},
        {"Cyrillic", "\u0418\u0432\u0430\u043D\u043E\u0432\u0430", "\u0418\u0412\u0410\u041D\u041E\u0412\u0410"},
        {"ligature", "\uFB01sher", "FISHER"},
        {"bytes that are no UTF-8 pass", "ab\xFF" "c", "AB\xFF" "C"},
        {"empty", "", ""},
    };
    for (const UpperCase &c : cases) EXPECT_EQ(upperText(c.text), c.upper) << c.what;
}

// width counts characters, not bytes. "Straße" has six and its full upper case seven: width 7
// gives STRASSE, and width 6 gives the single capital sharp s instead.
struct WidthCase {
    const char *what;
    std::string text;
    std::size_t width;
    std::string upper;
};

TEST(UnicodeCase, UpperCaseNeverMakesANameTooLongForItsField) {
    const WidthCase cases[] = {
        {"room for the longer form", "Stra\u00DFe", 7, "STRASSE"},
        {"no room: one character each, capital sharp s", "Stra\u00DFe", 6, "STRA\u1E9EE"},
        {"no room: a ligature keeps its one character", "\uFB01sh", 3, "\uFB01SH"},
        {"dotless i never needs room", "Y\u0131lmaz", 6, "YILMAZ"},
        {"too long already: mapped in full for the width check to refuse", "Stra\u00DFe", 5, "STRASSE"},
    };
    for (const WidthCase &c : cases) {
        EXPECT_EQ(upperText(c.text, c.width), c.upper) << c.what;
        // The bound holds only for a text that fitted to begin with. "Straße" at width 5 is
        // already too long and comes back as STRASSE, seven characters, so that a later width
        // check can still refuse it.
        if (dbf::characterCount(c.text) <= c.width)
            EXPECT_LE(dbf::characterCount(upperText(c.text, c.width)), c.width) << c.what;
    }
}

// Two spellings and whether they count as one name. Pairs may differ in length, as STRASSE and
// "Straße" do, so a comparison character by character would not be enough.
struct SameCase {
    std::string a, b;
    bool same;
};

TEST(UnicodeCase, ComparisonsIgnoreCaseInEveryScript) {
    const SameCase cases[] = {
        {"BEGOVI\u0106", "Begovi\u0107", true},
        {"M\u00DCLLER", "M\u00FCller", true},
        {"TR\u1EA6N", "Tr\u1EA7n", true},
        {"WI\u015ANIEWSKI", "Wi\u015Bniewski", true},
        {"YILMAZ", "Y\u0131lmaz", true},
        {"\u0130LHAN", "ilhan", true},
        {"STRASSE", "Stra\u00DFe", true},
        {"\u03A0\u0391\u03A0\u0391\u0394\u038C\u03A0\u039F\u03A5\u039B\u039F\u03A3",
         "\u03A0\u03B1\u03C0\u03B1\u03B4\u03CC\u03C0\u03BF\u03C5\u03BB\u03BF\u03C2", true},
        {"\u09B0\u09B9\u09AE\u09BE\u09A8", "\u09B0\u09B9\u09AE\u09BE\u09A8", true},
        // Case only: letters with other marks stay different names.
        {"MULLER", "M\u00FCller", false},
        {"TRAN", "Tr\u1EA7n", false},
        {"Smith", "Smyth", false},
        {"Smith", "Smith ", false},
    };
    for (const SameCase &c : cases) EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace tarlo::core
