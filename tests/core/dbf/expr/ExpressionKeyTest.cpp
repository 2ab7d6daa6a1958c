// Index keys: widths, the byte encoding, and the order memcmp gives to DESC/DESCEND parts.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FakeTable.h"

namespace tarlo::dbf::test {
namespace {

using expr::encodeKey;
using expr::Expression;

// Compares as an index would: memcmp reads bytes as unsigned, so UTF-8 and complemented bytes from
// 0x80 up sort above ASCII whether or not char is signed. Length decides only when the shorter key
// is a prefix of the longer.
bool keyLess(const std::string &a, const std::string &b) {
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c < 0 : a.size() < b.size();
}

const FakeTable &historyTable() {
    static const FakeTable table("PUPIL_ID F, SUBJECT C10, TIMESTAMP F, METHOD_ID N, VALUE C4");
    return table;
}

TEST(Keys, HistoryRowsOfEachPupilAndSubjectComeNewestFirst) {
    struct Row {
        int pupil;
        const char *subject;
        double stamp;
        int method;
    };
    // Time stamps are day numbers with the time as the fraction, as the audit writes them.
    const std::vector<Row> rows = {
        {12, "READ_T1", 40614.25, 1},   {7, "READ_T1", 40600.5, 2},   {7, "MATHS", 40614.75, 1},
        {12, "MATHS", 40100.0, 3},      {7, "READ_T1", 40614.125, 1}, {12, "READ_T1", 40614.25, 0},
        {7, "READ_T1", 39999.99999, 4}, {12, "READ_T1", 41000.5, 2},  {7, "MATHS", 40614.5, 2},
        {100, "MATHS", 1.0, 1},
    };
    // Four fixed-width parts, so each begins at the same offset in every key and an earlier part
    // outranks the later ones. STR right-aligns the stamp, 40614.25 becoming four blanks and
    // "40614.25000000", which makes text order equal number order before DESC turns it round.
    Expression key =
        Expression::compile("STR(PUPIL_ID,8,0)+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)", historyTable());
    ASSERT_EQ(key.resultWidth(), 8 + 10 + 18 + 3);

    // Pairs each key with the index of its row, so that the sorted result can be checked as a list
    // of row numbers.
    std::vector<std::pair<std::string, std::size_t>> keyed;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        FakeRecord r(historyTable());
        r.set("PUPIL_ID", N(rows[k].pupil))
            .set("SUBJECT", T(rows[k].subject))
            .set("TIMESTAMP", N(rows[k].stamp))
            .set("METHOD_ID", N(rows[k].method));
        std::string bytes;
        key.evaluateKey(r, bytes);
        ASSERT_EQ(bytes.size(), 39u);
        keyed.emplace_back(bytes, k);
    }
    // Only the bytes are compared. std::sort may swap equal keys, so the rows must all differ
    // somewhere: rows 0 and 5 share pupil, subject and stamp, and only methods 1 and 0 place 5
    // before 0.
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return keyLess(a.first, b.first); });

    std::vector<std::size_t> order;
    for (const auto &k : keyed) order.push_back(k.second);
    // Pupil 7 before 12 before 100 (right-aligned numbers), MATHS before READ_T1, newest first,
    // and the method ascending between equal time stamps.
    EXPECT_EQ(order, (std::vector<std::size_t>{2, 8, 4, 1, 6, 3, 7, 5, 0, 9}));
}

// Each list below runs upwards, and the keys made from it must run strictly downwards. A date
// comes out of DESCEND as a number, while text stays text of the field's width.
TEST(Keys, DescendReversesNumbersDatesAndText) {
    const FakeTable table("SCORE F, DOB D, NAME C6");
    Expression byScore = Expression::compile("DESCEND(SCORE)", table);
    Expression byDate = Expression::compile("DESCEND(DOB)", table);
    Expression byName = Expression::compile("DESCEND(NAME)", table);
    EXPECT_EQ(byDate.resultType(), ValueType::Number);
    EXPECT_EQ(byName.resultWidth(), 6);

    const std::vector<Value> scores = {N(-20), N(-2.5), N(0), N(0.125), N(3), N(1e9)};
    const std::vector<Value> dates = {blankDate(), D(1999, 12, 31), D(2011, 3, 9), D(2011, 3, 10), D(2024, 1, 1)};
    // The empty name is all blanks in the field. "ADAMS" and "ADAMSO" differ only in a padding
    // blank against an O, and "ÉMILE" fills the six bytes exactly because É takes two.
    const std::vector<Value> names = {T(""), T("ADAMS"), T("ADAMSO"), T("BAKER"), T("ÉMILE")};
    // Evaluates the expression on a fresh record for each value, with only the named field set,
    // and encodes the result at the width fixed by compiling. The keys come back in the order of
    // the input.
    auto keys = [&](const Expression &e, const char *field, const std::vector<Value> &ascending) {
        std::vector<std::string> out;
        for (const Value &v : ascending) {
            FakeRecord r(table);
            r.set(field, v);
            out.push_back(encodeKey(e.evaluate(r), e.resultWidth()));
        }
        return out;
    };
    // Holding pointers gives the three tuples one common type, which the braced list needs, and
    // copies neither expressions nor lists.
    for (auto [e, field, values] : {std::tuple{&byScore, "SCORE", &scores}, std::tuple{&byDate, "DOB", &dates},
                                    std::tuple{&byName, "NAME", &names}}) {
        std::vector<std::string> k = keys(*e, field, *values);
        // Checking neighbours is enough because byte order is transitive. Equal keys fail too,
        // since keyLess is strict, so two values that collapsed into one key would be noticed.
        for (std::size_t i = 1; i < k.size(); ++i) EXPECT_TRUE(keyLess(k[i], k[i - 1])) << field << " value " << i;
    }
}

