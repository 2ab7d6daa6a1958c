// The per-pupil window offscreen over started demo trees: what it shows, the paging keys, the
// go-to list and the pictures of it; and its actions as the main window runs them.

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include "platform/qt/QtText.h"
#include "pupils/GoToMenu.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/QtPupilListPanel.h"
#include "pupils/PupilActions.h"
#include "pupils/TfmData2.h"
#include "core/actions/ActionRegistry.h"
#include "core/actions/StandardActions.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "TarloTestPaths.h"
#include "tests/support/QtTestKit.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using tarlo::test::offscreenApp;

// Shows TfmData2 with the working list and header panels but with labels in place of the frames,
// so that what is tested is the window and not the pages in it. The window tests set the year
// count and audit method, open the tables, then build and show the window, in that order. The
// placing test needs no window and calls pupilWindowPlace with plain rectangles. The last test
// runs the actions through the registry, which opens and closes the window itself.
void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "pupils", name); }

// A frame that shows its slot's name, so that the pictures show where each frame goes.
class LabelFrame : public PupilFrame {
public:
    // The label starts without a parent and belongs to this frame until a widget of the window
    // adopts it.
    explicit LabelFrame(QString text) : label_(new QLabel(std::move(text))) {
        label_->setAlignment(Qt::AlignCenter);
        label_->setFrameShape(QFrame::Box);
    }
    ~LabelFrame() override {
        // An adopted label is deleted by its Qt parent, so only one that never got a parent is
        // deleted here. label_ is a QPointer and reads null if the parent went first, which
        // prevents a second delete.
        if (label_ && !label_->parent()) delete label_;
    }
    void initialise(PupilWindowHost &host) override { host_ = &host; }
    void prepare(const PupilWindowModes &) override {}
    void showTab(int tab, YearPage page) override {
        shown = tab;
        // Keep means that the page last shown stays, so the stored page changes only for the other
        // values.
        if (page != YearPage::Keep) this->page = page;
    }
    void refresh() override { ++refreshes; }
    void release() override {}
    QWidget *widget() override { return label_; }

    PupilWindowHost *host_ = nullptr;
    // Stays -1 until the first showTab, so it cannot be mistaken for tab 0.
    int shown = -1;
    YearPage page = YearPage::Results;
    int refreshes = 0;

private:
    QPointer<QLabel> label_;
};

PupilWindowParts labelledParts(core::AppContext &ctx, ui::UserInterface &ui) {
    PupilWindowParts parts;
    // The factories hold the context and the user interface by reference, so both must outlive the
    // parts and the window made from them.
    parts.listPanel = [&ctx, &ui] { return std::make_unique<QtPupilListPanel>(pupilPanelsData(ctx), ui); };
    parts.headerPanel = [&ctx] { return std::make_unique<QtPupilHeaderPanel>(pupilPanelsData(ctx)); };
    // The order must follow the values of FrameSlot, because the loop below turns the index into
    // the slot: names[3] labels slot 3, the year data frame.
    static const char *const names[kFrameSlotCount] = {"Basic pupil data frame",
                                                       "Additional data frame",
                                                       "Key Stage 4 frame",
                                                       "Year data frame",
                                                       "'End of year' progress report",
                                                       "Current-year progress report",
                                                       "Target vs. actual report",
                                                       "Current data graph",
                                                       "Progress by aspect graph",
                                                       "Progress by subject graph",
                                                       "Progress vs. percentiles"};
    for (int s = 0; s < kFrameSlotCount; ++s) {
        // The factory takes its own copy of this text, as it can be called after the loop and this
        // function have ended.
        const QString text = QString::fromLatin1(names[s]);
        parts.frames.add(static_cast<FrameSlot>(s), [text] { return std::make_unique<LabelFrame>(text); });
    }
    return parts;
}

// Reads the pupil from the table that the paging keys move, so the tests do not depend on how a
// panel shows the pupil.
double currentPupil(core::AppContext &ctx) { return ctx.dmPupilData.taMinus0.field("PUPIL_ID").asNumber(); }

