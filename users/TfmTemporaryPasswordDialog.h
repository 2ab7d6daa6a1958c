#pragma once
// `TfmTemporaryPasswordDialog`: shows a new use-once password once; Escape and the close box do
// nothing until the box is ticked.

#include <QDialog>

#include "users/TemporaryPassword.h"

namespace tarlo::users {

class TfmTemporaryPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfmTemporaryPasswordDialog(TemporaryPassword &logic, QWidget *parent = nullptr);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TemporaryPassword &logic_;
};

}  // namespace tarlo::users
