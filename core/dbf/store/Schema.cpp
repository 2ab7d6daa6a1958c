/*
 * Lays out a table's fields in a fixed-length record and converts between the bytes stored there
 * and typed values. The constructor fixes each field's offset, which blank, decode and encode then
 * use on a buffer of at least recordLength_ bytes. Reading is lenient: a number that does not
 * parse comes back blank. Writing is strict: a value of the wrong type or too wide throws, and the
 * record keeps its old bytes. Numbers are written by writeNumber, which must give the same text as
 * formatNumber and hands it the very large ones.
 */
#include "Schema.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/dbf/DbfError.h"
#include "core/dbf/Text.h"

namespace tarlo::dbf::store {

namespace {

const char *typeName(ValueType t) {
    switch (t) {
    case ValueType::Text: return "text";
    case ValueType::Number: return "a number";
    case ValueType::Date: return "a date";
    case ValueType::Logical: return "a logical value";
    }
    return "a value";
}

std::string describe(const FieldDef &f) {
    std::string s = f.name + " (" + static_cast<char>(f.type) + std::to_string(f.width);
    if (f.type == FieldType::Numeric || f.type == FieldType::Float) s += "," + std::to_string(f.decimals);
    return s + ")";
}

}  // namespace

Schema::Schema(std::string tableName, std::vector<FieldDef> fields, int storedLength)
    : tableName_(std::move(tableName)), fields_(std::move(fields)) {
    // Byte 0 is the deletion mark, so fields start at 1: widths 10 and 8 give offsets 1 and 11 and
    // a length of 19.
    int offset = 1;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        FieldDef &f = fields_[i];
        f.name = upperAscii(f.name);
        f.offset = offset;
        offset += f.width;
        // emplace keeps the first entry, so of two fields with the same name the lookup finds the
        // earlier one.
        byName_.emplace(f.name, static_cast<int>(i));
    }
    // A stored length beyond the fields' sum wins, so records keep their true spacing; a shorter
    // one cannot cut off a field.
    recordLength_ = std::max(offset, storedLength);
}

int Schema::indexOf(std::string_view name) const {
    auto it = byName_.find(upperAscii(name));
    return it == byName_.end() ? -1 : it->second;
}

int Schema::requireIndex(std::string_view name) const {
    int i = indexOf(name);
    if (i < 0) throw DbfError(ErrorCode::InvalidArgument, "Table " + tableName_ + " has no field " + std::string(name));
    return i;
}

void Schema::blank(std::uint8_t *record) const {
    std::memset(record, ' ', static_cast<std::size_t>(recordLength_));
    for (const FieldDef &f : fields_) {
        // The same mark that encode writes for a blank logical; decode reads it as blank through
        // its default case.
        if (f.type == FieldType::Logical) record[f.offset] = '?';
    }
}

Value Schema::decode(const std::uint8_t *record, int index) const {
    const FieldDef &f = field(index);
    const char *p = reinterpret_cast<const char *>(record + f.offset);
    const auto w = static_cast<std::size_t>(f.width);
    switch (f.type) {
    case FieldType::Character: return Value::text(std::string(p, w));
    case FieldType::Numeric:
    case FieldType::Float: {
        std::size_t b = 0, e = w;
        while (b < e && (p[b] == ' ' || p[b] == '\0')) ++b;
        while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0')) --e;
        // from_chars accepts a minus sign but no plus, so the plus is skipped here.
        if (b < e && p[b] == '+') ++b;
        double d = 0;
        if (b == e) return Value::blankOf(ValueType::Number);
        auto [end, ec] = std::from_chars(p + b, p + e, d, std::chars_format::fixed);
        // The whole trimmed text must be used up: "12 5" stops at the space and "1e5" at the e, so
        // both read as blank.
        if (ec != std::errc() || end != p + e)
            return Value::blankOf(ValueType::Number);  // '*' overflow marks and other debris
        return Value::number(d);
    }
    case FieldType::Logical:
        switch (p[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return Value::logical(true);
        case 'F':
        case 'f':
        case 'N':
        case 'n': return Value::logical(false);
        default: return Value::blankOf(ValueType::Logical);
        }
    case FieldType::Date: return Value::date(Date::fromDtos(std::string_view(p, w)));
    }
    return {};
}

namespace {

// formatNumber's text written straight into the field's `width` bytes at `out`, without building
// strings (a writer of many numeric rows spends more on those than on the rest of its record);
// false, with `out` untouched, where formatNumber gives nothing.
bool writeNumber(char *out, double value, int width, int decimals) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!std::isfinite(value) || width <= 0 || decimals < 0 || decimals > 15) return false;
    const double scaled = std::round(value * kPowers[decimals]);
    // Below this bound a double holds every whole number exactly and the cast to long long is
    // safe. The negated test also sends a product that overflowed to infinity this way.
    if (!(std::fabs(scaled) < 9.0e15)) {
        const std::string text = formatNumber(value, width, decimals);
        if (text.empty()) return false;
        // formatNumber pads to the full width, so this fills the field exactly.
        std::memcpy(out, text.data(), text.size());
        return true;
    }
    const auto n = static_cast<long long>(scaled);
    const bool negative = n < 0;
    auto u = static_cast<unsigned long long>(negative ? -n : n);
    // Digits from the right: the point after the decimals, and a digit before it at least.
    char digits[24];
    char *const end = digits + sizeof digits;
    char *d = end;
    // Forces leading zeros: 0.05 with 2 decimals is scaled to 5, and at least 3 digits give
    // "0.05".
    const int least = decimals > 0 ? decimals + 1 : 1;
    for (int count = 0; u > 0 || count < least;) {
        *--d = static_cast<char>('0' + u % 10);
        u /= 10;
        // With 0 decimals count never matches, so no point is written.
        if (++count == decimals) *--d = '.';
    }
    // The sign comes from the rounded number, so -0.004 with 2 decimals gives "0.00" without a
    // minus.
    if (negative) *--d = '-';
    const auto length = static_cast<std::size_t>(end - d);
    // Checked before the field is touched. -1.5 with 2 decimals takes 5 bytes: a width of 8 gets 3
    // leading spaces, a width of 4 is refused.
    if (length > static_cast<std::size_t>(width)) return false;
    std::memset(out, ' ', static_cast<std::size_t>(width) - length);
    std::memcpy(out + (static_cast<std::size_t>(width) - length), d, length);
    return true;
}

}  // namespace

