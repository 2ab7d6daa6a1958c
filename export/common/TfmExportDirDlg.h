#pragma once
// `TfmExportDirDlg`: the export folder dialog. The folder edit is read-only (blue text): only
// browsing changes it. What the buttons do is ExportDirDlg's.

#include <QDialog>

#include "export/common/ExportDirDlg.h"

class QLineEdit;
class QPushButton;

namespace tarlo::exports {

class TfmExportDirDlg : public QDialog {
    Q_OBJECT
public:
    // The logic has been through FormShow.
    explicit TfmExportDirDlg(ExportDirDlg &logic, QWidget *parent = nullptr);

    QLineEdit *edExportDir() const { return edit_; }
    QPushButton *btBrowse() const { return browse_; }
    void accept() override;

private:
    ExportDirDlg &logic_;
    QLineEdit *edit_ = nullptr;
    QPushButton *browse_ = nullptr;
};

}  // namespace tarlo::exports
