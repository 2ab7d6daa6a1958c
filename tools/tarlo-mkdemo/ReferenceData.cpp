/*
 * Turns a folder of CSV files into typed tables. ReferenceData::load sorts the paths and hands
 * each file to readTable, which finds the catalogue declaration by file stem, splits the text with
 * parseCsv, checks the header and converts each cell through typed. Rows hold values in catalogue
 * field order, so the accessors resolve a field name to a position and read that column. A file
 * that does not fit its declaration stops the whole load with a ReferenceError, so no partly
 * loaded set reaches a caller.
 */
#include "tools/tarlo-mkdemo/ReferenceData.h"
#include "core/base/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarlo::mkdemo {

namespace {

namespace fs = std::filesystem;
using dbf::FieldType;
using dbf::Value;
using dbf::ValueType;

// Gives the value type a blank cell must carry, so that an empty number stays a blank Number and
// not a blank Text.
ValueType valueTypeOf(FieldType t) {
    switch (t) {
    case FieldType::Character: return ValueType::Text;
    case FieldType::Numeric:
    case FieldType::Float: return ValueType::Number;
    case FieldType::Logical: return ValueType::Logical;
    case FieldType::Date: return ValueType::Date;
    }
    return ValueType::Text;
}

// Converts one cell by its field's type or throws, with where giving file and row for the message.
// Nothing is trimmed or repaired: a number with a leading space is refused.
Value typed(const core::FieldDecl &field, const std::string &cell, const std::string &where) {
    auto fault = [&](const std::string &what) {
        return ReferenceError(where + ": field " + std::string(field.name) + ": " + what + " \"" + cell + "\"");
    };
    // Text is settled before the empty check below, so an empty Character cell becomes an empty
    // text value, not a blankOf value. The width limit counts bytes, so a two-byte UTF-8 letter
    // uses two.
    if (field.type == FieldType::Character) {
        if (static_cast<int>(cell.size()) > field.width)
            throw fault("text wider than " + std::to_string(field.width) + " bytes");
        return Value::text(cell);
    }
    if (cell.empty()) return Value::blankOf(valueTypeOf(field.type));
    switch (field.type) {
    case FieldType::Numeric:
    case FieldType::Float: {
        double d = 0;
        const char *end = cell.data() + cell.size();
        // from_chars ignores the locale, so the decimal sign is a point on every machine. The
        // fixed format leaves exponents unread: in "1e5" parsing stops at the e, p differs from
        // end and the cell is refused, while "12.50" gives 12.5.
        auto [p, ec] = std::from_chars(cell.data(), end, d, std::chars_format::fixed);
        if (ec != std::errc() || p != end) throw fault("not a plain decimal number");
        return Value::number(d);
    }
    case FieldType::Logical:
        if (cell == "T" || cell == "F") return Value::logical(cell == "T");
        throw fault("a logical must be T or F");
    case FieldType::Date: {
        int y = 0, m = 0, d = 0;
        // The length and both hyphens are checked first, which keeps the fixed offsets 0, 5 and 8
        // inside the cell.
        if (cell.size() == 10 && cell[4] == '-' && cell[7] == '-' &&
            std::from_chars(cell.data(), cell.data() + 4, y).ec == std::errc() &&
            std::from_chars(cell.data() + 5, cell.data() + 7, m).ec == std::errc() &&
            std::from_chars(cell.data() + 8, cell.data() + 10, d).ec == std::errc()) {
            dbf::Date date = dbf::Date::fromYmd(y, m, d);
            // A date that fromYmd returns as blank falls through to the same fault as a badly
            // shaped one, instead of being stored as an empty date.
            if (!date.isBlank()) return Value::date(date);
        }
        throw fault("a date must be YYYY-MM-DD");
    }
    case FieldType::Character: break;
    }
    return Value();
}

// Reads one CSV against the table its stem names: Foo.csv needs a catalogue entry for Foo.dbf.
// Tables kept per year are refused.
ReferenceTable readTable(const fs::path &csv) {
    const std::string stem = csv.stem().string();
    const core::TableDecl *table = core::findTableByFile(stem + ".dbf");
    if (!table || table->perYear())
        throw ReferenceError(csv.string() + ": no table of the catalogue is named " + stem + ".dbf");

    // Binary mode passes line ends on unchanged; parseCsv deals with CR, LF and CRLF itself.
    std::ifstream in(csv, std::ios::binary);
    if (!in) throw ReferenceError(csv.string() + ": cannot be read");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::vector<std::vector<std::string>> lines = parseCsv(buffer.str());
    if (lines.empty()) throw ReferenceError(csv.string() + ": no header row");

    const std::vector<std::string> &header = lines.front();
    if (header.size() != table->fields.size())
        throw ReferenceError(csv.string() + ": the header has " + std::to_string(header.size()) +
                             " fields, the table " + std::to_string(table->fields.size()));
    // Names must match in order as well as in spelling, because cells are typed and later looked
    // up by position; two swapped columns would otherwise land under each other's names.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] != table->fields[i].name)
            throw ReferenceError(csv.string() + ": header field " + std::to_string(i + 1) + " is " + header[i] +
                                 ", the table's is " + std::string(table->fields[i].name));

    ReferenceTable out;
    out.table = table;
    out.csvPath = csv.string();
    for (std::size_t line = 1; line < lines.size(); ++line) {
        // Counts parsed rows from 1 with the header included, so the first data row is reported as
        // 2.
        const std::string where = csv.string() + ":" + std::to_string(line + 1);
        if (lines[line].size() != header.size())
            throw ReferenceError(where + ": " + std::to_string(lines[line].size()) + " cells, expected " +
                                 std::to_string(header.size()));
        std::vector<Value> row;
        row.reserve(header.size());
        for (std::size_t i = 0; i < header.size(); ++i) row.push_back(typed(table->fields[i], lines[line][i], where));
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace

// One pass with two flags: quoted while inside quotes, cellStarted once the cell has a character
// or an opening quote. The line a,"b""c" gives the cells a and b"c. An empty line gives a row of
// one empty cell.
std::vector<std::vector<std::string>> parseCsv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false, cellStarted = false;
    auto endCell = [&] {
        row.push_back(std::move(cell));
        // A moved-from string has no guaranteed content, so it is cleared before the next cell is
        // collected.
        cell.clear();
        cellStarted = false;
    };
    auto endRow = [&] {
        endCell();
        rows.push_back(std::move(row));
        row.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the single one, or the first of the pair
            // would close the cell.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"' && !cellStarted) {
            quoted = cellStarted = true;
        } else if (c == ',') {
            endCell();
        } else if (c == '\r' || c == '\n') {
            // Steps over the LF of a CRLF, which would otherwise end a second, empty row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    // Keeps a last row that has no line end. The cellStarted test catches a final "" cell, which
    // leaves both cell and row empty; after a normal line end all three are clear and no extra row
    // appears.
    if (cellStarted || !cell.empty() || !row.empty()) endRow();
    return rows;
}

int ReferenceTable::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < table->fields.size(); ++i)
        if (table->fields[i].name == name) return static_cast<int>(i);
    throw ReferenceError(csvPath + ": no field " + std::string(name));
}

// Rows count from 0 without the header. A row out of range throws std::out_of_range from at, not
// ReferenceError. Each call searches the field names again.
const Value &ReferenceTable::cell(std::size_t row, std::string_view field) const {
    return rows.at(row).at(static_cast<std::size_t>(fieldIndex(field)));
}

std::string ReferenceTable::text(std::size_t row, std::string_view field) const {
    return core::trimmedRight(cell(row, field).asText());
}

double ReferenceTable::number(std::size_t row, std::string_view field) const { return cell(row, field).asNumber(); }

bool ReferenceTable::logical(std::size_t row, std::string_view field) const { return cell(row, field).asLogical(); }

ReferenceData ReferenceData::load(const std::string &folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw ReferenceError("The reference data folder " + folder + " does not exist");
    std::vector<fs::path> files;
    for (const fs::directory_entry &e : fs::directory_iterator(folder))
        if (e.is_regular_file() && core::equalsAsciiNoCase(e.path().extension().string(), ".csv"))
            files.push_back(e.path());
    // Directory order is unspecified; sorting fixes the order of tables() and which faulty file is
    // reported first.
    std::sort(files.begin(), files.end());

    ReferenceData data;
    for (const fs::path &f : files) data.tables_.push_back(readTable(f));

    // Checked only after every file is read, since find searches the loaded tables. Tables outside
    // these modules may be present but are not demanded.
    for (const core::TableDecl &t : core::allTables()) {
        const bool shipped = t.module == core::DataModuleId::Lookup || t.module == core::DataModuleId::Comparative ||
                             t.fileName == "ExternalData.dbf";
        if (shipped && !data.find(t.fileName))
            throw ReferenceError("The reference data folder " + folder + " has no file for " + std::string(t.fileName));
    }
    return data;
}

// The pointer refers into tables_, so it is valid only while that vector's elements live.
const ReferenceTable *ReferenceData::find(std::string_view dbfFileName) const {
    for (const ReferenceTable &t : tables_)
        if (core::equalsAsciiNoCase(t.table->fileName, dbfFileName)) return &t;
    return nullptr;
}

const ReferenceTable &ReferenceData::require(std::string_view dbfFileName) const {
    if (const ReferenceTable *t = find(dbfFileName)) return *t;
    throw ReferenceError("No reference data for " + std::string(dbfFileName));
}

}  // namespace tarlo::mkdemo
