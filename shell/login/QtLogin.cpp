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

namespace tarlo::shell {

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }
std::string s(const QString &q) { return q.toStdString(); }

QLineEdit *edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

void forceCase(QLineEdit *e, bool upper)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e, upper](const QString &t) {
        const int at = e->cursorPosition();
        e->setText(upper ? t.toUpper() : t.toLower());
        e->setCursorPosition(at);
    });
}

// Caps Lock as the last typed letter shows it.
class CapsWatcher : public QObject {
public:
    CapsWatcher(bool &caps, QObject *parent) : QObject(parent), caps_(caps) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            const QString t = k->text();
            if (t.size() == 1 && t[0].isLetter() && t[0].toUpper() != t[0].toLower()) {
                const bool shift = k->modifiers().testFlag(Qt::ShiftModifier);
                caps_ = t[0].isUpper() != shift;
            }
        }
        return false;
    }

private:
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
    edUserName = edit(paMain, "edUserName", 20);
    forceCase(edUserName, true);
    edPassword = edit(paMain, "edPassword", 20);
    edPassword->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout(paMain);
    form->addRow(tr("User Name:"), edUserName);
    form->addRow(tr("Password:"), edPassword);
    lblCapsOn = new QLabel(this);
    lblCapsOn->setObjectName(QStringLiteral("lblCapsOn"));
    lblCapsOn->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    bbOK = new QPushButton(q(logic_.okCaption()), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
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
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height() + 250) / 2);
        }
    if (!activated_) {
        activated_ = true;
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
    edUserName->setText(q(logic_.userName));
    edPassword->setText(q(logic_.password));
    if (logic_.focus() == "edPassword")
        edPassword->setFocus();
    else
        edUserName->setFocus();
}

QtUserDialog::QtUserDialog(UserDlg &logic, QWidget *parent) : QDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("fmUserDlg"));
    setWindowTitle(q(logic_.caption()));
    setModal(true);
    edUserName = edit(this, "edUserName", 20);
    forceCase(edUserName, true);
    edSurname = edit(this, "edSurname", 35);
    edForename = edit(this, "edForename", 35);
    edTelephone = edit(this, "edTelephone", 13);
    edExtension = edit(this, "edExtension", 10);
    edEmail = edit(this, "edEmail", 50);
    forceCase(edEmail, false);
    edNewPassword = edit(this, "edNewPassword", kMaximumPasswordLength);
    edConfirmPassword = edit(this, "edConfirmPassword", kMaximumPasswordLength);
    edNewPassword->setEchoMode(QLineEdit::Password);
    edConfirmPassword->setEchoMode(QLineEdit::Password);
    cbRole = new QComboBox(this);
    cbRole->setObjectName(QStringLiteral("cbRole"));
    for (const std::string &r : logic_.roles())
        cbRole->addItem(q(r));

    edUserName->setText(q(logic_.userName));
    edSurname->setText(q(logic_.surname));
    edForename->setText(q(logic_.forename));
    edTelephone->setText(q(logic_.telephone));
    edExtension->setText(q(logic_.extension));
    edEmail->setText(q(logic_.email));
    cbRole->setCurrentIndex(cbRole->findText(q(logic_.role)));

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
        edNewPassword->hide();
        edConfirmPassword->hide();
    } else {
        form->addRow(tr("New password"), edNewPassword);
        form->addRow(tr("Confirm password"), edConfirmPassword);
        form->addRow(QString(), new QLabel(tr("(Minimum five characters, case sensitive)"), this));
        for (QWidget *w : {static_cast<QWidget *>(edUserName), static_cast<QWidget *>(edSurname),
                           static_cast<QWidget *>(edForename), static_cast<QWidget *>(edTelephone),
                           static_cast<QWidget *>(edExtension), static_cast<QWidget *>(edEmail),
                           static_cast<QWidget *>(cbRole)})
            w->hide();
    }
    for (QLineEdit *e : {edUserName, edSurname, edForename})
        e->setReadOnly(!logic_.detailsEditable());
    for (QLineEdit *e : {edTelephone, edExtension, edEmail})
        e->setReadOnly(!logic_.contactEditable());
    cbRole->setEnabled(logic_.roleEditable());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (logic_.closeOnly()) {
        auto *close = new QPushButton(tr("Close"), this);
        close->setDefault(true);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(close);
    } else {
        auto *ok = new QPushButton(tr("OK"), this);
        ok->setObjectName(QStringLiteral("bbOK"));
        ok->setDefault(true);
        auto *cancel = new QPushButton(tr("Cancel"), this);
        connect(ok, &QPushButton::clicked, this, &QtUserDialog::bbOKClick);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    if (QWidget *first = findChild<QWidget *>(q(logic_.FormShow())))
        first->setFocus();
}

