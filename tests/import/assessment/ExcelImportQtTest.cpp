// The Excel/CSV import wizard's window with real widgets, offscreen, on the School demo tree:
// every stage saved as a PNG under test-output/excel-import to look at, the buttons following the
// wizard's rules, a click on a grid row choosing the heading row, and a heading dropped or
// double-clicked onto a subject.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "core/lock/SystemLock.h"
#include "core/pupildata/AuditMethods.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/TfmHDU_ExcelImport.h"
#include "import/assessment/TfmSaveTransform.h"
#include "core/base/CursorReading.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tests/support/AccessKeyCheck.h"
#include "tests/support/EditedDialogCases.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::imports::assessment::test {
namespace {

const std::string kArea = "excel-import";

TEST(ExcelImportWindow, EveryStageThroughItsControls) {
    tarlo::test::offscreenApp();
    pupils::test::PupilImportTree t;
    t.ui.answerByText = true;
    ASSERT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(t.ctx), t.ui,
                                          core::daAudit | core::daPupilData | core::daImport,
                                          "Importing Excel or CSV data"));
    t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, "AUD_ImportExcel");
    std::string upn;
    for (const auto &p : t.rows("Data/PPD/Pupils.dbf"))
        if (p.at("UPN").size() == 13) {
            upn = p.at("UPN");
            break;
        }
    ASSERT_TRUE(OpenExcelImportTablesWithRetry(mappingWizardParts(t.ctx), t.ui));
    const std::string file = t.file("marks.csv");
    tarlo::shell::test::writeBytes(file, "Results of the spring term,,\r\nUPN,Surname,English\r\n" + upn +
                                             ",Smith,3a\r\nB123456789012,Jones,2b\r\n");
    AssessmentServices services;
    services.match = [](core::TableComponent &, std::string_view, std::string_view, validation::RecordMarks &) {
        return true;
    };
    services.bulk.createRestorePoint = [](std::string_view, std::string &) { return true; };
    ExcelImportWizard wizard(mappingWizardParts(t.ctx), t.ui, services);
    // The save button's dialog, asked for by Alt+V: the kind of mapping each ask was for.
    std::vector<MappingKind> saves;
    TfmHDU_ExcelImport form(wizard, [&saves](SaveTransform &answer) {
        saves.push_back(answer.kind());
        return false;
    });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));  // its access keys act
    EXPECT_EQ(form.windowTitle(), "TARLO Excel/CSV Historical Data Import Utility");
    EXPECT_EQ(form.width(), 910);
    EXPECT_EQ(form.pages->currentIndex(), 0);
    EXPECT_FALSE(form.acGoNextStage->isVisible());
    EXPECT_EQ(form.lblFieldStatus->text(), "Subject mapping: Default");
    tarlo::test::saveShot(form, kArea, "1-file");

    t.ui.file = file;
    form.btnOpenImportFile->click();
    ASSERT_EQ(wizard.stage(), 2);
    EXPECT_EQ(form.pages->currentIndex(), 1);
    ASSERT_EQ(form.PgCtlStrGrid->count(), 1);
    EXPECT_EQ(form.PgCtlStrGrid->tabText(0), "marks.csv");
    EXPECT_FALSE(form.acGoNextStage->isEnabled());
    auto *grid = qobject_cast<QTableView *>(form.PgCtlStrGrid->widget(0));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "C");
    // The UPN column shows a whole UPN.
    const QModelIndex upnCell = grid->model()->index(2, 0);
    ASSERT_EQ(upnCell.data().toString().toStdString(), upn);
    EXPECT_GE(grid->columnWidth(0), grid->sizeHintForIndex(upnCell).width());
    // A click on the second row: its headings become the columns.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    EXPECT_TRUE(form.acGoNextStage->isEnabled());
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toString(), "HEADINGS");
    tarlo::test::saveShot(form, kArea, "2-heading-row");

    form.acGoNextStage->click();
    ASSERT_EQ(wizard.stage(), 3);
    EXPECT_FALSE(form.gbOptions->isEnabled());
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(form.acGoNextStage->isEnabled());
    tarlo::test::saveShot(form, kArea, "3-first-data-row");

    form.acGoNextStage->click();
    ASSERT_EQ(wizard.stage(), 4);
    EXPECT_EQ(form.pages->currentIndex(), 2);
    EXPECT_EQ(form.IxItemListEditorFieldMapping->rowCount(), 42);
    EXPECT_EQ(form.IxItemListEditorFieldMapping->item(0, 0)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(form.lbAvailableColumns->count(), 3);
    EXPECT_FALSE(form.acGoNextStage->isEnabled());
    EXPECT_TRUE(form.bbtnSave->isVisible());
    EXPECT_EQ(form.bbtnSave->text(), "Sa&ve Field Mappings");
    // UPN: the first row is current; a double-click on the heading links it.
    form.IxItemListEditorFieldMapping->setCurrentCell(0, 1);
    const QList<QListWidgetItem *> upnItem = form.lbAvailableColumns->findItems("UPN", Qt::MatchExactly);
    ASSERT_EQ(upnItem.size(), 1);
    form.lbAvailableColumns->setCurrentItem(upnItem[0]);
    QTest::keyClick(form.lbAvailableColumns, Qt::Key_Return);
    EXPECT_EQ(form.IxItemListEditorFieldMapping->item(0, 1)->text(), "UPN");
    EXPECT_TRUE(form.acGoNextStage->isEnabled());
    form.IxItemListEditorFieldMapping->setCurrentCell(5, 1);
    form.lbAvailableColumns->setCurrentItem(form.lbAvailableColumns->findItems("English", Qt::MatchExactly)[0]);
    QTest::keyClick(form.lbAvailableColumns, Qt::Key_Return);
    EXPECT_EQ(form.IxItemListEditorFieldMapping->item(5, 1)->text(), "English");
    EXPECT_EQ(form.lblFieldStatus->text(), "Subject mapping: * Default");
    tarlo::test::saveShot(form, kArea, "4-columns");
    // Alt+V is the save button's, no other control of the page shares a key with another.
    EXPECT_EQ(tarlo::test::sharedAccessKeys(form), "");
    EXPECT_EQ(tarlo::test::shownAccessKeys(form).count(u'v'), 1u);
    ASSERT_TRUE(tarlo::test::pressAccessKey(form, form.IxItemListEditorFieldMapping, Qt::Key_V));
    EXPECT_EQ(saves, std::vector<MappingKind>{MappingKind::Field});
    EXPECT_EQ(wizard.stage(), 4);
    {
        SaveTransform answer = wizard.saveSetup();
        TfmSaveTransform dialog(answer, t.ui, kExcelImportHelpContext);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Save Field Mapping Set");
        EXPECT_FALSE(dialog.rbSaveModifications->isEnabled()) << "the template is active";
        dialog.edName->setText("Year 6 marks");
        dialog.edDescription->setText("The spring term's spreadsheet");
        tarlo::test::saveShot(dialog, kArea, "4-save-field-set");
    }

    form.acGoNextStage->click();  // the unmapped Surname: Yes
    ASSERT_EQ(wizard.stage(), 5);
    EXPECT_EQ(form.pages->currentIndex(), 3);
    ASSERT_EQ(form.IxItemListEditorValueMapping->rowCount(), 2);
    EXPECT_GT(form.lbScores->count(), 10);
    form.IxItemListEditorValueMapping->setCurrentCell(1, 1);
    form.lbScores->setCurrentItem(form.lbScores->findItems("3a", Qt::MatchExactly)[0]);
    QTest::keyClick(form.lbScores, Qt::Key_Return);
    EXPECT_EQ(form.IxItemListEditorValueMapping->item(1, 1)->text(), "3a");
    tarlo::test::saveShot(form, kArea, "5-values");
    EXPECT_EQ(form.bbtnSave->text(), "Sa&ve value mappings");
    EXPECT_EQ(tarlo::test::sharedAccessKeys(form), "");
    form.activateWindow();  // again: the save dialog shown above was the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(tarlo::test::pressAccessKey(form, form.IxItemListEditorValueMapping, Qt::Key_V));
    EXPECT_EQ(saves, (std::vector<MappingKind>{MappingKind::Field, MappingKind::Value}));
    // Alt+B goes back a stage and Alt+N on again, as the buttons do.
    ASSERT_TRUE(tarlo::test::pressAccessKey(form, form.IxItemListEditorValueMapping, Qt::Key_B));
    EXPECT_EQ(wizard.stage(), 4);
    ASSERT_TRUE(tarlo::test::pressAccessKey(form, form.IxItemListEditorFieldMapping, Qt::Key_N));  // the unmapped Surname: Yes
    ASSERT_EQ(wizard.stage(), 5);

    form.acGoNextStage->click();
    ASSERT_EQ(wizard.stage(), 7) << "a declined staging? " << (t.ui.messages().empty() ? "" : t.ui.messages().back().text);
    EXPECT_EQ(form.acGoNextStage->text(), "&Finish");
    EXPECT_TRUE(form.acGoNextStage->isEnabled());
    tarlo::test::saveShot(form, kArea, "7-finish");
    releaseExcelImportTables(mappingWizardParts(t.ctx));
}

