#pragma once
// "Set options for printing Evidence..." / "... saving Evidence...": report the evidence of the
// year the per-pupil window shows, or of all years.

#include <QDialog>

#include "reports/defs/TfmPupilEvidenceReport.h"

class QRadioButton;

namespace tarlo::reports {

class TfmEvidenceReportDialog : public QDialog {
public:
    TfmEvidenceReportDialog(EvidenceReportDialogState &state, QWidget *parent = nullptr);

    // Shows the dialog modally; true on "Report", with the choice in the state.
    bool execute();
    QRadioButton *forYear() const { return rbEvidenceForYear_; }
    QRadioButton *allEvidence() const { return rbAllEvidence_; }

private:
    EvidenceReportDialogState &state_;
    QRadioButton *rbEvidenceForYear_ = nullptr;
    QRadioButton *rbAllEvidence_ = nullptr;
};

}  // namespace tarlo::reports
