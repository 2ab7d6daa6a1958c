// The value-added cohort on SYN: the median's percentile pairs, pupils sharing a point counted and
// listed in name order, pupils without both results, targets as the end point, a subject without
// fitted percentiles, and ValueAddedData.dbf holding every pupil of the cohort.

#include <gtest/gtest.h>

#include "analysis/ValueAdded.h"
#include "core/AppContext.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

// WRITING fitted for year groups 4 (2, 4, 6, 8, 10) and 5 (3, 5, 7, 9, 11).
SynExtras writingFitted() {
    SynExtras e;
    e.fitted.push_back({"WRITING", 4, 2, 4, 6, 8, 10, 6, 2});
    e.fitted.push_back({"WRITING", 5, 3, 5, 7, 9, 11, 7, 2});
    return e;
}

// A year group 5 cohort: Bell and Able from P04 last summer to P06 now, Case from P05 to nothing,
// Dunn from P06 to P07 with a current target of P08; Eyre of year group 6 is filtered out.
std::vector<SynPupil> cohort() {
    std::vector<SynPupil> pupils(5);
    const char *names[] = {"Bell", "Able", "Case", "Dunn", "Eyre"};
    for (std::size_t i = 0; i < pupils.size(); ++i) {
        pupils[i].surname = names[i];
        pupils[i].forename = "Kim";
        pupils[i].yearGroup = 5;
    }
    pupils[0].codes[1]["WRITING"] = 4;
    pupils[0].codes[0]["WRITING"] = 6;
    pupils[1].codes[1]["WRITING"] = 4;
    pupils[1].codes[0]["WRITING"] = 6;
    pupils[2].codes[1]["WRITING"] = 5;
    pupils[3].codes[1]["WRITING"] = 6;
    pupils[3].codes[0]["WRITING"] = 7;
    pupils[3].codes[0]["WRITE_T1"] = 8;
    pupils[4].yearGroup = 6;
    pupils[4].codes[1]["WRITING"] = 7;
    pupils[4].codes[0]["WRITING"] = 9;
    return pupils;
}

struct World {
    SynTree tree{cohort(), writingFitted()};
    World() {
        tree.openForAnalysis();
        core::TableComponent &data = tree.ctx.dmTemporary.taValueAddedData;
        data.close();
        data.setExclusive(true);
        data.open();
        tree.ctx.dmPupilData.taMinus0.setFilter("YEAR_GRP=5");
    }
    ValueAdded build(int endOffset, const std::string &subject = "WRITING") {
        ValueAddedRequest r;
        r.subjectCode = subject;
        r.basisNeedKey = "ANY";
        r.startOffset = -1;
        r.endOffset = endOffset;
        r.startYearKey = "  4";
        r.endYearKey = "  5";
        return BuildValueAdded(valueAddedParts(tree.parts()), r);
    }
};

std::vector<std::string> pointRows(const ValueAdded &v) {
    std::vector<std::string> out;
    for (const ValueAddedPoint &p : v.points)
        out.push_back(std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) + " x" +
                      std::to_string(p.count));
    return out;
}

TEST(ValueAdded, MedianPairsAndPupilPoints) {
    World w;
    const ValueAdded v = w.build(0);
    EXPECT_TRUE(v.percentilesFound);
    EXPECT_EQ(v.medianPairs,
              (std::vector<std::pair<double, double>>{{2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}}));
    // Two pupils at (4, 6) share one row, listed in name order; Case has no end result.
    EXPECT_EQ(pointRows(v), (std::vector<std::string>{"4,6 x2", "6,7 x1"}));
    EXPECT_EQ(v.points[0].pupils, (std::vector<std::string>{"Able, Kim (No needs recorded): P04 to P06",
                                                            "Bell, Kim (No needs recorded): P04 to P06"}));
    EXPECT_EQ(v.dataCount, 3);
    EXPECT_EQ(w.tree.ctx.dmTemporary.taValueAddedData.count(), 4u) << "every pupil of the cohort, with or without data";

    // The current target as the end point.
    const ValueAdded target = w.build(1);
    EXPECT_EQ(pointRows(target), (std::vector<std::string>{"6,8 x1"}));
    EXPECT_EQ(target.points[0].pupils, (std::vector<std::string>{"Dunn, Kim (No needs recorded): P06 to P08"}));

    // No fitted percentiles for the subject: no median, the pupils all the same.
    const ValueAdded reading = w.build(0, "READING");
    EXPECT_FALSE(reading.percentilesFound);
    EXPECT_TRUE(reading.medianPairs.empty());
    EXPECT_TRUE(reading.points.empty());
    EXPECT_EQ(reading.dataCount, 0);
}

}  // namespace
}  // namespace tarlo::analysis::test
