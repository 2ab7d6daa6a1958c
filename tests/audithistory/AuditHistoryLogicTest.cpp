// The audit history window's logic: cells from real History rows, red automatic targets,
// scheme conversions, size, place and the cell hint.
#include <gtest/gtest.h>

#include "audithistory/AuditHistoryLogic.h"
#include "tests/core/components/ComponentsTestSupport.h"

namespace tarlo::audithistory {
namespace {

using components::test::HistoryRow;
using components::test::methodId;
using core::AuditGlobals;
using core::LevelTable;

// Builds the grid without a window: grid() writes the given rows, newest first, to a scratch table
// and reads them back through AuditHistoryGrid. In the grid's cell numbering row 0 is the header,
// so data rows start at 1.
class History : public ::testing::Test {
protected:
    History()
        : audit(components::test::auditGlobals()), levels(components::test::levelTable("PData.csv")),
          oldLevels(components::test::levelTable("PDataOld.csv")), lookups{audit, levels, oldLevels} {}

    // Replaces whatever history the fixture's cursor had open. The table stays open afterwards,
    // which TheTableIsLeftWhereItWas relies on.
    AuditHistoryGrid grid(std::vector<HistoryRow> rows, AuditHistoryMode mode = AuditHistoryMode::Summary,
                          std::string kind = "Targets1") {
        // Need histories hold text values instead of level codes, so the table must be both made
        // and opened with the same flag.
        const bool needs = mode == AuditHistoryMode::NeedsSummary || mode == AuditHistoryMode::NeedsDetail;
        table.close();
        components::test::openHistory(table, components::test::makeHistory(dir, std::move(rows), needs), needs);
        return AuditHistoryGrid({.mode = mode, .targetKind = std::move(kind), .table = &table}, lookups);
    }
    int method(const char *name) const { return methodId(audit, name); }
    HistoryRow row(int oldCode, int newCode, const char *methodName) const {
        return {.oldValue = double(oldCode), .newValue = double(newCode), .method = method(methodName)};
    }

