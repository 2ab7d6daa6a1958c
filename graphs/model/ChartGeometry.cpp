/*
 * Turns a chart description into axis ranges, labels and the rectangles of bars and marks, and
 * finds which of them a point hits. Bars are first grouped, since stacking decides how far an axis
 * must reach; the ranges then fix the `PlotMap`, which places the bars, and the marks are placed
 * around the bars. Bars and marks keep their series and point index, so that a hit leads back to
 * the data. All shapes for one drawing must come from the same chart and map.
 */
#include "graphs/model/ChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <tuple>

#include "core/base/Format.h"
#include "graphs/model/AxisScaling.h"

namespace tarlo::graphs {

namespace {

bool isBar(const Series &s) { return s.kind == SeriesKind::Bar || s.kind == SeriesKind::HorizontalBar; }

AxisSide partnerOf(AxisSide side) {
    switch (side) {
    case AxisSide::Left: return AxisSide::Right;
    case AxisSide::Right: return AxisSide::Left;
    case AxisSide::Top: return AxisSide::Bottom;
    case AxisSide::Bottom: return AxisSide::Top;
    }
    return side;
}

// The axis a series' values run along, and the one its categories (or x) run along.
AxisSide valueAxisOf(const Series &s) {
    return s.kind == SeriesKind::HorizontalBar ? s.horizontalAxis : s.verticalAxis;
}
AxisSide categoryAxisOf(const Series &s) {
    return s.kind == SeriesKind::HorizontalBar ? s.verticalAxis : s.horizontalAxis;
}

// Bars stand beside or on top of each other only when group, kind and both axes agree; bars
// measured on different axes could not share a stack. The ordering is what `std::map` needs of its
// key.
struct GroupKey {
    int group;
    SeriesKind kind;
    AxisSide valueAxis, categoryAxis;
    bool operator<(const GroupKey &o) const {
        return std::tie(group, kind, valueAxis, categoryAxis) < std::tie(o.group, o.kind, o.valueAxis, o.categoryAxis);
    }
};

// Members are series indexes in chart order, which is also the order of stacking and of standing
// side by side. An entry is made when its first series is added, so no group is empty.
std::map<GroupKey, std::vector<int>> barGroups(const ChartSpec &chart) {
    std::map<GroupKey, std::vector<int>> groups;
    for (int i = 0; i < chart.count(); ++i) {
        const Series &s = chart.at(i);
        if (s.active && isBar(s)) groups[{s.barGroup, s.kind, valueAxisOf(s), categoryAxisOf(s)}].push_back(i);
    }
    return groups;
}

// The first member's layout rules the whole group; `members` must not be empty.
BarLayout layoutOf(const ChartSpec &chart, const std::vector<int> &members) {
    return chart.at(members.front()).barLayout;
}

// Bars belong to whole categories, so a position is rounded to the nearest: 2.4 falls in category
// 2 and 2.6 in 3.
int categoryOf(double position) { return static_cast<int>(std::lround(position)); }

using BarGroups = std::map<GroupKey, std::vector<int>>;

AxisRange rangeOf(const ChartSpec &chart, AxisSide side, const BarGroups &groups) {
    const Axis &axis = chart.axis(side);
    // A fixed axis keeps its ends exactly, whatever the data; just a missing increment is worked
    // out.
    if (!axis.automatic) {
        double inc = axis.increment > 0 ? axis.increment : niceIncrement(axis.minimum, axis.maximum);
        return {axis.minimum, axis.maximum, inc};
    }
    // Starting from opposite infinities lets the first value taken set both ends.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool used = false;
    auto take = [&](double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        used = true;
    };
    // Lines and points count with their bare coordinates, while bars are left to the groups below
    // because their extent depends on the layout.
    for (const Series &s : chart.series) {
        if (!s.active || isBar(s)) continue;
        const bool horizontal = s.horizontalAxis == side;
        if (!horizontal && s.verticalAxis != side) continue;
        for (const ChartPoint &p : s.points) take(horizontal ? p.x : p.y);
    }
    for (const auto &[key, members] : groups) {
        const BarLayout layout = layoutOf(chart, members);
        if (key.categoryAxis == side) {
            for (int i : members)
                for (const ChartPoint &p : chart.at(i).points) {
                    const double c = key.kind == SeriesKind::HorizontalBar ? p.y : p.x;
                    // A bar's category takes half a unit on either side, so categories 0 to 4 give
                    // -0.5 to 4.5 and the outer bars are not cut.
                    take(categoryOf(c) - 0.5);
                    take(categoryOf(c) + 0.5);
                }
        } else if (key.valueAxis == side) {
            // Bars grow from zero, so the value axis must include it even if all values lie far
            // above.
            take(0);
            if (layout == BarLayout::Percent) {
                take(100);
                continue;
            }
            // Positive and negative values stack apart, as in `barShapes`: 3, 2 and -1 in one
            // category reach 5 and -1, not 4.
            std::map<int, std::pair<double, double>> stacks;
            for (int i : members)
                for (const ChartPoint &p : chart.at(i).points) {
                    const bool hor = key.kind == SeriesKind::HorizontalBar;
                    const double v = hor ? p.x : p.y;
                    if (layout == BarLayout::Side) {
                        take(v);
                        continue;
                    }
                    auto &[pos, neg] = stacks[categoryOf(hor ? p.y : p.x)];
                    (v >= 0 ? pos : neg) += v;
                }
            for (const auto &[c, pn] : stacks) {
                take(pn.first);
                take(pn.second);
            }
        }
    }
    // An axis with nothing to measure takes the range of the one opposite if that is fixed or an
    // active series names it, so that both sides read alike; otherwise it runs from 0 to 1.
    if (!used) {
        const AxisSide partner = partnerOf(side);
        if (partner != side && chart.axis(partner).automatic == false) return rangeOf(chart, partner, groups);
        bool partnerUsed = false;
        for (const Series &s : chart.series)
            if (s.active && (s.verticalAxis == partner || s.horizontalAxis == partner)) partnerUsed = true;
        if (partnerUsed) return rangeOf(chart, partner, groups);
        return {0, 1, 0.2};
    }
    // A single value would leave no span to scale by, so 5 becomes 4 to 6.
    if (hi - lo < 1e-12) {
        lo -= 1;
        hi += 1;
    }
    const double inc = axis.increment > 0 ? axis.increment : niceIncrement(lo, hi);
    // Categories keep their half steps; values round out to the increment.
    const bool categories = std::fabs(lo - std::floor(lo) - 0.5) < 1e-9 && std::fabs(hi - std::floor(hi) - 0.5) < 1e-9;
    if (!categories) {
        // 0 to 47 with a step of 10 rounds out to 0 to 50. The tolerance keeps an end that already
        // lies on a step from being pushed one step further by rounding error.
        lo = std::floor(lo / inc + 1e-9) * inc;
        hi = std::ceil(hi / inc - 1e-9) * inc;
    }
    return {lo, hi, categories ? 1.0 : inc};
}

std::vector<AxisLabel> axisLabelsOf(const Axis &a, const AxisRange &r) {
    std::vector<AxisLabel> out;
    auto add = [&](std::string text, double value) {
        if (value >= r.minimum - 1e-9 && value <= r.maximum + 1e-9) out.push_back({value, std::move(text)});
    };
    if (!a.fixedLabels.empty()) {
        // A category axis takes its labels in rising order, one per position.
        std::vector<AxisLabel> labels = a.fixedLabels;
        // The sort is stable, so of several labels at one position the first one given is kept and
        // the others are passed over below.
        std::stable_sort(labels.begin(), labels.end(),
                         [](const AxisLabel &x, const AxisLabel &y) { return x.value < y.value; });
        double last = -std::numeric_limits<double>::infinity();
        for (const AxisLabel &l : labels) {
            if (l.value <= last) continue;
            last = l.value;
            add(l.text, l.value);
        }
        return out;
    }
    // Without fixed labels each tick shows its number, unless a tick label lies at that value; the
    // match allows for rounding error.
    for (double v : tickValues(r.minimum, r.maximum, r.increment)) {
        const auto named = std::find_if(a.tickLabels.begin(), a.tickLabels.end(),
                                        [v](const AxisLabel &l) { return std::fabs(l.value - v) < 1e-9; });
        add(named != a.tickLabels.end() ? named->text : tickNumberText(v, r.increment), v);
    }
    return out;
}

// Rectangles that merely touch, or overlap by less than the margin, do not count as covering each
// other.
bool overlaps(const Rect &a, const Rect &b) {
    constexpr double e = 0.01;
    return a.left < b.right() - e && b.left < a.right() - e && a.top < b.bottom() - e && b.top < a.bottom() - e;
}

// Raises a mark above every bar and every placed mark of the same kind that it would cover.
// Each step ends above what it met and only ever moves up, so it ends.
void liftClear(const ChartSpec &chart, MarkShape &m, const std::vector<BarShape> &bars,
               const std::vector<MarkShape> &placed) {
    for (bool moved = true; moved;) {
        moved = false;
        // The mark's lower edge ends one unit above what it met: for a bar with its top at 100, a
        // mark 15 high gets top 84 and bottom 99. The new place may cover something already
        // checked, hence another full pass after any move.
        auto riseAbove = [&](const Rect &r) {
            if (!overlaps(m.rect, r)) return;
            m.rect.top = r.top - 1 - m.rect.height;
            moved = true;
        };
        for (const BarShape &b : bars) riseAbove(b.rect);
        for (const MarkShape &o : placed)
            if (chart.at(o.series).marks.avoidOverlap) riseAbove(o.rect);
    }
}

}  // namespace

AxisRange resolvedRange(const ChartSpec &chart, AxisSide side) { return rangeOf(chart, side, barGroups(chart)); }

// Groups the bars once for all four sides. The side's enum value is the index into both arrays,
// and `PlotMap` looks ranges up the same way.
AxisLayout AxisLayout::of(const ChartSpec &chart) {
    AxisLayout layout;
    const BarGroups groups = barGroups(chart);
    for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Top, AxisSide::Bottom}) {
        const auto i = static_cast<std::size_t>(side);
        layout.ranges[i] = rangeOf(chart, side, groups);
        layout.labels[i] = axisLabelsOf(chart.axis(side), layout.ranges[i]);
    }
    return layout;
}

