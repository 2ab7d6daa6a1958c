/*
 * Wraps the export folder window in a callable: each call asks `parent` afresh for its window and
 * waits until the dialog closes.
 */
#include "export/common/ExportDirDialog.h"

#include "export/common/TfmExportDirDlg.h"

namespace tarlo::exports {

std::function<bool(ExportDirDlg &)> exportDirDialog(std::function<QWidget *()> parent) {
    return [parent = std::move(parent)](ExportDirDlg &logic) {
        TfmExportDirDlg dialog(logic, parent ? parent() : nullptr);
        return dialog.exec() == QDialog::Accepted;
    };
}

}  // namespace tarlo::exports
