#pragma once
// `TfmPivatsDialog`: the aspects to import from PIVATS 4 and PIVATS 5, side by side; twins
// exclusive, Save refused while one aspect is ticked in both columns (PivatsAspectsDialog).

#include <vector>

#include <QDialog>

#include "import/assessment/ExternalSources.h"

class QCheckBox;
class QPushButton;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::imports::assessment {

class TfmPivatsDialog : public QDialog {
    Q_OBJECT
public:
    TfmPivatsDialog(PivatsAspectsDialog &logic, ui::UserInterface &ui, QWidget *parent = nullptr);

    std::vector<QCheckBox *> pivats4;
    std::vector<QCheckBox *> pivats5;
    QPushButton *btSave = nullptr;
    QPushButton *btCancel = nullptr;

    // Cancel, Escape and the close box: boxes ticked or unticked are not thrown away unasked.
    void reject() override;

private:
    void fill();
    void save();

    PivatsAspectsDialog &logic_;
    ui::UserInterface &ui_;
    qt::EditedInputs *edited_ = nullptr;
};

// Opens the dialog over ExternalData.dbf (held open by the caller); true when it saved.
bool showPivatsDialog(ExternalSourceParts parts, core::TableComponent &externalData, ui::UserInterface &ui,
                      QWidget *parent);

}  // namespace tarlo::imports::assessment
