#pragma once
// `TfmThresholdDlg`: the high and the low percentile movement threshold in two spin edits; what
// OK does is ThresholdDlg's.

#include <QDialog>

#include "analysis/ThresholdDlg.h"

class QSpinBox;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::analysis {

class TfmThresholdDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmThresholdDlg(ThresholdDlg &logic, QWidget *parent = nullptr);

    QSpinBox *seHighPctl() const { return seHighPctl_; }
    QSpinBox *seLowPctl() const { return seLowPctl_; }

    void accept() override;
    void reject() override;

private:
    ThresholdDlg &logic_;
    QSpinBox *seHighPctl_ = nullptr;
    QSpinBox *seLowPctl_ = nullptr;
    qt::EditedInputs *edited_ = nullptr;
};

// Shows the dialog modally over `parent`: ChangePercentileThresholds' way of showing it in the
// program.
bool showThresholdDlg(ThresholdDlg &logic, QWidget *parent);

}  // namespace tarlo::analysis