void QtUserDialog::bbOKClick()
{
    logic_.userName = s(edUserName->text());
    logic_.surname = s(edSurname->text());
    logic_.forename = s(edForename->text());
    logic_.telephone = s(edTelephone->text());
    logic_.extension = s(edExtension->text());
    logic_.email = s(edEmail->text());
    logic_.role = s(cbRole->currentText());
    logic_.newPassword = s(edNewPassword->text());
    logic_.confirmPassword = s(edConfirmPassword->text());
    if (logic_.bbOKClick()) {
        accept();
        return;
    }
    if (QWidget *w = findChild<QWidget *>(q(logic_.focus())))
        w->setFocus();
}

QtTemporaryPasswordDialog::QtTemporaryPasswordDialog(TemporaryPassword &logic, QWidget *parent)
    : QDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("TfmTemporaryPasswordDialog"));
    setWindowTitle(q(TemporaryPassword::caption()));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(q(TemporaryPassword::noteText()), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    for (std::size_t i = 0; i < logic_.rows().size(); ++i) {
        auto *row = new QLabel(q(logic_.rows()[i]), this);
        row->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (i % 2 == 1)
            row->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt"));
        layout->addWidget(row);
    }
    auto *security = new QLabel(q(TemporaryPassword::securityText()), this);
    security->setWordWrap(true);
    layout->addWidget(security);
    auto *box = new QCheckBox(q(TemporaryPassword::checkBoxText()), this);
    box->setObjectName(QStringLiteral("CheckBox1"));
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setEnabled(false);
    connect(box, &QCheckBox::toggled, this, [this, ok](bool on) {
        logic_.CheckBox1Click(on);
        ok->setEnabled(logic_.okEnabled());
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(box);
    layout->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(460);
}

void QtTemporaryPasswordDialog::reject()
{
    if (logic_.FormCloseQuery())
        QDialog::reject();
}

void QtTemporaryPasswordDialog::closeEvent(QCloseEvent *event)
{
    if (logic_.FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

namespace {

template <class Dialog>
int runShown(Dialog &d, const std::function<void(QWidget &)> &onShown)
{
    if (onShown)
        QTimer::singleShot(300, &d, [&d, onShown] { onShown(d); });
    return d.exec();
}

}  // namespace

void QtLoginHost::runLoginDialog(LoginDlg &dlg)
{
    QtLoginDialog d(dlg, capsLock_, parent_);
    auto *watcher = new CapsWatcher(capsLock_, &d);
    d.edUserName->installEventFilter(watcher);
    d.edPassword->installEventFilter(watcher);
    runShown(d, onShown);
    if (dlg.result() == LoginDlg::Result::Open)
        dlg.bbCancelClick();  // closed by the window's own means
}

bool QtLoginHost::runUserDialog(UserDlg &dlg)
{
    QtUserDialog d(dlg, parent_);
    auto *watcher = new CapsWatcher(capsLock_, &d);
    d.edNewPassword->installEventFilter(watcher);
    return runShown(d, onShown) == QDialog::Accepted;
}

void QtLoginHost::showTemporaryPassword(TemporaryPassword &window)
{
    QtTemporaryPasswordDialog d(window, parent_);
    runShown(d, onShown);
}

}  // namespace tarlo::shell
