#pragma once
// Small text helpers written once for every layer of the engine: ASCII case for names (fields,
// tags, tables), UTF-8 characters and cuts that never split one, blanks trimmed as character
// fields store them, and text as messages and listings show it (stored bytes may be anything,
// and a message must stay one readable line of reasonable length).

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlo::dbf {

// Names are ASCII: only its letters change case, and every other byte (UTF-8 included) stays.
inline char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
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

// Orders texts with ASCII letters compared in lower case: negative, 0 or positive.
inline int compareAsciiNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(lowerAscii(a[i])), y = static_cast<unsigned char>(lowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Trailing blanks removed (as a character field is stored).
inline std::string trimmedRight(std::string_view s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// Decodes the valid UTF-8 character at s[i] into `cp` and returns its length, or 0 when the
// bytes there are not one (overlong forms, surrogates and code points above U+10FFFF are not).
inline std::size_t utf8Decode(std::string_view s, std::size_t i, char32_t &cp) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t len;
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

// Appends a code point as UTF-8 (1 to 4 bytes); the caller gives one that is valid.
inline void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length of the valid UTF-8 character at s[i], or 0 when the bytes there are not one.
inline std::size_t utf8CharLength(std::string_view s, std::size_t i) {
    char32_t cp;
    return utf8Decode(s, i, cp);
}

// Characters as the string functions and length limits count them: each valid UTF-8 sequence is
// one, and so is every other byte.
inline std::size_t characterCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const std::size_t len = utf8CharLength(s, i);
        i += len == 0 ? 1 : len;
    }
    return n;
}

// The most bytes of s, at most `width`, that do not end inside a valid UTF-8 character. Bytes
// that are not part of one count as characters of their own, so a cut never takes back more
// than the one character it would split.
inline std::size_t utf8CutLength(std::string_view s, std::size_t width) {
    if (width >= s.size()) return s.size();
    // A character that runs past the cut starts at most three bytes before it.
    for (std::size_t back = 1; back <= 3 && back <= width; ++back) {
        const std::size_t n = utf8CharLength(s, width - back);
        if (n > back) return width - back;
        if (n != 0) break;
    }
    return width;
}

// At most `width` bytes of s, never ending inside a UTF-8 character.
inline std::string cutUtf8(std::string_view s, std::size_t width) {
    return std::string(s.substr(0, utf8CutLength(s, width)));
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
        s = s.substr(0, utf8CutLength(s, max));
        cut = true;
    }
    std::string out = escapeBytes(s, true);
    if (cut) out += "...";
    return out;
}

}  // namespace tarlo::dbf
