#pragma once
// One cohort's progress in one subject between two points against the value-added median: the
// five pairs of national percentile values (5th, 25th, 50th, 75th, 95th) of the fitted percentile
// table for the subject, the basis need and the two NC years, through which the graph draws the
// median line; and each pupil's attainment at the start and at the end, pupils at one point
// sharing one row that counts and lists them.
//
// Walks the current-year table as filtered (the cohort), reads the earlier year tables by pupil,
// and rewrites ValueAddedData.dbf with every pupil of the cohort, as its report reads it.

#include <string>
#include <utility>
#include <vector>

namespace tarlo::core {
class TableComponent;
class TdmPupilData;
struct LookupLists;
}  // namespace tarlo::core

namespace tarlo::analysis {

// What the analysis reads and writes: the fitted percentile table, the pupil year tables,
// ValueAddedData.dbf and the levels and subjects.
struct ValueAddedParts {
    core::TableComponent &fittedPercentiles;
    core::TdmPupilData &pupilData;
    core::TableComponent &valueAddedData;
    const core::LookupLists &lookups;
};

struct ValueAddedRequest {
    // An aspect's result field or a subject-group code.
    std::string subjectCode;
    // The basis need key the fitted percentiles are sought by (AnalysisSettings::BasisNeedKey).
    std::string basisNeedKey;
    // The engine's offsets: 0 or less a result that many years back, 1 the current-year target,
    // 2 the year-ahead target.
    int startOffset = 0, endOffset = 0;
    // The NC years of the two points as the fitted percentiles key them ("%3d").
    std::string startYearKey, endYearKey;
    // Pupil lines start with the school's number (several schools in one analysis).
    bool schoolNumbers = false;
};

// The pupils at one point: attainment at the start (x) and at the end (y).
struct ValueAddedPoint {
    double x = 0, y = 0;
    int count = 0;
    // One line a pupil ("Able, Ann (No needs recorded): P4 to P6"), in school and name order.
    std::vector<std::string> pupils;
};

struct ValueAdded {
    // The five percentile pairs were found for both NC years.
    bool percentilesFound = false;
    std::vector<std::pair<double, double>> medianPairs;
    // One row per distinct pair of scores, ordered by start then end score.
    std::vector<ValueAddedPoint> points;
    // Pupils with a result (or target) at both points.
    int dataCount = 0;
};

ValueAdded BuildValueAdded(const ValueAddedParts &parts, const ValueAddedRequest &request);

}  // namespace tarlo::analysis
