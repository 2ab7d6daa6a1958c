#include "shell/mainform/TfmTarloMainForm.h"

#include <QGuiApplication>
#include <QPrinterInfo>
#include <QScreen>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTableWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/TableAccess.h"

namespace tarlo::shell {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The about box's hidden key, watched on the box itself.
class VerboseKeyFilter : public QObject {
public:
    VerboseKeyFilter(QObject *parent, std::function<void()> onKey) : QObject(parent), onKey_(std::move(onKey)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers m = k->modifiers();
            if (isVerboseLoggingKey(k->key(), m & Qt::ControlModifier, m & Qt::AltModifier, m & Qt::ShiftModifier)) {
                onKey_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onKey_;
};


QIcon iconFor(std::string_view name)
{
    const QStyle *st = QApplication::style();
    if (name == "acBrowse")
        return st->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (name == "acSinglePupilReport" || name == "acMultiPupilReport")
        return st->standardIcon(QStyle::SP_FileDialogContentsView);
    if (name == "FileExit1")
        return st->standardIcon(QStyle::SP_DialogCloseButton);
    if (name == "acAbout" || name == "acHelpContents")
        return st->standardIcon(QStyle::SP_MessageBoxQuestion);
    return st->standardIcon(QStyle::SP_FileIcon);
}

}  // namespace

TfmTarloMainForm::TfmTarloMainForm(core::AppContext &ctx, ui::UserInterface &ui, LoginSession &session,
                                   LoginHost &host, std::string version, QWidget *parent)
    : QMainWindow(parent), ctx_(ctx), ui_(ui), session_(session), host_(host), version_(std::move(version)),
      logic_(ctx, ui)
{
    setObjectName(QStringLiteral("TfmTarloMainForm"));
    setWindowTitle(QStringLiteral("TARLO 2010"));
    resize(1151, 800);

    for (const ActionDef &d : mainActions()) {
        auto *a = new QAction(q(d.caption), this);
        a->setObjectName(q(d.name));
        const std::string_view hint = d.hint.empty() ? d.caption : d.hint;
        a->setStatusTip(q(hint.substr(0, hint.find('|'))));
        a->setToolTip(a->statusTip());
        a->setProperty("helpContext", d.helpContext);
        if (!d.shortcut.empty())
            a->setShortcut(QKeySequence(q(d.shortcut)));
        a->setVisible(d.visibleAtDesign);
        if (d.name != "acHelpContents" && d.name != "acSupport")
            a->setIcon(iconFor(d.name));
        const std::string name(d.name);
        connect(a, &QAction::triggered, this, [this, name] { execute(name); });
        actions_[name] = a;
    }
    for (const MenuEntry &top : mainMenus()) {
        QMenu *m = menuBar()->addMenu(q(top.caption));
        m->setObjectName(q(top.name));
        menus_[std::string(top.name)] = m;
        buildMenu(m, top.entries);
    }

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    paToolBarContainerMain_ = new QWidget(central);
    paToolBarContainerMain_->setObjectName(QStringLiteral("paToolBarContainerMain"));
    auto *bar = new QHBoxLayout(paToolBarContainerMain_);
    bar->setContentsMargins(2, 0, 6, 0);
    ActionToolBar1_ = new QToolBar(paToolBarContainerMain_);
    ActionToolBar1_->setObjectName(QStringLiteral("ActionToolBar1"));
    ActionToolBar1_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (std::string_view name : toolBarActions()) {
        if (name.empty())
            ActionToolBar1_->addSeparator();
        else
            ActionToolBar1_->addAction(actions_.at(std::string(name)));
    }
    bar->addWidget(ActionToolBar1_);
    bar->addStretch();
    bar->addWidget(new QLabel(tr("Default basis for analysis in TARLO: "), paToolBarContainerMain_));
    auto *basis = new QComboBox(paToolBarContainerMain_);
    basis->setObjectName(QStringLiteral("cbGlobalBasisNeed"));
    basis->addItems({tr("Ignore category of need"), tr("Take account of category of need")});
    basis->setCurrentIndex(ctx_.analysis.BasisNeedSetting);
    connect(basis, &QComboBox::currentIndexChanged, this, [this](int i) { ctx_.analysis.BasisNeedSetting = i; });
    bar->addWidget(basis);
    column->addWidget(paToolBarContainerMain_);

    auto *panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(218, 233, 254));
    panel->setPalette(pal);
    auto *inner = new QVBoxLayout(panel);
    inner->addStretch();
    lblSystemStatus_ = new QLabel(panel);
    lblSystemStatus_->setObjectName(QStringLiteral("lblSystemStatus"));
    lblSystemStatus_->setAlignment(Qt::AlignCenter);
    lblSystemStatus_->setWordWrap(true);
    QFont big = lblSystemStatus_->font();
    big.setPixelSize(21);
    lblSystemStatus_->setFont(big);
    inner->addWidget(lblSystemStatus_);
    btSystemStatusInfo_ = new QPushButton(tr("Click here for more information"), panel);
    btSystemStatusInfo_->setObjectName(QStringLiteral("btSystemStatusInfo"));
    btSystemStatusInfo_->setFixedSize(393, 33);
    connect(btSystemStatusInfo_, &QPushButton::clicked, this, [this] { showWelcome(); });
    inner->addSpacing(16);
    inner->addWidget(btSystemStatusInfo_, 0, Qt::AlignHCenter);
    inner->addStretch();
    column->addWidget(panel, 1);
    setCentralWidget(central);
    lblSystemStatus_->hide();
    btSystemStatusInfo_->hide();
}

QMenu *TfmTarloMainForm::buildMenu(QMenu *menu, const std::vector<MenuEntry> &entries)
{
    for (const MenuEntry &e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::Action:
            menu->addAction(actions_.at(std::string(e.name)));
            break;
        case MenuEntry::Kind::Submenu: {
            QMenu *sub = menu->addMenu(q(e.caption));
            sub->setObjectName(q(e.name));
            sub->menuAction()->setProperty("helpContext", e.helpContext);
            menus_[std::string(e.name)] = sub;
            buildMenu(sub, e.entries);
            break;
        }
        }
    }
    return menu;
}

