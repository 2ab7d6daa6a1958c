/*
 * Converts between text and dates by reading and writing characters directly, so the process's
 * locale plays no part. The small scanners share a position passed by reference: each moves it
 * past what it accepted, and the parsers built on them take a date only when the position ends at
 * the end of the text. dateByPosition instead reads fixed columns and ignores the rest. A text
 * that cannot be read gives a blank result, not an exception. Day counts link the calendar dates
 * to seconds since 1970 and to fractional day numbers.
 */
#include "core/base/Dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/DayNumber.h"

namespace tarlo::core {

namespace {

// A char with its high bit set is simply no digit here; std::isdigit would need it cast to
// unsigned char first.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `min`..`max` digits at `pos` into `out`.
bool digits(std::string_view s, std::size_t &pos, std::size_t min, std::size_t max, int &out) {
    std::size_t n = 0;
    int v = 0;
    // Stops at `max` even when more digits follow, leaving them for the caller's next check: with
    // a maximum of 2, "123/" reads 12, and expect('/') then fails on the 3.
    while (pos < s.size() && n < max && isDigit(s[pos])) {
        v = v * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    // Both `out` and `pos` are changed even when too few digits were found, so a caller must give
    // up on false and not try another form from the same position.
    out = v;
    return n >= min;
}

bool expect(std::string_view s, std::size_t &pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// hh:mm[:ss[.fff]] from `pos` to the end of the text; the fraction is not kept.
bool timeOfDay(std::string_view s, std::size_t &pos, DateTime &t) {
    if (!digits(s, pos, 1, 2, t.hour) || !expect(s, pos, ':') || !digits(s, pos, 2, 2, t.minute)) return false;
    t.second = 0;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!digits(s, pos, 2, 2, t.second)) return false;
        if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
            ++pos;
            int fraction = 0;
            // Nine digits are the most that surely fit an int. A tenth stays unread and fails the
            // end-of-text test below.
            if (!digits(s, pos, 1, 9, fraction)) return false;
        }
    }
    t.hasTime = true;
    // Anything after the time, such as a zone letter, makes the whole time invalid. So does a leap
    // second written as 60.
    return pos == s.size() && t.hour < 24 && t.minute < 60 && t.second < 60;
}

// d/m/yyyy at the start of s, with one- or two-digit day and month; `pos` after it.
dbf::Date dayMonthYearAt(std::string_view s, std::size_t &pos) {
    int d = 0, m = 0, y = 0;
    if (!digits(s, pos, 1, 2, d) || !expect(s, pos, '/') || !digits(s, pos, 1, 2, m) || !expect(s, pos, '/') ||
        !digits(s, pos, 4, 4, y))
        return {};
    return dbf::Date::fromYmd(y, m, d);
}

dbf::Date isoDateAt(std::string_view s, std::size_t &pos) {
    int y = 0, m = 0, d = 0;
    if (!digits(s, pos, 4, 4, y) || !expect(s, pos, '-') || !digits(s, pos, 2, 2, m) || !expect(s, pos, '-') ||
        !digits(s, pos, 2, 2, d))
        return {};
    return dbf::Date::fromYmd(y, m, d);
}

std::string_view withoutBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

constexpr long long kSecondsPerDay = 86400;

std::int32_t unixEpochJulian() {
    // Set on the first call, so it is ready even when a date is needed while other files'
    // constants are being initialised.
    static const std::int32_t epoch = dbf::Date::fromYmd(1970, 1, 1).julian;
    return epoch;
}

}  // namespace

long long DateTime::seconds() const {
    // Widened before the subtraction and the multiplication, which would overflow 32 bits some 68
    // years away from 1970.
    return (static_cast<long long>(date.julian) - unixEpochJulian()) * kSecondsPerDay + hour * 3600LL +
           minute * 60LL + second;
}

DateTime DateTime::fromSeconds(long long seconds) {
    long long days = seconds / kSecondsPerDay, rest = seconds % kSecondsPerDay;
    // Division truncates towards zero, so times before 1970 leave a negative rest. For -1: days 0
    // and rest -1 become day -1 and rest 86399, which is 31/12/1969 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    DateTime t;
    t.date = dbf::Date{static_cast<std::int32_t>(unixEpochJulian() + days)};
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    t.hasTime = true;
    return t;
}

