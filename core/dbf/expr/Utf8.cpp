/*
 * Changes case, folds letters and measures or cuts UTF-8 text for the expression nodes and for key
 * searches. The in-place functions keep the byte length, so field widths and offsets held by
 * callers stay valid. ASCII takes fast paths of eight bytes at a time, and invalid bytes are kept
 * and stepped over singly. The functions returning strings combine these steps, upper-casing
 * before letter folding, in the same order as the text nodes.
 */
#include "Utf8.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <locale.h>

#include "core/dbf/Text.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::dbf::expr {

namespace detail {
namespace {

std::size_t encodedLength(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// len must be encodedLength(cp). Bytes are filled from the last to the first, six bits each:
// U+00C9 with len 2 gives 0x89, leaves 3, and the lead becomes 0xC3.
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
    // Created once on first use and kept for the life of the process. It is null if the system
    // lacks this locale; mapInPlace then changes ASCII letters only.
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Eight bytes, none of them above 0x7F, with the letters from..to (ASCII) flipped in case. Each
// sum stays within its byte: a byte below 0x80 plus at most 0x3F carries into no neighbour.
template <char From, char To>
std::uint64_t flipAsciiRange(std::uint64_t w) {
    // The high bit of a byte marks it as at or above From, and in pastTo as above To. For 'a' to
    // 'z', 0x61 + 0x1F = 0x80 sets the first mark and 0x61 + 0x05 = 0x66 leaves the second clear,
    // so 0x61 flips to 0x41.
    const std::uint64_t fromUp = w + kEachByte * (0x80 - static_cast<unsigned>(From));
    const std::uint64_t pastTo = w + kEachByte * (0x80 - static_cast<unsigned>(To) - 1);
    return w ^ (((fromUp & ~pastTo) & kHighBits) >> 2);  // 0x80 >> 2 is the case bit 0x20
}

template <bool Upper>
void mapInPlace(char *data, std::size_t size) {
    auto *s = reinterpret_cast<unsigned char *>(data);
    locale_t loc = nullptr;
    for (std::size_t i = 0; i < size;) {
        // Keys are mostly ASCII: eight such bytes at a time.
        if (size - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            if ((w & kHighBits) == 0) {
                w = Upper ? flipAsciiRange<'a', 'z'>(w) : flipAsciiRange<'A', 'Z'>(w);
                std::memcpy(s + i, &w, 8);
                i += 8;
                continue;
            }
        }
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

struct KeyFold {
    char32_t letter;
    char base[4];
};

// Must be sorted by letter for the binary search in keyFoldOf. A base is NUL-terminated and must
// not be longer than the letter's UTF-8 form, or the writing place in foldLettersInPlace would
// overtake the reading place.
constexpr KeyFold kKeyFolds[] = {
#include "core/dbf/expr/KeyFolds.inc"
};

const KeyFold *keyFoldOf(char32_t cp) {
    const auto *end = std::end(kKeyFolds);
    const auto *at = std::lower_bound(std::begin(kKeyFolds), end, cp,
                                      [](const KeyFold &f, char32_t c) { return f.letter < c; });
    return at != end && at->letter == cp ? at : nullptr;
}

}  // namespace

std::size_t foldLettersInPlace(char *data, std::size_t size) {
    auto *s = reinterpret_cast<unsigned char *>(data);
    std::size_t i = 0;
    for (std::uint64_t w; size - i >= 8; i += 8) {
        std::memcpy(&w, s + i, 8);
        if (w & kHighBits) break;
    }
    while (i < size && s[i] < 0x80) ++i;
    if (i == size) return 0;
    // Written behind the reading place: `out` + `freed` == `i` throughout.
    std::size_t out = i, freed = 0;
    auto blanks = [&] {
        std::memset(s + out, ' ', freed);
        out += freed;
        freed = 0;
    };
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            // Saved bytes are paid back where a run of blanks begins, so text after it keeps its
            // column. If a two-byte letter folds to E and two blanks and X follow, the result is
            // E, three blanks and X, still five bytes.
            if (c == ' ' && freed > 0 && i + 1 < size && s[i + 1] == ' ') blanks();
            s[out++] = c;
            ++i;
            continue;
        }
        char32_t cp;
        const std::size_t len = utf8Decode(std::string_view(data, size), i, cp);
        const KeyFold *fold = len ? keyFoldOf(cp) : nullptr;
        if (!fold) {
            const std::size_t keep = len ? len : 1;
            std::memmove(s + out, s + i, keep);
            out += keep;
            i += keep;
            continue;
        }
        const std::size_t baseLen = std::strlen(fold->base);
        std::memcpy(s + out, fold->base, baseLen);
        out += baseLen;
        freed += len - baseLen;
        i += len;
    }
    // Saved first because blanks() resets freed; the caller learns how many blanks at the end came
    // from folding.
    const std::size_t atEnd = freed;
    blanks();
    return atEnd;
}

void upperInPlace(char *data, std::size_t size) { mapInPlace<true>(data, size); }
void lowerInPlace(char *data, std::size_t size) { mapInPlace<false>(data, size); }

namespace {

std::size_t charSize(std::string_view s, std::size_t i) {
    const std::size_t len = utf8CharLength(s, i);
    // An invalid byte counts as one character, so charOffset moves forward on any input.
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
    // Measured before the resize, while the character at the cut is still whole. Where it does not
    // fit, its leading bytes are overwritten with blanks and the width stays exact.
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

std::string caseFoldedKeyText(std::string_view s) {
    std::string out(s);
    detail::upperInPlace(out.data(), out.size());
    detail::foldLettersInPlace(out.data(), out.size());
    return out;
}

std::string caseFoldedKeyPrefix(std::string_view s) {
    std::string out(s);
    detail::upperInPlace(out.data(), out.size());
    // Drops the blanks folding put at the end; kept, they would demand blanks in the key right
    // after the prefix.
    out.resize(out.size() - detail::foldLettersInPlace(out.data(), out.size()));
    return out;
}

}  // namespace tarlo::dbf::expr
