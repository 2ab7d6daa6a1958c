/*
 * Hands out access keys to menu captions in two passes. The first marks the keys already written
 * into captions as taken; the second gives each remaining caption a free one, in list order, so
 * earlier items have first choice.
 */
#include "core/ui/AccessKeys.h"

#include <array>
#include <cstddef>

namespace tarlo::ui {

namespace {

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Both cases share one slot, and the unsigned cast keeps characters above 127 from giving an index
// outside the 256 entries.
std::size_t slot(char c) { return static_cast<unsigned char>(lower(c)); }

// Where an '&' is to go in `caption` for a free key, or npos: word starts first, then any letter,
// then any digit. "&&" is a literal ampersand and names no key.
std::size_t freeKeyPosition(const std::string &caption, const std::array<bool, 256> &taken) {
    auto pick = [&](auto wanted) -> std::size_t {
        for (std::size_t i = 0; i < caption.size(); ++i) {
            if (caption[i] == '&') {
                // Skips the character after '&' too, so neither half of "&&" is considered.
                ++i;
                continue;
            }
            if (isAsciiAlnum(caption[i]) && !taken[slot(caption[i])] && wanted(i)) return i;
        }
        return std::string::npos;
    };
    // Only rules out digits; pick has already made sure the character is a letter or digit.
    const auto isLetter = [&](std::size_t i) { return !(caption[i] >= '0' && caption[i] <= '9'); };
    const auto wordStart = [&](std::size_t i) {
        return isLetter(i) && (i == 0 || caption[i - 1] == ' ' || caption[i - 1] == '/' || caption[i - 1] == '(' ||
                               caption[i - 1] == '-' || caption[i - 1] == '\'');
    };
    std::size_t at = pick(wordStart);
    if (at == std::string::npos) at = pick(isLetter);
    if (at == std::string::npos) at = pick([](std::size_t) { return true; });
    return at;
}

}  // namespace

char accessKeyOf(const std::string &caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return lower(caption[i + 1]);
        ++i;
    }
    return 0;
}

// For "&File", "Find", "Edit" the first pass takes f. "Find" cannot use its F and becomes "F&ind";
// "Edit" becomes "&Edit".
std::vector<std::string> withAccessKeys(const std::vector<std::string> &captions) {
    std::array<bool, 256> taken{};
    for (const std::string &c : captions)
        if (const char key = accessKeyOf(c)) taken[slot(key)] = true;
    std::vector<std::string> out = captions;
    for (std::string &c : out) {
        if (accessKeyOf(c) != 0) continue;
        const std::size_t at = freeKeyPosition(c, taken);
        if (at == std::string::npos) continue;
        taken[slot(c[at])] = true;
        c.insert(at, 1, '&');
    }
    return out;
}

}  // namespace tarlo::ui
