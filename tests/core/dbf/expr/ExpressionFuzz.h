/*
 * Makes random expression texts and checks that the expression code either refuses them properly
 * or evaluates them consistently. The generators range from raw bytes through loose tokens and
 * damaged seeds to well-typed expressions, so that some inputs stop in the parser and others reach
 * the evaluator. They draw on the caller's random engine alone, so one seed repeats its inputs
 * within the same build. FuzzTarget::run then compiles an input against a fixed table and, if that
 * succeeds, evaluates it on three prepared records. A broken check is a GoogleTest failure, or a
 * trap when TARLO_LIBFUZZER is defined.
 */
#pragma once
// Input generators and the check shared by the seeded fuzz test and the libFuzzer target.

#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "FakeTable.h"
#include "core/dbf/DbfError.h"

#ifndef TARLO_LIBFUZZER
#include <gtest/gtest.h>
#endif

namespace tarlo::dbf::test {

// The fields named here must exist in the table of FuzzTarget, or a seed is refused while
// compiling and no longer reaches the evaluator. The list must not be empty, because mutate()
// takes a remainder by its size.
inline const std::vector<std::string> &seedExpressions() {
    static const std::vector<std::string> seeds = {
        "STR(PUPIL_ID,8,0)+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)",
        ".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)",
        "YEAR_GRP=5.or.YEAR_GRP=8",
        ".not.(STATUS=-1)",
        "TYPE=\"XLS\" .or. TYPE= SPACE(10)",
        "((NC_YEAR>\"Y14\").or.(NC_YEAR=\"N/A\").or.(NC_YEAR=SPACE(3))).and.(DTOS(DOL)=SPACE(8))",
        "YEAR=\"2011\".and.(READING)",
        "QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.ON_ROLL",
        "STR(YEAR_GRP+20,3,0)+STR(SCORE,4,1)",
        "UPPER(SURNAME+FORENAME)+DESCEND(DTOS(DOL))",
        "SURNAME+FORENAME+DESCEND(RIGHT(ASSESSED,4))",
        "IIF(SELECTED,'A','B')+PadR(\"READ_T1\",10,\" \")",
        ".not.(Len(AllTrim(SURNAME))=13)",
        "SUBSTR(SURNAME,2,3)$LOWER(FORENAME).or.EMPTY(DOL)",
        "VAL(LTRIM(TYPE))*2/(YEAR_GRP+1)-DESCEND(DOL)",
        "DTOS(DOL+YEAR_GRP)>=DTOS(DOL-1).and..not.deleted()",
        "LEFT(SURNAME,YEAR_GRP)+RIGHT(FORENAME,-3)+SPACE(STATUS)+sxChar(2)+CHR(STATUS)",
        "STR(SCORE,YEAR_GRP,STATUS)+PADL(TYPE,YEAR_GRP,[*])",
    };
    return seeds;
}

inline std::string randomBytes(std::mt19937 &rng) {
    // The last two bytes together are the UTF-8 form of one letter. They are drawn separately, so
    // broken sequences are common.
    static const std::string alphabet = "()+-*/=<>#!$,.\"'[] 0123456789ANDORTFYNSELCDV_\xC5\x81";
    std::string s(rng() % 40, ' ');
    // One byte in five is drawn from all 256 values, zero included, so the result must be passed
    // on with its length.
    for (char &c : s) c = rng() % 5 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    return s;
}

inline std::string randomTokens(std::mt19937 &rng) {
    // Most function names carry their opening bracket, which makes calls far more frequent than
    // separate tokens would.
    static const std::vector<std::string> tokens = {
        "(",
        ")",
        ",",
        "+",
        "-",
        "*",
        "/",
        "=",
        "==",
        "<>",
        "#",
        "!=",
        "<",
        "<=",
        ">",
        ">=",
        "$",
        "!",
        ".and.",
        ".OR.",
        ".not.",
        ".T.",
        ".F.",
        ".y.",
        ".N.",
        "0",
        "1",
        "-1",
        "2.5",
        "1e3",
        "99999999999999999999",
        "\"\"",
        "\"AB\"",
        "'x'",
        "[ ]",
        "\"Ł\"",
        "SURNAME",
        "FORENAME",
        "TYPE",
        "YEAR_GRP",
        "STATUS",
        "SCORE",
        "SELECTED",
        "ON_ROLL",
        "DOL",
        "NOSUCH",
        "STR(",
        "DTOS(",
        "DESC(",
        "DESCEND(",
        "UPPER(",
        "LOWER(",
        "RIGHT(",
        "LEFT(",
        "SUBSTR(",
        "IF(",
        "IIF(",
        "LEN(",
        "ALLTRIM(",
        "TRIM(",
        "LTRIM(",
        "SPACE(",
        "PADR(",
        "PADL(",
        "VAL(",
        "EMPTY(",
        "QKeyVal(",
        "\"SCHOOL_NUM\"",
        "sxChar(",
        "CHR(",
        "DELETED(",
        "65535",
        "255",
    };
    std::string s;
    for (int n = static_cast<int>(rng() % 16); n > 0; --n) {
        s += tokens[rng() % tokens.size()];
        // Without a space neighbours can merge into new tokens: 1 followed by 255 reads as 1255,
        // and SURNAME followed by TYPE as one unknown name.
        if (rng() % 3 == 0) s += ' ';
    }
    return s;
}

// Declared early because mutate() calls it. The default for depth may be given only once and
// stands at the definition, so mutate() has to pass the 0 itself.
inline std::string randomExpression(std::mt19937 &rng, ValueType type, int depth);

// Starts from a seed or a generated expression, half and half, and makes up to two edits; with
// none the text stays valid as it was. The cast relies on the four value types being numbered 0 to
// 3.
inline std::string mutate(std::mt19937 &rng) {
    const auto &seeds = seedExpressions();
    std::string s =
        rng() % 2 ? seeds[rng() % seeds.size()] : randomExpression(rng, static_cast<ValueType>(rng() % 4), 0);
    // An erase or a cut can empty the text, and the remainder by its size below would then divide
    // by zero.
    for (int n = static_cast<int>(rng() % 3); n > 0 && !s.empty(); --n) {
        std::size_t at = rng() % s.size();
        switch (rng() % 5) {
        case 0: s.erase(at, 1 + rng() % 4); break;
        // The literal has twelve characters, so the remainder by 12 never picks its terminating
        // zero.
        case 1: s.insert(at, 1, "()\"',+.$[]-9"[rng() % 12]); break;
        case 2: s[at] = static_cast<char>(rng() % 256); break;
        // substr makes a separate copy, so inserting a piece of the text into itself is well
        // defined. The piece has at most 11 bytes.
        case 3: s.insert(at, s.substr(rng() % s.size(), rng() % 12)); break;
        // Cuts the text off at this place, which gives unfinished strings, calls and brackets.
        default: s.resize(at); break;
        }
    }
    return s;
}

// A well-typed expression of `type` built from every function and operator, so that the
// evaluator, not only the parser, meets odd arguments.
inline std::string randomExpression(std::mt19937 &rng, ValueType type, int depth = 0) {
    auto pick = [&](std::initializer_list<const char *> items) {
        return std::string(items.begin()[rng() % items.size()]);
    };
    auto sub = [&](ValueType t) { return randomExpression(rng, t, depth + 1); };
    // The depth limit is what ends the recursion. Above it a third of the calls stop early, which
    // keeps the sizes mixed.
    const bool leaf = depth >= 4 || rng() % 3 == 0;
    // Drawn once per call, so both sides of a comparison get the same type; a mixed one such as
    // SELECTED=1 would be refused while compiling.
    const ValueType anyType = static_cast<ValueType>(rng() % 4);
    switch (type) {
    case ValueType::Text:
        if (leaf)
            return pick({"SURNAME", "FORENAME", "TYPE", "SUBJECT", "NC_YEAR", "ASSESSED", "\"\"", "\"AB \"", "'Łucja'",
                         "[ễ]", "\"\xC5\""});
        // Values 13 to 18 fall to the default, so 6 of 19 draws are concatenations.
        switch (rng() % 19) {
        case 0: return "STR(" + sub(ValueType::Number) + ")";
        case 1:
            return "STR(" + sub(ValueType::Number) + "," + pick({"1", "8", "18", "255"}) + "," + pick({"0", "2", "8"}) +
                   ")";
        case 2: return "DTOS(" + sub(ValueType::Date) + ")";
        case 3: return pick({"DESC(", "DESCEND("}) + sub(ValueType::Text) + ")";
        case 4: return pick({"UPPER(", "LOWER(", "ALLTRIM(", "TRIM(", "LTRIM("}) + sub(ValueType::Text) + ")";
        // The count is a whole numeric expression, so it may be negative, fractional or huge.
        case 5: return pick({"LEFT(", "RIGHT("}) + sub(ValueType::Text) + "," + sub(ValueType::Number) + ")";
        case 6: return "SUBSTR(" + sub(ValueType::Text) + "," + sub(ValueType::Number) + ")";
        case 7:
            return "SUBSTR(" + sub(ValueType::Text) + "," + sub(ValueType::Number) + "," + sub(ValueType::Number) + ")";
        case 8: return "IIF(" + sub(ValueType::Logical) + "," + sub(ValueType::Text) + "," + sub(ValueType::Text) + ")";
        // Well typed does not mean accepted: SPACE(70000) is out of range and makes run() return
        // false.
        case 9: return pick({"SPACE(", "sxChar(", "CHR("}) + sub(ValueType::Number) + ")";
        case 10: return pick({"PADR(", "PADL("}) + sub(ValueType::Text) + "," + sub(ValueType::Number) + ")";
        case 11:
            return pick({"PADR(", "PADL("}) + sub(ValueType::Text) + "," + sub(ValueType::Number) + "," +
                   sub(ValueType::Text) + ")";
        // The tag name is fixed, because a tag must be a quoted name that the table knows.
        case 12: return "QKeyVal(\"SCHOOL_NUM\")";
        default: return sub(ValueType::Text) + "+" + sub(ValueType::Text);
        }
    case ValueType::Number:
        if (leaf)
            return pick({"YEAR_GRP", "STATUS", "SCORE", "TIMESTAMP", "PUPIL_ID", "0", "1", "3", "-1", "2.5", "255",
                         "65535", "70000", "1000000000000000"});
        switch (rng() % 9) {
        // The brackets keep the operand whole inside a larger expression. Without them, DOL minus
        // the number DOL-DOL would read from left to right as a number minus a date, which is a
        // type mismatch.
        case 0: return "(" + sub(ValueType::Number) + pick({"+", "-", "*", "/"}) + sub(ValueType::Number) + ")";
        case 1: return "-" + sub(ValueType::Number);
        case 2: return pick({"LEN(", "VAL("}) + sub(ValueType::Text) + ")";
        case 3: return "DESC(" + sub(rng() % 2 ? ValueType::Number : ValueType::Date) + ")";
        case 4: return "(" + sub(ValueType::Date) + "-" + sub(ValueType::Date) + ")";
        default:
            return "IIF(" + sub(ValueType::Logical) + "," + sub(ValueType::Number) + "," + sub(ValueType::Number) + ")";
        }
    case ValueType::Date:
        if (leaf) return "DOL";
        switch (rng() % 4) {
        case 0: return "(" + sub(ValueType::Date) + pick({"+", "-"}) + sub(ValueType::Number) + ")";
        // Only addition is offered in this order, since a number minus a date is refused.
        case 1: return "(" + sub(ValueType::Number) + "+" + sub(ValueType::Date) + ")";
        default:
            return "IIF(" + sub(ValueType::Logical) + "," + sub(ValueType::Date) + "," + sub(ValueType::Date) + ")";
        }
    case ValueType::Logical:
        if (leaf) return pick({"SELECTED", "ON_ROLL", "(READING)", ".T.", ".n.", "DELETED()"});
        switch (rng() % 7) {
        case 0:
            return "(" + sub(anyType) + pick({"=", "==", "<>", "#", "!=", "<", "<=", ">", ">="}) + sub(anyType) + ")";
        case 1: return "(" + sub(ValueType::Text) + "$" + sub(ValueType::Text) + ")";
        case 2: return "(" + sub(ValueType::Logical) + pick({".and.", ".OR."}) + sub(ValueType::Logical) + ")";
        case 3: return pick({".not.", "!"}) + sub(ValueType::Logical);
        case 4: return "EMPTY(" + sub(anyType) + ")";
        default:
            return "IIF(" + sub(ValueType::Logical) + "," + sub(ValueType::Logical) + "," + sub(ValueType::Logical) +
                   ")";
        }
    }
    // Reached only for a value outside the four types, as each case above returns.
    return ".T.";
}

class FuzzTarget {
public:
    FuzzTarget()
        : table_("SURNAME C20, FORENAME C12, TYPE C10, YEAR_GRP N, STATUS N, SCORE F, SELECTED L, ON_ROLL L, "
                 "DOL D, TGT1_VERFD L, SUBJECT C10, TIMESTAMP F, METHOD_ID N, PUPIL_ID F, NC_YEAR C3, YEAR C4, "
                 "READING L, ASSESSED C10",
                 {{"SCHOOL_NUM", 7}}) {
        // The first record keeps the state FakeRecord starts with, so expressions also meet fields
        // nobody has set.
        records_.emplace_back(table_);
        // Covers letters of several bytes, negative numbers, a deleted record, and a PUPIL_ID of
        // 1e20, which is too large for a 64-bit integer.
        FakeRecord r(table_);
        r.set("SURNAME", T("Nguyễn"))
            .set("FORENAME", T("Łucja"))
            .set("TYPE", T(" 12.5"))
            .set("YEAR_GRP", N(3))
            .set("STATUS", N(-1))
            .set("SCORE", N(-2.5))
            .set("SELECTED", L(true))
            .set("DOL", D(2011, 3, 9))
            .set("TIMESTAMP", N(40614.25))
            .set("PUPIL_ID", N(1e20))
            .set("ASSESSED", T("09/03/2011"))
            .key("SCHOOL_NUM", "1234567")
            .deleted(true);
        records_.push_back(r);
        // Extreme values: numbers near the limit of a double, a STATUS above 65535, and a date
        // from which adding one day leaves the four-digit years.
        FakeRecord big(table_);
        big.set("YEAR_GRP", N(1e300)).set("STATUS", N(70000)).set("SCORE", N(-1e300)).set("DOL", D(9999, 12, 31));
        records_.push_back(big);
    }

