#pragma once
// Where things of a chart lie once its plot area is known: axis ranges, the mapping from
// values to pixels, the rectangles of bars and marks, what lies under the mouse, and where the
// shared hint window goes. Pure functions, so that the screen view, the page renderer and the
// tests agree on one geometry.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphs/model/ChartSpec.h"

namespace tarlo::graphs {

struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool contains(double x, double y) const { return x >= left && x <= right() && y >= top && y <= bottom(); }
};

struct AxisRange {
    double minimum = 0;
    double maximum = 1;
    double increment = 1;
};

// The range an axis is drawn with: its own when not automatic, else that of the active series
// drawn against it (bars from 0; stacks summed; 100 % stacks 0..100), with a round increment.
// An unused automatic axis takes its partner's range (top of bottom, right of left).
AxisRange resolvedRange(const ChartSpec &chart, AxisSide side);

// The ranges of the four axes (indexed by AxisSide) and the labels each shows, worked out once
// for a chart: they do not depend on the size it is drawn at, so a scene of any size, the pixel
// mapping, the bars and the marks all read this one layout.
struct AxisLayout {
    std::array<AxisRange, 4> ranges;
    // Rising values within the range: the fixed labels, one per position, or one per tick named
    // by the axis' tick labels or as a number.
    std::array<std::vector<AxisLabel>, 4> labels;

    static AxisLayout of(const ChartSpec &chart);
    const AxisRange &range(AxisSide side) const { return ranges[static_cast<std::size_t>(side)]; }
    const std::vector<AxisLabel> &labelsOf(AxisSide side) const { return labels[static_cast<std::size_t>(side)]; }
};

// A tick value as a number: decimals as the increment needs them, never "-0".
std::string tickNumberText(double value, double increment);

// Names every tick of an axis by `name` (value, increment) over the range it will be drawn with,
// so that the chart carries its label texts (level names) as data. An automatic axis is named
// after its series are filled.
void nameTicks(ChartSpec &chart, AxisSide side, const std::function<std::string(double value, double increment)> &name);

// Values to pixels inside the plot area.
struct PlotMap {
    Rect plot;
    std::array<AxisRange, 4> ranges;

    static PlotMap of(const ChartSpec &chart, const Rect &plotArea);
    static PlotMap of(const AxisLayout &layout, const Rect &plotArea);
    double px(double x, AxisSide horizontal = AxisSide::Bottom) const;
    double py(double y, AxisSide vertical = AxisSide::Left) const;
};

// A drawn bar: its series, point index, rectangle in pixels and the value end the mark sits on.
struct BarShape {
    int series = -1;
    int index = -1;
    Rect rect;
    double anchorX = 0, anchorY = 0;  // pixels: middle of the bar's value end
    Rgb colour = 0;
};
// Bars of the active bar series, as the renderer draws them: the series of one bar group side
// by side (each bar the group's barWidth, or barWidthPercent / n of its category, centred at
// c + width x 0.5 x (2s - n - 1)), stacked, or stacked to 100 %.
std::vector<BarShape> barShapes(const ChartSpec &chart, const PlotMap &map);

// The size of a text in pixels (lines split at '\n').
using TextMeasure = std::function<void(const std::string &text, double fontPoints, double &width, double &height)>;
// A crude measure for tests and for code with no fonts: 6 x 13 pixels a character at 8 points.
void approximateTextSize(const std::string &text, double fontPoints, double &width, double &height);

struct MarkShape {
    int series = -1;
    int index = -1;
    Rect rect;  // pixels, the mark's box
    std::string text;
    double anchorX = 0, anchorY = 0;  // the point (or bar end) it belongs to
};
// The marks of the active series whose marks are shown and whose text is not empty, each
// centred over its point and ending arrowLength pixels above it (below for a negative length).
std::vector<MarkShape> markShapes(const ChartSpec &chart, const PlotMap &map, const TextMeasure &measure);
// The same over bars already laid out by barShapes; with `bounds` (the whole chart), a mark
// that would reach past its edges is moved inside, so that no mark is cut.
std::vector<MarkShape> markShapes(const ChartSpec &chart, const PlotMap &map, const std::vector<BarShape> &bars,
                                  const TextMeasure &measure, const std::optional<Rect> &bounds = std::nullopt);

// What lies under a pixel: series searched from the last to the first; in each, a mark under
// the pixel first, else (bar series) the bar under it.
struct Hit {
    enum class Kind { None, Mark, Bar } kind = Kind::None;
    int series = -1;
    int index = -1;
    Rect rect;  // the mark's or bar's rectangle
    explicit operator bool() const { return kind != Kind::None; }
};
Hit hitTest(const std::vector<MarkShape> &marks, const std::vector<BarShape> &bars, int seriesCount, double x,
            double y);

// ---- the shared hint window

inline constexpr const char *kTooManyPupilsHint =
    "Too many pupils to display popup hint - double-click chart mark to display a scrollable window listing pupils";

// "Double-click chart mark to drill down to pupil results", 31 "=" and the value part (after
// the first "=") of each line of a mark's pupil list, lines joined by '\r'.
std::string chartMarkHintText(const std::vector<std::string> &pupilListLines);

// The widest a hint may be: half the screen.
double hintMaxWidth(double screenWidth);

struct HintPlacement {
    Rect rect;
    bool tooTall = false;  // show kTooManyPupilsHint instead (and place that)
};
// At the mark's bottom-right corner plus 2 pixels. Past the work area's bottom it moves up to
// end there, and when it then also passes the right edge it moves left by the mark's width +
// its own width + 4; past only the right edge it ends at the right edge.
HintPlacement placeHint(const Rect &mark, double hintWidth, double hintHeight, const Rect &workArea);

}  // namespace tarlo::graphs
