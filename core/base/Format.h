#pragma once
// Numbers and dates as the program shows and reads them, whatever the process's locale.

#include <string>
#include <string_view>

#include "core/dbf/Value.h"

namespace tarlo::core {

// dd/MM/yyyy, the one date form the program shows and parses; empty for a blank date.
std::string ukDateText(dbf::Date date);
// A blank date when the text is not a valid dd/MM/yyyy date.
dbf::Date parseUkDate(std::string_view text);

// A number with `decimals` places and a point; never "-0". The one rounding rule of every printed
// figure: the shortest decimal form of the value, rounded once, half away from zero (12.5 gives
// "13", 2.675 gives "2.68", -0.5 gives "-1"), to `decimals` places or `precision` significant digits,
// whichever keeps fewer. NaN and infinities are written "NAN", "INF", "-INF".
std::string fixedText(double value, int decimals, int precision = 64);

}  // namespace tarlo::core
