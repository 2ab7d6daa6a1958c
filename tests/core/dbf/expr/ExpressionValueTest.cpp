// What expressions compute: functions, operators, and the xBase comparison rules.

#include <clocale>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeTable.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Format.h"

namespace tarlo::dbf::test {
namespace {

using expr::Expression;

// One table serves the whole program run, built on the first call. The second argument declares a
// key SCHOOL_NUM of width 7, without which the QKeyVal case would have nothing to name.
const FakeTable &pupilTable() {
    static const FakeTable table(
        "PUPIL_ID F, SURNAME C35, FORENAME C35, UPN C13, YEAR N, YEAR_GRP N, SELECTED L, DOB D, DOL D, "
        "ASSESSED C10, SCORE F, TYPE C10, SCHOOL_NUM C7, STATUS N",
        {{"SCHOOL_NUM", 7}});
    return table;
}

// DOL and TYPE are left unset on purpose of the cases below, which expect them blank. The key
// SCHOOL_NUM differs from the field of the same name, so a QKeyVal that read the field would give
// 1234567 and fail.
FakeRecord pupil() {
    FakeRecord r(pupilTable());
    r.set("PUPIL_ID", N(1234))
        .set("SURNAME", T("Łucja"))
        .set("FORENAME", T("Anna"))
        .set("UPN", T("A123456789012"))
        .set("YEAR", N(5))
        .set("YEAR_GRP", N(7))
        .set("SELECTED", L(true))
        .set("DOB", D(2011, 3, 9))
        .set("ASSESSED", T("09/03/2011"))
        .set("SCORE", N(-2.5))
        .set("SCHOOL_NUM", T("1234567"))
        .set("STATUS", N(0))
        .key("SCHOOL_NUM", "7654321");
    return r;
}

struct ValueCase {
    const char *expression;
    Value expected;
};

// Names a failing case by its expression, since GoogleTest would otherwise print the raw bytes of
// the struct.
void PrintTo(const ValueCase &c, std::ostream *os) { *os << c.expression; }

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, EvaluateAgainstOneRecord) {
    const ValueCase &c = GetParam();
    Expression e = Expression::compile(c.expression, pupilTable());
    // The type is settled by compiling, before there is a record, so it is checked apart from the
    // type of the value that evaluation returns.
    EXPECT_EQ(e.resultType(), c.expected.type());
    EXPECT_EQ(e.evaluate(pupil()), c.expected);
}

// A field's text comes back padded to its width in bytes, not characters. "Łucja" has five letters
// but six bytes, which leaves 29 blanks in a C35 field.
const std::string kSurname = "Łucja" + std::string(35 - 6, ' ');
const std::string kForename = "Anna" + std::string(31, ' ');

// Without a width STR uses 10, and without decimals it writes none. Halves round away from zero,
// 2.5 to 3 and -2.5 to -3. A number that doesn't fit is replaced by asterisks over the full width,
// never cut: 1.5 with one decimal needs three places, so width 2 gives "**".
INSTANTIATE_TEST_SUITE_P(
    Str, Values,
    ::testing::Values(ValueCase{"STR(1234,8,0)", T("    1234")}, ValueCase{"STR(2.5,4,1)", T(" 2.5")},
                      ValueCase{"STR(YEAR+20,3,0)", T(" 25")}, ValueCase{"str( year + 20 , 3 , 0 )", T(" 25")},
                      ValueCase{"STR(PUPIL_ID,8,0)", T("    1234")}, ValueCase{"STR(PUPIL_ID)", T("      1234")},
                      ValueCase{"STR(2.5,1,0)", T("3")}, ValueCase{"STR(-2.5,2,0)", T("-3")},
                      ValueCase{"STR(SCORE,4,0)", T("  -3")}, ValueCase{"STR(0.5,3)", T("  1")},
                      ValueCase{"STR(-1234.567,10,2)", T("  -1234.57")},
                      ValueCase{"STR(1.005,4,2)", T("1.01")},  // rounds the number as written, not its binary neighbour
                      ValueCase{"STR(99.96,5,1)", T("100.0")}, ValueCase{"STR(-0.4,3,0)", T("  0")},  // no "-0"
                      ValueCase{"STR(12345,4,0)", T("****")}, ValueCase{"STR(-123,3,0)", T("***")},
                      ValueCase{"STR(1.5,2,1)", T("**")},
                      ValueCase{"STR(40614.51234567,18,8)", T("    40614.51234567")},
                      ValueCase{"STR(YEAR_GRP,2+1,0)", T("  7")}));

// PADR and PADL cut as well as fill, so "READ_T1" at 3 is "REA". SUBSTR counts from 1, and from
// the end when the start is negative; a start beyond the text gives an empty result. CHR takes its
// argument modulo 256, so 256+66 is B. DESC complements each byte: 0x41 becomes 0xBE.
INSTANTIATE_TEST_SUITE_P(
    Text, Values,
    ::testing::Values(ValueCase{"DTOS(DOL)", T("        ")}, ValueCase{"DTOS(DOB)", T("20110309")},
                      ValueCase{"IF(SELECTED,\"A\",\"Z\")", T("A")}, ValueCase{"IIF(.not.SELECTED,'A','B')", T("B")},
                      ValueCase{"PadR(\"READ_T1\",10,\" \")", T("READ_T1   ")},
                      ValueCase{"PADR(\"READ_T1\",3)", T("REA")}, ValueCase{"PADL(\"7\",3,\"0\")", T("007")},
                      ValueCase{"PADR(\"Łucja\",2)", T("Łu")},
                      ValueCase{"PADR(\"Łucja\",1)", T("Ł")},  // characters, never half of one
                      ValueCase{"RIGHT(ASSESSED,4)", T("2011")}, ValueCase{"LEFT(ASSESSED,2)", T("09")},
                      ValueCase{"LEFT(ASSESSED,-1)", T("")}, ValueCase{"RIGHT(\"ał\",1)", T("ł")},
                      ValueCase{"SUBSTR(ASSESSED,4,2)", T("03")}, ValueCase{"SUBSTR(ASSESSED,7)", T("2011")},
                      ValueCase{"SUBSTR(\"abcdef\",-2)", T("ef")}, ValueCase{"SUBSTR(\"abc\",9)", T("")},
                      ValueCase{"SUBSTR(\"aéb\",3,2)", T("b")}, ValueCase{"UPPER(\"łucja é\")", T("ŁUCJA É")},
                      ValueCase{"UPPER(\"straße\")", T("STRAßE")}, ValueCase{"UPPER(\"nguyễn\")", T("NGUYỄN")},
                      ValueCase{"LOWER(\"ÉCOLE\")", T("école")},
                      ValueCase{"UPPER(SURNAME)", T("ŁUCJA" + std::string(29, ' '))},
                      ValueCase{"SURNAME+FORENAME", T(kSurname + kForename)},
                      ValueCase{"TRIM(\"ab  \")+LTRIM(\"  cd\")+ALLTRIM(\" e \")+RTRIM(\"f \")", T("abcdef")},
                      ValueCase{"SPACE(3)+\"|\"+sxChar(2)", T("   |  ")}, ValueCase{"DESC(\"AB\")", T("\xBE\xBD")},
                      ValueCase{"CHR(65)+CHR(256+66)", T("AB")}, ValueCase{"QKeyVal(\"SCHOOL_NUM\")", T("7654321")},
                      ValueCase{"[a\"b'c]+'\"'+\"'\"", T("a\"b'c\"'")}));

// The string functions count characters; the results are whole characters.
INSTANTIATE_TEST_SUITE_P(
    Characters, Values,
    ::testing::Values(ValueCase{"LEFT(\"Łucja\",1)", T("Ł")}, ValueCase{"LEFT(\"Nguyễn\",5)", T("Nguyễ")},
                      ValueCase{"LEFT(\"Anna\",2)", T("An")}, ValueCase{"RIGHT(\"Łucja\",4)", T("ucja")},
                      ValueCase{"RIGHT(\"Nguyễn\",2)", T("ễn")}, ValueCase{"RIGHT(\"Anna\",9)", T("Anna")},
                      ValueCase{"SUBSTR(\"Łucja\",1,2)", T("Łu")}, ValueCase{"SUBSTR(\"Nguyễn\",5,1)", T("ễ")},
                      ValueCase{"SUBSTR(\"Nguyễn\",-2)", T("ễn")}, ValueCase{"SUBSTR(\"Anna\",2,2)", T("nn")},
                      ValueCase{"LEN(\"Łucja\")", N(5)}, ValueCase{"LEN(\"Nguyễn\")", N(6)},
                      ValueCase{"LEN(\"Anna\")", N(4)}, ValueCase{"LEN(TRIM(SURNAME))", N(5)},
                      ValueCase{"LEFT(SURNAME,1)=\"Ł\"", L(true)}, ValueCase{"PADL(\"ễ\",3,\"-\")", T("--ễ")}));

// VAL reads the leading number and gives 0 where there is none, so the sum is 12.5 - 3 + 0 = 9.5.
// DESCEND of a number is its negative. Adding to a date counts days over month ends: 9 March less
// 9 is 28 February. NOT binds tighter than AND, so !.F. .AND. .t. is true.
INSTANTIATE_TEST_SUITE_P(
    NumbersDatesLogicals, Values,
    ::testing::Values(ValueCase{".not.(Len(AllTrim(UPN))=13)", L(false)},
                      ValueCase{".not.(Len(AllTrim(\" A12 \"))=13)", L(true)},
                      ValueCase{"LEN(SURNAME)", N(34)},  // 35 bytes: Ł takes two
                      ValueCase{"2+3*4", N(14)}, ValueCase{"(2+3)*4", N(20)}, ValueCase{"-2*-3", N(6)},
                      ValueCase{"7/2", N(3.5)}, ValueCase{"10-4-3", N(3)}, ValueCase{"-YEAR*2", N(-10)},
                      ValueCase{"VAL(\"  12.5abc\")+VAL(\"-3\")+VAL(\"x\")", N(9.5)},
                      ValueCase{"DESCEND(YEAR_GRP)", N(-7)}, ValueCase{"DTOS(DOB+1)", T("20110310")},
                      ValueCase{"DTOS(DOB-9)", T("20110228")}, ValueCase{"DTOS(30+DOB)", T("20110408")},
                      ValueCase{"(DOB+30)-DOB", N(30)},
                      ValueCase{"DTOS(DOL+1)", T("        ")},  // a blank date stays blank
                      ValueCase{"EMPTY(DOL).and.EMPTY(SPACE(3)).and.EMPTY(0).and.EMPTY(.F.)", L(true)},
                      ValueCase{"EMPTY(\"a\").or.EMPTY(DOB).or.EMPTY(YEAR)", L(false)},
                      ValueCase{".T..and..F.", L(false)}, ValueCase{".Y..or..N.", L(true)},
                      ValueCase{"!.F. .AND. .t.", L(true)}, ValueCase{"SELECTED.and.(SELECTED)", L(true)},
                      ValueCase{"DELETED()", L(false)}, ValueCase{"IIF(SELECTED,DOB,DOL)=DOB", L(true)}));

// Passing a null pointer to setlocale only reads the locale. The assertion comes first because
// under another locale the check on é could pass even if UPPER relied on towupper().
TEST(Values, UpperDoesNotDependOnTheGlobalLocale) {
    // The process runs in the "C" locale, in which towupper() knows no accented letters.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    FakeRecord r = pupil();
    EXPECT_EQ(Expression::compile("UPPER(\"é\")", pupilTable()).evaluate(r), T("É"));
}

// STR writes whole numbers without decimals (the identifiers of every pupil key) straight from
// their digits; every value and width gives what the exact decimal form gives.
TEST(Values, StrOfWholeNumbersMatchesTheExactForm) {
    // Chosen where a shortcut through integers could go wrong. 0.49999999999999994 is the largest
    // double below one half, and adding 0.5 to it gives exactly 1, so rounding that way would
    // print 1 for 0. 999999999999999.5 gains a sixteenth digit when rounded, and infinity and NaN
    // have no digits at all.
    std::vector<double> values = {0.0,  -0.0,  0.5,   -0.5,  1.5,     -1.5,     2.5,    0.49999999999999994,
                                  -0.4, 9.5,   99.5,  -99.5, 1234.0,  -1234.0,  1e14,   999999999999999.0,
                                  999999999999999.5,  -999999999999999.5,       1e15,   -1e15,
                                  1e300, -1e300, 1e-300, std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(), 4503599627370495.5, 12345678.0};
    // Identifiers and their neighbours across every digit count, with halves and near-halves.
    for (double p = 1; p < 1e15; p *= 10)
        for (double d : {-1.0, 0.0, 1.0})
            for (double f : {0.0, 0.25, 0.5, 0.75, 0.4999, 0.5001}) {
                // The powers of ten run from 1 to 1e14, and the steps of -1, 0 and 1 cross each
                // change in the number of digits, as 999, 1000 and 1001 do.
                values.push_back(p + d + f);
                // For p = 1, d = -1 and f = 0 this is negative zero, which must print without a
                // sign.
                values.push_back(-(p + d + f));
            }
    for (double v : values)
        for (int width : {1, 2, 3, 8, 10, 16, 17, 20, 255}) {
            // Both strings begin empty because the functions append, so the size checked below is
            // exactly what one call wrote.
            std::string fast, exact;
            expr::detail::appendStr(fast, v, width, 0);
            expr::detail::appendStrExact(exact, v, width, 0);
            EXPECT_EQ(fast, exact) << "STR(" << v << "," << width << ",0)";
            ASSERT_EQ(fast.size(), static_cast<std::size_t>(width));
        }
    std::string s;
    // A fixed expected text beside the comparison, which alone would still pass if both functions
    // were wrong in the same way.
    expr::detail::appendStr(s, 40614.0, 8, 0);
    EXPECT_EQ(s, "   40614");
}

TEST(Values, RunTimeFaultsNameTheExpression) {
    FakeRecord r = pupil();
    // Compiling succeeds because the divisor is a field. Its zero is met only when the record is
    // read, so the error has to come from evaluate.
    Expression e = Expression::compile("YEAR_GRP/STATUS", pupilTable());
    try {
        e.evaluate(r);
        // Reached only if evaluate returns normally, which would otherwise let the test pass
        // without checking anything.
        FAIL() << "no error";
    } catch (const DbfError &err) {
        EXPECT_EQ(err.code(), ErrorCode::Expression);
        // The position counts from 1 and points at the operator: YEAR_GRP takes the first eight
        // places, so the slash is at 9. The text of the expression is part of the message.
        EXPECT_STREQ(err.what(), "Expression \"YEAR_GRP/STATUS\" : division by zero at position 9");
    }
}

TEST(Values, FilterMustBeLogical) {
    FakeRecord r = pupil();
    // A text expression compiles without complaint, as it is valid for a key. Only its use as a
    // filter, through test, is refused.
    Expression e = Expression::compile("SURNAME", pupilTable());
    EXPECT_THROW(e.test(r), DbfError);
    EXPECT_TRUE(Expression::compile("SELECTED", pupilTable()).test(r));
}

struct CompareCase {
    const char *expression;
    bool expected;
};

void PrintTo(const CompareCase &c, std::ostream *os) { *os << c.expression; }

// Apart from Values because these cases go through test, which returns a plain bool, rather than
// evaluate, which returns a Value.
class Comparisons : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Comparisons, FollowXbaseRules) {
    FakeRecord r = pupil();
    EXPECT_EQ(Expression::compile(GetParam().expression, pupilTable()).test(r), GetParam().expected);
}

