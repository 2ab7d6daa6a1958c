#pragma once
// `TfmMatchUpnConfirmationDlg`: "Stop - read this!!" after the UPN matching report; OK is enabled
// only while the user ticks that the matches are correct.

#include <QDialog>

#include "validation/UpnMatching.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace tarlo::validation {

class TfmMatchUpnConfirmationDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmMatchUpnConfirmationDlg(MatchUpnConfirmation &logic, QWidget *parent = nullptr);

    QPlainTextEdit *meIntro() const { return meIntro_; }
    QCheckBox *chkConfirm() const { return chkConfirm_; }
    QPushButton *bbOK() const { return bbOK_; }
    QPushButton *bbCancel() const { return bbCancel_; }

private:
    MatchUpnConfirmation &logic_;
    QPlainTextEdit *meIntro_ = nullptr;
    QCheckBox *chkConfirm_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    QPushButton *bbCancel_ = nullptr;
};

}  // namespace tarlo::validation
