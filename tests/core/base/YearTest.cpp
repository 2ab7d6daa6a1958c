// Years as numbers: the texts the reports print of them, reading them back from stored texts,
// and the empty year that prints as nothing however it is moved.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/base/Year.h"

namespace tarlo::core {
namespace {

TEST(Year, TextsOfAYear) {
    struct Case {
        int year;
        const char *text, *academic, *academicShort, *label;
    } cases[] = {
        {2011, "2011", "2010/2011", "2010/11", "10/11"},
        {2000, "2000", "1999/2000", "1999/00", "99/00"},
        {2001, "2001", "2000/2001", "2000/01", "00/01"},
        {2010, "2010", "2009/2010", "2009/10", "09/10"},
        {0, "", "", "", ""},
    };
    for (const Case &c : cases) {
        const Year y(c.year);
        EXPECT_EQ(y.text(), c.text) << c.year;
        EXPECT_EQ(y.academicText(), c.academic) << c.year;
        EXPECT_EQ(y.academicShortText(), c.academicShort) << c.year;
        EXPECT_EQ(y.academicLabel(), c.label) << c.year;
    }
}

TEST(Year, ArithmeticAndOrder) {
    const Year e(2011);
    EXPECT_EQ((e + 1).text(), "2012");
    EXPECT_EQ((e - 1).text(), "2010");
    EXPECT_EQ(e - Year(2009), 2);
    EXPECT_LT(e - 1, e);
    EXPECT_GT(e + 1, e);
    Year y = e;
    y += 2;
    EXPECT_EQ(y, Year(2013));
    y -= 3;
    EXPECT_EQ(y, Year(2010));
    // The settings not read yet: no "Summer 1" in a heading.
    const Year none;
    EXPECT_FALSE(none.known());
    EXPECT_FALSE((none + 1).known());
    EXPECT_EQ((none - 1).text(), "");
}

TEST(Year, ReadFromStoredTexts) {
    struct Case {
        const char *text;
        int year;  // 0: not a year
    } cases[] = {
        {"2011", 2011}, {" 2011 ", 2011}, {"1999", 1999}, {"", 0},     {"201", 0},   {"20111", 0},
        {"20 1", 0},    {"2O11", 0},      {"-201", 0},    {"0999", 0}, {"+2011", 0}, {"2011/12", 0},
    };
    for (const Case &c : cases) {
        const std::optional<Year> y = Year::fromText(c.text);
        if (c.year == 0)
            EXPECT_FALSE(y.has_value()) << '"' << c.text << '"';
        else
            EXPECT_EQ(y, Year(c.year)) << '"' << c.text << '"';
    }
}

TEST(Year, ReadAcademicYearsByTheYearTheyEndIn) {
    struct Case {
        const char *text;
        int year;  // 0: not an academic year
    } cases[] = {
        {"2010/11", 2011}, {"2010/2011", 2011}, {" 1999/00 ", 2000}, {"1999/2000", 2000}, {"2010/12", 0},
        {"2010/2012", 0},  {"2011/10", 0},      {"2010", 0},         {"2010/", 0},        {"/11", 0},
        {"2010/1", 0},     {"2010-11", 0},      {"10/11", 0},
    };
    for (const Case &c : cases) {
        const std::optional<Year> y = Year::fromAcademicText(c.text);
        if (c.year == 0)
            EXPECT_FALSE(y.has_value()) << '"' << c.text << '"';
        else
            EXPECT_EQ(y, Year(c.year)) << '"' << c.text << '"';
        // What is read prints back in the form it was written in.
        if (y && std::string(c.text).find(' ') == std::string::npos)
            EXPECT_TRUE(y->academicText() == c.text || y->academicShortText() == c.text) << c.text;
    }
}

}  // namespace
}  // namespace tarlo::core
