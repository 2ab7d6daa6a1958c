// The installer's logic without a display: start-up checks and the log, the pages and their
// rules, the folder checks, whole installations read back, failures rolled back, menu entries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "setup/uninstaller/Uninstaller.h"
#include "tests/setup/installer/InstallerFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::setup::test {
namespace {

using ui::Button;
using IMF = InstallerMainForm;

// Opens the table read-only and walks it from the first record to the end, giving one row of
// strings per record in the order of the requested fields. An empty table gives no rows.
std::vector<std::vector<std::string>> rowsOf(const std::string &path, const std::vector<std::string> &fields) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.readOnly = true;
    o.password = kPassword;
    // Callers compare rows by position, such as `til[0]`, so the records must come in the table's
    // own order and not in an index's.
    o.naturalOrder = true;
    // When no existing file is resolved for the path, the path goes to `open` as it was given.
    c.open(dbf::os::resolveExisting(path).value_or(path), o);
    std::vector<std::vector<std::string>> rows;
    for (c.first(); !c.eof(); c.next()) {
        std::vector<std::string> row;
        for (const std::string &f : fields) row.push_back(core::fieldText(c, f));
        rows.push_back(row);
    }
    return rows;
}

// The whole line must match, so a caller has to include a leading tab or the final full stop of
// the logged text.
bool logHas(const InstallerState &s, const std::string &line) {
    return std::find(s.InstallLog.begin(), s.InstallLog.end(), line) != s.InstallLog.end();
}

// Searches from the end because messages in the log may be followed by blank lines. A log that is
// empty or holds only blank lines gives an empty string.
std::string lastNonEmpty(const InstallerState &s) {
    for (auto it = s.InstallLog.rbegin(); it != s.InstallLog.rend(); ++it)
        if (!it->empty()) return *it;
    return {};
}

// ---- start-up and the log -----------------------------------------------------------------------

TEST(InstallerStart, PayloadFolderOf104CharactersRunsAnd105IsFatal) {
    for (const int length : {104, 105}) {
        InstallerRun run;
        // A folder whose path with its trailing "/" has `length` characters, holding the payload.
        std::string folder = run.scratch + "/";
        // One character is kept back for the trailing "/". With a scratch path of 30 characters,
        // `folder` already has 31, so a length of 104 adds 104 - 1 - 31 = 72 letters: 103
        // characters, and 104 with the slash. The subtraction is unsigned, so the scratch path
        // must be well below the limit.
        folder += std::string(length - 1 - folder.size(), 'p');
        fs::rename(run.env.installerFolder, folder);
        // The payload has just been moved, so the environment must name its new place before the
        // start-up checks look for it.
        run.env.installerFolder = folder;
        const bool started = StartInstaller(run.state, run.env, run.ui);
        EXPECT_EQ(started, length == 104) << length;
        // The flag is checked for both lengths, so the accepted folder must also leave it clear.
        EXPECT_EQ(run.state.FatalError, length == 105);
        if (length == 105) {
            EXPECT_TRUE(logHas(run.state, "Fatal error: TARLO installer cannot run from current location"));
            EXPECT_EQ(run.ui.lastMessage().kind, ui::MessageKind::Error);
            EXPECT_NE(run.ui.lastMessage().text.find("Tarlo2020Setup.run is being run is too long"), std::string::npos);
        }
    }
}

// Takes two inputs away and changes the case of a third name. Only the two removed files may be
// reported, in the same order in the message box and in the log.
TEST(InstallerStart, MissingInputsAreListedInOrderInTheLogAndTheBox) {
    InstallerRun run;
    // The files are removed in the opposite order to the one expected in the report, so the list
    // can't simply follow the removals.
    fs::remove(run.env.installerFolder + "/TARLOData.zip");
    fs::remove(run.env.installerFolder + "/AllAuths.dbf");
    // Names match without regard to case.
    fs::rename(run.env.installerFolder + "/AllSchools.dbf", run.env.installerFolder + "/ALLSCHOOLS.DBF");
    EXPECT_FALSE(StartInstaller(run.state, run.env, run.ui));
    EXPECT_EQ(run.ui.lastMessage().text,
              "The following files required by the TARLO installer cannot be found:\r\r     AllAuths.dbf\r     "
              "TARLOData.zip\r\rPlease run the TARLO setup executable, Tarlo2020Setup.run, again.");
    const auto &log = run.state.InstallLog;
    const auto at = std::find(log.begin(), log.end(), "\tAllAuths.dbf");
    ASSERT_NE(at, log.end());
    // The second file must stand directly after the first, with no line between them.
    EXPECT_EQ(*(at + 1), "\tTARLOData.zip");
    // Index 2, because the log begins with two empty lines. The same two lines are why the saved
    // file begins with two line feeds.
    EXPECT_EQ(run.state.InstallLog.at(2), "TARLO  INSTALL LOG, " + run.state.LogStamp);
    EXPECT_EQ(runEndOf(run.state), RunEnd::ExitDialog);
    // The log of a fatal start goes beside the package.
    const std::string path = SaveInstallLog(run.state, run.env, RunEnd::ExitDialog);
    EXPECT_EQ(path, run.scratch + "/TarloInstallLog " + run.state.LogStamp + ".txt");
    EXPECT_EQ(readFile(path).substr(0, 2), "\n\n");
    // The caption has two spaces where a run that has reached its year shows "TARLO 2026 installer
    // error", since this start failed before any page was shown.
    EXPECT_EQ(exitDialogText(run.state, path).caption, "TARLO  installer error");
}