QAction *TfmTarloMainForm::action(const std::string &name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu *TfmTarloMainForm::menu(const std::string &name) const
{
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void TfmTarloMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FirstShowEnvironment environment;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        environment.screenWidth = work.width();
        environment.screenHeight = work.height();
    }
    environment.anyPrinter = [] { return !QPrinterInfo::availablePrinters().isEmpty(); };
    const FileMenuTrim trim = logic_.FormShowCode(environment);
    // Removed for the rest of the run, as the trim says.
    if (trim.removeExport)
        if (QMenu *m = menu("ExportAssessmentData1"))
            m->menuAction()->setVisible(false);
    if (trim.removeImport)
        if (QMenu *m = menu("ImportAssessmentData1"))
            m->menuAction()->setVisible(false);
    applyConfiguration();
    UpdateApplicationTitle();
    QTimer::singleShot(0, this, [this] {
        ActivationServices services;
        services.checkForUpdates = [this] { execute("acUpdate"); };
        services.showNewsletterPrompt = [this] { showNewsletterPrompt(); };
        services.showWelcome = [this] { showWelcome(); };
        logic_.FormActivate(services);
        UpdateSystemStatusBanner();
    });
}

void TfmTarloMainForm::ConfigureMainMenus()
{
    logic_.ConfigureMainMenus();
    applyConfiguration();
}

void TfmTarloMainForm::applyConfiguration()
{
    const MenuConfiguration &c = logic_.configuration();
    for (const auto &[name, a] : actions_) {
        const ActionState s = c.action(name);
        a->setVisible(s.visible);
        a->setEnabled(s.enabled);
        const ActionDef *d = findAction(name);
        a->setText(q(s.caption.empty() ? d->caption : s.caption));
        a->setProperty("helpContext", s.helpContext ? s.helpContext : d->helpContext);
    }
    for (const auto &[name, m] : menus_)
        if (c.menus.count(name))
            m->menuAction()->setVisible(c.menuVisible(name));
    paToolBarContainerMain_->setVisible(c.menuVisible("paToolBarContainerMain"));
    UpdateSystemStatusBanner();
}

void TfmTarloMainForm::UpdateSystemStatusBanner()
{
    const StatusBanner b = logic_.banner();
    lblSystemStatus_->setVisible(b.visible);
    btSystemStatusInfo_->setVisible(b.visible);
    if (b.visible) {
        lblSystemStatus_->setText(q(ui::withLineFeeds(b.text)));
        lblSystemStatus_->setFixedHeight(b.height * 3 / 2);
    }
}

void TfmTarloMainForm::UpdateApplicationTitle()
{
    setWindowTitle(q(applicationTitle(ctx_)));
    QApplication::setApplicationDisplayName(QString());
}

