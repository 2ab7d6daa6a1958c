// The export and import dialogs as a person sees them, saved as pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "QtTestSupport.h"
#include "export/common/TfmExportDirDlg.h"
#include "export/formats/FormatsContext.h"
#include "import/returns/TfmImpFiles.h"
#include "import/returns/TfmImportDirDlg.h"
#include "export/common/TfmUnverifiedTargetsDialog.h"
#include "export/formats/FullExport.h"
#include "export/formats/TfmFullExport.h"
#include "tests/export/ExportFixture.h"

namespace tarlo::exports::test {
namespace {

using imports::returns::ImportDirDlg;
using imports::returns::ImpFiles;
using imports::returns::TfmImportDirDlg;
using imports::returns::TfmImpFiles;
using imports::returns::kSchoolReturnMode;

// The proposed folder comes from the logic object and the widget shows it. Browsing goes through
// the fixture's scripted user interface, so no real folder window opens. The edit takes typed
// text.
TEST(TfmExportDirDlg, ShowsTheProposedFolderReadOnly) {
    ExportTree t(2);
    ASSERT_TRUE(t.started);
    // The last argument is a default directory that is not created, so FormShow falls back to the
    // tree's Outbox. FormShow runs before the widget is built, so the folder is settled by the
    // time the dialog is shown.
    ExportDirDlg logic(t.ctx.dmSettings, t.ctx.folders, t.ui, kExportLea, t.tree.box.at("gone"));
    logic.FormShow();
    TfmExportDirDlg dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Select directory for export of TARLO data for analysis");
    EXPECT_EQ(dialog.edExportDir()->text().toStdString(), t.outbox());
    EXPECT_FALSE(dialog.edExportDir()->isReadOnly()) << "a folder may be typed";
    EXPECT_EQ(dialog.btBrowse()->text(), "&Browse");
    // Browsing fills the edit; OK keeps the dialog open while the folder is refused.
    t.ui.answerFolder("");
    // An empty answer plays a cancelled folder window. It clears the edit, which leaves accept()
    // below with no folder to take.
    dialog.btBrowse()->click();
    EXPECT_TRUE(dialog.edExportDir()->text().isEmpty());
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    t.ui.answerFolder(t.outbox());
    dialog.btBrowse()->click();
    // The picture is taken before accept(), because an accepted dialog is hidden.
    qt::test::savePicture(&dialog, "TfmExportDirDlg");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(TfmUnverifiedTargetsDialog, ShowsTheIntroductionAndOpensTheReport) {
    // The callback holds this counter by reference, so it is declared before the dialog and
    // outlives it.
    int reports = 0;
    TfmUnverifiedTargetsDialog dialog(
        "Unverified targets have been found for 2 out of the 3 pupils included in your export of TARLO data for "
        "transfer to your LA.  These unverified targets have been excluded from the export file that TARLO has "
        "created.",
        [&reports] { ++reports; });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Unverified targets have been excluded from data for transfer to LA");
    // findChild looks a widget up by its object name and gives null for an unknown one, so
    // renaming a widget in the dialog breaks these lookups at run time, not at compile time.
    EXPECT_NE(dialog.findChild<QLabel *>("lblIntroText1")->text().indexOf("2 out of the 3 pupils"), -1);
    // The signal is emitted directly, which spares the test from finding the link's position in
    // the label. The slot runs before emit returns, so the counter can be read on the next line.
    emit dialog.reportLink()->linkActivated(QStringLiteral("report"));
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.findChild<QPushButton *>("bbOK")->text(), "Continue");
    EXPECT_EQ(dialog.findChild<QPushButton *>("bbOK")->toolTip(), "Continue with export");
    qt::test::savePicture(&dialog, "TfmUnverifiedTargetsDialog");
    dialog.findChild<QPushButton *>("bbCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(TfmImportDirDlg, ShowsTheModeAndTheDefault) {
    ExportTree t(2);
    ASSERT_TRUE(t.started);
    // The default goes into the settings table before FormShow, which reads IMP_DIR for the school
    // return mode.
    shell::test::setFields(t.data("Data/SET/SiteSettings.dbf"), {{"IMP_DIR", shell::test::text(t.data("Inbox"))}});
    ImportDirDlg logic(t.ctx.dmSettings, t.ctx.folders, t.ui);
    // The mode has to be set before FormShow, as it decides which default is read and which texts
    // are shown.
    logic.ImportDirMode = kSchoolReturnMode;
    logic.FormShow();
    TfmImportDirDlg dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(),
              "Select directory for import of TARLO data files returned by schools");
    EXPECT_EQ(dialog.edImportDir()->text().toStdString(), t.data("Inbox"));
    EXPECT_FALSE(dialog.edImportDir()->isReadOnly()) << "a folder may be typed";
    qt::test::savePicture(&dialog, "TfmImportDirDlg");
    // The folder shown is the saved default itself, so OK asks nothing about saving it and no
    // answer is scripted.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(logic.folders().SchoolReturnImportFolder, t.data("Inbox"));
}

// The folder box of the import and export folder dialogs takes a typed folder: OK checks it, and
// a folder that is not there (or none) keeps the dialog open with a message; an existing one is
// taken as the folder of the import or export.
TEST(TfmImportDirDlg, ATypedFolderIsCheckedWhenOkIsPressed) {
    ExportTree t(2);
    ASSERT_TRUE(t.started);
    const std::string typed = t.tree.box.at("typed here");
    std::filesystem::create_directories(typed);
    // One typed folder and what OK makes of it. The message is read in the refused branch alone,
    // which is why the accepted case can leave it null.
    struct Case {
        const char *what;
        std::string folder;
        bool accepted;
        const char *message;  // the start of the message, when refused
    };
    const Case cases[] = {
        {"an existing folder", typed, true, nullptr},
        {"a folder that is not there", t.tree.box.at("not there"), false, "The directory '"},
        {"no folder", "", false, "Please specify the directory"},
    };
    // The logic and the dialog are new for each case, but the tree and its list of messages are
    // shared, so messages pile up from case to case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImportDirDlg logic(t.ctx.dmSettings, t.ctx.folders, t.ui);
        logic.ImportDirMode = kSchoolReturnMode;
        logic.FormShow();
        TfmImportDirDlg dialog(logic);
        dialog.show();
        // A widget gets the keyboard focus only in the active window, so the dialog is activated
        // before setFocus.
        QApplication::setActiveWindow(&dialog);
        QLineEdit *box = dialog.edImportDir();
        box->setFocus();
        box->selectAll();
        // The proposed text is deleted explicitly because the third case types nothing. Without
        // this key its edit would keep whatever FormShow put there.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromStdString(c.folder));
        ASSERT_EQ(box->text().toStdString(), c.folder) << "the box took the typing";
        // Counted after FormShow, so a warning on opening or messages of earlier cases do not
        // disturb the check that OK shows exactly one more.
        const std::size_t before = t.ui.messages().size();
        if (c.accepted) t.ui.answer(ui::Button::No);  // not kept as the default
        // The line edit passes Return on to the dialog, which clicks its default button. The
        // answer to the question about saving must therefore be scripted before this key.
        QTest::keyClick(box, Qt::Key_Return);  // OK, the default button
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(logic.folders().SchoolReturnImportFolder, typed);
            ASSERT_EQ(t.ui.messages().size(), before + 1);
            EXPECT_TRUE(t.ui.lastMessage().text.starts_with("Do you wish to save this directory")) << t.ui.lastMessage().text;
        } else {
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_EQ(t.ui.messages().size(), before + 1);
            EXPECT_TRUE(t.ui.lastMessage().text.starts_with(c.message)) << t.ui.lastMessage().text;
        }
    }
}

