/*
 * Builds the main window from the action, menu and tool bar tables and connects it to
 * MainFormLogic and the action registry. A triggered action goes through execute, which runs the
 * handler registered under its name and, where the guard asks for it, has the menu rules worked
 * out again. applyConfiguration copies the result onto the QAction objects, which the menus and
 * the tool bar share, so both change together. Start-up work waits for the first show: FormShow
 * runs inside the show event, FormActivate once control is back in the event loop. The window's
 * own handlers are registered at the end of the constructor and removed in the destructor.
 */
#include "shell/mainform/TfmTarloMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/actions/StandardActions.h"
#include "core/AppContext.h"
#include "core/dbf/os/KeptMappings.h"
#include "core/maintenance/ScoreConversion.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/ui/UserInterface.h"
#include "shell/mainform/TfmAboutBox.h"
#include "shell/mainform/TfmNewsletterSubscriptionDialog.h"
#include "core/actions/ActionFrames.h"
#include "shell/mainform/TfmWelcome.h"
#include "platform/qt/MenuAccessKeys.h"
#include "platform/qt/QtText.h"

namespace tarlo::shell {

namespace {

// The web pages of the Help menu, served by the window itself.
constexpr const char *kWebPageActions[] = {"acWebsite", "acResourceCentre", "acSubscribe"};

// Names not listed here get the plain file icon, so a new action needs no entry to have one.
QIcon iconFor(std::string_view name) {
    const QStyle *st = QApplication::style();
    if (name == "acBrowse") return st->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (name == "acSinglePupilReport" || name == "acMultiPupilReport")
        return st->standardIcon(QStyle::SP_FileDialogContentsView);
    if (name == "FileExit1") return st->standardIcon(QStyle::SP_DialogCloseButton);
    if (name == "acAbout" || name == "acHelpContents") return st->standardIcon(QStyle::SP_MessageBoxQuestion);
    return st->standardIcon(QStyle::SP_FileIcon);
}

}  // namespace

// The order matters: the actions are created first because the menus and the tool bar fetch them
// with at(), which throws for a name the action table lacks. The menu rules are not applied here;
// until the first show the actions have only their design-time visibility.
TfmTarloMainForm::TfmTarloMainForm(core::AppContext &ctx, ui::UserInterface &ui, actions::ActionRegistry &actions,
                                   std::string version, QWidget *parent)
    : QMainWindow(parent), ctx_(ctx), ui_(ui), registry_(actions), version_(std::move(version)), logic_(ctx, ui) {
    setObjectName(QStringLiteral("TfmTarloMainForm"));
    setProperty("helpContext", 100);
    setWindowTitle(QStringLiteral("TARLO 2010"));
    resize(1151, 800);

    for (const ActionDef &d : mainActions()) {
        auto *a = new QAction(qt::toQString(d.caption), this);
        a->setObjectName(qt::toQString(d.name));
        const std::string_view hint = d.hint.empty() ? d.caption : d.hint;
        // Only the part before the bar is shown: "Browse|Look at the pupils" gives "Browse".
        // Without a bar find() returns npos and substr() keeps the whole text.
        a->setStatusTip(qt::toQString(hint.substr(0, hint.find('|'))));
        a->setToolTip(a->statusTip());
        a->setProperty("helpContext", d.helpContext);
        if (!d.shortcut.empty()) a->setShortcut(QKeySequence(qt::toQString(d.shortcut)));
        a->setVisible(d.visibleAtDesign);
        if (d.name != "acHelpContents" && d.name != "acSupport") a->setIcon(iconFor(d.name));
        // The handler keeps its own copy of the name and looks the routine up at each click, so
        // handlers may be registered after the window is built.
        const std::string name(d.name);
        connect(a, &QAction::triggered, this, [this, name] { execute(name); });
        actions_[name] = a;
    }
    for (const MenuEntry &top : mainMenus()) {
        QMenu *m = menuBar()->addMenu(qt::toQString(top.caption));
        m->setObjectName(qt::toQString(top.name));
        menus_[std::string(top.name)] = m;
        buildMenu(m, top.entries);
    }
    qt::giveAccessKeys(menuBar());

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
        // An empty name in the table stands for a separator.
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
    // The index is the stored setting: 0 ignores the category of need, 1 takes account of it, so
    // the order of the two items must stay. It is set before the signal is connected, so filling
    // the box does not write the setting back.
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
    // The loop runs over the addresses of the two members, so that it can create both labels and
    // give them the same look.
    for (QLabel **banner : {&lblYearBannerTop_, &lblYearBannerBottom_}) {
        *banner = new QLabel(panel);
        (*banner)->setAlignment(Qt::AlignCenter);
        (*banner)->setFixedHeight(79);
        QFont font = (*banner)->font();
        font.setPixelSize(37);
        (*banner)->setFont(font);
        (*banner)->hide();
    }
    lblYearBannerTop_->setObjectName(QStringLiteral("lblYearBannerTop"));
    lblYearBannerBottom_->setObjectName(QStringLiteral("lblYearBannerBottom"));
    inner->addWidget(lblYearBannerTop_);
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
    // Hidden, in no menu: it rebuilds the pupil data from a full return, for the analysis provider.
    btSplitFullReturn_ = new QPushButton(tr("Split full return"), panel);
    btSplitFullReturn_->setObjectName(QStringLiteral("btSplitFullReturn"));
    btSplitFullReturn_->hide();
    connect(btSplitFullReturn_, &QPushButton::clicked, this, [this] { execute("btSplitFullReturn"); });
    inner->addWidget(btSplitFullReturn_, 0, Qt::AlignHCenter);
    inner->addWidget(lblYearBannerBottom_);
    column->addWidget(panel, 1);
    setCentralWidget(central);
    // Both stay hidden until UpdateSystemStatusBanner finds a banner to show.
    lblSystemStatus_->hide();
    btSystemStatusInfo_->hide();
    setYearBanners(ctx_.years.RunningAsEarlierYear, core::yearBannerText(ctx_.years.EffectiveYear));
    // The status bar shows the hint of the menu item under the mouse, and always who is logged in.
    lblUser_ = new QLabel(this);
    lblUser_->setObjectName(QStringLiteral("lblCurrentUser"));
    statusBar()->addPermanentWidget(lblUser_);
    registerWindowActions();
}

// Calls itself for submenus of any depth. Each submenu goes into `menus_` beside the top-level
// menus, so the rules can show or hide it by name; two menus of one name would leave only the
// later one reachable there.
QMenu *TfmTarloMainForm::buildMenu(QMenu *menu, const std::vector<MenuEntry> &entries) {
    for (const MenuEntry &e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator: menu->addSeparator(); break;
        case MenuEntry::Kind::Action: menu->addAction(actions_.at(std::string(e.name))); break;
        case MenuEntry::Kind::Submenu: {
            QMenu *sub = menu->addMenu(qt::toQString(e.caption));
            sub->setObjectName(qt::toQString(e.name));
            sub->menuAction()->setProperty("helpContext", e.helpContext);
            menus_[std::string(e.name)] = sub;
            buildMenu(sub, e.entries);
            break;
        }
        }
    }
    return menu;
}

