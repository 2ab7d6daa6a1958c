/*
 * Fits and interpolates curves through points: a least-squares line, a least-squares polynomial
 * and a natural cubic spline. The functions share no state and take their points in any order. A
 * fit that cannot be determined comes back as nullopt, while the spline falls back to the sorted
 * points themselves.
 */
#include "graphs/model/Numeric.h"

#include <algorithm>
#include <cmath>

namespace tarlo::graphs::numeric {

std::optional<Line> leastSquaresLine(const std::vector<XY> &points) {
    const auto n = static_cast<double>(points.size());
    if (points.size() < 2) return std::nullopt;
    // Centred sums keep the arithmetic exact enough for x in calendar years.
    double mx = 0, my = 0;
    for (const XY &p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0;
    for (const XY &p : points) {
        sxx += (p.x - mx) * (p.x - mx);
        sxy += (p.x - mx) * (p.y - my);
    }
    // All x are equal, so no slope exists. Otherwise, (2001, 1) and (2003, 5) give sxx 2 and sxy
    // 4, hence slope 2 and intercept 3 - 2 * 2002 = -4001.
    if (sxx == 0) return std::nullopt;
    Line line;
    line.slope = sxy / sxx;
    line.intercept = my - line.slope * mx;
    return line;
}

double Polynomial::at(double x) const {
    double v = 0;
    // Horner's scheme, with coefficients stored from the lowest power up: {1, 2, 3} at x = 2 runs
    // 3, 8, 17.
    for (auto it = coefficients.rbegin(); it != coefficients.rend(); ++it) v = v * x + *it;
    return v;
}

std::optional<Polynomial> polynomialFit(const std::vector<XY> &points, int degree) {
    if (points.empty() || degree < 0) return std::nullopt;
    std::vector<double> xs;
    for (const XY &p : points) xs.push_back(p.x);
    std::sort(xs.begin(), xs.end());
    const int distinct = static_cast<int>(std::unique(xs.begin(), xs.end()) - xs.begin());
    // More coefficients than distinct x values would leave the system without a unique solution:
    // three distinct x cap degree 5 at 2. Points sharing an x still all count as rows below.
    degree = std::min(degree, distinct - 1);

    // After std::unique only the first `distinct` entries are meaningful, so the largest x is not
    // read from the back.
    double lo = xs.front(), hi = xs[static_cast<std::size_t>(distinct - 1)];
    const double centre = (lo + hi) / 2;
    // Maps x into -1..1 so that high powers stay comparable in size: for 2000..2010, 2010 becomes
    // 1. A single distinct x takes scale 1 to avoid dividing by zero.
    const double scale = hi > lo ? (hi - lo) / 2 : 1;

    // Vandermonde matrix A (m x k) in u = (x - centre) / scale, solved by Householder QR.
    const std::size_t m = points.size(), k = static_cast<std::size_t>(degree) + 1;
    std::vector<std::vector<double>> a(m, std::vector<double>(k));
    std::vector<double> b(m);
    for (std::size_t r = 0; r < m; ++r) {
        const double u = (points[r].x - centre) / scale;
        double p = 1;
        for (std::size_t c = 0; c < k; ++c) {
            a[r][c] = p;
            p *= u;
        }
        b[r] = points[r].y;
    }
    for (std::size_t c = 0; c < k; ++c) {
        double norm = 0;
        for (std::size_t r = c; r < m; ++r) norm += a[r][c] * a[r][c];
        norm = std::sqrt(norm);
        if (norm == 0) return std::nullopt;
        // The sign opposite to the pivot keeps the subtraction below from cancelling digits.
        const double alpha = a[c][c] > 0 ? -norm : norm;
        std::vector<double> v(m, 0.0);
        v[c] = a[c][c] - alpha;
        for (std::size_t r = c + 1; r < m; ++r) v[r] = a[r][c];
        double vv = 0;
        for (std::size_t r = c; r < m; ++r) vv += v[r] * v[r];
        if (vv == 0) continue;
        for (std::size_t j = c; j < k; ++j) {
            double d = 0;
            for (std::size_t r = c; r < m; ++r) d += v[r] * a[r][j];
            d = 2 * d / vv;
            for (std::size_t r = c; r < m; ++r) a[r][j] -= d * v[r];
        }
        // The right-hand side needs the same reflection as the matrix, or the triangular system
        // would no longer match it.
        double d = 0;
        for (std::size_t r = c; r < m; ++r) d += v[r] * b[r];
        d = 2 * d / vv;
        for (std::size_t r = c; r < m; ++r) b[r] -= d * v[r];
    }
    std::vector<double> u(k);
    // Back substitution from the last unknown; the decrement inside the test lets the unsigned
    // index stop after 0.
    for (std::size_t c = k; c-- > 0;) {
        double s = b[c];
        for (std::size_t j = c + 1; j < k; ++j) s -= a[c][j] * u[j];
        u[c] = s / a[c][c];
    }

    // Back from u to x: expand sum u_j ((x - centre) / scale)^j.
    Polynomial poly;
    poly.coefficients.assign(k, 0.0);
    std::vector<double> term{1.0};  // coefficients of ((x - centre) / scale)^j in x
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t i = 0; i < term.size(); ++i) poly.coefficients[i] += u[j] * term[i];
        // Multiplies the term by (x - centre) / scale for the next power: with centre 2005 and
        // scale 5, {1} becomes {-401, 0.2}.
        std::vector<double> next(term.size() + 1, 0.0);
        for (std::size_t i = 0; i < term.size(); ++i) {
            next[i + 1] += term[i] / scale;
            next[i] -= term[i] * centre / scale;
        }
        term = std::move(next);
    }
    return poly;
}