// A step of 0.5 shows one decimal, 0.05 shows two, and steps of 1 or more show none.
std::string tickNumberText(double value, double increment) {
    const int decimals = increment > 0 && increment < 1 ? (increment < 0.1 ? 2 : 1) : 0;
    return core::fixedText(value, decimals);
}

// The names are tied to the tick values of the moment, so this belongs after the data and axis
// settings are complete; if the range changes later, ticks at other values show plain numbers.
// Fixed labels, where present, take precedence over these names.
void nameTicks(ChartSpec &chart, AxisSide side,
               const std::function<std::string(double value, double increment)> &name) {
    const AxisRange r = resolvedRange(chart, side);
    Axis &axis = chart.axis(side);
    axis.tickLabels.clear();
    for (double v : tickValues(r.minimum, r.maximum, r.increment)) axis.tickLabels.push_back({v, name(v, r.increment)});
}

PlotMap PlotMap::of(const ChartSpec &chart, const Rect &plotArea) { return of(AxisLayout::of(chart), plotArea); }

PlotMap PlotMap::of(const AxisLayout &layout, const Rect &plotArea) {
    PlotMap m;
    m.plot = plotArea;
    m.ranges = layout.ranges;
    return m;
}

// A range without span maps everything to the left edge instead of dividing by zero.
double PlotMap::px(double x, AxisSide horizontal) const {
    const AxisRange &r = ranges[static_cast<std::size_t>(horizontal)];
    const double span = r.maximum - r.minimum;
    return plot.left + (span == 0 ? 0 : (x - r.minimum) / span * plot.width);
}

