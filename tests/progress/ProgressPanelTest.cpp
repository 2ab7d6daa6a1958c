// The report panels' items: the hand-worked pupil's texts, colours and tick, the places of the
// columns for every target setting, and the key of the target panel.

#include <gtest/gtest.h>

#include "progress/ProgressPanel.h"
#include "tests/progress/ProgressFixture.h"

namespace tarlo::progress::test {
namespace {

// Builds a panel from the fixture's pupil for one view and pair of target settings, then looks its
// items up by control name and reads text, colour, visibility and left edge from them. Only the
// two settings vary between panels of a view; the pupil's codes stay as SetUp left them.
class ProgressPanelTest : public ProgressFixture {
protected:
    ProgressPanel panel(ProgressView view, bool ct = true, bool ya = true) {
        ProgressSources s = sources();
        // The same two flags go to the sources and to the headings, so cells and column places
        // follow one setting.
        s.currentTargetsOn = ct;
        s.yearAheadTargetsOn = ya;
        ProgressPanel p(view, progressRows(*subjects_));
        p.SetUpHeadings(ct, ya);
        p.Fill(buildProgressTable(s, pupil(), view));
        return p;
    }
};

TEST_F(ProgressPanelTest, PanelsShowTheReferenceTexts) {
    const ProgressPanel results = panel(ProgressView::Results);
    const char *names[] = {"lblPRepREADINGMinus2", "lblPRepREADINGDiffMinus2", "lblPRepCaREADING2",
                           "lblPRepREADINGMinus1", "lblPRepREADINGDiffMinus1", "lblPRepCaREADING1",
                           "lblPRepREADING",       "lblPRepREADINGDiff",       "lblPRepCaREADING",
                           "lblPRepREADINGPlus1"};
    // Reading goes P4, P5, P6, then target P7, so each change is +1.00. The expected steps follow
    // the fitted means for year groups 3 to 6: 4 to 5, 5 to 6, then 6 to 7.5, which gives +1.50.
    const char *texts[] = {"P4", "+1.00", "+1.00", "P5", "+1.00", "+1.00", "P6", "+1.00", "+1.50", "P7"};
    for (int i = 0; i < 10; ++i) {
        const PanelItem *item = results.item(names[i]);
        ASSERT_NE(item, nullptr) << names[i];
        EXPECT_EQ(item->text, texts[i]) << names[i];
        EXPECT_TRUE(item->visible) << names[i];
    }
    // The lower-case name finds the item too. Red marks the target that autoTargets1[0] flags as
    // unverified.
    EXPECT_EQ(results.item("lblprepreading")->colour, CellColour::Red);
    // Reading P4 and Writing P5 are the only 2009 results; their average shows as the higher
    // level.
    EXPECT_EQ(results.item("lblPRepLLAvgMinus2")->text, "P5");
    EXPECT_EQ(results.item("lblPRepWRITINGDiffMinus1")->text, "0.00");
    EXPECT_EQ(results.item("lblPRepHead1")->text, "Result for Summer 2009");
    EXPECT_EQ(results.title, "TARLO 'end of year' progress report for Ann Example");
    EXPECT_TRUE(results.unverifiedNote);

    const ProgressPanel current = panel(ProgressView::CurrentYear);
    EXPECT_EQ(current.item("lblPrgRepREADINGPrgToDate")->text, "+1.00");
    // The 2011 result P6 equals the current-year target P6.
    EXPECT_EQ(current.item("lblPrgRepREADINGProgressToTarget")->text, "0.00");

    const ProgressPanel targets = panel(ProgressView::Targets);
    const PanelItem *tick = targets.item("imgTgtRepREADING");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->kind, PanelItemKind::Tick);
    EXPECT_TRUE(tick->visible);
    EXPECT_EQ(tick->left, 456);
    EXPECT_FALSE(targets.item("lblTgtRepREADINGOutcome")->visible);
    // Writing has a current-year target but no 2011 result, so nothing earns a tick.
    EXPECT_FALSE(targets.item("imgTgtRepWRITING")->visible);
    // The key's tick stands one pixel left of the green square.
    EXPECT_EQ(targets.item("imgTgtRepKey")->left, targets.item("shpTgtRepKeyGreen")->left - 1);
    EXPECT_EQ(targets.item("shpTgtRepKeyGreen")->colour, CellColour::Green);
    EXPECT_EQ(targets.item("lblTgtRepKeyRed")->text, "Progress below target or expectation");
}

TEST_F(ProgressPanelTest, ColumnsMoveAndHideWithTheTargetSettings) {
    struct Case {
        bool ct, ya;
        // Shifts from the both-on places: d for tags 1 to 4, c for tags 5 to 10. With only
        // year-ahead targets on, tag 4 moves from 330 to 400 and tag 8 from 524 to 454.
        double d, c;
    } cases[] = {{true, true, 0, 0}, {true, false, 45, 45}, {false, true, 70, -70}, {false, false, 75, 0}};
    const double cells[] = {0, 232, 282, 330, 378, 428, 476, 524, 574, 622, 670};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.ct) + std::to_string(c.ya));
        const ProgressPanel p = panel(ProgressView::Results, c.ct, c.ya);
        for (const PanelItem &i : p.items()) {
            if (i.header || i.tag == 0) continue;
            const bool shown = i.tag <= 4 || (i.tag <= 7 ? c.ct : c.ya);
            EXPECT_EQ(i.left, cells[i.tag] + (i.tag <= 4 ? c.d : c.c)) << i.name;
            // Checked one way only: an item in a shown column may still be hidden for other
            // reasons.
            if (!shown) EXPECT_FALSE(i.visible) << i.name;
        }
    }
    // The current-year panel's headings close up without current-year targets.
    const ProgressPanel off = panel(ProgressView::CurrentYear, false, true);
    const double headers[] = {324, 419, 516, 615};
    const int tags[] = {1, 2, 3, 7};
    // Headings start 3 units left of the listed places, so the first stands at 321.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(off.item("lblPrgRepHead" + std::to_string(tags[k]))->left + 3, headers[k]);
    for (int tag = 4; tag <= 6; ++tag) {
        EXPECT_FALSE(off.item("lblPrgRepHead" + std::to_string(tag))->visible);
        EXPECT_FALSE(
            off.item(cellLabelName(ProgressView::CurrentYear,
                                   *buildProgressTable(sources(), pupil(), ProgressView::CurrentYear).row("READING"),
                                   tag))
                ->visible);
    }
}

}  // namespace
}  // namespace tarlo::progress::test
