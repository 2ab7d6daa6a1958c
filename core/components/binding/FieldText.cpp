/*
 * Turns field values into display text, and typed text back into values of the field's type.
 * fieldValueFromText() parses by type; for character fields it relies on fieldTextRefusal(), which
 * measures characters first and bytes second. An empty optional means refused text, which is
 * distinct from a blank value; callers get the wording by passing the same text and limit to
 * fieldTextRefusal().
 */
#include "core/components/binding/FieldText.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "core/base/CursorReading.h"
#include "core/base/Dates.h"
#include "core/base/Text.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/base/UnicodeCompose.h"

namespace tarlo::components {

using dbf::FieldType;
using dbf::Value;
using dbf::ValueType;

namespace {

bool isNumeric(FieldType t) { return t == FieldType::Numeric || t == FieldType::Float; }

// What the user typed, quoted in a message: a long text only by its beginning.
std::string quotedTyped(std::string_view text) {
    constexpr std::size_t kShown = 40;
    // The sizes compared below are in bytes; they differ only when something was cut, and then
    // dots precede the closing quote.
    const std::string shown = core::cutCharacters(text, kShown);
    return "'" + shown + (shown.size() < text.size() ? "...'" : "'");
}

}  // namespace

std::string fieldDisplayText(const Value &value, const dbf::store::FieldDef &field) {
    // The decimals are passed on for Numeric and Float only; other types get 0.
    return core::valueText(value, isNumeric(field.type) ? field.decimals : 0, core::LogicalText::Letter);
}

int fieldCharacterLimit(const dbf::Cursor &cursor, const dbf::store::FieldDef &field) {
    if (field.type != FieldType::Character || !cursor.isOpen()) return field.width;
    // The declaration is looked up by the bare file name, so the folder the table lies in does not
    // matter.
    const std::string file = std::filesystem::path(cursor.path()).filename().string();
    const core::TableDecl *table = core::findTableByFile(file);
    // 0 stands for an undeclared table or a field without a declared width; the width in the file
    // is then the limit.
    const int declared = table ? table->characterWidth(core::upperAscii(field.name)) : 0;
    return declared > 0 ? declared : field.width;
}

// Both limits must hold. With width 10 and characters 0, "ŁÓDŹ-ŁÓDŹ" passes the first test with 9
// characters but fails the second, as it takes 15 bytes.
std::string fieldTextRefusal(std::string_view text, const dbf::store::FieldDef &field, int characters) {
    if (field.type != FieldType::Character || field.width <= 0) return {};
    // Trailing blanks count towards neither limit.
    const std::string kept = core::trimmedRight(text);
    const std::size_t limit = static_cast<std::size_t>(characters > 0 ? characters : field.width);
    const std::size_t count = core::characterCount(kept);
    if (count > limit)
        return field.name + " holds at most " + std::to_string(limit) + " characters; " + quotedTyped(kept) +
               " has " + std::to_string(count) + ".";
    // A field of codes counts bytes: letters outside plain ASCII take two to four.
    if (kept.size() > static_cast<std::size_t>(field.width))
        return field.name + " holds at most " + std::to_string(field.width) + " bytes of text; " + quotedTyped(kept) +
               " takes " + std::to_string(kept.size()) + " (a letter outside A to Z takes two to four).";
    return {};
}

std::optional<Value> fieldValueFromText(std::string_view text, const dbf::store::FieldDef &field, int characters) {
    switch (field.type) {
    case FieldType::Character: {
        // Typed or pasted text is stored composed, as every border of the suite stores it.
        const std::string composed = core::composedText(text);
        // Measured after composing, since the form stored is the one that has to fit: an "o" with
        // a separate accent takes 3 bytes, "ó" takes 2.
        if (!fieldTextRefusal(composed, field, characters).empty()) return std::nullopt;
        return Value::text(composed);
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        const std::string t = core::trimmed(text);
        if (t.empty()) return Value::blankOf(ValueType::Number);
        double v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole text must be a number. For "12,5" the parse stops at the comma with 12 read,
        // and the text is refused rather than stored as 12.
        if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
        return Value::number(v);
    }
    case FieldType::Date: {
        const std::string t = core::trimmed(text);
        if (t.empty()) return Value::date(dbf::Date{});
        const dbf::Date date = core::parseDayMonthYear(t);
        // Empty text has returned already, so a blank date here means that the text could not be
        // read as one.
        if (date.isBlank()) return std::nullopt;
        return Value::date(date);
    }
    case FieldType::Logical: {
        const std::string t = core::trimmed(text);
        if (t.empty()) return Value::blankOf(ValueType::Logical);
        // Single letters only: "y" is true, while "yes" falls through and is refused.
        if (t.size() == 1) {
            const char c = t[0];
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return Value::logical(true);
            if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return Value::logical(false);
        }
        return std::nullopt;
    }
    }
    // Reached only for a field type that has no case above; its text is refused.
    return std::nullopt;
}

}  // namespace tarlo::components