// The save dialog of a mapping set: a name typed is not thrown away by Escape, Cancel or the close
// box without the question; Yes saves it as Save does (the dialog's answer names the set).
TEST(SaveMappingSetDialog, AsksBeforeATypedNameIsThrownAway) {
    tarlo::test::offscreenApp();
    tarlo::test::ScriptedUserInterface ui;
    int entry = 0;
    tarlo::test::expectAsksBeforeThrowingAway("save dialog", [&] {
        struct Open {
            explicit Open(ui::UserInterface &ui)
                : logic([] {
                      SaveTransform s;
                      s.SetUpSaveTransform("Default", "", SetSource::Excel, MappingKind::Field,
                                           [](const std::string &) { return false; });
                      return s;
                  }()),
                  dialog(logic, ui, kExcelImportHelpContext) {}
            SaveTransform logic;
            TfmSaveTransform dialog;
        };
        auto o = std::make_shared<Open>(ui);
        const std::string name = "Spring marks " + std::to_string(++entry);
        tarlo::test::EditedDialog e{&o->dialog, &ui};
        e.enter = [o, name] {
            o->dialog.edName->setFocus();
            QTest::keyClicks(o->dialog.edName, QString::fromStdString(name));
        };
        e.shown = [o, name] { return o->dialog.edName->text().toStdString() == name; };
        e.stored = [o, name] {
            return o->dialog.result() == QDialog::Accepted && o->logic.result() == SaveTransform::Result::SaveNew &&
                   o->logic.name() == name;
        };
        e.keep = o;
        e.cancelButton = "btnCancel";
        return e;
    });
}

