#pragma once
// `TfmMovementReportDialog`: the options of the progress analysis report (start and end year,
// what is analysed, grouping by comparison band); what its controls do is MovementReportDialog's.

#include <QDialog>

#include "reports/groupreport/MovementReportDialog.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace tarlo::reports::groupreport {

class TfmMovementReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfmMovementReportDialog(MovementReportDialog &logic, QWidget *parent = nullptr);

    QComboBox *cbStartYear() const { return cbStartYear_; }
    QComboBox *cbEndYear() const { return cbEndYear_; }

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void YearComboChange(bool startList, int index);
    void applyGroupingOptions();
    void focusNamed(const std::string &name);

    MovementReportDialog &logic_;
    QComboBox *cbStartYear_ = nullptr;
    QComboBox *cbEndYear_ = nullptr;
    QRadioButton *rbPlotByGroup_ = nullptr;
    QRadioButton *rbPlotBySubject_ = nullptr;
    QRadioButton *rbPlotByAspect_ = nullptr;
    QCheckBox *chkGroupByComparisonBand_ = nullptr;
    QRadioButton *rbGroupByPercentileStatus_ = nullptr;
    QRadioButton *rbGroupByResultStatus_ = nullptr;
};

// Shows the dialog modally over `parent`; true on Report.
bool showMovementReportDialog(MovementReportDialog &logic, QWidget *parent);

}  // namespace tarlo::reports::groupreport
