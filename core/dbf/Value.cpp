/*
 * Converts dates between calendar fields, eight-digit text and Julian day numbers, and compares
 * values. Text goes through fromDtos to fromYmd, the one place that checks the calendar, and
 * toDtos goes back through toYmd; invalid input ends as the blank date.
 */
#include "Value.h"

#include <cstdio>

namespace tarlo::dbf {

// Fliegel & Van Flandern conversion between the proleptic Gregorian calendar and Julian day numbers.
Date Date::fromYmd(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return {};
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int maxDay = days[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > maxDay) return {};
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // last. For 2000-01-01: a = 1, y = 6799, m = 10, and the sum is 2451545.
    int a = (14 - month) / 12;
    int y = year + 4800 - a;
    int m = month + 12 * a - 3;
    return Date{day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045};
}

void Date::toYmd(int &year, int &month, int &day) const {
    if (isBlank()) {
        year = month = day = 0;
        return;
    }
    int a = julian + 32044;
    // Undoes fromYmd: b counts centuries, d years within one, m months from March. 2451545 gives b
    // = 67, d = 99, m = 10, so 2000-01-01.
    int b = (4 * a + 3) / 146097;
    int c = a - 146097 * b / 4;
    int d = (4 * c + 3) / 1461;
    int e = c - 1461 * d / 4;
    int m = (5 * e + 2) / 153;
    day = e - (153 * m + 2) / 5 + 1;
    month = m + 3 - 12 * (m / 10);
    year = 100 * b + d - 4800 + m / 10;
}

std::string Date::toDtos() const {
    if (isBlank()) return std::string(8, ' ');
    int y, m, d;
    toYmd(y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

Date Date::fromDtos(std::string_view s) {
    if (s.size() != 8) return {};
    int parts[3] = {0, 0, 0};
    const int lens[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lens[p]; ++i, ++pos) {
            char c = s[pos];
            if (c < '0' || c > '9') return {};
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    return fromYmd(parts[0], parts[1], parts[2]);
}

bool Value::operator==(const Value &o) const {
    // A blank number differs from a stored 0, though both read as 0.
    if (type_ != o.type_ || blank_ != o.blank_) return false;
    switch (type_) {
    case ValueType::Text: return text_ == o.text_;
    case ValueType::Number: return number_ == o.number_;
    case ValueType::Date: return date_ == o.date_;
    case ValueType::Logical: return logical_ == o.logical_;
    }
    return false;
}

}  // namespace tarlo::dbf