    // True when the input compiled. Failures are reported through GoogleTest or, for the
    // libFuzzer target, by aborting.
    bool run(std::string_view input) {
        // The optional lets the expression be built inside the try block and still be used after
        // it.
        std::optional<expr::Expression> e;
        try {
            e.emplace(expr::Expression::compile(input, table_));
        } catch (const DbfError &err) {
            check(err.code() == ErrorCode::Expression, "compile error code");
            // A refusal is a normal outcome, but it must carry the expression error code and a
            // position.
            check(std::string(err.what()).find(" at position ") != std::string::npos, "position in message");
            return false;
        }
        for (const FakeRecord &r : records_) {
            // The try block is inside the loop, so an error on one record does not keep the others
            // from being evaluated.
            try {
                Value v = e->evaluate(r);
                check(v.type() == e->resultType(), "result type");
                std::string key;
                e->evaluateKey(r, key);
                // The key written directly must equal the one encoded from the value at the
                // declared width, so the two ways of producing a key cannot drift apart.
                check(key == expr::encodeKey(v, e->resultWidth()), "key and value agree");
                if (e->resultType() == ValueType::Logical)
                    check(e->test(r) == v.asLogical(), "test and evaluate agree");
            } catch (const DbfError &err) {
                // Errors at run time are allowed, for example when a field used as divisor is
                // zero; only their code is checked.
                check(err.code() == ErrorCode::Expression, "run-time error code");
            }
        }
        // Says that the input compiled, not that the checks held: in the GoogleTest build a failed
        // check is recorded and the run goes on.
        return true;
    }

private:
    static void check(bool ok, const char *what) {
#ifdef TARLO_LIBFUZZER
        // Ends the process at once, so libFuzzer records the input as a crash.
        if (!ok) __builtin_trap();
#else
        EXPECT_TRUE(ok) << what;
#endif
    }

    // Must stay declared before records_, because members are built in this order and the records
    // are made from the table.
    FakeTable table_;
    std::vector<FakeRecord> records_;
};

}  // namespace tarlo::dbf::test
