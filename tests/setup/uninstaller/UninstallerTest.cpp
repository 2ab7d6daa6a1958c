// Uninstall over a demo tree with a test-written installation list: the start-up refusals, the
// in-use refusal, exactly what a run removes and keeps, the bar, rows that are not the
// installer's to remove, the log with its print, and pictures of the window's pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/lock/PresenceLock.h"
#include "core/modules/CatalogueSchema.h"
#include "platform/qt/FormatFileNameLabel.h"
#include "setup/common/PrintLogText.h"
#include "setup/uninstaller/TfmUninstallerMainForm.h"
#include "setup/uninstaller/Uninstaller.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "TarloTestPaths.h"

namespace tarlo::setup {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUserInterface;
using ui::Button;

// Used both to write the installation list and to open the demo tree's settings table, so it must
// fit the two of them.
const std::string kPassword = "k#r#vbo";

using tarlo::test::offscreenApp;

// Creates the parent folders and replaces a file that is already there. Binary mode keeps the
// bytes as given, which the exact comparisons of the tests rely on.
void writeFile(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with known text also proves
// that the file still exists.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file and folder below a folder, relative to it.
std::set<std::string> listing(const std::string &root) {
    // Folders get a trailing slash, while a symlink to a folder does not. The iterator does not
    // follow such links, so their targets are not listed through them. Being a set, the result
    // does not depend on the order in which the file system returns entries.
    std::set<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
    return out;
}

// Stands in for the window: calls are recorded in the order they arrive and nothing is drawn. The
// fixture shares one of these among its forms, so a test that makes several forms has to reset
// what it wants to check again.
class RecordingView : public UninstallView {
public:
    void pageChanged() override { ++pageChanges; }
    void setStatus(const std::string &text) override { statuses.push_back(text); }
    void setBar(int position) override { bars.push_back(position); }
    // Returns at once, so the waits the form asks for cost the tests no time.
    void pause(int) override {}
    void closeWindow() override { closed = true; }
    int pageChanges = 0;
    std::vector<std::string> statuses;
    std::vector<int> bars;
    bool closed = false;
};

// Answers as a workstation without a printer would, which leads the form to its message box, and
// keeps the text it was given for comparison with the log.
class NoPrinter : public LogPrinter {
public:
    Outcome print(const std::string &, const std::string &text) override {
        printed = text;
        return Outcome::NoPrinter;
    }
    std::string printed;
};

// Fails on the paths named, as a file in use on a share would.
class FailingRemover : public FileRemover {
public:
    // Matches on the file name alone, so a name in failOn fails in whatever folder it lies. It
    // returns before the real removal, which leaves the file on disk.
    bool removeFile(const std::string &path, std::string &error) override {
        if (failOn.count(fs::path(path).filename().string())) {
            error = "Permission denied";
            return false;
        }
        return FileRemover::removeFile(path, error);
    }
    std::set<std::string> failOn;
};

// Builds a program folder and a demo data folder side by side in a temporary directory. A test
// calls writeList(), then check() to fill run_, then form(). The members are public because the
// case lambdas reach them through a reference to this class, which protected access from a derived
// test would not allow.
class UninstallerTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        mkdemo::DemoOptions o;
        o.outDir = data();
        mkdemo::writeDemoTree(o);
        // The INI that counts is the one written into the program folder below; a second one among
        // the data would end up in the list of data files.
        fs::remove(data() + "/TARLO.INI");
        for (const char *f : {"Tarlo", "Diagnostics", "Uninstall", "VERSION", "TarloHelp.qch", "help/index.html",
                              "help/pages/welcome.html"})
            writeFile(app() + "/" + f, f);
        writeFile(app() + "/TARLO.INI", "[TARLO]\nData Directory=" + data() + "\n");
        // Til.dbf is in the list although writeList() has yet to create it, so the list names
        // itself for removal. TARLO.INI is left out on purpose of the comparison below: a run is
        // expected to leave it behind.
        appFiles_ = {app() + "/Tarlo",
                     app() + "/Diagnostics",
                     app() + "/Uninstall",
                     app() + "/VERSION",
                     app() + "/TarloHelp.qch",
                     app() + "/help/index.html",
                     app() + "/help/pages/welcome.html",
                     app() + "/Til.dbf"};
        for (const auto &e : fs::recursive_directory_iterator(data()))
            if (e.is_regular_file()) dataFiles_.push_back(e.path().string());
        // Directory iteration has no fixed order. Sorting makes the rows of the list, and picks
        // such as dataFiles_.at(3), the same on each run.
        std::sort(dataFiles_.begin(), dataFiles_.end());
        // The installer unpacks files only: no folder of the tree starts empty.
        for (bool removed = true; removed;) {
            // Removing a folder disturbs the iteration over its parent, so the scan stops after
            // each removal and starts again. Repeating also catches parents that become empty:
            // with a/b empty, one pass removes b and the next removes a. The loop ends with a pass
            // that removes nothing.
            removed = false;
            for (const auto &e : fs::recursive_directory_iterator(data()))
                if (e.is_directory() && fs::is_empty(e.path())) {
                    fs::remove(e.path());
                    removed = true;
                    break;
                }
        }
    }
    std::string root() const { return dir_.path().toStdString(); }
    std::string app() const { return root() + "/TARLOApp"; }
    std::string data() const { return root() + "/TARLOData"; }