TEST(InstallerStart, TheLogOpensWithTwelveLinesAndACancelOnPageZeroWritesNone) {
    InstallerRun run;
    ASSERT_TRUE(run.start());
    // The range is taken without a size check, so it relies on a successful start having written
    // at least twelve lines.
    const std::vector<std::string> opening(run.state.InstallLog.begin(), run.state.InstallLog.begin() + 12);
    EXPECT_EQ(opening, (std::vector<std::string>{
                           "", "", "TARLO  INSTALL LOG, " + run.state.LogStamp, "",
                           "Setup file name: Tarlo2020Setup.run", "Setup file location: " + canonicalForm(run.scratch),
                           "", "", "", "The following messages were generated during installation:", "", ""}));
    // The answer is queued before the click, because the question is asked and answered inside
    // `btCancelClick`.
    run.ui.answer(Button::Yes);
    run.form->btCancelClick();
    EXPECT_TRUE(run.view.closed);
    EXPECT_TRUE(run.state.CancelConfirmed);
    // The cancel comes before any page has been left, so the run ends with `Nothing`, and for that
    // value `SaveInstallLog` returns an empty path.
    EXPECT_EQ(runEndOf(run.state), RunEnd::Nothing);
    EXPECT_EQ(SaveInstallLog(run.state, run.env, RunEnd::Nothing), "");
}

// ---- the pages ------------------------------------------------------------------------------

TEST(InstallerPages, TheShownPagesFollowTheChoices) {
    // `pages` is the full sequence of page numbers shown, so a page that is skipped, repeated or
    // out of order fails the case.
    struct Case {
        const char *name, *code;
        Module module;
        SystemType type;
        std::vector<int> pages;
    };
    // School main leaves out page 7, LA main pages 4 and 6, and Vorn main pages 3, 4 and 6. A
    // school guest leaves out 6, 7 and 8 and goes from page 5 straight to the folders on page 9.
    const Case cases[] = {
        {"school main", "999", Module::School, SystemType::Main, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}},
        {"LA main", "999", Module::La, SystemType::Main, {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13}},
        {"Vorn main", "900", Module::Vorn, SystemType::Main, {0, 1, 2, 5, 7, 8, 9, 10, 11, 12, 13}},
        {"school guest", "999", Module::School, SystemType::Guest, {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13}},
    };
    for (const Case &c : cases) {
        InstallerRun run;
        // Choosing a guest system asks for confirmation. The Yes has to be queued before
        // `install`, which runs through all the pages in one call.
        if (c.type == SystemType::Guest) run.ui.answer(Button::Yes);
        run.install(c.code, c.module, "9991234", c.type);
        EXPECT_EQ(run.view.shown, c.pages) << c.name;
        EXPECT_TRUE(run.state.InstallationComplete) << c.name;
    }
}

// Walks the first pages by hand, where the other tests use the fixture's helpers, so that the
// state of the Next button can be checked after each entry.
TEST(InstallerPages, NoToClassroomChoosesMainAndNextNeedsAKnownCodeAndSchool) {
    InstallerRun run;
    ASSERT_TRUE(run.start());
    run.form->btNewInstallClick();
    run.form->chkInfoClick(true);
    run.form->btNextClick();
    ASSERT_EQ(run.form->page(), IMF::tsLaNum);
    // One code is too short and the other two have three characters but match no customer. Next
    // must stay disabled for each of them.
    for (const char *code : {"99", "123", "XYZ"}) {
        run.form->edLaNumChange(code);
        EXPECT_FALSE(run.form->nextEnabled()) << code;
    }
    // The code is typed in lower case and stored as "ISA", so the lookup works without regard to
    // the case typed.
    run.form->edLaNumChange("isa");
    EXPECT_EQ(run.form->choices().code, "ISA");
    EXPECT_EQ(run.form->choices().customerName, "Tarlo Independent Schools Association");
    EXPECT_TRUE(run.form->nextEnabled());
    run.form->btNextClick();
    EXPECT_EQ(run.form->laModuleCaption(),
              "Headquarters module - allows aggregation of data and analysis for multiple schools");
    run.form->InstallTypeRadiobuttonClick(Module::School);
    run.form->btNextClick();
    run.form->edSchoolNumChange("9991234");  // a school of another customer
    EXPECT_FALSE(run.form->nextEnabled());
    // This number belongs to the customer chosen above, so the school's name is filled in and Next
    // is enabled again.
    run.form->edSchoolNumChange("8881001");
    EXPECT_EQ(run.form->choices().schoolName, "Greyfriars House School");
    EXPECT_TRUE(run.form->nextEnabled());
    run.form->btNextClick();
    // Answering No doesn't leave the choice open: the system type becomes `Main`, and the log
    // records a main installation.
    run.ui.answer(Button::No);
    run.form->SystemTypeRadiobuttonClick(SystemType::Classroom);
    EXPECT_EQ(run.form->choices().systemType, SystemType::Main);
    // The message is the last but one entry, as one more entry follows it in the log.
    EXPECT_EQ(run.state.InstallLog.at(run.state.InstallLog.size() - 2), "Main installation selected");
    EXPECT_NE(run.ui.lastMessage().text.find("Are you sure you wish to create a CLASSROOM installation of TARLO?"),
              std::string::npos);
    // 2026 offers 2026 down to 2010.
    EXPECT_EQ(run.form->historicYears().front(), "2026");
    EXPECT_EQ(run.form->historicYears().back(), "2010");
    // Both ends count: 2026 - 2010 + 1 = 17.
    EXPECT_EQ(run.form->historicYears().size(), 17u);
}

