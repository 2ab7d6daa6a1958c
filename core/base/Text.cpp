#include "core/base/Text.h"

#include <charconv>

#include "core/dbf/expr/Expression.h"

namespace tarlo::core {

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
