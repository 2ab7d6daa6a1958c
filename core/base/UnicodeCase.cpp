/*
 * Changes the case of UTF-8 text through two tables, one for upper case and one for folding, each
 * searched by code point. ASCII letters are handled by arithmetic without a search, and a
 * character without a row maps to itself. Folding starts from the full upper case, so comparison
 * sees the result of both steps.
 */
#include "core/base/UnicodeCase.h"

#include <algorithm>
#include <iterator>

#include "core/dbf/Text.h"

namespace tarlo::core {

namespace {

struct UpperCase {
    char32_t letter;
    char32_t full[3];  // unused places 0
    char32_t single;   // the one character that stands for `full` where the text may not grow
};

struct CaseFold {
    char32_t letter;
    char32_t folded[3];
};

constexpr UpperCase kUpperCase[] = {
#define TARLO_UPPER_CASE_ROWS
#include "core/base/CaseTables.inc"
#undef TARLO_UPPER_CASE_ROWS
};

constexpr CaseFold kCaseFold[] = {
#define TARLO_CASE_FOLD_ROWS
#include "core/base/CaseTables.inc"
#undef TARLO_CASE_FOLD_ROWS
};

template <class Row, std::size_t N>
const Row *rowOf(const Row (&table)[N], char32_t cp) {
    // The binary search needs the rows in ascending order of `letter`; a row out of place may not
    // be found.
    const Row *at = std::lower_bound(std::begin(table), std::end(table), cp,
                                     [](const Row &r, char32_t c) { return r.letter < c; });
    return at != std::end(table) && at->letter == cp ? at : nullptr;
}

void appendAll(std::string &out, const char32_t (&cps)[3]) {
    for (char32_t c : cps)
        if (c != 0) dbf::appendUtf8(out, c);
}

// Every valid character of s through `map(out, cp)`; other bytes copied.
template <class Map>
std::string mapped(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp;
        const std::size_t len = dbf::utf8Decode(s, i, cp);
        if (len == 0) {
            // Only one byte is copied before decoding is tried again, so valid characters after a
            // bad byte are still mapped.
            out += s[i++];
            continue;
        }
        map(out, cp);
        i += len;
    }
    return out;
}

std::string upperFull(std::string_view s) {
    return mapped(s, [](std::string &out, char32_t cp) {
        if (const UpperCase *r = rowOf(kUpperCase, cp))
            appendAll(out, r->full);
        else
            dbf::appendUtf8(out, cp);
    });
}

std::string upperSingle(std::string_view s) {
    return mapped(s, [](std::string &out, char32_t cp) {
        const UpperCase *r = rowOf(kUpperCase, cp);
        dbf::appendUtf8(out, r ? r->single : cp);
    });
}

}  // namespace

std::string upperText(std::string_view s) { return upperFull(s); }

std::string upperText(std::string_view s, std::size_t maxCharacters) {
    std::string full = upperFull(s);
    // "straße" in a field of 6 becomes "STRASSE", 7 characters, so the one-to-one mapping is used.
    // A text already over the limit keeps the full mapping, since no mapping here would make it
    // fit.
    if (dbf::characterCount(full) <= maxCharacters || dbf::characterCount(s) > maxCharacters) return full;
    return upperSingle(s);
}

std::string caseFoldedText(std::string_view s) {
    // Upper-casing first brings "ß" and "ss" together: both become "SS", then "ss".
    const std::string upper = upperFull(s);
    std::string out;
    out.reserve(upper.size());
    for (std::size_t i = 0; i < upper.size();) {
        const auto c = static_cast<unsigned char>(upper[i]);
        if (c < 0x80) {
            out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp;
        const std::size_t len = dbf::utf8Decode(upper, i, cp);
        if (len == 0) {
            out += upper[i++];
            continue;
        }
        if (const CaseFold *r = rowOf(kCaseFold, cp))
            appendAll(out, r->folded);
        else
            dbf::appendUtf8(out, cp);
        i += len;
    }
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Identical bytes need no folding, which builds new strings for both sides.
    return a == b || caseFoldedText(a) == caseFoldedText(b);
}

}  // namespace tarlo::core