TEST(PupilWindowQt, SchoolTreeAsAdministrator) {
    offscreenApp();
    PupilTree t;
    ASSERT_TRUE(t.started);
    // The tab count expected below goes with this number: 3 earlier years and 7 tabs here, 2 and 6
    // in the LA test.
    t.ctx.years.HistoryYearCount = 3;
    t.ctx.audit.CurrentAuditMethod = 1;
    openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
    TfmData2 window(pupilWindowData(t.ctx), t.ui, labelledParts(t.ctx, t.ui), t.handlers());
    PupilWindowModes modes;
    modes.PupilDataAccess = "Edit";
    window.showWithModes(modes);
    QApplication::processEvents();

    const std::string caption = window.windowTitle().toStdString();
    EXPECT_TRUE(caption.starts_with("Maintain Tarlo data for ")) << caption;
    EXPECT_EQ(window.dataTabs()->count(), 7);
    EXPECT_EQ(window.dataTabs()->tabText(3).toStdString(), "2010/2011");
    EXPECT_EQ(window.dataTabs()->currentIndex(), 3);
    EXPECT_EQ(window.goToCombo()->count(), 18);
    EXPECT_EQ(window.goToCombo()->currentIndex(), 3);
    // Nothing has been edited yet, so Save is off and Close is on; the edit further down must turn
    // both round.
    EXPECT_FALSE(window.saveAction()->isEnabled());
    EXPECT_TRUE(window.closeAction()->isEnabled());
    EXPECT_TRUE(window.yearHeading()->isVisible());
    EXPECT_EQ(window.yearHeading()->text().toStdString(), "2010 / 2011");
    EXPECT_GE(window.width(), 1024);
    saveShot(window, "school-administrator");

    // The paging keys: exactly Ctrl goes to the ends, any other state moves one pupil.
    core::TableComponent &current = t.ctx.dmPupilData.taMinus0;
    // The two ends are read by moving the table directly, which gives the key presses values to be
    // compared with. The table is then put back on the first pupil so that the first Page Down
    // starts from a known place.
    current.first();
    const double first = currentPupil(t.ctx);
    current.last();
    const double last = currentPupil(t.ctx);
    current.first();
    QTest::keyClick(&window, Qt::Key_PageDown);
    const double second = currentPupil(t.ctx);
    EXPECT_NE(second, first);
    QTest::keyClick(&window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(currentPupil(t.ctx), last);
    QTest::keyClick(&window, Qt::Key_PageUp);
    // Checks only that the key left the last pupil, as the id of the one before it has not been
    // read.
    EXPECT_NE(currentPupil(t.ctx), last);
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(currentPupil(t.ctx), first);
    // Shift is not exactly Ctrl, so the key moves by one from the first pupil and must reach the
    // same pupil as the plain Page Down did.
    QTest::keyClick(&window, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(currentPupil(t.ctx), second);
    QApplication::processEvents();
    EXPECT_NE(window.windowTitle().toStdString(), caption) << "the caption names the pupil shown";

    // The go-to list: the current data graph.
    const int graph = window.goToCombo()->findText(QStringLiteral("Current data graph"));
    // findText gives -1 for a missing entry, and that must not be passed on as a go-to index.
    ASSERT_GE(graph, 0);
    window.logic().StaticListAction1ItemSelected(graph);
    QApplication::processEvents();
    EXPECT_TRUE(window.showGraphsAction()->isChecked());
    // In the slot order of labelledParts this graph is slot 7 and the reports begin at slot 4,
    // which matches tab 3, counted from 0.
    EXPECT_EQ(window.graphTabs()->currentIndex(), 3);
    EXPECT_EQ(window.property("helpContext").toInt(), 5830);
    EXPECT_EQ(window.goToCombo()->currentIndex(), graph);
    saveShot(window, "school-current-data-graph");

    // Every page's pop-up menu begins with "Go to...".
    QMenu menu;
    menu.addAction(QStringLiteral("Print"));
    insertGoToSubmenu(menu, window.logic());
    // The second call must leave the menu as it is: "Go to...", the separator and "Print" make 3
    // actions, where inserting again would make 5.
    insertGoToSubmenu(menu, window.logic());
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->text().toStdString(), "Go to...");
    EXPECT_TRUE(menu.actions()[1]->isSeparator());
    // The submenu has to offer as many places as the go-to box, which held 18 entries above.
    EXPECT_EQ(menu.actions()[0]->menu()->actions().size(), 18);

    // An edit enables Save; Close asks, and Cancel keeps the window and the edit.
    window.logic().acShowData();
    // The edit is begun on the table itself and not through a control of the window, so
    // UpdateSaveState is called to make the buttons follow.
    t.ctx.dmPupilData.taMinus(1).edit();
    window.logic().UpdateSaveState();
    EXPECT_TRUE(window.saveAction()->isEnabled());
    EXPECT_FALSE(window.closeAction()->isEnabled());
    // The answer is set before reject, because reject asks its question and uses the answer before
    // it returns.
    t.ui.answer(ui::Button::Cancel);
    window.reject();
    EXPECT_TRUE(window.isVisible());
    t.ui.answer(ui::Button::No);
    window.reject();
    EXPECT_FALSE(window.isVisible());
    // After No the table must be out of its edit, or the earlier year's record would still be held
    // in edit state with the window gone.
    EXPECT_EQ(t.ctx.dmPupilData.taMinus(1).state(), dbf::CursorState::Browse);
}

// The window on screens of several sizes: the whole of it, title bar and borders too, within the
// work area the panels leave; its usual size where that fits on a screen taller than a laptop's,
// centred across and a third of the way down, and else the whole work area.
TEST(PupilWindowQt, ItsPlaceLeavesTheWholeWindowOnTheScreen) {
    // The expected rectangles below take the usual height to be 727.
    const QSize usual(1024, Data2::usualHeight());
    // `frame` holds the widths of the title bar and borders. `placed` is the window without them,
    // which is why the frame is added back before the check against `work`.
    struct Case {
        const char *what;
        QRect screen, work;
        QMargins frame;
        QRect placed;
    };
    // On the first laptop 727 + 29 + 1 = 757 exceeds the 728 available, so the window fills the
    // work area less its frame: 1366 - 2 by 728 - 30. At 1920x1080 the place is (1920 - 1024) / 2
    // = 448 across and (1080 - 727) / 3 = 117 down, reckoned on the screen and not on the work
    // area. At 1280x800 a third of the spare height is only 24, less than the title bar's 29, so
    // the top is 29. The bare 768-high screen has room for 727 but is filled all the same.
    const Case cases[] = {
        {"a 1366x768 laptop with a panel below and a title bar", QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 728),
         QMargins(1, 29, 1, 1), QRect(1, 29, 1364, 698)},
        {"a 1366x768 laptop with a panel above", QRect(0, 0, 1366, 768), QRect(0, 32, 1366, 736),
         QMargins(0, 24, 0, 0), QRect(0, 56, 1366, 712)},
        {"a 1366x768 screen without panels or window frames", QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 768),
         QMargins(), QRect(0, 0, 1366, 768)},
        {"a 1280x800 screen with a panel below", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760),
         QMargins(1, 29, 1, 1), QRect(128, 29, 1024, 727)},
        {"a 1920x1080 screen", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), QMargins(1, 29, 1, 1),
         QRect(448, 117, 1024, 727)},
        {"a second screen to the right", QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024),
         QMargins(1, 29, 1, 1), QRect(2048, 99, 1024, 727)},
    };
    for (const Case &c : cases) {
        const QRect placed = pupilWindowPlace(c.screen, c.work, c.frame, usual);
        EXPECT_EQ(placed, c.placed) << c.what;
        // Checked apart from the expected rectangle, so a wrong row in the table cannot hide a
        // window that reaches outside the work area.
        EXPECT_TRUE(c.work.contains(placed.marginsAdded(c.frame))) << c.what;
    }
}

