#pragma once
// Date-times as the tables store them (TIMESTAMP, ONCE_EXPIR): days since 30/12/1899 in local
// time, the time of day as the fraction. Tests give a fixed clock.

#include <functional>

namespace tarlo::shell {

using DayClock = std::function<double()>;
double localDayNumberNow();

} // namespace tarlo::shell
