#pragma once
// The host that shows the login's windows with Qt: the login itself, and the users folder's
// user dialog and temporary-password window the login opens.

#include <functional>

#include "shell/login/Login.h"

class QWidget;

namespace tarlo::shell {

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
