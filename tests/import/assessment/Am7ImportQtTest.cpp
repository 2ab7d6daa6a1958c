// The AM7 import wizard's window with real widgets, offscreen, on the School demo tree: every
// stage saved as a PNG under test-output/am7-import to look at, the header's colour, the filter's
// count and the keyboard's links.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include "TarloTestPaths.h"
#include "core/components/DateBox.h"
#include "core/lock/SystemLock.h"
#include "core/pupildata/AuditMethods.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/TfmAM7Import.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tests/support/AccessKeyCheck.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::imports::assessment::test {
namespace {

// The folder name passed to each saveShot() call, which keeps the pictures of all stages together.
const std::string kArea = "am7-import";

// Walks one wizard through its stages by clicks and keys, so each stage depends on the state the
// one before it left. The stage checks are assertions because the controls used after them have
// meaning on that stage alone. The walk stops at the last stage without pressing Finish, so
// nothing is imported.
TEST(Am7ImportWindow, EveryStageThroughItsControls) {
    // Qt needs its application object before the first widget is made, so this comes ahead of
    // everything else.
    tarlo::test::offscreenApp();
    pupils::test::PupilImportTree t;
    t.ui.answerByText = true;
    // The lock covers the audit, pupil and import data, and is taken before the import's tables
    // are opened further down.
    ASSERT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(t.ctx), t.ui,
                                          core::daAudit | core::daPupilData | core::daImport,
                                          "Importing Assessment Manager 7 data"));
    t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, "AUD_ImportSIMSAM7");
    std::string upn;
    // Takes the first pupil whose UPN has the full 13 characters, so that the result written below
    // belongs to a pupil of the demo tree.
    for (const auto &p : t.rows("Data/PPD/Pupils.dbf"))
        if (p.at("UPN").size() == 13) {
            upn = p.at("UPN");
            break;
        }
    ASSERT_TRUE(OpenAM7ImportTablesWithRetry(mappingWizardParts(t.ctx), t.ui));
    const std::string file = t.file("am7.xml");
    // A file with a single result and no result sets, which makes Stage 2 start on the date range.
    // Its date, 01/03/2011, is written day first, and the empty EndDate leaves the grade set's
    // period open.
    tarlo::shell::test::writeBytes(
        file,
        "<ResultFileV7><Header>Brookfield spring results</Header><ResultNode><Result><AspectExternalId>R"
        "</AspectExternalId><Student>" + upn + "</Student><Surname>Smith</Surname><Date>01/03/2011</Date>"
        "<ResultValue>3a</ResultValue></Result></ResultNode><AspectNode><Aspect><ExternalId>R</ExternalId>"
        "<Name>Reading</Name><GradesetExternalId>G</GradesetExternalId></Aspect></AspectNode><GradesetNode><Gradeset>"
        "<ExternalId>G</ExternalId><Name>Levels</Name><GradesetHistory><StartDate>01/09/2000</StartDate><EndDate/>"
        "</GradesetHistory></Gradeset></GradesetNode></ResultFileV7>");
    AssessmentServices services;
    services.match = [](core::TableComponent &, std::string_view, std::string_view, validation::RecordMarks &) {
        return true;
    };
    services.bulk.createRestorePoint = [](std::string_view, std::string &) { return true; };
    Am7ImportWizard wizard(mappingWizardParts(t.ctx), t.ui, services, std::string(TARLO_SOURCE_DIR) + "/data/mappings");
    // The save button's dialog, asked for by Alt+V: the kind of mapping each ask was for.
    std::vector<MappingKind> saves;
    // Records the kind of mapping it is asked about and returns false, leaving the answer
    // untouched.
    TfmAM7Import form(wizard, [&saves](SaveTransform &answer) {
        saves.push_back(answer.kind());
        return false;
    });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));  // its access keys act
    EXPECT_EQ(form.windowTitle(), "TARLO AM7 Historical Data Import Utility");
    EXPECT_EQ(form.width(), 908);
    EXPECT_FALSE(form.acGoNextStage->isEnabled());
    // Set before the click, since the button's question for a file is answered from here during
    // the click itself.
    t.ui.file = file;
    form.btnOpenImportFile->click();
    EXPECT_TRUE(form.acGoNextStage->isEnabled());
    EXPECT_EQ(form.memHeader->text(), "Brookfield spring results");
    tarlo::test::saveShot(form, kArea, "1-file");

    form.acGoNextStage->click();
    ASSERT_EQ(wizard.stage(), 2);
    EXPECT_TRUE(form.rbDateRange->isChecked()) << "no result sets";
    EXPECT_FALSE(form.acGoNextStage->isEnabled());
    // The dates typed as a user types them, each box left with Tab; the after date without its 0s.
    QApplication::setActiveWindow(&form);
    form.dtAfter->setFocus();
    QTest::keyClicks(form.dtAfter, "1/9/2010");
    // Leaving the box is what completes the typed date: "1/9/2010" is shown as "01/09/2010" once
    // Tab has moved the focus on.
    QTest::keyClick(form.dtAfter, Qt::Key_Tab);
    EXPECT_EQ(form.dtAfter->text(), "01/09/2010");
    form.dtBefore->setFocus();
    QTest::keyClicks(form.dtBefore, "31/08/2011");
    QTest::keyClick(form.dtBefore, Qt::Key_Tab);
    // The count follows from both dates: 01/03/2011 lies between 01/09/2010 and 31/08/2011, so the
    // one result is found and the next stage opens.
    EXPECT_EQ(form.lblRecords->text(), "Possible Records Found: 1.");
    EXPECT_TRUE(form.acGoNextStage->isEnabled());
    tarlo::test::saveShot(form, kArea, "2-options");

    form.acGoNextStage->click();
    // When the stage is not reached, the last message the wizard gave is printed with the failure;
    // the test for an empty list guards the call to back().
    ASSERT_EQ(wizard.stage(), 3) << (t.ui.messages().empty() ? "" : t.ui.messages().back().text);
    EXPECT_EQ(form.IxItemListEditorFieldMapping->rowCount(), 37);
    // The link goes to the current row of the table, so the row is chosen first, then the aspect,
    // and Return in the list joins them.
    form.IxItemListEditorFieldMapping->setCurrentCell(1, 1);  // Reading
    form.lbAvailableAspects->setCurrentRow(0);
    QTest::keyClick(form.lbAvailableAspects, Qt::Key_Return);
    EXPECT_EQ(form.IxItemListEditorFieldMapping->item(1, 1)->text(), "Reading");
    tarlo::test::saveShot(form, kArea, "3-aspects");
    // Alt+V is the save button's; no other control of the page shares a key with another.
    EXPECT_EQ(form.bbtnSave->text(), "Sa&ve subject mappings");
    // The helper returns the keys that are shared as text, so an empty string means there is no
    // clash.
    EXPECT_EQ(tarlo::test::sharedAccessKeys(form), "");
    // Pressed with the focus in the list, to show that the key reaches the button from there and
    // is not taken by the list.
    ASSERT_TRUE(tarlo::test::pressAccessKey(form, form.lbAvailableAspects, Qt::Key_V));
    EXPECT_EQ(saves, std::vector<MappingKind>{MappingKind::Field});

    form.acGoNextStage->click();
    ASSERT_EQ(wizard.stage(), 4);
    ASSERT_EQ(form.IxItemListEditorValueMapping->rowCount(), 1);
    // The key is made of the grade set's id, its name, its period and the value, joined by colons.
    // The empty second bracket is the period's missing end date.
    EXPECT_EQ(form.IxItemListEditorValueMapping->item(0, 0)->text(), "G:Levels:[01/09/2000] to []:3a");
    form.IxItemListEditorValueMapping->setCurrentCell(0, 1);
    // Exact matching picks the level "3a" itself; the [0] relies on the list holding it.
    form.lbScores->setCurrentItem(form.lbScores->findItems("3a", Qt::MatchExactly)[0]);
    QTest::keyClick(form.lbScores, Qt::Key_Return);
    EXPECT_EQ(form.IxItemListEditorValueMapping->item(0, 1)->text(), "3a");
    tarlo::test::saveShot(form, kArea, "4-values");
    EXPECT_EQ(form.bbtnSave->text(), "Sa&ve value mappings");
    EXPECT_EQ(tarlo::test::sharedAccessKeys(form), "");
    ASSERT_TRUE(tarlo::test::pressAccessKey(form, form.lbScores, Qt::Key_V));
    // The list keeps the earlier entry, so the same button has now asked once for each kind. The
    // extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(saves, (std::vector<MappingKind>{MappingKind::Field, MappingKind::Value}));
    EXPECT_EQ(tarlo::test::shownAccessKeys(form).at(u'a'),
              std::vector<std::string>{"&Apply value mapping set"});

    form.acGoNextStage->click();
    // The wizard goes from Stage 4 straight to 6 here, and the Next button then reads as Finish.
    ASSERT_EQ(wizard.stage(), 6) << (t.ui.messages().empty() ? "" : t.ui.messages().back().text);
    EXPECT_EQ(form.acGoNextStage->text(), "&Finish");
    tarlo::test::saveShot(form, kArea, "6-finish");
    // Gives back the tables opened near the start; the wizard and its window are still alive at
    // this point.
    releaseAm7ImportTables(mappingWizardParts(t.ctx));
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