// With a single = the right side sets the length compared, so swapping the sides can change the
// answer: "ABC"="AB" holds and "AB"="ABC" doesn't. An empty right side therefore matches any text.
// The operators <>, # and != give the opposite of =.
INSTANTIATE_TEST_SUITE_P(
    NonExactEquals, Comparisons,
    ::testing::Values(CompareCase{"\"ABC\"=\"AB\"", true},  // the left side over the right side's length
                      CompareCase{"\"AB\"=\"ABC\"", false}, CompareCase{"\"AB\"=\"\"", true},
                      CompareCase{"\"\"=\"AB\"", false}, CompareCase{"\"\"=\"\"", true},
                      CompareCase{"\"AB \"=\"AB\"", true}, CompareCase{"\"AB\"=\"AB \"", false},
                      CompareCase{"\"ab\"=\"AB\"", false}, CompareCase{"TYPE=\"\"", true},
                      CompareCase{"TYPE=SPACE(10)", true}, CompareCase{"SCHOOL_NUM=\"123\"", true},
                      CompareCase{"\"ABC\"<>\"AB\"", false}, CompareCase{"\"ABC\"#\"ABD\"", true},
                      CompareCase{"\"ABC\"!=\"AB\"", false}, CompareCase{"\"AB\"!=\"ABC\"", true}));

