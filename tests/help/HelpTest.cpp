// The help viewer over the help file the build makes: F1 routing, contexts, the index and the
// full-text search; every help context the program sets leads to a page; the guidance documents
// and their PDF files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QHelpLink>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/StartupGlobals.h"
#include "core/desktop/DesktopOpener.h"
#include "help/GuidanceDocuments.h"
#include "help/QtHelpSystem.h"
#include "help/TfmHelpViewer.h"
#include "import/pupils/CsvPupilColumns.h"
#include "shell/mainform/MainActions.h"
#include "shell/mainform/MainFormLogic.h"
#include "core/AppContext.h"
#include "core/modules/TableComponent.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/ScriptedUserInterface.h"
#include "users/TfmUserList.h"
#include "users/UserAccounts.h"
#include "users/UserAccountsContext.h"
#include "users/UserList.h"
#include "TarloTestPaths.h"

namespace tarlo::help {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUserInterface;

// The folder of the built program, set by the build. The help file and the guidance PDF files are
// looked for there.
const std::string kProgramDir = TARLO_PROGRAM_DIR;
const std::string kHelpFile = kProgramDir + "/TarloHelp.qch";

// mkpath also makes missing parent folders and succeeds if the folder is already there, so tests
// may call this in any order.
QString outputFolder() {
    const QString dir = QStringLiteral(TARLO_BINARY_DIR "/test-output/help");
    QDir().mkpath(dir);
    return dir;
}

// Only the file name is compared, so the tests do not depend on the namespace and folder that a
// help address carries in front of it.
std::string page(const QUrl &url) { return url.fileName().toStdString(); }

// Gives each test a temporary folder of its own for the viewer's working files, so no test finds a
// collection or search index left by another.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can take the folder
        // and the help file for granted.
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(fs::exists(kHelpFile)) << "the build makes " << kHelpFile;
    }
    QTemporaryDir work_;
};

// Follows F1 from a real window of the program to its page: the key is pressed in the accounts
// list, and the window's help context decides what the viewer opens.
TEST_F(HelpTest, F1OnTheUserAccountsListShowsItsPage) {
    shell::test::StartupTree tree(mkdemo::InstallType::School, 0, true);
    core::AppContext ctx(tree.app());
    ScriptedUserInterface startupUi;
    {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        ASSERT_TRUE(startup.FormCreate());
    }
    ctx.user.CurrentUserName = "MANAGER";
    ScriptedUserInterface ui;
    // The working folder and the help file are passed as functions, so the help system asks for
    // them instead of keeping values from when it was made.
    QtHelpSystem help(
        ui, [this] { return work_.path().toStdString(); }, [] { return kHelpFile; }, kProgramDir);
    // Has to come before the key press, since this is what makes the application listen for F1.
    help.installF1();
    // The window lives only inside the callback below. Without this flag a callback that never ran
    // would show up merely as a missing viewer.
    bool shown = false;
    users::maintainUserAccounts(
        users::userAccountParts(ctx), ui, [] { return true; },
        [&](core::TableComponent &accounts) {
            users::UserList list(users::userAccountParts(ctx), ui, accounts, {},
                                 [](users::UserDlg &) { return false; });
            users::TfmUserList window(list, accounts);
            window.show();
            window.activateWindow();
            window.grid()->setFocus();
            // Lets the window handle its show, activation and focus events before the key arrives.
            QApplication::processEvents();
            QTest::keyClick(window.grid(), Qt::Key_F1);
            shown = true;
        });
    ASSERT_TRUE(shown);
    // The accounts window is gone by now, so this also shows that the viewer outlives the window
    // it was opened from.
    ASSERT_NE(help.viewer(), nullptr);
    EXPECT_EQ(page(help.viewer()->currentPage()), "user-accounts.html");
    EXPECT_TRUE(ui.messages().empty());

    auto *contents = help.viewer()->engine()->contentModel();
    // The contents tree is built in the background. The loop leaves as soon as it is finished and
    // has rows, and gives up after 200 waits of 25 ms, about five seconds.
    for (int i = 0; i < 200 && (contents->isCreatingContents() || contents->rowCount() == 0); ++i) QTest::qWait(25);
    EXPECT_GT(contents->rowCount(), 0);
    help.viewer()->resize(960, 640);
    QApplication::processEvents();
    help.viewer()->grab().save(outputFolder() + "/help-viewer-5400.png");
}

// The window and the two menu items have three different contexts, so only the highlighted item's
// 4820 can lead to the diagnostics page.
TEST_F(HelpTest, F1OnAHighlightedMenuItemShowsTheItemsPage) {
    ScriptedUserInterface ui;
    QtHelpSystem help(
        ui, [this] { return work_.path().toStdString(); }, [] { return kHelpFile; }, kProgramDir);
    help.installF1();
    QWidget window;
    window.setProperty("helpContext", 5400);
    window.show();
    QMenu menu(&window);
    QAction *update = menu.addAction("Check for updates");
    update->setProperty("helpContext", 4730);
    QAction *diagnostics = menu.addAction("Diagnostics");
    diagnostics->setProperty("helpContext", 4820);
    // popup() returns at once, where exec() would wait for a choice and the key could never be
    // sent.
    menu.popup(QPoint(10, 10));
    QApplication::processEvents();
    menu.setActiveAction(diagnostics);
    QTest::keyClick(&menu, Qt::Key_F1);
    ASSERT_NE(help.viewer(), nullptr);
    EXPECT_EQ(page(help.viewer()->currentPage()), "diagnostics.html");
    // An open popup holds on to keyboard and mouse, so it is closed before the test ends.
    menu.close();
}