    // The installation list as the installer writes it.
    void writeList(const std::string &folder, const std::string &appDir, const std::string &dataDir) {
        // The fields come from the program's own table catalogue, so the list has the layout the
        // uninstaller expects. The folder says where the list is put, while appDir and dataDir are
        // what it claims; the start-up cases make these disagree. The rows are taken from
        // appFiles_ and dataFiles_ at this moment, so later changes to those do not reach the
        // list.
        const core::TableDecl *til = core::findTableByFile("Til.dbf", core::DataModuleId::Installer);
        ASSERT_NE(til, nullptr);
        const std::string path = folder + "/Til.dbf";
        dbf::Cursor::create(path, core::engineFields(*til), {}, kPassword);
        dbf::Cursor t;
        dbf::CursorOptions o;
        o.password = kPassword;
        t.open(path, o);
        const auto add = [&](const char *type, const std::string &item) {
            t.append();
            t.setField("DATA_TYPE", dbf::Value::text(type));
            t.setField("DATA_ITEM", dbf::Value::text(item));
            t.post();
        };
        add("AppDir", appDir);
        for (const std::string &f : appFiles_) add("AppFile", f);
        add("DataDir", dataDir);
        for (const std::string &f : dataFiles_) add("DataFile", f);
    }
    void writeList() { writeList(app(), app(), data()); }

    // An empty folder means the normal program folder. The check fills run_, which the forms made
    // afterwards work from, so it has to come before form().
    bool check(const std::string &programFolder = {}) {
        return CheckInstallation(run_, programFolder.empty() ? app() : programFolder, ui_,
                                 std::chrono::system_clock::now());
    }

    // Each form is new but shares run_, ui_, view_ and printer_ with the ones before it. The
    // remover is passed by reference and must outlive the form.
    std::unique_ptr<UninstallerMainForm> form(FileRemover &remover) {
        return std::make_unique<UninstallerMainForm>(run_, ui_, view_, remover, printer_);
    }

    QTemporaryDir dir_;
    std::vector<std::string> appFiles_, dataFiles_;
    UninstallRun run_;
    ScriptedUserInterface ui_;
    RecordingView view_;
    NoPrinter printer_;
    FileRemover remover_;
};

// ---- start-up

