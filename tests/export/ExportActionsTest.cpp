// The main window's return actions in their frames: which return the LA export makes on the day
// the collection window opens, the anonymised export before it, and where the last LA archive is;
// the results-file actions before the key-stage export date, and the full AM7 export.
#include <gtest/gtest.h>

#include "core/actions/ActionRegistry.h"
#include "core/actions/StandardActions.h"
#include "export/formats/XmlExportActions.h"
#include "export/formats/XmlResultsExport.h"
#include "export/returns/ExportActions.h"
#include "tests/export/ExportFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::exports::test {
namespace {

using actions::ActionRegistry;
using ui::Button;

// The main window's actions over a demo tree, with a clock the test sets. The actions hold
// references into t, so t is declared before them and destroyed after them. submission is shared
// with the registered actions, which lets a test change its choice and read its counts after the
// constructor has finished.
struct Program {
    explicit Program(double now) : clockNow(now) {
        actions = std::make_unique<ActionRegistry>(t.ctx.audit, t.ui, actions::standardFrameServices(t.ctx, t.ui));
        actions::declareStandardActions(*actions);
        ExportWindows w;
        // Reads clockNow at each call, so a test can move the same program to another day after
        // the actions are registered.
        w.clock = [this] { return clockNow; };
        w.submission = submission;
        w.validate = [](std::string_view) { return true; };
        // The dialogs are replaced by fixed answers, false for the folder dialog and true for the
        // unverified targets, so that no window waits for a user.
        w.runExportDirDialog = [](ExportDirDlg &) { return false; };
        w.runUnverifiedTargetsDialog = [](const std::string &) { return true; };
        registerExportActions(*actions, t.ctx, t.ui, std::move(w));
    }
    ExportTree t;
    double clockNow;
    std::shared_ptr<RecordingSubmission> submission = std::make_shared<RecordingSubmission>();
    std::unique_ptr<ActionRegistry> actions;
};

// The authority's name in this text is the LaName the test sets. The text must match to the
// letter, as one test looks for it as a whole message and also checks that it is absent.
const std::string kDataTeamQuestion =
    "Is the Demoshire central Data Team collecting TARLO data this Summer on behalf of schools?\r\r    - we suggest "
    "you click 'No' only if you are certain that TARLO data is not being collected centrally this year.";

TEST(ExportActions, OnKsaraDateTheLaExportAsksWhoCollectsTheData) {
    Program p(core::dayNumber(2011, 5, 1, 9, 0));
    ASSERT_TRUE(p.t.started);
    p.t.ctx.installation.LaName = "Demoshire";
    p.submission->choice = SubmissionChoice::NoEmail;
    // Answers are used up in the order they are queued, so they must follow the order of the
    // questions. A further question in between would take the wrong answer.
    p.t.ui.answer(Button::Yes).answer(Button::No);  // exclusive use, then the Data Team
    EXPECT_EQ(p.actions->run("acExportForLea"), ActionRegistry::Outcome::Ran);
    const auto shown = p.t.messages();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1], kDataTeamQuestion);
    // No: the anonymised return alone.
    EXPECT_TRUE(fs::exists(p.t.outbox() + "/Tarlo_Data_2011_9991234.ZIP"));
    EXPECT_FALSE(fs::exists(p.t.outbox() + "/9991234_999LLLL_TARLODATA2011.ZIP"));
    // One row in the log confirms what the files show: a single export was made, not an LA archive
    // that was later removed.
    EXPECT_EQ(readTable(p.t.exportLog(), kPassword).size(), 1u);

    // The day before, no question: the LA archive.
    p.clockNow = core::dayNumber(2011, 4, 30, 9, 0);
    p.t.ui.answer(Button::Yes);
    EXPECT_EQ(p.actions->run("acExportForLea"), ActionRegistry::Outcome::Ran);
    // This works because messages() hands over just what was shown since it was last called; the
    // question from the first half would otherwise be found here.
    for (const std::string &m : p.t.messages()) EXPECT_NE(m, kDataTeamQuestion);
    EXPECT_TRUE(fs::exists(p.t.outbox() + "/9991234_999LLLL_TARLODATA2011.ZIP"));
}

