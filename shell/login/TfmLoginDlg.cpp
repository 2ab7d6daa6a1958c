/*
 * Builds the login window and ties it to LoginDlg, which makes the decisions. Showing the window
 * for the first time queues the offer of a first System manager; OK hands over the typed text and
 * asks for a check. Both paths end in afterLogic, which closes the window or refreshes the edits
 * from the logic. The mode sets the look: the system login is frameless with its own title, the
 * other mode has a normal caption.
 */
#include "shell/login/TfmLoginDlg.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "users/AccountEdits.h"
#include "platform/qt/QtText.h"

namespace tarlo::shell {

TfmLoginDlg::TfmLoginDlg(LoginDlg &logic, const bool &capsLock, QWidget *parent)
    : QDialog(parent), logic_(logic), capsLock_(capsLock) {
    // The border's style rule below selects the dialog by this name.
    setObjectName(QStringLiteral("fmLogin"));
    setProperty("helpContext", logic_.helpContext());
    setModal(true);
    auto *paMain = new QWidget(this);
    paMain->setObjectName(QStringLiteral("paMain"));
    edUserName = users::accountEdit(paMain, "edUserName", 20);
    users::forceCase(edUserName, true);
    edPassword = users::accountEdit(paMain, "edPassword", 20);
    edPassword->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout(paMain);
    form->addRow(tr("User Name:"), edUserName);
    form->addRow(tr("Password:"), edPassword);
    lblCapsOn = new QLabel(this);
    lblCapsOn->setObjectName(QStringLiteral("lblCapsOn"));
    lblCapsOn->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    bbOK = new QPushButton(qt::toQString(logic_.okCaption()), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->setDefault(true);
    bbCancel = new QPushButton(tr("Cancel"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    auto *buttons = new QHBoxLayout;
    // The label takes all spare width, so the buttons stay at the right and do not move when the
    // Caps Lock text comes and goes.
    buttons->addWidget(lblCapsOn, 1);
    buttons->addWidget(bbOK);
    buttons->addWidget(bbCancel);

    auto *layout = new QVBoxLayout(this);
    if (logic_.systemLogin()) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // No caption bar; the task bar and window lists show the program's name.
        setWindowTitle(QStringLiteral("TARLO"));
        setStyleSheet(QStringLiteral("QDialog#fmLogin { border: 4px solid palette(mid); }"));
        auto *title = new QLabel(tr("<b style='font-size:16pt'>TARLO</b><br>Please log in"), this);
        layout->addWidget(title);
    } else {
        setWindowTitle(qt::toQString(logic_.caption()));
    }
    layout->addWidget(paMain);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(bbOK, &QPushButton::clicked, this, &TfmLoginDlg::bbOKClick);
    connect(bbCancel, &QPushButton::clicked, this, [this] {
        // Settles the result first; reject alone would close the window with the logic still Open.
        logic_.bbCancelClick();
        reject();
    });
    connect(edUserName, &QLineEdit::returnPressed, this, [this] { edPassword->setFocus(); });
    edUserName->installEventFilter(this);
    edPassword->installEventFilter(this);

    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(100);
    // Polled ten times a second, because the host offers the Caps Lock state only as a value to
    // ask for, not as a signal.
    connect(timer, &QTimer::timeout, this, [this] { lblCapsOn->setText(qt::toQString(logic_.capsLabel())); });
    timer->start();
}

bool TfmLoginDlg::eventFilter(QObject *watched, QEvent *event) {
    // Enter in the user name moves on; it never presses OK there.
    if (watched == edUserName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edPassword->setFocus();
            // Swallowing the key keeps it from QDialog, which would click the default button while
            // the password may still be empty.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmLoginDlg::showEvent(QShowEvent *event) {
    // QDialog places the window itself while being shown, so the base call has to come before the
    // move below.
    QDialog::showEvent(event);
    if (logic_.systemLogin())
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->geometry();
            // The extra 250 is halved too, so the window sits 125 pixels lower than centred.
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height() + 250) / 2);
        }
    if (!activated_) {
        // Set before the call is queued, so hiding and showing the window again does not repeat
        // the offer.
        activated_ = true;
        QTimer::singleShot(0, this, [this] {
            logic_.offerFirstSystemManager();
            afterLogic();
        });
    }
}

void TfmLoginDlg::bbOKClick() {
    // tryCredentials reads these two fields, not the edits, so they must be filled before it runs.
    logic_.userName = qt::toStdString(edUserName->text());
    logic_.password = qt::toStdString(edPassword->text());
    logic_.tryCredentials();
    afterLogic();
}

void TfmLoginDlg::afterLogic() {
    // Accepting or rejecting ends exec; the result itself stays in the logic, where the host looks
    // for it.
    switch (logic_.result()) {
    case LoginDlg::Result::Ok: accept(); return;
    case LoginDlg::Result::Cancel: reject(); return;
    case LoginDlg::Result::Open: break;
    }
    // Reached only while the login goes on: whatever the logic changed or cleared in its fields
    // replaces the typed text.
    edUserName->setText(qt::toQString(logic_.userName));
    edPassword->setText(qt::toQString(logic_.password));
    if (logic_.focus() == "edPassword")
        edPassword->setFocus();
    else
        edUserName->setFocus();
}

}  // namespace tarlo::shell
