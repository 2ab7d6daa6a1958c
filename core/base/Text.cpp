/*
 * Pads text to a width counted in bytes and reads the integer a text begins with.
 */
#include "core/base/Text.h"

#include <charconv>

namespace tarlo::core {

std::string padLeft(std::string_view s, std::size_t width) {
    return s.size() >= width ? std::string(s) : std::string(width - s.size(), ' ') + std::string(s);
}

std::string padRight(std::string_view s, std::size_t width) {
    return s.size() >= width ? std::string(s) : std::string(s) + std::string(width - s.size(), ' ');
}

int integerOf(std::string_view s) {
    int n = 0;
    // A number too large for int also leaves n at 0, as does a leading blank or plus sign.
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

}  // namespace tarlo::core