// The double == compares the whole text without padding, so a trailing blank makes a difference.
// The $ operator looks for its left side within its right side, and an empty left side is not
// found, although = would accept an empty right side.
INSTANTIATE_TEST_SUITE_P(ExactAndContains, Comparisons,
                         ::testing::Values(CompareCase{"\"ABC\"==\"AB\"", false}, CompareCase{"\"AB\"==\"AB\"", true},
                                           CompareCase{"\"AB \"==\"AB\"", false}, CompareCase{"\"\"==\"\"", true},
                                           CompareCase{"SCHOOL_NUM==\"1234567\"", true},
                                           CompareCase{"\"B\"$\"ABC\"", true}, CompareCase{"\"BD\"$\"ABC\"", false},
                                           CompareCase{"\"ABC\"$\"B\"", false}, CompareCase{"\"\"$\"ABC\"", false},
                                           CompareCase{"\"ucj\"$SURNAME", true}));

// The shorter text counts as padded with blanks, which is why "AB" followed by a tab sorts below
// "AB": the tab, 0x09, meets a blank, 0x20. A blank date comes before every date tested here, and
// false comes before true.
INSTANTIATE_TEST_SUITE_P(
    Ordering, Comparisons,
    ::testing::Values(CompareCase{"\"AB\"<\"AB \"", false},  // as if blank-padded to the same length
                      CompareCase{"\"AB\"<=\"AB \"", true}, CompareCase{"\"AB\"<\"ABC\"", true},
                      CompareCase{"\"AB\">=\"AB\"", true}, CompareCase{"\"AB\t\"<\"AB\"", true},
                      CompareCase{"\"a\">\"B\"", true}, CompareCase{"\"Z\"<\"É\"", true},  // bytes, so code point order
                      CompareCase{"\"Y15\">\"Y14\"", true}, CompareCase{"2<10", true}, CompareCase{"-1<0", true},
                      CompareCase{"1=1.0", true}, CompareCase{"STATUS=-1", false},
                      CompareCase{"YEAR_GRP>=7.and.YEAR_GRP<=7", true}, CompareCase{"DOB<DOB+1", true},
                      CompareCase{"DOL<DOB", true}, CompareCase{".F.<.T.", true}, CompareCase{"SELECTED=.T.", true},
                      CompareCase{"SELECTED#.T.", false}));

}  // namespace
}  // namespace tarlo::dbf::test