std::vector<XY> smoothThrough(std::vector<XY> points, int stepsPerInterval) {
    // Equal x would give a zero interval and a division by zero below; the stable sort makes the
    // first point given for an x the one kept.
    std::stable_sort(points.begin(), points.end(), [](const XY &a, const XY &b) { return a.x < b.x; });
    points.erase(std::unique(points.begin(), points.end(), [](const XY &a, const XY &b) { return a.x == b.x; }),
                 points.end());
    const std::size_t n = points.size();
    if (n < 3) return points;
    stepsPerInterval = std::max(stepsPerInterval, 1);

    // Second derivatives of the natural spline (tridiagonal system, Thomas algorithm).
    std::vector<double> h(n - 1), m(n, 0.0), c(n, 0.0), d(n, 0.0);
    for (std::size_t i = 0; i + 1 < n; ++i) h[i] = points[i + 1].x - points[i].x;
    // Only inner points have an equation. The end derivatives stay 0, and the zeros in c[0] and
    // d[0] make the first row need no special case.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double rhs = 6 * ((points[i + 1].y - points[i].y) / h[i] - (points[i].y - points[i - 1].y) / h[i - 1]);
        const double diag = 2 * (h[i - 1] + h[i]);
        const double lower = h[i - 1];
        const double denom = diag - lower * c[i - 1];
        c[i] = h[i] / denom;
        d[i] = (rhs - lower * d[i - 1]) / denom;
    }
    for (std::size_t i = n - 1; i-- > 1;) m[i] = d[i] - c[i] * m[i + 1];

    std::vector<XY> out;
    out.reserve((n - 1) * static_cast<std::size_t>(stepsPerInterval) + 1);
    // Each interval emits its start and the steps between, leaving its end to the next one; three
    // points at 4 steps give 9.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        out.push_back(points[i]);
        for (int s = 1; s < stepsPerInterval; ++s) {
            const double t = static_cast<double>(s) / stepsPerInterval;
            const double x = points[i].x + t * h[i];
            const double a = 1 - t, b = t;
            // The cubic terms vanish at t = 0 and t = 1, so the curve meets the given points
            // exactly.
            const double y = a * points[i].y + b * points[i + 1].y +
                             ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h[i] * h[i] / 6;
            out.push_back({x, y});
        }
    }
    out.push_back(points.back());
    return out;
}

}  // namespace tarlo::graphs::numeric