TEST(ExportActions, BeforeKsaraDateTheAnonymisedExportOnlyExplains) {
    Program p(core::dayNumber(2011, 4, 30, 9, 0));
    ASSERT_TRUE(p.t.started);
    // A picture of the data folder before the action. Comparing it afterwards shows that the
    // explanation left no file behind and changed none.
    const auto before = shell::test::snapshot(p.t.tree.root());
    // Ended, not Ran: the action stopped at the explanation before it reached its own work.
    EXPECT_EQ(p.actions->run("acExportAnonymisedData"), ActionRegistry::Outcome::Ended);
    const auto shown = p.t.ui.messages();
    ASSERT_EQ(shown.size(), 1u);  // not even the exclusive-use question
    EXPECT_EQ(shown[0].text,
              "The purpose of this menu option is to allow the export of Summer 2011 assessment data, in an "
              "anonymised form, for submission to Quillon Ltd for inclusion in the analysis used to generate TARLO's "
              "comparative data.\r\rYou will be able to export anonymised assessment data for Summer 2011 for "
              "submission to Quillon Ltd for analysis from Sunday, 01 May 2011.");
    EXPECT_EQ(shown[0].helpContext, 4170);
    EXPECT_EQ(shell::test::snapshot(p.t.tree.root()), before);
    // The submission was not asked to look for a mail program, so the date is checked before any
    // preparation for sending.
    EXPECT_EQ(p.submission->lookups, 0);
}

TEST(ExportActions, SubmitExportForLeaPointsAtTheArchiveOrSaysItHasGone) {
    Program p(core::dayNumber(2011, 6, 15, 14, 30));
    ASSERT_TRUE(p.t.started);
    // Nothing logged: nothing shown.
    EXPECT_EQ(p.actions->run("acSubmitExportForLea"), ActionRegistry::Outcome::Ran);
    EXPECT_TRUE(p.t.messages().empty());

    p.submission->choice = SubmissionChoice::NoEmail;
    // Exclusive use, then Yes to the Data Team question, as 15 June lies after the collection
    // date. The second Yes is what leads to the LA archive and not the anonymised return alone.
    p.t.ui.answer(Button::Yes).answer(Button::Yes);
    ASSERT_EQ(p.actions->run("acExportForLea"), ActionRegistry::Outcome::Ran);
    const std::string la = p.t.outbox() + "/9991234_999LLLL_TARLODATA2011.ZIP";
    ASSERT_TRUE(fs::exists(la)) << ::testing::PrintToString(p.t.messages());
    // Called for its effect of emptying the list, so that the count of one below covers the next
    // action alone.
    p.t.messages();

    EXPECT_EQ(p.actions->run("acSubmitExportForLea"), ActionRegistry::Outcome::Ran);
    auto shown = p.t.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Instructions for submitting your export of TARLO data for transfer to LA", 0), 0u);
    EXPECT_NE(shown[0].find("Exported data file: '" + la + "'"), std::string::npos);

    // Moved away, as an automatic transfer moves it.
    fs::create_directories(p.t.tree.box.at("sent"));
    // The file goes, but its log row keeps the old path. The action therefore still names that
    // path and the logged time, 15/06/2011 14:30:00, which is the clock the program was built
    // with.
    fs::rename(la, p.t.tree.box.at("sent/archive.zip"));
    EXPECT_EQ(p.actions->run("acSubmitExportForLea"), ActionRegistry::Outcome::Ran);
    shown = p.t.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Creation of an export of TARLO data for transfer to your Local Authority has been "
                             "logged as follows:\r\r    Filename: " +
                                 la + "\r    Created on: 15/06/2011 14:30:00",
                             0),
              0u);
    EXPECT_NE(shown[0].find("cannot now be located"), std::string::npos);
}

// The actions are registered once, when the program is assembled; what an export writes with is read
// when it runs: reading the data folder again (the diagnostics window does) may since have given the
// program another archive password, and the LA archive is locked with that one.
TEST(ExportActions, TheLaArchiveIsLockedWithTheArchivePasswordTheProgramHasWhenItRuns) {
    Program p(core::dayNumber(2011, 4, 30, 9, 0));
    ASSERT_TRUE(p.t.started);
    const std::string since = "Read again since the start";
    // Set after the constructor has registered the actions. An action that had copied the password
    // at registration would lock the archive with the old one and fail both checks below.
    p.t.ctx.archivePassword = since;
    p.submission->choice = SubmissionChoice::NoEmail;
    p.t.ui.answer(Button::Yes);  // exclusive use
    ASSERT_EQ(p.actions->run("acExportForLea"), ActionRegistry::Outcome::Ran);
    const std::string la = p.t.outbox() + "/9991234_999LLLL_TARLODATA2011.ZIP";
    ASSERT_TRUE(fs::exists(la)) << ::testing::PrintToString(p.t.messages());
    int status = -1;
    // Tests the archive with the old password; 7z reports a wrong password by an exit code other
    // than 0. The quoting keeps spaces in the password or path from splitting the command.
    const std::string withTheFirst = core::test::run(
        "7z t -p" + core::test::shellQuoted(kArchivePassword) + " " + core::test::shellQuoted(la), &status);
    EXPECT_NE(status, 0) << "the password the program started with opens the archive:\n" << withTheFirst;
    // Unpacking with the new password shows that the archive itself is sound, so the failure above
    // comes from the password and not from a damaged file.
    const std::string folder = extractArchive(la, p.t.work("la-read-again"), since);
    EXPECT_FALSE(filesIn(folder).empty());
}

