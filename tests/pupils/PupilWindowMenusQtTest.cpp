// The pop-up menus of the per-pupil window's pages and grids offscreen on the School demo tree:
// each opens on a right click with "Go to..." first, and an item of it reaches its place.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "core/desktop/DesktopOpener.h"
#include "progress/ProgressContext.h"
#include "progress/QtProgressPanel.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/QtPupilListPanel.h"
#include "pupils/TfmData2.h"
#include "pupils/TfrmDataEntry.h"
#include "pupils/additional/TfrmAdditionalData.h"
#include "pupils/evidence/EvidenceViews.h"
#include "pupils/evidence/TfrmEvidencePage.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "tests/support/QtTestKit.h"
#include "pupils/PupilContext.h"
#include "pupils/evidence/EvidenceContext.h"

namespace tarlo::pupils::test {
namespace {

using tarlo::test::offscreenApp;

// Builds the per-pupil window with working year, additional-data and progress frames and walks it
// through a table of cases. In each case the window logic goes to a page, shownMenu finds the menu
// on it, and goToFromMenu opens that menu, records its items and triggers a go-to entry. The test
// then compares the logic's go-to index with the index of the caption chosen. All cases run in one
// window, so each starts from the place where the one before it ended.
class NoOpener : public core::DesktopOpener {
public:
    bool openFile(const std::string &) override { return true; }
    bool openUrl(const std::string &) override { return false; }
};

// Right-clicks `area`, and in the menu that opens chooses `place` from "Go to...". Returns the
// texts of the menu's items as it opened.
QStringList goToFromMenu(QWidget *area, const QString &place) {
    // Filled by the queued call below, which captures it by reference. If no menu opens, it stays
    // empty and `chosen` stays false, so the check at the end fails and the caller gets an empty
    // list.
    QStringList items;
    bool chosen = false;
    // Queued before the signal is emitted, because a menu that runs its own event loop would keep
    // the emit from returning. The call then runs inside that loop; if the handler returns at
    // once, the processEvents below runs it instead.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction *a : menu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // value(0) gives null for a menu without items, where indexing would be out of range.
        QAction *goTo = menu->actions().value(0);
        if (goTo && goTo->menu())
            for (QAction *a : goTo->menu()->actions())
                if (a->text() == place) {
                    a->trigger();
                    chosen = true;
                }
        // Closed even when the place was not found, since a menu in its own event loop would
        // otherwise hold the test for good.
        menu->close();
    });
    // The signal is emitted directly, so no mouse event has to find the widget on the offscreen
    // screen.
    emit area->customContextMenuRequested(QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(chosen) << place.toStdString() << " in " << items.join(QStringLiteral(", ")).toStdString();
    return items;
}

TEST(PupilWindowMenus, EveryPageAndGridMenuGoesToItsPlace) {
    offscreenApp();
    PupilTree t;
    ASSERT_TRUE(t.started);
    // Set before the tables are opened, because the year count decides which earlier years' tables
    // open: the ShowPupilDataWindow tests set 3 and find slots 1 to 3 open and slot 4 shut.
    t.ctx.years.HistoryYearCount = 1;
    t.ctx.targets.CurrentTargetsOn = true;
    t.ctx.audit.CurrentAuditMethod = 1;
    openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
    NoOpener opener;
    // Declared before the parts and the window because the year frame's factory captures it by
    // reference, and locals are destroyed in reverse order.
    evidence::EvidenceViews views(evidence::evidenceParts(t.ctx), t.ui, opener, [] { return nullptr; });
    PupilWindowParts parts;
    parts.listPanel = [&t] { return std::make_unique<QtPupilListPanel>(pupilPanelsData(t.ctx), t.ui); };
    parts.headerPanel = [&t] { return std::make_unique<QtPupilHeaderPanel>(pupilPanelsData(t.ctx)); };
    parts.frames.add(FrameSlot::YearData, [&t, &views] {
        auto f = std::make_unique<TfrmDataEntry>(dataEntryData(t.ctx), t.ui, DataEntryServices{t.handlers(), nullptr});
        f->setEvidence(std::make_unique<evidence::TfrmEvidencePage>(evidence::evidenceParts(t.ctx), t.ui, views));
        return f;
    });
    parts.frames.add(FrameSlot::AdditionalData,
                     [&t] { return std::make_unique<TfrmAdditionalData>(pupilRecordParts(t.ctx), t.ui); });
    // Every frame has to be added before the parts are moved into the window on the next line.
    progress::addProgressPanels(parts.frames, progress::progressParts(t.ctx), t.ui);
    TfmData2 window(pupilWindowData(t.ctx), t.ui, std::move(parts), t.handlers());
    PupilWindowModes modes;
    modes.PupilDataAccess = "Edit";
    window.showWithModes(modes);
    QApplication::processEvents();
    Data2 &d = window.logic();
    auto goToIndex = [&d](const std::string &caption) {
        const auto captions = d.goToCaptions();
        for (std::size_t i = 0; i < captions.size(); ++i)
            if (captions[i] == caption) return static_cast<int>(i);
        // A missing caption fails the test but still returns an index, so the remaining cases run.
        ADD_FAILURE() << caption << " is not in the go-to list";
        return 0;
    };
    // The menu of that name on the page shown.
    auto shownMenu = [&window](const char *name) -> QMenu * {
        // Several menus can share a name, as pmResultsReport does on the two progress reports, so
        // the one whose parent widget is visible is taken.
        for (QMenu *m : window.findChildren<QMenu *>(QString::fromLatin1(name)))
            if (m->parentWidget() && m->parentWidget()->isVisible()) return m;
        return nullptr;
    };

    const std::string year = t.ctx.years.yearText(-1) + " / " + t.ctx.years.yearText();
    // In each row `place` differs from `showFirst`; if they were equal, the index check would pass
    // without the window having moved.
    struct Case {
        std::string showFirst;  // the go-to place whose page has the menu
        const char *menu;
        QString ownItem;    // an item of the page's own after "Go to..."
        std::string place;  // chosen from "Go to..."
    };
    const std::vector<Case> cases = {
        {"'End of year' progress report", "pmResultsReport", QStringLiteral("Print"), "Additional data"},
        {"Current-year progress report", "pmResultsReport", QStringLiteral("Save"), "Target vs. actual report"},
        {"Target vs. actual report", "pmTargetsReport", QStringLiteral("Print"), "Multi-media evidence " + year},
        {"Multi-media evidence " + year, "pmEvidence", QStringLiteral("Add"), "Additional data"},
        {"Additional data", "pmNotes", QStringLiteral("Add"), "'End of year' progress report"},
        {"Additional data", "pmAddQuals", QStringLiteral("Add"), year},
    };
    for (const Case &c : cases) {
        // The brackets make " on " join the std::string first; without them two character pointers
        // would be added, which does not compile.
        SCOPED_TRACE(c.menu + (" on " + c.showFirst));
        d.StaticListAction1ItemSelected(goToIndex(c.showFirst));
        QApplication::processEvents();
        QMenu *menu = shownMenu(c.menu);
        ASSERT_TRUE(menu);
        const QStringList items = goToFromMenu(menu->parentWidget(), QString::fromStdString(c.place));
        // Stops here when the menu did not open, since the next two lines index into the list.
        ASSERT_GE(items.size(), 3);
        EXPECT_EQ(items[0], QStringLiteral("Go to..."));
        EXPECT_EQ(items[1], QStringLiteral("-"));
        EXPECT_TRUE(items.contains(c.ownItem));
        EXPECT_EQ(d.goToIndex(), goToIndex(c.place)) << "the window went to " << c.place;
    }
    window.reject();
}

}  // namespace
}  // namespace tarlo::pupils::test
