#include "shell/startup/DayClock.h"

#include <chrono>
#include <ctime>

namespace tarlo::shell {

double localDayNumberNow()
{
    using namespace std::chrono;
    const std::time_t t = system_clock::to_time_t(system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    const year_month_day ymd{year{tm.tm_year + 1900}, month{unsigned(tm.tm_mon + 1)}, day{unsigned(tm.tm_mday)}};
    const auto days = (sys_days(ymd) - sys_days(year{1899} / December / 30)).count();
    const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
    return static_cast<double>(days) + seconds / 86400.0;
}

} // namespace tarlo::shell
