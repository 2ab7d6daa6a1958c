// The cohort analysis on SYN's F5 (number, five pupils from four years back): the bars and the
// summary counts as report tables with the hand-worked counts, and a pupil list behind a count as
// a table.

#include <gtest/gtest.h>

#include "analysis/CohortAnalysis.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

CohortResult run(SynTree &t, CohortPlot plot) {
    t.openForAnalysis();
    CohortRequest q;
    q.points = SynTree::points(-4, 0);
    q.plot = plot;
    q.subject = "NUMBER";
    return runCohortAnalysis(t.parts(), t.ui, q);
}

TEST(CohortAnalysis, F5BarsAsATableWithTheHandWorkedCounts) {
    SynTree t(SynTree::f5());
    const CohortResult r = run(t, CohortPlot::Groups);
    EXPECT_TRUE(r.issues.empty());
    const table::ReportTable bars = r.barTable();
    ASSERT_EQ(bars.detailCount(), 1u);
    ASSERT_EQ(bars.columns.size(), 18u);
    // Pupils compared, below and above the expected result, below, meeting and above the expected
    // percentile; pupils with levels of progress and by levels 0 to 4; with quartiles and by quartile.
    const long long expected[] = {3, 1, 2, 1, 0, 2, 5, 0, 2, 1, 2, 0, 3, 0, 0, 2, 1};
    const table::TableRow &bar = bars.rows()[0];
    for (std::size_t c = 1; c < bars.columns.size(); ++c) {
        SCOPED_TRACE(bars.columns[c].heading);
        EXPECT_EQ(bar.cell(c).type(), table::CellType::Integer);
        EXPECT_EQ(bar.cell(c).number(), double(expected[c - 1]));
    }
    EXPECT_EQ(r.results.counters.CountMissingData, 1);
    EXPECT_EQ(r.results.counters.CountOutOfRange, 2);
}

// What a page prints beside the chart, read from the count table: F5's six pupils, one without a
// start result (pupil 3), two whose results are out of range, three compared; five with levels of
// progress and three with quartiles (the bar's own counts above).
TEST(CohortAnalysis, F5CountsAsATable) {
    SynTree t(SynTree::f5());
    const CohortResult r = run(t, CohortPlot::Groups);
    const table::ReportTable counts = r.countTable();
    ASSERT_EQ(counts.detailCount(), 6u);
    const struct {
        CohortCount which;
        const char *caption;
        int number;
    } cases[] = {{CohortCount::Selected, "Pupils selected", 6},
                 {CohortCount::MissingData, "Missing either start or end result", 1},
                 {CohortCount::OutOfRange, "One or more results out of range", 2},
                 {CohortCount::Comparable, "Comparison possible", 3},
                 {CohortCount::Progress, "Levels of progress", 5},
                 {CohortCount::Quartile, "Quartiles", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const table::TableRow &row = counts.rows()[static_cast<std::size_t>(c.which)];
        EXPECT_EQ(row.cell(0).display(), c.caption);
        EXPECT_EQ(row.cell(1).type(), table::CellType::Integer);
        EXPECT_EQ(CohortResult::count(counts, c.which), c.number);
    }
    // The selected pupils are those of the caller's filter.
    t.parts().pupilData.taMinus0.setFilter("PUPIL_ID<=4");
    const CohortResult four = run(t, CohortPlot::Groups);
    EXPECT_EQ(CohortResult::count(four.countTable(), CohortCount::Selected), 4);
    t.parts().pupilData.taMinus0.clearFilter();
}

TEST(CohortAnalysis, APupilListBehindACountIsATable) {
    SynTree t(SynTree::f5());
    const CohortResult r = run(t, CohortPlot::Groups);
    const table::ReportTable comparable = CohortResult::pupilTable(r.results.ComparablePupilList, "Comparable");
    EXPECT_EQ(comparable.title, "Comparable");
    ASSERT_EQ(comparable.detailCount(), 3u);
    EXPECT_EQ(comparable.rows()[0].cell(0).display(),
              "Able, Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ     TARLO: P03 to 14, Pctl +43, Pts "
              "+6.00");
    // A section's heading line is a bold row of its text.
    PupilList sectioned{"Heading=Class 5A", "6=Ford, Fay"};
    const table::ReportTable s = CohortResult::pupilTable(sectioned, "Sections");
    ASSERT_EQ(s.rows().size(), 2u);
    EXPECT_TRUE(s.rows()[0].style.bold);
    EXPECT_EQ(s.rows()[0].cell(0).display(), "Class 5A");
    EXPECT_FALSE(s.rows()[1].style.bold);
    EXPECT_EQ(s.rows()[1].cell(0).display(), "Ford, Fay");
}

}  // namespace
}  // namespace tarlo::analysis::test
