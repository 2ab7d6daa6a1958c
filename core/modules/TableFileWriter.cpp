#include "core/modules/TableFileWriter.h"

#include "core/modules/DataModule.h"
#include "core/modules/TableComponent.h"

namespace tarlo::core {

std::unique_ptr<TableWriter> newTableFile(const TableComponent &component) {
    return std::make_unique<TableWriter>(component.table(), component.filePath(), component.password());
}

std::unique_ptr<TableWriter> newModuleFile(const DataModule &module, const TableDecl &table, const std::string &path) {
    // Every table of a module holds the password the module was given.
    return std::make_unique<TableWriter>(table, path, module.tables().front()->password());
}

}  // namespace tarlo::core
