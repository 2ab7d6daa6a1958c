#pragma once
// `TfmClassDlg`: the class code box with Save and Cancel over ClassDlg, centred on the screen.
//
// Openers: the class-code list (through settings::ListEditors::classDialog, see
// classListEditor below) and the "New class..." buttons (newClassCode).

#include <functional>
#include <string>

#include <QDialog>

#include "pupils/ClassDlg.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::pupils {

class TfmClassDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmClassDlg(ClassDlg &logic, QWidget *parent = nullptr);

    QLineEdit *edClass() const { return edClass_; }
    QPushButton *bbOK() const { return bbOK_; }
    QPushButton *bbCancel() const { return bbCancel_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ClassDlg &logic_;
    QLabel *lblClass_ = nullptr;
    QLineEdit *edClass_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    QPushButton *bbCancel_ = nullptr;
    qt::EditedInputs *edited_ = nullptr;
};

// Shows the class dialog modally in `mode` on taClassList (open on the school and year, on the
// class in "Edit"); true when it closed with OK. ClassCodeList must hold the list's codes.
bool runClassDialog(PupilRecordParts parts, ui::UserInterface &ui, ClassDialogMode mode, QWidget *parent);

// "New class...": ClassCodeList rebuilt from taClassList, then the dialog in "Add"; the new
// class's code, or empty text when the user cancelled.
std::string newClassCode(PupilRecordParts parts, ui::UserInterface &ui, QWidget *parent);

}  // namespace tarlo::pupils
