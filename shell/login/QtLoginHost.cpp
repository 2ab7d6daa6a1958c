/*
 * Runs the login, the user dialog and the temporary-password window as modal Qt dialogs that live
 * on the stack of their call. Key watchers on the edits keep one Caps Lock flag in the host, which
 * outlasts the single windows and answers capsLockOn.
 */
#include "shell/login/QtLoginHost.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "shell/login/TfmLoginDlg.h"
#include "users/TfmTemporaryPasswordDialog.h"
#include "users/TfmUserDlg.h"

namespace tarlo::shell {

namespace {

// Caps Lock as the last typed letter shows it.
class CapsWatcher : public QObject {
public:
    CapsWatcher(bool &caps, QObject *parent) : QObject(parent), caps_(caps) {}
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            const QString t = k->text();
            // Only letters that have two cases tell anything; digits and signs leave the last
            // reading as it was.
            if (t.size() == 1 && t[0].isLetter() && t[0].toUpper() != t[0].toLower()) {
                const bool shift = k->modifiers().testFlag(Qt::ShiftModifier);
                caps_ = t[0].isUpper() != shift;
            }
        }
        return false;
    }

private:
    bool &caps_;
};

}  // namespace

namespace {

template <class Dialog>
int runShown(Dialog &d, const std::function<void(QWidget &)> &onShown) {
    // The timer fires inside exec's event loop, and not at all if d is destroyed first.
    if (onShown) QTimer::singleShot(300, &d, [&d, onShown] { onShown(d); });
    return d.exec();
}

}  // namespace

void QtLoginHost::runLoginDialog(LoginDlg &dlg) {
    TfmLoginDlg d(dlg, capsLock_, parent_);
    auto *watcher = new CapsWatcher(capsLock_, &d);
    d.edUserName->installEventFilter(watcher);
    d.edPassword->installEventFilter(watcher);
    runShown(d, onShown);
    // Escape, for one, rejects the dialog without telling the logic, which would leave the result
    // Open for the caller.
    if (dlg.result() == LoginDlg::Result::Open) dlg.bbCancelClick();  // closed by the window's own means
}

bool QtLoginHost::runUserDialog(users::UserDlg &dlg) {
    users::TfmUserDlg d(dlg, parent_);
    auto *watcher = new CapsWatcher(capsLock_, &d);
    d.edNewPassword->installEventFilter(watcher);
    return runShown(d, onShown) == QDialog::Accepted;
}

void QtLoginHost::showTemporaryPassword(users::TemporaryPassword &window) {
    users::TfmTemporaryPasswordDialog d(window, parent_);
    runShown(d, onShown);
}

}  // namespace tarlo::shell