// The help is a window beside the program: open over a modal dialog it leaves the dialog usable
// (the dialog stays the modal window, the help is the dialog's own window, which it does not
// block), and it closes by its Close button, Escape and Ctrl+W.
TEST_F(HelpTest, TheViewerIsAWindowBesideTheProgramClosedByItsButtonEscapeOrCtrlW) {
    ScriptedUserInterface ui;
    QtHelpSystem help(
        ui, [this] { return work_.path().toStdString(); }, [] { return kHelpFile; }, kProgramDir);
    help.installF1();
    QDialog dialog;
    dialog.setProperty("helpContext", 5400);
    // Set before show(), because Qt does not apply a change of modality to a window that is
    // already visible.
    dialog.setWindowModality(Qt::ApplicationModal);
    auto *box = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    // Focus and key presses depend on the active window, and activation comes through the event
    // loop, so it is waited for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F1);
    TfmHelpViewer *viewer = help.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(page(viewer->currentPage()), "user-accounts.html");
    EXPECT_EQ(viewer->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "the dialog is still the one to answer";
    ASSERT_NE(viewer->windowHandle(), nullptr);
    EXPECT_EQ(viewer->windowHandle()->transientParent(), dialog.windowHandle())
        << "a window of the dialog's own, which the dialog does not block";

    // The keys go where a person's keys go once the help window is in front: to its focused control.
    const auto inHelp = [&] {
        // Right after opening, no control of the viewer may have the focus; the key then goes to
        // the viewer itself.
        QWidget *w = viewer->focusWidget();
        return w ? w : viewer;
    };
    // Three ways of closing, each tried on a newly shown viewer. They return nothing because
    // ASSERT_NE in the last one needs a void function, and there it leaves only the lambda, not
    // the test.
    const std::function<void()> closers[] = {
        [&] { QTest::keyClick(inHelp(), Qt::Key_Escape); },
        [&] { QTest::keyClick(inHelp(), Qt::Key_W, Qt::ControlModifier); },
        [&] {
            auto *close = viewer->findChild<QPushButton *>(QStringLiteral("btClose"));
            ASSERT_NE(close, nullptr);
            QTest::keyClick(close, Qt::Key_Space);
        },
    };
    int round = 0;
    for (const auto &closeIt : closers) {
        // Shows the viewer again after the previous way of closing hid it. The same pointer is
        // used throughout, so closing must keep the object alive.
        help.DisplayHelpByContext(5400);
        ASSERT_TRUE(viewer->isVisible()) << round;
        viewer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer)) << round;
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "the dialog is still open and modal";
        closeIt();
        EXPECT_FALSE(viewer->isVisible()) << round++;
    }
    // The dialog is the viewer's transient parent, so closing the one must not take the other with
    // it.
    EXPECT_TRUE(dialog.isVisible()) << "closing the help leaves the dialog open";
    dialog.close();

    // Asked from a window that is not modal, the help is a window of its own again.
    QWidget window;
    window.setProperty("helpContext", 4820);
    window.show();
    // The same viewer is used again after the modal dialog, so its former parent window has to be
    // dropped. Otherwise it would stay tied to a dialog that is already closed.
    help.DisplayHelpByContext(4820);
    EXPECT_EQ(viewer->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(page(viewer->currentPage()), "diagnostics.html");
    viewer->close();
}

