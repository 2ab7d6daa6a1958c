#pragma once
// `TfmImportDirDlg`: the import folder dialog. The folder edit is read-only (blue text): only
// browsing changes it. What the buttons do is ImportDirDlg's.

#include "export/common/ImportDirDlg.h"
#include "export/common/QtDialogParts.h"

namespace tarlo::exports {

class TfmImportDirDlg : public QtFolderDialog {
public:
    // The logic has been through FormShow.
    explicit TfmImportDirDlg(ImportDirDlg &logic, QWidget *parent = nullptr);

    QLineEdit *edImportDir() const { return folderEdit(); }
    QPushButton *btBrowse() const { return browseButton(); }
};

}  // namespace tarlo::exports