TEST(Keys, NumbersEncodeInOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    // The raw bits of a double don't sort this way under memcmp: negative numbers have the sign
    // bit set and would land above the positive ones. The list crosses zero with tiny values and
    // ends in the infinities to cover both signs and the extremes.
    const std::vector<double> ascending = {-inf, -1e300, -5.5, -1, -1e-300, 0, 1e-300, 1, 2.5, 3, 1e300, inf};
    for (std::size_t i = 1; i < ascending.size(); ++i)
        EXPECT_TRUE(keyLess(encodeKey(N(ascending[i - 1]), 8), encodeKey(N(ascending[i]), 8))) << ascending[i];
    // Negative zero equals zero but has another bit pattern, so the encoder has to bring both to
    // the same bytes, or equal values would get different keys. A blank number also shares the key
    // of zero.
    EXPECT_EQ(encodeKey(N(-0.0), 8), encodeKey(N(0), 8));
    EXPECT_EQ(encodeKey(Value::blankOf(ValueType::Number), 8), encodeKey(N(0), 8));
    EXPECT_EQ(encodeKey(N(1), 8).size(), 8u);
}

TEST(Keys, DatesEncodeInOrderWithBlankFirst) {
    // A blank date has a key of its own below that of 1900, unlike a blank number, which can't be
    // told from zero.
    std::string blank = encodeKey(blankDate(), 8);
    std::string a = encodeKey(D(1900, 1, 1), 8);
    std::string b = encodeKey(D(2011, 3, 9), 8);
    std::string c = encodeKey(D(2011, 3, 10), 8);
    EXPECT_EQ(b.size(), 8u);
    EXPECT_TRUE(keyLess(blank, a));
    EXPECT_TRUE(keyLess(a, b));
    EXPECT_TRUE(keyLess(b, c));
}

TEST(Keys, TextIsPaddedOrCutOutsideCharacters) {
    struct Case {
        std::string text;
        int width;
        std::string key;
    };
    // The width counts bytes, but a cut falls between characters. "aé" is three bytes; at width 2
    // the first byte of é would be left over, so a blank takes its place and the key keeps its
    // length.
    for (const Case &c : std::vector<Case>{
             {"ab", 4, "ab  "},
             {"abcdef", 3, "abc"},
             {"aé", 2, "a "},  // é is two bytes; half of it is never kept
             {"aé", 3, "aé"},
             {"ễx", 2, "  "},            // three-byte character
             {"a\xFF\xFF", 2, "a\xFF"},  // invalid bytes are cut as bytes
             {"", 0, ""},
         })
        EXPECT_EQ(encodeKey(T(c.text), c.width), c.key) << c.text;
    // Logical values become one letter, and since F is below T in ASCII, false sorts before true.
    EXPECT_EQ(encodeKey(L(true), 1), "T");
    EXPECT_EQ(encodeKey(L(false), 1), "F");
}

