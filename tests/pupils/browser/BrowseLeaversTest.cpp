// The roll forward with the pupil browser as its leavers step: the pupils ticked in the browser
// leave at the end of last year, the others move up into the new year; Cancel writes nothing.

#include <gtest/gtest.h>

#include "core/maintenance/RollForward.h"
#include "pupils/browser/BrowseLeavers.h"
#include "pupils/browser/BrowserContext.h"
#include "tests/core/maintenance/MaintenanceTree.h"

namespace tarlo::pupils::test {
namespace {

using core::test::MaintenanceTree;

// A School rolling 2010 forward into an emptied 2011.
struct LeaversTree : MaintenanceTree {
    LeaversTree() { empty(ppd("2011.dbf")); }

    std::vector<double> lastYearPupils() {
        std::vector<double> out;
        dbf::Cursor c;
        open(c, ppd("2010.dbf"));
        for (bool on = c.first(); on; on = c.next()) out.push_back(c.field("PUPIL_ID").asNumber());
        return out;
    }
    // The pupil's field in a table; nothing when the pupil has no record there.
    std::optional<dbf::Value> fieldOf(const std::string &file, double pupil, const std::string &field) {
        dbf::Cursor c;
        open(c, ppd(file));
        for (bool on = c.first(); on; on = c.next())
            if (c.field("PUPIL_ID").asNumber() == pupil) return c.field(field);
        return std::nullopt;
    }
    void setDol(double pupil, dbf::Date d) {
        dbf::Cursor c;
        open(c, ppd("Pupils.dbf"));
        for (bool on = c.first(); on; on = c.next())
            if (c.field("PUPIL_ID").asNumber() == pupil) {
                c.edit();
                c.setField("DOL", dbf::Value::date(d));
                c.post();
            }
    }
};

// Ticks exactly the pupils given (double-clicking in the grid), then presses Next or Cancel.
std::function<bool(Browse &)> script(const std::set<double> &leavers, bool next, std::set<double> *shownTicked) {
    return [leavers, next, shownTicked](Browse &b) {
        b.show();
        core::TableComponent &t = b.table();
        for (bool on = t.first(); on && !t.eof(); on = t.next()) {
            const double id = t.field("PUPIL_ID").asNumber();
            if (shownTicked && b.tick()) shownTicked->insert(id);
            if (b.tick() != (leavers.count(id) > 0)) b.doubleClick();
        }
        if (!next) {
            b.cancel();
            return false;
        }
        return b.ok() == BrowseOutcome::CloseOk;
    };
}

TEST(BrowseLeavers, PupilsTickedInTheBrowserLeaveAndTheRestMoveUp) {
    LeaversTree t;
    ASSERT_TRUE(t.started);
    const std::vector<double> pupils = t.lastYearPupils();
    ASSERT_GT(pupils.size(), 6u);
    // Pupils with a date of leaving show ticked (one more left in March); unticked in the
    // browser, their dates go.
    t.setDol(pupils[5], dbf::Date::fromYmd(2010, 3, 15));
    std::set<double> withDates;
    for (double p : pupils)
        if (!t.fieldOf("Pupils.dbf", p, "DOL")->asDate().isBlank()) withDates.insert(p);
    const std::set<double> ticked = {pupils[0], pupils[2], pupils[4]};
    std::set<double> shownTicked;
    BrowseLeavers leavers(browserParts(t.ctx), t.ui, script(ticked, true, &shownTicked));

    t.ui.answer(ui::Button::Yes);
    core::RollForwardPupilData(core::rollForwardParts(t.ctx), t.ui, leavers, t.steps());

    EXPECT_EQ(shownTicked, withDates);
    EXPECT_TRUE(withDates.count(pupils[5]));
    ASSERT_EQ(t.ui.lastMessage().kind, ui::MessageKind::Information) << t.ui.lastMessage().text;
    for (double p : pupils) {
        const dbf::Date dol = t.fieldOf("Pupils.dbf", p, "DOL")->asDate();
        const auto newYear = t.fieldOf("2011.dbf", p, "YEAR_GRP");
        if (ticked.count(p)) {
            EXPECT_EQ(dol.julian, dbf::Date::fromYmd(2010, 7, 31).julian) << p;
            EXPECT_FALSE(newYear) << p;
        } else {
            EXPECT_TRUE(dol.isBlank()) << p;
            ASSERT_TRUE(newYear) << p;
            EXPECT_EQ(newYear->asNumber(), t.fieldOf("2010.dbf", p, "YEAR_GRP")->asNumber() + 1) << p;
        }
    }
    EXPECT_EQ(t.restorePointTypes, std::vector<std::string>{"BCK_MANUAL_ROLLFWD"});
    EXPECT_TRUE(t.lockFree());
}

TEST(BrowseLeavers, CancelInTheBrowserWritesNothing) {
    LeaversTree t;
    ASSERT_TRUE(t.started);
    const std::vector<double> pupils = t.lastYearPupils();
    const auto before = t.tables();
    BrowseLeavers leavers(browserParts(t.ctx), t.ui, script({pupils[0], pupils[1]}, false, nullptr));

    t.ui.answer(ui::Button::Yes);
    core::RollForwardPupilData(core::rollForwardParts(t.ctx), t.ui, leavers, t.steps());

    // The ticks are a working column of last year's table; nothing else changes.
    for (const char *file : {"Data/PPD/2011.dbf", "Data/PPD/Pupils.dbf", "Data/AUD/History_2011.dbf"})
        EXPECT_TRUE(t.tables().at(t.data(file)) == before.at(t.data(file))) << file;
    EXPECT_EQ(t.putBacks, 0);
    EXPECT_TRUE(t.lockFree());
}

}  // namespace
}  // namespace tarlo::pupils::test