// Returns null for an unknown name, and the callers in this class test for it, as a name passed to
// execute need not have a QAction.
QAction *TfmTarloMainForm::action(const std::string &name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu *TfmTarloMainForm::menu(const std::string &name) const {
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

// Does the start-up work on the first show only; later shows, such as after the window was hidden,
// stop at `shown_`.
void TfmTarloMainForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    // Set before anything below can open a message box or resize the window: a further show event
    // then does not start up twice, and resizeEvent begins to keep the window on the screen.
    shown_ = true;
    FirstShowEnvironment environment;
    // Without a primary screen, or without a video check, the environment keeps its default
    // values.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        environment.screenWidth = screen->geometry().width();
        environment.screenHeight = screen->geometry().height();
    }
    if (machine_.videoPlayer) environment.videoPlayer = machine_.videoPlayer();
    placeOnAvailableArea(true);
    const std::optional<FileMenuTrim> shown = logic_.FormShow(environment);
    if (!shown) {
        // The start-up error has been shown: the program ends.
        QTimer::singleShot(0, this, [this] {
            // exit() works only in a running event loop, and the first show can come before the
            // loop starts. The zero timer defers the call until the loop is running.
            hide();
            QCoreApplication::exit(1);
        });
        // After a failed start the menus are not configured, the timer is not started and
        // FormActivate is not queued.
        return;
    }
    const FileMenuTrim &trim = *shown;
    // Removed for the rest of the run, as the trim says.
    if (trim.removeExport)
        if (QMenu *m = menu("ExportAssessmentData1")) m->menuAction()->setVisible(false);
    if (trim.removeImport)
        if (QMenu *m = menu("ImportAssessmentData1")) m->menuAction()->setVisible(false);
    // Runs after the trim. It touches only menus that the configuration names, so a trimmed menu
    // stays hidden as long as the rules leave it out.
    applyConfiguration();
    UpdateApplicationTitle();
    lblUser_->setText(qt::toQString(userStatusText(ctx_)));
    // The mappings of closed tables kept for their next open go once they have idled a while,
    // even while this program does nothing: another program on this computer may be replacing
    // their files (a restore), and a kept mapping would hold the old files' space on the disk.
    auto *keptMappings = new QTimer(this);
    connect(keptMappings, &QTimer::timeout, this, [] { dbf::os::letGoOfIdleKeptMappings(); });
    // Looks every five seconds; letGoOfIdleKeptMappings itself decides what has idled long enough.
    // The window owns the timer, so it ends with the window.
    keptMappings->start(5000);
    // Activation can open dialogs, so it waits until the show event has returned. The services are
    // callbacks that let the logic start actions and dialogs without knowing the window.
    QTimer::singleShot(0, this, [this] {
        ActivationServices services;
        services.checkForUpdates = [this] { execute("acUpdate"); };
        services.showNewsletterPrompt = [this] { showNewsletterPrompt(); };
        services.showWelcome = [this] { showWelcome(); };
        services.findDefaultMailClient = machine_.findDefaultMailClient;
        services.submitAnonExport = [this] { execute("acSubmitExportAnon"); };
        services.convertScoringScheme = [this] {
            return core::ConvertToNewScoringScheme(ctx_, ui_,
                                                   core::standardBulkWriteSteps(core::liveFileParts(ctx_), ui_, [this] {
                                                       // Passed on as a callback, so the question of
                                                       // exclusive use is put when the conversion steps
                                                       // call for it, not when the services are set up.
                                                       return actions::ConfirmExclusiveUse(ui_);
                                                   }));
        };
        services.terminate = [this] {
            close();
            QCoreApplication::quit();
        };
        logic_.FormActivate(services);
        // Activation may have changed what the status banner should say, so it is read again.
        UpdateSystemStatusBanner();
    });
}

