#pragma once
// The window shown while another user holds the system lock: who and why, when it was last
// checked, and Abort. It re-checks at the model's interval and closes by itself once the lock
// is free.

#include <QDialog>

#include "core/ui/LockWait.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tarlo::qt {

class QtTarloLockedDialog : public QDialog {
    Q_OBJECT
public:
    explicit QtTarloLockedDialog(ui::LockWaitModel &model, QWidget *parent = nullptr);

    // Shows the window modally; true when it closed because the lock became free.
    bool execute();

    QPushButton *abortButton() const { return abort_; }
    QLabel *label(const char *objectName) const;

private:
    void showOwner();
    void onTimer();

    ui::LockWaitModel &model_;
    QTimer *timer_;
    QPushButton *abort_;
    QLabel *reason_, *lastChecked_, *computer_, *forename_, *surname_, *telephone_, *email_;
    bool free_ = false;
};

}  // namespace tarlo::qt
