// The transfer import's comparison dialog with real widgets, offscreen, in both modes, each saved
// as a PNG under test-output/transfer-import to look at: Import disabled until the match box is
// ticked (a click on its caption does not tick it), the needs boxes enabled with their box, the
// overwrite items, the needs warning keeping the dialog open, Cancel.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "import/pupils/TfmTransferImportPupilDlg.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::imports::pupils::test {
namespace {

using tarlo::test::ScriptedUserInterface;
const std::string kArea = "transfer-import";

void fill(TransferImportPupilDlg &logic, bool currentYear) {
    logic.held = {.upn = "N999123410001",
                  .surname = "McDonald",
                  .forename = "Amy",
                  .sex = "F",
                  .dob = "04/10/2000",
                  .learnDiff = "MLD",
                  .otherNeed1 = "ASD",
                  .otherNeed2 = "None"};
    logic.transfer = {.surname = "MCDONALD",
                      .forename = "Amie",
                      .schoolNumber = "9991234",
                      .learnDiff = "SLD",
                      .otherNeed1 = "HI",
                      .otherNeed2 = "None"};
    logic.TransferUpn = "N999123410001";
    logic.TransferIsCurrentYear = currentYear;
    logic.effectiveYear = 2011;
    logic.FormShow();
}

TEST(TransferImportDialog, CurrentYearModeWithItsRules) {
    tarlo::test::offscreenApp();
    ScriptedUserInterface ui;
    TransferChoices choices;
    TransferImportPupilDlg logic(ui, choices);
    fill(logic, true);
    TfmTransferImportPupilDlg dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Importing data for MCDONALD, Amie from pupil export file");
    EXPECT_FALSE(dialog.btImport->isEnabled());
    EXPECT_TRUE(dialog.btImport->isDefault());
    EXPECT_EQ(dialog.property("helpContext").toInt(), 4153);  // F1
    EXPECT_TRUE(dialog.gbImportNeeds->isVisible());
    // The case of the surname aside, only the forename differs.
    EXPECT_FALSE(dialog.imWarnings[0]->isVisible());
    EXPECT_FALSE(dialog.imWarnings[1]->isVisible());
    EXPECT_TRUE(dialog.imWarnings[2]->isVisible());
    // The caption beside the match box does not tick it.
    QTest::mouseClick(dialog.lbPupilMatch, Qt::LeftButton);
    EXPECT_FALSE(dialog.cbPupilMatch->isChecked());
    EXPECT_FALSE(dialog.btImport->isEnabled());
    dialog.cbPupilMatch->click();
    EXPECT_TRUE(dialog.btImport->isEnabled());
    // The need boxes start ticked but disabled, with their box.
    for (QCheckBox *b : dialog.cbNeeds) {
        EXPECT_TRUE(b->isChecked());
        EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_FALSE(dialog.rgOverwrite->isEnabled());
    dialog.cbTargets->click();
    EXPECT_TRUE(dialog.rgOverwrite->isEnabled());
    EXPECT_EQ(dialog.rbOverwrite[0]->text().toStdString(), "Do not overwrite any existing current targets");
    EXPECT_EQ(dialog.rbOverwrite[1]->text().toStdString(), "Overwite all existing current targets");
    EXPECT_TRUE(dialog.rbOverwrite[0]->isChecked());
    dialog.cbIncludeNeeds->click();
    for (QCheckBox *b : dialog.cbNeeds) EXPECT_TRUE(b->isEnabled());
    for (QCheckBox *b : dialog.cbNeeds) b->click();
    tarlo::test::saveShot(dialog, kArea, "current-year");
    // No need chosen: warned, still open.
    dialog.btImport->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, kTransferNoNeedChosen);
    dialog.cbNeeds[2]->click();
    dialog.rbOverwrite[1]->click();
    dialog.btImport->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(choices.ImportConfirmed && choices.IncludeNeeds && choices.IncludeOtherNeed2 &&
                choices.IncludeTargets && choices.OverwriteCurrent);
    EXPECT_FALSE(choices.IncludeLearnDiff || choices.IncludeOtherNeed1 || choices.IncludeResults);
}

TEST(TransferImportDialog, PreviousYearModeAndCancel) {
    tarlo::test::offscreenApp();
    ScriptedUserInterface ui;
    TransferChoices choices;
    TransferImportPupilDlg logic(ui, choices);
    fill(logic, false);
    TfmTransferImportPupilDlg dialog(logic);
    dialog.show();
    EXPECT_FALSE(dialog.gbImportNeeds->isVisible());
    EXPECT_EQ(dialog.cbResults->text().toStdString(),
              "Import results for summer 2010 as current results for 2010/2011");
    EXPECT_EQ(dialog.cbTargets->text().toStdString(),
              "Import verified targets for summer 2011 set in summer 2010 as current targets for summer 2011");
    dialog.cbPupilMatch->click();
    dialog.cbResults->click();
    dialog.cbNotes->click();
    tarlo::test::saveShot(dialog, kArea, "previous-year");
    dialog.btCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(choices.ImportConfirmed);
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
