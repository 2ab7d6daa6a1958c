#include "core/base/CursorReading.h"

#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

void forEachRow(dbf::Cursor &table, const std::function<void()> &visit)
{
    table.setOrder("");
    table.first();
    while (!table.eof()) {
        visit();
        table.next();
    }
}

std::string fieldText(const dbf::Cursor &table, std::string_view field)
{
    const int index = table.fieldIndex(field);
    const dbf::Value v = table.field(index);
    switch (v.type()) {
    case dbf::ValueType::Text:
        return trimmedRight(v.asText());
    case dbf::ValueType::Number:
        return v.isBlank() ? std::string() : fixedText(v.asNumber(), table.fields().at(std::size_t(index)).decimals);
    case dbf::ValueType::Logical:
        return v.asLogical() ? "True" : "False";
    case dbf::ValueType::Date:
        return ukDateText(v.asDate());
    }
    return {};
}

std::string trimmedText(const dbf::Cursor &table, std::string_view field)
{
    return trimmed(table.field(field).asText());
}

int integerField(const dbf::Cursor &table, std::string_view field)
{
    return static_cast<int>(table.field(field).asNumber());
}

bool logicalField(const dbf::Cursor &table, std::string_view field) { return table.field(field).asLogical(); }

} // namespace tarlo::core
