#pragma once
// `TfmSelectYears`: the check list of academic years asked before an assessment import; what
// each button does is SelectYears'.

#include <QDialog>

#include "import/assessment/YearSelection.h"

class QListWidget;
class QPushButton;

namespace tarlo::imports::assessment {

class TfmSelectYears : public QDialog {
    Q_OBJECT
public:
    TfmSelectYears(SelectYears &logic, ui::UserInterface &ui, QWidget *parent = nullptr);

    QListWidget *lbYears = nullptr;
    QPushButton *btSelectAll = nullptr;
    QPushButton *btDeselectAll = nullptr;
    QPushButton *btNext = nullptr;
    QPushButton *btCancel = nullptr;

protected:
    void reject() override;

private:
    void fill();

    SelectYears &logic_;
    ui::UserInterface &ui_;
};

// Shows the dialog modally for the source being imported; true when at least one year was chosen
// (the run holds the choice).
bool showSelectYears(const core::YearGlobals &years, core::ImportRun &run, const std::string &sourceName,
                     ui::UserInterface &ui, QWidget *parent);

}  // namespace tarlo::imports::assessment
