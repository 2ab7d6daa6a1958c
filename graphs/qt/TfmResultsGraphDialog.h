#pragma once
// "Set options for 'results' graphs...": fixed or scaled axes or the comparison with average
// results, and whether targets are drawn. A view of ResultsGraphOptions.

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tarlo::graphs {
class ResultsGraphOptions;
}

namespace tarlo::graphs::qt {

class TfmResultsGraphDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfmResultsGraphDialog(ResultsGraphOptions &options, QWidget *parent = nullptr);

    // Shown modally; true on "Report". The options say whether the targets box is shown.
    bool execute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    ResultsGraphOptions &options_;
    QRadioButton *rbFixed_ = nullptr, *rbScaled_ = nullptr, *rbComparison_ = nullptr;
    QCheckBox *chkShowTargets_ = nullptr;
    QPushButton *bbReport_ = nullptr, *bbBack_ = nullptr;
};

}  // namespace tarlo::graphs::qt
