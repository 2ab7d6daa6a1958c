#pragma once
// Numbers written and read as the level tables and the progress texts show them, independent of
// the process's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarlo::core {

// Fixed-point text with `decimals` places, as the original program's number formatting wrote
// it: the shortest decimal form of the value, rounded once, half away from zero, to `precision`
// significant digits or `decimals` places, whichever keeps fewer digits (so 2.504 with precision
// 5 gives "2.50" and 2.495 gives "2.50"). A result that rounds to zero carries no minus sign.
// Values with more than `precision` whole digits are written in full (no score comes near).
std::string FormatFixed(double value, int precision, int decimals);

// A decimal number with a point ("2.50", "-1", " 7"); surrounding blanks allowed, nothing else.
std::optional<double> ParseDecimal(std::string_view text);

// Trunc(x) + Trunc(Frac(x) * 2): halves go away from zero (2.5 -> 3, -2.5 -> -3). The one
// rounding rule of every score comparison. Not finite: 0.
std::int64_t RoundHalfAway(double x);

}  // namespace tarlo::core
