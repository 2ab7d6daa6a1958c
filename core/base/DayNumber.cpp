#include "core/base/DayNumber.h"

#include <cmath>
#include <ctime>

namespace tarlo::core {

namespace {

// A function, not a namespace-scope constant: day numbers are also taken while other files'
// constants are initialised (a test's fixed "today"), before such a constant would be set.
std::int32_t dayZero() {
    static const std::int32_t zero = dbf::Date::fromYmd(1899, 12, 30).julian;
    return zero;
}

}  // namespace

double dayNumber(int year, int month, int day, int hour, int minute, double second) {
    const dbf::Date date = dbf::Date::fromYmd(year, month, day);
    return dayNumberOf(date) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double dayNumberOf(dbf::Date date) { return date.isBlank() ? 0.0 : static_cast<double>(date.julian - dayZero()); }

dbf::Date dateOfDayNumber(double dayNumber) {
    return dbf::Date{static_cast<std::int32_t>(std::floor(dayNumber)) + dayZero()};
}

double localDayNumberNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                     local.tm_sec + now.tv_nsec / 1e9);
}

}  // namespace tarlo::core
