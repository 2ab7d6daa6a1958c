// The backup dialogs as a person sees them, saved as pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "QtTestSupport.h"
#include "backup/BackupContext.h"
#include "backup/TfmBackup.h"
#include "backup/TfmImpExpGuestData.h"
#include "backup/TfmRestorebackup.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::backup {
namespace {

using core::test::fixedClock;
using core::test::LockedTree;

// Lets the file model read its folder until the view shows `rows` rows.
int waitForRows(QAbstractItemView *view, int rows) {
    // The rows arrive while events are processed, so the loop has to pump them rather than sleep.
    // After 5000 ms it gives up and the short count goes back to the caller, where the comparison
    // fails instead of the test hanging.
    QElapsedTimer timer;
    timer.start();
    while (view->model()->rowCount(view->rootIndex()) < rows && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return view->model()->rowCount(view->rootIndex());
}

// What the view lists once the file model has had time to read its folder.
std::vector<std::string> settledRows(QAbstractItemView *view) {
    // A list expected to be empty cannot be awaited by its count: waitForRows with 0 would return
    // at once, before a wrong row had time to appear. A fixed 700 ms gives such rows their chance
    // to show up.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 700) QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::vector<std::string> out;
    // Rows are counted and read below the root index, so the result holds the entries of the
    // folder the view shows and nothing from elsewhere in the model.
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        out.push_back(view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
    return out;
}

TEST(TfmBackup, SchoolOffersTheEvidenceAndLaDoesNot) {
    for (auto type : {mkdemo::InstallType::School, mkdemo::InstallType::La}) {
        LockedTree t(type);
        ASSERT_TRUE(t.started);
        // The dialog works on this object, as logic.folder follows the edit box further down, so
        // logic is declared first and outlives it.
        Backup logic(backupParts(t.ctx, t.ui), t.ui);
        TfmBackup dialog(logic);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle().toStdString(), logic.caption());
        // Qt reports a widget as visible only when its window is shown too, so this check has to
        // follow show().
        EXPECT_EQ(dialog.cbBackupEvidence()->isVisible(), type == mkdemo::InstallType::School);
        // The box starts at the data tree's Backups folder, ready to back up into.
        EXPECT_EQ(dialog.edBackupDir()->text().toStdString(), t.ctx.folders.BackupsFolder);
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        dialog.edBackupDir()->clear();
        EXPECT_FALSE(dialog.bbOK()->isEnabled());
        // Any text is enough to enable OK here; whether the folder exists is not asked until OK is
        // pressed.
        dialog.edBackupDir()->setText("/srv/backups");
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        EXPECT_EQ(logic.folder, "/srv/backups");
        qt::test::savePicture(&dialog, type == mkdemo::InstallType::School ? "TfmBackup-School" : "TfmBackup-LA");
    }
}

TEST(TfmRestorebackup, ListsTheRestorePointsAndDescribesTheSelectedOne) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    const char *kinds[] = {"BCK_PIVATS", "BCK_CTF", "BCK_PUPDEL"};
    // The loop index becomes the seconds of the fixed clock, so the three archives are stamped
    // 090500, 090501 and 090502 and their names cannot collide.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(core::CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, kinds[i],
                                                   core::TTarloBackupType::BCK_PUPILDATA, nullptr,
                                                   fixedClock({2011, 3, 7, 9, 5, i})));
    test::OpenedRestore opened(t);
    ASSERT_TRUE(opened.created);
    RestoreBackup &logic = opened.logic;
    TfmRestorebackup dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Restore from backup");
    EXPECT_EQ(waitForRows(dialog.FileListBox1(), 3), 3);
    EXPECT_FALSE(dialog.btnRestore()->isEnabled());
    // This is the archive from the second pass: i = 1 gives BCK_CTF and the seconds 01, hence
    // 090501 and CtfResultsImport.
    dialog.selectFile("TARLO_Backup_2011-03-07 090501_CtfResultsImport.zip");
    EXPECT_TRUE(dialog.btnRestore()->isEnabled());
    // The label puts the day first, so 2011-03-07 090501 in the name reads 07/03/2011 09:05:01.
    EXPECT_EQ(logic.dateLabel(), "07/03/2011 09:05:01");
    qt::test::savePicture(&dialog, "TfmRestorebackup");

    // Manual without a folder lists nothing and says why.
    dialog.typeButton(true)->click();
    EXPECT_EQ(logic.directoryLabel(), "No directory selected, please click on the \"Browse\" button to select.");
    // The selection above had enabled Restore; switching the type must drop it, or a file that is
    // no longer listed could still be restored.
    EXPECT_FALSE(dialog.btnRestore()->isEnabled());
}

