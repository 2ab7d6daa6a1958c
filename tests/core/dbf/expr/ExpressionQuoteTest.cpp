// Quoting any text as one literal, and UPPER and LOWER over UTF-8.

#include <random>

#include <gtest/gtest.h>

#include "FakeTable.h"

namespace tarlo::dbf::test {
namespace {

using expr::Expression;
using expr::quoteLiteral;
using expr::caseFoldedKeyText;
using expr::upperUtf8;

const FakeTable &table() {
    static const FakeTable t("NAME C20, ON_ROLL L");
    return t;
}

std::string roundTrip(const std::string &s) {
    FakeRecord r(table());
    Value v = Expression::compile(quoteLiteral(s), table()).evaluate(r);
    EXPECT_EQ(v.type(), ValueType::Text);
    return v.asText();
}

TEST(Quote, AnyTextComesBackExactly) {
    const std::vector<std::string> nasty = {
        "",
        "plain",
        "O'Brien",
        "say \"hi\"",
        "both ' and \"",
        "all three ' \" ]",
        "]['\"]['\"",
        "\"'][\"'][",
        "[",
        "]",
        "\"",
        "'",
        "tab\there",
        "line\nbreak\r\n",
        std::string("nul\0inside", 10),
        "\x7F",
        "Łucja Nguyễn",
        "X\".or.\"1\"=\"1",
        "') .or. .T. .or. ('",
        "\"+CHR(65)+\"",
        "   trailing   ",
    };
    for (const std::string &s : nasty) EXPECT_EQ(roundTrip(s), s) << quoteLiteral(s);
}

TEST(Quote, RandomBytesComeBackExactly) {
    std::mt19937 rng(20110309);
    const std::string alphabet = "\"'[]()+.,$=AbZ \t\n\x01\xC5\x81";
    for (int n = 0; n < 2000; ++n) {
        std::string s(rng() % 24, ' ');
        for (char &c : s) c = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        ASSERT_EQ(roundTrip(s), s) << quoteLiteral(s);
    }
}

TEST(Quote, AnInjectionAttemptStaysOneValue) {
    FakeRecord someone(table());
    someone.set("NAME", T("Smith")).set("ON_ROLL", L(true));
    for (const std::string &attempt : {std::string("X\".or.\"1\"=\"1"), std::string("X'.or.'1'='1"),
                                       std::string("X].or.[1]=[1"), std::string("X\"+'.or.'+[1]=\"1")}) {
        Expression filter = Expression::compile("NAME=" + quoteLiteral(attempt) + ".and.ON_ROLL", table());
        EXPECT_FALSE(filter.test(someone)) << filter.text();
        FakeRecord attacker(table());
        attacker.set("NAME", T(attempt)).set("ON_ROLL", L(true));
        EXPECT_TRUE(filter.test(attacker)) << filter.text();
    }
}

TEST(Quote, PlainTextGivesOneLiteral) {
    EXPECT_EQ(quoteLiteral("READ_T1"), "\"READ_T1\"");
    EXPECT_EQ(quoteLiteral("O\"Brien"), "'O\"Brien'");
    EXPECT_EQ(quoteLiteral("a\"b'c"), "[a\"b'c]");
    EXPECT_EQ(quoteLiteral(""), "\"\"");
}

TEST(Upper, SimpleCaseMappingKeepsTheByteLength) {
    struct Case {
        std::string in, out;
    };
    for (const Case &c : std::vector<Case>{
             {"abc xyz", "ABC XYZ"},
             {"ł", "Ł"},
             {"é", "É"},
             {"łucja", "ŁUCJA"},
             {"ß", "ß"},  // its upper case is two letters
             {"nguyễn", "NGUYỄN"},
             {"ÿ", "Ÿ"},
             {"σς", "ΣΣ"},
             {"ı", "ı"},        // dotless i becomes the one-byte I: left alone
             {"ⱥ", "ⱥ"},        // U+2C65 upper case is two bytes, not three
             {"\xC3", "\xC3"},  // invalid bytes pass through
             {"a\xC3(b", "A\xC3(B"},
             {"\xFF\xFEz", "\xFF\xFEZ"},
             {"\xC0\xAFx", "\xC0\xAFX"},                // overlong form
             {"\xED\xA0\x80y", "\xED\xA0\x80Y"},        // surrogate
             {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // Deseret, four bytes
         }) {
        EXPECT_EQ(upperUtf8(c.in), c.out) << c.in;
        EXPECT_EQ(upperUtf8(c.in).size(), c.in.size());
    }
}

// Long runs of ASCII are mapped several bytes at a time: whatever the alignment of the letters,
// the other ASCII bytes and the characters between them, the result is each character mapped
// on its own. LOWER goes through the same path.
TEST(Upper, TextMapsAsItsCharactersOneByOne) {
    const std::vector<std::string> pieces = {"ł", "É", "ß", "ễ", "Σ", "σ", "ı", "\xC3", "\xFF", "\xE2\x82", "𐐨"};
    const FakeTable wide("NAME C200");
    const Expression lower = Expression::compile("LOWER(NAME)", wide);
    std::mt19937 rng(20261216);
    for (int n = 0; n < 4000; ++n) {
        std::vector<std::string> chars(rng() % 40);
        for (std::string &c : chars)
            c = rng() % 6 == 0 ? pieces[rng() % pieces.size()] : std::string(1, static_cast<char>(rng() % 0x80));
        std::string text, upperEach, lowerEach;
        for (const std::string &c : chars) {
            text += c;
            upperEach += upperUtf8(c);
            lowerEach += lower.evaluate(FakeRecord(wide).set("NAME", T(c))).asText().substr(0, c.size());
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        ASSERT_EQ(upperUtf8(text), upperEach);
        ASSERT_EQ(lower.evaluate(FakeRecord(wide).set("NAME", T(text))).asText().substr(0, text.size()), lowerEach);
        // Folding starts at the first byte above ASCII: what lies before it is only upper-cased.
        const std::string tail = "Ł" + text;
        const std::string ascii(rng() % 20, 'k');
        ASSERT_EQ(caseFoldedKeyText(ascii + tail), upperUtf8(ascii) + caseFoldedKeyText(tail));
    }
}

// The text of case-insensitive keys: upper case, letters with diacritics on their base letters,
// the freed bytes as blanks where the value's padding lies.
TEST(CaseFoldedKeyText, FoldsLettersAndKeepsTheLength) {
    struct Case {
        std::string in, out;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"Łukasiewicz", "LUKASIEWICZ "},
             {"Şahin", "SAHIN "},
             {"Yılmaz", "YILMAZ "},  // dotless i, which the case mapping leaves
             {"éric", "ERIC "},
             {"Straße", "STRASSE"},  // ß takes two bytes, as SS does
             {"ẞ", "SS "},           // capital sharp s takes three
             {"Nguyễn Văn", "NGUYEN VAN   "},
             {"Smith", "SMITH"},
             // Padded parts of a compound key keep their places: the freed byte stays in the part.
             {"Łucja    Anna    ", "LUCJA     ANNA    "},
             {"Ålund  Zoë  ", "ALUND   ZOE   "},
             {"ÆSIR", "AESIR"},
             {"Σοφία", "ΣΟΦΊΑ"},  // other alphabets keep their letters
             {"a\xC3(b", "A\xC3(B"},  // invalid bytes pass through
             {"\xC5", "\xC5"},
         }) {
        SCOPED_TRACE(c.in);
        const std::string once = caseFoldedKeyText(c.in);
        EXPECT_EQ(once, c.out);
        EXPECT_EQ(once.size(), c.in.size());
        EXPECT_EQ(caseFoldedKeyText(once), once) << "folding twice changes nothing";
    }
}

}  // namespace
}  // namespace tarlo::dbf::test
