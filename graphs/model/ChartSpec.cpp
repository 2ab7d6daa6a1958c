/*
 * Derives mark texts, the largest value on an axis and computed lines from a chart's own data. A
 * function series holds a copy, not a live link: its points must be recomputed after the source's
 * change. The whole-chart pass runs in series order, so a function reading another function's line
 * needs that one earlier in the list.
 */
#include "graphs/model/ChartSpec.h"

#include <algorithm>

#include "graphs/model/Numeric.h"

namespace tarlo::graphs {

std::string markText(const Series &series, int index) {
    if (index < 0 || index >= static_cast<int>(series.points.size())) return {};
    const ChartPoint &p = series.points[static_cast<std::size_t>(index)];
    // A mark that is set but empty still wins over the label and so suppresses the text.
    std::string text = p.mark.value_or(p.label);
    if (series.marks.hideZero && text == "0") return {};
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

double largestValueOn(const ChartSpec &chart, AxisSide verticalAxis) {
    double m = 0;
    bool any = false;
    for (const Series &s : chart.series) {
        if (!s.active || s.verticalAxis != verticalAxis) continue;
        for (const ChartPoint &p : s.points) {
            // The first point replaces the starting 0, so values -5 and -2 give -2.
            m = any ? std::max(m, p.y) : p.y;
            any = true;
        }
    }
    return m;
}

void recomputeFunction(ChartSpec &chart, int index) {
    Series &s = chart.at(index);
    if (s.function == LineFunction::None) return;
    // Emptied before the checks, so a lost source leaves no stale line.
    s.points.clear();
    if (s.source < 0 || s.source >= chart.count()) return;
    std::vector<numeric::XY> in;
    for (const ChartPoint &p : chart.at(s.source).points) in.push_back({p.x, p.y});
    if (in.size() < 2) return;
    auto [lo, hi] = std::minmax_element(in.begin(), in.end(), [](auto &a, auto &b) { return a.x < b.x; });
    const double x0 = lo->x, x1 = hi->x;
    std::vector<numeric::XY> out;
    switch (s.function) {
    case LineFunction::Smooth: out = numeric::smoothThrough(in); break;
    case LineFunction::PolynomialFit:
        if (auto poly = numeric::polynomialFit(in, s.polynomialDegree))
            out = numeric::sample([&](double x) { return poly->at(x); }, x0, x1, 64);
        break;
    case LineFunction::Trend:
        // Two end points draw a straight line; without a fit the series stays empty.
        if (auto line = numeric::leastSquaresLine(in)) out = {{x0, line->at(x0)}, {x1, line->at(x1)}};
        break;
    case LineFunction::None: break;
    }
    for (const auto &p : out) s.add(p.x, p.y);
}

void recomputeFunctions(ChartSpec &chart) {
    for (int i = 0; i < chart.count(); ++i) recomputeFunction(chart, i);
}

}  // namespace tarlo::graphs