// Closing the main window ends the program, even while the help viewer or a window of its own is still
// open: without this, File | Exit would leave the program running behind an open help viewer.
void TfmTarloMainForm::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) QCoreApplication::exit(0);  // does nothing where no event loop runs
}

void TfmTarloMainForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // Not before the first show, when the window has not been placed yet. Minimized, maximized and
    // full-screen windows are left alone because the window system sets their size.
    if (shown_ && !isMinimized() && !isMaximized() && !isFullScreen()) placeOnAvailableArea(false);
}

// Works on the outer frame, so that title bar and borders also stay within the available area,
// which leaves out the task bar. setGeometry expects the inner rectangle, hence the margins taken
// off at the end.
void TfmTarloMainForm::placeOnAvailableArea(bool fill) {
    const QScreen *on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on) return;
    const QRect area = on->availableGeometry();
    // The window system's frame around the window, known once it is on screen.
    const QRect frame = frameGeometry();
    // With the frame at 0,0 and the inner area at 8,31, the left margin is 8 and the top one 31.
    // If right and bottom are 8 as well, filling an area of 1920 by 1040 gives an inner rectangle
    // at 8,31 of 1904 by 1001.
    const QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                           frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    const WindowRect available{area.x(), area.y(), area.width(), area.height()};
    const WindowRect placed =
        fill ? available : keepInside(available, {frame.x(), frame.y(), frame.width(), frame.height()});
    const QRect target = QRect(placed.x, placed.y, placed.width, placed.height) - margins;
    // setGeometry can raise a resize event, which comes back here through resizeEvent; the
    // comparison ends that loop once the window is in place.
    if (target != geometry()) setGeometry(target);
}

