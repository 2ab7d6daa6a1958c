// The Diagnostics program: its refusals (one box each, no window), an application folder laid out
// as the build lays out build/bin over a demo tree, and that it changes nothing of the tree while
// it holds the tree against the uninstaller.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/AppContext.h"
#include "core/desktop/MailComposer.h"
#include "core/lock/PresenceLock.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/DiagnosticsProgram.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "TarloTestPaths.h"

namespace tarlo::diagnostics {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUserInterface;

// Reports that no mail program is there and sends nothing, so these tests do not depend on the
// desktop they run on.
class NoMail : public core::MailComposer {
public:
    bool available() override { return false; }
    bool compose(const core::MailDraft &) override { return false; }
};

// The window's logic without its widgets: made as the window is made, run by being marked.
class LogicWindow : public DiagnosticsWindow {
public:
    LogicWindow(DiagnosticsHost &host, ui::UserInterface &ui, core::MailComposer &mail, bool &ran)
        : logic(host, ui, mail), ran_(ran) {
        // FormCreate runs during construction and its result is kept for created(), so a caller
        // can ask whether the window is usable before it calls run().
        created_ = logic.FormCreate();
    }
    bool created() const override { return created_; }
    void run() override { ran_ = true; }
    Diagnostics logic;

private:
    bool created_ = false;
    // A reference to the fixture's flag, not a flag of its own, so the test can read the result
    // without touching the window.
    bool &ran_;
};

// Binary mode keeps line ends exactly as given, which matters for the INI text with carriage
// returns. The stream is a temporary that is closed at the end of the statement, so the file is
// complete when the function returns.
void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Every file of a tree with its size, time stamp and bytes.
std::map<std::string, std::string> snapshot(const std::string &root) {
    // Keyed by relative path, so two snapshots compare equal whatever order the file system lists
    // its entries in.
    std::map<std::string, std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) {
            // Folders are recorded by name only. Their time stamps change when a file is created
            // and deleted inside them, and that alone should not count as a change to the tree.
            out[rel] = "dir";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The time stamp is part of the value, so a file rewritten with the same bytes still shows
        // up as changed.
        out[rel] = std::to_string(e.last_write_time().time_since_epoch().count()) + ":" + bytes.str();
    }
    return out;
}

class DiagnosticsProgramTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // temporary folder.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        fs::create_directories(app());
    }
    // The application folder and the data tree lie side by side, which is what makes the relative
    // root ../TARLOData work.
    std::string app() const { return dir_.path().toStdString() + "/TARLOApp"; }
    std::string tree() const { return dir_.path().toStdString() + "/TARLOData"; }
    void makeTree() {
        mkdemo::DemoOptions o;
        o.outDir = tree();
        mkdemo::writeDemoTree(o);
        // The demo tree's own INI is removed, so that a run has to find its settings in the
        // application folder.
        fs::remove(tree() + "/TARLO.INI");
    }
    // The application folder as the build lays it out: the main program and VERSION.
    void addPrograms() {
        // A link is enough for the program to be found. Clearing the folder between cases removes
        // the link itself and not the built program it points to.
        fs::create_symlink(TARLO_PROGRAM_DIR "/Tarlo", app() + "/Tarlo");
        fs::copy_file(TARLO_PROGRAM_DIR "/VERSION", app() + "/VERSION");
    }
    // Runs the program as its menu entry does, in the application folder.
    void run() {
        // Each run gets a new context and a new program, so that settings read in one case cannot
        // carry over into the next.
        ctx_ = std::make_unique<core::AppContext>(app());
        program_ = std::make_unique<DiagnosticsProgram>(*ctx_, app());
        RunDiagnostics(*program_, ui_, [this](DiagnosticsHost &host) {
            auto w = std::make_unique<LogicWindow>(host, ui_, mail_, ran_);
            // The plain pointer is taken before ownership passes to RunDiagnostics. A run that
            // makes no window leaves the old value in place, so the pointer may be used only after
            // ran_ has been checked.
            window_ = w.get();
            return w;
        });
    }

    // Declared first and so destroyed last: the folder is still on disk while the program and its
    // context are taken down.
    QTemporaryDir dir_;
    ScriptedUserInterface ui_;
    NoMail mail_;
    std::unique_ptr<core::AppContext> ctx_;
    std::unique_ptr<DiagnosticsProgram> program_;
    LogicWindow *window_ = nullptr;
    bool ran_ = false;
};

