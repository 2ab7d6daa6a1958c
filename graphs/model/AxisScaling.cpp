/*
 * Chooses axis limits and steps that leave room beyond the data, and lists the tick positions for
 * a given range.
 */
#include "graphs/model/AxisScaling.h"

#include <cmath>

namespace tarlo::graphs {

AxisScale levelAxisScale(double largestValue, bool scaled) {
    if (!scaled) return {0, 33, 1};
    // 3.4 gives 3.5, 4.0 gives 5 in half steps, and 6.2 gives 7 in whole steps.
    const double maximum = largestValue < 3.5 ? 3.5 : std::trunc(largestValue) + 1;
    return {0, maximum, maximum >= 7 ? 1.0 : 0.5};
}

AxisScale differenceAxisScale(double smallestValue, double largestValue) {
    AxisScale s;
    // The step comes first because the rounding of both ends depends on it. For -0.4 to 1.3 the
    // step is 0.5, the maximum 1.5 and the minimum stays -1; a largest value of 1.7 would give 2.
    s.increment = largestValue - smallestValue >= 7 ? 1.0 : 0.5;
    const bool half = s.increment == 0.5;
    if (largestValue >= 1) {
        const double whole = std::trunc(largestValue);
        s.maximum = whole + (half && largestValue - whole < 0.5 ? 0.5 : 1.0);
    } else {
        s.maximum = 1;
    }
    if (smallestValue > -1) {
        s.minimum = -1;
    } else {
        const double whole = std::trunc(smallestValue);
        s.minimum = whole - (half && std::fabs(smallestValue - whole) < 0.5 ? 0.5 : 1.0);
    }
    return s;
}

std::vector<double> tickValues(double minimum, double maximum, double increment) {
    std::vector<double> out;
    if (!(increment > 0) || maximum < minimum) {
        out.push_back(minimum);
        if (maximum != minimum) out.push_back(maximum);
        return out;
    }
    const double slack = increment * 1e-9;
    // The slack keeps the last tick when division falls just short: 0.3 / 0.1 comes out slightly
    // under 3 and would otherwise lose the tick at 0.3.
    const long count = static_cast<long>(std::floor((maximum - minimum) / increment + 1e-9));
    for (long i = 0; i <= count; ++i) {
        const double v = minimum + static_cast<double>(i) * increment;
        if (v > maximum + slack) break;
        out.push_back(v);
    }
    return out;
}

double niceIncrement(double minimum, double maximum, int targetTicks) {
    const double range = maximum - minimum;
    if (!(range > 0) || targetTicks < 1) return 1;
    const double raw = range / targetTicks;
    // For 0 to 100 and 8 ticks the raw step is 12.5 and the power 10, so the result is 20.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (raw <= f * power) return f * power;
    return 10 * power;
}

}  // namespace tarlo::graphs