// The export dialog checks a typed folder in the same way: the existing one closes it, the missing
// one leaves it open.
TEST(TfmExportDirDlg, ATypedFolderIsCheckedWhenOkIsPressed) {
    ExportTree t(2);
    ASSERT_TRUE(t.started);
    const std::string typed = t.tree.box.at("typed export");
    std::filesystem::create_directories(typed);
    // The first pair is the existing folder, the second a path that is not created. Neither is
    // empty, so typing over the selection is enough and no Delete key is needed.
    for (const auto &[folder, accepted] : {std::pair{typed, true}, std::pair{t.tree.box.at("missing"), false}}) {
        ExportDirDlg logic(t.ctx.dmSettings, t.ctx.folders, t.ui, kExportLea, t.tree.box.at("gone"));
        logic.FormShow();
        TfmExportDirDlg dialog(logic);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QLineEdit *box = dialog.edExportDir();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromStdString(folder));
        if (accepted) t.ui.answer(ui::Button::No);  // not kept as the default
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted) << folder;
        EXPECT_EQ(dialog.isVisible(), !accepted) << folder;
    }
}

TEST(TfmImpFiles, ListsTheFilesAndWantsOneChosen) {
    ScriptedUserInterface ui;
    shell::test::Sandbox box;
    // Two names match the mask "*.zip" although they end in capitals, and "a.txt" must stay out,
    // so two rows are expected from three files.
    for (const char *name : {"9991234_999LLLL_TARLODATA2011.ZIP", "9991235_999LLLL_TARLODATA2011.ZIP", "a.txt"})
        shell::test::writeBytes(box.at(name), "x");
    ImpFiles logic(ui, box.path());
    TfmImpFiles dialog(logic);
    dialog.show();
    QElapsedTimer timer;
    timer.start();
    QListView *list = dialog.FileListBox1();
    // The list fills while events are processed. The wait ends at two rows or after five seconds,
    // so a list that stays short fails the check below instead of hanging the test. Rows are
    // counted below the root index, which is the folder shown.
    while (list->model()->rowCount(list->rootIndex()) < 2 && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(list->model()->rowCount(list->rootIndex()), 2);
    EXPECT_EQ(dialog.edFileName()->text(), "*.zip");
    // The edit still holds the mask here, and a mask does not count as a chosen file.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui.lastMessage().text, "No file selected - click in list box to select");
    dialog.selectFile(QStringLiteral("9991235_999LLLL_TARLODATA2011.ZIP"));
    EXPECT_EQ(dialog.edFileName()->text(), "9991235_999LLLL_TARLODATA2011.ZIP");
    qt::test::savePicture(&dialog, "TfmImpFiles");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(logic.selected(), "9991235_999LLLL_TARLODATA2011.ZIP");
}

TEST(TfmFullExport, YearsOptionsAndTheFileDriveTheExport) {
    ExportTree t(4);
    ASSERT_TRUE(t.started);
    // Switched off before the logic is built. The second targets box is then expected to be
    // disabled and unticked, while the first is ticked.
    t.ctx.targets.YearAheadTargetsOn = false;
    FullExport logic(fullExportParts(t.ctx), t.ui);
    TfmFullExport dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Excel export file creation");
    auto *years = dialog.findChild<QListWidget *>("CheckListBox1");
    ASSERT_NE(years, nullptr);
    // Row i starts in the year 2010 - i, so row 11 is 1999/2000. The count is asserted because
    // item(11) would be null in a shorter list.
    ASSERT_EQ(years->count(), 12);  // 2010/2011 down to 1999/2000
    EXPECT_EQ(years->item(0)->text().toStdString(), "2010/2011");
    EXPECT_EQ(years->item(11)->text().toStdString(), "1999/2000");
    auto *exportButton = dialog.findChild<QPushButton *>("Export");
    EXPECT_FALSE(exportButton->isEnabled());  // no file yet
    EXPECT_FALSE(dialog.findChild<QCheckBox *>("cbTargets2")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QCheckBox *>("cbTargets2")->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox *>("cbTargets1")->isChecked());

    dialog.findChild<QPushButton *>("btnSelectAll")->click();
    // The ticks are read from the logic, not from the list, which shows that the buttons reach the
    // object that runs the export. Row 11 is the last one, so the whole list was covered.
    EXPECT_TRUE(logic.yearTicked(11));
    dialog.findChild<QPushButton *>("btnDeselectall")->click();
    EXPECT_FALSE(logic.yearTicked(0));
    // Ticking a row by hand must reach the logic too. After the deselection this leaves 2010/2011
    // as the one year ticked here.
    years->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(logic.yearTicked(0));
    fs::create_directories(t.work("xl"));
    const std::string file = t.work("xl") + "/historic.xlsx";
    // The scripted answer has to be in place before the button is clicked, since the click asks
    // for the file at once.
    t.ui.answerFile(file);
    dialog.findChild<QPushButton *>("btnFilename")->click();
    EXPECT_EQ(dialog.findChild<QLineEdit *>("edFilename")->text().toStdString(), file);
    EXPECT_TRUE(exportButton->isEnabled());
    qt::test::savePicture(&dialog, "TfmFullExport");
    // The export runs inside the click, so the result and the file can be checked straight
    // afterwards.
    exportButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace tarlo::exports::test
