#include "core/base/Text.h"

#include <charconv>

#include "core/dbf/expr/Expression.h"

namespace tarlo::core {

std::string cutUtf8(std::string_view s, std::size_t width) {
    if (s.size() <= width) return std::string(s);
    std::size_t cut = width;
    // Back off continuation bytes to the lead byte of the character that the cut would split.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return std::string(s.substr(0, cut));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && dbf::expr::upperUtf8(a) == dbf::expr::upperUtf8(b);
}

std::string padLeft(std::string_view s, std::size_t width) {
    return s.size() >= width ? std::string(s) : std::string(width - s.size(), ' ') + std::string(s);
}

std::string padRight(std::string_view s, std::size_t width) {
    return s.size() >= width ? std::string(s) : std::string(s) + std::string(width - s.size(), ' ');
}

int integerOf(std::string_view s) {
    int n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

}  // namespace tarlo::core
