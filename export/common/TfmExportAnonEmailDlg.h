#pragma once
// `TfmExportAnonEmailDlg`: how the anonymised return is to be sent (AnonEmailDlg.h holds what it does).

#include <QDialog>

#include "export/common/AnonEmailDlg.h"

class QPushButton;
class QRadioButton;

namespace tarlo::exports {

class TfmExportAnonEmailDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmExportAnonEmailDlg(AnonEmailDlg &logic, QWidget *parent = nullptr);

    QRadioButton *option(AnonEmailDlg::Option o) const;
    QPushButton *btOK() const { return ok_; }
    void accept() override;

private:
    AnonEmailDlg &logic_;
    QRadioButton *options_[5] = {};
    QPushButton *ok_ = nullptr;
};

}  // namespace tarlo::exports