void TfmTarloMainForm::execute(const std::string &name)
{
    if (name == "FileExit1") {
        close();
        return;
    }
    if (name == "acAbout") {
        showAbout();
        return;
    }
    if (name == "acWebsite" || name == "acResourceCentre" || name == "acSubscribe") {
        const bool opened = OpenWebPage(ui_, webPageAddress(ctx_, name), [](const std::string &address) {
            return QDesktopServices::openUrl(QUrl(q(address)));
        });
        if (opened && name == "acSubscribe")
            saveNewsletterChoice(ctx_, ui_, NewsletterChoice::AlreadySubscribed, {}, {});
        return;
    }
    if (name == "acChangePassword") {
        changePassword();
        return;
    }
    if (name == "acUsers") {
        maintainUsers();
        return;
    }
    // Nothing happens silently: an action whose routine this version lacks says so.
    const ActionDef *d = findAction(name);
    const QAction *a = action(name);
    ui_.inform(ui::MessageKind::Information,
               notAvailableText(a ? a->text().toStdString() : std::string(d ? d->caption : name)),
               d ? d->helpContext : 0);
}

void TfmTarloMainForm::showAbout()
{
    QDialog box(this);
    box.setObjectName(QStringLiteral("TfmAboutBox"));
    box.setWindowTitle(tr("About this system..."));
    auto *form = new QFormLayout(&box);
    for (const auto &[label, value] : aboutBoxLines(ctx_, version_)) {
        auto *v = new QLabel(q(value), &box);
        v->setWordWrap(true);
        form->addRow(q(label), v);
    }
    box.installEventFilter(new VerboseKeyFilter(&box, [this] {
        logic_.switchOnVerboseLogging();
        ui_.inform(ui::MessageKind::Information, kVerboseLoggingText);
    }));
    auto *close = new QPushButton(tr("&Close"), &box);
    connect(close, &QPushButton::clicked, &box, &QDialog::accept);
    form->addRow(QString(), close);
    box.exec();
}

QtNewsletterDialog::QtNewsletterDialog(std::function<bool(NewsletterChoice)> save, std::function<void()> openExamples,
                                       QWidget *parent)
    : QDialog(parent), save_(std::move(save))
{
    setObjectName(QStringLiteral("TfmNewsletterSubscriptionDialog"));
    setWindowTitle(tr("Subscribe to the TARLO newsletter..."));
    setProperty("helpContext", 5320);
    auto *column = new QVBoxLayout(this);
    QString intro = QStringLiteral(
        "TARLO has its own newsletter to provide you with hints and tips and articles to help you get the most "
        "out of TARLO.\n\nThe content of the newsletter is, in general, linked to the cycle of activities that "
        "you carry out throughout the academic year.  Usually we publish one or two newsletters each term "
        "covering topics such as:");
    for (const char *topic :
         {"best practice", "using TARLO's analysis", "technical tips", "using key features in TARLO",
          "managing your data"})
        intro += QStringLiteral("\n         \u2022 ") + QString::fromUtf8(topic);
    auto *label = new QLabel(intro, this);
    label->setWordWrap(true);
    column->addWidget(label);
    auto *link = new QLabel(QStringLiteral("<a href=\"#\">%1</a>")
                                .arg(tr("Click here to see some examples of newsletter articles")),
                            this);
    link->setObjectName(QStringLiteral("lblResourceCentreHyperlink"));
    connect(link, &QLabel::linkActivated, this, [openExamples] {
        if (openExamples)
            openExamples();
    });
    column->addWidget(link);
    auto *group = new QGroupBox(tr("Please select one of the options below..."), this);
    auto *options = new QVBoxLayout(group);
    buttons_ = new QButtonGroup(this);
    const std::pair<const char *, NewsletterChoice> choices[] = {
        {"I want to subscribe to the TARLO newsletter now", NewsletterChoice::SubscribeNow},
        {"I have already subscribed to the TARLO newsletter", NewsletterChoice::AlreadySubscribed},
        {"Remind me next time I start TARLO", NewsletterChoice::RemindMe},
        {"I don't want to subscribe; please don't ask me again", NewsletterChoice::Never}};
    for (const auto &[text, choice] : choices) {
        auto *radio = new QRadioButton(QString::fromUtf8(text), group);
        buttons_->addButton(radio, static_cast<int>(choice));
        options->addWidget(radio);
    }
    column->addWidget(group);
    auto *go = new QPushButton(tr("Continue"), this);
    connect(go, &QPushButton::clicked, this, [this] { tryContinue(); });
    column->addWidget(go, 0, Qt::AlignRight);
}