// The chosen year and module must reach every text derived from them: the default folders, the
// import note, the launch caption and the summary.
TEST(InstallerPages, ModuleAndYearSetTheFoldersTheNoteAndTheSummary) {
    InstallerRun run;
    ASSERT_TRUE(run.start());
    // The LA module shows no school page, so the school number is left empty. `toFolders` stops on
    // the folders page with nothing yet checked.
    run.toFolders("998", Module::La, "", SystemType::Main, "2025");
    EXPECT_EQ(run.form->page(), IMF::tsDirs);
    EXPECT_EQ(run.state.AppParent, run.home + "/MervaneSystems/TARLO 2025 LA Module");
    // By default both parts share one parent, and are kept apart by the subfolders TARLOApp and
    // TARLOData.
    EXPECT_EQ(run.state.DataParent, run.state.AppParent);
    // The academic year in the note ends in the chosen year, so 2025 gives 2024/2025.
    EXPECT_EQ(run.form->yearNote(), "Note: the Local Authority module of TARLO 2025 can only import data returns for "
                                    "the academic year 2024/2025 submitted by schools.");
    EXPECT_TRUE(run.form->yearNoteVisible());
    EXPECT_EQ(run.form->launchCaption(), "Launch TARLO 2025 LA Module when 'Finish' button is clicked?");
    const auto summary = run.form->ShowSetupSummary();
    ASSERT_EQ(summary.size(), 6u);
    EXPECT_EQ(summary[0].second, "Local Authority module of TARLO 2025");
    EXPECT_EQ(summary[2].second, "998, Westmere Borough Council");
    // The summary shows the program folder itself, not the parent that the user chooses.
    EXPECT_EQ(summary[4].second, run.state.AppParent + "/TARLOApp");
}

TEST(InstallerPages, DocumentLinksOpenTheShippedPdfAndAFailureIsLogged) {
    InstallerRun run;
    ASSERT_TRUE(run.start());
    // No upgrade address is set in this run. The button appears when `upgradeUrl` is filled in
    // before the start, as a later test does.
    EXPECT_FALSE(run.form->upgradeVisible());
    // The argument picks the document: false opens the pre-installation information, true the
    // post-installation one.
    run.form->DocumentButtonClick(false);
    ASSERT_EQ(run.opener.opened.size(), 1u);
    EXPECT_EQ(run.opener.opened[0], run.env.installerFolder + "/TARLO pre-installation information.pdf");
    // The notice shown while the document opens must be gone again by the time the click returns.
    EXPECT_FALSE(run.ui.waitNoticeShowing());
    // From here the opener reports failure, so the user must get a message naming the document and
    // the log a line about it.
    run.opener.result = false;
    run.form->DocumentButtonClick(true);
    EXPECT_NE(run.ui.lastMessage().text.find("TARLO post-installation information.pdf"), std::string::npos);
    EXPECT_EQ(lastNonEmpty(run.state), "Unable to launch browser to view 'TARLO post-installation information.pdf'");
}

// ---- the folders page ----------------------------------------------------------------------------

TEST(InstallerFolders, LengthLimitsAndEmptiness) {
    InstallerRun run;
    ASSERT_TRUE(run.start());
    run.toFolders("999", Module::School, "9991234", SystemType::Main);
    // Application parent: 118 characters with its "/" pass, 119 fail.
    for (const int length : {118, 119}) {
        std::string parent = run.scratch + "/a";
        // Brings the path to `length` characters including a final "/". If `parent` has 32
        // characters, a length of 118 adds a "/" and 118 - 2 - 32 = 84 letters: 117 characters,
        // and 118 with the slash.
        parent += "/" + std::string(length - 2 - parent.size(), 'x');
        run.chooseFolder(parent);
        EXPECT_EQ(run.state.AppFolderChecked, length == 118) << length;
        EXPECT_EQ(run.state.FolderError, length == 119);
        if (length == 119) {
            EXPECT_NE(run.ui.lastMessage().text.find("exceeds TARLO's maximum application directory path length of "
                                                     "118 characters."),
                      std::string::npos);
            // A refused folder leaves the editor open, so one more click with a good path closes
            // it. Without this the next part would start with the application folder still being
            // edited.
            run.form->setEditorText(run.scratch + "/ok");
            run.form->btAppDirClick();
        }
    }
    // The data folder is measured as its canonical path: here through a symbolic link that is
    // shorter than the folder it names.
    const std::string longFolder = run.scratch + "/" + std::string(40, 'l');
    for (const int length : {88, 89}) {
        // TARLOData's canonical path: longFolder + "/" + d... + "/TARLOData".
        const std::string parent = longFolder + "/" + std::string(length - longFolder.size() - 11, 'd');
        fs::create_directories(parent);
        // The link keeps the typed path far below the limit: with a scratch path of 30 characters,
        // the link with "/TARLOData" has only 44. A check of the typed text would therefore accept
        // both lengths.
        const std::string link = run.scratch + "/s" + std::to_string(length);
        fs::create_directory_symlink(parent, link);
        // Confirms the arithmetic before the form is used. TARLOData doesn't exist yet, so
        // `canonicalForm` must resolve the link even when the last part of the path is missing.
        ASSERT_EQ(canonicalForm(link + "/TARLOData").size(), std::size_t(length));
        // The first click opens the editor and the second takes its text and checks the folder.
        run.form->btDataDirClick();
        run.form->setEditorText(link);
        run.form->btDataDirClick();
        EXPECT_EQ(run.state.DataFolderChecked, length == 88) << length;
        if (length == 89) {
            EXPECT_NE(run.ui.lastMessage().text.find("exceeds TARLO's maximum data directory path length of 88"),
                      std::string::npos);
            run.form->setEditorText(run.scratch + "/ok");
            run.form->btDataDirClick();
        }
    }
    // Only an empty TARLOApp is empty: a hidden folder in it is content.
    fs::create_directories(run.scratch + "/git/TARLOApp/.git");
    // The application folder was accepted above. Editing it again must clear that result when the
    // new folder is refused.
    run.form->btAppDirClick();
    run.form->setEditorText(run.scratch + "/git");
    run.form->btAppDirClick();
    EXPECT_FALSE(run.state.AppFolderChecked);
    // The first 34 characters are the heading and the carriage return that ends it.
    EXPECT_EQ(run.ui.lastMessage().text.substr(0, 34), "TARLO application directory error\r");
}

