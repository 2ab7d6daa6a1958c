#include "core/components/binding/FieldText.h"

#include <charconv>
#include <cstdio>

#include "core/base/CursorReading.h"
#include "core/base/Dates.h"
#include "core/base/Text.h"

namespace tarlo::components {

using dbf::FieldType;
using dbf::Value;
using dbf::ValueType;

namespace {

bool isNumeric(FieldType t) { return t == FieldType::Numeric || t == FieldType::Float; }

}  // namespace

std::string fieldDisplayText(const Value &value, const dbf::store::FieldDef &field) {
    return core::valueText(value, isNumeric(field.type) ? field.decimals : 0, core::LogicalText::Letter);
}

std::optional<Value> fieldValueFromText(std::string_view text, const dbf::store::FieldDef &field) {
    switch (field.type) {
    case FieldType::Character:
        if (field.width > 0 && core::trimmedRight(text).size() > static_cast<std::size_t>(field.width))
            return std::nullopt;
        return Value::text(std::string(text));
    case FieldType::Numeric:
    case FieldType::Float: {
        const std::string t = core::trimmed(text);
        if (t.empty()) return Value::blankOf(ValueType::Number);
        double v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
        return Value::number(v);
    }
    case FieldType::Date: {
        const std::string t = core::trimmed(text);
        if (t.empty()) return Value::date(dbf::Date{});
        const dbf::Date date = core::parseDayMonthYear(t);
        if (date.isBlank()) return std::nullopt;
        return Value::date(date);
    }
    case FieldType::Logical: {
        const std::string t = core::trimmed(text);
        if (t.empty()) return Value::blankOf(ValueType::Logical);
        if (t.size() == 1) {
            const char c = t[0];
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return Value::logical(true);
            if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return Value::logical(false);
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

}  // namespace tarlo::components
