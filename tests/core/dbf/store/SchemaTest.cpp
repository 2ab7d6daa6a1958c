/*
 * Checks how a schema places fields inside a record and how a record turns values into stored
 * bytes and back. Most tests build a fresh record on one six-field layout, then either set a value
 * and compare the stored text, or copy raw bytes into the buffer and compare the value read.
 * Refused values must raise an error and leave the buffer as it was. formatNumber is first tested
 * against literal texts and then serves as the reference for what numeric fields store, so a
 * mistake in its own test undermines the last one.
 */
#include "core/dbf/store/Record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dbf/DbfError.h"
#include "tests/core/dbf/support/Layouts.h"

namespace tarlo::dbf::store {
namespace {

using test::field;

std::shared_ptr<const Schema> schema() {
    return std::make_shared<const Schema>(
        "T.DBF", std::vector<FieldDef>{field("NAME", FieldType::Character, 10), field("ID", FieldType::Numeric, 8, 0),
                                       field("SCORE", FieldType::Numeric, 4, 1), field("AVG", FieldType::Float, 10, 3),
                                       field("OK", FieldType::Logical, 1), field("DOB", FieldType::Date, 8)});
}

TEST(Schema, LaysFieldsOutAfterTheDeletionFlag) {
    auto s = schema();
    // The leading 1 is the deletion flag byte, and the whole record comes to 42 bytes.
    EXPECT_EQ(s->recordLength(), 1 + 10 + 8 + 4 + 10 + 1 + 8);
    EXPECT_EQ(s->field(0).offset, 1);
    // One flag byte and the ten bytes of NAME come before ID, hence 11.
    EXPECT_EQ(s->field(1).offset, 11);
    // Lookup ignores case. An unknown name gives -1 here, while requireIndex throws.
    EXPECT_EQ(s->indexOf("score"), 2);
    EXPECT_EQ(s->indexOf("Dob"), 5);
    EXPECT_EQ(s->indexOf("NOPE"), -1);
    try {
        s->requireIndex("NOPE");
        FAIL();
    } catch (const DbfError &e) {
        EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
        EXPECT_STREQ(e.what(), "Table T.DBF has no field NOPE");
    }
}

TEST(Schema, StoresValuesAsXbaseDoes) {
    // Text is padded on the right and numbers on the left to the full field width, so the spaces
    // in the expected strings count. Halves round away from zero: 2.5 in the whole-number field ID
    // becomes 3 and -2.5 becomes -3. A negative that rounds to zero loses its sign, as -0.2 does.
    // Blanks are spaces, except for a logical field, which stores a question mark.
    struct Case {
        const char *field;
        Value value;
        const char *stored;
    } cases[] = {
        {"NAME", Value::text("Ann"), "Ann       "},
        {"NAME", Value::text(""), "          "},
        {"ID", Value::number(1234), "    1234"},
        {"ID", Value::number(-7), "      -7"},
        {"ID", Value::number(2.5), "       3"},
        {"ID", Value::number(-2.5), "      -3"},
        {"ID", Value::number(-0.2), "       0"},
        {"ID", Value::blankOf(ValueType::Number), "        "},
        {"SCORE", Value::number(2.5), " 2.5"},
        {"SCORE", Value::number(0.25), " 0.3"},
        {"SCORE", Value::number(-0.5), "-0.5"},
        {"AVG", Value::number(3.14159), "     3.142"},
        {"OK", Value::logical(true), "T"},
        {"OK", Value::logical(false), "F"},
        {"OK", Value::blankOf(ValueType::Logical), "?"},
        {"DOB", Value::date(Date::fromYmd(2011, 5, 3)), "20110503"},
        {"DOB", Value::date(Date{}), "        "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.stored);
        // A new record for each case keeps bytes of an earlier case from passing as this one's
        // result.
        Record r(schema());
        r.setValue(c.field, c.value);
        int i = r.schema().indexOf(c.field);
        EXPECT_EQ(r.stored(i), c.stored);
    }
}

TEST(Schema, ReadsStoredBytes) {
    // Reading accepts more forms than writing produces: a plus sign and spaces around a number,
    // and y, f or N for a logical. Content without a usable value reads as blank instead of
    // failing, such as a number field full of asterisks or a date in month 13.
    struct Case {
        const char *field;
        const char *stored;
        Value value;
    } cases[] = {
        {"NAME", "Ann       ", Value::text("Ann       ")},
        {"ID", "    1234", Value::number(1234)},
        {"ID", "        ", Value::blankOf(ValueType::Number)},
        {"ID", "   +12  ", Value::number(12)},
        {"ID", "********", Value::blankOf(ValueType::Number)},
        {"SCORE", "-0.5", Value::number(-0.5)},
        {"OK", "T", Value::logical(true)},
        {"OK", "y", Value::logical(true)},
        {"OK", "f", Value::logical(false)},
        {"OK", "N", Value::logical(false)},
        {"OK", "?", Value::blankOf(ValueType::Logical)},
        {"OK", " ", Value::blankOf(ValueType::Logical)},
        {"DOB", "20110503", Value::date(Date::fromYmd(2011, 5, 3))},
        {"DOB", "        ", Value::date(Date{})},
        {"DOB", "20111399", Value::date(Date{})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = '" + c.stored + "'");
        Record r(schema());
        int i = r.schema().indexOf(c.field);
        // This bypasses setValue to plant bytes it would not write itself. Each stored string must
        // be exactly as long as its field, since the copy leaves out the terminator and checks no
        // bounds.
        std::memcpy(r.data() + r.schema().field(i).offset, c.stored, std::strlen(c.stored));
        EXPECT_EQ(r.value(i), c.value);
    }
}

TEST(Schema, RefusesWhatDoesNotFitNamingTheField) {
    // The first four values are too wide: text is measured in bytes, 123456789 has nine digits for
    // eight places, and 100 with one decimal needs five places (100.0) where SCORE has four. The
    // last four have the wrong type for their field, even where the content would fit.
    struct Case {
        const char *field;
        Value value;
    } cases[] = {
        {"NAME", Value::text("Elevenbytes")},
        {"NAME", Value::text("Łucja Łęck")},  // 10 characters, 13 bytes
        {"ID", Value::number(123456789)},
        {"SCORE", Value::number(100)},
        {"ID", Value::text("12")},
        {"NAME", Value::number(1)},
        {"OK", Value::text("T")},
        {"DOB", Value::number(20110503)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        Record r(schema());
        // Gives the record some content, so that a refused NAME which cleared or partly overwrote
        // the field would show.
        r.setValue("NAME", Value::text("keep"));
        const std::vector<std::uint8_t> before(r.data(), r.data() + r.size());
        try {
            r.setValue(c.field, c.value);
            // Records the failure without leaving the test, so the buffer comparison and the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidValue);
            EXPECT_NE(std::string(e.what()).find(std::string("Field ") + c.field), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("T.DBF"), std::string::npos) << e.what();
        }
        // Compares the whole record, deletion flag included, not just the refused field.
        EXPECT_EQ(std::vector<std::uint8_t>(r.data(), r.data() + r.size()), before) << "nothing written";
    }
}

TEST(Schema, TextIsKeptByteForByte) {
    auto s = std::make_shared<const Schema>("T.DBF", std::vector<FieldDef>{field("NAME", FieldType::Character, 35)});
    Record r(s);
    const std::string name = "Łucja O'Neill-Nguyễn";
    r.setValue("NAME", Value::text(name));
    std::string back = r.value("NAME").asText();
    // The value comes back with its padding: 23 bytes of name and 12 spaces make 35.
    EXPECT_EQ(back.size(), 35u);
    EXPECT_EQ(back.substr(0, name.size()), name);
    EXPECT_EQ(back.find_first_not_of(' ', name.size()), std::string::npos);
}

// An empty string means that the number does not fit; callers must test for it before using the
// text. The minus sign takes a place as well, so -1 does not fit a width of 1. Digits lost to
// rounding are no overflow: 0.001 with two decimals is 0.00.
TEST(Schema, FormatNumberRoundsHalfAwayAndRefusesOverflow) {
    EXPECT_EQ(formatNumber(1234, 8, 0), "    1234");
    EXPECT_EQ(formatNumber(2.5, 4, 1), " 2.5");
    EXPECT_EQ(formatNumber(0.5, 1, 0), "1");
    EXPECT_EQ(formatNumber(-0.5, 2, 0), "-1");
    EXPECT_EQ(formatNumber(1.25, 4, 1), " 1.3");
    EXPECT_EQ(formatNumber(12345.0, 4, 0), "");
    EXPECT_EQ(formatNumber(-1, 1, 0), "");
    EXPECT_EQ(formatNumber(1e300, 20, 0), "");
    EXPECT_EQ(formatNumber(0.001, 5, 2), " 0.00");
}

// A number stored in a numeric field is formatNumber's text for the field's width and decimals,
// and a number that text cannot hold is refused: every width and count of decimals, numbers
// around each power of ten, halves, negatives and values too wide for their field.
TEST(Schema, StoresEveryNumberAsFormatNumberWritesIt) {
    std::vector<FieldDef> fields;
    // Decimals need at least one digit and the point in front of them, hence the two extra places:
    // width 3 allows one decimal, width 4 two.
    for (int width = 1; width <= 20; ++width)
        for (int decimals : {0, 1, 2, 3, 5, 9, 15})
            if (decimals == 0 || decimals + 2 <= width)
                fields.push_back(field("N" + std::to_string(fields.size()), FieldType::Numeric, width, decimals));
    fields.push_back(field("F", FieldType::Float, 20, 10));
    const auto layout = std::make_shared<const Schema>("N.DBF", fields);
    // 4503599627370495.5 lies just below 2 to the power 52 and is the largest double that still
    // has a fractional half.
    std::vector<double> values = {0,      -0.0,    0.5,       -0.5,    1.25,   -1.25,     2.5,   0.001, 0.0049,
                                  0.005,  -0.005,  123.456,   -99.95,  1e15,   -1e15,     9e15,  1e16,  -3e17,
                                  1.0 / 3, -2.0 / 3, 4503599627370495.5, 12345678.9, 0.1 + 0.2};
    // Covers 1 up to 1e18. Around each power the digit count changes, as from 999 to 1000, which
    // is where a width check can be off by one.
    for (double p = 1; p < 1e19; p *= 10)
        for (double v : {p - 1, p, p + 0.5, -p, -(p - 0.25)}) values.push_back(v);
    // One record serves all cases, so each accepted number must fully overwrite the text of the
    // one before it.
    Record r(layout);
    for (int i = 0; i < layout->fieldCount(); ++i) {
        const FieldDef &f = layout->field(i);
        for (double v : values) {
            SCOPED_TRACE(f.name + " (" + std::to_string(f.width) + "," + std::to_string(f.decimals) +
                         ") = " + std::to_string(v));
            const std::string expected = formatNumber(v, f.width, f.decimals);
            // setValue must refuse exactly the numbers for which formatNumber returns nothing.
            if (expected.empty()) {
                EXPECT_THROW(r.setValue(i, Value::number(v)), DbfError);
            } else {
                r.setValue(i, Value::number(v));
                EXPECT_EQ(r.stored(i), expected);
            }
        }
    }
}

}  // namespace
}  // namespace tarlo::dbf::store
