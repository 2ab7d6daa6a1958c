#pragma once
// New files of a data module's tables, written by TableWriter under the module's table password,
// so that code outside the module never handles the password (as TableFile.h opens them):
//
//     const auto staged = core::newTableFile(ctx.dmImport.taInterimBSquared);
//     staged->set(...); staged->append(); ... staged->finish();

#include <memory>
#include <string>

#include "core/modules/TableWriter.h"

namespace tarlo::core {

class DataModule;
class TableComponent;

// A new file of the component's table in place of the file it is bound to.
std::unique_ptr<TableWriter> newTableFile(const TableComponent &component);
// A new file of `table` at `path` under the module's password (a staging file of a layout the
// module's component is bound to only for one import).
std::unique_ptr<TableWriter> newModuleFile(const DataModule &module, const TableDecl &table, const std::string &path);

}  // namespace tarlo::core