// Values rise while y coordinates grow downwards, so the distance is taken from the bottom: on a
// range of 0 to 10, in a plot 200 high with its bottom at 250, the value 4 lies at 170.
double PlotMap::py(double y, AxisSide vertical) const {
    const AxisRange &r = ranges[static_cast<std::size_t>(vertical)];
    const double span = r.maximum - r.minimum;
    return plot.bottom() - (span == 0 ? 0 : (y - r.minimum) / span * plot.height);
}

std::vector<BarShape> barShapes(const ChartSpec &chart, const PlotMap &map) {
    std::vector<BarShape> out;
    for (const auto &[key, members] : barGroups(chart)) {
        const BarLayout layout = layoutOf(chart, members);
        const bool hor = key.kind == SeriesKind::HorizontalBar;
        const int n = static_cast<int>(members.size());
        std::map<int, double> categoryTotal;  // for 100 % stacks
        // The totals must be complete before any bar of the group is placed, since each share
        // depends on the later series too. Absolute values are summed, so negative ones do not
        // cancel positive ones.
        if (layout == BarLayout::Percent)
            for (int i : members)
                for (const ChartPoint &p : chart.at(i).points)
                    categoryTotal[categoryOf(hor ? p.y : p.x)] += std::fabs(hor ? p.x : p.y);
        std::map<int, std::pair<double, double>> stackBase;  // positive and negative running tops
        const Series &first = chart.at(members.front());
        // Side by side each bar takes its share of the group's width, or the width given.
        const double width =
            first.barWidth > 0 ? first.barWidth * (layout == BarLayout::Side ? n : 1) : first.barWidthPercent / 100.0;
        for (int s = 0; s < n; ++s) {
            const Series &series = chart.at(members[static_cast<std::size_t>(s)]);
            for (int idx = 0; idx < static_cast<int>(series.points.size()); ++idx) {
                const ChartPoint &p = series.points[static_cast<std::size_t>(idx)];
                const int c = categoryOf(hor ? p.y : p.x);
                double v = hor ? p.x : p.y;
                double c0, c1, v0, v1;
                if (layout == BarLayout::Side) {
                    const double w = width / n;
                    // Centres the row of bars on the category: two series at 70 percent are 0.35
                    // wide each and centred 0.175 to the left and right of it.
                    const double centre = c + w * 0.5 * (2 * (s + 1) - n - 1);
                    c0 = centre - w / 2;
                    c1 = centre + w / 2;
                    v0 = 0;
                    v1 = v;
                } else {
                    if (layout == BarLayout::Percent) {
                        const double total = categoryTotal[c];
                        // Values of 30 and 10 become 75 and 25. A category whose values are all
                        // zero gives bars of no height instead of a division by zero.
                        v = total > 0 ? std::fabs(v) / total * 100 : 0;
                    }
                    c0 = c - width / 2;
                    c1 = c + width / 2;
                    auto &[pos, neg] = stackBase[c];
                    // Each bar starts where the last one of its sign ended and moves that base on,
                    // so the order of the series decides the order in the stack.
                    double &base = v >= 0 ? pos : neg;
                    v0 = base;
                    v1 = base + v;
                    base = v1;
                }
                BarShape b;
                b.series = members[static_cast<std::size_t>(s)];
                b.index = idx;
                b.colour = p.colour.value_or(series.colour);
                if (hor) {
                    const double x0 = map.px(v0, key.valueAxis), x1 = map.px(v1, key.valueAxis);
                    const double y0 = map.py(c0, key.categoryAxis), y1 = map.py(c1, key.categoryAxis);
                    // A negative value puts the second edge before the first, so the rectangle is
                    // built from the smaller edge and the absolute size.
                    b.rect = {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
                    b.anchorX = x1;
                    b.anchorY = (y0 + y1) / 2;
                } else {
                    const double x0 = map.px(c0, key.categoryAxis), x1 = map.px(c1, key.categoryAxis);
                    const double y0 = map.py(v0, key.valueAxis), y1 = map.py(v1, key.valueAxis);
                    b.rect = {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
                    b.anchorX = (x0 + x1) / 2;
                    // The mark hangs on the value end of the bar, which for a negative bar is its
                    // lower edge.
                    b.anchorY = y1;
                }
                out.push_back(b);
            }
        }
    }
    return out;
}

void approximateTextSize(const std::string &text, double fontPoints, double &width, double &height) {
    std::size_t longest = 0, current = 0, lines = 1;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            ++lines;
            current = 0;
            continue;
        }
        // Counts characters, not bytes: UTF-8 continuation bytes are skipped, so an accented
        // letter of two bytes counts once. At 8 points "Ab" above "c" measures 16 by 28.
        if ((ch & 0xC0) != 0x80) longest = std::max(longest, ++current);
    }
    const double f = fontPoints / 8.0;
    width = static_cast<double>(longest) * 6 * f + 4;
    height = static_cast<double>(lines) * 13 * f + 2;
}

