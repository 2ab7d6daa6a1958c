#include "Utf8.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "core/dbf/Text.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::dbf::expr {

namespace detail {
namespace {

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
        std::size_t len = utf8Decode(std::string_view(data, size), i, cp);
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

namespace {

std::size_t charSize(std::string_view s, std::size_t i) {
    const std::size_t len = utf8CharLength(s, i);
    return len == 0 ? 1 : len;
}

}  // namespace

std::size_t charLength(std::string_view s) { return characterCount(s); }

std::size_t charOffset(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (; n > 0 && i < s.size(); --n) i += charSize(s, i);
    return i;
}

void padOrCut(std::string &s, std::size_t from, std::size_t width) {
    std::size_t have = s.size() - from;
    if (have <= width) {
        s.append(width - have, ' ');
        return;
    }
    std::size_t keep = utf8CutLength(std::string_view(s).substr(from), width);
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
