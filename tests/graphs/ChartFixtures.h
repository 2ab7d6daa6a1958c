/*
 * Builds one fixed chart specification in memory: hand-set left and bottom axes, then a bar, a
 * point and a trend series appended in that order. The order matters, because the trend names its
 * source by position in the series list, and its values are worked out only once all three are in
 * place.
 */
#pragma once
// Small charts of every series kind for the rendering tests and their screenshots.

#include <string>

#include "graphs/model/ChartSpec.h"

namespace tarlo::graphs::test {

// Five bars in two colour classes with count marks (one of them "0", which is not drawn), a
// point series with diamond pointers and labelled marks, and its least-squares trend line.
inline ChartSpec fixtureChart() {
    ChartSpec c;
    c.title = {"Fixture chart", "Second title line"};
    c.subtitle = {"Subtitle in red"};
    c.subtitleColour = colours::Red;
    Axis &left = c.axis(AxisSide::Left);
    left.automatic = false;
    left.minimum = 0;
    left.maximum = 10;
    left.increment = 2;
    left.title = "Score";
    for (int v = 0; v <= 10; v += 2) left.tickLabels.push_back({static_cast<double>(v), "L" + std::to_string(v)});
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.automatic = false;
    // Bars stand at 0 to 4, so half a unit more at each end leaves room for the first and last.
    bottom.minimum = -0.5;
    bottom.maximum = 4.5;
    bottom.title = "Aspect";
    bottom.grid = false;
    for (int i = 0; i < 5; ++i) bottom.fixedLabels.push_back({static_cast<double>(i), "Cat" + std::to_string(i)});
    c.axis(AxisSide::Right).visible = false;
    c.axis(AxisSide::Top).visible = false;

    Series bars;
    bars.name = "Bars";
    bars.title = "Results";
    bars.kind = SeriesKind::Bar;
    bars.colour = 0x4060C0;
    bars.barWidthPercent = 60;
    const double values[] = {3, 5, 0, 7, 4};
    const char *counts[] = {"12", "7", "0", "31", "5"};
    for (int i = 0; i < 5; ++i) {
        // Points 3 and 4 carry a colour of their own; 0 to 2 carry none.
        bars.points.push_back(
            {static_cast<double>(i), values[i], counts[i], i >= 3 ? std::optional<Rgb>(0xC04040) : std::nullopt});
    }
    bars.marks.visible = true;
    bars.marks.hideZero = true;
    bars.marks.arrowLength = 4;
    c.series.push_back(bars);

    Series points;
    points.name = "Points";
    points.title = "Targets";
    points.kind = SeriesKind::Point;
    points.colour = 0x00C000;
    points.pointer.style = PointerStyle::Diamond;
    points.pointer.width = points.pointer.height = 5;
    points.add(0, 4, "Tgt\r2016");
    points.add(2, 6, "Tgt\r2017");
    points.add(4, 8, "Tgt\r2018");
    points.marks.visible = true;
    points.marks.arrowLength = 12;
    points.marks.background = 0xFBAD97;
    c.series.push_back(points);

    Series trend;
    trend.name = "Trend";
    trend.title = "Trend";
    trend.kind = SeriesKind::Line;
    trend.lineColour = colours::Black;
    trend.lineWidth = 2;
    trend.function = LineFunction::Trend;
    // Counts from zero: the bars are 0 and the points 1, so a series put in before the points
    // would shift it.
    trend.source = 1;
    c.series.push_back(trend);
    // Comes last because the trend has been given no points of its own and needs the finished
    // series list.
    recomputeFunctions(c);
    return c;
}

}  // namespace tarlo::graphs::test
