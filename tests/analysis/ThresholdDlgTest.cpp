// The percentile movement thresholds: which pairs are accepted, what an Administrator's OK
// stores, and that nobody else's (and no Cancel) writes anything.

#include <gtest/gtest.h>

#include "analysis/ThresholdDlg.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

// Calls ChangePercentileThresholds with a lambda that plays the user: it sets both numbers on the
// dialog, presses OK or Cancel and returns whether the pair was taken. The first test looks at the
// messages and the settings in memory; the second also reads the row back from disk, which tells a
// change held in memory from a stored one. In the second test the role, the settings and the table
// carry over from one change to the next, so its steps depend on their order.
struct Stored {
    std::string low, high;
};

Stored stored(const SynTree &t) {
    const std::vector<Row> rows = readRows(t.root() + "/Data/SET/LocalSettings.dbf");
    return {rows.at(0).at("LOW_PCTL"), rows.at(0).at("HIGH_PCTL")};
}

TEST(ThresholdDlg, WhichPairsAreAccepted) {
    struct Case {
        int low, high;
        const char *refusal;  // null: accepted
    };
    const Case cases[] = {
        {-5, 5, nullptr},
        {-10, -2, nullptr},
        {5, 5, "Low percentile movement threshold and high percentile movement threshold cannot be identical"},
        {6, 5, "Low percentile movement threshold cannot be above high percentile movement threshold"},
    };
    SynTree t(SynTree::f5());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
        // The message list grows over the cases because they share one tree, so each case counts
        // from here.
        const std::size_t before = t.ui.messages().size();
        // The accepted pair -10, -2 would otherwise still be set when the refused pairs run, and
        // their check for an untouched -5 would fail.
        t.ctx.settings.LowPercentile = -5;
        t.ctx.settings.HighPercentile = 5;
        bool closed = false;
        ChangePercentileThresholds(thresholdParts(t.parts()), t.ui, [&](ThresholdDlg &d) {
            d.low = c.low;
            d.high = c.high;
            closed = d.bbOKClick();
            if (!closed) {
                EXPECT_EQ(d.focus(), "seHighPctl");
                d.bbCancelClick();
            }
            return closed;
        });
        EXPECT_EQ(closed, c.refusal == nullptr);
        if (c.refusal) {
            ASSERT_EQ(t.ui.messages().size(), before + 1);
            EXPECT_EQ(t.ui.lastMessage().text, c.refusal);
            EXPECT_EQ(t.ui.lastMessage().kind, ui::MessageKind::Error);
            EXPECT_EQ(t.ui.lastMessage().helpContext, 5390);
            EXPECT_EQ(t.ctx.settings.LowPercentile, -5);
        } else {
            EXPECT_EQ(t.ui.messages().size(), before);
            EXPECT_EQ(t.ctx.settings.LowPercentile, c.low);
            EXPECT_EQ(t.ctx.settings.HighPercentile, c.high);
        }
    }
}

TEST(ThresholdDlg, OnlyAnAdministratorsChangeIsStored) {
    SynTree t(SynTree::f5());
    auto change = [&](int low, int high, bool ok) {
        return ChangePercentileThresholds(thresholdParts(t.parts()), t.ui, [&](ThresholdDlg &d) {
            // In the Administrator's runs memory holds -10 from the Teacher's change; on Cancel
            // the table still says -5, so a dialog filled from memory would fail here.
            EXPECT_EQ(d.low, std::stoi(stored(t).low)) << "the dialog starts from the stored values";
            d.low = low;
            d.high = high;
            if (!ok) {
                d.bbCancelClick();
                return false;
            }
            return d.bbOKClick();
        });
    };
    EXPECT_EQ(stored(t).low + " " + stored(t).high, "-5 5");

    t.ctx.user.CurrentUserRole = "Teacher";
    EXPECT_TRUE(change(-10, -2, true));
    EXPECT_EQ(t.ctx.settings.LowPercentile, -10);
    EXPECT_EQ(t.ctx.settings.HighPercentile, -2);
    EXPECT_EQ(stored(t).low + " " + stored(t).high, "-5 5") << "a Teacher's thresholds last until the program ends";
    EXPECT_FALSE(t.ctx.dmSettings.taLocalSettings.isOpen()) << "the caller's sequence closes the table";

    t.ctx.user.CurrentUserRole = "Administrator";
    EXPECT_FALSE(change(-20, 20, false));
    EXPECT_EQ(stored(t).low + " " + stored(t).high, "-5 5") << "Cancel writes nothing";
    // Neither the -20 typed before Cancel nor the -5 the dialog opened with may replace the
    // Teacher's -10.
    EXPECT_EQ(t.ctx.settings.LowPercentile, -10);

    // Memory already holds this pair, so the stored row is what shows that OK did something.
    EXPECT_TRUE(change(-10, -2, true));
    EXPECT_EQ(stored(t).low + " " + stored(t).high, "-10 -2");
}

}  // namespace
}  // namespace tarlo::analysis::test
