// Malformed expressions are refused with a message that names the expression and the place.

#include <gtest/gtest.h>

#include "FakeTable.h"
#include "core/dbf/DbfError.h"

namespace tarlo::dbf::test {
namespace {

using expr::Expression;

// The cases depend on these names and types: NOSUCH and FOO must stay absent, DOB must stay a
// date, and SCHOOL_NUM is the one tag, so QKeyVal("NOSUCH") has nothing to find.
const FakeTable &table() {
    static const FakeTable t("PUPIL_ID F, SURNAME C35, SELECTED L, DOB D, YEAR_GRP N, STATUS N", {{"SCHOOL_NUM", 7}});
    return t;
}

struct ErrorCase {
    std::string expression;
    // Counted in bytes from 1. In YEAR_GRP=5) the field takes 1 to 8, the equals sign 9, the digit
    // 10, and the stray bracket is at 11.
    int position;
    const char *fault;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failing case would be listed as raw bytes.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.expression; }

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Compiling must throw by itself; no record is evaluated here. An exception of another type is not
// caught, so GoogleTest reports it as a failure.
TEST_P(Errors, NameTheExpressionAndThePosition) {
    const ErrorCase &c = GetParam();
    try {
        Expression::compile(c.expression, table());
        // FAIL returns from the test body, so an expression that compiles by mistake fails here
        // and never reaches the message check.
        FAIL() << "compiled";
    } catch (const DbfError &e) {
        EXPECT_EQ(e.code(), ErrorCode::Expression);
        // A long expression is quoted by its first 200 bytes.
        const std::string quoted = c.expression.size() > 200 ? c.expression.substr(0, 200) + "..." : c.expression;
        // The whole text is compared, so a change of wording or spacing in the message breaks
        // these cases. The position counts in the full expression, not in the quoted part: the
        // 601-byte case is quoted up to byte 200 but fails at 201.
        EXPECT_EQ(std::string(e.what()),
                  "Expression \"" + quoted + "\" : " + c.fault + " at position " + std::to_string(c.position));
    }
}

// When input ends too early the position is that of the last byte, not one past it: STR(PUPIL_ID,8
// has 14 bytes and reports 14, and the empty expression reports 1. An unterminated string is
// reported at its opening quote, and a quote of the other kind does not close it. A dotted word
// counts as an operator only with its closing dot, so .xor. is an unknown operator while .and at
// the end is an unexpected dot.
INSTANTIATE_TEST_SUITE_P(
    Syntax, Errors,
    ::testing::Values(ErrorCase{"STR(PUPIL_ID,8", 14, "')' expected"}, ErrorCase{"(YEAR_GRP=5", 11, "')' expected"},
                      ErrorCase{"((YEAR_GRP=5)", 13, "')' expected"}, ErrorCase{"YEAR_GRP=5)", 11, "unexpected ')'"},
                      ErrorCase{"YEAR_GRP=5 SELECTED", 12, "unexpected 'SELECTED'"},
                      ErrorCase{"SELECTED .and.", 14, "unexpected end of expression"},
                      ErrorCase{"", 1, "unexpected end of expression"},
                      ErrorCase{"   ", 3, "unexpected end of expression"},
                      ErrorCase{"YEAR_GRP=*2", 10, "unexpected '*'"}, ErrorCase{"STR(1,,2)", 7, "unexpected ','"},
                      ErrorCase{"SURNAME=\"Smith", 9, "unterminated string"},
                      ErrorCase{"SURNAME='Smith\"", 9, "unterminated string"},
                      ErrorCase{"[abc", 1, "unterminated string"}, ErrorCase{"YEAR_GRP @ 1", 10, "unexpected '@'"},
                      ErrorCase{"SELECTED.xor.SELECTED", 9, "unknown operator '.XOR.'"},
                      ErrorCase{"SELECTED.and", 9, "unexpected '.'"},
                      ErrorCase{std::string(300, '(') + "1" + std::string(300, ')'), 201, "expression too complex"}));

// Unknown names are reported in upper case at their first byte. A name followed by a bracket is
// looked up as a function even if a field has that name, as SURNAME(1) shows. The tag name has to
// be a quoted literal, which lets a missing tag be refused before there is a record.
INSTANTIATE_TEST_SUITE_P(Names, Errors,
                         ::testing::Values(ErrorCase{"NOSUCH=1", 1, "unknown field NOSUCH"},
                                           ErrorCase{"SELECTED.and.(nosuch)", 15, "unknown field NOSUCH"},
                                           ErrorCase{"FOO(1)", 1, "unknown function FOO"},
                                           ErrorCase{"SURNAME(1)", 1, "unknown function SURNAME"},
                                           ErrorCase{"QKeyVal(\"NOSUCH\")=\"1\"", 9, "unknown tag NOSUCH"},
                                           ErrorCase{"QKeyVal(SURNAME)=\"1\"", 9,
                                                     "argument 1 of QKEYVAL must be a tag name in quotes"}));

// A wrong argument count points at the function name, a wrong type or range at the argument
// itself: in STR(YEAR_GRP,300,0) the 300 starts at byte 14. The third argument of IIF must have
// the type of the second. Constants out of range are refused while compiling.
INSTANTIATE_TEST_SUITE_P(Arguments, Errors,
                         ::testing::Values(ErrorCase{"STR()", 1, "wrong number of arguments for STR"},
                                           ErrorCase{"STR(1,2,3,4)", 1, "wrong number of arguments for STR"},
                                           ErrorCase{"IIF(SELECTED,\"A\")", 1, "wrong number of arguments for IIF"},
                                           ErrorCase{"SELECTED.and.DELETED(1)", 14,
                                                     "wrong number of arguments for DELETED"},
                                           ErrorCase{"UPPER(YEAR_GRP)", 7, "argument 1 of UPPER must be text"},
                                           ErrorCase{"DTOS(SURNAME)", 6, "argument 1 of DTOS must be a date"},
                                           ErrorCase{"STR(SURNAME,8,0)", 5, "argument 1 of STR must be a number"},
                                           ErrorCase{"IIF(YEAR_GRP,1,2)", 5, "argument 1 of IIF must be logical"},
                                           ErrorCase{"IIF(SELECTED,1,\"A\")", 16, "argument 3 of IIF must be a number"},
                                           ErrorCase{"STR(YEAR_GRP,300,0)", 14, "argument 2 of STR out of range"},
                                           ErrorCase{"STR(YEAR_GRP,0)", 14, "argument 2 of STR out of range"},
                                           ErrorCase{"SPACE(70000)", 7, "argument 1 of SPACE out of range"},
                                           ErrorCase{"PADR(SURNAME,-1)", 14, "argument 2 of PADR out of range"}));

// The position is that of the operator, and the operand types are named from left to right. In
// 1.and.2 the dot belongs to the operator, not to the number, so the position is 2. Division by a
// constant zero is refused while compiling.
INSTANTIATE_TEST_SUITE_P(Types, Errors,
                         ::testing::Values(ErrorCase{"\"A\"+1", 4, "type mismatch: text + number"},
                                           ErrorCase{"SURNAME+YEAR_GRP", 8, "type mismatch: text + number"},
                                           ErrorCase{"SURNAME-\"A\"", 8, "type mismatch: text - text"},
                                           ErrorCase{"1.and.2", 2, "type mismatch: number .and. number"},
                                           ErrorCase{"SELECTED.OR.STATUS", 9, "type mismatch: logical .OR. number"},
                                           ErrorCase{".not.5", 1, "type mismatch: .not. number"},
                                           ErrorCase{"-\"A\"", 1, "type mismatch: - text"},
                                           ErrorCase{"SELECTED=1", 9, "type mismatch: logical = number"},
                                           ErrorCase{"DOB=\"20110101\"", 4, "type mismatch: date = text"},
                                           ErrorCase{"YEAR_GRP$\"123\"", 9, "type mismatch: number $ text"},
                                           ErrorCase{"DOB+DOB", 4, "type mismatch: date + date"},
                                           ErrorCase{"YEAR_GRP-DOB", 9, "type mismatch: number - date"},
                                           ErrorCase{"DOB*2", 4, "type mismatch: date * number"},
                                           ErrorCase{"1/0", 2, "division by zero"}));

TEST(Errors, ControlBytesAreShownEscaped) {
    try {
        // The explicit length is needed because the text contains a zero byte, at which a plain C
        // string would end. The 14 bytes include the closing 0x01.
        Expression::compile(std::string("SURNAME=\"a\0b\"\x01", 14), table());
        FAIL() << "compiled";
    } catch (const DbfError &e) {
        // The zero byte inside the quotes is accepted as text; the 0x01 outside them is the fault.
        // Both are shown escaped, since a raw zero byte would cut what() short at that place.
        EXPECT_STREQ(e.what(), "Expression \"SURNAME=\"a\\x00b\"\\x01\" : unexpected byte 0x01 at position 14");
    }
    try {
        Expression::compile(std::string("1'\0'", 4), table());
        FAIL() << "compiled";
    } catch (const DbfError &e) {
        // The doubled quotes are correct: the outer pair belongs to the message, the inner pair to
        // the string literal that follows the number 1 without an operator.
        EXPECT_STREQ(e.what(), "Expression \"1'\\x00'\" : unexpected ''\\x00'' at position 2");
    }
}

}  // namespace
}  // namespace tarlo::dbf::test
