/*
 * Shows who holds the lock and polls the model until the lock is free or the user gives up.
 * execute starts the timer and runs the dialog modally; each tick reaches onTimer, which has the
 * model check again and then either accepts the dialog or refreshes the labels and restarts the
 * timer. The result travels in free_, which is set to true in onTimer alone, so Abort, Escape and
 * closing the window leave it false. The model is held by reference and must outlive the dialog.
 */
#include "platform/qt/QtTarloLockedDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tarlo::qt {

namespace {

QLabel *valueLabel(QWidget *parent, const char *name, bool bold, bool red) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // Plain text, so that an owner's details containing markup characters show as they are.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    if (red) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(p);
    }
    return l;
}

}  // namespace

QtTarloLockedDialog::QtTarloLockedDialog(ui::LockWaitModel &model, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), model_(model), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("fmTarloLocked"));
    setWindowTitle(QStringLiteral("TARLO is exclusively locked by another user"));
    setCursor(Qt::WaitCursor);

    auto *heading = valueLabel(this, "lblPleaseWait", true, false);
    heading->setText(QStringLiteral("Please wait TARLO is exclusively locked ..."));

    auto *group = new QGroupBox(QStringLiteral("User with exclusive lock on TARLO"), this);
    reason_ = valueLabel(group, "lblLockReason", true, true);
    reason_->setWordWrap(true);
    lastChecked_ = valueLabel(group, "lblLastChecked", false, true);
    computer_ = valueLabel(group, "lblComputer", false, false);
    forename_ = valueLabel(group, "lblForename", false, false);
    surname_ = valueLabel(group, "lblSurname", false, false);
    telephone_ = valueLabel(group, "lblTelephone", false, false);
    email_ = valueLabel(group, "lblEmail", false, false);

    auto *grid = new QGridLayout(group);
    grid->addWidget(reason_, 0, 0, 1, 2);
    auto *checkedCaption = valueLabel(group, "lblLastCheckedCaption", false, true);
    checkedCaption->setText(QStringLiteral("Last checked:"));
    grid->addWidget(checkedCaption, 1, 0);
    grid->addWidget(lastChecked_, 1, 1);
    const std::pair<const char *, QLabel *> rows[] = {
        {"Computer: ", computer_}, {"Forename:", forename_}, {"Surname: ", surname_},
        {"Tel.:", telephone_},     {"Email:", email_},
    };
    // Rows 0 and 1 hold the reason and the last check, so the owner's details fill rows 2 to 6.
    int row = 2;
    for (const auto &[caption, value] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), group), row, 0);
        grid->addWidget(value, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 260);

    abort_ = new QPushButton(QStringLiteral("Abort"), this);
    abort_->setObjectName(QStringLiteral("btnAbort"));
    abort_->setToolTip(QStringLiteral("Click to abort waiting for TARLO exclusive lock to be dropped"));
    connect(abort_, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(abort_);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The window follows its size hint, so it grows when a new reason needs more lines, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    timer_->setInterval(model_.recheckIntervalMs());
    connect(timer_, &QTimer::timeout, this, &QtTarloLockedDialog::onTimer);
    // Filled once here, so that the labels are not blank until the first tick.
    showOwner();
}

QLabel *QtTarloLockedDialog::label(const char *objectName) const {
    return findChild<QLabel *>(QString::fromLatin1(objectName));
}

void QtTarloLockedDialog::showOwner() {
    const ui::LockOwnerLabels &o = model_.owner();
    const std::pair<QLabel *, const std::string *> values[] = {
        {reason_, &o.reason},   {lastChecked_, &o.lastChecked}, {computer_, &o.computer}, {forename_, &o.forename},
        {surname_, &o.surname}, {telephone_, &o.telephone},     {email_, &o.email},
    };
    for (const auto &[label, text] : values) label->setText(QString::fromStdString(*text));
}

void QtTarloLockedDialog::onTimer() {
    // Stopped while checking, so that a message the check shows is not stacked up by the
    // following ticks.
    timer_->stop();
    if (model_.recheck()) {
        free_ = true;
        accept();
        return;
    }
    showOwner();
    // The dialog may have been closed while the check was showing a message; the timer then stays
    // stopped.
    if (isVisible()) timer_->start();
}

bool QtTarloLockedDialog::execute() {
    // Cleared first, so that a second run does not return the result of the first.
    free_ = false;
    timer_->start();
    exec();
    // After Abort the timer is still running; left alone, it could have the model checked again
    // behind a hidden window.
    timer_->stop();
    return free_;
}

}  // namespace tarlo::qt
