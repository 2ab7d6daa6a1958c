/*
 * Puts a one-line text box around UserQualTypeDlg, which holds the checks and the table writes.
 * Typing tells the logic that the text was touched, OK passes the text to bbOKClick, and the
 * dialog closes only when that returns true. Cancelling first asks EditedInputs whether the dialog
 * may close. The two free functions run the dialog modally, one with a given logic object and one
 * as an editor for the settings lists.
 */
#include "pupils/additional/TfmUserQualTypeDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Utf8Limit.h"

namespace tarlo::pupils {

TfmUserQualTypeDlg::TfmUserQualTypeDlg(UserQualTypeDlg &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmUserQualTypeDlg"));
    setWindowTitle(qt::toQString(logic.caption()));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", UserQualTypeDlg::helpContext());

    auto *label = new QLabel(tr("Qualification type"), this);
    edQualType_ = new QLineEdit(this);
    edQualType_->setObjectName(QStringLiteral("edQualType"));
    QFont bold = edQualType_->font();
    bold.setBold(true);
    edQualType_->setFont(bold);
    edQualType_->setText(qt::toQString(logic.OriginalQualType()));
    // The limit is in bytes because the table field is, so a name with accented letters may hold
    // fewer characters than the width suggests.
    qt::limitUtf8Bytes(edQualType_, UserQualTypeDlg::typeBytes());
    edQualType_->setMinimumWidth(edQualType_->fontMetrics().averageCharWidth() * (UserQualTypeDlg::typeBytes() + 4));
    label->setBuddy(edQualType_);

    bbOK_ = new QPushButton(tr("OK"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    // textEdited fires for the user's typing and not for setText, so the starting text does not
    // count as a change.
    connect(edQualType_, &QLineEdit::textEdited, this, [this] { logic_.edQualTypeChange(); });
    connect(bbOK_, &QPushButton::clicked, this, &TfmUserQualTypeDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmUserQualTypeDlg::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edQualType_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOK_);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    edQualType_->setFocus();
    // Made once the box exists and holds its starting text.
    edited_ = new qt::EditedInputs(this);
}

void TfmUserQualTypeDlg::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
    }
}

void TfmUserQualTypeDlg::accept() {
    // On a refusal the logic has already told the user why, so it is enough to return the focus to
    // the text.
    if (logic_.bbOKClick(edQualType_->text().toStdString()))
        QDialog::accept();
    else
        edQualType_->setFocus();
}

// Cancel, Escape and the close box: a type name typed is not thrown away unasked.
void TfmUserQualTypeDlg::reject() {
    // Saving from the question goes through accept(), so it meets the same checks as OK. On false
    // the cancel is dropped.
    if (!edited_->mayClose(logic_.userInterface(), [this] { accept(); })) return;
    QDialog::reject();
}

bool runQualTypeDialog(UserQualTypeDlg &logic) {
    // With no active window the parent is null and the dialog stands as a top-level window.
    TfmUserQualTypeDlg dialog(logic, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

settings::ListEditor qualTypeListEditor(PupilRecordParts parts, ui::UserInterface &ui) {
    // parts is copied into the editor but ui is held by reference, so the user interface must
    // outlive the returned function.
    return [parts, &ui](const std::string &mode) {
        // A mode other than kAddMode is taken as Edit. Each call makes a fresh logic object, so
        // the original name and the typed flag never carry over.
        UserQualTypeDlg logic(parts, ui, mode == settings::kAddMode ? EditorMode::Add : EditorMode::Edit);
        return runQualTypeDialog(logic);
    };
}

}  // namespace tarlo::pupils
