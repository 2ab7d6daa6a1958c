/*
 * Runs an editor's table write under an edit guard and turns a DbfError into a message and a false
 * result.
 */
#include "pupils/additional/EditorWrite.h"

#include "core/dbf/DbfError.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils {

bool writeRecord(ui::UserInterface &ui, dbf::Cursor &table, const std::function<void()> &write, int helpContext) {
    try {
        // Inside the try, so the guard is destroyed before the handler shows its message.
        core::EditGuard guard(table);
        write();
        return true;
    } catch (const dbf::DbfError &e) {
        ui.inform(e.code() == dbf::ErrorCode::Locked ? ui::MessageKind::Warning : ui::MessageKind::Error, e.what(),
                  helpContext);
        return false;
    }
}

}  // namespace tarlo::pupils
