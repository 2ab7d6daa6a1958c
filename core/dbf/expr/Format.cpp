#include "Format.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarlo::dbf::expr::detail {

void appendStr(std::string &out, double value, int width, int decimals) {
    // Whole numbers, as the identifiers in keys (STR(PUPIL_ID,8,0)) are: std::round is the rule
    // below (half away from zero on the exact value), and below 2^53 a double is exact.
    if (decimals == 0 && std::fabs(value) < 1e15) {
        const auto whole = static_cast<std::uint64_t>(std::round(std::fabs(value)));
        char digits[20];
        char *const end = digits + sizeof digits;
        char *d = end;
        std::uint64_t rest = whole;
        do {
            *--d = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        const bool negative = std::signbit(value) && whole != 0;
        const auto len = static_cast<std::size_t>(end - d);
        const std::size_t size = (negative ? 1 : 0) + len;
        if (size > static_cast<std::size_t>(width)) {
            out.append(static_cast<std::size_t>(width), '*');
            return;
        }
        out.append(static_cast<std::size_t>(width) - size, ' ');
        if (negative) out += '-';
        out.append(d, len);
        return;
    }
    appendStrExact(out, value, width, decimals);
}

void appendStrExact(std::string &out, double value, int width, int decimals) {
    if (!std::isfinite(value)) {
        out.append(static_cast<std::size_t>(width), '*');
        return;
    }
    // The longest fixed form of a double (DBL_MAX or the smallest subnormal) is under 330 bytes.
    char fixed[400];
    auto res = std::to_chars(fixed, fixed + sizeof fixed, std::fabs(value), std::chars_format::fixed);
    const std::size_t fixedLen = static_cast<std::size_t>(res.ptr - fixed);
    std::size_t wholeLen = 0;
    while (wholeLen < fixedLen && fixed[wholeLen] != '.') ++wholeLen;
    const char *frac = fixed + std::min(wholeLen + 1, fixedLen);
    const std::size_t fracLen = fixedLen - static_cast<std::size_t>(frac - fixed);
    const std::size_t dec = static_cast<std::size_t>(decimals);

    // The result's digits without the point, with room for a carry in front: the whole part,
    // then `decimals` fraction digits, rounded half away from zero on the digit after them.
    char digits[1 + sizeof fixed + 256];
    char *d = digits + 1;
    std::memcpy(d, fixed, wholeLen);
    for (std::size_t k = 0; k < dec; ++k) d[wholeLen + k] = k < fracLen ? frac[k] : '0';
    std::size_t len = wholeLen + dec;
    if (dec < fracLen && frac[dec] >= '5') {
        std::size_t k = len;
        while (k > 0 && d[k - 1] == '9') d[--k] = '0';
        if (k == 0) {
            *--d = '1';
            ++len;
        } else {
            ++d[k - 1];
        }
    }
    bool nonZero = false;
    for (std::size_t k = 0; k < len && !nonZero; ++k) nonZero = d[k] != '0';
    const bool negative = std::signbit(value) && nonZero;

    const std::size_t size = (negative ? 1 : 0) + len + (dec > 0 ? 1 : 0);
    if (size > static_cast<std::size_t>(width)) {
        out.append(static_cast<std::size_t>(width), '*');
        return;
    }
    out.append(static_cast<std::size_t>(width) - size, ' ');
    if (negative) out += '-';
    out.append(d, len - dec);
    if (dec > 0) {
        out += '.';
        out.append(d + len - dec, dec);
    }
}

double parseVal(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        start = ++i;
    }
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    double value = 0.0;
    std::string_view number = s.substr(start, i - start);
    if (number.empty() || number == ".") return 0.0;
    // "12." is accepted by VAL but not by from_chars.
    if (number.back() == '.') number.remove_suffix(1);
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range)  // too large, or too small to be anything but 0
        value = number.find_first_of("123456789") < number.find('.') ? HUGE_VAL : 0.0;
    else if (ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

}  // namespace tarlo::dbf::expr::detail
