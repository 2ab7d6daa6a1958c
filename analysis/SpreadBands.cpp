#include "analysis/SpreadBands.h"

#include <algorithm>
#include <cmath>

#include "core/conversions/NumberText.h"

namespace tarlo::analysis {

namespace {

// Bounds and differences are read to the hundredth; this keeps 0.30 on the bound -0.5 + 8 x 0.1.
constexpr double kTolerance = 1e-9;

double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

}  // namespace

int SpreadGeometry::bandOf(double d) const {
    if (bands <= 0 || width <= 0) return -1;
    int i = static_cast<int>(std::floor((d - lowest) / width));
    // The floor can miss by one either side of a bound; the bounds themselves decide.
    if (d + kTolerance < bound(i)) --i;
    if (d + kTolerance >= bound(i + 1)) ++i;
    return std::max(i, -1);
}

SpreadGeometry pointsSpreadGeometry(double lowestDifference, double highestDifference) {
    double r = std::max(std::fabs(lowestDifference), std::fabs(highestDifference));
    // All differences (nearly) nil: the narrowest scale, eight bands of 0.05.
    if (!(r >= 0.005)) r = 0.01;
    const std::string text = core::FormatFixed(r, 5, 2);
    int k = 0;
    for (const char *c = text.c_str(); *c && !k; ++c)
        if (*c >= '1' && *c <= '9') k = *c - '0';
    SpreadGeometry g;
    switch (k) {
    case 2:
    case 5: g.bands = 12; break;
    case 4:
    case 8:
    case 9: g.bands = 10; break;
    default: g.bands = 8; break;
    }
    const double s = k == 6 ? 8 : k == 8 ? 10 : k + 1;
    g.width = r >= 10 ? 20 * s / g.bands : r >= 1 ? 2 * s / g.bands : s / (5.0 * g.bands);
    g.lowest = -(g.bands / 2.0) * g.width;
    return g;
}

SpreadGeometry percentileSpreadGeometry(double lowestDifference, double highestDifference, int lowThreshold,
                                        int highThreshold) {
    const double c = (highThreshold + lowThreshold) / 2.0;
    // Equal thresholds (a stored pair the dialog would refuse) are read as one point apart.
    const double t = highThreshold > lowThreshold ? highThreshold - lowThreshold : 1.0;
    const double r = std::max(std::fabs(c - lowestDifference), std::fabs(highestDifference - c));
    SpreadGeometry g;
    const double ratio = r / t;
    g.width = ratio < 0.5 ? t / 8 : ratio < 1 ? t / 4 : ratio < 2 ? t / 2 : t;
    const int m = static_cast<int>(roundHalfAway(r / g.width));
    g.bands = g.width == t ? 2 * m + 1 : 2 * m + 2;
    g.lowest = c - (g.bands / 2.0) * g.width;
    return g;
}

}  // namespace tarlo::analysis
