#pragma once
// Group summaries of a progress comparison: one CompResults.dbf row per bar (group, subject or
// aspect) with the counts in each band of the four status codes and where each band's mark sits
// on a 100 per cent stacked bar, and the pupil lists behind every mark and count. Runs straight
// after BuildCompData over the rows it wrote.
//
// Pupil lists are lines "name=value": a pupil's line is named by its record number in the
// current-year table; "Heading", "GroupName" and "ResultType" lines head sections. The lines are
// what the chart-mark pupil list and the chart hints show; each pupil row's text is kept once,
// and the lists refer to it (PupilList).

#include <array>
#include <string>
#include <vector>

#include "analysis/CompResultsRows.h"
#include "analysis/CompDataNames.h"
#include "analysis/ComparisonPoints.h"
#include "analysis/PupilList.h"

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::analysis {

// The counts the windows and the reports read after a build.
struct AnalysisCounters {
    // The whole analysis.
    int CountMissingData = 0;
    int CountOutOfRange = 0;
    int CountComparableTotal = 0;
    int CountProgress = 0;
    int CountQuartile = 0;
    // The last group built; the movement and guidance reports reuse them as their accumulators.
    int CountComparable = 0;
    int CountBelowResult = 0;
    int CountAboveResult = 0;
    int CountBelowPctl = 0;
    int CountMeetsPctl = 0;
    int CountAbovePctl = 0;
};

// Lists of one bar, by band.
// Comparison: 0 all comparable, 1 result "A", 2 result "B", 3 all comparable, 4 percentile "A",
// 5 "B", 6 "C". Progress: 0..4 the rows of PROG_0..PROG_4, 5 all. Quartiles: 0..3 the rows of
// QTL_0..QTL_3, 4 all.
using ComparisonBarLists = std::array<PupilList, 7>;
using ProgressBarLists = std::array<PupilList, 6>;
using QuartileBarLists = std::array<PupilList, 5>;

// Everything a build leaves for the window that asked for it.
struct CompResults {
    // The rows written to CompResults.dbf, one a bar.
    std::vector<CompResultsRow> bars;
    AnalysisCounters counters;
    PupilList MissingDataPupilList;
    PupilList OutOfRangePupilList;
    PupilList ComparablePupilList;
    PupilList ProgressPupilList;
    PupilList QuartilePupilList;
    // By BAR_INDEX; one entry per distinct group key, of which the bars use the first.
    std::vector<ComparisonBarLists> ComparisonBarPupilLists;
    std::vector<ProgressBarLists> ProgressBarPupilLists;
    std::vector<QuartileBarLists> QuartileBarPupilLists;
};

// What a build reads and writes: CompData.dbf, CompResults.dbf, the subjects' abbreviations (the
// Key Stage 4 basis splits English and mathematics), whether the rows come from several schools,
// and where the pupils' whole names are read.
struct CompResultsParts {
    core::TableComponent &compData;
    core::TableComponent &compResults;
    const std::vector<std::string> &subjectAbbreviations;
    bool laModule = false;
    CompDataNameSource names;
};

struct CompResultsRequest {
    bool byGroup = true;         // the window plots by group
    bool bySubject = false;      // ... or by subject or aspect
    bool splitKs4Basis = false;  // sub-headings for the Key Stage 4 basis (GCSE or level) of the pupils
    bool grouped = false;        // a grouping other than "No grouping required" is chosen
    std::string groupCaption;    // the grouping's caption followed by ": "
};

// Zaps and refills CompResults.dbf (open exclusively) from CompData.dbf, taking its rows in
// GRPGCSENAM order, and leaves CompData.dbf in that order. The end point's offset chooses
// between the result and target captions.
CompResults BuildCompResults(const CompResultsParts &parts, const ComparisonPoint &end, const CompResultsRequest &request);

}  // namespace tarlo::analysis