// Works the rules out afresh and then shows the result. The first show calls applyConfiguration
// alone, with the configuration the logic holds after FormShow.
void TfmTarloMainForm::ConfigureMainMenus() {
    logic_.ConfigureMainMenus();
    applyConfiguration();
}

// Overwrites visibility, enabling, caption and help context of every action, also those the rules
// do not name. A state set on an action elsewhere therefore lasts only until the next call.
void TfmTarloMainForm::applyConfiguration() {
    const MenuConfiguration &c = logic_.configuration();
    for (const auto &[name, a] : actions_) {
        const ActionState s = c.action(name);
        a->setVisible(s.visible);
        a->setEnabled(s.enabled);
        // findAction has to know every name met here; the keys of `actions_` all come from
        // mainActions().
        const ActionDef *d = findAction(name);
        // An empty caption and a help context of 0 mean the declared value, so a changed caption
        // returns to the declared one when the rules no longer set it.
        a->setText(qt::toQString(s.caption.empty() ? d->caption : s.caption));
        a->setProperty("helpContext", s.helpContext ? s.helpContext : d->helpContext);
    }
    // Unlike the actions, menus that the configuration does not name keep their present
    // visibility.
    for (const auto &[name, m] : menus_)
        if (c.menus.count(name)) m->menuAction()->setVisible(c.menuVisible(name));
    // The captions were set afresh above, so their keys are given afresh too.
    qt::giveAccessKeys(menuBar());
    paToolBarContainerMain_->setVisible(c.menuVisible("paToolBarContainerMain"));
    UpdateSystemStatusBanner();
}

void TfmTarloMainForm::UpdateSystemStatusBanner() {
    const StatusBanner b = logic_.banner();
    lblSystemStatus_->setVisible(b.visible);
    btSystemStatusInfo_->setVisible(b.visible);
    if (b.visible) {
        lblSystemStatus_->setText(qt::toQString(ui::withLineFeeds(b.text)));
        // Whole-number arithmetic, multiplied before dividing: a height of 25 becomes 75 / 2 = 37,
        // where 3 / 2 worked out first would leave it at 25.
        lblSystemStatus_->setFixedHeight(b.height * 3 / 2);
    }
}

void TfmTarloMainForm::UpdateApplicationTitle() {
    const QString title = qt::toQString(applicationTitle(ctx_));
    qt::setApplicationTitle(title);
    setWindowTitle(title);
}

// The text is set even when the banners are hidden, so they do not hold an earlier year's text
// when next shown.
void TfmTarloMainForm::setYearBanners(bool visible, const std::string &text) {
    for (QLabel *banner : {lblYearBannerTop_, lblYearBannerBottom_}) {
        banner->setText(qt::toQString(text));
        banner->setVisible(visible);
    }
}

// These handlers capture the window, so each name registered here must also be removed in the
// destructor. The web pages share one array for both.
void TfmTarloMainForm::registerWindowActions() {
    registry_.setHandler("FileExit1", [this] { close(); });
    registry_.setHandler("acAbout", [this] { showAbout(); });
    for (const char *page : kWebPageActions)
        registry_.setHandler(page, [this, name = std::string(page)] { openWebPage(name); });
}

TfmTarloMainForm::~TfmTarloMainForm() {
    // The registry outlives the window; its handlers must not call a window that is gone.
    for (const char *name : {"FileExit1", "acAbout"}) registry_.removeHandler(name);
    for (const char *page : kWebPageActions) registry_.removeHandler(page);
}

