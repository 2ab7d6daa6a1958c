/*
 * Creates a DBF file from a catalogue declaration, fills it one buffered row at a time and indexes
 * it at the end. The constructor opens the file and prepares the first row; set and setAll change
 * that row, and append stores it and prepares another. finish must come last: it closes the file,
 * then reopens it through a cursor to build the index. The table declaration is held by reference
 * and must outlive the writer.
 */
#include "tools/tarlo-mkdemo/TableWriter.h"

#include <filesystem>

namespace tarlo::mkdemo {

namespace fs = std::filesystem;
using dbf::FieldType;

std::vector<dbf::FieldDef> engineFields(const core::TableDecl &table)
{
    std::vector<dbf::FieldDef> out;
    out.reserve(table.fields.size());
    for (const core::FieldDecl &f : table.fields)
        out.push_back({std::string(f.name), f.type, f.width, f.decimals});
    return out;
}

std::vector<dbf::TagDef> engineTags(const core::TableDecl &table)
{
    std::vector<dbf::TagDef> out;
    out.reserve(table.tags.size());
    for (const core::TagDecl &t : table.tags)
        out.push_back({std::string(t.name), std::string(t.expression), std::string(t.forCondition),
                       t.caseInsensitive, t.unique, t.descending});
    return out;
}

TableWriter::TableWriter(const core::TableDecl &table, const std::string &path, const std::string &password)
    : table_(table), path_(path), password_(password)
{
    // The index name follows the case of the extension: X.DBF pairs with X.NSX, any other with
    // .nsx. A leftover index must go, since finish relies on there being none.
    const fs::path nsx = fs::path(path).replace_extension(fs::path(path).extension() == ".DBF" ? ".NSX" : ".nsx");
    std::error_code ec;
    fs::remove(nsx, ec);
    dbf::store::OpenOptions options;
    options.mode = dbf::store::OpenMode::Exclusive;
    options.password = password;
    options.commit = dbf::store::CommitLevel::None;
    file_.emplace(dbf::store::Table::create(path, engineFields(table), options));
    startRow();
}

TableWriter::~TableWriter() = default;

void TableWriter::startRow()
{
    row_.emplace(file_->newRecord());
    for (int i = 0; i < row_->schema().fieldCount(); ++i)
        if (row_->schema().field(i).type == FieldType::Logical)
            row_->setValue(i, dbf::Value::logical(false));
}

void TableWriter::set(std::string_view field, const dbf::Value &value) { row_->setValue(field, value); }

// Matches values to fields by position; a shorter list leaves the remaining fields as startRow set
// them.
void TableWriter::setAll(const std::vector<dbf::Value> &values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        row_->setValue(static_cast<int>(i), values[i]);
}

void TableWriter::append()
{
    file_->append(*row_);
    ++rows_;
    startRow();
}

void TableWriter::finish()
{
    // The record and the store table are released before the exclusive reopen below. Both
    // optionals stay empty afterwards, so set and append must not be called again.
    row_.reset();
    file_->close();
    file_.reset();
    if (table_.tags.empty())
        return;
    // With no index beside it, an exclusive open builds the structural index from the tags.
    dbf::Cursor cursor;
    dbf::CursorOptions options;
    options.mode = dbf::OpenMode::Exclusive;
    options.password = password_;
    options.tableName = std::string(table_.fileName);
    options.tags = engineTags(table_);
    cursor.open(path_, options);
    cursor.close();
}

}  // namespace tarlo::mkdemo
