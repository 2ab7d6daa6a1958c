#pragma once
// Cursors of their own on the files a data module holds, opened as the module opens its tables, so
// that code outside the module never handles the table password:
//
//     dbf::Cursor c;
//     core::openTableFile(c, pd.taMinus(0), path, {.mode = dbf::OpenMode::Exclusive});
//
// `how` gives the mode, read-only use, order and commit level; the password (and, for a file of a
// component's table, the catalogue's tags, which rebuild a missing index on a writable open) come
// from the module.

#include <string>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

class DataModule;
class TableComponent;

// The file the component is bound to.
void openTableFile(dbf::Cursor &cursor, const TableComponent &component, dbf::CursorOptions how = {});
// Another file of the component's table (another year's table of a per-year family).
void openTableFile(dbf::Cursor &cursor, const TableComponent &component, const std::string &path,
                   dbf::CursorOptions how = {});
// A file under the installation's table password that is none of the module's tables (a data
// return's staged tables): the password only.
void openModuleFile(dbf::Cursor &cursor, const DataModule &module, const std::string &path,
                    dbf::CursorOptions how = {});

}  // namespace tarlo::core
