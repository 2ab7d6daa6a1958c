#include <gtest/gtest.h>

#include <filesystem>

#include "backup/Backup.h"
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
        shell::test::writeBytes(t.tree.data("Evidence/photo.jpg"), "jpeg");
        const std::string folder = t.tree.box.at("usb/Backups");
        fs::create_directories(folder);
        Backup b(t.ctx, t.ui, fixedClock());
        b.FormShow();
        EXPECT_EQ(b.folder, "");
        EXPECT_FALSE(b.okEnabled());
        EXPECT_EQ(b.evidenceVisible(), type == mkdemo::InstallType::School);
        t.ui.answerFolder(folder);
        b.btBrowseClick();
        EXPECT_EQ(t.ui.asked().back().folder.title, kBackupBrowsePrompt);
        EXPECT_EQ(b.folder, folder);
        b.includeEvidence = true;  // ignored where the box is hidden
        ASSERT_TRUE(b.bbOKClick());
        EXPECT_EQ(t.ui.lastMessage().text, "The backup has successfully completed.");
        EXPECT_TRUE(t.ctx.folders.UserBackupFolder.empty());
        const bool school = type == mkdemo::InstallType::School;
        EXPECT_EQ(fs::path(b.archive()).filename(), school ? "TARLO_Backup_2011-03-07 090503_ManualEvidence.zip"
                                                           : "TARLO_Backup_2011-03-07 090503_ManualFull.zip");
        EXPECT_EQ(fs::path(b.archive()).parent_path(), fs::path(folder));
        const std::string listing = run("unzip -Z1 " + shellQuoted(b.archive()));
        EXPECT_NE(listing.find("Data/SET/"), std::string::npos);
        EXPECT_NE(listing.find("Data/LKP/"), std::string::npos);
        EXPECT_EQ(listing.find("Evidence/photo.jpg") != std::string::npos, school);
        EXPECT_EQ(t.ui.progressEvents().front().state.caption,
                  school ? "Manual backup (Including evidence)" : "Manual backup (Excluding evidence)");

        Backup again(t.ctx, t.ui);
        again.FormShow();
        EXPECT_EQ(again.folder, folder);
    }
}

TEST(Backup, AFailedRestorePointClosesWithCancelAndNoMessageOfSuccess) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    Backup b(t.ctx, t.ui, fixedClock());
    b.FormShow();
    b.folder = t.tree.box.at("no/such/folder");
    EXPECT_FALSE(b.bbOKClick());
    EXPECT_FALSE(b.stayOpen());
    EXPECT_EQ(t.ui.lastMessage().kind, MessageKind::Error);
    EXPECT_EQ(t.ui.lastMessage().text.rfind("An error occured while backing up TARLO data:\r\rCannot create archive "
                                            "file\r",
                                            0),
              0u);
    EXPECT_TRUE(t.ctx.folders.UserBackupFolder.empty());
}

}  // namespace
}  // namespace tarlo::backup
