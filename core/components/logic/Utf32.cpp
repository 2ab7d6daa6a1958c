/*
 * Converts edit box text between UTF-8 and code points; upper-casing goes through UTF-8 and back
 * because the engine's case mapping works on that form.
 */
#include "core/components/logic/Utf32.h"

#include "core/base/Text.h"

#include "core/dbf/expr/Expression.h"

namespace tarlo::components {

std::u32string toU32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = b;
        if (b >= 0xF0 && b < 0xF8) {
            extra = 3;
            c = b & 0x07;
        } else if (b >= 0xE0) {
            extra = b < 0xF0 ? 2 : 0;
            c = b < 0xF0 ? (b & 0x0F) : 0xFFFD;
        } else if (b >= 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0x80) {
            c = 0xFFFD;  // a stray continuation byte
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233. A
        // byte that does not continue the sequence is left for the next round, so E2 82 41 gives
        // U+FFFD and then "A".
        std::size_t j = i + 1;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        }
        out.push_back(c);
        i = j;
    }
    return out;
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) core::appendUtf8(out, c);
    return out;
}

std::u32string upperU32(std::u32string_view text) { return toU32(dbf::expr::upperUtf8(toUtf8(text))); }

char32_t upperChar(char32_t c) {
    const std::u32string u = upperU32(std::u32string_view(&c, 1));
    // Keeps the character as it is unless the result is exactly one, so a key press still adds one
    // character.
    return u.size() == 1 ? u[0] : c;
}

}  // namespace tarlo::components
