#include <gtest/gtest.h>

#include "graphs/model/ChartGeometry.h"
#include "tests/graphs/ChartFixtures.h"

namespace tarlo::graphs {
namespace {

// A plot area of 500 x 400 pixels at (50, 20): x -0.5..4.5 is 100 pixels a category, y 0..10
// is 40 pixels a unit.
PlotMap fixtureMap(const ChartSpec &c) { return PlotMap::of(c, Rect{50, 20, 500, 400}); }

TEST(Geometry, BarsSideBySideAtThePartsCentres) {
    ChartSpec c = test::fixtureChart();
    Series second = c.at(0);
    second.points.resize(2);
    c.series.insert(c.series.begin() + 1, second);  // two bar series in group 0
    const PlotMap map = fixtureMap(c);
    const auto bars = barShapes(c, map);
    // width 0.6 shared by 2: bar s of category k centred at k + 0.3 * 0.5 * (2s - 3).
    const auto &b0 = bars[0];
    EXPECT_EQ(b0.series, 0);
    EXPECT_NEAR(b0.anchorX, map.px(0 - 0.15), 1e-9);
    const auto it = std::find_if(bars.begin(), bars.end(), [](auto &b) { return b.series == 1 && b.index == 1; });
    ASSERT_NE(it, bars.end());
    EXPECT_NEAR(it->anchorX, map.px(1 + 0.15), 1e-9);
    EXPECT_NEAR(it->rect.width, 30, 1e-9);
}

TEST(Geometry, PercentStacksAndPerBarColours) {
    ChartSpec c;
    c.axis(AxisSide::Left).automatic = false;
    c.axis(AxisSide::Left).minimum = 0;
    c.axis(AxisSide::Left).maximum = 100;
    for (double v : {1.0, 2.0, 1.0}) {
        Series s;
        s.kind = SeriesKind::Bar;
        s.barLayout = BarLayout::Percent;
        s.add(0, v);
        c.series.push_back(s);
    }
    c.at(2).points[0].colour = 0x123456;
    const PlotMap map = PlotMap::of(c, Rect{0, 0, 100, 400});
    const auto bars = barShapes(c, map);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_NEAR(bars[0].rect.height, 100, 1e-9);  // 25 %
    EXPECT_NEAR(bars[1].rect.height, 200, 1e-9);  // 50 %
    EXPECT_NEAR(bars[2].rect.top, 0, 1e-9);       // the stack ends at 100 %
    EXPECT_EQ(bars[2].colour, 0x123456u);
}

TEST(Geometry, AutomaticRanges) {
    ChartSpec c;
    Series s;
    s.add(1, -0.3);
    s.add(2, 7.2);
    c.series.push_back(s);
    const AxisRange r = resolvedRange(c, AxisSide::Left);
    EXPECT_LE(r.minimum, -0.3);
    EXPECT_GE(r.maximum, 7.2);
    // The right axis draws nothing of its own and follows the left.
    const AxisRange right = resolvedRange(c, AxisSide::Right);
    EXPECT_EQ(right.maximum, r.maximum);
}

// The axis layout a scene works out once: the ranges resolvedRange gives each side, and the
// labels: fixed labels by position, named ticks by their names, other ticks as numbers.
TEST(Geometry, AxisLayoutRangesAndLabels) {
    ChartSpec c = test::fixtureChart();
    c.axis(AxisSide::Left).tickLabels.erase(c.axis(AxisSide::Left).tickLabels.begin() + 2);  // 4 unnamed
    const AxisLayout layout = AxisLayout::of(c);
    for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Top, AxisSide::Bottom}) {
        const AxisRange r = resolvedRange(c, side);
        EXPECT_EQ(layout.range(side).minimum, r.minimum);
        EXPECT_EQ(layout.range(side).maximum, r.maximum);
        EXPECT_EQ(layout.range(side).increment, r.increment);
    }
    auto texts = [&](AxisSide side) {
        std::vector<std::string> out;
        for (const AxisLabel &l : layout.labelsOf(side)) out.push_back(l.text);
        return out;
    };
    EXPECT_EQ(texts(AxisSide::Left), (std::vector<std::string>{"L0", "L2", "4", "L6", "L8", "L10"}));
    EXPECT_EQ(texts(AxisSide::Bottom), (std::vector<std::string>{"Cat0", "Cat1", "Cat2", "Cat3", "Cat4"}));
    // A difference axis in half steps: numbers with one decimal, never "-0.0".
    Axis &left = c.axis(AxisSide::Left);
    left.minimum = -1;
    left.maximum = 1;
    left.increment = 0.5;
    left.tickLabels.clear();
    EXPECT_EQ(texts(AxisSide::Left).size(), 6u);  // the layout made before keeps its labels
    const AxisLayout again = AxisLayout::of(c);
    std::vector<std::string> shown;
    for (const AxisLabel &l : again.labelsOf(AxisSide::Left)) shown.push_back(l.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"-1.0", "-0.5", "0.0", "0.5", "1.0"}));
    EXPECT_EQ(tickNumberText(-0.01, 0.5), "0.0");
    // nameTicks names every tick of the range the axis will be drawn with.
    nameTicks(c, AxisSide::Left, [](double v, double inc) { return tickNumberText(v * 10, inc) + "%"; });
    ASSERT_EQ(left.tickLabels.size(), 5u);
    EXPECT_EQ(left.tickLabels.front().text, "-10.0%");
}

