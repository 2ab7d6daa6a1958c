#pragma once
// Where the bands of a spread-of-differences graph lie: symmetric around expected progress in
// points, or around the middle of the two percentile movement thresholds, with a width a reader
// takes in at a glance. Bound i is lowest + i x width, computed afresh for every i (never summed),
// and a difference on a bound belongs to the band above it.

namespace tarlo::analysis {

struct SpreadGeometry {
    int bands = 0;
    double width = 0;
    double lowest = 0;

    double bound(int i) const { return lowest + i * width; }
    double highest() const { return bound(bands); }
    // The band a difference falls in; -1 below the lowest bound. At or above the highest bound the
    // index runs on past `bands`: the graph appends bands up to it rather than piling the pupil
    // into the last one (a largest difference just under 1.00 or 10.00 is scaled by the smaller
    // magnitude, so its bands end well short of it).
    int bandOf(double difference) const;
};

// Points: the differences between actual and expected scores, from the lowest to the highest.
SpreadGeometry pointsSpreadGeometry(double lowestDifference, double highestDifference);
// Percentiles: changes in percentile rank against the two thresholds.
SpreadGeometry percentileSpreadGeometry(double lowestDifference, double highestDifference, int lowThreshold,
                                        int highThreshold);

}  // namespace tarlo::analysis
