/*
 * Completes a caller's open options from a module before opening a cursor, so the password comes
 * from a component and not from the caller. The component overloads meet in the one that takes a
 * path.
 */
#include "core/modules/TableFile.h"

#include <utility>

#include "core/modules/CatalogueSchema.h"
#include "core/modules/DataModule.h"
#include "core/modules/TableComponent.h"

namespace tarlo::core {

void openTableFile(dbf::Cursor &cursor, const TableComponent &component, dbf::CursorOptions how) {
    openTableFile(cursor, component, component.filePath(), std::move(how));
}

void openTableFile(dbf::Cursor &cursor, const TableComponent &component, const std::string &path,
                   dbf::CursorOptions how) {
    // `how` is a by-value copy, so the caller's options stay untouched; a password or tags set
    // there are overwritten.
    how.password = component.password();
    how.tags = engineTags(component.table());
    cursor.open(path, how);
}

void openModuleFile(dbf::Cursor &cursor, const DataModule &module, const std::string &path, dbf::CursorOptions how) {
    // Every table of a module holds the password the module was given.
    how.password = module.tables().front()->password();
    // Tags stay as the caller gave them, since no component describes this file.
    cursor.open(path, how);
}

}  // namespace tarlo::core
