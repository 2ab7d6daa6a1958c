#pragma once
// `TfmBackup`: the folder to back up to, whether to include the evidence files, OK and Cancel;
// what they do is Backup's.

#include <QDialog>

#include "backup/Backup.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tarlo::backup {

class TfmBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfmBackup(Backup &logic, QWidget *parent = nullptr);

    QLineEdit *edBackupDir() const { return edBackupDir_; }
    QCheckBox *cbBackupEvidence() const { return cbBackupEvidence_; }
    QPushButton *bbOK() const { return bbOK_; }
    QPushButton *btBrowse() const { return btBrowse_; }

    void accept() override;

private:
    void refresh();

    Backup &logic_;
    QLineEdit *edBackupDir_ = nullptr;
    QCheckBox *cbBackupEvidence_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    QPushButton *btBrowse_ = nullptr;
};

}  // namespace tarlo::backup