TEST(PupilWindowQt, LaTreeInVornIdLookUp) {
    offscreenApp();
    PupilTree t(mkdemo::InstallType::La, 40);
    ASSERT_TRUE(t.started);
    t.ctx.years.HistoryYearCount = 2;
    t.ctx.audit.CurrentAuditMethod = 1;
    // True opens the tables for the look-up and has to agree with VornIdLookup below. The look-up
    // also has the schools table open, which the school's name in the caption needs.
    openPupilWindowTables(pupils::pupilWindowTables(t.ctx), true);
    TfmData2 window(pupilWindowData(t.ctx), t.ui, labelledParts(t.ctx, t.ui), t.handlers());
    PupilWindowModes modes;
    // The access shows in the caption: "View" begins it with "View Tarlo data", while "Edit" in
    // the test above gives "Maintain Tarlo data".
    modes.PupilDataAccess = "View";
    modes.VornIdLookup = true;
    window.showWithModes(modes);
    QApplication::processEvents();
    const std::string caption = window.windowTitle().toStdString();
    // The id is read as a floating-point number, and std::to_string would print that with six
    // decimals, so it is made whole first.
    const std::string id = std::to_string(static_cast<long long>(currentPupil(t.ctx)));
    EXPECT_TRUE(caption.starts_with("View Tarlo data for " + t.ctx.installation.LaNumber + "-" + id + ", DfE "))
        << caption;
    EXPECT_EQ(caption.find("Unknown school"), std::string::npos) << "the pupil's school is in Schools.dbf";
    EXPECT_EQ(window.dataTabs()->count(), 6);
    saveShot(window, "la-vorn-id-lookup");
    window.reject();
}

