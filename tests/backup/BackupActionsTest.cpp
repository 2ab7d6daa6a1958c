// The backup actions in their frames: nothing happens without exclusive use and the lock.
#include <gtest/gtest.h>

#include "backup/Backup.h"
#include "backup/BackupActions.h"
#include "backup/ImpExpGuestData.h"
#include "backup/RestoreBackup.h"
#include "core/actions/ActionRegistry.h"
#include "core/actions/StandardActions.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::backup {
namespace {

using actions::ActionRegistry;
using shell::test::snapshot;
using ui::Button;

// Stands in for the running program: its own startup tree and action registry, with the windows
// replaced by callbacks that count their calls. ctx is built from tree, and actions comes last so
// that it is destroyed before the ctx and ui it was given. The callbacks capture this, so a
// Program must stay where it was built.
struct Program {
    shell::test::StartupTree tree;
    core::AppContext ctx{tree.app()};
    tarlo::test::ScriptedUserInterface ui;
    int backups = 0, restores = 0, guests = 0, terminated = 0, restoresCreated = 0;
    std::unique_ptr<ActionRegistry> actions;

    explicit Program(bool lockWorks = true) {
        tarlo::test::ScriptedUserInterface startupUi;
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        EXPECT_TRUE(startup.FormCreate());
        actions::FrameServices services = actions::standardFrameServices(ctx, ui);
        // Put in before the registry is built from services, so the actions meet a lock that
        // always refuses.
        if (!lockWorks) services.lock = [](core::TDataAreas, const std::string &) { return false; };
        actions = std::make_unique<ActionRegistry>(ctx.audit, ui, services);
        actions::declareStandardActions(*actions);
        BackupWindows w;
        w.homeFolder = tree.box.at("home");
        w.terminate = [this] { ++terminated; };
        w.runBackup = [this](Backup &) { return ++backups > 0; };
        w.runRestore = [this](RestoreBackup &r) {
            // The bool adds 1 when the logic already has its categories as it reaches the window,
            // and 0 when it arrives unfilled.
            restoresCreated += !r.categories().empty();
            return ++restores > 0;
        };
        w.runGuestData = [this](ImpExpGuestData &) { return ++guests > 0; };
        registerBackupActions(*actions, ctx, ui, std::move(w));
    }
};

TEST(BackupActions, NoToExclusiveUseTouchesNothing) {
    for (const char *action : {"acBackup", "acBackupRestore", "acExportSystem", "acImportSystem"}) {
        // A fresh Program for each action keeps counts and scripted answers from carrying over.
        Program p;
        const auto before = snapshot(p.tree.root());
        p.ui.answer(Button::No);
        EXPECT_EQ(p.actions->run(action), ActionRegistry::Outcome::Ended) << action;
        // No counter can go below zero, so a zero sum means that none of the four callbacks ran.
        EXPECT_EQ(p.backups + p.restores + p.guests + p.terminated, 0) << action;
        EXPECT_EQ(snapshot(p.tree.root()), before) << action;
    }
}

TEST(BackupActions, AFailedLockNeverShowsTheRestoreDialog) {
    Program p(false);
    // With Yes given to exclusive use, the refused lock is what ends the action.
    p.ui.answer(Button::Yes);
    EXPECT_EQ(p.actions->run("acBackupRestore"), ActionRegistry::Outcome::Ended);
    EXPECT_EQ(p.restores, 0);
}

TEST(BackupActions, TheDialogsRunUnderTheLockAndAGuestImportEndsTheProgram) {
    Program p;
    p.ui.answer(Button::Yes);
    EXPECT_EQ(p.actions->run("acBackupRestore"), ActionRegistry::Outcome::Ran);
    EXPECT_EQ(p.restores, 1);
    EXPECT_EQ(p.restoresCreated, 1);
    EXPECT_FALSE(p.ctx.flags.SystemLockFlag);  // released by the frame
    p.ui.answer(Button::Yes);
    EXPECT_EQ(p.actions->run("acImportSystem"), ActionRegistry::Outcome::Ran);
    EXPECT_EQ(
        p.ui.lastMessage().text,
        "In order to reflect the settings you have just imported from your MAIN installation of TARLO, this "
        "installation of TARLO must be closed and reopened.\r\rWhen you click 'OK', TARLO will close.  When you log "
        "back in to this TARLO installation, you will be able to access the data you have just imported.");
    // The count covers both runs above, so terminate has been called once in all.
    EXPECT_EQ(p.terminated, 1);
}

}  // namespace
}  // namespace tarlo::backup
