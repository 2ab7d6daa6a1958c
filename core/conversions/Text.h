#pragma once
// Small text helpers of the conversions: blanks trimmed as xBase fields store them, UTF-8 safe
// cuts, comparisons that ignore case the way the engine's UPPER does.

#include <string>
#include <string_view>

namespace tarlo::core {

// Leading and trailing blanks removed.
std::string trimmed(std::string_view s);
// At most `width` bytes, never ending inside a UTF-8 character.
std::string cutUtf8(std::string_view s, std::size_t width);
// Equal under the engine's simple Unicode upper-casing.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Blanks added on the left (right-aligned) or right (left-aligned) up to `width` bytes; a
// longer text is returned unchanged.
std::string padLeft(std::string_view s, std::size_t width);
std::string padRight(std::string_view s, std::size_t width);

}  // namespace tarlo::core
