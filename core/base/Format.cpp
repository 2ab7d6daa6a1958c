/*
 * Writes a number in fixed notation by rounding its shortest decimal digits as text, so that
 * binary error never decides a half. The digits and the place of the decimal point are held apart
 * until the end, when missing places are filled with zeros.
 */
#include "core/base/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarlo::core {

std::string fixedText(double value, int decimals, int precision) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    decimals = std::max(decimals, 0);

    // Shortest round-trip digits and the decimal exponent: value = 0.D * 10^point.
    char buf[64];
    // The sign is dropped here and put back at the end, so rounding works on the magnitude.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int point = std::atoi(std::string(sci.substr(e + 1)).c_str()) + 1;
    const bool negative = std::signbit(value);

    // How many leading digits survive. For 2.675 to 2 places: digits "2675", point 1, keep 3; the
    // next digit, 5, rounds "267" up to "268", giving "2.68".
    const int keep = std::min(precision, point + decimals);
    // The first digit lies beyond the place that rounds, so the value is zero: 0.0004 to 2 places
    // has keep -1.
    if (keep < 0) {
        digits = "0";
        point = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                // The carry ran through every kept digit: 99.96 to 1 place goes from "999" to
                // "000", then "1000" with point 3, or "100.0". With keep 0 it makes the only
                // digit: 0.006 to 2 places gives "0.01".
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        if (digits.empty()) {
            digits = "0";
            point = 1;
        }
    }

    auto digitAt = [&](int i) {
        return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    };
    std::string out;
    for (int i = 0; i < point; ++i) out += digitAt(i);
    if (out.empty()) out = "0";
    if (decimals > 0) {
        out += '.';
        for (int i = 0; i < decimals; ++i) out += digitAt(point + i);
    }
    const bool zero = std::all_of(out.begin(), out.end(), [](char c) { return c == '0' || c == '.'; });
    if (negative && !zero) out.insert(out.begin(), '-');
    return out;
}

}  // namespace tarlo::core
