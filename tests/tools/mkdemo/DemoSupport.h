/*
 * Holds the helpers the demo tree tests share: one fills in the options for a small tree, the
 * others read a written table into memory as rows keyed by field name. A test passes the same
 * options to the writer and then to the reader, so folder and password agree on both sides. The
 * rows are copies, so they can still be compared once the table is out of scope.
 */
#pragma once
// Small trees made in a test's own folder, and their tables read back through the record store.

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/dbf/store/Table.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tools/tarlo-mkdemo/DemoOptions.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace tarlo::mkdemo {

// Test names as ctest lists them.
inline void PrintTo(InstallType type, std::ostream *os) { *os << typeName(type); }

}  // namespace tarlo::mkdemo

namespace tarlo::mkdemo::test {

using dbf::test::TempDir;

inline DemoOptions smallTree(const std::string &out, InstallType type, int pupils = 30, int historyYears = 2) {
    DemoOptions o;
    o.outDir = out;
    o.type = type;
    o.pupils = pupils;
    o.historyYears = historyYears;
    if (type == InstallType::Vorn) o.las = 4;  // one LA beyond the reference data's Vorn group
    return o;
}

// A table's rows by field name.
struct Rows {
    std::vector<dbf::store::FieldDef> fields;
    std::vector<std::map<std::string, dbf::Value>> rows;

    std::size_t size() const { return rows.size(); }
    // Both lookups are checked: a row past the end or a misspelt field name throws
    // std::out_of_range instead of giving a blank value.
    const dbf::Value &at(std::size_t row, const std::string &field) const { return rows.at(row).at(field); }
    std::string text(std::size_t row, const std::string &field) const {
        std::string s = at(row, field).asText();
        // Drops the blank padding. For an all-blank value find_last_not_of gives npos, and npos +
        // 1 wraps to 0, so the whole string is erased and the result is empty.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    double number(std::size_t row, const std::string &field) const { return at(row, field).asNumber(); }
    bool logical(std::size_t row, const std::string &field) const { return at(row, field).asLogical(); }
};

inline Rows readRows(const std::string &path, const std::string &password) {
    dbf::store::Table t = dbf::store::Table::open(path, {.access = dbf::os::Access::ReadOnly, .password = password});
    Rows out;
    out.fields = t.fields();
    dbf::store::Scanner scan(t);
    // The scanner has no current record until next() has returned true, so record() is read only
    // inside the loop.
    while (scan.next()) {
        std::map<std::string, dbf::Value> row;
        for (int i = 0; i < scan.record().schema().fieldCount(); ++i)
            row[out.fields[static_cast<std::size_t>(i)].name] = scan.record().value(i);
        out.rows.push_back(std::move(row));
    }
    return out;
}

inline Rows readTable(const DemoOptions &o, const std::string &relative) {
    return readRows(o.outDir + "/" + relative, o.password);
}

}  // namespace tarlo::mkdemo::test
