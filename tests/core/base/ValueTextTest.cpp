/*
 * Checks the single conversion from a stored table value to text, in its two styles for logicals.
 * Each case holds a value, a number of decimals and the text expected in each style, and one loop
 * converts the value once per style. The two texts differ only for logicals: a control shows T, F
 * or nothing for a blank, while the word style reads a blank as False.
 */
#include <gtest/gtest.h>

#include "core/base/CursorReading.h"
#include "core/dbf/Value.h"

namespace tarlo::core {
namespace {

using dbf::Value;
using dbf::ValueType;

struct Case {
    const char *what;
    Value value;
    // Places printed after the point of a number; the text, date and logical cases pass 0.
    int decimals;
    const char *letter;  // as a control shows it
    const char *word;    // as the settings and lookup texts read it
};

TEST(ValueText, OneConversionForControlsAndTableTexts) {
    const Case cases[] = {
        {"text loses trailing blanks only", Value::text("  7B  "), 0, "  7B", "  7B"},
        {"number with the field's places", Value::number(2.5), 2, "2.50", "2.50"},
        {"integer field", Value::number(17), 0, "17", "17"},
        // Half away from zero, as the tables store it (a binary-exact tie).
        {"tie rounds away from zero", Value::number(0.125), 2, "0.13", "0.13"},
        {"negative tie", Value::number(-0.125), 2, "-0.13", "-0.13"},
        {"negative rounding to zero has no sign", Value::number(-0.001), 2, "0.00", "0.00"},
        {"blank number", Value::blankOf(ValueType::Number), 2, "", ""},
        {"date", Value::date(dbf::Date::fromYmd(2011, 7, 1)), 0, "01/07/2011", "01/07/2011"},
        {"blank date", Value::blankOf(ValueType::Date), 0, "", ""},
        {"true", Value::logical(true), 0, "T", "True"},
        {"false", Value::logical(false), 0, "F", "False"},
        {"blank logical", Value::blankOf(ValueType::Logical), 0, "", "False"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(valueText(c.value, c.decimals, LogicalText::Letter), c.letter) << c.what;
        EXPECT_EQ(valueText(c.value, c.decimals, LogicalText::Word), c.word) << c.what;
    }
}

}  // namespace
}  // namespace tarlo::core