TEST(PupilWindowQt, ActionsRunInTheirFrame) {
    offscreenApp();
    PupilTree t;
    ASSERT_TRUE(t.started);
    int lockChecks = 0;
    actions::FrameServices services;
    // Counts how often the lock is asked about; false reports no lock, so acBrowse can go on to
    // open its window.
    services.stillLocked = [&] {
        ++lockChecks;
        return false;
    };
    services.closeAll = [&] { core::CloseAllDataModules(core::dataModuleSet(t.ctx)); };
    actions::ActionRegistry actions(t.ctx.audit, t.ui, services);
    actions::declareStandardActions(actions);
    PupilWindowServices pupil;
    pupil.handlers = [&t] { return t.handlers(); };
    registerPupilActions(actions, t.ctx, t.ui, std::move(pupil));
    for (const char *name : {"acBrowse", "acLookUpVornId", "acBrowseHistory"})
        EXPECT_TRUE(actions.hasHandler(name)) << name;

    // No earlier years: acBrowseHistory only informs and takes no lock.
    t.ctx.years.HistoryYearCount = 0;
    // Ended and not Ran: the action stops at its message before the lock is looked at, so the
    // count stays 0.
    EXPECT_EQ(actions.run("acBrowseHistory"), actions::ActionRegistry::Outcome::Ended);
    EXPECT_EQ(lockChecks, 0);
    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(
        t.ui.lastMessage().text,
        "In order to edit historic data, you must first specify the earliest year for which you wish to edit or "
        "display "
        "data by selecting the menu option 'Options | TARLO configuration options' and selecting the appropriate value "
        "for the item 'Earliest year for which assessment data is available for use in TARLO'");

    // acBrowse opens the window under AUD_ManualEdit; closing it ends the action and resets the method.
    int methodInside = -1;
    // Queued before the action is run, because run returns only after the window has closed. The
    // action makes the window itself, so it has to be looked for among the top-level widgets.
    QTimer::singleShot(0, [&] {
        methodInside = t.ctx.audit.CurrentAuditMethod;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<TfmData2 *>(w); window && window->isVisible()) window->reject();
    });
    EXPECT_EQ(actions.run("acBrowse"), actions::ActionRegistry::Outcome::Ran);
    ASSERT_GE(methodInside, 0);
    EXPECT_EQ(t.ctx.audit.AuditMethodList.at(static_cast<std::size_t>(methodInside)), "AUD_ManualEdit");
    // The method belongs to the action's run, so it must be back at undefined once the window has
    // closed.
    EXPECT_EQ(t.ctx.audit.CurrentAuditMethod, core::AUD_Undefined);
    EXPECT_FALSE(t.ctx.dmPupilData.taMinus0.isOpen());
}

}  // namespace
}  // namespace tarlo::pupils::test
