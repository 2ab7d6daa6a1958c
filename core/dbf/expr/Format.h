#pragma once
// Numbers as xBase writes and reads them, independent of the process's locale.

#include <string>
#include <string_view>

namespace tarlo::dbf::expr::detail {

// STR(value, width, decimals): right-aligned in `width` bytes, rounded half away from zero on
// the shortest decimal form of the value (so 1.005 rounds as written); asterisks when too wide.
void appendStr(std::string &out, double value, int width, int decimals);
// The same from the value's exact decimal form, for any value (appendStr takes it for all but
// whole numbers without decimals, which it writes straight from their digits).
void appendStrExact(std::string &out, double value, int width, int decimals);

// VAL(text): the number at the start of the text after blanks, 0 when there is none.
double parseVal(std::string_view s);

}  // namespace tarlo::dbf::expr::detail