TEST_F(UninstallerTest, StartUpRefusals) {
    // Shared ending of the two refusals about folders that differ from those in the list.
    const std::string moved =
        "The TARLO uninstaller cannot uninstall installations of TARLO that have been moved from their original "
        "installation location.";
    // The expected text is a function because it contains the temporary folder, which is known
    // only at run time. programFolder is relative to root(); left empty, the check runs on the
    // normal program folder.
    struct Case {
        const char *name;
        std::function<void(UninstallerTest &)> arrange;
        std::function<std::string(UninstallerTest &)> expected;  // empty: passes
        std::string programFolder = {};
    };
    const Case cases[] = {
        {"BothMissing", [](UninstallerTest &t) { fs::remove(t.app() + "/TARLO.INI"); },
         [](UninstallerTest &t) {
             return "The following files required by the TARLO uninstaller cannot be found in the directory where "
                    "the TARLO uninstaller is running:\r" +
                    t.app() + "\r\r     Til.dbf\r     TARLO.INI\r\rThe TARLO uninstaller will now exit.";
         }},
        {"ListMissing", [](UninstallerTest &) {},
         [](UninstallerTest &t) {
             // The arrange step is empty because the loop below removes the list before each case;
             // the INI is in place, so only Til.dbf is named.
             return "The following files required by the TARLO uninstaller cannot be found in the directory where "
                    "the TARLO uninstaller is running:\r" +
                    t.app() + "\r\r     Til.dbf\r\rThe TARLO uninstaller will now exit.";
         }},
        {"EmptyDataDirectory",
         [](UninstallerTest &t) {
             t.writeList();
             writeFile(t.app() + "/TARLO.INI", "[TARLO]\nData Directory=\n");
         },
         [](UninstallerTest &t) {
             return "The TARLO uninstaller cannot read the DataDirectory value from TARLO.INI file located at:\r\t" +
                    t.app() + "\r\rThe TARLO uninstaller will now exit";
         }},
        {"DamagedList", [](UninstallerTest &t) { writeFile(t.app() + "/til.DBF", "not a table at all"); },
         [](UninstallerTest &t) {
             // The file is written as til.DBF and the expected error is about reading it, not
             // about it being absent, so the list has to be found whatever the case of its name.
             return "The following error occurred when attempting to read Til.dbf:\r\r   Uninstaller location: " +
                    t.app() + "\r   Error message: ";  // then the engine's text
         }},
        {"CopyStartedElsewhere",
         [](UninstallerTest &t) {
             // Both required files are copied so that the check gets past the search for them. The
             // list still names the original program folder, which no longer matches where the
             // uninstaller is running.
             t.writeList();
             fs::create_directories(t.root() + "/elsewhere");
             fs::copy_file(t.app() + "/Til.dbf", t.root() + "/elsewhere/Til.dbf");
             fs::copy_file(t.app() + "/TARLO.INI", t.root() + "/elsewhere/TARLO.INI");
         },
         [moved](UninstallerTest &) {
             return "The current location of your TARLO application files is different to the location where they "
                    "were originally installed.\r\r" +
                    moved + "\r\rThe TARLO uninstaller will now exit";
         },
         "elsewhere"},
        {"DataFolderUnlikeTheIni", [](UninstallerTest &t) { t.writeList(t.app(), t.app(), t.root() + "/OtherData"); },
         [moved](UninstallerTest &) {
             // The list says OtherData while the INI still points at the real data folder, so the
             // refusal comes from comparing these two.
             return "The current location of your TARLO database directory is different to the location specificied "
                    "when TARLO was originally installed.\r\r" +
                    moved + "\r\rThe TARLO uninstaller will now exit";
         }},
        {"SymlinkedProgramFolderPasses",
         [](UninstallerTest &t) {
             // The list names both folders through links, and the data folder with a trailing
             // slash, while the program folder and the INI use the real paths. Passing therefore
             // needs the folders to be compared as places on disk and not as text.
             fs::create_directory_symlink(t.app(), t.root() + "/linked");
             fs::create_directory_symlink(t.data(), t.root() + "/linkedData");
             t.writeList(t.app(), t.root() + "/linked", t.root() + "/linkedData/");
         },
         [](UninstallerTest &) { return std::string(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes whatever the previous case arranged; removing something absent is no error. Both
        // spellings of the list are removed because they are separate files where names are
        // case-sensitive, and removing a link leaves its target alone.
        fs::remove(app() + "/Til.dbf");
        fs::remove(app() + "/til.DBF");
        fs::remove_all(root() + "/elsewhere");
        fs::remove(root() + "/linked");
        fs::remove(root() + "/linkedData");
        writeFile(app() + "/TARLO.INI", "[TARLO]\nData Directory=" + data() + "\n");
        c.arrange(*this);
        // The interface keeps the messages of earlier cases, so the count is taken before the
        // check: a refusal must add exactly one message, a pass none.
        const std::size_t seen = ui_.messages().size();
        const std::string expected = c.expected(*this);
        const bool passed = check(c.programFolder.empty() ? std::string() : root() + "/" + c.programFolder);
        EXPECT_EQ(passed, expected.empty());
        if (expected.empty()) {
            EXPECT_EQ(ui_.messages().size(), seen);
            EXPECT_EQ(run_.AppFiles, appFiles_);
            EXPECT_EQ(run_.DataFiles, dataFiles_);
            continue;
        }
        ASSERT_EQ(ui_.messages().size(), seen + 1);
        EXPECT_EQ(ui_.lastMessage().kind, ui::MessageKind::Error);
        // The engine's own words sit in the middle of this message, so only its beginning and its
        // end are compared.
        if (std::string(c.name) == "DamagedList") {
            EXPECT_TRUE(ui_.lastMessage().text.starts_with(expected)) << ui_.lastMessage().text;
            EXPECT_TRUE(ui_.lastMessage().text.ends_with("\r\rThe TARLO uninstaller will now close."));
            EXPECT_EQ(ui_.lastMessage().text.find("too long"), std::string::npos);
        } else {
            EXPECT_EQ(ui_.lastMessage().text, expected);
        }
    }
}

TEST_F(UninstallerTest, AProgramOnTheTreeRefusesTheWindowAndNothingIsDeleted) {
    writeList();
    ASSERT_TRUE(check());
    // Holds names only, so the later comparison shows that nothing was removed or added, not that
    // contents are unchanged.
    const auto before = listing(root());
    const std::string tail = "\r\rPlease ensure that TARLO is not in use.\r\rThe TARLO uninstaller will now close.";
    {
        // Tarlo running on the tree holds it shared.
        core::PresenceLock tarlo;
        // The lock lives until the end of this block. The form is declared after it and so goes
        // first, and the next block starts with the tree released.
        ASSERT_EQ(tarlo.holdShared(data()), core::PresenceLock::Outcome::Held);
        auto f = form(remover_);
        EXPECT_FALSE(f->FormCreate());
        EXPECT_EQ(ui_.lastMessage().text,
                  "The following error occurred when attempting to read the system settings record.\r\r"
                  "   Error message: TARLO is in use." +
                      tail);
    }
    {
        // A program holding the system settings open.
        dbf::Cursor settings;
        // Here no presence lock is held; the open table alone has to stop the form. The engine's
        // text is not fixed by the test, so only the start and end of the message are compared.
        dbf::CursorOptions o;
        o.password = kPassword;
        settings.open(data() + "/Data/SET/SystemSettings.dbf", o);
        auto f = form(remover_);
        EXPECT_FALSE(f->FormCreate());
        EXPECT_TRUE(ui_.lastMessage().text.starts_with(
            "The following error occurred when attempting to read the system settings record.\r\r   Error message: "));
        EXPECT_TRUE(ui_.lastMessage().text.ends_with(tail));
    }
    EXPECT_EQ(listing(root()), before);

    // Once they are gone it proceeds, and holds the tree against programs started meanwhile.
    auto f = form(remover_);
    ASSERT_TRUE(f->FormCreate());
    EXPECT_EQ(f->caption(), "TARLO 2011 - Uninstaller");
    core::PresenceLock late;
    // The form must still be alive at this point, because it is the form's hold on the tree that
    // turns the late program away.
    EXPECT_EQ(late.holdShared(data()), core::PresenceLock::Outcome::Refused);
}

TEST_F(UninstallerTest, TitlesByInstallation) {
    struct Case {
        bool hq;
        const char *lea;
        const char *title;
    };
    // The LEA number matters only together with the HQ flag: 999 without it gives the plain title,
    // 999 with it the LA Module, and V01 with it the HQ Module.
    const Case cases[] = {
        {false, "999", "TARLO 2011"}, {true, "999", "TARLO 2011 LA Module"}, {true, "V01", "TARLO 2011 HQ Module"}};
    writeList();
    ASSERT_TRUE(check());
    for (const Case &c : cases) {
        {
            // The block closes the table before the form is made; as the test above shows,
            // FormCreate() refuses while another cursor has the settings open. The form in turn
            // goes at the end of each round, before the next edit.
            dbf::Cursor t;
            dbf::CursorOptions o;
            o.password = kPassword;
            t.open(data() + "/Data/SET/SystemSettings.dbf", o);
            t.first();
            t.edit();
            t.setField("HQ_VERSION", dbf::Value::logical(c.hq));
            t.setField("LEA_NUM", dbf::Value::text(c.lea));
            t.post();
        }
        auto f = form(remover_);
        ASSERT_TRUE(f->FormCreate());
        EXPECT_EQ(f->run().UninstallTitle, c.title);
    }
}

// ---- a run

TEST_F(UninstallerTest, NoDeletesNothingYesDeletesExactlyTheListedFiles) {
    // Made after the installation: a later year's table and a backup.
    const std::string later = data() + "/Data/PPD/Later_2012.dbf";
    // Neither this table nor the backup is in dataFiles_, which was filled during set-up, so the
    // list does not know them.
    writeFile(later, "later");
    writeFile(data() + "/Backups/TARLO backup.zip", "backup");
    // Two listed files already gone.
    writeList();
    // Deleted after the list was written, so their rows remain and the run meets entries with no
    // file behind them.
    fs::remove(app() + "/VERSION");
    fs::remove(dataFiles_.at(3));
    ASSERT_TRUE(check());
    const auto before = listing(root());

    auto no = form(remover_);
    ASSERT_TRUE(no->FormCreate());
    EXPECT_EQ(no->page(), UninstallerMainForm::tsFirst);
    EXPECT_EQ(no->nextCaption(), "Uninstall");
    // The click asks its question and acts on the reply before it returns, so the answer has to be
    // queued first.
    ui_.answer(Button::No);
    no->btNextClick();
    EXPECT_TRUE(view_.closed);
    EXPECT_EQ(ui_.lastMessage().text,
              "You are about to permanently delete the TARLO 2011 installation located at:\r\t" + app() +
                  "\rand the associated TARLO database files located at:\r\t" + data() +
                  "\r\rAre you sure you wish to proceed with permanently deleting this TARLO installation?");
    EXPECT_EQ(ui_.lastMessage().buttons, Button::Yes | Button::No);
    // Ends the first form, and with it its hold on the tree, before the second form tries to take
    // the same tree.
    no.reset();
    EXPECT_EQ(listing(root()), before);

    // Both forms report to the same view, so the flag set by the first must be cleared for the
    // last check to mean anything.
    view_.closed = false;
    auto yes = form(remover_);
    ASSERT_TRUE(yes->FormCreate());
    ui_.answer(Button::Yes);
    yes->btNextClick();
    EXPECT_EQ(yes->page(), UninstallerMainForm::tsDone);
    EXPECT_EQ(yes->heading(), "TARLO uninstallation complete");
    EXPECT_EQ(yes->nextCaption(), "Close");
    EXPECT_TRUE(yes->nextEnabled());
    EXPECT_FALSE(yes->cancelEnabled());
    // The statuses were not cleared after the first form, so this exact list also shows that
    // answering No announced no removal step.
    EXPECT_EQ(view_.statuses, (std::vector<std::string>{"Removing TARLO application files",
                                                        "Removing TARLO database files", "Tidying up"}));
    EXPECT_EQ(yes->appResult().missing, std::vector<std::string>{app() + "/VERSION"});
    EXPECT_EQ(yes->dataResult().missing, std::vector<std::string>{dataFiles_.at(3)});
    // One listed file was already gone on each side: of the 8 application rows 7 count as deleted,
    // Til.dbf among them.
    EXPECT_EQ(yes->appResult().deleted.size(), appFiles_.size() - 1);
    EXPECT_EQ(yes->dataResult().deleted.size(), dataFiles_.size() - 1);
    EXPECT_FALSE(yes->memoVisible()) << "missing files are not reported";
    EXPECT_EQ(yes->doneText(), "The TARLO uninstaller has completed");

    // Left: TARLO.INI, what came later, and the folders that hold them.
    std::set<std::string> expected = {"TARLOApp/",           "TARLOApp/TARLO.INI",
                                      "TARLOData/",          "TARLOData/Data/",
                                      "TARLOData/Data/PPD/", "TARLOData/Data/PPD/Later_2012.dbf",
                                      "TARLOData/Backups/",  "TARLOData/Backups/TARLO backup.zip"};
    // The whole tree is compared, so this also shows that the emptied help and data folders are
    // gone and that absent files alone leave no log behind.
    EXPECT_EQ(listing(root()), expected);
    yes->btNextClick();
    EXPECT_TRUE(view_.closed);
}

TEST_F(UninstallerTest, TheBarCountsDownOverTheFilesStillThere) {
    struct Case {
        int i, n, m, expected;
    };
    // The values fit the files still to go as a share of the files that exist. For 4, 10, 1 there
    // are 9 files and 5 left, so 5/9 gives 56. For 9, 10, 9 the remainder would be negative and 0
    // is expected, and for 5, 5, 5 no file exists at all, which must give 0 and not a division by
    // zero.
    const Case cases[] = {{0, 10, 0, 100}, {4, 10, 1, 56}, {9, 10, 9, 0}, {5, 5, 5, 0}, {1, 1, 1, 0}, {9, 10, 0, 10}};
    for (const Case &c : cases)
        EXPECT_EQ(progressPosition(c.i, c.n, c.m), c.expected) << c.i << "/" << c.n << " missing " << c.m;

    // Ten application files, the fourth missing: 56 before the fifth.
    appFiles_.clear();
    for (int i = 0; i < 10; ++i) {
        appFiles_.push_back(app() + "/file" + std::to_string(i));
        if (i != 3) writeFile(appFiles_.back(), "x");
    }
    // Without data rows the bar positions come from the ten application files, which keeps the
    // numbers below easy to follow.
    dataFiles_.clear();
    writeList();
    ASSERT_TRUE(check());
    auto f = form(remover_);
    ASSERT_TRUE(f->FormCreate());
    // Drops positions set while the form was created, so that index 0 is the first one of the
    // removal. RemoveInstalledFiles() is then called directly, without the question.
    view_.bars.clear();
    f->RemoveInstalledFiles();
    // 100 at the start, then one position before each file.
    ASSERT_GE(view_.bars.size(), 11u);
    EXPECT_EQ(view_.bars[0], 100);
    // Index 0 is the starting 100, so the position before the fifth file is at 1 + 4. By then the
    // fourth has been found absent, which is the 4, 10, 1 case above.
    EXPECT_EQ(view_.bars[1 + 4], 56);
    for (int b : view_.bars) {
        EXPECT_GE(b, 0);
        EXPECT_LE(b, 100);
    }
}

TEST_F(UninstallerTest, RowsThatAreNotTheInstallersToRemoveAreLeftAndReported) {
    const std::string outside = root() + "/outside";
    for (const char *f : {"listed.txt", "dotted.txt", "through-link.txt"}) writeFile(outside + "/" + f, "keep me");
    // A link inside the program folder that leads out of it: a path through it starts with the
    // program folder yet ends at a file elsewhere.
    fs::create_directory_symlink(outside, app() + "/linked");
    // Four ways a row can be wrong: a plain path outside, a path that climbs out with two dots,
    // one that leaves through the link, and a directory. The second and third begin with the
    // program folder, so comparing the start of the text would not catch them.
    const std::vector<std::string> odd = {outside + "/listed.txt", app() + "/../outside/dotted.txt",
                                          app() + "/linked/through-link.txt", data() + "/Data"};
    appFiles_.insert(appFiles_.end(), odd.begin(), odd.end());
    writeList();
    ASSERT_TRUE(check());
    FailingRemover failing;
    // One name from each folder, so that both the application and the database part of the log get
    // an entry.
    failing.failOn = {"Diagnostics", "SystemSettings.dbf"};
    auto f = form(failing);
    ASSERT_TRUE(f->FormCreate());
    ui_.answer(Button::Yes);
    f->btNextClick();

    // Reading the contents back proves more than existence: a deleted or emptied file would give
    // an empty string.
    for (const char *name : {"listed.txt", "dotted.txt", "through-link.txt"})
        EXPECT_EQ(readFile(outside + "/" + name), "keep me") << name;
    EXPECT_TRUE(fs::is_symlink(app() + "/linked"));
    EXPECT_TRUE(fs::is_directory(data() + "/Data"));
    // Must hold before index 3 is used. All four rows were added as application files, so the data
    // directory shows up in this result too, in the order of the list.
    ASSERT_EQ(f->appResult().skipped.size(), 4u);
    EXPECT_EQ(f->appResult().skipped[3].reason, "a directory");
    EXPECT_EQ(f->appResult().failed, std::vector<std::string>{app() + "/Diagnostics"});
    EXPECT_EQ(f->dataResult().failed, std::vector<std::string>{data() + "/Data/SET/SystemSettings.dbf"});

    // Read back from the run because the test cannot know the time in it beforehand; it appears in
    // the title and in the file name.
    const std::string stamp = f->run().LogStamp;
    // The sections come in a fixed order: application failures, database failures, rows left alone
    // with their reasons, then the note on shortcuts.
    const std::string expected =
        "TARLO Uninstall Log - " + stamp + "\n\n" +
        "The following TARLO application components could not be removed by the TARLO uninstaller, possibly because "
        "the files were in use; these files can be removed manually.\n\n\t" +
        app() + "/Diagnostics\n\n" +
        "The following TARLO database components could not be removed by the TARLO uninstaller, possibly because "
        "the files were in use; these files can be removed manually.\n\n\t" +
        data() + "/Data/SET/SystemSettings.dbf\n\n" +
        "The following entries of the TARLO installation list were not removed by the TARLO uninstaller, because "
        "they are not files installed in the TARLO application or database directories; they were left as they "
        "are.\n\n" +
        "\t" + odd[0] + " (outside the TARLO application and database directories)\n" + "\t" + odd[1] +
        " (outside the TARLO application and database directories)\n" + "\t" + odd[2] +
        " (outside the TARLO application and database directories)\n" + "\t" + odd[3] + " (a directory)\n\n" +
        "Desktop and program group shortcuts to TARLO on this workstation can be removed manually; where TARLO was "
        "installed to a network location, desktop and program group shortcuts can be removed manually on any other "
        "workstations used to access the network installation of TARLO.\n";
    ASSERT_EQ(f->logPath(), app() + "/TARLO Uninstall Log - " + stamp + ".txt");
    EXPECT_EQ(readFile(f->logPath()), expected);
    ASSERT_TRUE(f->memoVisible());
    std::string memo;
    // The memo holds lines without their endings; joined with newlines they must give the same
    // text as the saved file.
    for (const std::string &line : f->memoLines()) memo += line + "\n";
    EXPECT_EQ(memo, expected);
    EXPECT_EQ(f->doneText(),
              "The TARLO uninstaller has completed.  The following log messages were raised during uninstallation:");

    // Without a printer the box says so and where the log is.
    f->btPrintClick();
    EXPECT_EQ(printer_.printed, expected);
    EXPECT_EQ(ui_.lastMessage().text,
              "The TARLO Uninstall Log cannot be printed because there is no printer installed on your computer."
              "\r\rThe TARLO Uninstall Log has been saved to:\r    " +
                  f->logPath() + "\rand can be viewed in any text editor.");

    // The log on a PDF printer.
    offscreenApp();
    // QPrinter needs an application object, hence the offscreenApp() call just before. Writing to
    // PDF needs no installed printer, so the real printing code can run on a machine without one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = root() + "/log.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(printLogText("TARLO Uninstall Log - " + stamp, expected, printer));
    const std::string text = tarlo::test::pdfText(pdf);
    EXPECT_NE(text.find("TARLO Uninstall Log - " + stamp), std::string::npos) << text;
    // The name comes from the body of the log, so finding it shows that more than the title was
    // printed.
    EXPECT_NE(text.find("Diagnostics"), std::string::npos);
}

// ---- the shortened folder label

TEST(FormatFileNameLabel, DropsFoldersFromTheEndUntilItFits) {
    // Counts one unit per character, so the widths in the cases can be checked by hand.
    const auto chars = [](const std::string &s) { return static_cast<int>(s.size()); };
    struct Case {
        const char *path;
        int width;
        const char *expected;
    };
    // The full path is 19 characters, so 40 leaves it alone. At 18 the last folder before the name
    // gives way, leaving 17 characters; at 14 the next one goes too, leaving 13. At 5 even the
    // shortest form, 12 characters, is too wide but is returned all the same, and a name without
    // folders is never cut.
    const Case cases[] = {
        {"", 10, ""},
        {"/srv/tarlo/TARLOApp", 40, "/srv/tarlo/TARLOApp"},
        {"/srv/tarlo/TARLOApp", 18, "/srv/.../TARLOApp"},
        {"/srv/tarlo/TARLOApp", 14, "/.../TARLOApp"},
        {"/srv/tarlo/TARLOApp", 5, ".../TARLOApp"},
        {"TARLOApp", 2, "TARLOApp"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qt::FormatFileNameLabel(c.path, chars, c.width), c.expected) << c.path << " in " << c.width;
}

// ---- the window

void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "uninstaller", name); }

// Grabs the removal page while the files go.
class ShootingRemover : public FailingRemover {
public:
    // Called from within the removal, the one time the removal page can be caught. The picture and
    // the bar value are taken before the first file goes, and then every call behaves as in
    // FailingRemover.
    bool removeFile(const std::string &path, std::string &error) override {
        if (window && !shot) {
            shot = true;
            saveShot(*window, "uninstaller-page1-removing");
            barSeen = window->bar()->value();
        }
        return FailingRemover::removeFile(path, error);
    }
    // Not owned. The window takes the remover in its constructor, so this can be set only once the
    // window exists; while it is null no picture is taken.
    TfmUninstallerMainForm *window = nullptr;
    bool shot = false;
    // Starts at -1, which is not a bar position, so a value that was never read cannot pass for
    // one.
    int barSeen = -1;
};

TEST_F(UninstallerTest, WindowPages) {
    offscreenApp();
    writeList();
    ASSERT_TRUE(check());
    ShootingRemover remover;
    // One failure is enough to produce a log, which the last page and its print button need in
    // order to show.
    remover.failOn = {"Uninstall"};
    TfmUninstallerMainForm window(run_, ui_, remover);
    ASSERT_TRUE(window.created());
    remover.window = &window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "TARLO 2011 - Uninstaller");
    EXPECT_EQ(window.nextButton()->text(), "Uninstall");
    saveShot(window, "uninstaller-page0-welcome");
    ui_.answer(Button::Yes);
    // The whole removal runs inside this click, so the picture has been taken and the last page is
    // up when it returns.
    window.nextButton()->click();
    EXPECT_TRUE(remover.shot);
    // The bar was read ahead of the first removal, when it should still be full.
    EXPECT_EQ(remover.barSeen, 100);
    EXPECT_EQ(window.nextButton()->text(), "Close");
    EXPECT_FALSE(window.cancelButton()->isEnabled());
    EXPECT_TRUE(window.printButton()->isVisible());
    saveShot(window, "uninstaller-page2-log");
    window.nextButton()->click();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace tarlo::setup
