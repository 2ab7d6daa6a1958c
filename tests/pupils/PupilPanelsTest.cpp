// The left panel and the header and needs panels offscreen over real tables: driven through
// their controls and saved as pictures under the build folder (test-output/pupils).

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "audithistory/AuditHistoryActions.h"
#include "audithistory/TfmAuditHistory.h"
#include "core/components/TvtkDBComboBox.h"
#include "core/components/TvtkIncrementalSearch.h"
#include "pupils/PupilContext.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/QtPupilListPanel.h"
#include "tests/pupils/PupilListWorld.h"
#include "TarloTestPaths.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::pupils::test {
namespace {

void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "pupils", name); }

// Both panels share one table and one host, so what a control does can be checked on the record or
// in the host's counters. The members are built before the constructor body runs; the body then
// fills the table, lays the panels out and takes each through initialise and prepare, before start
// and refresh fill them.
class PupilPanels : public ::testing::Test {
protected:
    PupilPanels() {
        world.add({1, "ADAMS", "Amy", "7B", 7, true, "9991234", "SLD", "None", "ASD"});
        world.add({2, "BROWN", "Ben", "7\"B", 7, true, "9991234", "PMLD", "HI", "None", 2});
        world.add({3, "CLARK", "Cy", "7BX", 8, true, "9991234", "MLD", "None", "HI"});
        world.add({4, "DAVIS", "Di", "8C", 10});
        // This leaving date is what puts the words Leaver on 21 Jul 2016 into the summary line.
        world.append(world.ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(1)}, {"DOL", core::test::day(2016, 7, 21)}});
        // One history row, for Amy's second other need, with a new value that matches her record.
        // It is what enables the history action of that box, while the first other need has no row
        // and its action stays disabled.
        world.append(world.ctx.dmAudit.taTarloNeedsHistoryMinus(0), {{"PUPIL_ID", num(1)},
                                                                     {"NEED", txt("OTHERNEED2")},
                                                                     {"OLD_VALUE", txt("None")},
                                                                     {"NEW_VALUE", txt("ASD")},
                                                                     {"TIMESTAMP", num(40500)},
                                                                     {"USER_ID", num(7)},
                                                                     {"METHOD_ID", num(1)}});
        world.ctx.dmLookup.taSchools.createTable();
        world.ctx.analysis.BasisNeedSetting = 1;
        world.ctx.installation.SchoolType = "Mainstream school";
        world.openCurrentYear();
        host.windowModes.PupilDataAccess = "Edit";
        host.windowModes.PupilDataEditable = true;

        window.resize(1024, 600);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(&list);
        auto *right = new QWidget(&window);
        auto *rightLayout = new QVBoxLayout(right);
        rightLayout->addWidget(&header);
        rightLayout->addStretch();
        layout->addWidget(right, 1);
        header.setHistoryViewer(audithistory::auditHistoryViewer(world.ctx.audit, world.ctx.lookups.Levels,
                                                                 world.ctx.lookups.OldLevels));
        list.initialise(host);
        header.initialise(host);
        list.prepare(host.windowModes);
        header.prepare(host.windowModes);
        list.start();
        header.refresh(false);
        // isVisible is true only when a widget's parents are shown as well, so the visibility
        // checks need the window on show. Processing events lets the layout settle before a
        // picture is taken.
        window.show();
        QApplication::processEvents();
    }
    // Releases the panels while the host and the world they use still exist.
    ~PupilPanels() override {
        list.release();
        header.release();
    }

    double currentId() { return world.ctx.dmPupilData.taMinus0.field("PUPIL_ID").asNumber(); }

    PupilListWorld world;
    RecordingHost host;
    // Declared before the panels, which become its descendants through the layouts. They are
    // destroyed first and take themselves off their parents, so the window does not try to delete
    // them as its own.
    QWidget window;
    QtPupilListPanel list{pupilPanelsData(world.ctx), world.ui};
    QtPupilHeaderPanel header{pupilPanelsData(world.ctx)};
};

TEST_F(PupilPanels, ListShowsTheSchoolsPupilsAndMovesTheTable) {
    QListView *view = list.pupilList();
    ASSERT_EQ(view->model()->rowCount(), 4);
    EXPECT_EQ(view->model()->index(1, 0).data().toString(), QStringLiteral("BROWN, Ben"));
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_EQ(header.summary()->text(), QStringLiteral("Amy ADAMS, Year group Y07, Class 7B: Leaver on 21 Jul 2016"));
    saveShot(window, "pupil-panels-school");

    view->setCurrentIndex(view->model()->index(2, 0));
    EXPECT_EQ(currentId(), 3);
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(currentId(), 4);
    EXPECT_EQ(view->currentIndex().row(), 3);
    EXPECT_FALSE(list.navigatorButton(PagingKey::Next)->isEnabled());
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(currentId(), 3);
    // From 3 a jump would land on 1 and a single step on 2. The next key press tells the two apart
    // in the same way: 4 for a jump, 3 for a step.
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);  // only Ctrl jumps
    EXPECT_EQ(currentId(), 2);
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(currentId(), 3);
    list.navigatorButton(PagingKey::First)->click();
    EXPECT_EQ(currentId(), 1);
    EXPECT_FALSE(list.navigatorButton(PagingKey::First)->isEnabled());
}