// The data tree is built once and shared, as a refused run has no need of a new one, while the
// application folder is rebuilt for every case. Each case must end with exactly one more box, with
// OK as its only button, and without the window having run.
TEST_F(DiagnosticsProgramTest, RefusalsShowOneBoxAndNoWindow) {
    // The doubled carriage return makes the blank line in the box. The texts are compared in this
    // raw form, before any change to line feeds.
    const std::string contact = "\r\rPlease contact your support provider.";
    struct Case {
        const char *name;
        const char *ini;  // "{root}" stands for the data root; nullptr: no INI; "DIR": a folder named so
        bool programs;
        ui::MessageKind kind;
        std::string text;
    };
    const Case cases[] = {
        {"NoIni", nullptr, true, ui::MessageKind::Error, "The TARLO.INI file cannot be found." + contact},
        {"IniIsAFolder", "DIR", true, ui::MessageKind::Error,
         "A problem occurred trying to read TARLO.INI file." + contact},
        {"EmptyKey", "[TARLO]\nData Directory=\n", true, ui::MessageKind::Error,
         "The TARLO Data directory specified is not specified in the TARLO.INI file." + contact},
        {"NoKey", "[TARLO 2009]\nDirectory=/old\n", true, ui::MessageKind::Error,
         "The TARLO Data directory specified is not specified in the TARLO.INI file." + contact},
        {"RootWithoutLocalSettings", "[TARLO]\nData Directory={root}/Data\n", true, ui::MessageKind::Error,
         "TARLO.INI file settings are incorrect." + contact},
        {"WrongPassword", "[TARLO]\nData Directory={root}\nTable Password=wrong\n", true, ui::MessageKind::Error,
         "TARLO.INI file settings are incorrect." + contact},
        {"NoMainProgram", "[TARLO]\nData Directory={root}\n", false, ui::MessageKind::Information,
         "Diagnostics must be run from within the TARLO application directory.\r\r"
         "Diagnostics will now terminate"},
    };
    makeTree();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left an INI file, a folder of that name or the program link,
        // and any of them would change the outcome of this one.
        fs::remove_all(app());
        fs::create_directories(app());
        if (c.programs) addPrograms();
        if (c.ini && std::string(c.ini) == "DIR") {
            fs::create_directories(app() + "/TARLO.INI");
        } else if (c.ini) {
            std::string text = c.ini;
            // 6 is the length of "{root}". Only the first occurrence is replaced, which is enough
            // as no row has more than one.
            if (const auto at = text.find("{root}"); at != std::string::npos) text.replace(at, 6, tree());
            writeFile(app() + "/TARLO.INI", text);
        }
        // ui_ keeps its messages across the cases, so the count before the run is needed to tell
        // this case's box from the earlier ones.
        const std::size_t seen = ui_.messages().size();
        ran_ = false;
        run();
        EXPECT_FALSE(ran_) << "no window";
        // Fatal, because the checks below read the last message and mean nothing if this case
        // showed none.
        ASSERT_EQ(ui_.messages().size(), seen + 1);
        EXPECT_EQ(ui_.lastMessage().kind, c.kind);
        EXPECT_EQ(ui_.lastMessage().text, c.text);
        EXPECT_EQ(ui_.lastMessage().buttons, ui::Buttons(ui::Button::Ok));
    }
}

