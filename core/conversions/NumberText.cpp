/*
 * Formats, parses and rounds numbers with stateless functions; formatting is handed on to
 * fixedText, and parsing rests on std::from_chars.
 */
#include "core/conversions/NumberText.h"

#include "core/base/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace tarlo::core {

std::string FormatFixed(double value, int precision, int decimals) { return fixedText(value, decimals, precision); }

std::optional<double> ParseDecimal(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // std::from_chars takes a minus but no plus, so a plus is removed beforehand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    // An unread rest rejects the whole text: "2.5x" stops at the x.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::int64_t RoundHalfAway(double x) {
    if (!std::isfinite(x)) return 0;
    const double whole = std::trunc(x);
    // For -2.75 whole is -2 and trunc(-0.75 * 2) is -1, which gives -3.
    return static_cast<std::int64_t>(whole) + static_cast<std::int64_t>(std::trunc((x - whole) * 2));
}

}  // namespace tarlo::core