std::vector<MarkShape> markShapes(const ChartSpec &chart, const PlotMap &map, const TextMeasure &measure) {
    return markShapes(chart, map, barShapes(chart, map), measure);
}

std::vector<MarkShape> markShapes(const ChartSpec &chart, const PlotMap &map, const std::vector<BarShape> &bars,
                                  const TextMeasure &measure, const std::optional<Rect> &bounds) {
    std::vector<MarkShape> out;
    for (int si = 0; si < chart.count(); ++si) {
        const Series &s = chart.at(si);
        if (!s.active || !s.marks.visible) continue;
        for (int i = 0; i < static_cast<int>(s.points.size()); ++i) {
            std::string text = markText(s, i);
            if (text.empty()) continue;
            double ax, ay;
            // A bar's mark needs the placed rectangle, since stacking and sharing of width move
            // its end away from the point's own coordinates. A bar that is not in `bars` gets no
            // mark.
            if (isBar(s)) {
                auto it = std::find_if(bars.begin(), bars.end(),
                                       [&](const BarShape &b) { return b.series == si && b.index == i; });
                if (it == bars.end()) continue;
                ax = it->anchorX;
                ay = it->anchorY;
            } else {
                const ChartPoint &p = s.points[static_cast<std::size_t>(i)];
                ax = map.px(p.x, s.horizontalAxis);
                ay = map.py(p.y, s.verticalAxis);
            }
            // Without a measuring function the size is estimated from the text alone, which works
            // without a drawing surface.
            double w = 0, h = 0;
            (measure ? measure : approximateTextSize)(text, s.marks.fontPoints, w, h);
            MarkShape m;
            m.series = si;
            m.index = i;
            m.text = std::move(text);
            m.anchorX = ax;
            m.anchorY = ay;
            // On horizontal bars the mark stands to the right of the value end, centred in height;
            // elsewhere it stands above the anchor, centred in width.
            if (s.kind == SeriesKind::HorizontalBar)
                m.rect = {ax + s.marks.arrowLength, ay - h / 2, w, h};
            else
                m.rect = {ax - w / 2, ay - s.marks.arrowLength - h, w, h};
            // `out` holds just the marks placed so far, so earlier marks stay put and later ones
            // give way.
            if (s.marks.avoidOverlap && s.kind != SeriesKind::HorizontalBar) liftClear(chart, m, bars, out);
            if (bounds) {
                // Comes after the lifting, which could carry a mark out at the top. The near edge
                // is applied last, so a mark larger than the bounds starts at their left or top
                // and runs over the far side.
                m.rect.left = std::max(bounds->left, std::min(m.rect.left, bounds->right() - m.rect.width));
                m.rect.top = std::max(bounds->top, std::min(m.rect.top, bounds->bottom() - m.rect.height));
            }
            // Tests the final place, after lifting and shifting; a mark partly outside the plot is
            // dropped whole.
            if (s.marks.clipped &&
                !(map.plot.contains(m.rect.left, m.rect.top) && map.plot.contains(m.rect.right(), m.rect.bottom())))
                continue;
            out.push_back(std::move(m));
        }
    }
    return out;
}

