#pragma once
// Small text helpers written once for every part: blanks trimmed as xBase fields store them,
// ASCII case (names of fields, tables, settings and roles), UTF-8 safe cuts, comparisons that
// ignore case the way the engine's UPPER does. The ASCII and trimming helpers are inline so that
// targets below the core library (the catalogue, the tools) use them without linking it.

#include <string>
#include <string_view>

namespace tarlo::core {

inline char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Only ASCII letters change; every other byte, UTF-8 included, stays as it is.
inline std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = upperAscii(c);
    return out;
}
inline std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = lowerAscii(c);
    return out;
}
// Equal when ASCII letters are compared without their case.
inline bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// Trailing blanks removed (as a character field is stored).
inline std::string trimmedRight(std::string_view s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}
// Leading and trailing blanks removed.
inline std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}
// At most `width` bytes, never ending inside a UTF-8 character.
std::string cutUtf8(std::string_view s, std::size_t width);
// Equal under the engine's simple Unicode upper-casing.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Blanks added on the left (right-aligned) or right (left-aligned) up to `width` bytes; a
// longer text is returned unchanged.
std::string padLeft(std::string_view s, std::size_t width);
// The integer a text begins with ("2011", "-3x"); 0 when it begins with none.
int integerOf(std::string_view s);
std::string padRight(std::string_view s, std::size_t width);

}  // namespace tarlo::core
