#pragma once
// `TfmExpectedLevelDialog`: the years and the overwrite choice of expected-level generation; what
// Next does is ExpectedLevelDialog's.

#include <QDialog>

#include "analysis/ExpectedLevelActions.h"
#include "analysis/ExpectedLevelDialog.h"

class QRadioButton;

namespace tarlo::analysis {

class TfmExpectedLevelDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfmExpectedLevelDialog(ExpectedLevelDialog &logic, QWidget *parent = nullptr);
    void accept() override;

private:
    ExpectedLevelDialog &logic_;
    QRadioButton *rbT1andT2_ = nullptr;
    QRadioButton *rbT1_ = nullptr;
    QRadioButton *rbT2_ = nullptr;
    QRadioButton *rbOverwriteSpecified_ = nullptr;
    QRadioButton *rbOverwriteAll_ = nullptr;
};

}  // namespace tarlo::analysis
