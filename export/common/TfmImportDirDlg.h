#pragma once
// `TfmImportDirDlg`: the import folder dialog. The folder edit is read-only (blue text): only the
// browse button fills it. What the buttons do is ImportDirDlg's.

#include <QDialog>

#include "export/common/ImportDirDlg.h"

class QLineEdit;
class QPushButton;

namespace tarlo::exports {

class TfmImportDirDlg : public QDialog {
    Q_OBJECT
public:
    // The logic has been through FormShow.
    explicit TfmImportDirDlg(ImportDirDlg &logic, QWidget *parent = nullptr);

    QLineEdit *edImportDir() const { return edit_; }
    QPushButton *btBrowse() const { return browse_; }
    void accept() override;

private:
    ImportDirDlg &logic_;
    QLineEdit *edit_ = nullptr;
    QPushButton *browse_ = nullptr;
};

}  // namespace tarlo::exports
