#pragma once
// The axis rules of the level charts: scaled or fixed level axes, difference axes, and the tick
// positions every axis draws.

#include <vector>

namespace tarlo::graphs {

struct AxisScale {
    double minimum = 0;
    double maximum = 0;
    double increment = 0;
    bool operator==(const AxisScale &) const = default;
};

// Level values from 0: scaled to the largest value m (3.5 when m < 3.5, else the whole part of
// m plus 1; steps of 1 from a maximum of 7, else 0.5), or fixed at 0..33 in steps of 1.
AxisScale levelAxisScale(double largestValue, bool scaled);

// Differences from an average: -1..1 at least; beyond that whole steps (half steps when the
// range is under 7 and the value's fractional part is under a half) past the data.
AxisScale differenceAxisScale(double smallestValue, double largestValue);

// minimum + i * increment up to maximum (with a little slack for rounding), never by repeated
// addition. An increment of 0 or less gives the two ends.
std::vector<double> tickValues(double minimum, double maximum, double increment);

// A round increment giving about `targetTicks` steps over the range (1, 2 or 5 times a power
// of ten), for automatic axes.
double niceIncrement(double minimum, double maximum, int targetTicks = 8);

}  // namespace tarlo::graphs