TEST(HitTest, MarkBeforeBarAndLastSeriesFirst) {
    ChartSpec c = test::fixtureChart();
    const PlotMap map = fixtureMap(c);
    const auto bars = barShapes(c, map);
    const auto marks = markShapes(c, map, approximateTextSize);
    // The middle of bar 1: the bar.
    const BarShape &bar1 = *std::find_if(bars.begin(), bars.end(), [](auto &b) { return b.index == 1; });
    Hit h = hitTest(marks, bars, c.count(), bar1.rect.left + 5, bar1.rect.bottom() - 5);
    EXPECT_EQ(h.kind, Hit::Kind::Bar);
    EXPECT_EQ(h.index, 1);
    // Its count mark sits above it: the mark wins over anything below.
    const MarkShape &count =
        *std::find_if(marks.begin(), marks.end(), [](auto &m) { return m.series == 0 && m.index == 1; });
    h = hitTest(marks, bars, c.count(), count.rect.left + 1, count.rect.top + 1);
    EXPECT_EQ(h.kind, Hit::Kind::Mark);
    EXPECT_EQ(h.series, 0);
    // Where a target mark of series 1 overlaps a bar of series 0, series 1 is found first.
    const MarkShape &target =
        *std::find_if(marks.begin(), marks.end(), [](auto &m) { return m.series == 1 && m.index == 0; });
    h = hitTest(marks, bars, c.count(), target.rect.left + 2, target.rect.bottom() - 2);
    EXPECT_EQ(h.series, 1);
    // Nothing under the top-left corner of the plot.
    EXPECT_FALSE(hitTest(marks, bars, c.count(), 51, 21));
    // The "0" count has no mark.
    EXPECT_EQ(std::count_if(marks.begin(), marks.end(), [](auto &m) { return m.series == 0 && m.index == 2; }), 0);
}

TEST(HitTest, MarksSitArrowLengthAboveOrBelow) {
    ChartSpec c = test::fixtureChart();
    c.at(1).marks.arrowLength = -24;
    const PlotMap map = fixtureMap(c);
    const auto marks = markShapes(c, map, approximateTextSize);
    const MarkShape &m =
        *std::find_if(marks.begin(), marks.end(), [](auto &k) { return k.series == 1 && k.index == 0; });
    EXPECT_NEAR(m.rect.bottom(), map.py(4) + 24, 1e-9);
    EXPECT_NEAR(m.rect.left + m.rect.width / 2, map.px(0), 1e-9);
}

struct HintCase {
    const char *what;
    Rect mark;
    double w, h;
    double x, y;
    bool tooTall;
};

TEST(Hint, Placement) {
    const Rect work{0, 0, 1000, 700};
    const HintCase cases[] = {
        {"bottom-right + 2", {100, 100, 20, 10}, 200, 100, 122, 112, false},
        {"moved up at the bottom edge", {100, 650, 20, 10}, 200, 100, 122, 600, false},
        {"moved up, then left by mark + hint + 4", {900, 650, 20, 10}, 200, 100, 922 - 224, 600, false},
        {"only past the right edge: ends there", {900, 100, 20, 10}, 200, 100, 800, 112, false},
        {"taller than the work area", {100, 100, 20, 10}, 200, 800, 122, -100, true},
    };
    for (const auto &c : cases) {
        const HintPlacement p = placeHint(c.mark, c.w, c.h, work);
        EXPECT_DOUBLE_EQ(p.rect.left, c.x) << c.what;
        EXPECT_DOUBLE_EQ(p.rect.top, c.y) << c.what;
        EXPECT_EQ(p.tooTall, c.tooTall) << c.what;
    }
    EXPECT_DOUBLE_EQ(hintMaxWidth(1920), 960);
}

TEST(Hint, TextFromPupilList) {
    EXPECT_EQ(chartMarkHintText({"12=Smith, Ann (MLD): P5", "Heading=Boys"}),
              "Double-click chart mark to drill down to pupil results\r===============================\r"
              "Smith, Ann (MLD): P5\rBoys");
}

}  // namespace
}  // namespace tarlo::graphs
