#include "pupils/additional/SecondCursor.h"

#include "core/modules/CatalogueSchema.h"
#include "core/modules/TableComponent.h"

namespace tarlo::pupils {

void openBeside(dbf::Cursor &cursor, const core::TableComponent &component, bool readOnly) {
    dbf::CursorOptions options;
    options.password = component.password();
    options.readOnly = readOnly;
    options.commit = core::engineCommit(component.decl());
    options.tags = core::engineTags(component.table());
    options.tableName = component.fileName();
    options.naturalOrder = true;
    cursor.open(component.filePath(), options);
}

}  // namespace tarlo::pupils