// Uses the viewer directly, without the help system or F1, and tries its ways in one after the
// other: context number, keyword, page name and full-text search.
TEST_F(HelpTest, ContextsKeywordsAndSearch) {
    TfmHelpViewer viewer(work_.path());
    ASSERT_TRUE(viewer.setHelpFile(QString::fromStdString(kHelpFile)));

    struct Case {
        int context;
        std::string page;
    };
    // An unknown context shows the contents.
    for (const Case &c : {Case{5400, "user-accounts.html"}, Case{5010, "login.html"}, Case{5260, "update.html"},
                          Case{4820, "diagnostics.html"}, Case{5320, "newsletter.html"}, Case{5325, "movement-report.html"},
                          Case{4415, "expected-levels.html"}, Case{9999, "index.html"}, Case{0, "index.html"}}) {
        // One viewer serves the whole list, so each call has to replace the page of the call
        // before. 9999 comes after a known context and must still end at index.html, not stay
        // where it was.
        viewer.DisplayHelpByContext(c.context);
        EXPECT_EQ(page(viewer.currentPage()), c.page) << c.context;
        viewer.resize(960, 640);
        QApplication::processEvents();
        viewer.grab().save(outputFolder() + QStringLiteral("/help-context-%1.png").arg(c.context));
    }
    // Opening by context leaves the navigation on the contents; the keyword and the search further
    // down each bring their own tab forward.
    EXPECT_EQ(viewer.currentTab(), "Contents");

    // A keyword is looked up in the index and its page opened at once, without a further choice.
    viewer.ShowHelp("effective year");
    EXPECT_EQ(viewer.currentTab(), "Index");
    EXPECT_EQ(page(viewer.currentPage()), "getting-started.html");

    EXPECT_TRUE(viewer.DisplayTopic("whats-new.html"));
    EXPECT_EQ(page(viewer.currentPage()), "whats-new.html");
    // A page the help does not have is reported by the return value, so a caller can tell it from
    // one that opened.
    EXPECT_FALSE(viewer.DisplayTopic("no-such-page.html"));

    // The full-text index is built in the background into the working folder.
    if (!viewer.searchReady()) {
        // Waited for only if the index is not ready yet. The signal comes when building ends, so
        // waiting for it after that would only run into the time limit of a minute.
        QSignalSpy ready(&viewer, &TfmHelpViewer::searchIndexReady);
        ASSERT_TRUE(ready.wait(60000));
    }
    auto *search = viewer.engine()->searchEngine();
    // On a busy machine the index can still be settling when the first search runs; a few
    // searches a moment apart give the index time without hiding one that never finds them.
    std::set<std::string> pages;
    // Stops as soon as one search has found both pages, and after ten attempts at most. The first
    // attempt runs without a pause.
    for (int attempt = 0; attempt < 10 && !(pages.count("login.html") && pages.count("user-account.html")); ++attempt) {
        if (attempt > 0) QTest::qWait(500);
        QSignalSpy found(search, &QHelpSearchEngine::searchingFinished);
        viewer.showSearch("password");
        // Searching goes on in the background, and the result list belongs to this search only
        // once the finished signal has come.
        ASSERT_TRUE(found.wait(30000));
        // Emptied for each attempt, so the checks after the loop read the last search alone and
        // not pages gathered over several.
        pages.clear();
        for (const auto &r : search->searchResults(0, search->searchResultCount())) pages.insert(page(r.url()));
    }
    EXPECT_EQ(viewer.currentTab(), "Search");
    EXPECT_TRUE(pages.count("login.html"));
    EXPECT_TRUE(pages.count("user-account.html"));
    // The collection file is made in the working folder handed to the viewer, not beside the
    // installed help file.
    EXPECT_TRUE(QDir(work_.path()).exists("TarloHelp.qhc"));
}

// The two ways in differ on purpose here: F1 without a help file is silent and makes no viewer,
// while the menu commands tell the user which file is missing.
TEST_F(HelpTest, AMissingHelpFileMakesF1DoNothingAndTheMenuNameIt) {
    ScriptedUserInterface ui;
    const std::string missing = work_.path().toStdString() + "/absent/TarloHelp.qch";
    // The last argument is the program folder named in the message. It differs from the folder of
    // the missing file, so the check on the text shows which of the two is used.
    QtHelpSystem help(
        ui, [this] { return work_.path().toStdString(); }, [&] { return missing; }, "/opt/tarlo");
    help.installF1();
    QWidget window;
    window.setProperty("helpContext", 5400);
    window.show();
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(help.viewer(), nullptr);
    EXPECT_TRUE(ui.messages().empty());

    help.ShowTableOfContents();
    help.ShowSearch();
    // One message for each of the two menu commands. A fatal check, since the text of the first is
    // read next.
    ASSERT_EQ(ui.messages().size(), 2u);
    // The carriage returns are the line breaks of these messages, and the folder is printed with a
    // closing slash that the argument did not have.
    EXPECT_EQ(ui.messages()[0].text, "The file \"TarloHelp.qch\" cannot be found in the directory:\r\"/opt/tarlo/\"\r\r"
                                     "Please contact your support provider.");
}

// ---- every context the program sets leads to a page

// The help contexts written in the source: window properties, named constants, the contexts of
// messages and of helpContext() functions.
// Every folder of the program's source that windows and messages live in.
const char *const kProgramFolders[] = {"shell",    "users",    "audithistory", "core",       "help",    "update",
                                       "diagnostics", "platform", "setup",     "backup",     "pupils",  "reports",
                                       "analysis", "import",   "validation",   "graphs",     "export",  "settings",
                                       "healthcheck", "progress"};

