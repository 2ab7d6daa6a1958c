// Fixed-point texts of scores and progress, and the rounding of every score comparison.

#include <limits>

#include <gtest/gtest.h>

#include "core/base/Format.h"
#include "core/conversions/NumberText.h"

namespace tarlo::core {
namespace {

TEST(FormatFixed, RoundsTheWrittenDecimalsHalfAwayFromZero) {
    const struct {
        double value;
        int precision, decimals;
        const char *text;
    } cases[] = {
        {2.5, 5, 2, "2.50"},
        {12.5, 5, 2, "12.50"},
        {3, 5, 2, "3.00"},
        {2.504, 5, 2, "2.50"},
        // The shortest decimal form is rounded, not the binary value: 2.495 and 1.005 go up.
        {2.495, 5, 2, "2.50"},
        {1.005, 5, 2, "1.01"},
        {2.125, 5, 2, "2.13"},
        {-2.125, 5, 2, "-2.13"},
        {0.005, 5, 2, "0.01"},
        {0.004, 5, 2, "0.00"},
        {-0.004, 5, 2, "0.00"},
        {-0.0, 5, 2, "0.00"},
        {9.999, 5, 2, "10.00"},
        {-0.5, 5, 2, "-0.50"},
        {31, 4, 2, "31.00"},
        // Precision bites first when the value has more significant digits than it allows.
        {123.456, 4, 2, "123.50"},
        {0.123456, 3, 4, "0.1230"},
        {7, 5, 0, "7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals), c.text);
    }
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 5, 2), "NAN");
}

// Every printed percentage and average goes through one rule: a half goes up (away from zero),
// whatever the binary value of the half is.
TEST(FixedText, HalvesRoundAwayFromZero) {
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {12.5, 0, "13"},   {37.5, 0, "38"},    {62.5, 0, "63"},   {0.5, 0, "1"},     {2.5, 0, "3"},
        {-2.5, 0, "-3"},   {-0.4, 0, "0"},     {99.5, 0, "100"},  {2.125, 2, "2.13"}, {0.125, 2, "0.13"},
        {2.675, 2, "2.68"}, {1.005, 2, "1.01"}, {45.25, 1, "45.3"}, {45.24, 1, "45.2"}, {-0.005, 2, "-0.01"},
        {100.0 / 3, 2, "33.33"}, {200.0 / 3, 0, "67"}, {5.0, 2, "5.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fixedText(c.value, c.decimals), c.text);
        EXPECT_EQ(FormatFixed(c.value, 15, c.decimals), c.text);
    }
}

TEST(ParseDecimal, AcceptsPlainDecimalsOnly) {
    EXPECT_EQ(ParseDecimal("2.50"), 2.5);
    EXPECT_EQ(ParseDecimal(" -2 "), -2.0);
    EXPECT_EQ(ParseDecimal("+3.5"), 3.5);
    EXPECT_FALSE(ParseDecimal(""));
    EXPECT_FALSE(ParseDecimal("1e3"));
    EXPECT_FALSE(ParseDecimal("2,5"));
    EXPECT_FALSE(ParseDecimal("abc"));
}

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
    const struct {
        double x;
        long long rounded;
    } cases[] = {{2.5, 3}, {-2.5, -3},         {-0.5, -1},         {2.4999, 2},     {-2.4999, -2},
                 {0, 0},   {224999.6, 225000}, {224999.4, 224999}, {0.49999999, 0}, {1e12 + 0.5, 1000000000001}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundHalfAway(c.x), c.rounded);
    }
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
}  // namespace tarlo::core
