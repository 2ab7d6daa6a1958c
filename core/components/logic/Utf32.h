#pragma once
// Text of the edit boxes as code points, so that caret and selection count characters, with the
// engine's simple Unicode case mapping.

#include <string>
#include <string_view>

namespace tarlo::components {

std::u32string toU32(std::string_view utf8);
std::string toUtf8(std::u32string_view text);
std::u32string upperU32(std::u32string_view text);
char32_t upperChar(char32_t c);

}  // namespace tarlo::components
