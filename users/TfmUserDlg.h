#pragma once
// `TfmUserDlg`: binds its edits to UserDlg and does nothing else.

#include <QDialog>

#include "users/UserDlg.h"

class QComboBox;
class QLineEdit;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::users {

class TfmUserDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmUserDlg(UserDlg &logic, QWidget *parent = nullptr);

    QLineEdit *edUserName, *edSurname, *edForename, *edTelephone, *edExtension, *edEmail, *edNewPassword,
        *edConfirmPassword;
    QComboBox *cbRole;

    void reject() override;

private:
    void bbOKClick();
    UserDlg &logic_;
    qt::EditedInputs *edited_ = nullptr;
};

}  // namespace tarlo::users
