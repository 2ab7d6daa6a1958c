#pragma once
// `TfmNoteEditor`: one wrapping text box with Save and Cancel, centred on the notes grid; what
// Save does is NoteEditor's.

#include <QDialog>

#include "pupils/additional/NoteEditor.h"

class QPlainTextEdit;
class QPushButton;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::pupils {

class TfmNoteEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfmNoteEditor(NoteEditor &logic, QWidget *parent = nullptr);

    QPlainTextEdit *edNote() const { return edNote_; }
    QPushButton *bbOK() const { return bbOK_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    NoteEditor &logic_;
    QPlainTextEdit *edNote_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    qt::EditedInputs *edited_ = nullptr;
};

// Shows the editor modally over the active window; true when it closed with OK.
bool runNoteEditor(NoteEditor &logic);

}  // namespace tarlo::pupils
