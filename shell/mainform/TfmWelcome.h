#pragma once
// `TfmWelcome`. At the first activation it closes, by OK or otherwise, only while its box is
// ticked, and then calls `onClosed` once (which opens the guidance note).

#include <functional>

#include <QDialog>

#include "shell/mainform/MainFormLogic.h"

class QCheckBox;

namespace tarlo::shell {

class TfmWelcome : public QDialog {
    Q_OBJECT
public:
    TfmWelcome(const WelcomeNotice &notice, std::function<void()> onClosed, QWidget *parent = nullptr);
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool mayClose() const;

    bool firstActivation_;
    std::function<void()> onClosed_;
    QCheckBox *chkConfirm_ = nullptr;
    bool closed_ = false;
};

}  // namespace tarlo::shell
