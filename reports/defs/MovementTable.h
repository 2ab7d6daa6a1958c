#pragma once
// The table of the progress analysis ("movement") report, built from CompData.dbf as the progress
// engine left it: pupil by pupil the start and end results, actual and expected progress in
// points and their difference, start and end percentiles and the change in percentile rank; each
// group (GROUP_VAL, or one group for all) on pages of its own, optionally split into comparison
// bands, and closed by its summary of counts and percentages. No Qt: tests read the cells.

#include <string>

#include "core/table/ReportTable.h"
#include "analysis/CompDataNames.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

// The colours the report gives names, differences and percentile changes.
inline constexpr table::Rgb kMovementBlue{0, 0, 255};
inline constexpr table::Rgb kMovementOrange{255, 147, 0};

// The table's columns, in order.
enum MovementColumn {
    mcName, mcClass, mcNcYear, mcLearnDiff, mcOtherNeed1, mcOtherNeed2, mcStartLevel, mcEndLevel,
    mcActual, mcExpected, mcDifference, mcStartPercentile, mcEndPercentile, mcPercentileChange,
};

struct MovementTableRequest {
    // The pupils, as the filter describes them ("All pupils").
    std::string scope;
    // "Subject", "Aspect", the chosen grouping's caption; empty when ungrouped.
    std::string groupCaption;
    // "GROUP_VAL" when the report is grouped, else empty.
    std::string reportGroupField;
    bool groupByPercentileBand = false;
    bool groupByResultBand = false;
    // An LA module reporting on more than one school: names are preceded by the school number.
    bool schoolNumberBeforeName = false;
    // Where the names are read whole; without a table, the rows' own.
    analysis::CompDataNameSource names;
};

// The counts of one group, as its summary prints them.
struct MovementGroupCounts {
    int all = 0, missing = 0, outOfRange = 0, comparable = 0;
    int resultMeets = 0, resultBelow = 0;
    int percentileAbove = 0, percentileWithin = 0, percentileBelow = 0;

    // One CompData.dbf row by its two status codes.
    void count(const std::string &pctlStatus, const std::string &resStatus);
};

// count * 100 / comparable in whole per cent, as the summary prints it ("67%"); empty when nobody
// is comparable.
table::Cell movementShare(int count, int comparable);

// Progress from one score to another in points, signed with two places: empty when a score is
// missing, "OOR" when one is out of range (-1).
table::Cell progressCell(double startScore, double endScore);

// The caption of a comparison band ("Percentile change above high threshold").
std::string movementBandCaption(char status, bool byPercentile);

// The rows of the cursor as it stands (order GROUP_NAME, GRPPCTLNAM or GRPRESNAM; a filter for
// one group), so that groups and comparison bands come together. Each group's header row holds
// the line the report prints over its pages ("Class: 4A - grouped by percentile comparison
// band"); its summary follows as Summary rows: a title, then nine lines of a caption, a count
// and (from the fifth) the share of the comparable pupils.
table::ReportTable movementTable(const MovementTableRequest &request, dbf::Cursor &compData);

}  // namespace tarlo::reports
