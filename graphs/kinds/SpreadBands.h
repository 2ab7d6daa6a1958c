#pragma once
// Where the bands of a spread-of-differences graph lie: symmetric around expected progress in
// points, or around the middle of the two percentile movement thresholds, with a width a reader
// takes in at a glance. Bound i is lowest + i x width, computed afresh for every i (never summed),
// and a difference on a bound belongs to the band above it.

namespace tarlo::graphs {

struct SpreadGeometry {
    int bands = 0;
    double width = 0;
    double lowest = 0;

    double bound(int i) const { return lowest + i * width; }
    double highest() const { return bound(bands); }
    // The band a difference falls in; below the lowest bound -1, at or above the highest `bands`.
    int bandOf(double difference) const;
};

// Points: the differences between actual and expected scores, from the lowest to the highest.
SpreadGeometry pointsSpreadGeometry(double lowestDifference, double highestDifference);
// Percentiles: changes in percentile rank against the two thresholds.
SpreadGeometry percentileSpreadGeometry(double lowestDifference, double highestDifference, int lowThreshold,
                                        int highThreshold);

}  // namespace tarlo::graphs
