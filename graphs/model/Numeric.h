#pragma once
// The curve arithmetic behind the chart lines: a straight least-squares trend, a smoothed line
// through points (natural cubic spline) and a least-squares polynomial fit. Plain functions on
// (x, y) pairs; no chart types.

#include <optional>
#include <vector>

namespace tarlo::graphs::numeric {

struct XY {
    double x = 0;
    double y = 0;
};

struct Line {
    double slope = 0;
    double intercept = 0;
    double at(double x) const { return intercept + slope * x; }
};

// The least-squares straight line; none for fewer than two points or when every x is equal.
std::optional<Line> leastSquaresLine(const std::vector<XY> &points);

// Polynomial coefficients, constant term first.
struct Polynomial {
    std::vector<double> coefficients;
    double at(double x) const;
};
// The least-squares polynomial of the given degree (lowered to the number of distinct x less
// one); none for no points. Solved by Householder QR on x centred and scaled, so that the year
// ranges of the percentile tables stay well conditioned.
std::optional<Polynomial> polynomialFit(const std::vector<XY> &points, int degree);

// A natural cubic spline through the points, taken in x order (a repeated x keeps its first
// point). Between two points it is sampled `stepsPerInterval` times, so the result holds every
// given point exactly. One point gives itself; none gives nothing.
std::vector<XY> smoothThrough(std::vector<XY> points, int stepsPerInterval = 12);

// `count` points of f from x0 to x1, the i-th at x0 + i * (x1 - x0) / (count - 1).
template <class F>
std::vector<XY> sample(const F &f, double x0, double x1, int count) {
    std::vector<XY> out;
    if (count < 2) {
        out.push_back({x0, f(x0)});
        return out;
    }
    out.reserve(static_cast<std::size_t>(count));
    const double w = (x1 - x0) / (count - 1);
    for (int i = 0; i < count; ++i) {
        const double x = i == count - 1 ? x1 : x0 + i * w;
        out.push_back({x, f(x)});
    }
    return out;
}

}  // namespace tarlo::graphs::numeric
