// The program block on screen (offscreen): the splash while start-up runs, and the end of the
// program with or without a login.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "shell/app/SplashScreen.h"
#include "platform/qt/TarloApplication.h"
#include "shell/app/TarloProgram.h"
#include "StartupTestSupport.h"
#include "tests/platform/qt/QtTestSupport.h"

namespace tarlo::shell::test {
namespace {

using ::tarlo::test::ScriptedUserInterface;

// Runs the whole program block, from the splash through start-up and login to the exit code, with
// the login and the main window replaced by callbacks. ProgramRun wires these up and notes what
// they saw; a test may change its parts before calling run(). splashOnScreen looks for a splash
// window among all top-level widgets, hidden ones included, so false means that the splash has
// been destroyed and not merely hidden. The first tests take the splash, the date and number
// formats and the minimised window by themselves.
bool splashOnScreen() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfmSplashScreen *>(w)) return true;
    return false;
}

TEST(Splash, PlacedALittleAboveTheMiddleOfTheScreen) {
    // Across, the window is centred: (1920 - 377) / 2 gives 771. Down, it sits 53 pixels above the
    // middle: (1080 - 250) / 2 is 415, less 53 is 362. The second screen begins at x = 1920, which
    // has to be added.
    EXPECT_EQ(TfmSplashScreen::placeOn({0, 0, 1920, 1080}, {377, 250}), QPoint(771, 362));
    EXPECT_EQ(TfmSplashScreen::placeOn({1920, 0, 1280, 1024}, {377, 250}), QPoint(1920 + 451, 334));
}

TEST(Splash, ShowsThePictureDrawnForTheProgram) {
    TfmSplashScreen splash(QStringLiteral(TARLO_SPLASH_PICTURE));
    EXPECT_TRUE(splash.hasPicture());
    EXPECT_EQ(splash.size(), QSize(377, 250));
    const QImage seen = splash.grab().toImage();
    EXPECT_EQ(seen.pixelColor(1, 1), QColor(Qt::white)) << "a white border around the picture";
    // The middle of a 377 by 250 window; any colour but white there shows that the picture was
    // drawn.
    EXPECT_NE(seen.pixelColor(188, 125), QColor(Qt::white));
    qt::test::savePicture(&splash, QStringLiteral("splash"));
}

TEST(Splash, WithoutItsPictureTheWindowIsWhite) {
    TfmSplashScreen splash(QStringLiteral("/nonexistent/TarloSplash.jpg"));
    EXPECT_FALSE(splash.hasPicture());
    EXPECT_EQ(splash.grab().toImage().pixelColor(188, 125), QColor(Qt::white));
}

TEST(ProcessFormats, DatesAreBritishWhateverTheDesktopSays) {
    qt::applyProcessFormats();
    // A default-made QLocale follows the process-wide default, which is what applyProcessFormats
    // has to set.
    EXPECT_EQ(QLocale().toString(QDate(2011, 4, 15), QLocale::ShortFormat), QStringLiteral("15/04/2011"));
    char buf[16];
    // printf follows the C locale, where a decimal comma would give "12,50".
    std::snprintf(buf, sizeof buf, "%.2f", 12.5);
    EXPECT_STREQ(buf, "12.50");
}

TEST(TarloProgram, ALaterStartBringsBackTheMinimisedFrontWindow) {
    Sandbox box;
    core::AppContext ctx(box.path());
    TarloProgram program(ctx, {});
    QWidget window;
    window.show();
    window.showMinimized();
    QApplication::processEvents();
    // Without this check the test would pass on such a platform without having tried anything.
    if (!window.isMinimized()) GTEST_SKIP() << "this platform does not minimise windows";
    program.showFrontWindow();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

struct ProgramRun {
    explicit ProgramRun(const StartupTree &tree) : ctx(tree.app()) {
        parts.ui = &ui;
        // Answers false, as for a login given up, so the program ends without a main window. The
        // callbacks hold this, so a ProgramRun must stay where it was made.
        parts.confirmIdentity = [this](std::string_view mode) {
            modes.emplace_back(mode);
            splashAtLogin = splashOnScreen();
            return false;
        };
        parts.splashPicture = QStringLiteral(TARLO_SPLASH_PICTURE);
        parts.startup = tree.startupOptions();
    }
    int run() {
        // Built here and not in the constructor, so that changes a test makes to parts still
        // count.
        TarloProgram program(ctx, parts);
        program.onSplashShown = [this](TfmSplashScreen &s) {
            splashShown = s.isVisible() && s.hasPicture();
            qt::test::savePicture(&s, QStringLiteral("splash-at-start-up"));
        };
        return program.run();
    }
    core::AppContext ctx;
    ScriptedUserInterface ui;
    ProgramParts parts;
    std::vector<std::string> modes;
    bool splashShown = false;
    bool splashAtLogin = false;
};

TEST(TarloProgram, StartUpReachesTheLoginThenTheSplashGoesAndTheProgramEnds) {
    StartupTree tree;
    ProgramRun r(tree);
    EXPECT_EQ(r.run(), 0);
    EXPECT_TRUE(r.splashShown);
    EXPECT_EQ(r.modes, (std::vector<std::string>{"SystemLogin"}));
    EXPECT_TRUE(r.splashAtLogin) << "the splash stays until the login is answered";
    EXPECT_FALSE(splashOnScreen());
    EXPECT_TRUE(r.ui.messages().empty());
}

TEST(TarloProgram, TheMainWindowComesOnlyAfterTheSplashHasGone) {
    StartupTree tree;
    ProgramRun r(tree);
    r.parts.confirmIdentity = [](std::string_view) { return true; };
    // Starts as true, so the check below cannot pass unless the callback ran and found no splash.
    bool shown = false, splashAtShow = true;
    r.parts.showMainWindow = [&] {
        shown = true;
        splashAtShow = splashOnScreen();
        // Exit has no effect before the message loop runs, so it is put off to the loop's first
        // round. Getting 7 back shows that the loop ran and that its code is returned.
        QTimer::singleShot(0, [] { QApplication::exit(7); });
    };
    EXPECT_EQ(r.run(), 7) << "the message loop runs after the main window is shown";
    EXPECT_TRUE(shown);
    EXPECT_FALSE(splashAtShow);
}

TEST(TarloProgram, ARefusedStartUpAsksNoLogin) {
    StartupTree tree;
    setFields(tree.data("Data/SET/LocalSettings.dbf"), {{"SYS_TYPE", text("main")}});
    setFields(tree.data("Data/SET/SystemSettings.dbf"), {{"LEA", text("")}, {"SCHEME_NUM", number(6)}});
    ProgramRun r(tree);
    // A refused start-up returns 1, while a login given up returns 0.
    EXPECT_EQ(r.run(), 1);
    EXPECT_TRUE(r.modes.empty());
    ASSERT_EQ(r.ui.messages().size(), 1u);
    EXPECT_TRUE(r.ui.lastMessage().text.starts_with("TARLO cannot start because"));
    EXPECT_FALSE(splashOnScreen());
}

}  // namespace
}  // namespace tarlo::shell::test
