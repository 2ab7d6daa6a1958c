// The group report window's window and the scope choosers offscreen: what they show on a
// School and an LA module, a few choices through the real widgets, and pictures under the build
// folder (test-output/reports).

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "reports/groupreport/TfmGetSchoolNum2.h"
#include "reports/groupreport/TfmGetSchoolNum3.h"
#include "reports/groupreport/TfmRepSpec.h"
#include "tests/reports/groupreport/RepSpecWorld.h"
#include "TarloTestPaths.h"

namespace tarlo::reports::groupreport::test {
namespace {

// Saves a picture of the widget as name.png. It calls show() and processes pending events first,
// so layout and painting have happened before grab(). The widget stays shown afterwards, and later
// checks in the same test may rely on that.
void picture(QWidget &w, const std::string &name) {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    std::filesystem::create_directories(dir);
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromStdString(dir + "/" + name + ".png"));
}

// Both tables are created and filled but not opened here; each test opens the ones it needs.
// RepSpecWorld puts every pupil in school 9991234, so 9990002 is a school that can be found but
// has no pupils.
void addLookups(RepSpecWorld &w) {
    w.ctx.dmLookup.taSchools.createTable();
    w.ctx.dmLookup.taAuths.createTable();
    w.append(w.ctx.dmLookup.taSchools,
             {{"SCHOOL_NUM", txt("9991234")}, {"NAME", txt("Brookfield School")}, {"TYPE", txt("Special")}});
    w.append(w.ctx.dmLookup.taSchools,
             {{"SCHOOL_NUM", txt("9990002")}, {"NAME", txt("Alder School")}, {"TYPE", txt("Special")}});
    w.append(w.ctx.dmLookup.taAuths, {{"LEA_NUM", txt("999")}, {"LEA", txt("Northshire")}});
    w.append(w.ctx.dmLookup.taAuths, {{"LEA_NUM", txt("998")}, {"LEA", txt("Eastshire")}});
}

TEST(RepSpecWindow, SchoolModuleShowsTheTreeAndTheChoicesOfTheReport) {
    RepSpecWorld w;
    RepSpec logic(groupReportParts(w.ctx), w.ui, w.choices, w.services());
    logic.FormCreate("");
    TfmRepSpec window(logic, w.ui);
    EXPECT_EQ(window.windowTitle(), "Reports and graphs for groups of pupils");
    // The window has not been shown yet, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the child would appear once the window does.
    EXPECT_FALSE(window.findChild<QWidget *>("edSchoolNum")->isVisibleTo(&window));
    EXPECT_EQ(window.cbReport()->count(), 26);
    EXPECT_EQ(window.cbReport()->currentText().trimmed(), "Basic pupil data report");
    // The count takes in all five pupils, and the bracket names the one of them, Egan Ed, whose
    // record is not selected.
    EXPECT_EQ(window.lblQueryRecCount()->text(), "5 records selected (1 not selected for TARLO assessment)");

    // The ranking report through the tree: Reading chosen, grouping off.
    const int ranking = RepSpecWorld::shownIndexOf(logic, 8);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so the test
    // emits it by hand. Without the emit the window would not see the report as chosen.
    window.cbReport()->setCurrentIndex(ranking);
    emit window.cbReport()->activated(ranking);
    EXPECT_EQ(window.cbSubject()->currentText().trimmed(), "Reading");
    EXPECT_FALSE(window.cbGroupCondition()->isEnabled());
    picture(window, "repspec-school-ranking");

    // The filter constant serves directly as the row in the combo, so the order of the filter
    // texts must match the constants.
    const int classEquals = kFilterClassEquals;
    window.cbFilterDescription()->setCurrentIndex(classEquals);
    emit window.cbFilterDescription()->activated(classEquals);
    // Plain isVisible() works here only because picture() has already shown the window.
    EXPECT_TRUE(window.cbCondition1()->isVisible());
    // No class is picked in cbCondition1, so this count rests on the class the window puts there
    // by itself.
    EXPECT_EQ(window.lblQueryRecCount()->text(), "2 records selected");
    picture(window, "repspec-school-class");
    window.reject();
    logic.FormClose();
}

TEST(RepSpecWindow, LaModuleWaitsForASchool) {
    RepSpecWorld w;
    addLookups(w);
    w.ctx.installation.LaModule = true;
    w.ctx.dmLookup.taSchools.open();
    RepSpecServices services = w.services();
    // services() does not set this callback, and an LA module calls it. An empty function is
    // enough because RepSpecWorld has already filled the class, year and key stage lists.
    services.loadSchoolGroupLists = [] {};
    RepSpec logic(groupReportParts(w.ctx), w.ui, w.choices, services);
    logic.FormCreate("");
    TfmRepSpec window(logic, w.ui);
    EXPECT_TRUE(window.edSchoolNum()->isVisibleTo(&window));
    EXPECT_FALSE(window.bbReport()->isEnabled());
    picture(window, "repspec-la-no-school");
    window.edSchoolNum()->setText("9991234");
    // setText() emits textChanged() but not textEdited(), so the typing has to be signalled
    // separately.
    emit window.edSchoolNum()->textEdited("9991234");
    EXPECT_TRUE(window.bbReport()->isEnabled());
    // rfind() from position 0 can match only at the start, so this tests a prefix and lets the
    // combo show more after the name.
    EXPECT_EQ(window.cbSchool()->currentText().toStdString().rfind("Brookfield School", 0), 0u);
    picture(window, "repspec-la-school");
    window.reject();
}

TEST(ScopeChooserWindows, TwoAndThreeWays) {
    RepSpecWorld w;
    addLookups(w);
    w.ctx.dmLookup.taSchools.open();
    w.ctx.dmLookup.taAuths.open();
    {
        ScopeChooser logic(w.ctx.dmLookup, w.ctx.installation, false, kPercentileScopeCaption);
        TfmGetSchoolNum2 dialog(logic);
        EXPECT_EQ(dialog.windowTitle().toStdString(),
                  "Select scope for which to plot results against percentile graphs");
        EXPECT_FALSE(dialog.rbAuthority()->isVisibleTo(&dialog));
        // The chooser starts on all schools, which needs no number, so OK is available until the
        // school button is chosen with nothing typed.
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        // setChecked() emits toggled() but not clicked(), so the dialog must react to toggled()
        // for the next checks to hold.
        dialog.rbSchool()->setChecked(true);
        EXPECT_FALSE(dialog.bbOK()->isEnabled());
        EXPECT_TRUE(dialog.edSchoolNum()->isEnabled());
        dialog.edSchoolNum()->setText("9990002");
        emit dialog.edSchoolNum()->textEdited("9990002");
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        picture(dialog, "scope-la");
    }
    {
        ScopeChooser logic(w.ctx.dmLookup, w.ctx.installation, true, kComparisonScopeCaption);
        TfmGetSchoolNum3 dialog(logic);
        EXPECT_TRUE(dialog.rbAuthority()->isVisibleTo(&dialog));
        dialog.rbAuthority()->setChecked(true);
        // findText() matches the whole text by default, including the two spaces before the
        // bracketed number. It gives -1 when nothing matches, and the assertion stops the test
        // before that reaches the signal.
        const int eastshire = dialog.cbAuthority()->findText("Eastshire  (998)");
        ASSERT_GE(eastshire, 0);
        // Only the signal carries the index; the combo's current row is not moved. The dialog
        // therefore has to work from the argument it is handed.
        emit dialog.cbAuthority()->activated(eastshire);
        EXPECT_EQ(dialog.edLeaNum()->text(), "998");
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        picture(dialog, "scope-vorn");
    }
}

}  // namespace
}  // namespace tarlo::reports::groupreport::test
