#pragma once
// `TfmRestorebackup`: the backup type and category filter, the restore points of the chosen
// folder, and what the selected one holds; what the controls do is RestoreBackup's.

#include <vector>

#include <QDialog>

#include "backup/RestoreBackup.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace tarlo::backup {

class FolderFileList;

class TfmRestorebackup : public QDialog {
    Q_OBJECT
public:
    // The logic has been through FormCreate and FormShow.
    explicit TfmRestorebackup(RestoreBackup &logic, QWidget *parent = nullptr);

    QTreeView *FileListBox1() const { return list_; }
    QPushButton *btnRestore() const { return btnRestore_; }
    QRadioButton *typeButton(bool manual) const { return manual ? manual_ : system_; }
    const std::vector<QRadioButton *> &filterButtons() const { return filters_; }
    // Selects the file of the list by name, as a click on it would.
    void selectFile(const QString &name);

private:
    void sync();

    RestoreBackup &logic_;
    QRadioButton *system_ = nullptr;
    QRadioButton *manual_ = nullptr;
    std::vector<QRadioButton *> filters_;
    FolderFileList *files_ = nullptr;
    QTreeView *list_ = nullptr;
    QGroupBox *manualLocation_ = nullptr;
    QLabel *systemLocation_ = nullptr;
    QLineEdit *edFolder_ = nullptr;
    QLabel *lblDirectory_ = nullptr;
    QLabel *lblFileName_ = nullptr;
    QLabel *lblDate_ = nullptr;
    QLabel *lblDescription_ = nullptr;
    QPushButton *btnRestore_ = nullptr;
};

}  // namespace tarlo::backup
