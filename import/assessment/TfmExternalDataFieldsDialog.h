#pragma once
// `TfmExternalDataFieldsDialog`: the subjects that an import from a tool will write, with the way
// to change them; what each button does is ExternalDataFieldsDialog's.

#include <functional>

#include <QDialog>

#include "import/assessment/ExternalSources.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarlo::imports::assessment {

class TfmExternalDataFieldsDialog : public QDialog {
    Q_OBJECT
public:
    // `changeSubjects` opens the source's aspect dialog; true when it saved.
    TfmExternalDataFieldsDialog(ExternalDataFieldsDialog &logic, ui::UserInterface &ui,
                                std::function<bool()> changeSubjects, QWidget *parent = nullptr);

    QLabel *lbHeading = nullptr;
    QPlainTextEdit *meSummary = nullptr;
    QPushButton *btChange = nullptr;
    QPushButton *btNext = nullptr;
    QPushButton *btCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill();

    ExternalDataFieldsDialog &logic_;
    ui::UserInterface &ui_;
};

}  // namespace tarlo::imports::assessment