Hit hitTest(const std::vector<MarkShape> &marks, const std::vector<BarShape> &bars, int seriesCount, double x,
            double y) {
    // Searches from the last series back, and within a series takes marks before bars, so where
    // shapes overlap the later series wins. With no match the default `Hit` is returned.
    for (int s = seriesCount - 1; s >= 0; --s) {
        for (const MarkShape &m : marks)
            if (m.series == s && m.rect.contains(x, y)) return {Hit::Kind::Mark, s, m.index, m.rect};
        for (const BarShape &b : bars)
            if (b.series == s && b.rect.contains(x, y)) return {Hit::Kind::Bar, s, b.index, b.rect};
    }
    return {};
}

std::string chartMarkHintText(const std::vector<std::string> &pupilListLines) {
    std::string text = "Double-click chart mark to drill down to pupil results\r";
    text += std::string(31, '=');
    for (const std::string &line : pupilListLines) {
        // Shows what follows the first equals sign: "12=Level 3" gives "Level 3", and "A=B=C"
        // gives "B=C". A line without one is shown whole.
        const auto eq = line.find('=');
        text += '\r';
        text += eq == std::string::npos ? line : line.substr(eq + 1);
    }
    return text;
}

double hintMaxWidth(double screenWidth) { return screenWidth / 2; }

HintPlacement placeHint(const Rect &mark, double hintWidth, double hintHeight, const Rect &workArea) {
    HintPlacement p;
    // The hint is not shrunk: if it is taller than the work area its top lies above it, and the
    // flag tells the caller.
    p.tooTall = hintHeight > workArea.height;
    double x = mark.right() + 2, y = mark.bottom() + 2;
    if (y + hintHeight > workArea.bottom()) {
        y = workArea.bottom() - hintHeight;
        // Once pulled up, the hint may stand level with the mark, so sliding it left could cover
        // the mark. It goes to the other side instead: the subtraction leaves its right edge 2
        // units before the mark's left.
        if (x + hintWidth > workArea.right()) x -= mark.width + hintWidth + 4;
    } else if (x + hintWidth > workArea.right()) {
        // Here the hint is still below the mark, so it can slide left without covering it.
        x = workArea.right() - hintWidth;
    }
    p.rect = {x, y, hintWidth, hintHeight};
    return p;
}

}  // namespace tarlo::graphs