// Reads a whole file into one string. A file that cannot be opened gives an empty string, not an
// error.
std::string sourceText(const fs::path &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Collects context numbers by reading the source as text in four shapes: the window property, a
// named constant, the body of a helpContext() function and the last argument of a message call.
// The set drops repeats, since many places may share a context.
std::set<int> contextsInSource() {
    std::set<int> out;
    // Finds the number in a call such as setProperty("helpContext", 5400).
    const std::regex property(R"re("helpContext",\s*(\d+))re");
    const std::regex constant(R"re(HelpContext\w*\s*=\s*(\d+))re");
    // Takes the whole returned expression up to the semicolon, because it may choose between
    // contexts: from return a ? 5440 : 5450; the number pattern then picks out both.
    const std::regex function(R"re(helpContext\(\)\s*(?:const\s*)?\{\s*return\s*([^;]+);)re");
    // Three to five digits standing alone, so a 0 for no context or a small number in a comparison
    // is not taken.
    const std::regex number(R"(\b\d{3,5}\b)");
    for (const char *folder : kProgramFolders) {
        const fs::path root = fs::path(TARLO_SOURCE_DIR) / folder;
        // A folder that does not exist is passed over quietly; the test using this scan checks for
        // known contexts to make sure that enough was read.
        if (!fs::exists(root)) continue;
        for (const auto &e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
            std::ifstream in(e.path());
            std::stringstream s;
            s << in.rdbuf();
            const std::string text = s.str();
            for (const std::regex *r : {&property, &constant})
                for (std::sregex_iterator m(text.begin(), text.end(), *r), end; m != end; ++m)
                    out.insert(std::stoi((*m)[1]));
            for (std::sregex_iterator m(text.begin(), text.end(), function), end; m != end; ++m) {
                const std::string body = (*m)[1];
                for (std::sregex_iterator n(body.begin(), body.end(), number); n != end; ++n)
                    out.insert(std::stoi(n->str()));
            }
            // Message calls can run over several lines, so the text is cut at semicolons and not
            // at line ends.
            std::size_t start = 0;
            for (std::size_t semi; (semi = text.find(';', start)) != std::string::npos; start = semi + 1) {
                // A message's context is its call's last argument.
                std::string statement = text.substr(start, semi - start);
                // Only statements that show a message are looked at further. Elsewhere a number at
                // the end of a call could mean anything.
                if (statement.find(".inform(") == std::string::npos && statement.find(".ask(") == std::string::npos &&
                    statement.find("MyMessageDlg(") == std::string::npos)
                    continue;
                // Takes the closing brackets and spaces off the end, so that ui.inform("Text",
                // 5010) ends in 5010.
                while (!statement.empty() && (std::isspace((unsigned char)statement.back()) || statement.back() == ')'))
                    statement.pop_back();
                // Walks back over the digits at the end. If there are none, this stays at the end
                // of the statement and the test below rejects it.
                std::size_t digits = statement.size();
                while (digits > 0 && std::isdigit((unsigned char)statement[digits - 1])) --digits;
                std::size_t before = digits;
                while (before > 0 && std::isspace((unsigned char)statement[before - 1])) --before;
                // The number counts only with three digits or more and a comma before it. From
                // ui.inform("Text", 5010) the comma is found before the space and 5010 is taken; a
                // call ending in , 0) gives nothing.
                if (digits < statement.size() && statement.size() - digits >= 3 && before > 0 &&
                    statement[before - 1] == ',')
                    out.insert(std::stoi(statement.substr(digits)));
            }
        }
    }
    return out;
}

// The list of the program's windows, read from the source: every class that is a dialog, a main
// window or a window of its own. F1 in each opens its own topic, so each sets its help context
// (a window derived from another of the suite's windows takes its base's).
TEST(HelpTopics, EveryWindowOfTheProgramHasATopicOfItsOwn) {
    // Windows that take the topic of the window that opened them, or have no help to open.
    const std::set<std::string> opener = {
        "TfmHelpViewer",           // the help itself
        "AnalysisWindow",          // the base of the analysis windows, each of which sets its own topic
        "QtProgressForm",          // a progress bar over the work of the window that asked for it
        "QtTarloLockedDialog",     // waiting for the system lock for the window that asked
        "TfmWaitForBrowser",       // a notice while the window asked for opens
        "QtReportPreview",         // the preview of the report of the window that asked for it
        "TfmInstallerMainForm",    // the installer and the uninstaller are programs without the help
        "TfmInstallerExitDialog",
        "TfmUninstallerMainForm",
    };
    // The first group is the class name and the second its base. The base is needed below, because
    // a class derived from QWidget may be a window or just a part of one.
    const std::regex window(
        R"re(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(QDialog|QMainWindow|QWizard|QWidget|graphs::qt::AnalysisWindow|AnalysisWindow)\b)re");
    int windows = 0;
    std::vector<std::string> without;
    for (const char *folder : kProgramFolders) {
        const fs::path root = fs::path(TARLO_SOURCE_DIR) / folder;
        if (!fs::exists(root)) continue;
        for (const auto &e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file() || e.path().extension() != ".h") continue;
            const std::string header = sourceText(e.path());
            // The source file is looked for beside the header under the same name. Without one the
            // body is empty and the header alone decides.
            fs::path cpp = e.path();
            cpp.replace_extension(".cpp");
            const std::string body = fs::exists(cpp) ? sourceText(cpp) : std::string();
            for (std::sregex_iterator m(header.begin(), header.end(), window), end; m != end; ++m) {
                const std::string name = (*m)[1];
                if ((*m)[2] == "QWidget" && body.find("Qt::Window") == std::string::npos &&
                    header.find("Qt::Window") == std::string::npos)
                    continue;  // a part of a window
                // Counted before the exceptions are taken out, so the lower limit at the end
                // measures what the pattern recognises, not how many windows need a topic.
                ++windows;
                if (opener.count(name)) continue;
                // The property may be set in either file, so a window is listed only when neither
                // mentions it.
                if (body.find("\"helpContext\"") == std::string::npos &&
                    header.find("\"helpContext\"") == std::string::npos)
                    without.push_back(name + " (" + fs::relative(e.path(), TARLO_SOURCE_DIR).string() + ")");
            }
        }
    }
    // If the pattern stopped matching, the list of windows without a topic would be empty and the
    // next check would pass without having looked at anything.
    EXPECT_GE(windows, 60) << "the scan must see the program's windows";
    EXPECT_EQ(without, std::vector<std::string>{}) << "windows whose F1 would open the contents";
}

