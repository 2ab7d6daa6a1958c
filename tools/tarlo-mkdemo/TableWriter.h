#pragma once
// Writes one table of the catalogue: the DBF file row by row through the record store, opened
// exclusively, then its structural index built in one pass from the catalogue's tags.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/store/Table.h"

namespace tarlo::mkdemo {

// The catalogue's declarations in the engine's terms.
std::vector<dbf::FieldDef> engineFields(const core::TableDecl &table);
std::vector<dbf::TagDef> engineTags(const core::TableDecl &table);

class TableWriter {
public:
    // Replaces the file and any index beside it. Logical fields of each new row start false.
    TableWriter(const core::TableDecl &table, const std::string &path, const std::string &password);
    ~TableWriter();
    TableWriter(const TableWriter &) = delete;
    TableWriter &operator=(const TableWriter &) = delete;

    void set(std::string_view field, const dbf::Value &value);
    void text(std::string_view field, const std::string &value) { set(field, dbf::Value::text(value)); }
    void number(std::string_view field, double value) { set(field, dbf::Value::number(value)); }
    void logical(std::string_view field, bool value) { set(field, dbf::Value::logical(value)); }
    void date(std::string_view field, dbf::Date value) { set(field, dbf::Value::date(value)); }
    // Every field in catalogue order.
    void setAll(const std::vector<dbf::Value> &values);
    // Adds the row being filled and starts the next.
    void append();
    // Closes the table and builds its index; the writer is spent.
    void finish();

    std::uint32_t rows() const { return rows_; }

private:
    void startRow();

    const core::TableDecl &table_;
    std::string path_, password_;
    std::optional<dbf::store::Table> file_;
    std::optional<dbf::store::Record> row_;
    std::uint32_t rows_ = 0;
};

}  // namespace tarlo::mkdemo
