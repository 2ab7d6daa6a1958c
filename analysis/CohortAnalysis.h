#pragma once
// One cohort analysis: the pupils of the current-year table (in the caller's filter and order)
// compared between two points of time, for one subject by groups of pupils or for every subject
// or aspect, summarised into bars with the pupil lists behind every count, and - for a key stage
// transition - the coverage of the progression materials' quartiles. The comparison windows,
// their printed pages and exports read the result; no window or report runs the engine itself.
//
//   CohortRequest q;
//   q.points = comparisonPoints;
//   q.plot = CohortPlot::Groups;
//   q.subject = "LL";
//   q.groupField = "CLASS";
//   const CohortResult r = runCohortAnalysis(parts, ui, q);
//   chart.draw(r.results.bars);          // or r.barTable() for a report or a workbook
//
// The run zaps and refills CompData.dbf and CompResults.dbf (see CompData.h for the tables the
// caller opens); the engine tells the user once of reference data it could not use.

#include <optional>
#include <string>
#include <vector>

#include "analysis/CohortSelection.h"
#include "analysis/CompData.h"
#include "analysis/CompResults.h"
#include "analysis/ComparisonPoints.h"
#include "analysis/QuartileCoverage.h"
#include "core/table/ReportTable.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::analysis {

// What the bars stand for: the groups of pupils in one subject, every subject, every aspect.
enum class CohortPlot { Groups, Subjects, Aspects };

struct CohortRequest {
    ComparisonPoints points;
    CohortPlot plot = CohortPlot::Groups;
    // With Groups: a subject-group code ("LL") or an aspect's result field ("NUMBER").
    std::string subject;
    // With Groups: what groups the pupils (CompDataRequest::groupField); empty: one bar of all.
    std::string groupField;
    // The basis need the pupils are compared on ("Default", a need code, "Ignore"): the asking
    // window's or report's own choice (CompDataRequest::basisNeed).
    std::string basisNeed = "Ignore";
    // The grouping's caption followed by ": " ("Class: "), heading the pupil lists of its
    // groups; `grouped` when a grouping other than "No grouping required" is chosen.
    std::string groupCaption;
    bool grouped = false;
    bool ks2ToKs4 = false;       // a level difference above 3 counts as "A"
    bool useGcse = false;        // English and mathematics end at Key Stage 4 on GCSE grades
    bool ofstedFilter = false;   // quartiles only for P-level starts
    bool splitKs4Basis = false;  // the pupil lists say which Key Stage 4 basis each pupil has
    // Set: check which start results have published quartiles. Its subjects are filled from the
    // request (Groups: the subject) or from `barSubjects` by each bar's group key (by subject or
    // aspect: the codes in their list order).
    std::optional<QuartileRequest> quartiles;
    std::vector<std::string> barSubjects;
    // The pupils' rows alone, for a report that reads CompData.dbf itself: no bars are summarised
    // and no quartiles checked.
    bool rowsOnly = false;
};

// The counts a page prints beside its chart, as the rows of CohortResult::countTable in this
// order. By subject or aspect they count results, by group pupils.
enum class CohortCount { Selected, MissingData, OutOfRange, Comparable, Progress, Quartile };

struct CohortResult {
    CompDataIssues issues;
    // The pupils compared: the current-year table's rows in the caller's filter or selection.
    int selected = 0;
    // The bars, the counters and the pupil lists behind every mark and count.
    CompResults results;
    // With CohortRequest::quartiles.
    QuartileCoverage coverage;

    // The bars as a report table: a row a bar with its pupils and the counts of every band.
    table::ReportTable barTable() const;
    // A pupil list as a report table: its section lines ("Heading", "GroupName", "ResultType")
    // as bold rows, a row a pupil.
    static table::ReportTable pupilTable(const PupilList &list, const std::string &title);
    // The coverage of the quartiles by bar: published or not, and the start results covered.
    table::ReportTable coverageTable() const;
    // The summary counts: a row a count (CohortCount's order) with its number.
    table::ReportTable countTable() const;
    // The number of `which` in a table countTable made.
    static int count(const table::ReportTable &counts, CohortCount which);
};

// Runs the analysis. Throws what the engine throws (a failed write to CompData.dbf).
CohortResult runCohortAnalysis(const CompDataParts &parts, ui::UserInterface &ui, const CohortRequest &request);

// What an analysis window's boxes chose: the pupils it compares and the analysis of them. The
// window holds one, its boxes change it, and each run takes it whole, so that a run never depends
// on what the current-year table was left filtered on.
struct CohortQuery {
    CohortSelection selection;
    CohortRequest request;
};

// Puts the query's selection on the current-year table (applyCohortSelection), then runs its
// request over those pupils.
CohortResult runCohortAnalysis(const CompDataParts &parts, ui::UserInterface &ui, const CohortQuery &query);

}  // namespace tarlo::analysis