TEST(TfmRestorebackup, ListsFilesOnlyNeverTheFoldersOnTheWayToAnEarlierList) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    ASSERT_TRUE(core::CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, "BCK_CTF",
                                               core::TTarloBackupType::BCK_PUPILDATA, nullptr,
                                               fixedClock({2011, 3, 7, 9, 5, 1})));
    const std::string manualFolder = t.tree.root() + "/Saved backups";
    std::filesystem::create_directories(manualFolder);
    // The manual restore point is written to the folder held here, so it is set just for that call
    // and cleared again before the window opens. Left in place, it could give Manual a folder from
    // the start and spoil the first check below.
    t.ctx.folders.UserBackupFolder = manualFolder + "/";
    ASSERT_TRUE(core::CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, "BCK_MANUAL",
                                               core::TTarloBackupType::BCK_FULL, nullptr,
                                               fixedClock({2011, 3, 8, 9, 5, 1})));
    t.ctx.folders.UserBackupFolder.clear();
    test::OpenedRestore opened(t);
    ASSERT_TRUE(opened.created);
    RestoreBackup &logic = opened.logic;
    TfmRestorebackup dialog(logic);
    dialog.show();
    // Waiting for the system archive makes sure the model has really read one folder before the
    // list moves on, so that leftovers of it could show up in the later lists.
    ASSERT_EQ(waitForRows(dialog.FileListBox1(), 1), 1);

    // Manual with no folder yet, then the data folder (which holds only folders), then the folder
    // of the manual backup: the list shows what each holds, no folder ever.
    dialog.typeButton(true)->click();
    EXPECT_EQ(settledRows(dialog.FileListBox1()), std::vector<std::string>{}) << "no folder chosen";
    // Answers are queued before the click, because Browse asks for its folder while the click is
    // being handled.
    t.ui.answerFolder(t.tree.root());
    dialog.findChild<QPushButton *>("btBrowse")->click();
    EXPECT_EQ(settledRows(dialog.FileListBox1()), std::vector<std::string>{}) << "the data folder";
    t.ui.answerFolder(manualFolder);
    dialog.findChild<QPushButton *>("btBrowse")->click();
    // The manual archive is dated 8 March and the system one 7 March, so a list mixing the two
    // folders would be noticed.
    EXPECT_EQ(settledRows(dialog.FileListBox1()),
              std::vector<std::string>{"TARLO_Backup_2011-03-08 090501_ManualFull.zip"});
    // Going back to System must return to the Backups folder, not stay in the folder browsed to
    // under Manual.
    dialog.typeButton(false)->click();
    EXPECT_EQ(settledRows(dialog.FileListBox1()),
              std::vector<std::string>{"TARLO_Backup_2011-03-07 090501_CtfResultsImport.zip"});
}

TEST(TfmImpExpGuestData, ImportListsGuestFilesAndExportAsksForAFolderOnly) {
    LockedTree t(mkdemo::InstallType::Classroom);
    ASSERT_TRUE(t.started);
    const std::string home = t.tree.box.at("home");
    // Both files hold a single byte that is no archive, so the list can tell them apart by name
    // alone. holiday.zip lacks the GUEST_DATA part and has to be left out.
    shell::test::writeBytes(home + "/TARLO_Backup_2011-03-07 090503_GUEST_DATA.zip", "x");
    shell::test::writeBytes(home + "/holiday.zip", "x");
    {
        // Import starts in home, so the guest file written there is listed without browsing.
        // FormCreate and FormShow run before the dialog is built on the logic.
        ImpExpGuestData logic(restoreParts(t.ctx, t.ui), t.ui, GuestDataMode::Import, home);
        logic.FormCreate();
        logic.FormShow();
        TfmImpExpGuestData dialog(logic);
        dialog.show();
        EXPECT_EQ(waitForRows(dialog.FileListBox1(), 1), 1);
        // Lets events still waiting after the rows arrived be handled, so that OK is checked in
        // its settled state.
        QApplication::processEvents();
        EXPECT_FALSE(dialog.bbOK()->isEnabled());
        dialog.selectFile("TARLO_Backup_2011-03-07 090503_GUEST_DATA.zip");
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        EXPECT_EQ(logic.dateLabel(), "07/03/2011 09:05:03");
        qt::test::savePicture(&dialog, "TfmImpExpGuestData-Import");

        // The folder above: only its guest files, not the folder listed before.
        const std::string above = std::filesystem::path(home).parent_path().string();
        shell::test::writeBytes(above + "/TARLO_Backup_2011-03-09 090503_GUEST_DATA.zip", "x");
        // The folder above contains home itself, so both a folder row and the older guest file
        // from home would be wrong here. The new file carries the 9th instead of the 7th to make
        // the difference visible.
        t.ui.answerFolder(above);
        dialog.findChild<QPushButton *>("btBrowse")->click();
        EXPECT_EQ(settledRows(dialog.FileListBox1()),
                  std::vector<std::string>{"TARLO_Backup_2011-03-09 090503_GUEST_DATA.zip"});
    }
    {
        // Same home, now for export: there is no file to pick, so the list stays hidden even
        // though home holds a guest file, and OK is enabled from the start.
        ImpExpGuestData logic(restoreParts(t.ctx, t.ui), t.ui, GuestDataMode::Export, home);
        logic.FormCreate();
        logic.FormShow();
        TfmImpExpGuestData dialog(logic);
        dialog.show();
        EXPECT_FALSE(dialog.FileListBox1()->isVisible());
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        qt::test::savePicture(&dialog, "TfmImpExpGuestData-Export");
    }
}

}  // namespace
}  // namespace tarlo::backup