void QtNewsletterDialog::reject() { tryContinue(); }

void QtNewsletterDialog::closeEvent(QCloseEvent *event)
{
    if (!saved_ && !save_(choice())) {
        event->ignore();
        return;
    }
    saved_ = true;
    QDialog::closeEvent(event);
}

NewsletterChoice QtNewsletterDialog::choice() const
{
    const int id = buttons_->checkedId();
    return id < 0 ? NewsletterChoice::None : static_cast<NewsletterChoice>(id);
}

void QtNewsletterDialog::tryContinue()
{
    if (saved_ || save_(choice())) {
        saved_ = true;
        accept();
    }
}

QtWelcomeDialog::QtWelcomeDialog(const WelcomeNotice &notice, std::function<void()> onClosed, QWidget *parent)
    : QDialog(parent), firstActivation_(notice.firstActivation), onClosed_(std::move(onClosed))
{
    setObjectName(QStringLiteral("TfmWelcome"));
    setWindowTitle(q(notice.caption));
    auto *column = new QVBoxLayout(this);
    auto *headline = new QLabel(q(notice.headline), this);
    headline->setObjectName(QStringLiteral("lblAlmostThere"));
    QFont font = headline->font();
    font.setPointSize(20);
    font.setBold(true);
    headline->setFont(font);
    if (notice.firstActivation) {
        auto *top = new QHBoxLayout;
        auto *stop = new QLabel(this);
        stop->setObjectName(QStringLiteral("imgStop"));
        stop->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
        top->addWidget(stop);
        top->addWidget(headline, 1);
        column->addLayout(top);
    } else {
        column->addWidget(headline);
    }
    QStringList lines;
    for (const std::string &line : notice.lines)
        lines << q(line);
    auto *memo = new QPlainTextEdit(lines.join(QLatin1Char('\n')), this);
    memo->setObjectName(QStringLiteral("meIntro"));
    memo->setReadOnly(true);
    memo->setMinimumSize(560, 260);
    column->addWidget(memo, 1);
    auto *ok = new QPushButton(tr("&OK"), this);
    if (notice.firstActivation) {
        chkConfirm_ = new QCheckBox(tr("I confirm that I have read the important information above"), this);
        chkConfirm_->setObjectName(QStringLiteral("chkConfirm"));
        column->addWidget(chkConfirm_);
        ok->setEnabled(false);
        connect(chkConfirm_, &QCheckBox::toggled, ok, &QPushButton::setEnabled);
    }
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignHCenter);
}

bool QtWelcomeDialog::mayClose() const { return !firstActivation_ || (chkConfirm_ && chkConfirm_->isChecked()); }

void QtWelcomeDialog::done(int result)
{
    if (!mayClose())
        return;
    QDialog::done(result);
    if (!closed_) {
        closed_ = true;
        if (firstActivation_ && onClosed_)
            onClosed_();
    }
}

void QtWelcomeDialog::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);  // rejects, which ends in done()
}

void TfmTarloMainForm::showWelcome()
{
    const WelcomeNotice notice = logic_.welcome();
    const std::string guidance = notice.guidanceAction;
    QtWelcomeDialog dialog(notice, [this, guidance] {
        if (!guidance.empty())
            execute(guidance);
    }, this);
    dialog.exec();
}

void TfmTarloMainForm::showNewsletterPrompt()
{
    const QAction *subscribe = action("acSubscribe");
    const std::string caption = subscribe ? subscribe->text().toStdString() : std::string();
    QtNewsletterDialog dialog([this, caption](NewsletterChoice choice) {
        return saveNewsletterChoice(ctx_, ui_, choice, caption, [this] { execute("acSubscribe"); });
    }, [this] { execute("acResourceCentre"); }, this);
    dialog.exec();
}

void TfmTarloMainForm::changePassword()
{
    if (!ConfirmIdentity(ctx_, ui_, session_, host_, kVerifyUser))
        return;
    try {
        OpenedTable users(ctx_.dmSettings.taUsers);
        if (!locateUser(*users, ctx_.user.CurrentUserName))
            return;
        UserDlgServices services;
        services.clock = [this] { return host_.now(); };
        UserDlg dlg(ctx_, ui_, *users, "ChangePassword", services);
        dlg.FormCreate();
        if (host_.runUserDialog(dlg))
            ui_.inform(ui::MessageKind::Information,
                       "Your change of password was successful; you must use your new password next time you log in "
                       "to TARLO or verify your identity within TARLO.",
                       5430);
    } catch (const dbf::DbfError &) {
        ui_.inform(ui::MessageKind::Error, kCannotOpenUserTableText);
    }
}

