#pragma once
// `TfmImpExpGuestData`: the folder of guest data files, the files there (import), and what the
// selected one is; what the controls do is ImpExpGuestData's.

#include <QDialog>

#include "backup/ImpExpGuestData.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace tarlo::backup {

class FolderFileList;

class TfmImpExpGuestData : public QDialog {
    Q_OBJECT
public:
    // The logic has been through FormCreate and FormShow.
    explicit TfmImpExpGuestData(ImpExpGuestData &logic, QWidget *parent = nullptr);

    QListView *FileListBox1() const { return list_; }
    QPushButton *bbOK() const { return bbOK_; }
    void selectFile(const QString &name);

    void accept() override;

private:
    void sync();

    ImpExpGuestData &logic_;
    QLineEdit *edCopyDir_ = nullptr;
    QGroupBox *listBox_ = nullptr;
    QGroupBox *selectedBox_ = nullptr;
    FolderFileList *files_ = nullptr;
    QListView *list_ = nullptr;
    QLabel *lblDirectory_ = nullptr;
    QLabel *lblFileName_ = nullptr;
    QLabel *lblDate_ = nullptr;
    QPushButton *bbOK_ = nullptr;
};

}  // namespace tarlo::backup
