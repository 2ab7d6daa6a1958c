#pragma once
// Small text helpers written once for every part above the engine: blanks trimmed as xBase
// fields store them, ASCII case (names of fields, tables, settings and roles), UTF-8 safe cuts;
// the case of text in every script is UnicodeCase.h's. The ASCII, trimming and cutting
// helpers are the engine's own (inline), so that targets below the core library (the catalogue,
// the tools) use them without linking it.

#include <string>
#include <string_view>

#include "core/base/UnicodeCase.h"
#include "core/dbf/Text.h"

namespace tarlo::core {

using dbf::appendUtf8;
using dbf::characterCount;
using dbf::compareAsciiNoCase;
using dbf::cutUtf8;
using dbf::equalsAsciiNoCase;
using dbf::lowerAscii;
using dbf::trimmedRight;
using dbf::upperAscii;

// Leading and trailing blanks removed.
inline std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}
// At most `characters` characters of s (as characterCount counts them), never ending inside one.
inline std::string cutCharacters(std::string_view s, std::size_t characters) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < s.size() && n < characters; ++n) {
        const std::size_t len = dbf::utf8CharLength(s, i);
        i += len == 0 ? 1 : len;
    }
    return std::string(s.substr(0, i));
}
// Blanks added on the left (right-aligned) or right (left-aligned) up to `width` bytes; a
// longer text is returned unchanged.
std::string padLeft(std::string_view s, std::size_t width);
// The integer a text begins with ("2011", "-3x"); 0 when it begins with none.
int integerOf(std::string_view s);
std::string padRight(std::string_view s, std::size_t width);

}  // namespace tarlo::core