dbf::Date parseUkDate(std::string_view text) {
    // The slashes at fixed places force two-digit days and months: "1/2/2024" is refused here but
    // read by parseDayMonthYear. The length is tested first so that the indexing stays in range.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return {};
    std::size_t pos = 0;
    const dbf::Date date = dayMonthYearAt(text, pos);
    return pos == text.size() ? date : dbf::Date{};
}

dbf::Date parseDayMonthYear(std::string_view text) {
    std::size_t pos = 0;
    const dbf::Date date = dayMonthYearAt(text, pos);
    return pos == text.size() ? date : dbf::Date{};
}

dbf::Date parseIsoDate(std::string_view text) {
    std::size_t pos = 0;
    const dbf::Date date = isoDateAt(text, pos);
    return pos == text.size() ? date : dbf::Date{};
}

dbf::Date dateByPosition(std::string_view s) {
    if (s.size() < 10) return {};
    const auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            // -1 marks a non-digit, keeping it apart from a real "00", which goes on to fromYmd.
            if (!isDigit(s[i])) return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    const int y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (y < 0 || m < 0 || d < 0) return {};
    return dbf::Date::fromYmd(y, m, d);
}

DateTime parseDateTime(std::string_view text) {
    const std::string_view s = withoutBlanks(text);
    DateTime t;
    std::size_t pos = 0;
    // A dash in the fifth place can only follow a four-digit year; in d/m/yyyy that place holds a
    // digit or a slash.
    const bool iso = s.size() >= 5 && s[4] == '-';
    const dbf::Date date = iso ? isoDateAt(s, pos) : dayMonthYearAt(s, pos);
    if (date.isBlank()) return {};
    if (pos < s.size()) {
        const bool separator = s[pos] == ' ' || (iso && s[pos] == 'T');
        ++pos;
        // timeOfDay may have filled part of `t` before failing, so a fresh blank value is
        // returned. A separator with no time after it fails too.
        if (!separator || !timeOfDay(s, pos, t)) return {};
    }
    t.date = date;
    return t;
}

std::string ukDateText(dbf::Date date) {
    if (date.isBlank()) return {};
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    // Written digit by digit: a validation shows a date of every record it reads.
    if (d >= 0 && d <= 99 && m >= 0 && m <= 99 && y >= 0 && y <= 9999) {
        // Keeps only the last digit of its argument, so callers just divide: for 2024, 2024 / 10
        // is 202 and gives '2'.
        const auto digit = [](int n) { return static_cast<char>('0' + n % 10); };
        return std::string{digit(d / 10), digit(d), '/', digit(m / 10), digit(m), '/',
                           digit(y / 1000), digit(y / 100), digit(y / 10), digit(y)};
    }
    // Large enough for three ints of 11 characters each, two slashes and the terminator, 36 in
    // all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
    return buf;
}

std::string ukDateTimeText(const DateTime &when) {
    if (when.isBlank()) return {};
    if (!when.hasTime) return ukDateText(when.date);
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", when.hour, when.minute, when.second);
    return ukDateText(when.date) + buf;
}

std::string dateTimeShown(std::string_view stored) {
    const DateTime t = parseDateTime(stored);
    return t.isBlank() ? std::string(stored) : ukDateTimeText(t);
}

std::string dayNumberText(double dayNumber) {
    if (dayNumber == 0) return {};
    DateTime t;
    t.date = dateOfDayNumber(dayNumber);
    // floor rather than truncation keeps the fraction positive: -0.25 is day -1 at 0.75, or
    // 18:00:00. Rounding absorbs the inexact binary fraction.
    long seconds = std::lround((dayNumber - std::floor(dayNumber)) * 86400.0);
    // A fraction within half a second of midnight rounds to 86400, which would show as 24:00:00;
    // it stays at 23:59:59 of the same day.
    seconds = std::min(seconds, 86399L);
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    t.hasTime = true;
    return ukDateTimeText(t);
}

}  // namespace tarlo::core
