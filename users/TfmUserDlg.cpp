/*
 * Builds the modal window for one account from the state of a UserDlg and hands the typed values
 * back to it. The constructor copies the logic's fields into the controls, so loadValues() has to
 * run before the window is made. OK goes through bbOKClick(), which writes the controls back and
 * leaves all checking to save(). Closing goes through reject(), which can run the same OK path
 * before the window goes.
 */
#include "users/TfmUserDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "users/AccountEdits.h"
#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"

namespace tarlo::users {

TfmUserDlg::TfmUserDlg(UserDlg &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("fmUserDlg"));
    setProperty("helpContext", logic_.helpContext());
    setWindowTitle(qt::toQString(logic_.caption()));
    setModal(true);
    // The names given to the controls must stay equal to the strings that UserDlg returns from
    // firstFocus() and passes to fail(): findChild() looks controls up by object name, and a
    // mismatch would silently leave the focus where it was.
    edUserName = accountEdit(this, "edUserName", 20);
    forceCase(edUserName, true);
    edSurname = accountEdit(this, "edSurname", 35);
    edForename = accountEdit(this, "edForename", 35);
    edTelephone = accountEdit(this, "edTelephone", 13);
    edExtension = accountEdit(this, "edExtension", 10);
    edEmail = accountEdit(this, "edEmail", 50);
    forceCase(edEmail, false);
    edNewPassword = accountEdit(this, "edNewPassword", kMaximumPasswordLength);
    edConfirmPassword = accountEdit(this, "edConfirmPassword", kMaximumPasswordLength);
    edNewPassword->setEchoMode(QLineEdit::Password);
    edConfirmPassword->setEchoMode(QLineEdit::Password);
    cbRole = new QComboBox(this);
    cbRole->setObjectName(QStringLiteral("cbRole"));
    for (const std::string &r : logic_.roles()) cbRole->addItem(qt::toQString(r));

    edUserName->setText(qt::toQString(logic_.userName));
    edSurname->setText(qt::toQString(logic_.surname));
    edForename->setText(qt::toQString(logic_.forename));
    edTelephone->setText(qt::toQString(logic_.telephone));
    edExtension->setText(qt::toQString(logic_.extension));
    edEmail->setText(qt::toQString(logic_.email));
    // findText() gives -1 for a role that is not in the list, which leaves the box without a
    // selection. currentText() is then empty, and save() refuses a new or edited account until a
    // role is chosen.
    cbRole->setCurrentIndex(cbRole->findText(qt::toQString(logic_.role)));

    const QString required = tr(" (Required)");
    const bool creating = logic_.creating();
    auto *form = new QFormLayout;
    if (!logic_.passwordPanelOnly()) {
        form->addRow(tr("User Name") + (creating ? required : QString()), edUserName);
        form->addRow(tr("Surname") + (creating ? required : QString()), edSurname);
        form->addRow(tr("Forename") + (creating ? required : QString()), edForename);
        form->addRow(tr("Telephone"), edTelephone);
        form->addRow(tr("Extension"), edExtension);
        form->addRow(tr("E-mail address"), edEmail);
        form->addRow(tr("TARLO role") + (logic_.roleRequiredMark() ? required : QString()), cbRole);
        // Both sets of controls are created in each mode so that bbOKClick() can read them without
        // null tests. The set left out of the form must be hidden: its widgets are children of the
        // dialog and would otherwise show outside the layout.
        edNewPassword->hide();
        edConfirmPassword->hide();
    } else {
        form->addRow(tr("New password"), edNewPassword);
        form->addRow(tr("Confirm password"), edConfirmPassword);
        form->addRow(QString(), new QLabel(tr("(Minimum five characters, case sensitive)"), this));
        for (QWidget *w :
             {static_cast<QWidget *>(edUserName), static_cast<QWidget *>(edSurname), static_cast<QWidget *>(edForename),
              static_cast<QWidget *>(edTelephone), static_cast<QWidget *>(edExtension), static_cast<QWidget *>(edEmail),
              static_cast<QWidget *>(cbRole)})
            w->hide();
    }
    // Read-only edits still let their text be selected and copied. QComboBox has no such state, so
    // the role box is disabled instead.
    for (QLineEdit *e : {edUserName, edSurname, edForename}) e->setReadOnly(!logic_.detailsEditable());
    for (QLineEdit *e : {edTelephone, edExtension, edEmail}) e->setReadOnly(!logic_.contactEditable());
    cbRole->setEnabled(logic_.roleEditable());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (logic_.closeOnly()) {
        auto *close = new QPushButton(tr("Close"), this);
        close->setDefault(true);
        connect(close, &QPushButton::clicked, this, &TfmUserDlg::reject);
        buttons->addWidget(close);
    } else {
        auto *ok = new QPushButton(tr("OK"), this);
        ok->setObjectName(QStringLiteral("bbOK"));
        ok->setDefault(true);
        auto *cancel = new QPushButton(tr("Cancel"), this);
        connect(ok, &QPushButton::clicked, this, &TfmUserDlg::bbOKClick);
        cancel->setObjectName(QStringLiteral("bbCancel"));
        connect(cancel, &QPushButton::clicked, this, &TfmUserDlg::reject);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    if (QWidget *first = findChild<QWidget *>(qt::toQString(logic_.firstFocus()))) first->setFocus();
    // Made last, when the inputs exist and hold their loaded values. reject() relies on this
    // pointer being set.
    edited_ = new qt::EditedInputs(this);
}

// Copies the hidden controls as well, so in password mode the account fields simply return with
// what the constructor put there. The dialog closes when save() succeeds; after a refusal it stays
// open and the focus moves to the control that fail() recorded.
void TfmUserDlg::bbOKClick() {
    logic_.userName = qt::toStdString(edUserName->text());
    logic_.surname = qt::toStdString(edSurname->text());
    logic_.forename = qt::toStdString(edForename->text());
    logic_.telephone = qt::toStdString(edTelephone->text());
    logic_.extension = qt::toStdString(edExtension->text());
    logic_.email = qt::toStdString(edEmail->text());
    logic_.role = qt::toStdString(cbRole->currentText());
    logic_.newPassword = qt::toStdString(edNewPassword->text());
    logic_.confirmPassword = qt::toStdString(edConfirmPassword->text());
    if (logic_.save()) {
        accept();
        return;
    }
    if (QWidget *w = findChild<QWidget *>(qt::toQString(logic_.focus()))) w->setFocus();
}

// Cancel, Escape and the close box: details or a password typed are not thrown away unasked (a
// dialog that only shows an account has nothing to save).
void TfmUserDlg::reject() {
    // The callback gives mayClose() the same path as the OK button, including the checks in
    // save(). A false result ends here, so the dialog is not rejected after it.
    if (!logic_.closeOnly() && !edited_->mayClose(logic_.userInterface(), [this] { bbOKClick(); })) return;
    QDialog::reject();
}

}  // namespace tarlo::users
