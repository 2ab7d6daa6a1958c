#pragma once
// `TfmSaveTransform`: the import wizards' save dialog for a mapping set, with the options "Save As
// New Mapping Set" (a name and a description) and "Save Modifications to Mapping Set" (the active
// set's description); SaveTransform decides what each button does.

#include <QDialog>

#include "import/assessment/SaveTransform.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::imports::assessment {

class TfmSaveTransform : public QDialog {
    Q_OBJECT
public:
    TfmSaveTransform(SaveTransform &logic, ui::UserInterface &ui, int helpContext, QWidget *parent = nullptr);

    QGroupBox *gbSave = nullptr;
    QRadioButton *rbSaveNew = nullptr;
    QRadioButton *rbSaveModifications = nullptr;
    QStackedWidget *pages = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edDescription = nullptr;
    QLabel *lblActiveName = nullptr;
    QLineEdit *edActiveDescription = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    // Cancel, Escape and the close box: a name or description typed is not thrown away unasked.
    void reject() override;

private:
    void save();

    SaveTransform &logic_;
    ui::UserInterface &ui_;
    int help_;
    qt::EditedInputs *edited_ = nullptr;
};

// Shows the dialog modally; true when the user chose a save (the logic holds the answer).
bool showSaveTransform(SaveTransform &logic, ui::UserInterface &ui, int helpContext, QWidget *parent);

}  // namespace tarlo::imports::assessment
