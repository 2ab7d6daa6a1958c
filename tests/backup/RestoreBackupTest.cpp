/*
 * Exercises the restore window's logic in two halves. The first tests look at what is offered:
 * categories, filter items, list patterns, the folder for each backup type and the labels of a
 * selected name. The later ones run a restore through RestoreCase, which changes the live data
 * after making a restore point, so comparing snapshots shows whether anything was unpacked. The
 * order is FormCreate, FormShow, a selection, queued answers, then btnRestoreClick, which takes
 * its answers from the scripted interface.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "backup/Backup.h"
#include "backup/BackupContext.h"
#include "backup/RestoreBackup.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::backup {
namespace {

namespace fs = std::filesystem;
using core::test::fixedClock;
using core::test::LockedTree;
using shell::test::snapshot;
using ui::Button;
using ui::MessageKind;

// The items are held in a local because begin and end must come from the same container, which two
// separate calls to filterItems might not give.
bool hasLabel(const RestoreBackup &r, const std::string &label) {
    const auto items = r.filterItems();
    return std::find(items.begin(), items.end(), label) != items.end();
}

TEST(RestoreBackup, CategoriesOfTheInstallationAndTheSystemFilter) {
    for (auto type : {mkdemo::InstallType::School, mkdemo::InstallType::La}) {
        LockedTree t(type);
        ASSERT_TRUE(t.started);
        test::OpenedRestore opened(t);
        ASSERT_TRUE(opened.created);
        RestoreBackup &r = opened.logic;
        // The evidence category is offered to School and withheld from La, in step with the backup
        // window's evidence box.
        EXPECT_EQ(hasLabel(r, "Manual backups (including evidence)"), type == mkdemo::InstallType::School);
        EXPECT_TRUE(hasLabel(r, "Before restore from backup"));
        EXPECT_EQ(r.filterItems().front(), "All system backup categories");
        EXPECT_EQ(r.listFolder(), t.tree.root() + "/Backups/");
        // "All" under System lists the system categories only; their items alone are enabled.
        for (std::size_t i = 0; i < r.categories().size(); ++i) {
            const auto &c = r.categories()[i];
            // A category's pattern is built from its name part, so PivatsImport becomes
            // *PivatsImport*.zip. The count turns into a bool: found at all, or not.
            const bool listed =
                std::count(r.listPatterns().begin(), r.listPatterns().end(), "*" + c.namePart + "*.zip");
            EXPECT_EQ(listed, c.system) << c.namePart;
            // Item 0 is the "All" entry, so category i sits at item i + 1: category 0 is item 1.
            EXPECT_EQ(r.filterItemEnabled(static_cast<int>(i + 1)), c.system);
        }
        r.rgBackupTypeClick(true);
        EXPECT_EQ(r.filterItems().front(), "All user backup categories");
        EXPECT_EQ(r.directoryLabel(), "No directory selected, please click on the \"Browse\" button to select.");
        // With no folder chosen, both the folder and the list must be empty, rather than fall back
        // to the system folder shown before.
        EXPECT_TRUE(r.listFolder().empty());
        EXPECT_TRUE(r.listedFiles().empty());
    }
}

// A restore from a user backup offers the folder the last manual backup was written to.
TEST(RestoreBackup, UserBackupsAreOfferedFromTheFolderTheLastBackupWentTo) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    const std::string folder = t.tree.box.at("usb/TARLO backups");
    // A successful OK stores the folder in the settings, and that is where the restore window
    // finds it.
    ASSERT_TRUE(test::backUpInto(t, folder));
    test::OpenedRestore opened(t);
    ASSERT_TRUE(opened.created);
    RestoreBackup &r = opened.logic;
    r.rgBackupTypeClick(true);
    // The folder was given without a closing slash and comes back with one, in the box, the label
    // and the list folder alike.
    EXPECT_EQ(r.folderBox(), folder + "/");
    EXPECT_EQ(r.directoryLabel(), folder + "/");
    EXPECT_EQ(r.listFolder(), folder + "/");
    const auto listed = r.listedFiles();
    // Counts the one expected name instead of comparing the whole list, so other files in the
    // folder would not matter.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "TARLO_Backup_2011-03-07 090503_ManualFull.zip"), 1)
        << "the backup just made is there to choose";
}

TEST(RestoreBackup, SelectionShowsDateAndDescriptionAndKnowsTheKind) {
    LockedTree t;
    ASSERT_TRUE(t.started);
    test::OpenedRestore opened(t);
    ASSERT_TRUE(opened.created);
    RestoreBackup &r = opened.logic;
    // Date and kind are judged separately. 2011-02-30 has the right shape but is no calendar day,
    // so the date label complains while Restore stays enabled. GUEST_DATA has a good date but
    // matches no category here, so it cannot be restored. holiday.zip fails on both counts.
    const struct {
        const char *name, *date, *description;
        bool restorable;
    } cases[] = {
        {"TARLO_Backup_2011-03-07 090503_PivatsImport.zip", "07/03/2011 09:05:03",
         "Restore point made before a PIVATS results import", true},
        {"TARLO_Backup_2010-12-31 235959_PivatsImport.zip", "31/12/2010 23:59:59",
         "Restore point made before a PIVATS results import", true},
        {"TARLO_Backup_2011-02-30 090503_PivatsImport.zip", "Invalid date - this may be an invalid backup file",
         "Restore point made before a PIVATS results import", true},
        {"TARLO_Backup_2011-03-07 090503_GUEST_DATA.zip", "07/03/2011 09:05:03",
         "Unknown backup type - this may be an invalid backup file", false},
        {"holiday.zip", "Invalid date - this may be an invalid backup file",
         "Unknown backup type - this may be an invalid backup file", false},
    };
    for (const auto &c : cases) {
        // The test creates none of these files, so the labels must come from the name. One object
        // takes all the selections in turn, so a label left over from the previous name would be
        // caught.
        r.FileListBox1SelectItem(c.name);
        EXPECT_EQ(r.fileNameLabel(), c.name);
        EXPECT_EQ(r.dateLabel(), c.date) << c.name;
        EXPECT_EQ(r.descriptionLabel(), c.description) << c.name;
        EXPECT_EQ(r.restoreEnabled(), c.restorable) << c.name;
    }
    // An empty name clears the selection and disables Restore, as when the list loses its current
    // row.
    r.FileListBox1SelectItem("");
    EXPECT_FALSE(r.restoreEnabled());
}

// A restore point, live data changed after it, and a snapshot of that changed state. After a
// restore the data must differ from live; after a refusal it must equal live. Tests that alter the
// archive do so before calling restore.
struct RestoreCase {
    LockedTree t;
    std::string backup;
    std::map<std::string, std::string> live;

    RestoreCase() {
        EXPECT_TRUE(t.locked);
        EXPECT_TRUE(core::CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, "BCK_PIVATS",
                                                   core::TTarloBackupType::BCK_PUPILDATA, &backup, fixedClock()));
        // Sets a field to 7 after the restore point was made. Without such a change a restore
        // could write back the same bytes and look like no restore at all.
        shell::test::setFields(t.tree.data("Data/PPD/2011.dbf"), {{"READING", shell::test::number(7)}});
        // Taken last, so that it includes the changed field and not the state held in the archive.
        live = snapshot(t.tree.data("Data"));
    }

    // The dialog with the restore point selected; `answers` answer its questions in order.
    bool restore(std::initializer_list<Button> answers, int *menus = nullptr) {
        // The pointer is captured by value and may be null, in which case the callback does
        // nothing; a caller that wants the count passes its own variable.
        RestoreBackup r(restoreParts(t.ctx, t.ui), t.ui, [menus] {
            if (menus) ++*menus;
        });
        EXPECT_TRUE(r.FormCreate());
        r.FormShow();
        // The restore point is of a system category, so it is listed on opening without changing
        // the type, and nothing else is in the list.
        EXPECT_EQ(r.listedFiles(), std::vector<std::string>{fs::path(backup).filename().string()});
        r.FileListBox1SelectItem(fs::path(backup).filename().string());
        // Answers are used in the order given. Nothing here checks for leftovers, so a case may
        // queue more than its path asks for.
        for (Button b : answers) t.ui.answer(b);
        return r.btnRestoreClick();
    }
};

TEST(RestoreBackup, RestoresAfterBothQuestionsAndReconfiguresTheMenus) {
    RestoreCase c;
    int menus = 0;
    EXPECT_TRUE(c.restore({Button::Yes, Button::Yes}, &menus));
    EXPECT_EQ(c.t.ui.lastMessage().text, "The backup has been successfully restored. ");
    EXPECT_EQ(menus, 1);
    // The changed field has gone back to its earlier value, so the data no longer matches the
    // snapshot.
    EXPECT_NE(snapshot(c.t.tree.data("Data")), c.live);
    const auto messages = c.t.ui.messages();
    // The second question is no longer the last message, since the success message follows it, so
    // it is looked up by its opening words. The text about pupil data matches the BCK_PUPILDATA
    // type the restore point was made with.
    const auto second = std::find_if(messages.begin(), messages.end(),
                                     [](const ui::Message &m) { return m.text.rfind("Restoring data from ", 0) == 0; });
    ASSERT_NE(second, messages.end());
    EXPECT_NE(second->text.find("\"Restore point made before a PIVATS results import\" which will over-write the "
                                "following data in TARLO: \r\rAll pupil data and associated audit history."),
              std::string::npos);
}

// Each block builds its own RestoreCase, because most of them alter the archive in place and the
// next must start from an intact one. The shared measure is the snapshot of the whole Data folder.
TEST(RestoreBackup, RefusalsLeaveEveryLiveFileAsItWas) {
    {
        RestoreCase c;  // No to the first question
        EXPECT_FALSE(c.restore({Button::No}));
        EXPECT_EQ(snapshot(c.t.tree.data("Data")), c.live);
    }
    {
        RestoreCase c;  // an archive still marked as possibly corrupt
        std::string error;
        ASSERT_TRUE(core::setArchiveCommentInPlace(c.backup, core::kCorruptArchiveComment, error));
        // Both questions are given Yes, so it is the corrupt mark that stops the restore and not
        // the user.
        EXPECT_FALSE(c.restore({Button::Yes, Button::Yes}));
        EXPECT_EQ(c.t.ui.lastMessage().text, "This archive file has been marked corrupted by TARLO backup "
                                             "utilities.\r\rTARLO will not allow this file to be used for restoring "
                                             "data.");
        EXPECT_EQ(snapshot(c.t.tree.data("Data")), c.live);
    }
    {
        RestoreCase c;  // another school's archive: asked, and No stops
        std::string error;
        ASSERT_TRUE(core::setArchiveCommentInPlace(c.backup, "9990001DataBackup,DS_1.0", error));
        // The third answer is for the extra question about the archive's origin, which an archive
        // with the installation's own comment does not raise: the successful restore above needed
        // just two.
        EXPECT_FALSE(c.restore({Button::Yes, Button::Yes, Button::No}));
        // The warning is still the last message, so No ends the restore without a further error.
        EXPECT_EQ(c.t.ui.lastMessage().kind, MessageKind::Warning);
        EXPECT_EQ(c.t.ui.lastMessage().text.rfind("This archive file may NOT have created by TARLO backup utilities "
                                                  ".\r\r",
                                                  0),
                  0u);
        EXPECT_EQ(snapshot(c.t.tree.data("Data")), c.live);
    }
    {
        RestoreCase c;  // a damaged entry: the test fails, nothing is unpacked
        core::test::damageFirstCrc(c.backup);
        EXPECT_FALSE(c.restore({Button::Yes, Button::Yes}));
        EXPECT_EQ(c.t.ui.lastMessage().text, "A problem has occurred while restoring from backup, please ensure that "
                                             "no other users are logged on to TALRO, and retry. ");
        // Equality over the whole folder rules out a partial restore, in which entries before the
        // damaged one had already been written.
        EXPECT_EQ(snapshot(c.t.tree.data("Data")), c.live);
    }
}

}  // namespace
}  // namespace tarlo::backup
