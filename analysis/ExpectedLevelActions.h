#pragma once
// The dialogs of expected-level generation as the pupil browser's generation opens them, modally
// over `parent` (TfmExpectedLevelDialog, TfmExpectedLevelsReportDlg).

class QWidget;

namespace tarlo::analysis {

class ExpectedLevelDialog;
class ExpectedLevelsReportDlg;

// The options; true when Next set them and the generation is to run.
bool showExpectedLevelDialog(ExpectedLevelDialog &logic, QWidget *parent);

// The summary; true when the user chose to generate more levels.
bool showExpectedLevelsReportDlg(ExpectedLevelsReportDlg &logic, QWidget *parent);

}  // namespace tarlo::analysis
