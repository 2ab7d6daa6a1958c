#pragma once
// `TfmImpFiles`: the file picker of the imports, over the files of one folder that match a mask.

#include <QDialog>

#include "import/returns/ImpFiles.h"

class QLineEdit;
class QListView;

namespace tarlo::backup {
class FolderFileList;
}

namespace tarlo::imports::returns {

class TfmImpFiles : public QDialog {
    Q_OBJECT
public:
    explicit TfmImpFiles(ImpFiles &logic, QWidget *parent = nullptr);

    QListView *FileListBox1() const { return list_; }
    QLineEdit *edFileName() const { return edit_; }
    void selectFile(const QString &name);
    void accept() override;

private:
    ImpFiles &logic_;
    backup::FolderFileList *files_ = nullptr;
    QListView *list_ = nullptr;
    QLineEdit *edit_ = nullptr;
};

}  // namespace tarlo::imports::returns
