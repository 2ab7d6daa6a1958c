#pragma once
// The please-wait window: a small window in the middle of the screen with an icon and one line of
// text, shown while the desktop's browser or a slow window of the program opens. It has no
// buttons; whoever shows it hides it again.

#include <QDialog>

#include "core/ui/UserInterface.h"

class QLabel;

namespace tarlo::qt {

class TfmWaitForBrowser : public QDialog {
    Q_OBJECT
public:
    TfmWaitForBrowser();

    // Sets the caption and text, shows the window without blocking and lets pending events run
    // so that it is painted before the caller's slow work starts.
    void showNotice(const ui::WaitNotice &notice);

    QLabel *lblProgress() const { return lblProgress_; }

private:
    QLabel *Image1_;
    QLabel *lblProgress_;
};

}  // namespace tarlo::qt
