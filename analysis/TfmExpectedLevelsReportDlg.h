#pragma once
// `TfmExpectedLevelsReportDlg`: the summary after expected-level generation, the log report to view
// or print, and the choice to generate more; what the buttons do is ExpectedLevelsReportDlg's.

#include <QDialog>

#include "analysis/ExpectedLevelDialog.h"

namespace tarlo::analysis {

class TfmExpectedLevelsReportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmExpectedLevelsReportDlg(ExpectedLevelsReportDlg &logic, QWidget *parent = nullptr);

private:
    ExpectedLevelsReportDlg &logic_;
};

// Shows the summary modally; true when the user chose to generate more levels.
bool showExpectedLevelsReportDlg(ExpectedLevelsReportDlg &logic, QWidget *parent);

}  // namespace tarlo::analysis
