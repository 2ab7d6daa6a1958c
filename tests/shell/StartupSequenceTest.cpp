// The main window's creation on real data trees: what a first and a second start leave behind,
// and every way start-up is refused: one message, no login, no table written.
#include <gtest/gtest.h>

#include "core/lock/PresenceLock.h"
#include "core/lock/SystemLock.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "shell/startup/MainFormStartup.h"
#include "shell/startup/WorkingArea.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using ::tarlo::test::Asked;
using ::tarlo::test::ScriptedUserInterface;

// One start of the program on a tree. The context, the scripted user interface and the start-up
// object live and end together, so leaving a block that holds a Start stands for the program's
// end, and a second Start on the same tree stands for the next run.
struct Start {
    explicit Start(const StartupTree &tree) : ctx(tree.app()), startup(ctx, ui, tree.startupOptions()) {}
    bool run() { return startup.FormCreate(); }

    // The order of these members matters: they are built from top to bottom, and startup takes
    // both ctx and ui in its constructor. Placed above them, it would be handed objects that do
    // not exist yet.
    core::AppContext ctx;
    ScriptedUserInterface ui;
    MainFormStartup startup;
};

// Makes two starts on one tree. The first adds the computer's row and raises the counter; the
// second must come back with the same number and leave both as they are.
TEST(StartupSequence, FirstStartCopiesWorkingTablesAndRegistersTheComputerOnce) {
    StartupTree tree;
    const std::string computers = tree.data("Data/AUD/Computers.dbf");
    // NEXT_COMP holds the last number given out, not the next free one: with 7 stored, the first
    // start takes 8 and the counter then reads 8. It is read here because the start changes it.
    const int nextComp = std::stoi(column(tree.data("Data/SET/Counter.dbf"), "NEXT_COMP").at(0));
    const std::size_t rowsBefore = column(computers, "COMP_ID").size();

    int firstId = 0;
    std::map<std::string, std::string> afterStart;
    {
        Start first(tree);
        // The message text explains a failed start. The check for an empty list is needed because
        // a start can fail without a message, and then there is no last one to print.
        ASSERT_TRUE(first.run()) << (first.ui.messages().empty() ? "" : first.ui.lastMessage().text);
        EXPECT_TRUE(first.ui.messages().empty());
        EXPECT_EQ(first.ctx.folders.TempFolder, tree.tempFolder());
        // The mask keeps just the nine read, write and execute bits. They must come to 0700, so
        // that other users of the machine cannot enter the folder with the working copies.
        EXPECT_EQ(fs::status(tree.tempFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
        for (std::string_view name : kWorkingTableFiles)
            EXPECT_EQ(readBytes(tree.tempFolder() + "/" + std::string(name)),
                      readBytes(tree.data("Data/TMP/" + std::string(name))))
                << name;
        // The temporary data module must work on the user's own copies, not on the shared
        // originals in Data/TMP. The path it keeps ends in a slash.
        EXPECT_EQ(first.ctx.dmTemporary.databasePath(), tree.tempFolder() + "/");
        firstId = first.ctx.computer.ComputerId;
        EXPECT_EQ(firstId, nextComp + 1);
        EXPECT_EQ(first.ctx.computer.ComputerName, kHostName);
        // Taken while the first start is still alive. The same comparison after the block then
        // covers what the destructors do.
        afterStart = snapshot(tree.root());
    }
    EXPECT_TRUE(snapshot(tree.root()) == afterStart) << "the program's end writes no table";
    // One row more, and the checks on the last row below rely on the new row being appended at the
    // end.
    EXPECT_EQ(column(computers, "COMP_ID").size(), rowsBefore + 1);
    EXPECT_EQ(column(computers, "COMP_ID").back(), std::to_string(nextComp + 1));
    EXPECT_EQ(column(computers, "MACHINE_ID").back(), kMachineId);
    EXPECT_EQ(column(computers, "COMPUTER").back(), kHostName);
    EXPECT_EQ(column(tree.data("Data/SET/Counter.dbf"), "NEXT_COMP").at(0), std::to_string(nextComp + 1));

    // The first start has ended, but its row is in the table. An unchanged row count and counter
    // show that the known computer was recognised and not registered again.
    Start second(tree);
    ASSERT_TRUE(second.run());
    EXPECT_EQ(second.ctx.computer.ComputerId, firstId);
    EXPECT_EQ(column(computers, "COMP_ID").size(), rowsBefore + 1);
    EXPECT_EQ(column(tree.data("Data/SET/Counter.dbf"), "NEXT_COMP").at(0), std::to_string(nextComp + 1));
}

// Checks a sample of the values that start-up leaves in the context, from settings and lookups to
// the audit lists, against what the demo tree holds.
TEST(StartupSequence, LoadsWhatTheOtherPartsRead) {
    StartupTree tree;
    Start start(tree);
    ASSERT_TRUE(start.run());
    const core::AppContext &ctx = start.ctx;
    EXPECT_EQ(ctx.years.EffectiveYear, 2011);
    EXPECT_EQ(ctx.installation.SchoolNumber, "9991234");
    EXPECT_FALSE(ctx.installation.SchoolName.empty());
    EXPECT_TRUE(ctx.settings.FirstActivationPending);
    EXPECT_EQ(ctx.analysis.BasisNeedSetting, 1);
    // Position 0 is taken by the undefined method. The order of this list matters: a METHOD_ID
    // that does not fit its position refuses the start, as the BrokenMethodOrder case shows.
    EXPECT_EQ(ctx.audit.AuditMethodList.at(0), "AUD_Undefined");
    // The two lists are parallel, with one flag for each method, so a difference in length would
    // pair methods with the wrong flags.
    EXPECT_EQ(ctx.audit.AuditMethodList.size(), ctx.audit.MethodNeedsFlags.size());
    EXPECT_EQ(ctx.audit.NeedFieldNames, (core::StringList{"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"}));
    EXPECT_EQ(ctx.aspects.AspectResultFields.size(), 26u);
    EXPECT_EQ(ctx.lookups.MflLanguageCodes.size(), 35u);
    EXPECT_FALSE(ctx.audit.ComputerNameList.empty());
    EXPECT_EQ(ctx.years.productYearTitle(), "TARLO 2011");
    // The running version is recorded for the next start's housekeeping.
    EXPECT_EQ(column(tree.data("Data/SET/LocalSettings.dbf"), "LAST_VER").at(0), "2.6.0.0");
}

// The program's own start-up binds the pupil data module's handlers and the audit trail: an edit
// of a result posted through taMinus0 leaves its History row, and a refused post leaves none.
TEST(StartupSequence, EditsPostedAfterStartUpAreAudited) {
    StartupTree tree;
    Start start(tree);
    ASSERT_TRUE(start.run());
    // An ASSERT and not an EXPECT, because the pointer is dereferenced further down for the
    // editing scope.
    ASSERT_NE(start.startup.pupilDataHandlers(), nullptr);
    core::AppContext &ctx = start.ctx;
    const std::string history = tree.data("Data/AUD/History_2011.dbf");
    // The tests compare with this count and not with zero, so they hold whatever rows the tree's
    // History table starts with.
    const std::size_t rowsBefore = column(history, "PUPIL_ID").size();

    // Names the method under which the edits are audited. The scope has to be alive when post
    // runs, since the METHOD_ID of the History row is taken from it.
    core::AuditMethodScope method(ctx.audit, core::auditMethodId(ctx.audit, "AUD_ManualEdit"));
    core::TableComponent &year = ctx.dmPupilData.taMinus0;
    year.open();
    ASSERT_TRUE(year.first());
    const double pupil = year.field("PUPIL_ID").asNumber();
    const int oldCode = static_cast<int>(year.field("READING").asNumber());
    // Picks a code that is sure to differ from the stored one: 12 becomes 13, and any other code,
    // such as 7, becomes 12. Posting the same value would be no change and so nothing to audit.
    const int newCode = oldCode == 12 ? 13 : 12;
    year.edit();
    year.setField("READING", number(newCode));
    year.post();
    year.close();

    const std::vector<std::string> ids = column(history, "PUPIL_ID");
    ASSERT_EQ(ids.size(), rowsBefore + 1) << "one History row for the one changed result";
    // The number was read as a double. Without the cast std::to_string would add decimals, such as
    // 123.000000, and never match the text of the column.
    EXPECT_EQ(ids.back(), std::to_string(static_cast<long long>(pupil)));
    EXPECT_EQ(column(history, "SUBJECT").back(), "READING");
    EXPECT_EQ(column(history, "OLD_VALUE").back(), std::to_string(oldCode));
    EXPECT_EQ(column(history, "NEW_VALUE").back(), std::to_string(newCode));
    EXPECT_EQ(column(history, "METHOD_ID").back(), std::to_string(core::auditMethodId(ctx.audit, "AUD_ManualEdit")));
    EXPECT_EQ(column(history, "COMP_ID").back(), std::to_string(ctx.computer.ComputerId));

    // The per-pupil window's checks are live too: a record without provision is refused with
    // its message and writes nothing.
    core::PupilDataHandlers::EditingScope window(*start.startup.pupilDataHandlers(),
                                                 {.window = core::EditingWindow::PupilWindow});
    year.open();
    year.first();
    year.edit();
    year.setField("PROVISION", text(""));
    // This puts back the first code, which is again a changed result, since newCode differs from
    // it. A post that got through would therefore add a History row, which gives the unchanged
    // count at the end its meaning.
    year.setField("READING", number(oldCode));
    EXPECT_THROW(year.post(), core::PostAbandoned);
    EXPECT_EQ(start.ui.lastMessage().text, "Every pupil must be assigned a type of provision");
    // The refused edit is given up before the table is closed, so the provision just emptied is
    // not carried any further.
    year.cancel();
    year.close();
    EXPECT_EQ(column(history, "PUPIL_ID").size(), rowsBefore + 1);
}

// The refusals before the load: each shows its one message and writes no table.
struct Refusal {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters and digits, as GoogleTest requires.
    const char *name;
    // Spoils a fresh tree. It runs before the snapshot is taken, so its own changes do not count
    // as writes of the start-up.
    std::function<void(const StartupTree &)> arrange;
    std::string message;        // the whole text, or its start when it ends in "..."
    bool beforeTheLoad = true;  // the load records the running version and copies the working tables
};

// Builds the full text around the list of faults. Each fault ends in its own \r, and the \r in
// front of the closing sentence then makes an empty line between the two.
std::string faultsMessage(const std::string &faults) {
    return "TARLO cannot start because the following configuration settings are either missing or invalid:\r\r" +
           faults + "\rPlease make a note of these messages and contact your support provider for assistance.";
}

class StartupRefusals : public testing::TestWithParam<Refusal> {};

// Runs one case on its own tree: spoil it, take a snapshot, start, then compare the message and
// the tables.
TEST_P(StartupRefusals, OneMessageAndNoTableWritten) {
    StartupTree tree;
    GetParam().arrange(tree);
    const auto before = snapshot(tree.root());

    Start start(tree);
    EXPECT_FALSE(start.run());
    ASSERT_EQ(start.ui.messages().size(), 1u);
    const std::string &expected = GetParam().message;
    // For an open-ended text the three dots are cut off and the rest must match the start of the
    // message. "at position 1; ..." is compared up to and including the blank after the semicolon.
    if (expected.ends_with("..."))
        EXPECT_TRUE(start.ui.lastMessage().text.starts_with(expected.substr(0, expected.size() - 3)))
            << start.ui.lastMessage().text;
    else
        EXPECT_EQ(start.ui.lastMessage().text, expected);
    EXPECT_EQ(start.ui.lastMessage().kind, ui::MessageKind::Error);
    // Skipped for the cases that fail inside the load, because by then tables have rightly been
    // written. For the others, a missing CompData.dbf shows that the copying of the working tables
    // had not begun.
    if (GetParam().beforeTheLoad) {
        EXPECT_TRUE(snapshot(tree.root()) == before) << "a table was written";
        EXPECT_FALSE(fs::exists(tree.tempFolder() + "/CompData.dbf"));
    }
    // A complete start fills this list, as LoadsWhatTheOtherPartsRead checks. It must be empty in
    // the late cases too, so it also shows that the load stopped at its fault.
    EXPECT_TRUE(start.ctx.audit.ComputerNameList.empty()) << "nothing after the refusal may run";
}

// The first four cases are refused before the load; the two that end in false fail during it and
// have their cause wrapped in the general start-up error text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupRefusals,
    testing::Values(
        Refusal{"InvalidSettings",
                [](const StartupTree &t) {
                    setFields(t.data("Data/SET/LocalSettings.dbf"), {{"SYS_TYPE", text("main")}});
                    // The faults of both tables must arrive in one message. An empty LEA is
                    // reported as missing, while the 6 is a value and is reported as invalid
                    // together with it.
                    setFields(t.data("Data/SET/SystemSettings.dbf"), {{"LEA", text("")}, {"SCHEME_NUM", number(6)}});
                },
                faultsMessage("     - Invalid SystemType value: main\r"
                              "     - LA or Customer name missing\r"
                              "     - Invalid SchemeNumber: 6\r")},
        Refusal{
            "EverySettingMissing",
            [](const StartupTree &t) {
                // A stored 0 counts as a value, so it is reported as invalid and not as missing.
                setFields(t.data("Data/SET/LocalSettings.dbf"), {{"SYS_TYPE", text("")}, {"OLD_SCHNUM", number(0)}});
                // SCHEME_NUM is made blank, not 0, because a blank number is what the check
                // reports as missing. The faults are listed in the order local, system, site
                // settings.
                setFields(t.data("Data/SET/SystemSettings.dbf"),
                          {{"TEST_YEAR", text("")},
                           {"LEA_NUM", text("")},
                           {"LEA", text("")},
                           {"SCHEME_NUM", dbf::Value::blankOf(dbf::ValueType::Number)}});
                setFields(t.data("Data/SET/SiteSettings.dbf"), {{"SCHOOL_NUM", text("")}});
            },
            faultsMessage("     - SystemType value missing\r"
                          "     - Invalid OldScoringScheme value: 0\r"
                          "     - SystemYear value missing\r"
                          "     - LA or Customer number missing\r"
                          "     - LA or Customer name missing\r"
                          "     - SchemeNumber missing\r"
                          "     - SchoolNumber value missing\r")},
        Refusal{"MissingLockTable", [](const StartupTree &t) { fs::remove(t.data("Data/LCK/Lck.dbf")); },
                "Cannot find LCK.DBF - please abort, close TARLO and contact your support provider. "},
        Refusal{"MissingIniFile", [](const StartupTree &t) { fs::remove(t.app() + "/TARLO.INI"); },
                "The TARLO.INI file cannot be found.\r\rFor further advice, please contact your support provider."},
        Refusal{"BrokenMethodOrder",
                [](const StartupTree &t) {
                    // The spoiled row is the one at position 1, counted from 0, where a METHOD_ID
                    // of 5 breaks the order.
                    setFields(t.data("Data/LKP/Methods.dbf"), {{"METHOD_ID", number(5)}}, 2);
                },
                "An error has occurred during TARLO's start-up procedure.\r\rPlease make a note of the error message "
                "displayed below and contact your support provider for advice.\r\rThe audit method table Methods.dbf "
                "holds METHOD_ID 5 at position 1; ...",
                false},
        Refusal{"LevelCodeBeyondTheRows",
                [](const StartupTree &t) {
                    // The level code 99 lies beyond the number of rows in the table, so it cannot
                    // be used as a position among them.
                    setFields(t.data("Data/LKP/PData.dbf"), {{"PKEY", number(99)}}, 3);
                },
                "An error has occurred during TARLO's start-up procedure.\r\rPlease make a note of the error message "
                "displayed below and contact your support provider for advice.\r\rThe level table PData.dbf holds the "
                "level code 99, ...",
                false}),
    [](const testing::TestParamInfo<Refusal> &i) { return i.param.name; });

// The presence lock works in both directions: a running program refuses the uninstaller's
// exclusive hold, and that hold in turn refuses a start.
TEST(StartupSequence, ARunningProgramHoldsItsTreeAndATreeBeingUninstalledIsNotStarted) {
    StartupTree tree;
    {
        // Both holders live in this one test process, so the lock has to keep them apart even
        // there. The end of the block ends the program and frees the tree for the hold below.
        Start running(tree);
        ASSERT_TRUE(running.run());
        core::PresenceLock uninstaller;
        EXPECT_EQ(uninstaller.holdExclusive(tree.root()), core::PresenceLock::Outcome::Refused);
    }
    core::PresenceLock uninstaller;
    ASSERT_EQ(uninstaller.holdExclusive(tree.root()), core::PresenceLock::Outcome::Held);
    // Taken after the hold, so that anything the hold itself leaves in the tree is in both
    // snapshots.
    const auto before = snapshot(tree.root());
    Start late(tree);
    EXPECT_FALSE(late.run());
    ASSERT_EQ(late.ui.messages().size(), 1u);
    EXPECT_EQ(late.ui.lastMessage().text, "TARLO is being uninstalled.");
    EXPECT_EQ(late.ui.lastMessage().kind, ui::MessageKind::Error);
    EXPECT_TRUE(snapshot(tree.root()) == before);
}

// The lock is held by a real second process under another computer's and user's name. The test
// checks that the waiting dialog is given exactly those details.
TEST(StartupSequence, LockHeldByAnotherComputerShowsTheHolderAndGivingUpEndsStartUp) {
    StartupTree tree;
    ChildProcess holder(
        {TARLO_SHELL_TEST_HELPER, "hold-lock", tree.app(), "Packing TARLO tables", "ROOM-7", "Ann", "Lee"});
    // Waits until the helper reports the lock as taken. Without this the start could run first and
    // find the lock free.
    ASSERT_EQ(holder.readLine(), "locked");

    Start start(tree);
    // The scripted user gives up after one check, so the wait ends while the lock is still held
    // and the start must fail.
    start.ui.answerLockWait(1);
    EXPECT_FALSE(start.run());
    ASSERT_EQ(start.ui.asked().size(), 1u);
    const Asked &wait = start.ui.asked().at(0);
    EXPECT_EQ(wait.kind, Asked::Kind::LockWait);
    // False means that the user ended the wait; the next test sees true, where the released lock
    // ended it.
    EXPECT_FALSE(wait.closedByItself);
    EXPECT_EQ(wait.lockChecks, 1);
    EXPECT_EQ(wait.lockOwners.at(0).reason, "Packing TARLO tables");
    EXPECT_EQ(wait.lockOwners.at(0).computer, "ROOM-7");
    EXPECT_EQ(wait.lockOwners.at(0).forename, "Ann");
    EXPECT_EQ(wait.lockOwners.at(0).surname, "Lee");
    EXPECT_TRUE(start.ctx.audit.AuditMethodList.empty()) << "nothing after the lock test may run";
}

// The holder lets go between two checks. The dialog must then close without an answer and the
// start run to its end.
TEST(StartupSequence, LockReleasedWhileWaitingLetsStartUpGoOn) {
    StartupTree tree;
    auto holder = std::make_unique<ChildProcess>(std::vector<std::string>{
        TARLO_SHELL_TEST_HELPER, "hold-lock", tree.app(), "Importing pupils", "ROOM-7", "Ann", "Lee"});
    ASSERT_EQ(holder->readLine(), "locked");

    Start start(tree);
    // Allows up to three checks. At the second one the holder is made to end, so the third finds
    // the lock free.
    start.ui.answerLockWait(3, [&](int check) {
        if (check == 2) {
            // The helper holds on until its standard input ends, so closing it makes the helper
            // return and drop the lock. Waiting for its exit makes sure that the lock is gone
            // before the next check.
            holder->closeInput();
            holder->wait();
        }
    });
    EXPECT_TRUE(start.run());
    EXPECT_TRUE(start.ui.asked().at(0).closedByItself);
}

// A new computer needs a number from the counter. While another process holds the counter's
// record, the start must end without having added a row to Computers.dbf.
TEST(StartupSequence, CounterLockedByAnotherComputerEndsStartUpWithComputersUnchanged) {
    StartupTree tree;
    const std::string computers = tree.data("Data/AUD/Computers.dbf");
    const std::string before = readBytes(computers);
    ChildProcess holder({TARLO_SHELL_TEST_HELPER, "lock-record", tree.data("Data/SET/Counter.dbf"), kPassword});
    ASSERT_EQ(holder.readLine(), "locked");

    Start start(tree);
    EXPECT_FALSE(start.run());
    ASSERT_EQ(start.ui.messages().size(), 1u);
    EXPECT_EQ(start.ui.lastMessage().text,
              "Cannot lock table for generation of new computer ID value - please try again in a few seconds.");
    // Compares the bytes and not the row count, so a change inside an existing row would show as
    // well.
    EXPECT_EQ(readBytes(computers), before);
    // This refusal has its own message and is not kept as a start-up error.
    EXPECT_TRUE(start.startup.startupError().empty());
}

// Takes away the index file of a working table, so that the load fails with an error and not with
// one of the planned refusals. The user must still see a single message that names the file.
TEST(StartupSequence, AnErrorOfTheLoadIsReportedOnceWithItsCause) {
    StartupTree tree;
    fs::remove(tree.data("Data/TMP/SchlData.nsx"));
    Start start(tree);
    EXPECT_FALSE(start.run());
    ASSERT_EQ(start.ui.messages().size(), 1u);
    EXPECT_NE(start.ui.lastMessage().text.find("SchlData.nsx"), std::string::npos) << start.ui.lastMessage().text;
    EXPECT_TRUE(start.ui.lastMessage().text.ends_with("\r\rTARLO will now terminate."));
    // The audit methods are not loaded any more once the working tables have failed.
    EXPECT_TRUE(start.ctx.audit.AuditMethodList.empty());
}

}  // namespace
}  // namespace tarlo::shell::test