// Joins the contexts of the actions, of the menus and of the source, then asks for the page of
// each. A failure does not stop the loop, so one run names every context that lacks a page.
TEST_F(HelpTest, EveryHelpContextOfTheProgramLeadsToAPage) {
    TfmHelpViewer viewer(work_.path());
    ASSERT_TRUE(viewer.setHelpFile(QString::fromStdString(kHelpFile)));
    std::set<int> contexts;
    for (const auto &a : shell::mainActions())
        if (a.helpContext) contexts.insert(a.helpContext);
    // Menus hold submenus, so the function calls itself for the entries below. It needs a named
    // std::function for that, since a lambda declared with auto cannot refer to itself in its own
    // initialiser.
    const std::function<void(const std::vector<shell::MenuEntry> &)> walk = [&](const auto &entries) {
        for (const auto &e : entries) {
            if (e.helpContext) contexts.insert(e.helpContext);
            walk(e.entries);
        }
    };
    walk(shell::mainMenus());
    const std::set<int> fromSource = contextsInSource();
    // The scan must see the windows that exist, or it proves nothing.
    for (int known : {5400, 5010, 5440, 5450, 5260, 4820, 3610, 3620, 5140})
        EXPECT_TRUE(fromSource.count(known)) << known;
    contexts.insert(fromSource.begin(), fromSource.end());
    for (int c : contexts)
        EXPECT_TRUE(viewer.pageForContext(c).isValid()) << "help context " << c << " has no page in data/help";
}

// ---- links between the pages