// `TfmUserList`: the accounts in NAME order with the list's buttons, over UserList.
void TfmTarloMainForm::maintainUsers()
{
    maintainUserAccounts(ctx_, ui_, [this] { return ConfirmIdentity(ctx_, ui_, session_, host_, kVerifyUser); },
                         [this](core::TableComponent &users) {
        UserDlgServices services;
        services.clock = [this] { return host_.now(); };
        services.showTemporaryPassword = [this](TemporaryPassword &w) { host_.showTemporaryPassword(w); };
        UserList list(ctx_, ui_, users, services, [this](UserDlg &d) { return host_.runUserDialog(d); });

        QDialog box(this);
        box.setObjectName(QStringLiteral("TfmUserList"));
        box.setWindowTitle(q(UserList::caption()));
        auto *grid = new QTableWidget(&box);
        grid->setObjectName(QStringLiteral("wwDBGrid1"));
        grid->setColumnCount(4);
        grid->setHorizontalHeaderLabels({tr("UserName"), tr("User's full name"), tr("TARLO Role"), tr("Live?")});
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        std::vector<std::uint32_t> rows;
        auto *add = new QPushButton(tr("Add user"), &box);
        auto *disable = new QPushButton(&box);
        auto *edit = new QPushButton(tr("Edit user"), &box);
        auto *reset = new QPushButton(tr("Reset password"), &box);
        auto *details = new QPushButton(tr("View details"), &box);
        auto *close = new QPushButton(tr("Close"), &box);
        const auto refreshButtons = [&] {
            disable->setText(q(list.deleteCaption()));
            edit->setEnabled(list.editEnabled());
            reset->setEnabled(list.resetEnabled());
        };
        const auto select = [&] {
            const int r = grid->currentRow();
            if (r >= 0 && r < static_cast<int>(rows.size()))
                users.goTo(rows[static_cast<std::size_t>(r)]);
            refreshButtons();
        };
        const auto fill = [&] {
            const std::uint32_t keep = users.recno();
            rows.clear();
            grid->setRowCount(0);
            for (users.first(); !users.eof(); users.next()) {
                const int r = grid->rowCount();
                grid->insertRow(r);
                rows.push_back(users.recno());
                grid->setItem(r, 0, new QTableWidgetItem(q(trimmedText(users, "USER_NAME"))));
                grid->setItem(r, 1, new QTableWidgetItem(q(trimmedText(users, "FORENAME") + " " +
                                                           trimmedText(users, "SURNAME"))));
                grid->setItem(r, 2, new QTableWidgetItem(q(trimmedText(users, "ROLE"))));
                grid->setItem(r, 3, new QTableWidgetItem(logicalField(users, "LIVE") ? tr("Yes") : tr("No")));
            }
            const auto at = std::find(rows.begin(), rows.end(), keep);
            grid->setCurrentCell(at == rows.end() ? 0 : static_cast<int>(at - rows.begin()), 0);
            select();
        };
        const auto after = [&](void (UserList::*handler)()) {
            return [&, handler] {
                select();
                (list.*handler)();
                fill();
            };
        };
        connect(grid, &QTableWidget::itemSelectionChanged, &box, select);
        connect(grid, &QTableWidget::cellDoubleClicked, &box, after(&UserList::sbEditClick));
        connect(add, &QPushButton::clicked, &box, after(&UserList::sbAddClick));
        connect(disable, &QPushButton::clicked, &box, after(&UserList::sbDeleteClick));
        connect(edit, &QPushButton::clicked, &box, after(&UserList::sbEditClick));
        connect(reset, &QPushButton::clicked, &box, after(&UserList::sbResetPasswordClick));
        connect(details, &QPushButton::clicked, &box, after(&UserList::sbDetailsClick));
        connect(close, &QPushButton::clicked, &box, &QDialog::accept);
        auto *buttons = new QHBoxLayout;
        for (QPushButton *b : {add, disable, edit, reset, details})
            buttons->addWidget(b);
        buttons->addStretch();
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(&box);
        layout->addWidget(grid);
        layout->addLayout(buttons);
        box.resize(720, 380);
        fill();
        box.exec();
    });
}

}  // namespace tarlo::shell
