/*
 * Runs a cohort comparison in a fixed order and formats what it produced. BuildCompData writes the
 * pupils' rows, BuildCompResults then summarises them into bars, and a quartile check may follow
 * that depends on those bars. The steps share the current-year and temporary tables through
 * CompDataParts, so none can be moved ahead of the one before it. The report tables are built from
 * a finished CohortResult alone and can be made again without another run.
 */
#include "analysis/CohortAnalysis.h"

#include <utility>

#include "analysis/AnalysisContext.h"
#include "core/LookupLists.h"
#include "core/GlobalVariables.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"

namespace tarlo::analysis {

using table::Cell;
using table::Column;

// Splits one CohortRequest into the separate requests of the engine's steps. It works on the
// current-year table as it finds it; the overload taking a CohortQuery sets the selection first.
CohortResult runCohortAnalysis(const CompDataParts &parts, ui::UserInterface &ui, const CohortRequest &request) {
    CompDataRequest data;
    data.byGroup = request.plot == CohortPlot::Groups;
    data.bySubject = request.plot == CohortPlot::Subjects;
    data.byAspect = request.plot == CohortPlot::Aspects;
    data.subject = request.subject;
    // A field left in the request from an earlier plot by groups must not group the rows of a plot
    // by subject or aspect, so it is passed on only with Groups.
    data.groupField = data.byGroup ? request.groupField : std::string();
    data.ks2ToKs4 = request.ks2ToKs4;
    data.useGcse = request.useGcse;
    data.ofstedFilter = request.ofstedFilter;
    data.basisNeed = request.basisNeed;
    CohortResult out;
    core::TableComponent &current = parts.pupilData.taMinus0;
    // A closed table counts as no pupils here, and the engine is still called.
    out.selected = current.isOpen() ? static_cast<int>(current.count()) : 0;
    out.issues = BuildCompData(parts, ui, request.points, data);
    // A rows-only run returns with the pupil count and the issues filled in, while the results and
    // the coverage keep their initial state.
    if (request.rowsOnly) return out;

    CompResultsRequest summary;
    summary.byGroup = data.byGroup;
    // The summary knows two layouts here, so a plot by aspect is summarised in the same way as one
    // by subject.
    summary.bySubject = !data.byGroup;
    summary.splitKs4Basis = request.splitKs4Basis;
    summary.grouped = request.grouped;
    summary.groupCaption = request.groupCaption;
    out.results = BuildCompResults(compResultsParts(parts), request.points.end, summary);

    if (request.quartiles) {
        // Works on a copy because the request is const and the caller's subject list must stay as
        // it was.
        QuartileRequest q = *request.quartiles;
        if (data.byGroup) {
            q.subjects = {request.subject};
        } else {
            // Builds one subject for each bar, in bar order, because coverageTable later matches
            // coverage to bars by position.
            q.subjects.clear();
            for (const CompResultsRow &bar : out.results.bars) {
                const auto k = static_cast<std::size_t>(bar.groupKey);
                // A key outside barSubjects still adds an empty entry, so that later bars do not
                // shift. With two codes in the list, key 1 takes the second one, while keys -1 and
                // 2 give an empty subject.
                q.subjects.push_back(bar.groupKey >= 0 && k < request.barSubjects.size() ? request.barSubjects[k]
                                                                                         : std::string());
            }
        }
        out.coverage = CheckQuartilePublication(parts.lookupTables.taPgQuartiles, q);
    }
    return out;
}

CohortResult runCohortAnalysis(const CompDataParts &parts, ui::UserInterface &ui, const CohortQuery &query) {
    core::TableComponent &current = parts.pupilData.taMinus0;
    // With the table closed there is nothing to put the selection on, so the run goes ahead and
    // reports no selected pupils. The count that applyCohortSelection returns is not needed, since
    // the run counts the table again.
    if (current.isOpen())
        applyCohortSelection(current, query.selection, parts.lookups, parts.installation.SchoolNumber);
    return runCohortAnalysis(parts, ui, query.request);
}

namespace {

// Headings and cells are built separately and must stay in step: 8 fixed columns, 5 for progress,
// 1 for the quartile total and 4 for the quartile bands, 18 in all. A new column needs its cell at
// the same place in every row.
table::ReportTable cohortBarTable(const CompResults &results) {
    table::ReportTable t;
    t.title = "Bars";
    t.columns = {Column::text("Bar", 160), Column::integer("Pupils", 50),
                 Column::integer("Below expected result", 60), Column::integer("Above expected result", 60),
                 Column::integer("Below expected percentile", 60), Column::integer("Meets expected percentile", 60),
                 Column::integer("Above expected percentile", 60), Column::integer("With levels of progress", 60)};
    const char *progress[] = {"No level of progress", "1 level of progress", "2 levels of progress",
                              "3 levels of progress", "4 or more levels of progress"};
    for (const char *p : progress) t.columns.push_back(Column::integer(p, 60));
    t.columns.push_back(Column::integer("With quartiles", 60));
    const char *quartiles[] = {"Below lower quartile", "Lower quartile to median", "Median to upper quartile",
                               "Upper quartile and above"};
    for (const char *q : quartiles) t.columns.push_back(Column::integer(q, 60));
    for (const CompResultsRow &bar : results.bars) {
        std::vector<Cell> cells{Cell::text(bar.groupValue),     Cell::integer(bar.groupCount),
                                Cell::integer(bar.belowRes),    Cell::integer(bar.aboveRes),
                                Cell::integer(bar.belowPct),    Cell::integer(bar.meetsPct),
                                Cell::integer(bar.abovePct),    Cell::integer(bar.progCount)};
        // Adds as many cells as bar.prog holds, so its entries must match the five progress
        // captions in number and order. The same goes for bar.qtl and the four quartile captions.
        for (int n : bar.prog) cells.push_back(Cell::integer(n));
        cells.push_back(Cell::integer(bar.qtlCount));
        for (int n : bar.qtl) cells.push_back(Cell::integer(n));
        t.addRow(std::move(cells));
    }
    return t;
}

table::ReportTable cohortCoverageTable(const CompResults &results, const QuartileCoverage &coverage) {
    table::ReportTable t;
    t.title = "Progression materials quartiles";
    t.columns = {Column::text("Bar", 160), Column::text("Quartiles published", 80),
                 Column::text("Every start result published", 80), Column::text("Lowest start result", 70),
                 Column::text("Highest start result", 70)};
    // The bounds check comes before the element is read, so a bar past the end of the list shows
    // "No". With three bars and two entries, the third bar gets "No".
    const auto yesNo = [](const std::vector<bool> &v, std::size_t i) {
        return Cell::text(i < v.size() && v[i] ? "Yes" : "No");
    };
    // A bar without an entry gets an empty cell, which keeps the row at five cells.
    const auto at = [](const std::vector<std::string> &v, std::size_t i) {
        return i < v.size() ? Cell::text(v[i]) : Cell();
    };
    for (std::size_t i = 0; i < results.bars.size(); ++i)
        t.addRow({Cell::text(results.bars[i].groupValue), yesNo(coverage.QuartilesPublished, i),
                  yesNo(coverage.AllStartsPublished, i), at(coverage.LowestStartResults, i),
                  at(coverage.HighestStartResults, i)});
    return t;
}

}  // namespace

table::ReportTable CohortResult::barTable() const { return cohortBarTable(results); }

table::ReportTable CohortResult::coverageTable() const { return cohortCoverageTable(results, coverage); }

table::ReportTable CohortResult::countTable() const {
    table::ReportTable t;
    t.title = "Counts";
    t.columns = {Column::text("Count", 200), Column::integer("Number", 60)};
    const AnalysisCounters &c = results.counters;
    // The row order is the order of CohortCount, because count() uses the enumerator as the row
    // index. Adding or moving a row means changing the enumeration in the same way.
    const std::pair<const char *, int> rows[] = {
        {"Pupils selected", selected},
        {"Missing either start or end result", c.CountMissingData},
        {"One or more results out of range", c.CountOutOfRange},
        {"Comparison possible", c.CountComparableTotal},
        {"Levels of progress", c.CountProgress},
        {"Quartiles", c.CountQuartile},
    };
    for (const auto &[caption, number] : rows) t.addRow({Cell::text(caption), Cell::integer(number)});
    return t;
}

// Reads the number back from the second cell of the row. CohortCount::Comparable is 3, so it finds
// the fourth row, "Comparison possible". A table with too few rows or cells gives 0, which looks
// the same as a real count of 0.
int CohortResult::count(const table::ReportTable &counts, CohortCount which) {
    const auto row = static_cast<std::size_t>(which);
    const auto &rows = counts.rows();
    if (row >= rows.size() || rows[row].cells.size() < 2) return 0;
    return static_cast<int>(rows[row].cells[1].number());
}

table::ReportTable CohortResult::pupilTable(const PupilList &list, const std::string &title) {
    table::ReportTable t;
    t.title = title;
    t.columns = {Column::text("Pupil", 400)};
    for (const std::string &line : list) {
        // Only the first "=" separates the name from the value, so "Heading=A=B" gives a bold row
        // "A=B". A line without "=" is all name and gives a row with empty text.
        const std::size_t eq = line.find('=');
        const std::string name = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        table::CellStyle style;
        // The name decides the style and is then dropped; the comparison is exact, including upper
        // and lower case.
        style.bold = name == "Heading" || name == "GroupName" || name == "ResultType";
        t.addRow({Cell::text(value)}, style);
    }
    return t;
}

}  // namespace tarlo::analysis
