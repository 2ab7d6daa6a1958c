// The band geometry of the spread-of-differences graph, as a table of cases.

#include <gtest/gtest.h>

#include "analysis/SpreadBands.h"

namespace tarlo::analysis {
namespace {

TEST(SpreadBands, Geometry) {
    struct Case {
        const char *name;
        bool percentiles;
        double low, high;
        int lowThreshold, highThreshold;
        int bands;
        double width, lowest;
    } cases[] = {
        {"points 3.45", false, -1.0, 3.45, 0, 0, 8, 1.0, -4},
        {"points 12.30", false, -12.30, 2.0, 0, 0, 8, 5.0, -20},
        {"points 0.45", false, -0.45, 0.1, 0, 0, 10, 0.1, -0.5},
        {"points all nil", false, 0.0, 0.0, 0, 0, 8, 0.05, -0.2},
        {"points below the hundredth", false, -0.004, 0.003, 0, 0, 8, 0.05, -0.2},
        {"points 2.xx", false, -2.5, 0.0, 0, 0, 12, 0.5, -3},
        {"percentiles -5/+5 over -12..30", true, -12, 30, -5, 5, 7, 10, -35},
        {"percentiles -5/+5 over -3..4", true, -3, 4, -5, 5, 8, 1.25, -5},
        {"percentiles without pupils", true, 0, 0, -5, 5, 2, 1.25, -1.25},
        {"percentiles, equal thresholds", true, -3, 3, 2, 2, 11, 1, -3.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SpreadGeometry g = c.percentiles ? percentileSpreadGeometry(c.low, c.high, c.lowThreshold, c.highThreshold)
                                               : pointsSpreadGeometry(c.low, c.high);
        EXPECT_EQ(g.bands, c.bands);
        EXPECT_DOUBLE_EQ(g.width, c.width);
        EXPECT_DOUBLE_EQ(g.lowest, c.lowest);
        EXPECT_DOUBLE_EQ(g.highest(), -c.lowest + (c.percentiles ? c.lowThreshold + c.highThreshold : 0));
    }
}

TEST(SpreadBands, PercentileMiddleBandIsBetweenTheThresholds) {
    const SpreadGeometry g = percentileSpreadGeometry(-12, 30, -5, 5);
    EXPECT_DOUBLE_EQ(g.bound(3), -5);
    EXPECT_DOUBLE_EQ(g.bound(4), 5);
}

// A value on a bound lands in the band above it, even where adding the width drifts.
TEST(SpreadBands, ValuesOnBounds) {
    const SpreadGeometry tenths = pointsSpreadGeometry(-0.45, 0.1);
    struct Case {
        double value;
        int band;
    } cases[] = {{0.30, 8}, {0.2999, 7}, {-0.5, 0}, {-0.51, -1}, {0.5, 10}, {0.0, 5}, {-0.1, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tenths.bandOf(c.value), c.band);
    }
    EXPECT_DOUBLE_EQ(tenths.bound(8), -0.5 + 8 * 0.1);
}

// A largest difference just under 1.00 or 10.00 is written 1.00 or 10.00 but scaled by the smaller
// magnitude: its bands end short of it, and the bands run on up to it instead of the pupil being
// counted in the last band.
TEST(SpreadBands, DifferencesBeyondTheHighestBoundRunOn) {
    struct Case {
        double low, high;
        int bands;
        double highest;
        int bandOfHigh;
    } cases[] = {
        {-0.1, 0.996, 8, 0.2, 23},
        {-0.1, 9.996, 8, 2.0, 23},
        {-0.1, 0.5, 12, 0.6, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.high);
        const SpreadGeometry g = pointsSpreadGeometry(c.low, c.high);
        EXPECT_EQ(g.bands, c.bands);
        EXPECT_NEAR(g.highest(), c.highest, 1e-9);
        const int i = g.bandOf(c.high);
        EXPECT_EQ(i, c.bandOfHigh);
        EXPECT_LE(g.bound(i), c.high);
        EXPECT_GT(g.bound(i + 1), c.high);
    }
}

}  // namespace
}  // namespace tarlo::analysis