void TfmTarloMainForm::openWebPage(const std::string &name) {
    const QAction *a = action(name);
    // The action's text carries the access key mark, which does not belong in a message:
    // "&Website" becomes "Website".
    const std::string caption = a ? a->text().remove(u'&').toStdString() : std::string();
    const bool opened = OpenWebPage(ui_, caption, webPageAddress(ctx_, name), [](const std::string &address) {
        return QDesktopServices::openUrl(QUrl(qt::toQString(address)));
    });
    // Once the subscription page has opened, the user is recorded as subscribed; if it could not
    // be opened, nothing is saved. This holds for the menu item and for the newsletter prompt's
    // own acSubscribe call alike.
    if (opened && name == "acSubscribe") saveNewsletterChoice(ctx_, ui_, NewsletterChoice::AlreadySubscribed, {}, {});
}

// The one way by which menus, tool bar, buttons and start-up services run an action. The guard is
// optional: without one the handler simply runs, with no busy state and no menu refresh.
void TfmTarloMainForm::execute(const std::string &name) {
    QAction *a = action(name);
    const actions::ActionGuard *guard = registry_.guard(name);
    // A launcher is disabled while it runs, so a second click cannot start it again.
    const bool markBusy = guard && guard->busy && a;
    // Remembered before the action is disabled, so that one which was already disabled is not
    // enabled by the run.
    const bool wasEnabled = a && a->isEnabled();
    if (markBusy) {
        a->setEnabled(false);
        // Lets the disabled state be painted and clicks already waiting be delivered while the
        // action is disabled, before the handler takes over the thread.
        QApplication::processEvents();
    }
    // The clean-up sits in a destructor so that it also happens when the handler throws. The
    // enabled state is restored first and the menus are configured after it, so the rules have the
    // last word: an action the run has made unavailable ends up disabled.
    struct AfterRun {
        TfmTarloMainForm &window;
        QAction *action;
        bool restore, wasEnabled, refreshMenus;
        ~AfterRun() {
            if (restore) action->setEnabled(wasEnabled);
            if (refreshMenus) window.ConfigureMainMenus();
        }
    } after{*this, a, markBusy, wasEnabled, guard && guard->refreshesMenus};

    // Every action of the window has its routine (a test walks them all): one without is a fault
    // of the program's wiring, reported as such rather than passed over in silence.
    if (registry_.run(name) == actions::ActionRegistry::Outcome::NoHandler)
        throw std::logic_error("The main window's action \"" + name + "\" has no handler");
}

// exec() returns only when the box is closed, so the box can live on the stack and its callback
// can use the window throughout.
void TfmTarloMainForm::showAbout() {
    TfmAboutBox box(
        aboutBoxLines(ctx_, version_),
        [this] {
            // Switched on before the message is shown, so it is already in force while the user
            // reads it.
            logic_.switchOnVerboseLogging();
            ui_.inform(ui::MessageKind::Information, kVerboseLoggingText);
        },
        this);
    box.exec();
}

void TfmTarloMainForm::showWelcome() {
    const WelcomeNotice notice = logic_.welcome();
    // An empty name means the notice has no guidance to offer, and the callback below then does
    // nothing.
    const std::string guidance = notice.guidanceAction;
    TfmWelcome dialog(
        notice,
        [this, guidance] {
            if (!guidance.empty()) execute(guidance);
        },
        this);
    dialog.exec();
}

// Shows the prompt and leaves judging the answer to saveNewsletterChoice, whose result tells the
// dialog whether it may close. No icon text was set on the action, so Qt derives it from the
// caption, dropping the access key mark and any "...".
void TfmTarloMainForm::showNewsletterPrompt() {
    const QAction *subscribe = action("acSubscribe");
    // The caption as the message names it, without its access key.
    const std::string caption = subscribe ? subscribe->iconText().toStdString() : std::string();
    TfmNewsletterSubscriptionDialog dialog(
        [this, caption](NewsletterChoice choice) {
            // Subscribing from here goes through execute, just as the menu item does, so both open
            // the page in the same way.
            return saveNewsletterChoice(ctx_, ui_, choice, caption, [this] { execute("acSubscribe"); });
        },
        [this] { execute("acResourceCentre"); }, this);
    dialog.exec();
}

}  // namespace tarlo::shell
