// The system lock between two program instances: the second waits in the lock-wait window,
// which names the holder from TARLO.lck and ends once the holder releases, or is aborted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/IniFile.h"
#include "core/lock/SystemLock.h"
#include "tests/core/tables/DataTree.h"
#include "tests/support/ScriptedUserInterface.h"

// Handed to posix_spawn so that the holder runs in the same environment as the test.
extern char **environ;

namespace tarlo::core {
namespace {

using tarlo::test::Asked;
using tarlo::test::ScriptedUserInterface;
using test::DataTree;
using ui::Button;

// Another program instance holding the lock (tarlo_lock_holder), driven through its stdin.
class Holder {
public:
    // Starts the holder with its standard input and output joined to two pipes. It returns without
    // waiting for the lock, so a test must read the "locked" line before it relies on the lock
    // being held.
    Holder(const DataTree &tree, const std::string &reason) {
        int in[2], out[2];
        // Close-on-exec keeps the original pipe ends out of the holder. If it inherited the write
        // end of its own input, closing toChild_ would never show it an end of input. The copies
        // made by dup2 at 0 and 1 do not carry the flag and stay open.
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string app = tree.app();
        // The order is the one the holder reads: program, folder, reason, computer, forename,
        // surname, telephone, email. That makes the eight arguments it insists on.
        std::vector<std::string> args = {TARLO_LOCK_HOLDER,       app, reason, "ROOM-12", "Ann", "Lee", "01632 960123",
                                         "ann.lee@school.example"};
        std::vector<char *> argv;
        // These pointers lead into the strings of args, so args must stay alive and unchanged
        // until the spawn has returned.
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, TARLO_LOCK_HOLDER, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    // The input must be closed before the wait. The holder loops on its input until it ends, so
    // waiting first would block for good.
    ~Holder() {
        ::close(toChild_);  // end of input: the holder exits
        ::close(fromChild_);
        // After kill9 the process is already reaped and pid_ is -1, which waitpid would take to
        // mean any child.
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    void send(const std::string &line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(toChild_, text.data(), text.size()), ssize_t(text.size()));
    }
    // The next line the holder writes; empty if it writes none for a long while (a hung holder
    // fails the test instead of hanging it).
    std::string readLine() {
        std::string line;
        char c;
        pollfd p{fromChild_, POLLIN, 0};
        // One byte at a time, so nothing of a later line is swallowed. The thirty seconds apply to
        // each byte, and if the output ends early the part read so far is returned.
        while (::poll(&p, 1, 30000) == 1 && ::read(fromChild_, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    // For commands that answer with exactly one line; an unread answer would be taken for the
    // reply to the next command.
    std::string ask(const std::string &command) {
        send(command);
        return readLine();
    }
    // Kills without giving the holder a chance to release or tidy up, then reaps it, so its lock
    // has gone by the time this returns.
    void kill9() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
};

// Ten seconds later at every reading.
LockClock tickingClock() {
    // The count is shared, so copies of the clock move on together. Calls 0, 1 and 6 give
    // 10:00:00, 10:00:10 and 10:01:00.
    auto calls = std::make_shared<int>(0);
    return [calls] {
        const int s = 10 * (*calls)++;
        return LocalDateTime{2025, 12, 13, 10, s / 60, s % 60};
    };
}

// A tree with the lock table and one data table. Its contexts name a different computer and user
// from the Holder's, so a test can tell whose details are shown.
struct LockTree {
    DataTree tree;
    LockTree() {
        tree.make("taLck");
        tree.make("taPupils");
    }
    // Each call builds a separate context, which lets one test process play several program
    // instances.
    std::unique_ptr<AppContext> context() const {
        auto ctx = tree.context();
        ctx->computer.ComputerName = "OFFICE-2";
        ctx->user.CurrentUserForename = "Bob";
        ctx->user.CurrentUserSurname = "Khan";
        return ctx;
    }
    std::string info() const { return tree.root() + "/Data/LCK/TARLO.lck"; }
    // Reads the file afresh at each call, so it shows whoever recorded themselves last.
    std::string infoReason() const { return IniFile::load(info()).readString("LOCKINFORMATION", "LockReason"); }
};

TEST(SystemLock, WaiterSeesTheHolderAndGoesOnOnceItReleases) {
    LockTree t;
    Holder a(t.tree, "Packing TARLO tables");
    ASSERT_EQ(a.readLine(), "locked");
    const auto ctx = t.context();
    ScriptedUserInterface ui;
    // The script would sit through five checks, but the holder releases during the second. The
    // window must therefore close by itself at check 2, not run out.
    ui.answerLockWait(5, [&](int check) {
        if (check == 2) {
            EXPECT_EQ(a.ask("release"), "released");
        }
    });

    ASSERT_TRUE(LockForExclusiveUse(exclusiveUseParts(*ctx), ui, daPupilData, "Re-indexing of TARLO database files",
                                    {.clock = tickingClock()}));
    ASSERT_EQ(ui.asked().size(), 1u);
    const Asked &wait = ui.asked()[0];
    EXPECT_EQ(wait.kind, Asked::Kind::LockWait);
    EXPECT_TRUE(wait.closedByItself);
    EXPECT_EQ(wait.lockChecks, 2);
    // The ticking clock tells the two readings apart: the second is stamped ten seconds after the
    // first.
    ASSERT_EQ(wait.lockOwners.size(), 2u);
    const ui::LockOwnerLabels &shown = wait.lockOwners[0];
    EXPECT_EQ(shown.reason, "Packing TARLO tables");
    EXPECT_EQ(shown.lastChecked, "13 December 2025 10:00:00");
    EXPECT_EQ(shown.computer, "ROOM-12");
    EXPECT_EQ(shown.forename, "Ann");
    EXPECT_EQ(shown.surname, "Lee");
    EXPECT_EQ(shown.telephone, "01632 960123");
    EXPECT_EQ(shown.email, "ann.lee@school.example");
    EXPECT_EQ(wait.lockOwners[1].lastChecked, "13 December 2025 10:00:10");

    // Now this instance holds it and names itself.
    EXPECT_TRUE(ctx->flags.SystemLockFlag);
    EXPECT_EQ(t.infoReason(), "Re-indexing of TARLO database files");
    EXPECT_EQ(IniFile::load(t.info()).readString("USERINFORMATION", "Computer"), "OFFICE-2");
    // Asked of the other process, since the lock has to be visible outside the one that took it.
    EXPECT_EQ(a.ask("probe"), "held");

    TarloUnlockExclusive(systemLockParts(*ctx), ui);
    EXPECT_FALSE(ctx->flags.SystemLockFlag);
    EXPECT_FALSE(std::filesystem::exists(t.info()));
    EXPECT_EQ(a.ask("probe"), "free");
    EXPECT_EQ(ui.messages().size(), 0u);
}

TEST(SystemLock, AbortLeavesTheOperationUndoneAndTheHolderNamed) {
    LockTree t;
    Holder a(t.tree, "Packing TARLO tables");
    ASSERT_EQ(a.readLine(), "locked");
    const auto ctx = t.context();
    // Opened beforehand so that the test can see whether an aborted attempt closes tables.
    ctx->dmPupilData.taPupils.open();
    ScriptedUserInterface ui;
    // The holder never releases here, so after two checks the window ends with the user giving up.
    ui.answerLockWait(2);

    EXPECT_FALSE(LockForExclusiveUse(exclusiveUseParts(*ctx), ui, daPupilData, "Deleting pupil records",
                                     {.clock = tickingClock()}));
    // The flag is set although this context holds nothing: it records that the system was found
    // locked, not who locked it.
    EXPECT_TRUE(ctx->flags.SystemLockFlag);
    EXPECT_EQ(ui.asked().size(), 1u);                 // the wait, and no message after it
    EXPECT_TRUE(ctx->dmPupilData.taPupils.isOpen());  // nothing was closed or tested

    // The action's clean-up releases what it holds: nothing, so the holder stays named.
    TarloUnlockExclusive(systemLockParts(*ctx), ui);
    // The clean-up must neither delete the holder's file nor free its lock, even with the flag
    // set.
    EXPECT_EQ(t.infoReason(), "Packing TARLO tables");
    EXPECT_EQ(a.ask("probe"), "held");
}

TEST(SystemLock, MissingInformationWhileHeld) {
    LockTree t;
    Holder a(t.tree, "Packing TARLO tables");
    ASSERT_EQ(a.readLine(), "locked");
    // Only the information goes; the holder keeps the lock, so the wait still happens and shows
    // placeholder texts instead of names.
    std::filesystem::remove(t.info());
    const auto ctx = t.context();
    ScriptedUserInterface ui;
    ui.answerLockWait(1);
    // True means still locked when the wait ended, false means free to go on.
    EXPECT_TRUE(WaitForTarloLock(systemLockParts(*ctx), ui));
    for (const ui::LockOwnerLabels &shown : ui.asked().at(0).lockOwners) {
        EXPECT_EQ(shown.reason, "Exclusive lock reason unknown");
        for (const std::string *s : {&shown.computer, &shown.forename, &shown.surname, &shown.telephone, &shown.email})
            EXPECT_EQ(*s, "Information not available.");
    }
}

TEST(SystemLock, AKilledHoldersLockIsFreeAndItsFileReplaced) {
    LockTree t;
    Holder a(t.tree, "Packing TARLO tables");
    ASSERT_EQ(a.readLine(), "locked");
    const auto ctx = t.context();
    EXPECT_FALSE(isTarloLockFree(ctx->folders));
    a.kill9();
    // The file outlives its writer, so its presence alone does not mean that the system is locked.
    EXPECT_EQ(t.infoReason(), "Packing TARLO tables");  // left behind

    ScriptedUserInterface ui;
    EXPECT_TRUE(isTarloLockFree(ctx->folders));
    EXPECT_FALSE(WaitForTarloLock(systemLockParts(*ctx), ui));
    EXPECT_TRUE(ui.asked().empty());
    // The stale file must not stop the next instance, which overwrites it with its own reason.
    ASSERT_TRUE(LockForExclusiveUse(exclusiveUseParts(*ctx), ui, daAll, "TARLO backup in progress"));
    EXPECT_EQ(t.infoReason(), "TARLO backup in progress");
    TarloUnlockExclusive(systemLockParts(*ctx), ui);
}

TEST(SystemLock, TheHoldersOwnProbeNeverReleasesItsLock) {
    LockTree t;
    {
        // The inner block ends the holder before the second half starts. Its destructor waits for
        // the exit, so the lock is free again by then.
        Holder a(t.tree, "Packing TARLO tables");
        ASSERT_EQ(a.readLine(), "locked");
        EXPECT_EQ(a.ask("probe"), "held");
        EXPECT_EQ(a.ask("probe"), "held");
        EXPECT_FALSE(isTarloLockFree(t.context()->folders));
    }
    // Within one process too: a second context is another open of the file.
    const auto holder = t.context(), other = t.context();
    ScriptedUserInterface ui;
    ASSERT_TRUE(TarloLockExclusive(systemLockParts(*holder), ui, "Packing TARLO tables"));
    // Asked twice on purpose. With locks that belong to a process, closing any handle on the file
    // drops them, so a first probe could free the lock and only the second would show it.
    EXPECT_FALSE(isTarloLockFree(holder->folders));
    EXPECT_FALSE(isTarloLockFree(holder->folders));
    EXPECT_FALSE(isTarloLockFree(other->folders));
    TarloUnlockExclusive(systemLockParts(*holder), ui);
    EXPECT_TRUE(isTarloLockFree(other->folders));
}

TEST(SystemLock, MissingLockTableCountsAsLocked) {
    DataTree tree;  // no Lck.dbf
    const auto ctx = tree.context();
    ScriptedUserInterface ui;
    // Without the table nobody can prove the system free, so the answer is the cautious one:
    // locked, with an error shown.
    EXPECT_TRUE(WaitForTarloLock(systemLockParts(*ctx), ui));
    EXPECT_TRUE(ctx->flags.SystemLockFlag);
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    EXPECT_EQ(ui.lastMessage().text, "Cannot find LCK.DBF - please close TARLO and contact your support provider. ");
    EXPECT_FALSE(LockForExclusiveUse(exclusiveUseParts(*ctx), ui, daAll, "Packing TARLO tables"));
}

TEST(SystemLock, LockTableGoneWhileWaitingKeepsTheWindowUp) {
    LockTree t;
    Holder a(t.tree, "Packing TARLO tables");
    ASSERT_EQ(a.readLine(), "locked");
    const auto ctx = t.context();
    ScriptedUserInterface ui;
    // The table vanishes during the first check. A failed check must not be read as a released
    // lock, so the window stays until the script gives up after two.
    ui.answerLockWait(2, [&](int check) {
        if (check == 1) std::filesystem::remove(t.tree.root() + "/Data/LCK/Lck.dbf");
    });
    EXPECT_TRUE(WaitForTarloLock(systemLockParts(*ctx), ui));
    EXPECT_FALSE(ui.asked()[0].closedByItself);
    EXPECT_EQ(ui.messages().size(), 2u);  // once per check
    EXPECT_EQ(ui.lastMessage().text, "Cannot find LCK.DBF - please close TARLO and contact your support provider. ");
}

TEST(SystemLock, ReleasingAfterTheInformationFileWentShowsNothing) {
    LockTree t;
    const auto ctx = t.context();
    ScriptedUserInterface ui;
    ASSERT_TRUE(TarloLockExclusive(systemLockParts(*ctx), ui, "Packing TARLO tables"));
    // The lock itself is not in this file, so releasing must still work and clear the flag without
    // complaint.
    std::filesystem::remove(t.info());
    TarloUnlockExclusive(systemLockParts(*ctx), ui);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_FALSE(ctx->flags.SystemLockFlag);
    EXPECT_TRUE(isTarloLockFree(ctx->folders));
}

TEST(SystemLock, ATableInUseStopsTheLockBeforeItIsTaken) {
    LockTree t;
    const auto ctx = t.context();
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = t.tree.password();
    // This cursor belongs to neither context; it stands for another program using the pupil table.
    other.open(t.tree.root() + "/Data/PPD/Pupils.dbf", o);
    ScriptedUserInterface ui;
    ui.answer(Button::Abort);
    EXPECT_FALSE(LockForExclusiveUse(exclusiveUseParts(*ctx), ui, daPupilData, "Deleting pupil records"));
    EXPECT_EQ(ui.messages().size(), 2u);
    // The table test comes before the lock is taken, so a refusal leaves no lock and no
    // information file to clean up.
    EXPECT_TRUE(isTarloLockFree(ctx->folders));
    EXPECT_FALSE(std::filesystem::exists(t.info()));
}

TEST(SystemLock, FailuresToTakeOrRecordTheLockAreReported) {
    LockTree t;
    const auto holder = t.context(), other = t.context();
    ScriptedUserInterface ui;
    ASSERT_TRUE(TarloLockExclusive(systemLockParts(*holder), ui, "Packing TARLO tables"));

    // Taken by another between the free-lock test and the open.
    EXPECT_FALSE(TarloLockExclusive(systemLockParts(*other), ui, "Exporting AM7 data"));
    EXPECT_FALSE(other->flags.SystemLockFlag);
    const std::string &failed = ui.lastMessage().text;
    // Only the start and the end of the message are fixed; the exception's own text lies between
    // them.
    EXPECT_EQ(failed.rfind("TarloLockExclusive failed with exception:\r", 0), 0u) << failed;
    EXPECT_TRUE(failed.ends_with("\rAs a result, the requested operation cannot be completed.\r\rPlease make a note "
                                 "of this message and contact your support provider for assistance."))
        << failed;
    TarloUnlockExclusive(systemLockParts(*holder), ui);

    // The information file cannot be written: the lock is held but the action must not go on.
    std::filesystem::create_directory(t.info());
    // A directory at the file's path makes the write fail. The call returns false with the lock
    // taken, which is why the unlock below is still needed.
    EXPECT_FALSE(TarloLockExclusive(systemLockParts(*holder), ui, "Packing TARLO tables"));
    EXPECT_EQ(ui.lastMessage().text,
              "Unable to access TARLO lock file to write lock record:\r    " + t.info() +
                  "\rAs a result, the requested operation cannot be completed.\r\rPlease make a note of this message "
                  "and contact your support provider for assistance.");
    TarloUnlockExclusive(systemLockParts(*holder), ui);
}

TEST(SystemLock, CheckTimeIsDayMonthNameYearAndTime) {
    // Day, hour, minute and second are padded to two digits: 7 March at 9:5:3 reads "07 March 2025
    // 09:05:03".
    EXPECT_EQ(formatCheckTime({2025, 3, 7, 9, 5, 3}), "07 March 2025 09:05:03");
    EXPECT_EQ(formatCheckTime({2024, 12, 31, 23, 59, 59}), "31 December 2024 23:59:59");
}

}  // namespace
}  // namespace tarlo::core
