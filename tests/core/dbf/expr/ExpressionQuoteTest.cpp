// Quoting any text as one literal, and UPPER over UTF-8.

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
