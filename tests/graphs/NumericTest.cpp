/*
 * Checks the arithmetic beneath the charts against values worked by hand: line and curve fitting,
 * axis ranges and ticks, series computed from other series, and the text of marks. The fits return
 * nothing when the points cannot support them, so tests check a result before reading it. Axis
 * rules and fits are plain functions of their input; only recomputeFunctions changes the chart
 * passed to it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "graphs/model/AxisScaling.h"
#include "graphs/model/ChartSpec.h"
#include "graphs/model/Numeric.h"

namespace tarlo::graphs {
namespace {

using numeric::XY;

TEST(Numeric, LeastSquaresLineThroughFivePairs) {
    // Hand-worked: x = 1..5, y = 2.1 3.9 6.2 7.8 10.1 -> slope 19.9 / 10 = 1.99, intercept 6.02 - 3 x 1.99 = 0.05.
    const auto line = numeric::leastSquaresLine({{1, 2.1}, {2, 3.9}, {3, 6.2}, {4, 7.8}, {5, 10.1}});
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->slope, 1.99, 1e-9);
    EXPECT_NEAR(line->intercept, 0.05, 1e-9);
    // Percentile pairs in calendar-year-sized x keep their precision.
    const auto years = numeric::leastSquaresLine({{2015, 1.5}, {2016, 2.5}, {2017, 3.5}, {2018, 4.5}, {2019, 5.5}});
    ASSERT_TRUE(years);
    EXPECT_NEAR(years->slope, 1.0, 1e-9);
    EXPECT_NEAR(years->at(2017), 3.5, 1e-9);
}

TEST(Numeric, LeastSquaresNeedsTwoDistinctX) {
    EXPECT_FALSE(numeric::leastSquaresLine({}));
    EXPECT_FALSE(numeric::leastSquaresLine({{1, 2}}));
    // Two points above each other have no spread in x, and the slope would be a division by zero.
    EXPECT_FALSE(numeric::leastSquaresLine({{1, 2}, {1, 5}}));
}

TEST(Numeric, SmoothedLinePassesThroughItsPoints) {
    const std::vector<XY> pts{{-2, 0.5}, {0, 1.5}, {1, 3.0}, {4, 3.2}, {7, 9.0}, {9, 8.0}};
    const auto curve = numeric::smoothThrough(pts, 10);
    for (const XY &p : pts) {
        bool found = false;
        // The x must match exactly, so the curve has to carry each given x through unchanged; only
        // y is allowed a rounding difference.
        for (const XY &q : curve) found |= q.x == p.x && std::fabs(q.y - p.y) < 1e-12;
        EXPECT_TRUE(found) << p.x;
    }
    // Six points leave five gaps of ten steps each, and one more point closes the curve: 51.
    EXPECT_EQ(curve.size(), 5u * 10 + 1);
    // Points arrive in any order and a repeated x keeps its first point.
    const auto shuffled = numeric::smoothThrough({{4, 3.2}, {0, 1.5}, {4, 99}, {1, 3.0}}, 4);
    EXPECT_EQ(shuffled.front().x, 0);
    EXPECT_DOUBLE_EQ(shuffled.back().y, 3.2);
}

TEST(Numeric, PolynomialFitReproducesExactQuadratic) {
    std::vector<XY> pts;
    for (int x = -2; x <= 14; ++x) pts.push_back({static_cast<double>(x), 0.25 * x * x - 1.5 * x + 2});
    const auto poly = numeric::polynomialFit(pts, 2);
    ASSERT_TRUE(poly);
    // Coefficients are stored from the constant upwards, so index 2 belongs to x squared.
    ASSERT_EQ(poly->coefficients.size(), 3u);
    EXPECT_NEAR(poly->coefficients[0], 2, 1e-9);
    EXPECT_NEAR(poly->coefficients[1], -1.5, 1e-9);
    EXPECT_NEAR(poly->coefficients[2], 0.25, 1e-9);
    // A cubic fit of the same points finds no cubic term.
    const auto cubic = numeric::polynomialFit(pts, 3);
    ASSERT_TRUE(cubic);
    EXPECT_NEAR(cubic->coefficients[3], 0, 1e-9);
    // The degree drops to what the points allow.
    EXPECT_EQ(numeric::polynomialFit({{1, 1}, {2, 3}}, 3)->coefficients.size(), 2u);
}

struct LevelAxisCase {
    double largest;
    bool scaled;
    AxisScale expected;
};

TEST(AxisRules, LevelAxes) {
    // A scaled axis ends above the largest value, never on it: 3.4 gives 3.5 but 3.5 gives 4. It
    // does not shrink below 3.5, even for 0, and large values change to whole steps. The fixed
    // axis stays at 0 to 33 even when 40 lies beyond it.
    const LevelAxisCase cases[] = {
        {3.4, true, {0, 3.5, 0.5}}, {0, true, {0, 3.5, 0.5}}, {3.5, true, {0, 4, 0.5}}, {6.9, true, {0, 7, 1}},
        {7.2, true, {0, 8, 1}},     {5.0, true, {0, 6, 0.5}}, {2.0, false, {0, 33, 1}}, {40, false, {0, 33, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(levelAxisScale(c.largest, c.scaled), c.expected) << c.largest << " " << c.scaled;
}

// Each end is rounded outwards on its own, so the axis need not be symmetric: -2.6 and 5.2 give -3
// to 6. Small differences still get at least -1 to 1.
TEST(AxisRules, DifferenceAxes) {
    EXPECT_EQ(differenceAxisScale(-0.3, 0.4), (AxisScale{-1, 1, 0.5}));
    EXPECT_EQ(differenceAxisScale(-2.6, 5.2), (AxisScale{-3, 6, 1}));
    EXPECT_EQ(differenceAxisScale(-1.3, 1.2), (AxisScale{-1.5, 1.5, 0.5}));
    EXPECT_EQ(differenceAxisScale(-1.7, 1.6), (AxisScale{-2, 2, 0.5}));
}

TEST(AxisRules, TicksAreComputedNotAccumulated) {
    const auto ticks = tickValues(0, 33, 0.1);
    ASSERT_EQ(ticks.size(), 331u);
    EXPECT_EQ(ticks[330], 0 + 330 * 0.1);  // b0 + i*w exactly, no drift from repeated addition
    EXPECT_EQ(tickValues(-1, 1, 0.5), (std::vector<double>{-1, -0.5, 0, 0.5, 1}));
}

TEST(ChartFunctions, LinesFollowTheirSources) {
    ChartSpec c;
    Series pts;
    pts.add(1, 2);
    pts.add(2, 4);
    pts.add(3, 6);
    c.series.push_back(pts);
    Series trend;
    trend.kind = SeriesKind::Line;
    trend.function = LineFunction::Trend;
    // The source is an index into the chart's own series, here the points added first.
    trend.source = 0;
    c.series.push_back(trend);
    Series unlinked = trend;
    unlinked.source = -1;
    // Puts a point in beforehand to show that a function line without a source is emptied and does
    // not keep old points.
    unlinked.add(0, 0);
    c.series.push_back(unlinked);
    recomputeFunctions(c);
    // A trend line is stored as its two end points only, so the second lies at x = 3, where the
    // line y = 2x reaches 6.
    ASSERT_EQ(c.at(1).points.size(), 2u);
    EXPECT_DOUBLE_EQ(c.at(1).points[1].y, 6);
    EXPECT_TRUE(c.at(2).points.empty());
}

TEST(ChartMarks, ZeroSuppressedAndLineBreaks) {
    Series s;
    s.add(0, 1, "0");
    s.add(1, 1, "No\rscore");
    s.marks.hideZero = true;
    EXPECT_EQ(markText(s, 0), "");
    EXPECT_EQ(markText(s, 1), "No\nscore");
    s.marks.hideZero = false;
    EXPECT_EQ(markText(s, 0), "0");
    // A point's own mark text comes before its label, an empty one included.
    s.points[0].mark = "x";
    s.points[1].mark = "";
    EXPECT_EQ(markText(s, 0), "x");
    EXPECT_EQ(markText(s, 1), "");
    // Index 2 lies past the last point and gives an empty text, so callers may ask for a mark
    // without checking the count.
    EXPECT_EQ(markText(s, 2), "");
}

}  // namespace
}  // namespace tarlo::graphs
