#pragma once
// Reading records: every row of a table in turn, and field values as the lists, settings and
// reference loaders take them.

#include <functional>
#include <string>
#include <string_view>

namespace tarlo::dbf {
class Cursor;
class Value;
}

namespace tarlo::core {

// Visits every visible record in natural (table) order.
void forEachRow(dbf::Cursor &table, const std::function<void()> &visit);

// How a logical reads as text: "T"/"F" where a control shows or takes it, "True"/"False" in the
// settings, lookup and audit texts built from the tables.
enum class LogicalText { Letter, Word };

// The one conversion of a field value to text: text without trailing blanks; numbers with
// `decimals` places, rounded half away from zero as the tables store them ("1.50", "17");
// dates dd/MM/yyyy; logicals as `logical` says. A blank value is empty text, except that a
// blank logical reads "False" in the word form (the texts built from the tables expect a word).
std::string valueText(const dbf::Value &value, int decimals, LogicalText logical);

// A field of the current record through valueText with the field's decimals and logical words.
std::string fieldText(const dbf::Cursor &table, std::string_view field);
// Text without its trailing blanks, as a character field holds it.
std::string rightTrimmedText(const dbf::Cursor &table, std::string_view field);
// Text with leading and trailing blanks removed.
std::string trimmedText(const dbf::Cursor &table, std::string_view field);
// 0 when blank.
int integerField(const dbf::Cursor &table, std::string_view field);
bool logicalField(const dbf::Cursor &table, std::string_view field);
// A number field's value; 0 when blank or when the field holds no number.
double numberField(const dbf::Cursor &table, std::string_view field);
// A code (a level code, an index) held in a number field, rounded to the nearest whole; 0 when blank.
int codeField(const dbf::Cursor &table, std::string_view field);
// The cursor is there, open and on one of its records.
bool onRecord(const dbf::Cursor *table);

}  // namespace tarlo::core
