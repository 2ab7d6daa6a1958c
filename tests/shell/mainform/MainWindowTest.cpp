// The main window's widgets offscreen: they show what the rules say, and an action whose routine
// this version lacks says so instead of doing nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

#include "core/desktop/DesktopOpener.h"
#include "help/QtHelpSystem.h"
#include "platform/qt/QtMailComposer.h"
#include "shell/app/ProgramActions.h"
#include "shell/mainform/MainActions.h"
#include "shell/login/Login.h"
#include "shell/mainform/TfmNewsletterSubscriptionDialog.h"
#include "shell/mainform/TfmTarloMainForm.h"
#include "shell/mainform/TfmWelcome.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/QtTestKit.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "validation/ValidationContext.h"
#include "validation/ValidationWindows.h"

namespace tarlo::shell::test {
namespace {

using ::tarlo::test::ScriptedUserInterface;
using ui::Button;

using tarlo::test::offscreenApp;

// Refuses every login, counting them by mode.
class NoHost : public LoginHost {
public:
    // The mode is recorded before the cancel, so a test can read from asked which confirmations
    // were requested and in what order. The refusal goes through the dialog's own Cancel handler,
    // the path a person's click would take.
    void runLoginDialog(LoginDlg &dlg) override {
        asked.push_back(dlg.mode());
        dlg.bbCancelClick();
    }
    bool runUserDialog(users::UserDlg &) override { return false; }
    void showTemporaryPassword(users::TemporaryPassword &) override {}
    bool capsLockOn() const override { return false; }
    void terminateApplication() override {}
    std::vector<std::string> asked;
};

// A demo school started as the program starts it, with a Teacher logged in.
struct StartedSchool {
    // The demo tree and the TARLO.INI that points at it are on disk before the context is given
    // the app folder, and the user is set only after FormCreate. The result is kept in started
    // because a gtest ASSERT cannot be used in a constructor; each test asserts it before it
    // touches ctx any further.
    StartedSchool() {
        mkdemo::DemoOptions o;
        o.outDir = box.at("tree");
        o.type = mkdemo::InstallType::School;
        o.users = true;
        mkdemo::writeDemoTree(o);
        fs::create_directories(box.at("app"));
        writeBytes(box.at("app") + "/TARLO.INI", "[TARLO]\r\nData Directory=" + box.at("tree") + "\r\n");
        fs::create_directories(box.at("run"));
        // With replace the mode becomes exactly read, write and search for the owner, whatever the
        // umask left on the new folder.
        fs::permissions(box.at("run"), fs::perms::owner_all, fs::perm_options::replace);
        ctx = std::make_unique<core::AppContext>(box.at("app"));
        StartupOptions so;
        so.privateFolders = {box.at("run"), box.at("cache")};
        // A fixed identity keeps the start-up independent of the machine the test runs on.
        so.computer = [] { return ComputerIdentity{kMachineId, kHostName}; };
        // Rechecking after 1 ms keeps a wait for a lock from slowing the tests.
        so.lockWait.recheckIntervalMs = 1;
        MainFormStartup startup(*ctx, ui, so);
        started = startup.FormCreate();
        // The login is bypassed: the fields are written straight into the context. A test that
        // needs another role overwrites them before it builds its window, as the access key test
        // does.
        ctx->user.CurrentUserName = "TEACHER";
        ctx->user.CurrentUserRole = "Teacher";
        ctx->settings.FirstActivationPending = false;
    }
    // Members are destroyed in reverse order, so the context, whose files lie in these folders, is
    // gone before the box is.
    Sandbox box;
    std::unique_ptr<core::AppContext> ctx;
    ScriptedUserInterface ui;
    bool started = false;
};

// A handler given by a feature is reached from the window's menu, inside its frame, without
// the window knowing the feature: the user accounts register acChangePassword, a test feature
// registers acBrowse.
TEST(MainWindow, HandlersRegisteredByFeaturesAreReachedFromTheMenu) {
    offscreenApp();
    StartedSchool school;
    ASSERT_TRUE(school.started);
    core::AppContext &ctx = *school.ctx;
    ScriptedUserInterface &ui = school.ui;
    LoginSession session;
    NoHost host;
    const auto actions = makeProgramActions(ctx, ui, session, host, [] { return nullptr; });
    int browsed = 0;
    // The value is not a valid index: cast to std::size_t below, -1 becomes the largest number
    // there is, so a handler that never ran cannot pass for one that saw a method.
    int methodInside = -1;
    actions->removeHandler("acBrowse");  // the per-pupil window's, replaced by one that counts
    actions->setHandler("acBrowse", [&] {
        ++browsed;
        // The method has to be read here, while the handler runs. The frame sets it for the action
        // only, and after the trigger it is back at AUD_Undefined, as checked further down.
        methodInside = ctx.audit.CurrentAuditMethod;
    });
    int splits = 0;
    actions->removeHandler("btSplitFullReturn");  // the rebuild from a full return, replaced likewise
    actions->setHandler("btSplitFullReturn", [&] { ++splits; });
    {
        // The inner block ends the window's life before the last two checks, which look at what
        // its destruction leaves in the registry. The registry itself was made earlier and
        // outlives it.
        TfmTarloMainForm window(ctx, ui, *actions, "2.6.0.0");
        window.show();
        QApplication::processEvents();
        // Counted after the window is shown, so messages from the start-up or the first show do
        // not enter the comparison.
        const std::size_t before = ui.messages().size();
        // The hidden button of the main window reaches its routine through the registry.
        ASSERT_NE(window.splitFullReturnButton(), nullptr);
        EXPECT_FALSE(window.splitFullReturnButton()->isVisible());
        // QAbstractButton::click() needs the button enabled, not visible, so a hidden button still
        // emits its signal.
        window.splitFullReturnButton()->click();
        EXPECT_EQ(splits, 1);
        window.action("acBrowse")->trigger();
        EXPECT_EQ(browsed, 1);
        // The audit method is a number that indexes AuditMethodList, so the check compares the
        // entry's name rather than a bare number.
        EXPECT_EQ(ctx.audit.AuditMethodList.at(static_cast<std::size_t>(methodInside)), "AUD_ManualEdit");
        EXPECT_EQ(ctx.audit.CurrentAuditMethod, core::AUD_Undefined);
        // NoHost cancels the login that this action asks for, so the routine gets no further than
        // the confirmation and the list holds exactly one mode.
        window.action("acChangePassword")->trigger();
        EXPECT_EQ(host.asked, std::vector<std::string>{"VerifyUser"}) << "the identity is confirmed first";
        EXPECT_EQ(ui.messages().size(), before) << "nothing said the actions were not available";
        window.close();
    }
    EXPECT_FALSE(actions->hasHandler("acAbout")) << "the window takes its own handlers back";
    // This handler came from makeProgramActions and not from the window, so it must survive the
    // window's end.
    EXPECT_TRUE(actions->hasHandler("acUsers"));
}

// Every action of the menus and the tool bar has its routine, and every report name its form, once
// the program and its window have registered theirs, whatever order the features register in: an
// action or report without one is a fault of the program (the window and the dispatcher throw).
TEST(MainWindow, EveryActionOfTheMenusHasItsHandlerAndEveryReportItsForm) {
    offscreenApp();
    StartedSchool school;
    ASSERT_TRUE(school.started);
    core::AppContext &ctx = *school.ctx;
    ScriptedUserInterface &ui = school.ui;
    LoginSession session;
    NoHost host;
    // Stands in for the desktop so that the features get an opener while nothing can be launched
    // from the test.
    struct NoDesktop : core::DesktopOpener {
        bool openFile(const std::string &) override { return false; }
        bool openUrl(const std::string &) override { return false; }
    } desktop;
    tarlo::qt::QtMailComposer mail;
    tarlo::help::QtHelpSystem help(ui, [] { return std::string(); }, [] { return std::string(); }, std::string());
    tarlo::validation::ValidationWindows validation(tarlo::validation::validationWindowParts(ctx), ui,
                                                    [] { return nullptr; });
    // The struct holds plain pointers to the locals above. They are declared before the actions
    // and the window, so they are destroyed after both.
    FeatureServices features;
    features.validation = &validation;
    features.help = &help;
    features.opener = &desktop;
    features.mail = &mail;
    // Every report name the program can run reaches a registered form.
    std::vector<std::string> formless;
    // The callback collects instead of asserting, so a failure lists every formless report with
    // its form class at once. It captures formless by reference, which is therefore declared
    // first.
    features.reportsRegistered = [&formless](const reports::ReportDispatcher &reports) {
        for (const reports::ReportNameRow &row : reports::reportNameTable())
            if (!reports.isRegistered(row.formClass)) formless.push_back(std::string(row.name) + " " + row.formClass);
    };
    const auto actions = makeProgramActions(ctx, ui, session, host, [] { return nullptr; }, features);
    // Built before the handlers are looked up, because the window registers some of them itself,
    // acAbout among them.
    TfmTarloMainForm window(ctx, ui, *actions, "2.6.0.0");
    std::vector<std::string> missing;
    // Walks the same table that defines the actions, so an action added there is covered without a
    // change here.
    for (const ActionDef &d : mainActions())
        if (!actions->hasHandler(d.name)) missing.emplace_back(d.name);
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(formless, std::vector<std::string>{});
}

// File | Exit ends the program though another window of its own (the help viewer, say) is still open.
TEST(MainWindow, ExitEndsTheProgramWhileAnotherWindowStaysOpen) {
    offscreenApp();
    StartedSchool school;
    ASSERT_TRUE(school.started);
    LoginSession session;
    NoHost host;
    const auto actions = makeProgramActions(*school.ctx, school.ui, session, host, [] { return nullptr; });
    TfmTarloMainForm window(*school.ctx, school.ui, *actions, "2.6.0.0");
    // While a second top-level window is visible, Qt's rule of quitting when the last window
    // closes does not apply. The loop can then end with 0 only if Exit itself ends the program.
    QWidget helpViewer;
    window.show();
    helpViewer.show();
    bool timedOut = false;
    // A zero timer fires once exec() is running. Triggered before that, the request to quit would
    // find no event loop to end and would be lost.
    QTimer::singleShot(0, &window, [&] { window.action("FileExit1")->trigger(); });
    // A guard against hanging: after ten seconds the loop is ended with code 2, which differs from
    // the 0 of a proper exit. With the window as context object, the timer still pending after a
    // normal exit is dropped when the window is destroyed.
    QTimer::singleShot(10000, &window, [&] {
        timedOut = true;
        QApplication::exit(2);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut) << "the program went on running behind the other window";
    EXPECT_FALSE(window.isVisible());
}

// Spoils two things the reindex has to put right, the group lists in memory and an index file on
// disk, then runs the action from the window and compares the lists with copies taken beforehand.
TEST(MainWindow, ReindexRunsInItsFrameAndRefillsTheSchoolGroupLists) {
    offscreenApp();
    StartedSchool school;
    ASSERT_TRUE(school.started);
    core::AppContext &ctx = *school.ctx;
    ScriptedUserInterface &ui = school.ui;
    LoginSession session;
    NoHost host;
    const auto actions = makeProgramActions(ctx, ui, session, host, [] { return nullptr; });
    // These are copies and not references, so clearing the lists below leaves the expected values
    // whole.
    const auto keyStages = ctx.lookups.SchoolKeyStages;
    const auto ncYears = ctx.lookups.SchoolNcYears;
    const auto classes = ctx.lookups.SchoolClasses;
    // With an empty list at the start, the comparison at the end would hold even if nothing had
    // been refilled.
    ASSERT_FALSE(classes.empty());
    ctx.lookups.SchoolKeyStages.clear();
    ctx.lookups.SchoolNcYears.clear();
    ctx.lookups.SchoolClasses.clear();
    // Damage an index: the reindex must rebuild it from its table.
    const std::string pupilsIndex = school.box.at("tree") + "/Data/PPD/Pupils.nsx";
    // Makes sure that the path names a real index, so that the removal below does damage
    // something.
    ASSERT_TRUE(fs::exists(pupilsIndex));
    fs::remove(pupilsIndex);
    {
        TfmTarloMainForm window(ctx, ui, *actions, "2.6.0.0");
        window.show();
        QApplication::processEvents();
        const std::size_t before = ui.messages().size();
        // The answer is queued before the trigger, because the question is asked while trigger()
        // is still running.
        ui.answer(Button::Yes);  // exclusive use
        window.action("acReindex")->trigger();
        // An ASSERT, since the next line indexes the list. With 3 messages before, the question
        // must be messages()[3] and the closing notice messages()[4], 5 in all.
        ASSERT_EQ(ui.messages().size(), before + 2) << ui.lastMessage().text;
        EXPECT_TRUE(ui.messages()[before].text.starts_with("This operation requires exclusive use of TARLO"));
        EXPECT_EQ(ui.lastMessage().text, "Re-indexing of TARLO database files is complete.");
        window.close();
    }
    // The lists were emptied above, so equality here means that the action filled them again from
    // the tables.
    EXPECT_EQ(ctx.lookups.SchoolKeyStages, keyStages);
    EXPECT_EQ(ctx.lookups.SchoolNcYears, ncYears);
    EXPECT_EQ(ctx.lookups.SchoolClasses, classes);
    EXPECT_FALSE(ctx.dmPupilData.taLookupLists.isOpen()) << "the frame closes every module";
    EXPECT_EQ(ctx.audit.CurrentAuditMethod, core::AUD_Undefined);
}

// First checks the title, status bar, geometry and visible actions for a Teacher, then triggers an
// action nobody registered. It compares the data folder and the message count around that trigger.
TEST(MainWindow, ShowsTheRulesAndAnActionWithoutItsHandlerIsAFaultThatWritesNothing) {
    offscreenApp();
    StartedSchool school;
    ASSERT_TRUE(school.started);
    core::AppContext &ctx = *school.ctx;
    ScriptedUserInterface &ui = school.ui;

    LoginSession session;
    NoHost host;
    const auto actions = makeProgramActions(ctx, ui, session, host, [] { return nullptr; });
    TfmTarloMainForm window(ctx, ui, *actions, "2.6.0.0");
    window.show();
    QApplication::processEvents();
    // The expected texts come from the rule functions, so this checks that the window shows their
    // result and not the wording itself.
    EXPECT_EQ(window.windowTitle().toStdString(), applicationTitle(ctx));
    EXPECT_EQ(window.userLabel()->text().toStdString(), userStatusText(ctx));
    EXPECT_TRUE(window.userLabel()->isVisible()) << "the status bar names the user";
    const QRect area = window.screen()->availableGeometry();
    EXPECT_EQ(window.frameGeometry(), area) << "the first show fills the available area";
    // Asks for more than the screen offers: on an area of 800 by 800 this would be 1100 by 1000,
    // which the window has to bring back inside. The events are processed before each check so
    // that the correction has taken place.
    window.resize(area.width() + 300, area.height() + 200);
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << "resized, it stays inside the area";
    window.resize(area.width() - 100, area.height() - 80);
    QApplication::processEvents();
    EXPECT_EQ(window.size(), area.size() - QSize(100, 80)) << "the user may make it smaller";
    window.setGeometry(area);
    EXPECT_EQ(window.logic().PupilDataState, 0);
    // The three checks belong together: the same Teacher sees the pupil browser but neither the
    // user accounts nor the options.
    EXPECT_TRUE(window.action("acBrowse")->isVisible());
    EXPECT_FALSE(window.action("acUsers")->isVisible());
    EXPECT_FALSE(window.action("acOptions")->isVisible());
    EXPECT_FALSE(window.menu("ExportAssessmentData1")->menuAction()->isVisible()) << "a Teacher has no export menu";
    EXPECT_TRUE(window.toolBarContainer()->isVisible());
    EXPECT_FALSE(window.statusLabel()->isVisible());

    // Without the validation windows the assessment imports have no handler here: choosing one is a
    // fault of the program's wiring, reported as such, that changes nothing and says nothing.
    const auto before = shell::test::snapshot(school.box.at("tree") + "/Data/PPD");
    const std::size_t said = ui.messages().size();
    // The routine runs inside trigger(), so its exception comes out here instead of being met
    // later in an event loop.
    EXPECT_THROW(window.action("acImportXls")->trigger(), std::logic_error);
    EXPECT_EQ(ui.messages().size(), said);
    EXPECT_EQ(shell::test::snapshot(school.box.at("tree") + "/Data/PPD"), before);
    window.close();
}

// Every item of every menu a System manager of a school sees has an access key, and no two items
// of one menu share a key.
TEST(MainWindow, EveryMenuItemHasAnAccessKeyOfItsOwnWithinItsMenu) {
    offscreenApp();
    StartedSchool school;
    ASSERT_TRUE(school.started);
    // Replaces the Teacher before the window is built, so the menus are made up by the System
    // manager's rules from the start.
    school.ctx->user.CurrentUserName = "MANAGER";
    school.ctx->user.CurrentUserRole = "System manager";
    school.ctx->user.IsSystemManager = true;
    LoginSession session;
    NoHost host;
    const auto actions = makeProgramActions(*school.ctx, school.ui, session, host, [] { return nullptr; });
    TfmTarloMainForm window(*school.ctx, school.ui, *actions, "2.6.0.0");
    window.show();
    QApplication::processEvents();
    int menus = 0, items = 0;
    // A std::function, because the lambda has to call itself for submenus. It captures itself by
    // reference and so must not outlive this scope.
    std::function<void(const QList<QAction *> &, const QString &)> check = [&](const QList<QAction *> &list,
                                                                             const QString &where) {
        // The menu bar counts as a menu too. The key map is new for each call, since a key has to
        // be unique only within its own menu.
        ++menus;
        std::map<QChar, QString> keys;
        for (QAction *a : list) {
            // Hidden items are passed over together with their submenus, so they may repeat the
            // key of a visible item.
            if (a->isSeparator() || !a->isVisible()) continue;
            ++items;
            // For "E&xit" this yields Alt+X, and for a text without a marked letter an empty
            // sequence.
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            EXPECT_FALSE(key.isEmpty()) << where.toStdString() << ": " << a->text().toStdString();
            if (!key.isEmpty()) {
                // key() drops the Alt modifier: Alt+X becomes Key_X, its text "X" and the letter
                // 'x'. Lower case gives one form for the map to compare.
                const QChar letter = QKeySequence(key[0].key()).toString().at(0).toLower();
                // emplace keeps the entry already there, so on a clash at still points to the
                // earlier item and the message can name both.
                const auto [at, fresh] = keys.emplace(letter, a->text());
                EXPECT_TRUE(fresh) << where.toStdString() << ": " << a->text().toStdString() << " and "
                                   << at->second.toStdString();
            }
            if (a->menu()) check(a->menu()->actions(), a->text());
        }
    };
    check(window.menuBar()->actions(), QStringLiteral("menu bar"));
    // Lower bounds, so that the walk cannot pass by having found hardly any menus or items to look
    // at.
    EXPECT_GE(menus, 10);
    EXPECT_GE(items, 50);

    // In an open menu the plain letter chooses its item: E&xit's x is reached as a person types it.
    QMenu *file = window.menu("File1");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(QKeySequence::mnemonic(window.action("FileExit1")->text()), QKeySequence(Qt::ALT | Qt::Key_X));
    window.close();
}

// One counter serves both windows. It shows that the guidance opens on the close that succeeds,
// not on refused attempts, nor on a second reject, nor for a notice outside the first activation.
TEST(WelcomeWindow, FirstActivationNoticeClosesOnlyOnceTickedAndOpensTheGuidanceOnce) {
    offscreenApp();
    WelcomeNotice notice;
    notice.caption = "Welcome to TARLO 2011";
    notice.headline = "Stop - read this!!";
    notice.firstActivation = true;
    notice.lines = {"In order to fully enable TARLO 2011, ...", "", "For information ..."};
    int opened = 0;
    TfmWelcome window(notice, [&] { ++opened; });
    window.show();
    window.reject();  // Escape
    EXPECT_TRUE(window.isVisible());
    // QWidget::close() returns false when the close event is ignored, which is how the refusal
    // shows while the box is not ticked.
    EXPECT_FALSE(window.close());  // the close box
    EXPECT_TRUE(window.isVisible());
    auto *box = window.findChild<QCheckBox *>(QStringLiteral("chkConfirm"));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(opened, 1);
    // The window is already closed here. Rejecting it once more must not run the callback a second
    // time.
    window.reject();
    EXPECT_EQ(opened, 1) << "the guidance note opens once";

    // The same notice without the first activation has no box to tick, so the first reject closes
    // it.
    notice.firstActivation = false;
    TfmWelcome later(notice, [&] { ++opened; });
    later.show();
    EXPECT_EQ(later.findChild<QCheckBox *>(QStringLiteral("chkConfirm")), nullptr);
    later.reject();
    EXPECT_FALSE(later.isVisible());
    EXPECT_EQ(opened, 1) << "outside the first activation it opens nothing";
}

// As in every radio group: the arrow keys move the choice, and Return continues with it.
TEST(NewsletterWindow, ArrowKeysChooseAndReturnContinuesWithTheChoice) {
    offscreenApp();
    std::vector<NewsletterChoice> offered;
    // The callback decides whether the window may close: it notes each choice offered and refuses
    // None by returning false.
    TfmNewsletterSubscriptionDialog window([&](NewsletterChoice c) {
        offered.push_back(c);
        return c != NewsletterChoice::None;
    });
    window.show();
    window.activateWindow();
    // Without an active window focusWidget() may be null and the keys below would have no
    // receiver, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto radios = window.findChildren<QRadioButton *>();
    ASSERT_EQ(radios.size(), 4);
    EXPECT_EQ(QApplication::focusWidget(), radios.at(0)) << "the keyboard starts on the options";
    // From the first option the keys go to the second, the third and back to the second, index 1.
    // The focus moves with the choice, so the receiver is asked for again before each key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(radios.at(1)->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), radios.at(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // One entry means that moving through the options offered nothing; only Return did.
    EXPECT_EQ(offered, std::vector<NewsletterChoice>{NewsletterChoice::AlreadySubscribed});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST(NewsletterWindow, ContinueNeedsAChoiceEscapeLeavesTheRecordAsItIs) {
    offscreenApp();
    std::vector<NewsletterChoice> offered;
    // Refuses None, as a record that cannot be saved without a choice would, and accepts the rest.
    // All windows of this test share it and the list it fills.
    const auto save = [&](NewsletterChoice c) {
        offered.push_back(c);
        return c != NewsletterChoice::None;
    };
    TfmNewsletterSubscriptionDialog window(save);
    window.show();
    const auto radios = window.findChildren<QRadioButton *>();
    ASSERT_EQ(radios.size(), 4);
    for (const QRadioButton *r : radios) EXPECT_FALSE(r->isChecked()) << "none selected at first";
    QPushButton *go = window.findChild<QPushButton *>();
    ASSERT_NE(go, nullptr);
    go->click();
    EXPECT_TRUE(window.isVisible()) << "Continue without a choice: the error is shown and the prompt stays";
    radios.at(3)->setChecked(true);  // "I don't want to subscribe; please don't ask me again"
    // The earlier refusal does not bind the window: with an option ticked the close box offers
    // Never, which is accepted. Hence the order None, then Never, in the list below.
    EXPECT_TRUE(window.close()) << "the close box saves the choice made";
    EXPECT_EQ(offered, (std::vector<NewsletterChoice>{NewsletterChoice::None, NewsletterChoice::Never}));

    // Escape or the close box with nothing chosen: closed, nothing saved, no error box.
    for (const bool escape : {true, false}) {
        // The list still holds the entries of the window before, and the last check of each round
        // needs it empty.
        offered.clear();
        TfmNewsletterSubscriptionDialog undecided(save);
        undecided.show();
        if (escape)
            undecided.reject();
        else
            EXPECT_TRUE(undecided.close());
        EXPECT_FALSE(undecided.isVisible());
        EXPECT_EQ(undecided.result(), QDialog::Rejected);
        // Leaving without a choice must not call the callback at all, unlike Continue, which calls
        // it with None and is refused.
        EXPECT_TRUE(offered.empty()) << (escape ? "Escape" : "close box");
    }
}

}  // namespace
}  // namespace tarlo::shell::test
