/*
 * Shows a note in a text box and hands the text to a NoteEditor when the user saves. Until then
 * the typing lives only in the box, so a refused save loses nothing. Closing by other means first
 * goes through EditedInputs.
 */
#include "pupils/additional/TfmNoteEditor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Utf8Limit.h"

namespace tarlo::pupils {

TfmNoteEditor::TfmNoteEditor(NoteEditor &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmNoteEditor"));
    setWindowTitle(qt::toQString(logic.caption()));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", NoteEditor::helpContext());

    edNote_ = new QPlainTextEdit(this);
    edNote_->setObjectName(QStringLiteral("edNote"));
    edNote_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edNote_->setTabChangesFocus(true);
    // Both modes come through here: when adding, the starting text is empty.
    edNote_->setPlainText(qt::toQString(logic.initialText()));
    qt::limitUtf8Bytes(edNote_, NoteEditor::noteBytes());

    bbOK_ = new QPushButton(tr("Save"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    connect(bbOK_, &QPushButton::clicked, this, &TfmNoteEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmNoteEditor::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOK_);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edNote_, 1);
    layout->addLayout(buttons);
    resize(480, 200);
    // The cursor starts after the existing text, so typing continues the note.
    edNote_->moveCursor(QTextCursor::End);
    edNote_->setFocus();
    edited_ = new qt::EditedInputs(this);
}

void TfmNoteEditor::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Without a grid to centre on, the position is left to the window system.
    if (!logic_.placed()) return;
    // Measured after the base class has handled the event, with the window frame included.
    const ScreenPoint at = logic_.position(frameGeometry().width(), frameGeometry().height());
    move(at.left, at.top);
}

void TfmNoteEditor::accept() {
    // toStdString gives UTF-8, the encoding in which the box's length limit is counted. After a
    // refusal the focus returns to the text.
    if (logic_.bbOKClick(edNote_->toPlainText().toStdString()))
        QDialog::accept();
    else
        edNote_->setFocus();
}

// Cancel, Escape and the close box: a note typed is not thrown away unasked.
void TfmNoteEditor::reject() {
    // If mayClose returns false, the cancel goes no further here; a save it starts runs through
    // accept with the usual blank-note check.
    if (!edited_->mayClose(logic_.userInterface(), [this] { accept(); })) return;
    QDialog::reject();
}

bool runNoteEditor(NoteEditor &logic) {
    TfmNoteEditor dialog(logic, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tarlo::pupils
