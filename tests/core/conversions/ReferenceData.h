/*
 * Turns the reference CSV files into rows keyed by column name, and writes such rows into a new
 * DBF table laid out as the catalogue declares. A test can pass rows straight from the reader to
 * the writer or build them by hand, since both use the same row type. Values stay text until the
 * writer converts them by the declared field type. A file that cannot be opened or a table unknown
 * to the catalogue throws, so a test stops there instead of running on empty data.
 */
#pragma once
// The shipped reference tables (data/reference/*.csv) for the conversion tests: read as rows of
// named texts, and written to a real DBF table by the engine.

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"
#include "TarloTestPaths.h"
#include "core/modules/CatalogueSchema.h"

namespace tarlo::core::test {

using CsvRow = std::map<std::string, std::string>;

// RFC 4180: quoted fields with doubled quotes, CRLF line ends.
inline std::vector<CsvRow> readReferenceCsv(const std::string &name) {
    // Binary mode hands the line ends to the parser unchanged. It ends records at the line feed
    // and drops carriage returns outside quotes.
    std::ifstream in(std::string(TARLO_SOURCE_DIR) + "/data/reference/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    // Starts with one empty record so that back() is valid from the first character on.
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, or the first of the pair
            // would end the field. The text "a""b" gives a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            records.back().push_back(field);
            field.clear();
            records.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    // Stores the last field of a file that doesn't end in a line feed.
    if (!field.empty() || !records.back().empty()) records.back().push_back(field);
    // A final line feed has already opened another record, which is still empty and would
    // otherwise become a row without columns.
    if (records.back().empty()) records.pop_back();

    std::vector<CsvRow> rows;
    const auto &header = records.front();
    for (std::size_t r = 1; r < records.size(); ++r) {
        CsvRow row;
        // A record shorter than the header leaves the remaining names out of its row, and fields
        // beyond the header are dropped.
        for (std::size_t f = 0; f < header.size() && f < records[r].size(); ++f) row[header[f]] = records[r][f];
        rows.push_back(std::move(row));
    }
    return rows;
}

inline const TableDecl &declOf(std::string_view fileName) {
    const TableDecl *decl = findTableByFile(fileName);
    if (!decl) throw std::runtime_error("no catalogue table " + std::string(fileName));
    return *decl;
}

// Creates `path` with the catalogue's layout of `fileName` and the rows given as CSV texts.
inline void writeTable(const std::string &path, std::string_view fileName, const std::vector<CsvRow> &rows) {
    const TableDecl &decl = declOf(fileName);
    dbf::Cursor::create(path, engineFields(decl), engineTags(decl));
    dbf::Cursor c;
    c.open(path);
    for (const CsvRow &row : rows) {
        c.append();
        for (const auto &[name, value] : row) {
            const FieldDecl *f = decl.field(name);
            // Columns the catalogue doesn't declare and empty texts are skipped, so the field
            // keeps what append gave it.
            if (!f || value.empty()) continue;
            switch (f->type) {
            case dbf::FieldType::Character: c.setField(name, dbf::Value::text(value)); break;
            case dbf::FieldType::Numeric:
            case dbf::FieldType::Float: c.setField(name, dbf::Value::number(std::stod(value))); break;
            // Only "T" counts as true; any other text that isn't empty is stored as false.
            case dbf::FieldType::Logical: c.setField(name, dbf::Value::logical(value == "T")); break;
            case dbf::FieldType::Date: break;
            }
        }
        c.post();
    }
    c.close();
}

}  // namespace tarlo::core::test