// The two cases differ in the case of the file name, the line ends, a relative against an absolute
// root, and whether the section of an earlier installation is there. Without that section the
// previous directory is empty and is not an error.
TEST_F(DiagnosticsProgramTest, AnApplicationFolderShowsItsInstallationAndChangesNothing) {
    makeTree();
    addPrograms();
    struct Case {
        const char *name;
        std::string ini;
        std::string previous;
    };
    const Case cases[] = {
        // Any case of the file name; a relative root from the application folder.
        {"tarlo.ini", "[TARLO]\r\nData Directory=../TARLOData\r\n[TARLO 2009]\r\nDirectory=/srv/tarlo2009\r\n",
         "/srv/tarlo2009"},
        {"TARLO.INI", "[TARLO]\nData Directory=" + tree() + "\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // On a case-sensitive file system the two spellings are two files, so both are removed;
        // otherwise the second case would find two INI files.
        fs::remove(app() + "/tarlo.ini");
        fs::remove(app() + "/TARLO.INI");
        writeFile(app() + "/" + c.name, c.ini);
        // Taken after the INI is written and before the run. The application folder lies outside
        // the tree, so the INI does not appear in it.
        const auto before = snapshot(tree());
        // The first case leaves this true; without the reset a second run that stops early would
        // pass.
        ran_ = false;
        run();
        // When the window did not run, the text of the last box is printed, which tells why the
        // program refused. The check is fatal because window_ is used below.
        ASSERT_TRUE(ran_) << (ui_.messages().empty() ? "" : ui_.lastMessage().text);
        EXPECT_TRUE(ui_.messages().empty());
        const InformationPage &info = window_->logic.information();
        EXPECT_EQ(info.versionLabel, "Build " TARLO_VERSION_TEXT);
        EXPECT_EQ(info.programTitle, "TARLO 2011");
        EXPECT_EQ(info.previousInstall, c.previous);
        EXPECT_EQ(ctx_->folders.PreviousInstallDirectory, c.previous);
        const auto &years = window_->logic.yearList();
        // The first entry stands for no choice of year, so 13 entries are 12 years, from 2011 down
        // to 2000. A year is shown by both its halves: 2000 is 1999/2000.
        ASSERT_EQ(years.size(), 13u);
        EXPECT_EQ(years[1].display, "2010/2011");
        EXPECT_EQ(years.back().display, "1999/2000");
        EXPECT_EQ(ctx_->years.LowestYear, 2000);
        EXPECT_EQ(ctx_->folders.SupportFolder, ctx_->folders.DataDirectory + "/Support");

        // While it runs, the tree cannot be uninstalled; then it can.
        core::PresenceLock uninstaller;
        // The program holds the tree as present, so an exclusive hold must be refused while it
        // lives. Destroying the program gives its hold up, and the same request then succeeds.
        EXPECT_EQ(uninstaller.holdExclusive(tree()), core::PresenceLock::Outcome::Refused);
        program_.reset();
        EXPECT_EQ(uninstaller.holdExclusive(tree()), core::PresenceLock::Outcome::Held);
        // Released before the snapshot and the next case, whose run could not open the tree while
        // this hold stands.
        uninstaller.release();
        EXPECT_EQ(snapshot(tree()), before) << "no file of the tree changed or appeared";
    }
}

// The reverse of the check above: the exclusive hold comes first and lasts through the whole run,
// so it is now the program that has to give way, with one box and no window.
TEST_F(DiagnosticsProgramTest, ATreeBeingUninstalledIsNotOpened) {
    makeTree();
    addPrograms();
    writeFile(app() + "/TARLO.INI", "[TARLO]\nData Directory=" + tree() + "\n");
    core::PresenceLock uninstaller;
    ASSERT_EQ(uninstaller.holdExclusive(tree()), core::PresenceLock::Outcome::Held);
    run();
    EXPECT_FALSE(ran_);
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.lastMessage().text, "TARLO is being uninstalled.\r\rPlease contact your support provider.");
}

}  // namespace
}  // namespace tarlo::diagnostics
