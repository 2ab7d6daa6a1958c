#pragma once
// Date-times as the audit and import tables store them (TIMESTAMP fields, printed by their tags
// with STR(TIMESTAMP,18,8)): days since 30/12/1899 in local time, the time of day as the
// fraction. One injectable clock gives both the time stamps and "today".

#include <functional>

#include "core/dbf/Value.h"

namespace tarlo::core {

// The local date and time now, as a day number. Tests give a fixed one.
using DayClock = std::function<double()>;
double localDayNumberNow();

double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
double dayNumberOf(dbf::Date date);  // its midnight; 0 for a blank date
dbf::Date dateOfDayNumber(double dayNumber);

}  // namespace tarlo::core
