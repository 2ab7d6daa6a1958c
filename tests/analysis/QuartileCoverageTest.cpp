// Which start results of a transition have published quartiles, read from PgQuartiles.dbf on SYN
// for the subjects of several bars, and the warning for one bar and for all bars.

#include <gtest/gtest.h>

#include "analysis/QuartileCoverage.h"
#include "core/AppContext.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

TEST(QuartileCoverage, SubjectsOfTheBars) {
    SynExtras extras;
    // READING covers all 17 starts of Key Stage 1, NUMBER three of them, WRITING names a start
    // that does not exist after one that does, SPEAKING has none.
    for (int code = 1; code <= 17; ++code)
        extras.quartiles.push_back({"KS1", "KS2", "READING", synLevelName(code), "P05", "P07", "P09"});
    for (int code : {3, 5, 13})
        extras.quartiles.push_back({"KS1", "KS2", "NUMBER", synLevelName(code), "P05", "P07", "P09"});
    extras.quartiles.push_back({"KS1", "KS2", "WRITING", "P05", "P06", "P07", "P08"});
    extras.quartiles.push_back({"KS1", "KS2", "WRITING", "99", "P06", "P07", "P08"});
    SynTree t(SynTree::f5(), extras);
    core::TableComponent &q = t.ctx.dmLookup.taPgQuartiles;
    if (!q.isOpen()) q.open();
    QuartileRequest r;
    r.startKs = "KS1";
    r.endKs = "KS2";
    r.startIndex = t.ctx.lookups.PgKs1Index;
    r.ncStarts = 6;
    r.subjects = {"READING", "NUMBER", "WRITING", "SPEAKING"};
    const QuartileCoverage c = CheckQuartilePublication(q, r);
    EXPECT_EQ(c.QuartilesPublished, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(c.AllStartsPublished, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(c.LowestStartResults[1], "P03");
    EXPECT_EQ(c.HighestStartResults[1], "L13");
    EXPECT_EQ(c.unknownStarts, (std::vector<std::string>{"Start result 99 not found in list for KS1"}));
    EXPECT_EQ(c.describe(0, "KS1", "KS2"), "");
    EXPECT_EQ(c.describe(1, "KS1", "KS2"), "PM quartiles published only for KS1 results between P03 and L13");
    EXPECT_EQ(c.describe(3, "KS1", "KS2"), "No PM quartiles published for KS1 to KS2");
    EXPECT_EQ(c.describe(-1, "KS1", "KS2"),
              "PM quartiles published for some subjects for KS1 results between " + c.OverallLowestStart + " and " +
                  c.OverallHighestStart);

    // Closed quartiles: nothing published, nothing complained of.
    q.close();
    const QuartileCoverage closed = CheckQuartilePublication(q, r);
    EXPECT_EQ(closed.QuartilesPublished, (std::vector<bool>(4, false)));
    EXPECT_TRUE(closed.unknownStarts.empty());
}

QuartileCoverage coverageOf(std::vector<bool> published, std::vector<bool> all) {
    QuartileCoverage c;
    c.reset(published.size());
    c.QuartilesPublished = std::move(published);
    c.AllStartsPublished = std::move(all);
    c.OverallLowestStart = "P04";
    c.OverallHighestStart = "L13";
    return c;
}

TEST(QuartileCoverage, WarningOverAllBars) {
    EXPECT_EQ(coverageOf({true, true}, {true, true}).describe(-1, "KS1", "KS2"), "");
    EXPECT_EQ(coverageOf({true, true}, {true, false}).describe(-1, "KS1", "KS2"),
              "PM quartiles published only for KS1 results between P04 and L13");
    EXPECT_EQ(coverageOf({true, false}, {false, false}).describe(-1, "KS1", "KS2"),
              "PM quartiles published for some subjects for KS1 results between P04 and L13");
    EXPECT_EQ(coverageOf({false, false}, {false, false}).describe(-1, "KS1", "KS2"),
              "No PM quartiles published for these subjects for KS1 to KS2");
}

}  // namespace
}  // namespace tarlo::analysis::test