    components::test::Scratch dir;
    dbf::Cursor table;
    AuditGlobals audit;
    LevelTable levels, oldLevels;
    AuditHistoryLookups lookups;
};

// Height is 19 * (1 + the rows shown, at most 10). Ten rows and eleven both give 209, but only
// eleven need the scroll bar, hence 342 instead of 324. Detail with 25 rows is 584, which is 566
// plus the same 18.
TEST_F(History, SizeFollowsTheRowsUpToElevenAndMakesRoomForTheScrollBar) {
    const struct {
        int rows;
        AuditHistoryMode mode;
        int width, height;
    } cases[] = {
        {0, AuditHistoryMode::Summary, 324, 19},  // the header alone, one row high
        {1, AuditHistoryMode::Summary, 324, 38},   {10, AuditHistoryMode::Summary, 324, 209},
        {11, AuditHistoryMode::Summary, 342, 209},  // eleven rows high, 18 wider
        {25, AuditHistoryMode::Detail, 584, 209},  {0, AuditHistoryMode::NeedsDetail, 566, 19},
    };
    for (const auto &c : cases) {
        // Only the number of rows matters for the size, so they are all alike.
        const AuditHistoryGrid g =
            grid(std::vector<HistoryRow>(static_cast<std::size_t>(c.rows), row(3, 4, "AUD_ManualEdit")), c.mode);
        EXPECT_EQ(g.rowCount(), c.rows);
        EXPECT_EQ(g.clientWidth(), c.width) << c.rows;
        EXPECT_EQ(g.clientHeight(), c.height) << c.rows;
    }
}

// Red follows the value, not the row. In the third case the automatic target is red in its To; the
// conversion carries the value on, so both its cells are red; the manual edit then has it only as
// From. A conversion above a manual edit has nothing to carry and stays plain.
TEST_F(History, AutomaticTargetsAreRedUntilANewerRowReplacesThem) {
    // Rows newest first; "F" marks a red From cell, "T" a red To cell.
    const struct {
        std::vector<const char *> methods;
        std::vector<std::string> red;  // per row
        const char *kind;
    } cases[] = {
        {{"AUD_ManualEdit", "AUD_AutoTargets", "AUD_ManualEdit"}, {"F", "T", ""}, "Targets1"},
        {{"AUD_AutoTargets"}, {"T"}, "Targets2"},  // the last row's From is never red
        {{"AUD_ManualEdit", "AUD_ScoreConversion", "AUD_AutoTargets"}, {"F", "FT", "T"}, "Targets1"},
        {{"AUD_ScoreConversion", "AUD_ManualEdit"}, {"", ""}, "Targets1"},
        {{"AUD_ManualEdit", "AUD_AutoTargets"}, {"", ""}, "Results"},  // results are never red
    };
    for (const auto &c : cases) {
        std::vector<HistoryRow> rows;
        for (const char *m : c.methods) rows.push_back(row(3, 4, m));
        const AuditHistoryGrid g = grid(rows, AuditHistoryMode::Summary, c.kind);
        for (int r = 1; r <= g.rowCount(); ++r) {
            std::string red;
            if (g.redText(r, 0)) red += "F";
            if (g.redText(r, 1)) red += "T";
            EXPECT_EQ(red, c.red[static_cast<std::size_t>(r - 1)]) << c.methods.front() << " row " << r;
            // Column 2 is the time-stamp; only the two value columns can be red.
            EXPECT_FALSE(g.redText(r, 2));
        }
        EXPECT_FALSE(g.redText(0, 1));  // the header
    }
}

// Selecting a red cell swaps its colours, giving window-coloured text on red, so an automatic
// target can still be told apart in a selected row. The other cells take the usual highlight
// colours.
TEST_F(History, SelectedCellsKeepTheirRed) {
    const AuditHistoryGrid g = grid({row(3, 4, "AUD_AutoTargets")});
    const struct {
        int column;
        bool selected;
        CellLook look;
    } cases[] = {
        {1, false, {CellColour::Red, CellColour::Window}},
        {1, true, {CellColour::Window, CellColour::Red}},
        {0, true, {CellColour::HighlightText, CellColour::Highlight}},
        {3, true, {CellColour::HighlightText, CellColour::Highlight}},
        {3, false, {CellColour::WindowText, CellColour::Window}},
    };
    for (const auto &c : cases) {
        const CellLook l = g.look(1, c.column, c.selected);
        EXPECT_EQ(l.text, c.look.text) << c.column << c.selected;
        EXPECT_EQ(l.background, c.look.background) << c.column << c.selected;
    }
}

// The conversion at row 2 is the border: the cells newer than it use the current scheme, the older
// ones the previous, and the conversion itself has its From in the old and its To in the new. Code
// 0 stands for no value and shows as NULL.
TEST_F(History, RowsOlderThanASchemeConversionShowThePreviousScheme) {
    const std::string now7 = LevelNameOfCode(levels, 7), now9 = LevelNameOfCode(levels, 9);
    const std::string old2 = LevelNameOfCode(oldLevels, 2), old3 = LevelNameOfCode(oldLevels, 3);
    const std::string now3 = LevelNameOfCode(levels, 3), old7 = LevelNameOfCode(oldLevels, 7);
    // If both schemes gave code 3 the same name, the checks below could not tell which table was
    // used, so the test stops here.
    ASSERT_NE(old3, now3);
    const AuditHistoryGrid g = grid({row(7, 9, "AUD_ManualEdit"), row(3, 7, "AUD_ScoreConversion"),
                                     row(2, 3, "AUD_ManualEdit"), row(0, 2, "AUD_ManualEdit")},
                                    AuditHistoryMode::Summary, "Results");
    const std::vector<std::vector<std::string>> expected = {{now7, now9}, {old3, now7}, {old2, old3}, {"NULL", old2}};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(g.cell(r, 0), expected[static_cast<std::size_t>(r - 1)][0]) << r;
        EXPECT_EQ(g.cell(r, 1), expected[static_cast<std::size_t>(r - 1)][1]) << r;
    }
    EXPECT_EQ(g.cell(2, 3), "Scoring scheme conversion");
}

TEST_F(History, DetailNamesWhoAndWhereExceptForSystemChanges) {
    // This row has the same default user as the automatic target below, yet shows SYSTEM in both
    // columns: the type of change decides before the user is looked up.
    HistoryRow system = row(0, 5, "AUD_SystemChange");
    HistoryRow byBen = row(5, 6, "AUD_ManualEdit");
    byBen.user = 2;
    byBen.computer = 2;
    HistoryRow unknown = row(6, 7, "AUD_ManualEdit");
    // No user in the list has the number 9, so the name is left empty instead of showing the
    // number.
    unknown.user = 9;
    const AuditHistoryGrid g = grid({byBen, system, row(4, 5, "AUD_AutoTargets"), unknown}, AuditHistoryMode::Detail);
    EXPECT_EQ(g.columnCount(), 6);
    const std::vector<std::string> header = {"From", "To", "Time-stamp", "Type of change", "Changed by", "Computer"};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(g.cell(0, c), header[static_cast<std::size_t>(c)]);
    EXPECT_EQ(g.cell(1, 4), "Okafor, Ben");
    EXPECT_EQ(g.cell(1, 5), "CLASS3-LAPTOP");
    EXPECT_EQ(g.cell(2, 4), "SYSTEM");
    EXPECT_EQ(g.cell(2, 5), "SYSTEM");
    EXPECT_EQ(g.cell(3, 4), "Price, Alison");  // USER_ID 1 is "0001" in the list
    EXPECT_EQ(g.cell(3, 3), "Automatic target generation");
    EXPECT_EQ(g.cell(4, 4), "");
    EXPECT_EQ(g.cell(1, 2), "01/07/2011 12:00:00");
    EXPECT_EQ(g.cell(2, 2), "01/07/2011 11:00:00");
    EXPECT_TRUE(g.hasAutoTarget());
}

// Need codes are shown directly, without a level table, and an empty text on either side reads
// NULL, as code 0 does for levels.
TEST_F(History, NeedValuesShowAsStoredAndEmptyAsNull) {
    const AuditHistoryGrid g = grid({{.oldText = "SLD", .newText = ""}, {.oldText = "", .newText = "SLD"}},
                                    AuditHistoryMode::NeedsSummary, "");
    EXPECT_EQ(g.columnCount(), 4);
    EXPECT_EQ(g.cell(1, 0), "SLD");
    EXPECT_EQ(g.cell(1, 1), "NULL");
    EXPECT_EQ(g.cell(2, 0), "NULL");
    EXPECT_EQ(g.cell(2, 1), "SLD");
}

// Building a grid reads through the whole table with the caller's own cursor, so it has to put the
// cursor back on the record where it found it.
TEST_F(History, TheTableIsLeftWhereItWas) {
    grid({row(1, 2, "AUD_ManualEdit"), row(2, 3, "AUD_ManualEdit"), row(3, 4, "AUD_ManualEdit")});
    table.next();
    const std::uint32_t here = table.recno();
    // Made directly, because the grid() helper would close and reopen the table and so lose the
    // position being tested.
    AuditHistoryGrid again({.mode = AuditHistoryMode::Summary, .table = &table}, lookups);
    EXPECT_EQ(again.rowCount(), 3);
    EXPECT_EQ(table.recno(), here);
}

// Days count from 30/12/1899 and the fraction is the time of day. The time is rounded to the
// millisecond and then cut to seconds: 0.00000001 of a day is 0.86 ms, so that stamp stays at
// 23:59:59, while 0.000000001 is 0.09 ms and rounds up to the next day.
TEST(AuditHistoryLogic, TimeStampsAndNameLists) {
    const struct {
        double day;
        const char *text;
    } stamps[] = {
        {40725.5, "01/07/2011 12:00:00"},
        {40725.99999999, "01/07/2011 23:59:59"},
        {40725.999999999, "02/07/2011 00:00:00"},  // within half a millisecond of midnight
        {2.25, "01/01/1900 06:00:00"},
        {0, "30/12/1899 00:00:00"},
    };
    for (const auto &s : stamps) EXPECT_EQ(formatTimeStamp(s.day), s.text) << s.day;
    // Leading zeros in a number do not matter, so "1" finds "0001". The name starts after the
    // first equals sign, so later ones belong to it. An unknown key gives an empty text.
    const std::vector<std::string> users = {"0001=Price, Alison", "2=Okafor, Ben", "ABC=Other=Name"};
    EXPECT_EQ(nameListValue(users, "1"), "Price, Alison");
    EXPECT_EQ(nameListValue(users, "2"), "Okafor, Ben");
    EXPECT_EQ(nameListValue(users, "ABC"), "Other=Name");
    EXPECT_EQ(nameListValue(users, "3"), "");
}

// The window is 324 by 250. At top 900 it would end at 1150, past the work area's 1040, so it goes
// to 900 - 250 + 21 = 671. At left 1700 it would end at 2024, past 1920, so it goes to 1700 - 324
// - 72 = 1304.
TEST(AuditHistoryLogic, PlacedBesideTheValueOrCentredOnSmallScreens) {
    const ScreenRect wide{0, 0, 1920, 1080}, wideWork{0, 0, 1920, 1040};
    const struct {
        ScreenRect screen, work;
        int top, left;
        // WindowPlace lists left before top, while the call below takes top before left.
        WindowPlace place;
    } cases[] = {
        {wide, wideWork, 300, 500, {500, 300}},
        {wide, wideWork, 900, 500, {500, 900 - 250 + 21}},             // would pass the bottom: above
        {wide, wideWork, 300, 1700, {1700 - 324 - 72, 300}},           // would pass the right: to the left
        {{0, 0, 1024, 768}, {0, 0, 1024, 740}, 300, 500, {350, 259}},  // 1024 wide: centred
    };
    for (const auto &c : cases) {
        const WindowPlace p = placeAuditHistory(c.top, c.left, 324, 250, c.screen, c.work);
        EXPECT_EQ(p.left, c.place.left) << c.top << "," << c.left;
        EXPECT_EQ(p.top, c.place.top) << c.top << "," << c.left;
    }
}

// Remembers the delay asked for, but only from a start that finds the timer stopped, so a repeated
// start leaves the first interval in place.
class FakeTimer : public HintTimer {
public:
    void start(int ms) override {
        if (!running_) interval = ms;
        running_ = true;
    }
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    int interval = 0;

private:
    bool running_ = false;
};

// onChange must run once for each time the hint appears or goes, and not for moves that leave it
// as it was. The four changes are: shown at (1,3), hidden by the timer, shown at (2,3), hidden by
// moving to (2,2).
TEST(AuditHistoryLogic, CellHintShowsWideTextsUntilTheTimerOrAnotherCell) {
    FakeTimer timer;
    CellHint hint(timer);
    int changes = 0;
    hint.onChange = [&] { ++changes; };
    using Cell = CellHint::Cell;

    hint.mouseMove(Cell{1, 0}, "P3i", false);  // fits its column
    EXPECT_FALSE(hint.visible());
    hint.mouseMove(Cell{1, 3}, "Import from SIMS .net Assessment Manager 7 file", true);
    EXPECT_TRUE(hint.visible());
    EXPECT_EQ(hint.text(), "Import from SIMS .net Assessment Manager 7 file");
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(timer.interval, 2500);
    hint.mouseMove(Cell{1, 3}, "Import from SIMS .net Assessment Manager 7 file", true);
    EXPECT_EQ(changes, 1);  // moving within the cell keeps the one hint

    // The timer's end hides the hint and also stops the timer, so the next wide cell starts a
    // fresh delay.
    hint.timerFired();
    EXPECT_FALSE(hint.visible());
    EXPECT_FALSE(timer.running());

    hint.mouseMove(Cell{2, 3}, "Import from Common Transfer File", true);
    EXPECT_TRUE(hint.visible());
    hint.mouseMove(Cell{2, 2}, "01/07/2011 12:00:00", false);  // another cell: released
    EXPECT_FALSE(hint.visible());
    // An empty text gives no hint even when it is reported as too wide.
    hint.mouseMove(Cell{3, 3}, "", true);
    EXPECT_FALSE(hint.visible());
    // No cell at all, as when the mouse is off the cells. Nothing was showing, so this adds no
    // change.
    hint.mouseMove(std::nullopt, "", false);
    EXPECT_FALSE(hint.visible());
    EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace tarlo::audithistory
