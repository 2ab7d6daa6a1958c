/*
 * Drives the backup window's logic without a window: a test calls FormShow, sets the folder by
 * browsing or directly, presses OK through bbOKClick, and then looks at the messages, the archive
 * and the remembered folder. FormShow comes first because it fills in the starting folder. The
 * fixed clock makes archive names predictable. Two places hold a folder and must not be confused:
 * the settings, which change after a successful backup, and UserBackupFolder in the context, which
 * is empty again after OK whatever the outcome.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "backup/Backup.h"
#include "backup/BackupContext.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::backup {
namespace {

namespace fs = std::filesystem;
using core::test::fixedClock;
using core::test::LockedTree;
using core::test::run;
using core::test::shellQuoted;
using ui::MessageKind;

TEST(Backup, ManualBackupIntoTheChosenFolderRemembered) {
    for (auto type : {mkdemo::InstallType::School, mkdemo::InstallType::La}) {
        LockedTree t(type);
        ASSERT_TRUE(t.locked);
        // The evidence file is placed in both kinds of tree, so its absence from the La archive
        // comes from the installation type and not from a missing file.
        shell::test::writeBytes(t.tree.data("Evidence/photo.jpg"), "jpeg");
        const std::string folder = t.tree.box.at("usb/Backups");
        fs::create_directories(folder);
        Backup b(backupParts(t.ctx, t.ui), t.ui, fixedClock());
        b.FormShow();
        ASSERT_TRUE(fs::is_directory(t.ctx.folders.BackupsFolder));
        EXPECT_EQ(b.folder, t.ctx.folders.BackupsFolder) << "before the first backup: the tree's own Backups folder";
        EXPECT_TRUE(b.okEnabled());
        EXPECT_EQ(b.evidenceVisible(), type == mkdemo::InstallType::School);
        t.ui.answerFolder(folder);
        b.btBrowseClick();
        EXPECT_EQ(t.ui.asked().back().folder.title, "Please select the directory to which you wish to back up TARLO "
                                                    "files; if you wish to create a new folder for "
                                                    "your backup, please click the 'Make New Folder' button");
        EXPECT_EQ(b.folder, folder);
        b.includeEvidence = true;  // ignored where the box is hidden
        ASSERT_TRUE(b.bbOKClick());
        const bool school = type == mkdemo::InstallType::School;
        // The default fixed clock stands at 2011-03-07 09:05:03, which gives 090503; the ending
        // names the kind of backup, ManualEvidence or ManualFull.
        const std::string file = school ? "TARLO_Backup_2011-03-07 090503_ManualEvidence.zip"
                                        : "TARLO_Backup_2011-03-07 090503_ManualFull.zip";
        EXPECT_EQ(t.ui.lastMessage().text, "The backup has successfully completed.\r\rThe backup file " + file +
                                               " was written to the folder " + folder + ".");
        EXPECT_TRUE(t.ctx.folders.UserBackupFolder.empty());
        EXPECT_EQ(fs::path(b.archive()).filename(), file);
        EXPECT_EQ(fs::path(b.archive()).parent_path(), fs::path(folder));
        // Lists the entry names one to a line without unpacking, which is all the checks below
        // need.
        const std::string listing = run("unzip -Z1 " + shellQuoted(b.archive()));
        EXPECT_NE(listing.find("Data/SET/"), std::string::npos);
        EXPECT_NE(listing.find("Data/LKP/"), std::string::npos);
        // Compared with school rather than just expected, so the La run proves that the file is
        // left out although includeEvidence was set.
        EXPECT_EQ(listing.find("Evidence/photo.jpg") != std::string::npos, school);
        EXPECT_EQ(t.ui.progressEvents().front().state.caption,
                  school ? "Manual backup (Including evidence)" : "Manual backup (Excluding evidence)");

        // A second object shares nothing with the first but the tree, so the folder it shows must
        // have been stored outside the window. It needs no fixed clock, as OK is not pressed.
        Backup again(backupParts(t.ctx, t.ui), t.ui);
        again.FormShow();
        EXPECT_EQ(again.folder, folder);
    }
}

// The folder the settings remember for the next backup window.
std::string rememberedFolder(LockedTree &t) { return lastBackupFolder(t.ctx.dmSettings); }

// A folder typed that is not there: made on Yes, else the window stays open for another choice;
// the settings remember a folder only once a backup has gone into it.
TEST(Backup, AFolderThatIsNotThereIsMadeOnlyOnYesAndRememberedOnlyAfterABackup) {
    // One typed folder and what OK should make of it. madeBackup decides several checks at once:
    // the result of OK, whether the window stays open, whether the folder exists afterwards and
    // which folder is remembered.
    struct Case {
        const char *name;
        const char *folder;  // below the sandbox
        bool isFile = false;
        ui::Button answer = ui::Button::None;  // None: no question expected
        bool madeBackup = false;
        std::string message;  // the last message, "{folder}" for the folder
    };
    const Case cases[] = {
        {.name = "NoKeepsTheWindowOpen",
         .folder = "usb/new backups",
         .answer = ui::Button::No,
         .message = "The folder {folder} does not exist.\r\rDo you wish to create it and back up TARLO files to it?"},
        {.name = "YesMakesTheFolderAndBacksUp",
         .folder = "usb/new backups/2011",
         .answer = ui::Button::Yes,
         .madeBackup = true,
         .message = "The backup has successfully completed.\r\rThe backup file TARLO_Backup_2011-03-07 "
                    "090503_ManualFull.zip was written to the folder {folder}."},
        {.name = "AFileIsNoFolder",
         .folder = "usb/backup.txt",
         .isFile = true,
         .message = "The backup location {folder} is a file, not a folder.\r\rPlease select a folder to which to "
                    "back up TARLO files."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LockedTree t;
        ASSERT_TRUE(t.locked);
        const std::string earlier = t.tree.box.at("earlier");
        // A successful backup elsewhere first gives the settings a known value. After a refusal
        // that earlier folder must still be there, which an empty setting could not show.
        ASSERT_TRUE(test::backUpInto(t, earlier));
        const std::string folder = t.tree.box.at(c.folder);
        if (c.isFile) shell::test::writeBytes(folder, "not a folder");
        // Queued just where a question is expected, since a leftover answer would fail the
        // answersLeft check below.
        if (c.answer != ui::Button::None) t.ui.answer(c.answer);

        Backup b(backupParts(t.ctx, t.ui), t.ui, fixedClock());
        b.FormShow();
        b.folder = folder;
        EXPECT_EQ(b.bbOKClick(), c.madeBackup);
        // When OK is refused here, stayOpen tells the window not to close, so the user can correct
        // the folder.
        EXPECT_EQ(b.stayOpen(), !c.madeBackup);
        EXPECT_EQ(b.folder, folder) << "the box keeps what was typed";
        std::string expected = c.message;
        // The 8 is the length of the placeholder. One replacement is enough because no message
        // holds it more than once.
        if (const auto at = expected.find("{folder}"); at != std::string::npos) expected.replace(at, 8, folder);
        EXPECT_EQ(t.ui.lastMessage().text, expected);
        // With nothing left over, the question was really asked in the cases that queued an
        // answer.
        EXPECT_EQ(t.ui.answersLeft(), 0u);
        // Also holds for the file case, where the path exists but is no directory.
        EXPECT_EQ(fs::is_directory(folder), c.madeBackup);
        if (c.madeBackup) EXPECT_EQ(t.archives(folder).size(), 1u);
        EXPECT_EQ(rememberedFolder(t), c.madeBackup ? folder : earlier);
        EXPECT_TRUE(t.ctx.folders.UserBackupFolder.empty());
    }
}

TEST(Backup, AFailedRestorePointClosesWithCancelAndKeepsTheEarlierFolder) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    Backup b(backupParts(t.ctx, t.ui), t.ui, fixedClock());
    b.FormShow();
    b.folder = "/proc/self";  // a folder in which nobody, root included, can make a file
    EXPECT_FALSE(b.bbOKClick());
    // Unlike the cases above, where the user can choose again, a failure while writing closes the
    // window: OK returns false and stayOpen is false as well.
    EXPECT_FALSE(b.stayOpen());
    EXPECT_EQ(t.ui.lastMessage().kind, MessageKind::Error);
    // Finding the text at position 0 checks how the message begins; the error detail that follows
    // is left open.
    EXPECT_EQ(t.ui.lastMessage().text.rfind("An error occurred while backing up TARLO data:\r\r", 0), 0u);
    EXPECT_EQ(t.ui.lastMessage().text.rfind("The backup has successfully completed.", 0), std::string::npos);
    EXPECT_TRUE(t.ctx.folders.UserBackupFolder.empty());
    // No backup has succeeded in this tree, so the setting is still empty and the failed folder
    // must not have been stored.
    EXPECT_EQ(rememberedFolder(t), "");
}

}  // namespace
}  // namespace tarlo::backup