// Each case types one form of path into the data folder's editor and compares the stored parent: a
// tilde, a relative name, doubled and trailing slashes, and spaces around a path with "..".
TEST(InstallerFolders, TypedFoldersAreMadeAbsolute) {
    struct Case {
        std::string typed, expected;  // "HOME" and "SCRATCH" stand for the run's folders
    };
    // The relative path is taken from the home folder, not from the directory the test runs in. In
    // the last case `a` is never created by this test, yet "a/.." must still drop out.
    const Case cases[] = {
        {"~", "HOME"},
        {"~/tarlo/", "HOME/tarlo"},
        {"tarlo//here/", "HOME/tarlo/here"},
        {"  SCRATCH/a/../b/  ", "SCRATCH/b"},
    };
    for (const Case &c : cases) {
        InstallerRun run;
        ASSERT_TRUE(run.start());
        run.toFolders("999", Module::School, "9991234", SystemType::Main);
        run.form->btDataDirClick();
        // The table is built before any run exists, so the real folders are put in here. Only the
        // first occurrence of each placeholder is replaced, which is enough for these cases; a
        // tilde stays as typed.
        auto expand = [&](std::string s) {
            for (const auto &[name, folder] :
                 {std::pair<std::string, std::string>{"HOME", run.home}, {"SCRATCH", run.scratch}})
                if (const auto at = s.find(name); at != std::string::npos) s.replace(at, name.size(), folder);
            return s;
        };
        run.form->setEditorText(expand(c.typed));
        run.form->btDataDirClick();
        EXPECT_EQ(run.state.DataParent, expand(c.expected)) << c.typed;
        EXPECT_TRUE(run.state.DataFolderChecked) << c.typed;
    }
}

TEST(InstallerPages, UpgradeLicencePrintAndBackNavigation) {
    InstallerRun run;
    run.env.upgradeUrl = "https://example.org/upgrade";
    ASSERT_TRUE(run.start());
    EXPECT_TRUE(run.form->upgradeVisible());
    // When the browser can't be opened, the message must give the address so that the user can
    // type it in, and the form must stay on the first page.
    run.opener.result = false;
    run.form->btUpgradeClick();
    EXPECT_EQ(run.opener.opened, (std::vector<std::string>{"https://example.org/upgrade"}));
    EXPECT_NE(run.ui.lastMessage().text.find("address into your browser:\r\rhttps://example.org/upgrade"),
              std::string::npos);
    EXPECT_EQ(run.form->page(), IMF::tsFirst);
    run.toFolders("999", Module::School, "9991234", SystemType::Main);
    // Back follows the pages that this installation shows: from the folders to the history page
    // and then to `tsMis`, passing over the year page that a school doesn't have.
    run.form->btBackClick();
    EXPECT_EQ(run.form->page(), IMF::tsHist);
    run.form->btBackClick();
    EXPECT_EQ(run.form->page(), IMF::tsMis);
    // Three times Next leads over the history and folders pages to the licence. The last of them
    // passes only because the default folders are accepted.
    run.form->btNextClick();
    run.form->btNextClick();
    run.form->btNextClick();
    ASSERT_EQ(run.form->page(), IMF::tsLic);
    EXPECT_EQ(run.form->nextCaption(), "Next");
    // Next is disabled on arrival, so the licence has to be accepted before the user can go on.
    EXPECT_FALSE(run.form->nextEnabled());
    run.form->btLicencePrintClick();
    EXPECT_EQ(run.view.printed, (std::vector<std::string>{"TARLO 2026 Licence"}));
    EXPECT_TRUE(logHas(run.state, "TARLO 2026 licence printed"));
    // Clearing the box is logged too, even though it wasn't ticked before.
    run.form->chkLicenceClick(false);
    EXPECT_TRUE(logHas(run.state, "Acceptance of TARLO 2026 licence denied"));
}

// `IsDirectoryEmpty` may answer true only for a folder it could read. One that is locked or
// missing counts as not empty, so the installer won't take it for a free target.
TEST(InstallerFolders, AnUnreadableFolderIsNotEmpty) {
    const std::string scratch = scratchFolder("empty");
    fs::create_directories(scratch + "/locked");
    EXPECT_TRUE(IsDirectoryEmpty(scratch + "/locked"));
    ::chmod((scratch + "/locked").c_str(), 0);
    if (::access((scratch + "/locked").c_str(), R_OK) != 0)  // root reads it anyway
        EXPECT_FALSE(IsDirectoryEmpty(scratch + "/locked"));
    ::chmod((scratch + "/locked").c_str(), 0755);
    EXPECT_FALSE(IsDirectoryEmpty(scratch + "/missing"));
    // The mode had to be put back to 0755 first; without read permission an ordinary user couldn't
    // list the folder while removing it.
    fs::remove_all(scratch);
}

// The default folders carry the module and year in their names, so a change of year moves them.
// The earlier checks were made on other paths and must not count for the new ones.
TEST(InstallerFolders, AFolderMovedByALaterChoiceIsCheckedAgain) {
    InstallerRun run;
    ASSERT_TRUE(run.start());
    run.toFolders("999", Module::La, "", SystemType::Main, "2026");
    run.next();  // the default folders pass
    EXPECT_TRUE(run.state.AppFolderChecked && run.state.DataFolderChecked);
    // Three steps back from the licence page: to the folders, the history and then the year.
    run.form->btBackClick();
    run.form->btBackClick();
    run.form->btBackClick();
    ASSERT_EQ(run.form->page(), IMF::tsYear);
    run.form->cbSystemYearChange("2025");
    EXPECT_FALSE(run.state.AppFolderChecked);
    EXPECT_FALSE(run.state.DataFolderChecked);
}