// Every character comes out of UPPER, and of a case-insensitive key's upper-casing and folding,
// as a second UPPER leaves it: so an UPPER over fields that entered such a key upper-cased adds
// nothing to it.
TEST(Keys, UpperChangesNothingUpperOrTheKeyFoldGave) {
    // Encodes one code point as UTF-8 in one to four bytes. It doesn't check for surrogates or
    // values above 0x10FFFF; the loop below keeps those away.
    auto utf8 = [](char32_t cp) {
        std::string s;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // The lead byte carries the top bits and each following byte six more. For é, U+00E9,
            // that gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return s;
    };
    int changed = 0;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        // Surrogates are no characters and have no valid UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        // The two blanks stand for a field's padding, so a fold that shortens the letter, as Ł to
        // L, has padding behind it to take the freed byte.
        const std::string s = utf8(cp) + "  ";
        const std::string upper = expr::upperUtf8(s), folded = expr::caseFoldedKeyText(s);
        if (expr::upperUtf8(upper) != upper || expr::upperUtf8(folded) != folded) {
            ++changed;
            ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(cp);
            // A broken mapping could fail for thousands of characters, so the loop ends at the
            // eleventh failure.
            if (changed > 10) break;
        }
    }
    EXPECT_EQ(expr::upperUtf8("straße ǆ ı"), "STRAßE Ǆ ı");
}

// UPPER over fields, literals, STR and DTOS in a case-insensitive key gives the key the
// expression without UPPER gives there, upper-cased once more.
TEST(Keys, UpperInACaseInsensitiveKeyIsTheKeyUpperCasedAgain) {
    static const FakeTable table("PUPIL_ID F, SURNAME C20, FORENAME C12, UPN C13, SCHOOL_NUM C7, DOB D, NOTE C6");
    // Each pair holds an expression with UPPER and the same one without it; the second supplies
    // the expected key.
    const std::vector<std::pair<const char *, const char *>> expressions = {
        {"UPPER(SURNAME+FORENAME)", "SURNAME+FORENAME"},
        {"UPPER(SURNAME+FORENAME+UPN)", "SURNAME+FORENAME+UPN"},
        {"SCHOOL_NUM+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", "SCHOOL_NUM+SURNAME+FORENAME+STR(PUPIL_ID,8,0)"},
        {"UPPER(SURNAME+FORENAME)+DTOS(DOB)", "SURNAME+FORENAME+DTOS(DOB)"},
        {"UPPER(UPPER(SURNAME)+\"ß-x\"+NOTE)", "SURNAME+\"ß-x\"+NOTE"},
        {"UPPER(UPN)", "UPN"},
    };
    const std::vector<std::string> names = {"Łukasiewicz", "nguyễn", "Şahin", "yılmaz", "straße", "ǆemal",
                                            "Жанна", "ﬁsh ſtar", "o'brien-smith", "", "  ab", "ÀÉÎÕÜàéîõü"};
    int compared = 0;
    for (std::size_t n = 0; n < names.size(); ++n) {
        FakeRecord r(table);
        // The first id is -7, so STR also writes a sign. The offsets 5 and 3 give each record
        // three different names, and cutting NOTE at six bytes can split a character: "nguyễn"
        // keeps only two of the three bytes of ễ.
        r.set("PUPIL_ID", N(double(n) * 1234.0 - 7))
            .set("SURNAME", T(names[n]))
            .set("FORENAME", T(names[(n + 5) % names.size()]))
            .set("UPN", T(n % 2 ? "a12345678901b" : "A1"))
            .set("SCHOOL_NUM", T("12x4567"))
            .set("DOB", D(2011, 3, int(n) + 1))
            .set("NOTE", T(names[(n + 3) % names.size()].substr(0, 6)));
        for (const auto &[withUpper, without] : expressions)
            for (expr::KeyText rule : {expr::KeyText::Upper, expr::KeyText::UpperFolded}) {
                std::string key, plain;
                Expression::compile(withUpper, table).evaluateKey(r, key, rule);
                Expression::compile(without, table).evaluateKey(r, plain, rule);
                // Upper-cased again where the UPPER stood: the whole key but a leading SCHOOL_NUM.
                const std::size_t from = std::string_view(withUpper).starts_with("SCHOOL_NUM") ? 7 : 0;
                // Upper-casing everything after the prefix also covers DTOS(DOB), which stands
                // outside the UPPER in one expression, because digits and blanks have no case.
                const std::string want = plain.substr(0, from) + expr::upperUtf8(plain.substr(from));
                EXPECT_EQ(key, want) << withUpper << " / " << names[n] << " / rule " << int(rule);
                ++compared;
            }
    }
    // Makes sure that no combination was skipped: 12 names, 6 expressions and 2 rules make 144
    // comparisons.
    EXPECT_EQ(compared, int(names.size() * expressions.size() * 2));
}

struct WidthCase {
    const char *expression;
    ValueType type;
    int width;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the expression in the
// test's output instead of the bytes of the struct.
void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.expression; }

