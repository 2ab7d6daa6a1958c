#pragma once
// "Data recording and checking sheet options...": whether the recording sheets print last
// year's results and the targets for this summer set last year. Made once and kept, so that
// the user's last choice stands for the rest of the run.

#include <QDialog>

#include "reports/defs/TfmPupilRep2.h"

class QCheckBox;

namespace tarlo::reports {

class TfmPupilRep2Dialog : public QDialog {
public:
    TfmPupilRep2Dialog(PupilRep2Options &options, const core::YearGlobals &years, QWidget *parent = nullptr);

    // Shows the dialog modally; true when closed with "Report" (the tick is then kept).
    bool execute();
    QCheckBox *showHistoric() const { return chkShowHistoric_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PupilRep2Options &options_;
    const core::YearGlobals &years_;
    QCheckBox *chkShowHistoric_ = nullptr;
};

}  // namespace tarlo::reports
