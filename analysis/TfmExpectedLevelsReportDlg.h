#pragma once
// `TfmExpectedLevelsReportDlg`: the summary after expected-level generation, the log report to view
// or print, and the choice to generate more; what the buttons do is ExpectedLevelsReportDlg's.

#include <QDialog>

#include "analysis/ExpectedLevelActions.h"
#include "analysis/ExpectedLevelDialog.h"

namespace tarlo::analysis {

class TfmExpectedLevelsReportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmExpectedLevelsReportDlg(ExpectedLevelsReportDlg &logic, QWidget *parent = nullptr);

private:
    ExpectedLevelsReportDlg &logic_;
};

}  // namespace tarlo::analysis
