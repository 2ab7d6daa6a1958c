#pragma once
// `TfmAddQualsEditor`: year achieved (with the NC year it gives), qualification type (with "New
// type"), NQF level and details, centred on the qualifications grid; what the controls and Save
// do is AddQualsEditor's.

#include <QDialog>

#include "pupils/additional/AddQualsEditor.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::pupils {

class TfmAddQualsEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfmAddQualsEditor(AddQualsEditor &logic, QWidget *parent = nullptr);

    QComboBox *cbAcadYear() const { return cbAcadYear_; }
    QLabel *lblNcYear() const { return lblNcYear_; }
    QComboBox *cbQualType() const { return cbQualType_; }
    QToolButton *sbNewUserQualType() const { return sbNewUserQualType_; }
    QComboBox *cbNQFLevel() const { return cbNQFLevel_; }
    QPlainTextEdit *edNote() const { return edNote_; }
    QPushButton *bbOK() const { return bbOK_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillTypes();
    QWidget *control(AddQualsEditor::Control control) const;

    AddQualsEditor &logic_;
    QComboBox *cbAcadYear_ = nullptr;
    QLabel *lblNcYear_ = nullptr;
    QComboBox *cbQualType_ = nullptr;
    QToolButton *sbNewUserQualType_ = nullptr;
    QComboBox *cbNQFLevel_ = nullptr;
    QPlainTextEdit *edNote_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    qt::EditedInputs *edited_ = nullptr;
};

// Shows the editor modally over the active window; true when it closed with OK.
bool runAddQualsEditor(AddQualsEditor &logic);

}  // namespace tarlo::pupils
