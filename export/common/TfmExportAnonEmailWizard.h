#pragma once
// `TfmExportAnonEmailWizard`: the pages of AnonEmailWizard.h in a window that stays in front of
// the mail program, at the bottom of the screen; the archive listed to be dragged into an e-mail.

#include <QDialog>
#include <functional>

#include "export/common/AnonEmailWizard.h"

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;

namespace tarlo::backup {
class FolderFileList;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

class TfmExportAnonEmailWizard : public QDialog {
    Q_OBJECT
public:
    // `help` opens the guidance page.
    TfmExportAnonEmailWizard(AnonEmailWizard &logic, ui::UserInterface &ui, std::function<void()> help,
                             QWidget *parent = nullptr);

    QPushButton *btBack() const { return back_; }
    QPushButton *btNext() const { return next_; }
    QPushButton *btCancel() const { return cancel_; }
    QCheckBox *chkEmailSent() const { return check_; }
    QListView *JamShellList1() const { return list_; }
    QLabel *line(int n) const { return lines_[n - 1]; }
    void reject() override;

private:
    void sync();

    AnonEmailWizard &logic_;
    ui::UserInterface &ui_;
    QLabel *heading_ = nullptr;
    QLabel *lines_[7] = {};
    QListView *list_ = nullptr;
    backup::FolderFileList *files_ = nullptr;
    QCheckBox *check_ = nullptr;
    QPushButton *back_ = nullptr, *next_ = nullptr, *cancel_ = nullptr;
};

}  // namespace tarlo::exports
