// The backup dialogs as a person sees them, saved as pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "QtTestSupport.h"
#include "backup/TfmBackup.h"
#include "backup/TfmImpExpGuestData.h"
#include "backup/TfmRestorebackup.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::backup {
namespace {

using core::test::LockedTree;
using core::test::fixedClock;

// Lets the file model read its folder until the view shows `rows` rows.
int waitForRows(QFileSystemModel *model, const QModelIndex &root, int rows)
{
    QElapsedTimer timer;
    timer.start();
    while (model->rowCount(root) < rows && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return model->rowCount(root);
}

TEST(TfmBackup, SchoolOffersTheEvidenceAndLaDoesNot)
{
    for (auto type : {mkdemo::InstallType::School, mkdemo::InstallType::La}) {
        LockedTree t(type);
        ASSERT_TRUE(t.started);
        Backup logic(t.ctx, t.ui);
        TfmBackup dialog(logic);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle().toStdString(), logic.caption());
        EXPECT_EQ(dialog.cbBackupEvidence()->isVisible(), type == mkdemo::InstallType::School);
        EXPECT_FALSE(dialog.bbOK()->isEnabled());
        dialog.edBackupDir()->setText("/srv/backups");
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        EXPECT_EQ(logic.folder, "/srv/backups");
        qt::test::savePicture(&dialog, type == mkdemo::InstallType::School ? "TfmBackup-School" : "TfmBackup-LA");
    }
}

TEST(TfmRestorebackup, ListsTheRestorePointsAndDescribesTheSelectedOne)
{
    LockedTree t;
    ASSERT_TRUE(t.locked);
    const char *kinds[] = {"BCK_PIVATS", "BCK_CTF", "BCK_PUPDEL"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(core::CreateRestorePointOfType(t.ctx, t.ui, kinds[i], core::TTarloBackupType::BCK_PUPILDATA,
                                                   nullptr, fixedClock({2011, 3, 7, 9, 5, i})));
    RestoreBackup logic(t.ctx, t.ui);
    ASSERT_TRUE(logic.FormCreate());
    logic.FormShow();
    TfmRestorebackup dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Restore from backup");
    EXPECT_EQ(waitForRows(dialog.fileModel(), dialog.FileListBox1()->rootIndex(), 3), 3);
    EXPECT_FALSE(dialog.btnRestore()->isEnabled());
    dialog.selectFile("TARLO_Backup_2011-03-07 090501_CtfResultsImport.zip");
    EXPECT_TRUE(dialog.btnRestore()->isEnabled());
    EXPECT_EQ(logic.dateLabel(), "2011-03-07 09:05:01");
    qt::test::savePicture(&dialog, "TfmRestorebackup");

    // Manual without a folder lists nothing and says why.
    dialog.typeButton(true)->click();
    EXPECT_EQ(logic.directoryLabel(), kNoDirectorySelected);
    EXPECT_FALSE(dialog.btnRestore()->isEnabled());
}

TEST(TfmImpExpGuestData, ImportListsGuestFilesAndExportAsksForAFolderOnly)
{
    LockedTree t(mkdemo::InstallType::Classroom);
    ASSERT_TRUE(t.started);
    const std::string home = t.tree.box.at("home");
    shell::test::writeBytes(home + "/TARLO_Backup_2011-03-07 090503_GUEST_DATA.zip", "x");
    shell::test::writeBytes(home + "/holiday.zip", "x");
    {
        ImpExpGuestData logic(t.ctx, t.ui, GuestDataMode::Import, home);
        logic.FormCreate();
        logic.FormShow();
        TfmImpExpGuestData dialog(logic);
        dialog.show();
        EXPECT_EQ(waitForRows(dialog.fileModel(), dialog.FileListBox1()->rootIndex(), 1), 1);
        QApplication::processEvents();
        EXPECT_FALSE(dialog.bbOK()->isEnabled());
        dialog.selectFile("TARLO_Backup_2011-03-07 090503_GUEST_DATA.zip");
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        EXPECT_EQ(logic.dateLabel(), "2011-03-07 09:05:03");
        qt::test::savePicture(&dialog, "TfmImpExpGuestData-Import");
    }
    {
        ImpExpGuestData logic(t.ctx, t.ui, GuestDataMode::Export, home);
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
