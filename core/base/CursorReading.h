#pragma once
// Reading records: every row of a table in turn, and field values as the lists, settings and
// reference loaders take them.

#include <functional>
#include <string>
#include <string_view>

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {

// Visits every visible record in natural (table) order.
void forEachRow(dbf::Cursor &table, const std::function<void()> &visit);

// A field as its text form gives it: text without trailing blanks, numbers with the field's
// decimals ("1.50", "17"; empty when blank), logicals "True"/"False", dates dd/MM/yyyy.
std::string fieldText(const dbf::Cursor &table, std::string_view field);
// Text with leading and trailing blanks removed.
std::string trimmedText(const dbf::Cursor &table, std::string_view field);
// 0 when blank.
int integerField(const dbf::Cursor &table, std::string_view field);
bool logicalField(const dbf::Cursor &table, std::string_view field);

} // namespace tarlo::core
