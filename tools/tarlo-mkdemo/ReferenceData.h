#pragma once
// The reference tables as the repository keeps them: data/reference/*.csv, one file per table
// (format in data/README.md), read and typed against the table catalogue.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/Value.h"

namespace tarlo::mkdemo {

// A reference file that cannot be read or does not fit its table; the message names the file
// and, where there is one, the line.
class ReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReferenceTable {
    const core::TableDecl *table = nullptr;
    std::string csvPath;
    // Cells in catalogue field order, typed by the field; blank where the file has none.
    std::vector<std::vector<dbf::Value>> rows;

    int fieldIndex(std::string_view name) const;  // throws ReferenceError when unknown
    const dbf::Value &cell(std::size_t row, std::string_view field) const;
    std::string text(std::size_t row, std::string_view field) const;  // without trailing blanks
    double number(std::size_t row, std::string_view field) const;
    bool logical(std::size_t row, std::string_view field) const;
};

class ReferenceData {
public:
    // Every *.csv of the folder. The tables of the Lookup and Comparative modules and
    // ExternalData.dbf must all be there.
    static ReferenceData load(const std::string &folder);

    const std::vector<ReferenceTable> &tables() const { return tables_; }
    // By DBF file name, ignoring case; null when the folder has no file for it.
    const ReferenceTable *find(std::string_view dbfFileName) const;
    const ReferenceTable &require(std::string_view dbfFileName) const;

private:
    std::vector<ReferenceTable> tables_;
};

// RFC 4180: quoted cells may hold commas, quotes ("") and line breaks; CRLF or LF ends a row.
std::vector<std::vector<std::string>> parseCsv(std::string_view text);

}  // namespace tarlo::mkdemo
