/*
 * Walks tables and turns field values into text and numbers. The text readers differ in what they
 * trim, and fieldText alone goes through valueText, which formats by the field's type. Readers
 * work on the cursor's current record and do not move it.
 */
#include "core/base/CursorReading.h"

#include <algorithm>
#include <cmath>

#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/dbf/Value.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/store/Schema.h"

namespace tarlo::core {

// Leaves the table at its end with the order changed; `visit` must not move the cursor, or rows
// are skipped or repeated.
void forEachRow(dbf::Cursor &table, const std::function<void()> &visit) {
    table.setOrder("");
    table.first();
    while (!table.eof()) {
        visit();
        table.next();
    }
}

std::string valueText(const dbf::Value &value, int decimals, LogicalText logical) {
    // Stands before the blank test so that a blank logical gives "False" instead of empty text.
    if (value.type() == dbf::ValueType::Logical && logical == LogicalText::Word)
        return value.asLogical() ? "True" : "False";
    if (value.isBlank()) return {};
    switch (value.type()) {
    case dbf::ValueType::Text: return trimmedRight(value.asText());
    case dbf::ValueType::Number:
        // Formatted 40 wide, then trimmed: 1.5 with 2 decimals gives "1.50".
        return trimmed(dbf::store::formatNumber(value.asNumber(), 40, std::clamp(decimals, 0, 15)));
    case dbf::ValueType::Logical: return value.asLogical() ? "T" : "F";
    case dbf::ValueType::Date: return ukDateText(value.asDate());
    }
    return {};
}

std::string fieldText(const dbf::Cursor &table, std::string_view field) {
    const int index = table.fieldIndex(field);
    return valueText(table.field(index), table.fields().at(std::size_t(index)).decimals, LogicalText::Word);
}

std::string rightTrimmedText(const dbf::Cursor &table, std::string_view field) {
    return trimmedRight(table.field(field).asText());
}

std::string trimmedText(const dbf::Cursor &table, std::string_view field) {
    return trimmed(table.field(field).asText());
}

int integerField(const dbf::Cursor &table, std::string_view field) {
    return static_cast<int>(table.field(field).asNumber());
}

bool logicalField(const dbf::Cursor &table, std::string_view field) { return table.field(field).asLogical(); }

double numberField(const dbf::Cursor &table, std::string_view field) {
    const dbf::Value v = table.field(field);
    return v.type() == dbf::ValueType::Number && !v.isBlank() ? v.asNumber() : 0.0;
}

int codeField(const dbf::Cursor &table, std::string_view field) {
    // Rounds where integerField truncates: 2.9999 gives 3 here and 2 there.
    return static_cast<int>(std::lround(numberField(table, field)));
}

bool onRecord(const dbf::Cursor *table) {
    return table && table->isOpen() && !table->isEmpty() && table->recno() != 0;
}

}  // namespace tarlo::core