// ---- whole installations ------------------------------------------------------

TEST(InstallerRunTest, SchoolMainInstallationWritesTheListTheIniAndTheSettings) {
    InstallerRun run;
    run.install("999", Module::School, "9991234", SystemType::Main);
    ASSERT_EQ(run.form->page(), IMF::tsDone);
    EXPECT_TRUE(run.state.ShortcutsCreated);
    const std::string app = run.app(), data = run.data();

    const auto til = rowsOf(app + "/Til.dbf", {"DATA_TYPE", "DATA_ITEM"});
    const Payload &p = Payload::get();
    // The list holds one AppDir and one DataDir row as well as a row for each file. With 3 program
    // files and 2 data files that is 7 rows, and DataDir stands at index 4.
    ASSERT_EQ(til.size(), 2 + p.appFiles.size() + p.dataFiles.size());
    // The rows store the parent as the user chose it, while the INI file below stores the data
    // folder in its canonical form.
    EXPECT_EQ(til[0], (std::vector<std::string>{"AppDir", run.state.AppParent + "/TARLOApp"}));
    for (std::size_t i = 0; i < p.appFiles.size(); ++i)
        EXPECT_EQ(til[1 + i], (std::vector<std::string>{"AppFile", run.state.AppParent + "/" + p.appFiles[i]}));
    // The index of the DataDir row: the AppDir row and all program files come before it.
    const std::size_t d = 1 + p.appFiles.size();
    EXPECT_EQ(til[d], (std::vector<std::string>{"DataDir", run.state.DataParent + "/TARLOData"}));
    for (std::size_t i = 0; i < p.dataFiles.size(); ++i) EXPECT_EQ(til[d + 1 + i][0], "DataFile");

    // The customer's data-returns address travels from the package's settings into TARLO.INI.
    EXPECT_EQ(readFile(app + "/TARLO.INI"), "[TARLO]\nData Directory=" + canonicalForm(data) +
                                                "\nData Returns Address=tarlo.returns@example.org\n");

    const std::vector<std::string> settingsFields = {"HQ_VERSION", "VORN",       "VORN_USER", "TEST_YEAR", "LEA",
                                                     "LEA_NUM",    "SCHEME_NUM", "HELP_LINE", "TARGETS1"};
    // The package's table is the source and the installed one the result. Reading the same fields
    // from both shows that the rest of the row is copied unchanged.
    const auto templ = rowsOf(run.env.installerFolder + "/AllSystemSettings.dbf", settingsFields);
    const auto settings = rowsOf(data + "/Data/SET/SystemSettings.dbf", settingsFields);
    // Only the chosen customer's row may be installed.
    ASSERT_EQ(settings.size(), 1u);
    auto expected = templ.front();  // 999's row, then the three fields the installer sets
    // The indexes follow `settingsFields`: 0 is HQ_VERSION, 1 is VORN and 3 is TEST_YEAR. Index 2,
    // VORN_USER, keeps the template's value. A change to that list has to be matched here.
    expected[0] = "False";
    expected[1] = "False";
    expected[3] = "2026";
    EXPECT_EQ(settings[0], expected);

    const auto site =
        rowsOf(data + "/Data/SET/SiteSettings.dbf", {"SCHOOL_NUM", "SCHL_TYPE", "MIS_SIMS", "MIS_CTF", "MIS_NONE",
                                                     "YROF1STUSE", "LOWHISTYR", "NEW_USER", "AUTOTGT2"});
    EXPECT_EQ(site, (std::vector<std::vector<std::string>>{
                        {"9991234", "Special school", "True", "False", "False", "2026", "2020", "True", "True"}}));
    const auto local = rowsOf(data + "/Data/SET/LocalSettings.dbf", {"SYS_TYPE", "LOW_PCTL", "OLD_SCHNUM"});
    EXPECT_EQ(local, (std::vector<std::vector<std::string>>{{"MAIN", "-5", "1"}}));
    // PDataOld.dbf must equal PData1.dbf byte for byte.
    EXPECT_EQ(readFile(data + "/Data/LKP/PDataOld.dbf"), readFile(data + "/Data/LKP/PData1.dbf"));
    const auto schools = rowsOf(data + "/Data/LKP/Schools.dbf", {"SCHOOL_NUM"});
    // The installed school list is cut down to customer 999, so its size is compared with that
    // customer's schools and not with the whole table.
    EXPECT_EQ(schools.size(), run.tables.schoolsOf("999").size());

    // Programs 0755; data files and folders as the umask leaves them.
    struct stat st {};
    ::stat((app + "/Tarlo").c_str(), &st);
    // The mask 07777 takes in the setuid, setgid and sticky bits, so none of these may be set
    // either.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // `umask` returns the old mask only while setting a new one, so it is set to 0 and put back at
    // once. Any file created in between would get the wrong mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::stat((data + "/Data/SET/SiteSettings.dbf").c_str(), &st);
    // With the common mask 022 this expects 0644 for the file, and 0755 for the folder below.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    ::stat((data + "/Data/SET").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0777u & ~mask);

    // The log lies in TARLOApp; nothing is shown.
    EXPECT_EQ(runEndOf(run.state), RunEnd::LogInProgramFolder);
    const std::string log = SaveInstallLog(run.state, run.env, RunEnd::LogInProgramFolder);
    EXPECT_EQ(log, app + "/TarloInstallLog " + run.state.LogStamp + ".txt");
    // The line feeds on both sides make sure that the text is a whole line of the log.
    EXPECT_NE(readFile(log).find("\nSchools successfully created\n"), std::string::npos);
    // Finish starts the program when asked to.
    run.form->chkLaunchTarloClick(true);
    // On the last page Next acts as Finish: it starts the program if asked to, and closes the
    // window.
    run.form->btNextClick();
    EXPECT_EQ(run.view.started, (std::vector<std::string>{app + "/Tarlo"}));
    EXPECT_TRUE(run.view.closed);
}

