#pragma once
// One chart as every graph of Tarlo describes it: titles, four axes, a legend and series of
// bars, points and lines with their marks. The same description is drawn on screen, into a
// rectangle of a report page and into picture files (graphs/qt), and hit-tested by the pure
// functions of ChartGeometry.h, so what a person sees, prints and clicks is one thing.
//
// Series are addressed by position, as the chart routines address them. Colours are 0xRRGGBB.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarlo::graphs {

using Rgb = std::uint32_t;

namespace colours {
inline constexpr Rgb Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000, Lime = 0x00FF00, Green = 0x008000,
                     Blue = 0x0000FF, Fuchsia = 0xFF00FF, Aqua = 0x00FFFF, Yellow = 0xFFFF00, Navy = 0x000080,
                     Maroon = 0x800000, Grey = 0x808080, Silver = 0xC0C0C0, Teal = 0x008080, Purple = 0x800080,
                     Olive = 0x808000, MoneyGreen = 0xC0DCC0, Orange = 0xFF8000, HintBack = 0xFFFFE1;
}

enum class AxisSide { Left = 0, Right = 1, Top = 2, Bottom = 3 };

struct AxisLabel {
    double value = 0;
    std::string text;  // lines separated by '\n' or '\r'
    bool operator==(const AxisLabel &) const = default;
};

struct Axis {
    bool visible = true;
    std::string title;
    // Automatic axes take the range of the active series drawn against them.
    bool automatic = true;
    double minimum = 0;
    double maximum = 1;
    double increment = 0;  // 0: chosen from the range
    int labelAngle = 0;    // degrees; 45 and 90 as the graphs use them
    bool grid = true;
    bool labelsVisible = true;
    // Labels at fixed positions (a label series' texts); when empty, ticks from minimum in steps
    // of increment, each named by its entry in tickLabels (a level name), else by its value as a
    // number. The chart routines name the ticks when they set the range (nameTicks).
    std::vector<AxisLabel> fixedLabels;
    std::vector<AxisLabel> tickLabels;
    bool operator==(const Axis &) const = default;
};

enum class SeriesKind { Bar, HorizontalBar, Point, Line };
// Bars of one group are drawn side by side, stacked, or stacked to 100 %.
enum class BarLayout { Side, Stacked, Percent };
enum class PointerStyle { Square, Rectangle, Diamond, Circle, Cross, Triangle };
// Lines computed from another series' points (the chart component's "functions").
enum class LineFunction { None, Smooth, PolynomialFit, Trend };

struct ChartPoint {
    double x = 0;
    double y = 0;
    std::string label;          // the point's own text: an x label or a mark text
    std::optional<Rgb> colour;  // a bar of its own colour
    // The text of the point's mark where it is not the label ("No\rscore" over an aspect's bar).
    std::optional<std::string> mark;
    bool operator==(const ChartPoint &) const = default;
};

struct Pointer {
    bool visible = true;
    PointerStyle style = PointerStyle::Square;
    int width = 4;  // half sizes in pixels, as the chart component counts them
    int height = 4;
    Rgb penColour = colours::Black;
    int penWidth = 1;
    std::optional<Rgb> fill;  // the series colour when not set
    bool operator==(const Pointer &) const = default;
};

struct MarkStyle {
    bool visible = false;
    // Pixels from the point to the mark: positive above, negative below.
    int arrowLength = 8;
    bool arrowVisible = false;
    Rgb background = colours::HintBack;
    bool transparent = false;
    bool frame = true;
    Rgb textColour = colours::Black;
    double fontPoints = 8;
    bool clipped = false;  // only inside the plot area
    // A mark whose text is exactly "0" is not drawn; nor is an empty one.
    bool hideZero = false;
    // Marks of narrow bars side by side: one that would cover a bar or another such mark rises
    // until it is clear of both.
    bool avoidOverlap = false;
    bool operator==(const MarkStyle &) const = default;
};

struct Series {
    std::string name;
    std::string title;  // legend text
    SeriesKind kind = SeriesKind::Point;
    bool active = true;
    bool inLegend = true;
    AxisSide verticalAxis = AxisSide::Left;
    AxisSide horizontalAxis = AxisSide::Bottom;
    Rgb colour = colours::Red;
    std::vector<ChartPoint> points;

    // Bars: x (y for horizontal bars) is the category position 0, 1, 2 ...
    int barGroup = 0;
    BarLayout barLayout = BarLayout::Side;
    double barWidthPercent = 70;
    // Category units each bar of the group takes when above 0 (read from the group's first
    // series), for charts that place points on the bars' centres; otherwise the group shares
    // barWidthPercent of its category.
    double barWidth = 0;
    bool barOutline = true;

    Pointer pointer;  // point series

    // Lines
    Rgb lineColour = colours::Black;
    int lineWidth = 1;
    LineFunction function = LineFunction::None;
    int source = -1;  // the series a function reads; -1 none
    int polynomialDegree = 3;

    MarkStyle marks;

    // Points are cleared and the shown state kept, as the chart component's Clear does.
    void clear() { points.clear(); }
    void add(double x, double y, std::string label = {}) { points.push_back({x, y, std::move(label), {}, {}}); }
    bool operator==(const Series &) const = default;
};

enum class LegendPosition { Top, Right, Bottom, Left };

struct Legend {
    bool visible = true;
    LegendPosition position = LegendPosition::Top;
    bool reversed = false;
    bool operator==(const Legend &) const = default;
};

struct ChartSpec {
    // The top and right axes are drawn only when a chart asks for them.
    ChartSpec() {
        axis(AxisSide::Top).visible = false;
        axis(AxisSide::Right).visible = false;
    }

    std::vector<std::string> title;
    std::vector<std::string> subtitle;
    Rgb titleColour = colours::Black;
    Rgb subtitleColour = colours::Black;
    Rgb background = colours::White;
    Legend legend;
    std::array<Axis, 4> axes;
    std::vector<Series> series;
    // Pixels kept free around the plot, as the chart component's margins.
    int marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;

    Axis &axis(AxisSide side) { return axes[static_cast<std::size_t>(side)]; }
    const Axis &axis(AxisSide side) const { return axes[static_cast<std::size_t>(side)]; }
    Series &at(int index) { return series.at(static_cast<std::size_t>(index)); }
    const Series &at(int index) const { return series.at(static_cast<std::size_t>(index)); }
    int count() const { return static_cast<int>(series.size()); }
    // Two charts are equal when they draw alike: a chart holds data only, no callbacks, so that
    // building it twice from the same data gives the same chart.
    bool operator==(const ChartSpec &) const = default;
};

// The text of a mark as it will be drawn: the point's mark text or its label, nothing for "0" when
// the series hides zero marks, and '\r' turned into line breaks.
std::string markText(const Series &series, int index);

// The largest y of the active series drawn against a vertical axis; 0 when there is none.
double largestValueOn(const ChartSpec &chart, AxisSide verticalAxis);

// Fills every function series from its source (smoothed line, polynomial fit, straight
// least-squares trend); a series without a source or with fewer than two source points is
// emptied.
void recomputeFunctions(ChartSpec &chart);
void recomputeFunction(ChartSpec &chart, int index);

}  // namespace tarlo::graphs
