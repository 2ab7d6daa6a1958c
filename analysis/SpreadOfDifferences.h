#pragma once
// How the pupils behind one bar of a progress comparison spread around expected progress: each
// pupil's difference from expectation, in points (actual end score less the expected score) or
// percentiles (end less start percentile), counted over bands symmetric around expected progress
// (SpreadBands.h). One row per band, with its bounds, count, share of the bar's pupils, where it
// lies against expectation, and the pupil lines behind it.
//
// Reads CompData.dbf as its caller left it (filtered to the bar's group); SpreadData.dbf (in
// "DIFFERENCE" order) and SpreadBands.dbf are rewritten from it, as the printed spread report
// reads them.

#include <string>
#include <vector>

#include "analysis/CompDataNames.h"
#include "analysis/SpreadBands.h"

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::analysis {

struct SpreadRequest {
    bool percentiles = true;
    // The bar's pupils: the 100 % of every band.
    int groupCount = 0;
    // The percentile movement thresholds (the percentile bands lie around them).
    int lowThreshold = -5, highThreshold = 5;
    // Each band's lines under headings by the basis of the KS4 end point (GCSE, levels, undefined).
    bool splitByGcse = false;
    // The comparison ends at a target: the headings say "target".
    bool endsAtTarget = false;
    // Pupil lines start with the school's number (several schools in one analysis).
    bool schoolNumbers = false;
};

// Where a band lies against expected progress.
enum class SpreadStanding { Below, Meets, Above };

struct SpreadBand {
    int number = 0;
    std::string low, high;  // the bounds as written: "-0.50"
    int count = 0;
    double percentOfGroup = 0;
    SpreadStanding standing = SpreadStanding::Below;
    // "name=value" pupil lines; "ResultType=..." heads a section when split by the KS4 basis.
    std::vector<std::string> lines;
};

struct SpreadOfDifferences {
    SpreadGeometry geometry;
    // At least geometry.bands rows; more when a difference lies above the highest bound.
    std::vector<SpreadBand> bands;
    // The bar's pupils with both levels and both percentiles within 3 to 97: those the bands count.
    int shown = 0;
};

// The working tables of the spread.
struct SpreadTablesIn {
    core::TableComponent &compData;
    core::TableComponent &spreadData;
    core::TableComponent &spreadBands;
    // Where the pupil lines' whole names are read.
    CompDataNameSource names = {};
};

SpreadOfDifferences BuildSpreadOfDifferences(const SpreadTablesIn &tables, const SpreadRequest &request);

// The section heading of a KS4 end point's basis: 'A' GCSE, 'B' levels, anything else undefined.
std::string spreadResultTypeHeading(char kind, bool endsAtTarget);

}  // namespace tarlo::analysis