std::string fileText(const fs::path &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every link of a page and every reference of the contents and keywords leads to a page of the
// help, and to an anchor that page has.
TEST(HelpPages, EveryLinkLeadsToAnExistingPageAndAnchor) {
    // Reads the help pages in the source tree, not the built help file, so a failure names the
    // page to edit.
    const fs::path root = fs::path(TARLO_SOURCE_DIR) / "data" / "help";
    // Pages use href, while the contents and keywords of the .qhp file use ref. The word boundary
    // keeps longer names that merely end in these letters out.
    const std::regex href(R"re(\b(?:href|ref)="([^"]*)")re");
    int links = 0;
    for (const auto &e : fs::directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".html" && ext != ".qhp") continue;
        const std::string text = fileText(e.path());
        for (std::sregex_iterator m(text.begin(), text.end(), href), end; m != end; ++m) {
            const std::string link = (*m)[1];
            // rfind with position 0 tests whether the link starts with the prefix. Outside
            // addresses are not followed and not counted.
            if (link.rfind("http:", 0) == 0 || link.rfind("https:", 0) == 0 || link.rfind("mailto:", 0) == 0) continue;
            const std::size_t hash = link.find('#');
            // For login.html#top this gives login.html and the anchor top. Without a # the whole
            // link is the file, and for #top the file is empty and the target is the page itself.
            const std::string file = link.substr(0, hash);
            const fs::path target = file.empty() ? e.path() : root / file;
            ++links;
            // A missing page ends the test, since its text could not be searched for an anchor; a
            // missing anchor is only recorded and the scan goes on.
            ASSERT_TRUE(fs::exists(target)) << e.path().filename() << " links to " << link;
            if (hash == std::string::npos) continue;
            const std::string anchor = link.substr(hash + 1);
            EXPECT_NE(fileText(target).find("id=\"" + anchor + "\""), std::string::npos)
                << e.path().filename() << " links to " << link << ", whose page has no such anchor";
        }
    }
    // Guards against a pattern or folder that no longer yields links, in which case the loop would
    // check nothing and pass.
    EXPECT_GT(links, 50);
}

// ---- guidance documents

class RecordingOpener : public core::DesktopOpener {
public:
    // Keeps the path and answers true, so the code under test takes the document as opened while
    // no viewer starts on the test machine.
    bool openFile(const std::string &path) override {
        files.push_back(path);
        return true;
    }
    bool openUrl(const std::string &address) override {
        urls.push_back(address);
        return true;
    }
    std::vector<std::string> files, urls;
};

// Looks into the PDF for its title and for a phrase from its contents, so a file with the right
// name but the wrong text is noticed.
TEST(GuidanceDocuments, EachWrittenDocumentOpensItsPdf) {
    struct Case {
        const char *action;
        const char *title;
        const char *alsoInside;
    };
    for (const Case &c :
         {Case{"acGettingStarted", "Getting started with TARLO", "use-once password"},
          Case{"acSysManOptions", "System Manager and Administrator options in TARLO", "Check for updates"},
          Case{"acTarloScoringScheme", "TARLO scoring scheme", "P1ii"}}) {
        ScriptedUserInterface ui;
        RecordingOpener opener;
        OpenGuidanceDocument(ui, opener, c.action, false, kProgramDir);
        // Fatal, because the first path is used in the lines that follow.
        ASSERT_EQ(opener.files.size(), 1u) << c.action;
        EXPECT_TRUE(ui.messages().empty());
        const std::string text = tarlo::test::pdfWords(opener.files[0]);
        EXPECT_NE(text.find(c.title), std::string::npos) << c.action;
        EXPECT_NE(text.find(c.alsoInside), std::string::npos) << c.action;
    }
}

// Every document action of the Help menu opens a PDF beside the program that pdfinfo reads, in
// both editions; none is left without its file.
TEST(GuidanceDocuments, EveryDocumentActionOpensAReadablePdf) {
    // Counts openings, not documents: each document is opened once for each edition.
    int opened = 0;
    for (const GuidanceDocument &d : guidanceDocuments()) {
        if (std::string(d.fileName).empty()) continue;  // the installation guides open the setup package
        for (const bool la : {false, true}) {
            SCOPED_TRACE(std::string(d.action) + (la ? " (LA edition)" : ""));
            ScriptedUserInterface ui;
            RecordingOpener opener;
            OpenGuidanceDocument(ui, opener, d.action, la, kProgramDir);
            ASSERT_EQ(opener.files.size(), 1u);
            EXPECT_TRUE(ui.messages().empty());
            EXPECT_GT(fs::file_size(opener.files[0]), 1000u);
            EXPECT_GE(tarlo::test::pdfPages(opener.files[0]), 2);
            // These words would mark a document that only stands in for the real text.
            EXPECT_EQ(tarlo::test::pdfWords(opener.files[0]).find("not available"), std::string::npos);
            ++opened;
        }
    }
    // At least 26 documents in two editions, so 52 openings. A list that shrank would otherwise
    // pass, because the loop checks only what it is given.
    EXPECT_GE(opened, 2 * 26);
}

// The first activation's welcome notice, closed, opens the guidance for the installation's way of
// getting its pupils in: the document the notice names, beside the program. LA and Vorn modules
// and a notice shown later open none.
TEST(GuidanceDocuments, TheWelcomeNoticeOpensTheDocumentItNames) {
    // The kinds of installation the notice tells apart. Each becomes a set of flags in the loop
    // below.
    enum class Kind { Sims, Ctf, NoMis, Classroom, Guest, La, Vorn };
    struct Case {
        const char *what;
        Kind kind;
        // The state handed to the welcome notice. As the cases show, 1 goes with a roll forward
        // being due, 2 with no pupils yet and 3 with no pupils this year or last.
        int state;
        bool first;
        const char *document;  // nullptr: none opened
    };
    const char *sims = "Transferring basic pupil data for SIMS users.pdf";
    const char *ctf = "Transferring basic pupil data for MIS types other than SIMS.pdf";
    const char *noMis = "Transferring basic pupil data for schools with no MIS.pdf";
    const char *multiple = "Managing multiple TARLO installations.pdf";
    const std::vector<Case> cases = {
        {"SIMS school, no pupils yet", Kind::Sims, 2, true, sims},
        {"SIMS school, roll forward due", Kind::Sims, 1, true, sims},
        {"CTF school, no pupils yet", Kind::Ctf, 2, true, ctf},
        {"CTF school, no pupils this year or last", Kind::Ctf, 3, true, ctf},
        {"school with no MIS, no pupils yet", Kind::NoMis, 2, true, noMis},
        {"school with no MIS, roll forward due", Kind::NoMis, 1, true, noMis},
        {"CLASSROOM installation", Kind::Classroom, 2, true, multiple},
        {"GUEST installation", Kind::Guest, 3, true, multiple},
        {"LA module", Kind::La, 2, true, nullptr},
        {"Vorn module", Kind::Vorn, 2, true, nullptr},
        {"school with no MIS, the notice shown later", Kind::NoMis, 2, false, nullptr},
    };
    // Gives an empty caption for an unknown action, so the lookup never reads through a null
    // pointer.
    const auto caption = [](const std::string &action) {
        const shell::ActionDef *d = shell::findAction(action);
        return d ? std::string(d->caption) : std::string();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The folder need not exist: what the notice depends on is set by hand below, and no tree
        // is started.
        core::AppContext ctx("/nonexistent");
        // A classroom installation is recognised by being neither main nor guest, so it has no
        // flag of its own here.
        ctx.settings.MainInstallation = c.kind != Kind::Classroom && c.kind != Kind::Guest;
        ctx.settings.GuestInstallation = c.kind == Kind::Guest;
        // The Vorn module is a kind of LA module and sets both flags.
        ctx.installation.LaModule = c.kind == Kind::La || c.kind == Kind::Vorn;
        ctx.installation.VornModule = c.kind == Kind::Vorn;
        ctx.settings.MisSims = c.kind == Kind::Sims;
        ctx.settings.MisCtf = c.kind == Kind::Ctf;
        ctx.settings.MisNone = c.kind == Kind::NoMis;
        ctx.user.CurrentUserRole = "Administrator";
        ctx.user.IsSystemManager = true;
        ctx.years.EffectiveYear = 2011;
        ctx.settings.FirstActivationPending = c.first;
        const shell::WelcomeNotice notice = shell::welcomeNotice(ctx, c.state, caption);
        // Where nothing is to be opened the action must be empty, and there is no document left to
        // check.
        if (!c.document) {
            EXPECT_EQ(notice.guidanceAction, "");
            continue;
        }
        ScriptedUserInterface ui;
        RecordingOpener opener;
        OpenGuidanceDocument(ui, opener, notice.guidanceAction, ctx.installation.LaModule, kProgramDir);
        ASSERT_EQ(opener.files.size(), 1u) << notice.guidanceAction;
        EXPECT_TRUE(ui.messages().empty());
        EXPECT_EQ(fs::path(opener.files[0]).filename(), c.document);
        // Compares the folders themselves and not their spelling, so a path with a different form
        // of the same folder still matches.
        EXPECT_TRUE(fs::equivalent(fs::path(opener.files[0]).parent_path(), kProgramDir));
        // The notice names the document by its menu caption, which its first page carries.
        const std::string title = caption(notice.guidanceAction);
        bool named = false;
        // The notice puts the name in single quotes, so the caption is looked for with them and
        // does not match the same words elsewhere in a sentence.
        for (const std::string &line : notice.lines) named = named || line.find("'" + title + "'") != std::string::npos;
        EXPECT_TRUE(named) << title;
        EXPECT_NE(tarlo::test::pdfWords(opener.files[0]).find(title), std::string::npos) << title;
    }
}

// The conversion references print the pairs of the reference tables the imports read.
TEST(GuidanceDocuments, ConversionReferencesPrintTheReferenceTables) {
    // Reads a reference table without its heading line. Cells are split at every comma, so this
    // suits only tables without quoted cells, and an empty cell at the end of a line is left out.
    const auto rows = [](const std::string &file) {
        std::ifstream in(std::string(TARLO_SOURCE_DIR) + "/data/reference/" + file);
        std::vector<std::vector<std::string>> out;
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            // getline removes only the line feed, so with Windows line ends the last cell would
            // keep a carriage return and match nothing.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> cells;
            std::stringstream cells_in(line);
            for (std::string c; std::getline(cells_in, c, ',');) cells.push_back(c);
            out.push_back(cells);
        }
        return out;
    };
    std::map<std::string, std::string> levelByKey, levelByScore;
    for (const auto &r : rows("PData.csv")) {
        levelByKey[r[0]] = r[1];
        // Several rows can have the same score. Only those marked T are used, and the first one
        // met keeps its place.
        if (r[4] == "T" && !levelByScore.count(r[2])) levelByScore[r[2]] = r[1];
    }
    struct Case {
        const char *action;
        const char *table;
        // Turns a row of the table into the two words the document should print. One table already
        // holds the level; the other two hold a score or a key that is translated through the maps
        // above.
        std::function<std::pair<std::string, std::string>(const std::vector<std::string> &)> pair;
    };
    const Case cases[] = {
        {"acConvertBSquared", "BSQUAREDXREF.csv", [&](const auto &r) { return std::pair(r[0], levelByScore[r[1]]); }},
        {"acConvertPivats4", "PIVATSXREF.csv", [](const auto &r) { return std::pair(r[0], r[2]); }},
        {"acConvertPivats5", "PIVATS5OUTCOMEXREF.csv", [&](const auto &r) { return std::pair(r[0], levelByKey[r[1]]); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        const std::string text = tarlo::test::pdfText(kProgramDir + "/" + *documentFileFor(c.action, false));
        std::set<std::pair<std::string, std::string>> printed;
        // Accepts lines of exactly two words. A heading of two words gets into the set as well,
        // which does no harm because the set is only asked for expected pairs.
        static const std::regex pairLine(R"(^\s*(\S+)\s+(\S+)\s*$)");
        std::stringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_match(line, m, pairLine)) printed.insert({m[1], m[2]});
        }
        const auto table = rows(c.table);
        // A table that could not be read gives no rows, and the loop below would then pass without
        // checking a pair.
        ASSERT_FALSE(table.empty());
        for (const auto &r : table) {
            const auto want = c.pair(r);
            // Looking up an unknown score or key in the maps gives an empty text, so a row without
            // a translation is caught here.
            ASSERT_FALSE(want.second.empty()) << want.first;
            EXPECT_TRUE(printed.count(want)) << want.first << " -> " << want.second;
        }
    }
}

// A PDF's text with every white space (no-break spaces too) left out, ligatures spelt out and the
// page numbers (lines of digits alone) dropped: a table reads the same there however its cells wrap.
std::string compactPdfText(const std::string &pdf) {
    // With -raw the text comes in the order it was written to the page, not laid out in columns,
    // so the cells of a table row follow one another.
    std::string text = tarlo::test::runCommand("pdftotext -raw " + tarlo::test::shellQuoted(pdf) + " - 2>/dev/null");
    static const std::pair<const char *, const char *> ligatures[] = {
        {"\xEF\xAC\x80", "ff"}, {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"},
        {"\xEF\xAC\x83", "ffi"}, {"\xEF\xAC\x84", "ffl"}, {"\xC2\xA0", ""}};
    // Each sequence is replaced until it is no longer found. That ends because no replacement
    // contains the sequence it stands for.
    for (const auto &[from, to] : ligatures)
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::strlen(from), to);
    std::string compact;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line, '\n');) {
        // The characters go through unsigned char, since isspace is undefined for the negative
        // values a plain char can have with UTF-8 text. Form feeds between pages are removed here
        // too, so a page number next to one is still seen as digits alone.
        line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); }),
                   line.end());
        if (!line.empty() && std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        compact += line;
    }
    return compact;
}

