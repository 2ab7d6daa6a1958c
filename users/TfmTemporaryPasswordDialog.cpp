/*
 * Shows the rows of a TemporaryPassword and stays open until its box is ticked. The confirmed
 * state lives in that object, not in the widgets: the check box writes it, and the OK button,
 * reject() and closeEvent() follow it. The object is held by reference and must outlive the
 * dialog.
 */
#include "users/TfmTemporaryPasswordDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::users {

TfmTemporaryPasswordDialog::TfmTemporaryPasswordDialog(TemporaryPassword &logic, QWidget *parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmTemporaryPasswordDialog"));
    setWindowTitle(qt::toQString(TemporaryPassword::caption()));
    setProperty("helpContext", 5400);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(qt::toQString(TemporaryPassword::noteText()), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    for (std::size_t i = 0; i < logic_.rows().size(); ++i) {
        auto *row = new QLabel(qt::toQString(logic_.rows()[i]), this);
        row->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Rows are taken as text and value in turn, so odd indexes are the values: of four rows, 1
        // and 3 are bold.
        if (i % 2 == 1) row->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt"));
        layout->addWidget(row);
    }
    auto *security = new QLabel(qt::toQString(TemporaryPassword::securityText()), this);
    security->setWordWrap(true);
    layout->addWidget(security);
    auto *box = new QCheckBox(qt::toQString(TemporaryPassword::checkBoxText()), this);
    box->setObjectName(QStringLiteral("CheckBox1"));
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setEnabled(false);
    connect(box, &QCheckBox::toggled, this, [this, ok](bool on) {
        logic_.setConfirmed(on);
        ok->setEnabled(logic_.okEnabled());
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(box);
    layout->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(460);
}

// QDialog brings Escape here without a close event, so the test is needed in this method as well
// as in closeEvent().
void TfmTemporaryPasswordDialog::reject() {
    if (logic_.mayClose()) QDialog::reject();
}

// Covers the window's close box; an ignored event leaves the window open. OK needs no such test,
// as its button is enabled only while the box is ticked.
void TfmTemporaryPasswordDialog::closeEvent(QCloseEvent *event) {
    if (logic_.mayClose())
        event->accept();
    else
        event->ignore();
}

}  // namespace tarlo::users
