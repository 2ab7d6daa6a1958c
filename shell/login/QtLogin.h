#pragma once
// The Qt face of the login, which binds its controls to LoginDlg and does nothing else, and the
// host that shows the login's windows (the user dialogs are the users folder's).

#include <QDialog>

#include "shell/login/Login.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tarlo::shell {

class QtLoginDialog : public QDialog {
    Q_OBJECT
public:
    QtLoginDialog(LoginDlg &logic, const bool &capsLock, QWidget *parent = nullptr);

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

// Shows the login's windows with Qt. Caps Lock is read from the letters typed: Qt does not say
// whether it is on, but an upper-case letter without Shift (or lower-case with it) does.
class QtLoginHost : public LoginHost {
public:
    explicit QtLoginHost(QWidget *parent = nullptr) : parent_(parent) {}
    void runLoginDialog(LoginDlg &dlg) override;
    bool runUserDialog(users::UserDlg &dlg) override;
    void showTemporaryPassword(users::TemporaryPassword &window) override;
    bool capsLockOn() const override { return capsLock_; }
    void terminateApplication() override { terminated_ = true; }
    bool terminated() const { return terminated_; }
    void setParent(QWidget *parent) { parent_ = parent; }
    // Called with every window the host shows, once it is up (screenshots).
    std::function<void(QWidget &)> onShown;

private:
    QWidget *parent_;
    bool capsLock_ = false;
    bool terminated_ = false;
};

}  // namespace tarlo::shell