// Brings an expected row into the same form as the compacted PDF text, so the two can be compared
// character by character.
std::string withoutSpaces(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
    return s;
}

// Both editions of the CSV pupil data document print the header and the column table their reader
// checks: every row, in order, with nothing between the rows, and the header line's names.
TEST(GuidanceDocuments, CsvPupilDataDocumentsPrintTheReadersColumnTables) {
    using imports::pupils::CsvPupilEdition;
    // Puts commas between the names and none in front: A and B become A,B.
    const auto joined = [](const std::vector<std::string> &names) {
        std::string line;
        for (const auto &n : names) line += (line.empty() ? "" : ",") + n;
        return line;
    };
    const std::vector<std::string> school = imports::pupils::csvPupilColumns(false);
    const std::vector<std::string> virtualSchool = imports::pupils::csvPupilColumns(true);
    struct Case {
        bool la;
        CsvPupilEdition edition;
        std::vector<std::string> headerLines;
    };
    // The virtual school's list starts with the school's columns, so the school document's second
    // header line holds only what comes after them. The LA document has a single line.
    const Case cases[] = {
        {false, CsvPupilEdition::School,
         {joined(school), joined({virtualSchool.begin() + static_cast<std::ptrdiff_t>(school.size()),
                                  virtualSchool.end()})}},
        {true, CsvPupilEdition::LaModule, {joined(imports::pupils::laCsvPupilColumns())}},
    };
    for (const Case &c : cases) {
        const std::string file = kProgramDir + "/" + *documentFileFor("acCSVSpecification", c.la);
        SCOPED_TRACE(file);
        const std::string text = compactPdfText(file);
        // The page with the table's start, as a person sees it.
        const std::string picture = outputFolder().toStdString() + (c.la ? "/csv-columns-la" : "/csv-columns-school");
        // Draws page 2 alone. With -singlefile the tool adds .png to the given name and no page
        // number, which is the name looked for next.
        tarlo::test::runCommand("pdftoppm -r 80 -f 2 -l 2 -singlefile -png " + tarlo::test::shellQuoted(file) + " " +
                                tarlo::test::shellQuoted(picture));
        EXPECT_TRUE(fs::exists(picture + ".png"));
        for (const std::string &header : c.headerLines) EXPECT_NE(text.find(header), std::string::npos) << header;

        // The heading of the table as it reads without its spaces. It marks where the rows begin,
        // away from any mention of a column earlier in the document.
        const std::string heading = "ColumnWidthRequiredAllowedvaluesorrule";
        std::size_t at = text.find(heading);
        ASSERT_NE(at, std::string::npos);
        at += heading.size();
        const auto table = imports::pupils::csvPupilColumnTable(c.edition);
        // The school document's table covers the virtual school's columns too, so its length is
        // compared with the longer list.
        ASSERT_EQ(table.size(), (c.la ? imports::pupils::laCsvPupilColumns() : virtualSchool).size());
        for (const auto &column : table) {
            const std::string row = withoutSpaces(column.name + std::to_string(column.width) +
                                                  std::string(imports::pupils::requiredText(column.required)) +
                                                  column.rule);
            // Each row must stand exactly where the one before ended, which proves the order and
            // that nothing comes between. It is fatal, because after a mismatch the position means
            // nothing for the rows that follow.
            ASSERT_EQ(text.compare(at, row.size(), row), 0)
                << column.name << ": expected " << row << "\n printed " << text.substr(at, row.size());
            at += row.size();
        }
        // The table ends with its last row: the next thing printed is no further column.
        const std::string after = text.substr(at, 40);
        for (const auto &column : table) EXPECT_NE(after.rfind(column.name, 0), 0u) << after;
    }
}

