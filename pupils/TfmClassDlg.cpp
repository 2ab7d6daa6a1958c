/*
 * Shows the class code dialog and returns its outcome, leaving the rules to ClassDlg. Each
 * keystroke goes to the logic, which answers whether Save may be pressed; Save asks the logic to
 * store the code and closes only if it agrees. The two functions at the end create logic and
 * dialog together and run them modally. The dialog keeps only a reference, so the logic must be
 * created first and outlive it.
 */
#include "pupils/TfmClassDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/modules/TdmPupilData.h"
#include "core/ui/UserInterface.h"
#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Utf8Limit.h"
#include "settings/ClassList.h"

namespace tarlo::pupils {

TfmClassDlg::TfmClassDlg(ClassDlg &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmClassDlg"));
    setWindowTitle(qt::toQString(logic.caption()));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setProperty("helpContext", ClassDlg::helpContext());

    lblClass_ = new QLabel(qt::toQString(logic.label()), this);
    lblClass_->setObjectName(QStringLiteral("lblClass"));
    lblClass_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblClass_->setWordWrap(true);
    lblClass_->setFixedWidth(200);
    edClass_ = new QLineEdit(this);
    edClass_->setObjectName(QStringLiteral("edClass"));
    edClass_->setToolTip(tr("Class (registration group) code"));
    QFont bold = edClass_->font();
    bold.setBold(true);
    edClass_->setFont(bold);
    edClass_->setFixedWidth(110);
    // The limit counts UTF-8 bytes, not characters, so a code with accented letters reaches it
    // sooner: "é" takes two bytes.
    qt::limitUtf8Bytes(edClass_, ClassDlg::maxBytes());
    edClass_->setText(qt::toQString(logic.text()));
    // textEdited fires for the user's typing but not for setText, so filling the box does not
    // count as a change. The handler uses bbOK_, which is created further down but exists before
    // anyone can type.
    connect(edClass_, &QLineEdit::textEdited, this, [this](const QString &) {
        logic_.edClassChange(edClass_->text().toStdString());
        bbOK_->setEnabled(logic_.saveEnabled());
    });

    bbOK_ = new QPushButton(tr("Save"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setToolTip(tr("Save changes and close this form"));
    bbOK_->setDefault(true);
    bbOK_->setEnabled(logic.saveEnabled());
    bbCancel_ = new QPushButton(tr("Cancel"), this);
    bbCancel_->setObjectName(QStringLiteral("bbCancel"));
    bbCancel_->setToolTip(tr("Cancel changes and exit this form"));
    // A focused auto-default button would take the Enter key over from Save.
    bbCancel_->setAutoDefault(false);
    connect(bbOK_, &QPushButton::clicked, this, &TfmClassDlg::accept);
    connect(bbCancel_, &QPushButton::clicked, this, &TfmClassDlg::reject);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(lblClass_);
    row->addWidget(edClass_);
    row->addStretch(1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbOK_);
    buttons->addWidget(bbCancel_);
    layout->addLayout(buttons);
    // Taken after the layout is complete, since the size hint comes from it.
    setFixedSize(sizeHint());
    edClass_->setFocus();
    // Counted from here: the code the dialog opens with is no edit of the user's.
    edited_ = new qt::EditedInputs(this);
}

void TfmClassDlg::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The centre of the screen the dialog is on.
    if (const QScreen *s = screen()) {
        const QRect area = s->geometry();
        // Uses the frame's size because move() places the outer frame. On a 1920 by 1080 screen a
        // 340 by 120 frame goes to 790, 480.
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
    }
}

void TfmClassDlg::accept() {
    // Under the hourglass: a rename walks the pupils of the class.
    bool close = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        close = logic_.bbOKClick();
    } catch (...) {
        // Override cursors are stacked, so each one set must be restored once, also when the save
        // throws.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // When the logic refuses the code the dialog stays open, with the focus back in the box for
    // correction.
    if (close)
        QDialog::accept();
    else
        edClass_->setFocus();
}

// Cancel, Escape and the close box: a code typed is not thrown away unasked.
void TfmClassDlg::reject() {
    // accept is handed over so that the question can lead to a save; unless mayClose returns true,
    // nothing is cancelled here.
    if (!edited_->mayClose(logic_.userInterface(), [this] { accept(); })) return;
    logic_.bbCancelClick();
    QDialog::reject();
}

bool runClassDialog(PupilRecordParts parts, ui::UserInterface &ui, ClassDialogMode mode, QWidget *parent) {
    ClassDlg logic(parts, ui, mode);
    TfmClassDlg dialog(logic, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::string newClassCode(PupilRecordParts parts, ui::UserInterface &ui, QWidget *parent) {
    // The code list is rebuilt before ClassDlg is created, so the logic starts from the codes now
    // in taClassList.
    settings::rebuildClassCodeList(parts.lists.dmPupilData.taClassList, parts.lists.lookups.ClassCodeList);
    ClassDlg logic(parts, ui, ClassDialogMode::Add);
    TfmClassDlg dialog(logic, parent);
    if (dialog.exec() != QDialog::Accepted) return {};
    // Read from the logic after the dialog has closed, which works because logic is a local of
    // this function.
    return logic.savedCode();
}

}  // namespace tarlo::pupils
