#pragma once
// `TfmImportDirDlg`: the import folder dialog. The folder edit is read-only (blue text): only
// browsing changes it. What the buttons do is ImportDirDlg's.

#include "import/returns/ImportDirDlg.h"
#include "platform/qt/QtDialogParts.h"

namespace tarlo::imports::returns {

class TfmImportDirDlg : public qt::QtFolderDialog {
public:
    // The logic has been through FormShow.
    explicit TfmImportDirDlg(ImportDirDlg &logic, QWidget *parent = nullptr);

    QLineEdit *edImportDir() const { return folderEdit(); }
    QPushButton *btBrowse() const { return browseButton(); }
};

}  // namespace tarlo::imports::returns
