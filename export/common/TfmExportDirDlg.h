#pragma once
// `TfmExportDirDlg`: the export folder dialog. The folder edit is read-only (blue text): only
// browsing changes it. What the buttons do is ExportDirDlg's.

#include "export/common/ExportDirDlg.h"
#include "platform/qt/QtDialogParts.h"

namespace tarlo::exports {

class TfmExportDirDlg : public qt::QtFolderDialog {
public:
    // The logic has been through FormShow.
    explicit TfmExportDirDlg(ExportDirDlg &logic, QWidget *parent = nullptr);

    QLineEdit *edExportDir() const { return folderEdit(); }
    QPushButton *btBrowse() const { return browseButton(); }
};

}  // namespace tarlo::exports