TEST(GuidanceDocuments, TheCsvSpecificationFollowsTheEditionAndAMissingFileIsNamed) {
    EXPECT_EQ(documentFileFor("acCSVSpecification", false), "CSV pupil data specification for TARLO.pdf");
    EXPECT_EQ(documentFileFor("acCSVSpecification", true), "CSV pupil data specification for TARLO LA Module.pdf");
    // Nothing is returned for an installation guide, which has no PDF file here, nor for an action
    // that is no document at all.
    EXPECT_EQ(documentFileFor("acInstallLAModule", true), std::nullopt);
    EXPECT_EQ(documentFileFor("acAbout", false), std::nullopt);

    const fs::path folder = fs::temp_directory_path() / "tarlo-help-docs";
    fs::create_directories(folder);
    // Only the LA edition's file is made, with its name in small letters. The loop therefore meets
    // a missing file first and then one whose name differs in case. The stream is a temporary, so
    // the file is closed before anyone looks for it.
    std::ofstream(folder / "csv pupil data specification for tarlo la module.pdf") << "%PDF-1.4";
    for (bool la : {false, true}) {
        ScriptedUserInterface ui;
        RecordingOpener opener;
        OpenGuidanceDocument(ui, opener, "acCSVSpecification", la, folder.string());
        if (la) {
            // Matched without regard to case.
            ASSERT_EQ(opener.files.size(), 1u);
            EXPECT_TRUE(ui.messages().empty());
        } else {
            EXPECT_TRUE(opener.files.empty());
            ASSERT_EQ(ui.messages().size(), 1u);
            // The message gives the document's proper name and the folder that was searched,
            // ending in a slash.
            EXPECT_EQ(ui.messages()[0].text, "The file \"CSV pupil data specification for TARLO.pdf\" cannot be found "
                                             "in the directory:\r\"" +
                                                 folder.string() +
                                                 "/\"\r\rPlease contact your "
                                                 "support provider.");
        }
    }
    // The folder has a fixed name in the shared temporary folder, so it is removed to keep its
    // file from meeting a later run.
    fs::remove_all(folder);
}

// Without a help line the technical and operating contacts are joined with an empty line between
// them. Once a help line is set it takes the place of both, even though they are still filled in.
TEST(GuidanceDocuments, SupportText) {
    core::SettingsGlobals s;
    s.SupportHelpTech = "Tech: 01632 960 001";
    s.SupportHelpOper = "Oper: 01632 960 002";
    EXPECT_EQ(SupportText(s), "Tech: 01632 960 001\r\rOper: 01632 960 002");
    s.SupportHelpLine = "Call 01632 960 000";
    EXPECT_EQ(SupportText(s), "Call 01632 960 000");
}

}  // namespace
}  // namespace tarlo::help
