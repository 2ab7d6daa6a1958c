/*
 * Opens the caller's cursor on a component's file in natural order, taking the file name and
 * commit setting from the component; only read-only access is the caller's choice.
 */
#include "pupils/additional/SecondCursor.h"

#include "core/modules/CatalogueSchema.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TableFile.h"

namespace tarlo::pupils {

void openBeside(dbf::Cursor &cursor, const core::TableComponent &component, bool readOnly) {
    core::openTableFile(cursor, component,
                        {.readOnly = readOnly,
                         .commit = core::engineCommit(component.decl()),
                         .tableName = component.fileName(),
                         .naturalOrder = true});
}

}  // namespace tarlo::pupils
