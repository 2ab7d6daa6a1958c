// The main window's widgets offscreen: they show what the rules say, and an action whose routine
// this version lacks says so instead of doing nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

#include "shell/mainform/TfmTarloMainForm.h"
#include "tests/shell/StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using ::tarlo::test::ScriptedUserInterface;

QApplication &app()
{
    static int argc = 1;
    static char name[] = "tarlo_shell_mainwindow_tests";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's devices must not outlive their application at exit.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

class NoHost : public LoginHost {
public:
    void runLoginDialog(LoginDlg &dlg) override { dlg.bbCancelClick(); }
    bool runUserDialog(UserDlg &) override { return false; }
    void showTemporaryPassword(TemporaryPassword &) override {}
    bool capsLockOn() const override { return false; }
    void terminateApplication() override {}
};

TEST(MainWindow, ShowsTheRulesAndNamesWhatIsNotAvailable)
{
    app();
    Sandbox box;
    mkdemo::DemoOptions o;
    o.outDir = box.at("tree");
    o.type = mkdemo::InstallType::School;
    o.users = true;
    mkdemo::writeDemoTree(o);
    fs::create_directories(box.at("app"));
    writeBytes(box.at("app") + "/TARLO.INI", "[TARLO]\r\nData Directory=" + box.at("tree") + "\r\n");
    fs::create_directories(box.at("run"));
    fs::permissions(box.at("run"), fs::perms::owner_all, fs::perm_options::replace);
    core::AppContext ctx(box.at("app"));
    ScriptedUserInterface ui;
    StartupOptions so;
    so.privateFolders = {box.at("run"), box.at("cache")};
    so.computer = [] { return ComputerIdentity{kMachineId, kHostName}; };
    so.lockWait.recheckIntervalMs = 1;
    {
        MainFormStartup startup(ctx, ui, so);
        ASSERT_TRUE(startup.FormCreate());
    }
    ctx.user.CurrentUserName = "TEACHER";
    ctx.user.CurrentUserRole = "Teacher";
    ctx.settings.FirstActivationPending = false;

    LoginSession session;
    NoHost host;
    TfmTarloMainForm window(ctx, ui, session, host, "2.6.0.0");
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle().toStdString(), applicationTitle(ctx));
    EXPECT_EQ(window.logic().PupilDataState, 0);
    EXPECT_TRUE(window.action("acBrowse")->isVisible());
    EXPECT_FALSE(window.action("acUsers")->isVisible());
    EXPECT_FALSE(window.action("acOptions")->isVisible());
    EXPECT_FALSE(window.menu("ExportAssessmentData1")->menuAction()->isVisible()) << "a Teacher has no export menu";
    EXPECT_TRUE(window.toolBarContainer()->isVisible());
    EXPECT_FALSE(window.statusLabel()->isVisible());

    const std::size_t before = ui.messages().size();
    window.action("acBrowse")->trigger();
    ASSERT_EQ(ui.messages().size(), before + 1);
    EXPECT_EQ(ui.lastMessage().text, "\"TARLO assessment data\" is not available in this version of TARLO.");
    EXPECT_EQ(ui.lastMessage().helpContext, 4410);
    window.close();
}

TEST(TemporaryPasswordWindow, CannotBeClosedUntilTheBoxIsTicked)
{
    app();
    TemporaryPassword logic({"A 'use-once' Password of", "12345678", "has been created for User Name", "JO"});
    QtTemporaryPasswordDialog window(logic);
    window.show();
    window.reject();  // Escape
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.close());  // the close box
    EXPECT_TRUE(window.isVisible());
    auto *box = window.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    window.reject();
    EXPECT_FALSE(window.isVisible());
}

TEST(WelcomeWindow, FirstActivationNoticeClosesOnlyOnceTickedAndOpensTheGuidanceOnce)
{
    app();
    WelcomeNotice notice;
    notice.caption = "Welcome to TARLO 2011";
    notice.headline = "Stop - read this!!";
    notice.firstActivation = true;
    notice.lines = {"In order to fully enable TARLO 2011, ...", "", "For information ..."};
    int opened = 0;
    QtWelcomeDialog window(notice, [&] { ++opened; });
    window.show();
    window.reject();  // Escape
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.close());  // the close box
    EXPECT_TRUE(window.isVisible());
    auto *box = window.findChild<QCheckBox *>(QStringLiteral("chkConfirm"));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(opened, 1);
    window.reject();
    EXPECT_EQ(opened, 1) << "the guidance note opens once";

    notice.firstActivation = false;
    QtWelcomeDialog later(notice, [&] { ++opened; });
    later.show();
    EXPECT_EQ(later.findChild<QCheckBox *>(QStringLiteral("chkConfirm")), nullptr);
    later.reject();
    EXPECT_FALSE(later.isVisible());
    EXPECT_EQ(opened, 1) << "outside the first activation it opens nothing";
}

TEST(NewsletterWindow, StaysOpenUntilAChoiceIsSaved)
{
    app();
    std::vector<NewsletterChoice> offered;
    QtNewsletterDialog window([&](NewsletterChoice c) {
        offered.push_back(c);
        return c != NewsletterChoice::None;
    });
    window.show();
    window.reject();  // Escape runs Continue
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    const auto radios = window.findChildren<QRadioButton *>();
    ASSERT_EQ(radios.size(), 4);
    for (const QRadioButton *r : radios)
        EXPECT_FALSE(r->isChecked()) << "none selected at first";
    radios.at(2)->setChecked(true);  // "Remind me next time I start TARLO"
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(offered, (std::vector<NewsletterChoice>{NewsletterChoice::None, NewsletterChoice::None,
                                                      NewsletterChoice::RemindMe}));
}

}  // namespace
}  // namespace tarlo::shell::test
