#pragma once
// `TfmUserList`: the accounts of this installation in a grid over the users cursor, with the
// list's buttons; what each button does is UserList's.

#include <QDialog>

#include "users/UserList.h"

class QPushButton;
class QTableView;

namespace tarlo::components {
class CursorTableModel;
}

namespace tarlo::users {

class TfmUserList : public QDialog {
    Q_OBJECT
public:
    // `users` is the open accounts cursor the list and its dialogs work on.
    TfmUserList(UserList &logic, dbf::Cursor &users, QWidget *parent = nullptr);

    QTableView *grid() const { return wwDBGrid1_; }

private:
    void select(int row);
    void refreshButtons();
    void fitColumns();
    void afterButton(void (UserList::*handler)());

    UserList &logic_;
    components::CursorTableModel *model_ = nullptr;
    QTableView *wwDBGrid1_ = nullptr;
    QPushButton *sbDelete_ = nullptr;
    QPushButton *sbEdit_ = nullptr;
    QPushButton *sbResetPassword_ = nullptr;
};

}  // namespace tarlo::users