// The Excel/CSV import window on its column stage: a column linked to a subject with the keyboard
// and not yet saved as a mapping set is not thrown away by Escape or the close box without the
// question; Yes asks for the set's name as Save does and writes the set (FieldImportTransform.dbf
// read back by a cursor of its own).
TEST(ExcelImportWindow, AsksBeforeAnUnsavedColumnMappingIsThrownAway) {
    tarlo::test::offscreenApp();
    pupils::test::PupilImportTree t;
    ASSERT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(t.ctx), t.ui,
                                          core::daAudit | core::daPupilData | core::daImport,
                                          "Importing Excel or CSV data"));
    t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, "AUD_ImportExcel");
    ASSERT_TRUE(OpenExcelImportTablesWithRetry(mappingWizardParts(t.ctx), t.ui));
    const std::string file = t.file("marks.csv");
    tarlo::shell::test::writeBytes(file, "UPN,Surname,English\r\nA123456789012,Smith,3a\r\n");
    // The wizard holds the set table exclusively: it is read through its component, every row.
    const auto setNamed = [&t](const std::string &name) {
        core::TableComponent &sets = t.ctx.dmImport.taFieldImportTransform;
        for (sets.first(); !sets.eof(); sets.next())
            if (core::rightTrimmedText(sets, "NAME") == name) return true;
        return false;
    };
    int entry = 0;
    tarlo::test::expectAsksBeforeThrowingAway("Excel/CSV import window", [&] {
        struct Open {
            Open(pupils::test::PupilImportTree &t, AssessmentServices services, MappingImportWindow::AskSave ask)
                : wizard(mappingWizardParts(t.ctx), t.ui, std::move(services)), form(wizard, std::move(ask)) {}
            ExcelImportWizard wizard;
            TfmHDU_ExcelImport form;
        };
        const std::string name = "Spring marks " + std::to_string(++entry);
        // Save's dialog, answered as a person does: the name typed, then Save.
        const auto ask = [&t, name](SaveTransform &answer) {
            TfmSaveTransform dialog(answer, t.ui, kExcelImportHelpContext);
            dialog.show();
            dialog.edName->setFocus();
            QTest::keyClicks(dialog.edName, QString::fromStdString(name));
            QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
            return dialog.result() == QDialog::Accepted;
        };
        AssessmentServices services;
        services.match = [](core::TableComponent &, std::string_view, std::string_view, validation::RecordMarks &) {
            return true;
        };
        auto o = std::make_shared<Open>(t, services, ask);
        TfmHDU_ExcelImport &form = o->form;
        // The file, its heading row and first data row, as the window's own test chooses them.
        t.ui.answerByText = true;
        t.ui.file = file;
        form.show();
        form.btnOpenImportFile->click();
        auto *grid = qobject_cast<QTableView *>(form.PgCtlStrGrid->widget(0));
        EXPECT_NE(grid, nullptr);
        if (grid) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(0, 1)).center());
            form.acGoNextStage->click();
            grid->setCurrentIndex(grid->model()->index(1, 0));
            QTest::keyClick(grid, Qt::Key_Return);
            form.acGoNextStage->click();
        }
        EXPECT_EQ(o->wizard.stage(), 4) << "on the column stage";
        t.ui.answerByText = false;
        tarlo::test::EditedDialog e{&form, &t.ui};
        e.enter = [&form] {
            // English's row chosen in the subjects with the arrow keys, then the heading chosen in
            // the columns and Return.
            form.IxItemListEditorFieldMapping->setFocus();
            form.IxItemListEditorFieldMapping->setCurrentCell(0, 1);
            for (int i = 0; i < 5; ++i) QTest::keyClick(form.IxItemListEditorFieldMapping, Qt::Key_Down);
            form.lbAvailableColumns->setFocus();
            form.lbAvailableColumns->setCurrentRow(0);
            while (form.lbAvailableColumns->currentItem() &&
                   form.lbAvailableColumns->currentItem()->text() != "English" &&
                   form.lbAvailableColumns->currentRow() + 1 < form.lbAvailableColumns->count())
                QTest::keyClick(form.lbAvailableColumns, Qt::Key_Down);
            QTest::keyClick(form.lbAvailableColumns, Qt::Key_Return);
        };
        e.shown = [&form] {
            return form.IxItemListEditorFieldMapping->item(5, 1)->text() == "English" &&
                   form.lblFieldStatus->text() == "Subject mapping: * Default";
        };
        e.stored = [setNamed, name] { return setNamed(name); };
        e.keep = o;
        e.cancelButton = nullptr;  // the wizard has none: Escape and the close box leave it
        return e;
    });
    releaseExcelImportTables(mappingWizardParts(t.ctx));
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