void Schema::encode(std::uint8_t *record, int index, const Value &value) const {
    const FieldDef &f = field(index);
    char *p = reinterpret_cast<char *>(record + f.offset);
    const auto w = static_cast<std::size_t>(f.width);
    // Always throws, so the code after a refused check does not run.
    auto refuse = [&](const std::string &why) {
        throw DbfError(ErrorCode::InvalidValue,
                       "Field " + describe(f) + " of table " + tableName_ + " cannot hold " + why);
    };
    auto requireType = [&](ValueType t) {
        if (value.type() != t) refuse(std::string(typeName(value.type())) + ": it holds " + typeName(t));
    };
    switch (f.type) {
    case FieldType::Character: {
        requireType(ValueType::Text);
        const std::string &s = value.asText();
        // Text that is too long is refused, not cut; shorter text is padded with spaces on the
        // right.
        if (s.size() > w) refuse("a value of " + std::to_string(s.size()) + " bytes");
        std::memcpy(p, s.data(), s.size());
        std::memset(p + s.size(), ' ', w - s.size());
        return;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        requireType(ValueType::Number);
        if (value.isBlank()) {
            std::memset(p, ' ', w);
            return;
        }
        if (!writeNumber(p, value.asNumber(), f.width, f.decimals)) {
            // The shortest text that reads back as the same double, so the message shows the value
            // before rounding to the field's decimals.
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, value.asNumber());
            refuse("the number " + std::string(buf, r.ptr) + ": it is too wide");
        }
        return;
    }
    case FieldType::Logical:
        requireType(ValueType::Logical);
        p[0] = value.isBlank() ? '?' : (value.asLogical() ? 'T' : 'F');
        return;
    case FieldType::Date: {
        requireType(ValueType::Date);
        std::string s = value.asDate().toDtos();
        std::memcpy(p, s.data(), 8);
        return;
    }
    }
}

// Gives the number right-aligned in exactly width characters, or an empty string when it does not
// fit, is not finite or the arguments are out of range.
std::string formatNumber(double value, int width, int decimals) {
    if (!std::isfinite(value) || width <= 0 || decimals < 0 || decimals > 15) return {};
    double scaled = std::round(value * std::pow(10.0, decimals));
    std::string digits;
    bool negative = false;
    if (std::fabs(scaled) < 9.0e15) {
        auto n = static_cast<long long>(scaled);
        negative = n < 0;
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, negative ? -n : n);
        digits.assign(buf, r.ptr);
        if (decimals > 0) {
            // Pads so that a digit stands before the point: "5" with 2 decimals becomes "005",
            // then "0.05".
            if (digits.size() <= static_cast<std::size_t>(decimals))
                digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
            digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
        }
    } else {
        // Formats the unscaled value, as scaling may have overflowed. The largest double has 309
        // digits before the point, so with 15 decimals it still fits.
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals);
        if (r.ec != std::errc()) return {};
        digits.assign(buf, r.ptr);
        negative = value < 0;
    }
    if (negative) digits.insert(0, 1, '-');
    if (digits.size() > static_cast<std::size_t>(width)) return {};
    return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

}  // namespace tarlo::dbf::store
