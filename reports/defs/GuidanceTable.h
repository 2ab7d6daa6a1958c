#pragma once
// The table of the key stage transition progress analysis report, built from CompData.dbf as the
// progress engine left it for the key stage transitions window: pupil by pupil the start and end
// results in Progression Materials terms, the whole levels of progress (on the colour of their
// band), the quartiles of the pupil's start and the quartile band reached, and optionally the
// TARLO comparison (start and end levels, actual, expected and difference in points, start and
// end percentiles and their change). Each group (GROUP_VAL, or one group for all) starts pages of
// its own numbered from 1, optionally split into comparison bands, and ends with its summary of
// counts and shares. No Qt: tests read the cells.

#include <string>
#include <vector>

#include "core/table/ReportTable.h"
#include "analysis/CompDataNames.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

// The comparison status the pupils are banded by, if any (the report's orders 1 to 4).
enum class GuidanceBand { None, Progress, Quartile, Percentile, Points };

// The table's columns, in order; the TARLO columns (from gcStartResult) only with the comparison.
enum GuidanceColumn {
    gcName, gcClass, gcLearnDiff, gcOtherNeed1, gcOtherNeed2, gcNcYear,
    gcStartLevel, gcEndLevel, gcLevelsProgress,
    gcLowerQuartile, gcMedian, gcUpperQuartile, gcQuartileBand,
    gcStartResult, gcEndResult, gcActual, gcExpected, gcDifference, gcStartPercentile, gcEndPercentile,
    gcPercentileChange,
};

struct GuidanceTableRequest {
    // The title of a group's pages: prefix + the subject (by group) or the name of the row's
    // GROUP_KEY among subjectNames (by subject or aspect) + suffix.
    std::string titlePrefix, groupSubject, titleSuffix;
    std::vector<std::string> subjectNames;
    bool byGroup = true;
    // The pupils, as the filter describes them ("All pupils").
    std::string filterDescription;
    // The grouping's caption ("Class"), "Subject" or "Aspect"; empty when ungrouped.
    std::string groupCaption;
    // "GROUP_VAL" when the report is grouped, else empty.
    std::string reportGroupField;
    GuidanceBand band = GuidanceBand::None;
    bool showTarlo = false;
    bool ks2ToKs4 = false;
    bool ofstedFilter = false;
    std::string startKeyStage = "KS1";
    // An LA module reporting on every school: names are preceded by the school number.
    bool schoolNumberBeforeName = false;
    // Where the names are read whole; without a table, the rows' own.
    analysis::CompDataNameSource names;
};

// The counts of one group, as its summary prints them.
struct GuidanceGroupCounts {
    int pupils = 0, missing = 0, progress = 0, quartiles = 0, outOfRange = 0, comparable = 0;
    int resultAbove = 0, resultBelow = 0, pctlAbove = 0, pctlWithin = 0, pctlBelow = 0;
    int progressBands[5] = {};  // A .. E
    int quartileBands[4] = {};  // A .. D
    // One CompData.dbf row by its four status codes.
    void count(const std::string &prog, const std::string &qtl, const std::string &pctl, const std::string &res,
               bool showTarlo);
};

// count * 100 / base in whole per cent ("67%"); "N/A" for a zero base.
table::Cell guidanceShare(int count, int base);
// The caption of a comparison band ("Two whole levels of progress").
std::string guidanceBandCaption(GuidanceBand band, char status, bool ks2ToKs4, const std::string &startKeyStage);

// The rows of the cursor as it stands (order GROUP_NAME or a band order; a filter for one group),
// so that groups and comparison bands come together. Each group's header row holds the title of
// its pages and its line ("All pupils; Class: 6A"); banded, a header row per band with the band's
// caption; the summary follows as Summary rows: "Summary for <line>", then the counts at the left
// (caption, count, share) and, with the comparison, the TARLO counts beside them at the right.
table::ReportTable guidanceTable(const GuidanceTableRequest &request, dbf::Cursor &compData);

}  // namespace tarlo::reports