// The results-file actions with the program's frames; the report preview counted.
struct ResultsProgram {
    // The folders are arranged after the actions are registered, which works as long as the
    // actions read the context when they run. The two aspect files are copied from the source tree
    // into the program's folder, replacing any already there.
    explicit ResultsProgram(double now) : clockNow(now) {
        actions = std::make_unique<ActionRegistry>(t.ctx.audit, t.ui, actions::standardFrameServices(t.ctx, t.ui));
        actions::declareStandardActions(*actions);
        XmlExportWindows w;
        w.clock = [this] { return clockNow; };
        w.validate = [](std::string_view) { return true; };
        w.previewReport = [this] { ++previews; };
        w.runExportDirDialog = [](ExportDirDlg &) { return false; };
        registerXmlExportActions(*actions, t.ctx, t.ui, std::move(w));
        t.ctx.folders.AppDirectory = t.tree.app();
        for (const char *inc : {kTarloAspectsFile, kKsAspectsFile})
            fs::copy_file(std::string(TARLO_SOURCE_DIR) + "/data/am7/" + inc, t.tree.app() + "/" + inc,
                          fs::copy_options::overwrite_existing);
        // With the export folder empty, the AM7 test looks for its results file in the saved
        // reports folder, which is created here so that it can be written to.
        t.ctx.folders.ExportFolder.clear();
        fs::create_directories(t.ctx.folders.SavedReportsFolder);
    }
    ExportTree t;
    double clockNow;
    int previews = 0;
    std::unique_ptr<ActionRegistry> actions;
};

TEST(XmlExportActions, BeforeTheKeyStageExportDateTheEndOfKeyStageActionsOnlySaySo) {
    ResultsProgram p(core::dayNumber(2011, 5, 20, 9, 0));
    ASSERT_TRUE(p.t.started);
    // The clock stands at 20 May and the export date at 1 June, so both end of key stage actions
    // come too early. The message must name this date.
    p.t.ctx.settings.KsExportDate = dbf::Date::fromYmd(2011, 6, 1);
    p.t.ctx.years.RunningAsEarlierYear = false;
    for (const char *action : {"acExportAM7EoKS", "acExportCtf"}) {
        SCOPED_TRACE(action);
        // Drops the messages shown so far, so that the count below belongs to this action alone.
        p.t.messages();
        EXPECT_EQ(p.actions->run(action), ActionRegistry::Outcome::Ended);
        const std::vector<std::string> shown = p.t.messages();
        ASSERT_EQ(shown.size(), 1u) << "no exclusive-use question, no explanation";
        EXPECT_NE(shown[0].find("is disabled prior to 01 Jun 2011."), std::string::npos) << shown[0];
    }
    EXPECT_EQ(p.previews, 0);
    // The full AM7 export has no date: exclusive use, then the file.
    p.t.ui.answer(Button::Yes);
    // Runs on the same day and in the same program, so what held back the other two actions was
    // their date and not the set-up.
    EXPECT_EQ(p.actions->run("acExportAM7"), ActionRegistry::Outcome::Ran);
    EXPECT_EQ(p.t.messages().back().rfind("SIMS Assessment Manager 7 XML results file successfully created as:", 0), 0u);
    bool written = false;
    // The file name carries the clock's date and time: 20 May 2011 at 9:00 gives
    // 20-05-2011_09-00-00. Just the beginning is compared, which leaves the ending open.
    for (const std::string &f : filesIn(p.t.ctx.folders.SavedReportsFolder))
        written = written || f.rfind("RES_Tarlo_Data_2011_20-05-2011_09-00-00", 0) == 0;
    EXPECT_TRUE(written);
}

}  // namespace
}  // namespace tarlo::exports::test