// Ties the two programs together: the file list and INI file written by the installer must be
// readable by the uninstaller's own check. A change to either format on one side alone fails here.
TEST(InstallerRunTest, TheUninstallerAcceptsTheInstallationItMade) {
    InstallerRun run;
    run.install("998", Module::La, "", SystemType::Main, "2026");
    ASSERT_TRUE(run.state.InstallationComplete);
    UninstallRun listed;
    tarlo::test::ScriptedUserInterface ui;
    // On a refusal the uninstaller's own message is added to the test output, but only if one was
    // shown.
    ASSERT_TRUE(CheckInstallation(listed, run.app(), ui)) << (ui.asked().empty() ? "" : ui.lastMessage().text);
    EXPECT_EQ(listed.AppFiles.size(), Payload::get().appFiles.size());
    EXPECT_EQ(listed.DataFiles.size(), Payload::get().dataFiles.size());
    // The uninstaller reads the data folder from the INI file, so it gets the canonical path.
    EXPECT_EQ(listed.IniDataDir, canonicalForm(run.data()));
}

TEST(InstallerRunTest, UnderAGroupsSharedFolderDataIsGroupWritable) {
    InstallerRun run;
    // Mode 02775 is group-writable with the setgid bit, by which new entries take the folder's
    // group.
    const std::string shared = run.scratch + "/shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 02775);
    ASSERT_TRUE(run.start());
    run.toFolders("999", Module::School, "9991234", SystemType::Main);
    run.form->btDataDirClick();
    run.form->setEditorText(shared);
    run.form->btDataDirClick();
    run.finish();
    ASSERT_TRUE(run.state.InstallationComplete);
    struct stat st {};
    ::stat((run.data() + "/Data/SET/SiteSettings.dbf").c_str(), &st);
    // No umask appears in the expected value, unlike the plain installation above. The group keeps
    // its write permission, and the folder below also keeps the setgid bit, so that other members
    // can work with the data.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    ::stat((run.data() + "/Data/SET").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 02775u);
}

// A group's installation covers several authorities. The list in `LaNumbers`, the authorities
// table and the schools table must all follow the same order: 999, 998, 997.
TEST(InstallerRunTest, VornGroupGetsItsLasAndTheirSchools) {
    InstallerRun run;
    run.install("900", Module::Vorn, "", SystemType::Main, "2026");
    ASSERT_TRUE(run.state.InstallationComplete);
    EXPECT_EQ(run.state.ProgressStep, 11);
    EXPECT_EQ(run.state.LaNumbers, (std::vector<std::string>{"999", "998", "997"}));
    // Each authority's row also carries the number of the group it belongs to.
    const auto auths = rowsOf(run.data() + "/Data/LKP/Auths.dbf", {"VORN_ID", "LEA_NUM"});
    EXPECT_EQ(auths, (std::vector<std::vector<std::string>>{{"900", "999"}, {"900", "998"}, {"900", "997"}}));
    // The schools are expected authority by authority, so both the order of the authorities and
    // the order within each one are checked.
    std::vector<std::vector<std::string>> expected;
    for (const char *la : {"999", "998", "997"})
        for (const SchoolRecord &s : run.tables.schoolsOf(la)) expected.push_back({s.number});
    EXPECT_EQ(rowsOf(run.data() + "/Data/LKP/Schools.dbf", {"SCHOOL_NUM"}), expected);
    const auto settings = rowsOf(run.data() + "/Data/SET/SystemSettings.dbf", {"HQ_VERSION", "VORN", "LEA_NUM"});
    // Both flags are set here, and LEA_NUM holds the group's own number, not that of one of its
    // authorities.
    EXPECT_EQ(settings, (std::vector<std::vector<std::string>>{{"True", "True", "900"}}));
    const auto site = rowsOf(run.data() + "/Data/SET/SiteSettings.dbf", {"SCHOOL_NUM", "MIS_SIMS", "LOWHISTYR"});
    EXPECT_EQ(site, (std::vector<std::vector<std::string>>{{"", "False", "2020"}}));
    // The menu folder and the entry both carry the year and module. A school's main installation
    // uses plain "tarlo" for both.
    EXPECT_TRUE(fs::exists(run.env.applicationsFolder + "/tarlo-2026-vorn-module/tarlo-2026-vorn-module.desktop"));
}

// ---- failures and the roll-back ----------------------------------------------------------------