TEST_F(PupilPanels, FilterCombosNarrowTheList) {
    QComboBox *filter = list.filterCombo();
    ASSERT_EQ(filter->count(), 9);
    const int classEquals = filter->findText(QStringLiteral("Class equals"));
    filter->setCurrentIndex(classEquals);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it to stand for that choice.
    emit filter->activated(classEquals);
    EXPECT_TRUE(list.condition1()->isEnabled());
    EXPECT_FALSE(list.condition2()->isVisible());
    const int quoted = list.condition1()->findText(QStringLiteral("7\"B"));
    list.condition1()->setCurrentIndex(quoted);
    emit list.condition1()->activated(quoted);
    QApplication::processEvents();
    EXPECT_EQ(list.pupilList()->model()->rowCount(), 1);
    // In this fixture only Ben is in 7"B, so narrowing the list must also leave the table on pupil
    // 2.
    EXPECT_EQ(currentId(), 2);

    const int range = filter->findText(QStringLiteral("Key Stage in the range"));
    filter->setCurrentIndex(range);
    emit filter->activated(range);
    QApplication::processEvents();
    EXPECT_TRUE(list.condition2()->isVisible());
    EXPECT_EQ(list.condition2()->currentText(), QStringLiteral("KS4"));
    saveShot(window, "pupil-panels-range-filter");
}

TEST_F(PupilPanels, SurnameSearchFindsAndEmptiesOnExit) {
    components::TvtkIncrementalSearch *search = list.surnameSearch();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("cl"));
    EXPECT_EQ(currentId(), 3);
    // Only the typed letters are compared, in capitals, so any text that follows them in the box
    // does not matter.
    EXPECT_EQ(search->text().left(2), QStringLiteral("CL"));
    list.pupilList()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(search->text().isEmpty());
}

TEST_F(PupilPanels, NeedsPanelLooksAndHistory) {
    EXPECT_TRUE(header.senStatus()->isReadOnly());
    EXPECT_FALSE(header.provision()->isReadOnly());
    EXPECT_FALSE(header.needCombo(0)->isReadOnly());
    // Boxes 0, 1 and 2 stand for the learning difficulty and the two other needs; Amy has ASD in
    // the last.
    EXPECT_EQ(header.needCombo(2)->currentText(), QStringLiteral("ASD"));

    // Choosing another need edits the record and tells the window.
    components::TvtkDBComboBox *other1 = header.needCombo(1);
    other1->setFocus();
    // Down moves from None to the next code, ASD, so the needs read SLD, ASD, ASD. The new choice
    // counts at once, while the record is still in edit and not yet posted.
    QTest::keyClick(other1, Qt::Key_Down);
    EXPECT_EQ(world.ctx.dmPupilData.taMinus0.state(), dbf::CursorState::Edit);
    EXPECT_GE(host.saveStateUpdates, 1);
    EXPECT_EQ(header.basisNeed().needs, (std::vector<std::string>{"SLD", "ASD", "ASD", "Ignore"}));
    // Drops the edit, so the history checks below start from the record as stored.
    world.ctx.dmPupilData.taMinus0.cancel();

    QMenu *menu = header.needsMenu(2);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("View summary audit history for OTHER CATEGORY OF NEED 2"));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isVisible());
    EXPECT_FALSE(header.needsMenu(1)->actions()[0]->isEnabled());

    QString shown;
    // showNeedsHistory does not return until its dialog closes, so the timer is set first. It
    // fires inside the dialog's event loop, takes the title and a picture, and rejects the dialog;
    // without it the test would wait for a user.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<audithistory::TfmAuditHistory *>(w); d && d->isVisible()) {
                shown = d->windowTitle();
                saveShot(*d, "needs-history");
                d->reject();
            }
    });
    header.showNeedsHistory(2, false);
    // shown stays empty if no dialog came up, so this also proves that one opened.
    EXPECT_EQ(shown, QStringLiteral("OTHERNEED2 for 2010/2011"));
    // A scope left on the history table would hide rows from whatever reads it next, so it must be
    // gone once the dialog has closed.
    EXPECT_FALSE(world.ctx.dmAudit.taTarloNeedsHistoryMinus(0).hasScope());
}

TEST_F(PupilPanels, ATeacherSeesTheNeedsReadOnlyAndAnEarlierYearInPurple) {
    // Set before prepare, which works out the look. The header was already prepared for editing,
    // so the second prepare has to replace that look.
    world.ctx.years.RunningAsEarlierYear = true;
    PupilWindowModes teacher;
    teacher.PupilDataAccess = "Teacher";
    header.prepare(teacher);
    EXPECT_TRUE(header.provision()->isReadOnly());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(header.needCombo(i)->isReadOnly());
    EXPECT_TRUE(header.analysisNeedsBox()->styleSheet().contains(QStringLiteral("#9b2f7d")));
    saveShot(window, "pupil-panels-teacher-earlier-year");
}

TEST_F(PupilPanels, TheVornIdLookUpListsLaNumberAndPupilId) {
    world.ctx.installation.LaModule = true;
    world.ctx.installation.SchoolNumber.clear();
    PupilWindowModes lookUp;
    lookUp.PupilDataAccess = "Edit";
    lookUp.PupilDataEditable = true;
    lookUp.VornIdLookup = true;
    list.prepare(lookUp);
    list.start();
    QApplication::processEvents();
    // The window itself is on show, so false here means that the panel has hidden the control.
    EXPECT_FALSE(list.filterCombo()->isVisible());
    EXPECT_FALSE(list.surnameSearch()->isVisible());
    // The row that read as a name under the school list now joins the LA number 999 and the first
    // pupil's id, 1.
    EXPECT_EQ(list.pupilList()->model()->index(0, 0).data().toString(), QStringLiteral("999-1"));
    EXPECT_EQ(list.pupilList()->toolTip(), QStringLiteral("Click a Vorn Module Pupil Id to display pupil's data"));
    saveShot(window, "pupil-list-vorn-id-look-up");
}

}  // namespace
}  // namespace tarlo::pupils::test
