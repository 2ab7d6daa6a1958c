#include "core/base/Format.h"

#include <charconv>
#include <cstdio>

namespace tarlo::core {

std::string fixedText(double value, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string out(buf, r.ptr);
    if (out.starts_with('-') && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string ukDateText(dbf::Date date) {
    if (date.isBlank()) return {};
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
    return buf;
}

dbf::Date parseUkDate(std::string_view text) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return {};
    auto number = [&](std::size_t at, std::size_t len, int &out) {
        const auto r = std::from_chars(text.data() + at, text.data() + at + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + at + len;
    };
    int d = 0, m = 0, y = 0;
    if (!number(0, 2, d) || !number(3, 2, m) || !number(6, 4, y)) return {};
    return dbf::Date::fromYmd(y, m, d);
}

}  // namespace tarlo::core
