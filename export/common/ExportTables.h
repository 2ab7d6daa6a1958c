#pragma once
// The tables an export writes: DBF files made field by field in the run folder, encrypted with
// the table password (a second layer under the archive's own encryption, and the only one of the
// anonymised return), filled by copying fields by name from the live tables.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/dbf/store/Table.h"

namespace tarlo::exports {

// Makes an empty table, opened exclusively for the run: encrypted with `password`, plain when it
// is empty. Engine errors go on.
dbf::store::Table createExportTable(const std::string &path, std::vector<dbf::store::FieldDef> fields,
                                   const std::string &password = {});
// How an exporter makes its tables (createExportTable, or a test's that fails on purpose).
using TableMaker = std::function<dbf::store::Table(const std::string &path, std::vector<dbf::store::FieldDef> fields)>;

// One field copied from a source record into an export record.
struct FieldCopy {
    int from = 0;
    int to = 0;
    bool raw = false;  // same type, width and decimals: the stored bytes are copied as they are
};

// The fields both layouts name, in the export's order, except those in `leftOut` (upper case).
std::vector<FieldCopy> copiesByName(const dbf::store::Schema &from, const dbf::store::Schema &to,
                                    const std::set<std::string> &leftOut = {});
// Copies the fields whose `keep` says so (all without one). A value that does not fit its
// export field throws the engine's DbfError.
void copyRecord(const dbf::store::Record &from, dbf::store::Record &to, const std::vector<FieldCopy> &copies,
                const std::function<bool(const FieldCopy &)> &keep = {});

// Field definitions as the export formats give them.
dbf::store::FieldDef textField(std::string name, int width);
dbf::store::FieldDef numberField(std::string name, int width, int decimals = 0);
dbf::store::FieldDef dateField(std::string name);
dbf::store::FieldDef logicalField(std::string name);

}  // namespace tarlo::exports
