/*
 * Runs the date and date-time readers over tables of texts, each row holding its expected results,
 * and checks the texts made back from dates, date-times and day numbers. A refused text shows up
 * as a blank Date, or as a date-time whose text is empty. Later checks carry values through
 * seconds and back, and compare the date text with a printf rendering over the whole range of
 * years 1 to 9999 and a little beyond.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "core/base/Dates.h"
#include "core/base/DayNumber.h"

namespace tarlo::core {
namespace {

using dbf::Date;

Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }

// One text and what four readers make of it: uk belongs to parseUkDate, typed to
// parseDayMonthYear, iso to parseIsoDate and byPosition to dateByPosition. For "5/3/2004" only
// typed holds a date, since parseUkDate wants two digits for day and month.
struct DateCase {
    const char *text;
    Date uk, typed, iso, byPosition;
};

TEST(Dates, EachReaderTakesItsOwnFormAndNothingElse) {
    const Date none;
    const DateCase cases[] = {
        {"15/03/2004", ymd(2004, 3, 15), ymd(2004, 3, 15), none, none},
        {"5/3/2004", none, ymd(2004, 3, 5), none, none},
        {"2004-03-15", none, none, ymd(2004, 3, 15), ymd(2004, 3, 15)},
        // A time a spreadsheet wrote after the date: only the reader by position takes it.
        {"2004-03-15T00:00:00", none, none, none, ymd(2004, 3, 15)},
        {"2004/03/15", none, none, none, ymd(2004, 3, 15)},
        {"31/02/2005", none, none, none, none},
        {"2005-02-31", none, none, none, none},
        {"29/02/2004", ymd(2004, 2, 29), ymd(2004, 2, 29), none, none},
        {"15/03/04", none, none, none, none},
        {"15 Mar 2004", none, none, none, none},
        {"15/03/2004 ", none, none, none, none},
        {"", none, none, none, none},
        {"2004-3-15", none, none, none, none},
        {"x004-03-15", none, none, none, none},
    };
    for (const DateCase &c : cases) {
        EXPECT_EQ(parseUkDate(c.text), c.uk) << c.text;
        EXPECT_EQ(parseDayMonthYear(c.text), c.typed) << c.text;
        EXPECT_EQ(parseIsoDate(c.text), c.iso) << c.text;
        EXPECT_EQ(dateByPosition(c.text), c.byPosition) << c.text;
    }
}

struct StampCase {
    const char *stored;
    const char *shown;  // "" when it is no date-time
};

TEST(Dates, DateTimesReadInEitherFormAndShowInTheUkForm) {
    const StampCase cases[] = {
        {"2026-12-15T11:42:29", "15/12/2026 11:42:29"},
        {"2026-12-15 11:42", "15/12/2026 11:42:00"},
        {"2026-12-15T11:42:29.125", "15/12/2026 11:42:29"},
        {"2026-12-15", "15/12/2026"},
        {"15/12/2026 11:42:29", "15/12/2026 11:42:29"},
        {"  1/2/2011 9:05  ", "01/02/2011 09:05:00"},
        {"01/03/2011", "01/03/2011"},
        {"2026-12-15T24:00:00", ""},
        {"2026-12-15T11:60", ""},
        {"15/12/2026T11:42:29", ""},
        {"2026-02-30T10:00:00", ""},
        {"1st March", ""},
        {"", ""},
    };
    for (const StampCase &c : cases) {
        const DateTime t = parseDateTime(c.stored);
        EXPECT_EQ(ukDateTimeText(t), c.shown) << c.stored;
        // dateTimeShown hands back a text it cannot read as it stands, so "1st March" stays "1st
        // March" although ukDateTimeText gives "" for it.
        EXPECT_EQ(dateTimeShown(c.stored), *c.shown ? std::string(c.shown) : std::string(c.stored)) << c.stored;
    }
}

TEST(Dates, SecondsOrderDateTimesAndComeBackUnchanged) {
    const DateTime earlier = parseDateTime("2011-03-01T10:00:00");
    const DateTime same = parseDateTime("01/03/2011 10:00:00");
    const DateTime later = parseDateTime("01/03/2011 10:00:01");
    EXPECT_EQ(earlier.seconds(), same.seconds());
    EXPECT_LT(same.seconds(), later.seconds());
    EXPECT_EQ(parseDateTime("1970-01-01T00:00:00").seconds(), 0);
    // The first text lies one second before the zero point, so its count is negative; the second
    // is 2147483648, one more than a signed 32-bit count can hold.
    for (const char *text : {"1969-12-31T23:59:59", "2038-01-19T03:14:08", "2011-03-01T10:00:00"})
        EXPECT_EQ(ukDateTimeText(DateTime::fromSeconds(parseDateTime(text).seconds())), dateTimeShown(text)) << text;
}

TEST(Dates, DayNumbersShowWithTheirTimeOfDay) {
    EXPECT_EQ(dayNumberText(0), "");
    EXPECT_EQ(dayNumberText(dayNumber(2011, 6, 12, 8, 0, 0)), "12/06/2011 08:00:00");
    // The fraction is cut, not rounded: rounding 59.9 up would show midnight of the next day.
    EXPECT_EQ(dayNumberText(dayNumber(2011, 6, 12, 23, 59, 59.9)), "12/06/2011 23:59:59");
    EXPECT_EQ(ukDateText(Date{}), "");
    EXPECT_EQ(ukDateText(ymd(2004, 3, 5)), "05/03/2004");
}

// Every day a date field can hold, and the days past either end that a damaged field can hold,
// reads as dd/mm/yyyy with the year's digits as they are.
TEST(Dates, EveryDayShowsAsDayMonthYear) {
    const auto printed = [](Date d) {
        int y = 0, m = 0, day = 0;
        d.toYmd(y, m, day);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, m, y);
        return std::string(buf);
    };
    const int first = ymd(1, 1, 1).julian, last = ymd(9999, 12, 31).julian;
    // Julian numbers are consecutive, so each step is one day. The 800 days after 31/12/9999 reach
    // years of five digits, which must not be cut to four.
    for (int j = first - 400; j <= last + 800; ++j) {
        const Date d{j};
        // A blank date shows as "", while printed would still give digits for it.
        if (d.isBlank()) continue;
        // ASSERT ends the test at the first difference; the loop covers over 3.6 million days, and
        // EXPECT could report each of them.
        ASSERT_EQ(ukDateText(d), printed(d)) << j;
    }
    // These texts are written out by hand, so they do not depend on toYmd as printed does.
    for (const auto &[y, m, d, shown] : {std::tuple{1, 1, 1, "01/01/0001"}, std::tuple{999, 12, 31, "31/12/0999"},
                                         std::tuple{2000, 2, 29, "29/02/2000"}, std::tuple{9999, 12, 31, "31/12/9999"}})
        EXPECT_EQ(ukDateText(ymd(y, m, d)), shown);
}

}  // namespace
}  // namespace tarlo::core
