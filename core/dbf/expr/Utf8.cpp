#include "Utf8.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "core/dbf/expr/Expression.h"

namespace tarlo::dbf::expr {

namespace detail {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one valid UTF-8 character at s[i]; returns its length, or 0 for an invalid sequence
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
std::size_t decode(const unsigned char *s, std::size_t size, std::size_t i, char32_t &cp) {
    unsigned char c = s[i];
    std::size_t len;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (size - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if (!isContinuation(s[i + k])) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

std::size_t encodedLength(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

void encode(char32_t cp, unsigned char *out, std::size_t len) {
    if (len == 1) {
        out[0] = static_cast<unsigned char>(cp);
        return;
    }
    static const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (std::size_t k = len - 1; k > 0; --k) {
        out[k] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = static_cast<unsigned char>(leads[len] | cp);
}

// The case tables of glibc's C.UTF-8, held apart from the process's global locale.
locale_t utf8Locale() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

template <bool Upper>
void mapInPlace(char *data, std::size_t size) {
    auto *s = reinterpret_cast<unsigned char *>(data);
    locale_t loc = nullptr;
    for (std::size_t i = 0; i < size;) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if (Upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z')) s[i] = static_cast<unsigned char>(c ^ 0x20);
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t len = decode(s, size, i, cp);
        if (len == 0) {
            ++i;  // invalid bytes pass through
            continue;
        }
        if (!loc) loc = utf8Locale();
        if (loc) {
            wint_t mapped = Upper ? towupper_l(static_cast<wint_t>(cp), loc) : towlower_l(static_cast<wint_t>(cp), loc);
            auto m = static_cast<char32_t>(mapped);
            if (m != cp && m <= 0x10FFFF && encodedLength(m) == len) encode(m, s + i, len);
        }
        i += len;
    }
}

}  // namespace

void upperInPlace(char *data, std::size_t size) { mapInPlace<true>(data, size); }
void lowerInPlace(char *data, std::size_t size) { mapInPlace<false>(data, size); }

std::size_t safeCut(std::string_view s, std::size_t cut) {
    if (cut >= s.size()) return s.size();
    auto *p = reinterpret_cast<const unsigned char *>(s.data());
    if (!isContinuation(p[cut])) return cut;
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
        std::size_t start = cut - back;
        if (isContinuation(p[start])) continue;
        char32_t cp;
        std::size_t len = decode(p, s.size(), start, cp);
        return len > back ? start : cut;
    }
    return cut;
}

std::size_t straddlingBytes(std::string_view s, std::size_t cut) {
    if (cut == 0 || cut >= s.size()) return 0;
    auto *p = reinterpret_cast<const unsigned char *>(s.data());
    if (!isContinuation(p[cut])) return 0;
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
        std::size_t start = cut - back;
        if (isContinuation(p[start])) continue;
        char32_t cp;
        std::size_t len = decode(p, s.size(), start, cp);
        return len > back ? len - back : 0;
    }
    return 0;
}

namespace {

std::size_t charSize(const unsigned char *p, std::size_t size, std::size_t i) {
    if (p[i] < 0x80) return 1;
    char32_t cp;
    const std::size_t len = decode(p, size, i, cp);
    return len == 0 ? 1 : len;
}

}  // namespace

std::size_t charLength(std::string_view s) {
    auto *p = reinterpret_cast<const unsigned char *>(s.data());
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += charSize(p, s.size(), i)) ++n;
    return n;
}

std::size_t charOffset(std::string_view s, std::size_t n) {
    auto *p = reinterpret_cast<const unsigned char *>(s.data());
    std::size_t i = 0;
    for (; n > 0 && i < s.size(); --n) i += charSize(p, s.size(), i);
    return i;
}

void padOrCut(std::string &s, std::size_t from, std::size_t width) {
    std::size_t have = s.size() - from;
    if (have <= width) {
        s.append(width - have, ' ');
        return;
    }
    std::size_t keep = safeCut(std::string_view(s).substr(from), width);
    s.resize(from + width);
    for (std::size_t i = from + keep; i < s.size(); ++i) s[i] = ' ';
}

}  // namespace detail

std::string upperUtf8(std::string_view s) {
    std::string out(s);
    detail::upperInPlace(out.data(), out.size());
    return out;
}

}  // namespace tarlo::dbf::expr