void replaceInZip(const std::string &zip, const std::string &entry) {
    // A copy of the archive with one more entry of this name.
    const std::string command = std::string(TARLO_SYSTEM_PYTHON) +
                                " -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'a'); "
                                "z.writestr(sys.argv[2], 'x'); z.close()\" '" +
                                zip + "' '" + entry + "'";
    // The archive and entry names stand in single quotes for the shell, so neither may contain
    // one. A failed assertion ends only this helper; the test that called it runs on and is marked
    // as failed.
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Each case damages a new run's package in one way before the installation. The start-up check
// still finds every file, so the failure comes during the installation and the roll-back has
// something to undo.
TEST(InstallerFailures, EachFailureIsReportedAndRolledBack) {
    struct Case {
        const char *name;
        std::function<void(InstallerRun &)> spoil;
        std::string boxStart;
    };
    // Entries that would land outside the top folder make the whole archive invalid.
    // "TARLOApp/Tarlo/inside" has an allowed path but needs a folder where the archive already has
    // the file Tarlo, so it fails as an unpacking error with a different message.
    const std::vector<Case> cases = {
        {"corrupt data archive",
         [](InstallerRun &r) { writeFile(r.env.installerFolder + "/TARLOData.zip", "not a zip"); },
         "FATAL ERROR: invalid archive file TARLOData.zip"},
        {"entry above the folder",
         [](InstallerRun &r) { replaceInZip(r.env.installerFolder + "/TARLOData.zip", "TARLOData/../x"); },
         "FATAL ERROR: invalid archive file TARLOData.zip"},
        {"absolute entry", [](InstallerRun &r) { replaceInZip(r.env.installerFolder + "/TARLOData.zip", "/tmp/x"); },
         "FATAL ERROR: invalid archive file TARLOData.zip"},
        {"entry outside the top folder",
         [](InstallerRun &r) { replaceInZip(r.env.installerFolder + "/TARLOApp.zip", "Other/x"); },
         "FATAL ERROR: invalid archive file TARLOApp.zip"},
        {"a file that cannot be written",
         [](InstallerRun &r) { replaceInZip(r.env.installerFolder + "/TARLOApp.zip", "TARLOApp/Tarlo/inside"); },
         "Unable to unpack file: TARLOApp.zip"},
        {"other version", [](InstallerRun &r) { r.env.versionMinor = 5; },
         "Invalid version information read from TARLO executable"},
        {"scoring scheme 6",
         [](InstallerRun &r) {
             dbf::Cursor c;
             dbf::CursorOptions o;
             o.mode = dbf::OpenMode::Exclusive;
             o.password = kPassword;
             c.open(r.env.installerFolder + "/AllSystemSettings.dbf", o);
             // Every row is changed, so the installation meets the value whichever customer it
             // picks.
             for (c.first(); !c.eof(); c.next()) {
                 c.edit();
                 c.setField("SCHEME_NUM", dbf::Value::number(6));
                 c.post();
             }
         },
         "Invalid scoring scheme value found in SystemSettings"},
    };
    for (const Case &c : cases) {
        InstallerRun run;
        c.spoil(run);
        run.install("999", Module::School, "9991234", SystemType::Main);
        EXPECT_TRUE(run.state.FatalError) << c.name;
        EXPECT_TRUE(run.view.closed) << c.name;
        bool shown = false;
        // `rfind` with position 0 succeeds only where the text begins with `boxStart`. All
        // messages are searched, because others may be shown before or after the expected one.
        for (const ui::Message &m : run.ui.messages()) shown = shown || m.text.rfind(c.boxStart, 0) == 0;
        EXPECT_TRUE(shown) << c.name;
        EXPECT_FALSE(fs::exists(run.app())) << c.name;
        EXPECT_FALSE(fs::exists(run.data())) << c.name;
        // Both folders must be in the trash in every case, even when it was the other folder's
        // archive that failed. The roll-back moves them away whole and doesn't stop at the part
        // that broke.
        EXPECT_TRUE(fs::exists(run.home + "/trash/TARLOApp")) << c.name;
        EXPECT_TRUE(fs::exists(run.home + "/trash/TARLOData")) << c.name;
        EXPECT_EQ(lastNonEmpty(run.state), "Roll back of failed TARLO installation completed without error.") << c.name;
        EXPECT_EQ(exitDialogText(run.state, "log").caption, "TARLO 2026 installer error") << c.name;
    }
}

// The folder passes its check on the folders page and is changed before the installation begins.
// It must be checked again, and a refusal must leave the foreign file where it is.
TEST(InstallerFailures, AFolderWrittenToAfterItsCheckStopsTheInstallation) {
    InstallerRun run;
    run.trashWorks = false;
    ASSERT_TRUE(run.start());
    run.toFolders("999", Module::School, "9991234", SystemType::Main);
    run.chooseFolder(run.scratch + "/inst");
    run.next();
    // Someone else's file in the application folder after the check stays.
    writeFile(run.app() + "/foreign.txt", "mine");
    run.form->chkLicenceClick(true);
    run.next();
    // The first Next leaves the licence page; this second one sets off the installation, and with
    // it the new check.
    run.next();
    EXPECT_TRUE(run.state.FatalError);
    EXPECT_TRUE(run.ui.messages().size() >= 1);
    // The first message must be the one about the changed folder, so no unpacking error may come
    // before it.
    EXPECT_EQ(run.ui.messages().front().text.substr(0, 34), "Installation folder changed\r\rThe f");
    // The recheck refused before anything was unpacked; the foreign file and its folder stay.
    EXPECT_TRUE(fs::exists(run.app() + "/foreign.txt"));
    EXPECT_FALSE(fs::exists(run.data()));
}

TEST(InstallerFailures, WithoutATrashAForeignFileSurvivesTheRollBack) {
    InstallerRun run;
    // Without a trash the folder can't be moved away whole, so the roll-back has to tell the
    // installer's own files from others.
    run.trashWorks = false;
    run.env.versionMinor = 5;
    // The version gate fails after TARLOApp was unpacked: a file another program put there meanwhile
    // is not the installer's to delete.
    run.view.statuses.clear();
    ASSERT_TRUE(run.start());
    run.toFolders("999", Module::School, "9991234", SystemType::Main);
    run.chooseFolder(run.scratch + "/inst");
    run.next();
    run.form->chkLicenceClick(true);
    run.next();
    // The hook must be set before the last Next, since the installation, its failure and the
    // roll-back all run inside that one call. It fires with the first message, after the unpacking
    // and before the roll-back, so the foreign file isn't on the installer's list.
    run.ui.onNextMessage([&](const ui::Message &) { writeFile(run.app() + "/foreign.txt", "mine"); });
    run.next();
    EXPECT_TRUE(fs::exists(run.app() + "/foreign.txt"));
    EXPECT_FALSE(fs::exists(run.app() + "/Tarlo"));
    EXPECT_FALSE(fs::exists(run.app() + "/Til.dbf"));
    EXPECT_FALSE(fs::exists(run.data()));
    // A foreign file left behind, and the folder kept for it, don't count as an error of the
    // roll-back.
    EXPECT_EQ(lastNonEmpty(run.state), "Roll back of failed TARLO installation completed without error.");
}

// ---- menu entries -----------------------------------------------------------------------

TEST(InstallerShortcuts, EntriesPassTheValidatorAndNameTheProgramFolder) {
    InstallerRun run;
    run.install("999", Module::School, "9991234", SystemType::Main);
    ASSERT_TRUE(run.state.ShortcutsCreated);
    const std::string group = run.env.applicationsFolder + "/tarlo";
    const std::vector<std::string> entries = {group + "/tarlo.desktop", group + "/diagnostics.desktop",
                                              group + "/uninstall.desktop", run.home + "/Desktop/tarlo.desktop"};
    // The validator is an outside program and must be installed: if the shell can't find it, the
    // status isn't 0 and the check fails.
    for (const std::string &e : entries) {
        ASSERT_TRUE(fs::exists(e)) << e;
        const int status = std::system(("desktop-file-validate '" + e + "' > /dev/null 2>&1").c_str());
        EXPECT_EQ(status, 0) << e;
    }
    const std::string text = readFile(group + "/diagnostics.desktop");
    EXPECT_NE(text.find("\nName=Diagnostics\n"), std::string::npos);
    // The program's path is quoted in Exec because default folders can contain spaces, as in
    // "TARLO 2025 LA Module". The Path key takes the folder without quotes.
    EXPECT_NE(text.find("\nExec=\"" + run.app() + "/Diagnostics\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nPath=" + run.app() + "\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(run.env.directoriesFolder + "/tarlo.directory"));
    // The menu file gathers its entries by this category, so its name must stay in step with the
    // one used for the group.
    EXPECT_NE(readFile(run.env.menusFolder + "/tarlo.menu").find("<Category>X-Tarlo-tarlo</Category>"),
              std::string::npos);
    EXPECT_TRUE(logHas(run.state, "TARLO program group successfully created"));
    EXPECT_TRUE(logHas(run.state, "Desktop shortcut to " + run.app() + "/Tarlo successfully created"));
}

TEST(InstallerShortcuts, AnUnwritableMenuFolderIsAWarningAndTheLogGoesBesideThePackage) {
    InstallerRun run;
    // Only the menu folder is refused. The installation must still complete, with a warning and
    // without its program group.
    run.deniedFolders = {run.env.applicationsFolder};
    run.install("999", Module::School, "9991234", SystemType::Main);
    EXPECT_TRUE(run.state.InstallationComplete);
    EXPECT_FALSE(run.state.ShortcutsCreated);
    EXPECT_TRUE(run.state.WarningRaised);
    EXPECT_TRUE(logHas(run.state, "WARNING: cannot get access token to create TARLO program group."));
    EXPECT_EQ(run.ui.messages().front().kind, ui::MessageKind::Warning);
    // The desktop link is still made.
    EXPECT_TRUE(fs::exists(run.home + "/Desktop/tarlo.desktop"));
    EXPECT_EQ(runEndOf(run.state), RunEnd::ExitDialog);
    const std::string log = SaveInstallLog(run.state, run.env, RunEnd::ExitDialog);
    // The exit dialog goes with a log beside the package, although the program folder exists in
    // this run.
    EXPECT_EQ(fs::path(log).parent_path().string(), run.scratch);
    const ExitDialogText d = exitDialogText(run.state, log);
    // The caption says "information" and not "error", because a warning alone doesn't make the run
    // a failure.
    EXPECT_EQ(d.caption, "TARLO 2026 installer information");
    EXPECT_EQ(d.icon, ExitDialogText::Icon::Information);
    // A package folder that cannot be written to: the log goes to the home folder.
    run.deniedFolders.push_back(canonicalForm(run.scratch));
    EXPECT_EQ(fs::path(SaveInstallLog(run.state, run.env, RunEnd::ExitDialog)).parent_path().string(), run.home);
}

}  // namespace
}  // namespace tarlo::setup::test

namespace tarlo::setup::test {
namespace {

// Reads the shared package with the system's unzip rather than the installer's own reader, so a
// mistake common to writing and reading the archives can't hide.
TEST(InstallerPackage, ThePackagesArchivesReadBackWithUnzip) {
    const Payload &p = Payload::get();
    for (const char *zip : {"/TARLOApp.zip", "/TARLOData.zip"})
        EXPECT_EQ(std::system(("unzip -tq '" + p.folder + zip + "' > /dev/null").c_str()), 0) << zip;
    // The programs keep their mode.
    EXPECT_EQ(
        std::system(("unzip -Z '" + p.folder + "/TARLOApp.zip' | grep -q '^-rwxr-xr-x .* TARLOApp/Tarlo$'").c_str()),
        0);
    // The status of a pipeline is that of its last command, so 0 means that grep found the entry
    // in the listing.
    EXPECT_EQ(
        std::system(("unzip -Z '" + p.folder + "/TARLOData.zip' | grep -q ' TARLOData/Data/LKP/PData1.dbf$'").c_str()),
        0);
}

}  // namespace
}  // namespace tarlo::setup::test
