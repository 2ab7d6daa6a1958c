#pragma once
// `TfmLoginDlg`: the login's window, which binds its controls to LoginDlg and does nothing else.

#include <QDialog>

#include "shell/login/Login.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarlo::shell {

class TfmLoginDlg : public QDialog {
    Q_OBJECT
public:
    TfmLoginDlg(LoginDlg &logic, const bool &capsLock, QWidget *parent = nullptr);

    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QLabel *lblCapsOn = nullptr;
    QPushButton *bbOK = nullptr;
    QPushButton *bbCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bbOKClick();
    void afterLogic();

    LoginDlg &logic_;
    const bool &capsLock_;
    bool activated_ = false;
};

}  // namespace tarlo::shell
