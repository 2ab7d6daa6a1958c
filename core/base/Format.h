#pragma once
// Numbers as the program shows and reads them, whatever the process's locale; its dates are
// Dates.h's.

#include <string>
#include <string_view>

#include "core/base/Dates.h"
#include "core/dbf/Value.h"

namespace tarlo::core {

// A number with `decimals` places and a point; never "-0". The one rounding rule of every printed
// figure: the shortest decimal form of the value, rounded once, half away from zero (12.5 gives
// "13", 2.675 gives "2.68", -0.5 gives "-1"), to `decimals` places or `precision` significant digits,
// whichever keeps fewer. NaN and infinities are written "NAN", "INF", "-INF".
std::string fixedText(double value, int decimals, int precision = 64);

}  // namespace tarlo::core
