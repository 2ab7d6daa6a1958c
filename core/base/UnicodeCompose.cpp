/*
 * Brings canonically equivalent spellings of a text to one composed form, so that a letter with
 * separate marks and its single character become the same bytes. The text is decoded, fully
 * decomposed, its marks put in order and then recomposed from left to right. ASCII and malformed
 * UTF-8 skip this and come back unchanged.
 */
#include "core/base/UnicodeCompose.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/dbf/Text.h"

namespace tarlo::core {

namespace {

struct CombiningClass {
    char32_t cp;
    std::uint8_t ccc;
};
// `first` and `count` pick out a run of kDecompositionParts.
struct Decomposition {
    char32_t cp;
    std::uint16_t first, count;
};
struct Composition {
    char32_t first, second, composite;
};

#include "core/base/CompositionTables.inc"

// Hangul syllables compose and decompose by arithmetic (The Unicode Standard, 3.12).
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// 588 syllables for each leading consonant and 11172 in all, covering 0xAC00 to 0xD7A3.
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

int combiningClass(char32_t c) {
    if (c < 0x300) return 0;
    const auto *end = std::end(kCombiningClasses);
    const auto *it = std::lower_bound(std::begin(kCombiningClasses), end, c,
                                      [](const CombiningClass &e, char32_t v) { return e.cp < v; });
    return it != end && it->cp == c ? it->ccc : 0;
}

void decompose(char32_t c, std::vector<char32_t> &out) {
    if (c >= kSBase && c < kSBase + kSCount) {
        const char32_t s = c - kSBase;
        out.push_back(kLBase + s / kNCount);
        out.push_back(kVBase + (s % kNCount) / kTCount);
        // A remainder of 0 means no trailing consonant. 0xAC01 has remainder 1 and gives 0x1100,
        // 0x1161, 0x11A8.
        if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
        return;
    }
    if (c >= 0xC0) {
        const auto *end = std::end(kDecompositions);
        const auto *it = std::lower_bound(std::begin(kDecompositions), end, c,
                                          [](const Decomposition &e, char32_t v) { return e.cp < v; });
        if (it != end && it->cp == c) {
            // The parts are not decomposed again, so each table entry must hold the full
            // decomposition.
            out.insert(out.end(), kDecompositionParts + it->first, kDecompositionParts + it->first + it->count);
            return;
        }
    }
    out.push_back(c);
}

// The character that `first` followed by `second` composes into, or 0.
char32_t compose(char32_t first, char32_t second) {
    if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount)
        return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
    // Only a syllable without a trailing consonant can take one. kTBase itself stands for none,
    // hence the strict comparison.
    if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second > kTBase &&
        second < kTBase + kTCount)
        return first + (second - kTBase);
    const auto *end = std::end(kCompositions);
    // Needs kCompositions sorted by `first`, then by `second`.
    const auto *it = std::lower_bound(std::begin(kCompositions), end, std::pair{first, second},
                                      [](const Composition &e, const std::pair<char32_t, char32_t> &v) {
                                          return e.first != v.first ? e.first < v.first : e.second < v.second;
                                      });
    return it != end && it->first == first && it->second == second ? it->composite : 0;
}

// UTF-8 decoding that reports a malformed sequence, so that such text is left alone.
bool decodeCodePoints(std::string_view s, std::vector<char32_t> &out) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        const std::size_t n = dbf::utf8Decode(s, i, c);
        if (n == 0) return false;
        out.push_back(c);
        i += n;
    }
    return true;
}

bool allAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string composedText(std::string_view s) {
    if (allAscii(s)) return std::string(s);
    std::vector<char32_t> decoded;
    if (!decodeCodePoints(s, decoded)) return std::string(s);

    // Full canonical decomposition, then the marks of each run in the order of their classes.
    std::vector<char32_t> d;
    d.reserve(decoded.size() + 4);
    for (char32_t c : decoded) decompose(c, d);
    for (std::size_t i = 0; i < d.size();) {
        if (combiningClass(d[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < d.size() && combiningClass(d[j]) != 0) ++j;
        // The sort must be stable: marks of the same class keep their order, which is part of the
        // text's meaning.
        std::stable_sort(d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(j),
                         [](char32_t a, char32_t b) { return combiningClass(a) < combiningClass(b); });
        i = j;
    }

    // Canonical composition: each character joins the last starter unless a character between
    // them has its class or a starter's (it is blocked).
    std::vector<char32_t> c;
    c.reserve(d.size());
    // Index in `c` of the last starter (class 0), or -1 while there is none; marks before any
    // starter are just copied.
    std::ptrdiff_t starter = -1;
    int lastClass = -1;
    for (char32_t ch : d) {
        const int cls = combiningClass(ch);
        // Marks must rise in class to reach the starter past those left uncomposed. Another
        // starter can join only when directly adjacent, as a Hangul vowel joins its consonant.
        if (starter >= 0 && (lastClass < cls || (lastClass == 0 && static_cast<std::size_t>(starter) + 1 == c.size()))) {
            if (const char32_t composite = compose(c[static_cast<std::size_t>(starter)], ch)) {
                // lastClass stays as it was, because the absorbed mark no longer stands between.
                // So "a", 0x0323, 0x0302 becomes 0x1EA1 and then 0x1EAD.
                c[static_cast<std::size_t>(starter)] = composite;
                continue;
            }
        }
        if (cls == 0) {
            starter = static_cast<std::ptrdiff_t>(c.size());
            lastClass = 0;
        } else {
            lastClass = cls;
        }
        c.push_back(ch);
    }
    std::string out;
    out.reserve(s.size());
    for (char32_t ch : c) dbf::appendUtf8(out, ch);
    return out;
}

// Malformed text counts as composed, since composedText returns it unchanged.
bool isComposed(std::string_view s) { return allAscii(s) || composedText(s) == s; }

}  // namespace tarlo::core
