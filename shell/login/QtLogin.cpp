/*
 * Puts the login logic on screen with Qt and carries its state to and from the controls. Pressing
 * OK copies the edits into LoginDlg, lets it judge them, then closes the window on its result or
 * writes the fields and the focus back for another try. The host runs the windows modally and sets
 * a key watcher on the login's edits and the user dialog's password edit. That watcher writes the
 * host's single Caps Lock flag, and a timer in the login window shows it through
 * LoginDlg::capsLabel.
 */
#include "shell/login/QtLogin.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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
#include "users/TfmTemporaryPasswordDialog.h"
#include "users/TfmUserDlg.h"

namespace tarlo::shell {

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }
std::string s(const QString &q) { return q.toStdString(); }

// Caps Lock as the last typed letter shows it.
class CapsWatcher : public QObject {
public:
    CapsWatcher(bool &caps, QObject *parent) : QObject(parent), caps_(caps) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            const QString t = k->text();
            // Letters without case, such as Chinese ones, are passed over: isUpper is false for
            // them, so typed with Shift they would count as Caps Lock on.
            if (t.size() == 1 && t[0].isLetter() && t[0].toUpper() != t[0].toLower()) {
                const bool shift = k->modifiers().testFlag(Qt::ShiftModifier);
                // 'A' without Shift gives true != false, so on; 'A' with Shift gives true != true,
                // so off; 'a' with Shift gives false != true, so on.
                caps_ = t[0].isUpper() != shift;
            }
        }
        // The key is only looked at; returning true would keep it from the edit.
        return false;
    }

private:
    // Bound to the host's flag, so the last reading carries over from one window to the next.
    bool &caps_;
};

}  // namespace

QtLoginDialog::QtLoginDialog(LoginDlg &logic, const bool &capsLock, QWidget *parent)
    : QDialog(parent), logic_(logic), capsLock_(capsLock)
{
    setObjectName(QStringLiteral("fmLogin"));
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
    bbOK = new QPushButton(q(logic_.okCaption()), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    // Enter in the password edit reaches QDialog, which clicks the default button.
    bbOK->setDefault(true);
    bbCancel = new QPushButton(tr("Cancel"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCapsOn, 1);
    buttons->addWidget(bbOK);
    buttons->addWidget(bbCancel);

    auto *layout = new QVBoxLayout(this);
    if (logic_.systemLogin()) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // The selector matches the object name set above; renaming the dialog would lose the
        // border that stands in for the missing window frame.
        setStyleSheet(QStringLiteral("QDialog#fmLogin { border: 4px solid palette(mid); }"));
        auto *title = new QLabel(tr("<b style='font-size:16pt'>TARLO</b><br>Please log in"), this);
        layout->addWidget(title);
    } else {
        setWindowTitle(q(logic_.caption()));
    }
    layout->addWidget(paMain);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(bbOK, &QPushButton::clicked, this, &QtLoginDialog::bbOKClick);
    // The logic must hold Cancel before the window closes, since the host reads the result as soon
    // as exec returns.
    connect(bbCancel, &QPushButton::clicked, this, [this] {
        logic_.bbCancelClick();
        reject();
    });
    connect(edUserName, &QLineEdit::returnPressed, this, [this] { edPassword->setFocus(); });
    edUserName->installEventFilter(this);
    edPassword->installEventFilter(this);

    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this] { lblCapsOn->setText(q(logic_.capsLabel())); });
    timer->start();
}

bool QtLoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the user name moves on; it never presses OK there.
    if (watched == edUserName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edPassword->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QtLoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (logic_.systemLogin())
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->geometry();
            // Centred across, but 125 pixels below the middle: a 200 high window on a 1080 high
            // screen starts at (1080 - 200 + 250) / 2 = 565, not 440. Adding r.x() and r.y() keeps
            // this right when the screen's origin is not zero.
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height() + 250) / 2);
        }
    if (!activated_) {
        activated_ = true;
        // Waits for the event loop, so the show event is finished before LEA may open further
        // windows over this one.
        QTimer::singleShot(0, this, [this] {
            logic_.LEA();
            afterLogic();
        });
    }
}

void QtLoginDialog::bbOKClick()
{
    logic_.userName = s(edUserName->text());
    logic_.password = s(edPassword->text());
    logic_.bbOKClick();
    afterLogic();
}

void QtLoginDialog::afterLogic()
{
    switch (logic_.result()) {
    case LoginDlg::Result::Ok:
        accept();
        return;
    case LoginDlg::Result::Cancel:
        reject();
        return;
    case LoginDlg::Result::Open:
        break;
    }
    // Still open, so the logic's fields win over what was typed. A focus value other than
    // "edPassword", the empty one included, leads to the user name.
    edUserName->setText(q(logic_.userName));
    edPassword->setText(q(logic_.password));
    if (logic_.focus() == "edPassword")
        edPassword->setFocus();
    else
        edUserName->setFocus();
}

namespace {

template <class Dialog>
int runShown(Dialog &d, const std::function<void(QWidget &)> &onShown)
{
    // Set before exec, which blocks until the window closes. With d as the timer's context, a
    // window gone within 300 ms drops the call instead of leaving it a dangling reference.
    if (onShown)
        QTimer::singleShot(300, &d, [&d, onShown] { onShown(d); });
    return d.exec();
}

}  // namespace

void QtLoginHost::runLoginDialog(LoginDlg &dlg)
{
    QtLoginDialog d(dlg, capsLock_, parent_);
    // The dialog owns the watcher, so it goes when d leaves scope.
    auto *watcher = new CapsWatcher(capsLock_, &d);
    d.edUserName->installEventFilter(watcher);
    d.edPassword->installEventFilter(watcher);
    runShown(d, onShown);
    if (dlg.result() == LoginDlg::Result::Open)
        dlg.bbCancelClick();  // closed by the window's own means
}

bool QtLoginHost::runUserDialog(users::UserDlg &dlg)
{
    users::TfmUserDlg d(dlg, parent_);
    auto *watcher = new CapsWatcher(capsLock_, &d);
    d.edNewPassword->installEventFilter(watcher);
    return runShown(d, onShown) == QDialog::Accepted;
}

void QtLoginHost::showTemporaryPassword(users::TemporaryPassword &window)
{
    users::TfmTemporaryPasswordDialog d(window, parent_);
    runShown(d, onShown);
}

}  // namespace tarlo::shell
