#pragma once
// Text as messages and listings show it, for every layer of the engine: stored bytes may be
// anything, and a message must stay one readable line of reasonable length.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlo::dbf {

// The length of the valid UTF-8 character at s[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF are not).
inline std::size_t utf8CharLength(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t len;
    char32_t cp;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4, cp = c & 0x07, min = 0x10000;
    else
        return 0;
    if (s.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

inline bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8CharLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Valid UTF-8 as it stands, every other byte as \xNN; with `controls`, control bytes and the
// backslash are escaped too (so that the result is one line and reads back unambiguously).
inline std::string escapeBytes(std::string_view s, bool controls) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = utf8CharLength(s, i);
        const bool escape = n == 0 || (controls && (c < 0x20 || c == 0x7F || c == '\\'));
        if (!escape) {
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
        ++i;
    }
    return out;
}

// Text quoted in a message: escaped as escapeBytes(s, true) gives it, and cut after about
// `max` bytes with an ellipsis.
inline std::string shownText(std::string_view s, std::size_t max = 200) {
    bool cut = false;
    if (s.size() > max) {
        std::size_t end = max;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        s = s.substr(0, end);
        cut = true;
    }
    std::string out = escapeBytes(s, true);
    if (cut) out += "...";
    return out;
}

}  // namespace tarlo::dbf