// The second list gives the widths of the keys that QKeyVal can ask for, 7 and 1, which add up to
// the 8 expected for the two calls together.
const FakeTable &widthTable() {
    static const FakeTable table(
        "PUPIL_ID F, SURNAME C35, FORENAME C35, UPN C13, SUBJECT C10, TIMESTAMP F, METHOD_ID N, SELECTED L, "
        "DOB D, ASSESSED C10, YEAR_GRP N, SCHOOL_NUM C7",
        {{"SCHOOL_NUM", 7}, {"SELECTED", 1}});
    return table;
}

// Values with multi-byte letters and values shorter than their fields, so a key built from them
// reaches its full width only if padding is counted in bytes.
FakeRecord widthRecord() {
    FakeRecord r(widthTable());
    r.set("PUPIL_ID", N(42))
        .set("SURNAME", T("Nguyễn"))
        .set("FORENAME", T("Łucja"))
        .set("UPN", T("A1"))
        .set("SUBJECT", T("READ_T1"))
        .set("TIMESTAMP", N(40614.5))
        .set("METHOD_ID", N(3))
        .set("SELECTED", L(true))
        .set("DOB", D(2011, 3, 9))
        .set("ASSESSED", T("09/03/2011"))
        .set("YEAR_GRP", N(6))
        .set("SCHOOL_NUM", T("1234567"))
        .key("SCHOOL_NUM", "1234567")
        .key("SELECTED", "A");
    return r;
}

class Widths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(Widths, GiveTheKeyLength) {
    const WidthCase &c = GetParam();
    Expression e = Expression::compile(c.expression, widthTable());
    EXPECT_EQ(e.resultType(), c.type);
    EXPECT_EQ(e.resultWidth(), c.width);

    // The key of a record is its value encoded at that width, whichever way it is asked for.
    FakeRecord r = widthRecord();
    std::string key;
    e.evaluateKey(r, key);
    // Two routes to one key: evaluateKey writes it directly, while encodeKey works from the
    // evaluated value. They must agree byte for byte, or a key made one way wouldn't match one
    // made the other way.
    EXPECT_EQ(key, encodeKey(e.evaluate(r), e.resultWidth()));
    EXPECT_EQ(key.size(), static_cast<std::size_t>(c.width));
}

// Widths are upper bounds in bytes, known before any record is read. LEFT(SURNAME,3) gives 12,
// three characters of up to four bytes, while LEFT(SURNAME,50) stops at the field's 35.
// SUBSTR(ASSESSED,4,2) gives 7, the bytes from the fourth on, being fewer than 8. IIF takes its
// wider branch, 5 for "FALSE".
INSTANTIATE_TEST_SUITE_P(
    All, Widths,
    ::testing::Values(
        WidthCase{"STR(PUPIL_ID,8,0)+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)", ValueType::Text, 39},
        WidthCase{"SCHOOL_NUM+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", ValueType::Text, 85},
        WidthCase{"UPPER(SURNAME+FORENAME)+DESCEND(DTOS(DOB))", ValueType::Text, 78},
        WidthCase{"SURNAME+FORENAME+DESCEND(RIGHT(ASSESSED,4))", ValueType::Text, 80},  // 4 characters: up to 16 bytes
        WidthCase{"STR(YEAR_GRP)", ValueType::Text, 10}, WidthCase{"STR(YEAR_GRP,1+1,0)", ValueType::Text, 2},
        WidthCase{"IF(SELECTED,\"A\",\"Z\")", ValueType::Text, 1},
        WidthCase{"IIF(SELECTED,\"TRUE\",\"FALSE\")", ValueType::Text, 5},
        WidthCase{"LEFT(SURNAME,50)", ValueType::Text, 35}, WidthCase{"SUBSTR(ASSESSED,4,2)", ValueType::Text, 7},
        WidthCase{"SUBSTR(ASSESSED,4)", ValueType::Text, 7},
        WidthCase{"PADR(\"X\",10)+PADL(UPN,4)", ValueType::Text, 27}, WidthCase{"LEFT(SURNAME,3)", ValueType::Text, 12},
        WidthCase{"SPACE(3)+sxChar(12)", ValueType::Text, 15},
        WidthCase{"TRIM(SURNAME)+ALLTRIM(UPN)", ValueType::Text, 48},
        WidthCase{"QKeyVal(\"SCHOOL_NUM\")+QKeyVal(\"selected\")", ValueType::Text, 8},
        WidthCase{"SURNAME", ValueType::Text, 35}, WidthCase{"DESC(YEAR_GRP)", ValueType::Number, 8},
        WidthCase{"DESCEND(DOB)", ValueType::Number, 8}, WidthCase{"PUPIL_ID", ValueType::Number, 8},
        WidthCase{"DOB", ValueType::Date, 8}, WidthCase{"SELECTED", ValueType::Logical, 1}));

}  // namespace
}  // namespace tarlo::dbf::test
