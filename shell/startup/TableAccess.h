#pragma once
// Reading start-up tables: a table opened for one step and closed again whatever happens, and
// the field values as the lists and settings take them.

#include <functional>
#include <string>
#include <string_view>

#include "core/dbf/Value.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::shell {

// Opens a component for the length of a scope and closes it at the end, also after an error.
// A component that was already open is left open.
class OpenedTable {
public:
    explicit OpenedTable(core::TableComponent &table);
    ~OpenedTable();
    OpenedTable(const OpenedTable &) = delete;
    OpenedTable &operator=(const OpenedTable &) = delete;

    core::TableComponent &operator*() const { return table_; }
    core::TableComponent *operator->() const { return &table_; }

private:
    core::TableComponent &table_;
    bool opened_ = false;
};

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

// dd/MM/yyyy, the one date form the program shows and parses; empty for a blank date.
std::string ukDateText(dbf::Date date);
// A blank date when the text is not a valid dd/MM/yyyy date.
dbf::Date parseUkDate(std::string_view text);

// A number with `decimals` places and a point, whatever the process's locale.
std::string fixedText(double value, int decimals);

} // namespace tarlo::shell
