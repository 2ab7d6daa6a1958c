/*
 * Compares a cohort's progress between two points in time with a value added median, as a chart,
 * tooltips and a printable page. FormCreate fixes the scope and shows an empty chart; each later
 * apply stores the choice, filters the pupil table and then either draws or clears. DrawGraph
 * depends on that filter, because it reads the basis need key from the pupil the table stands on.
 * Tooltips and page read what the last draw left in chart_, pointLists_ and cohortText_.
 * ValueAddedTables holds the working table exclusively meanwhile.
 */
#include "graphs/kinds/CompGrphNew3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "analysis/AnalysisContext.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmTemporary.h"
#include "analysis/CohortChoices.h"
#include "analysis/ValueAdded.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/expr/Expression.h"
#include "core/modules/PupilKey.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/model/ChartGeometry.h"
#include "graphs/kinds/SubjectItems.h"

namespace tarlo::graphs {

namespace {

constexpr const char *kEmptyTitle = "Comparison of progress vs expectations based on prior attainment";

// Gives the position of the first match counted from 0, or -1 when the value is not in the list.
int positionOf(const std::vector<std::string> &list, const std::string &value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

// Collects lists and flags up front but leaves the classes to a callback, which looks them up for
// the NC year it is given. The callback holds its own copy of parts, yet the tables behind it must
// outlive the returned options.
analysis::ValueAddedOptions valueAddedOptions(const analysis::CompDataParts &parts) {
    analysis::ValueAddedSources s;
    collectSubjects(parts.lookups.SubjectTree, s.subjects);
    s.basisNeedSetting = parts.analysis.BasisNeedSetting;
    s.basisNeedChoices = parts.lookups.BasisNeedChoices;
    s.schoolNcYears = parts.lookups.SchoolNcYears;
    s.ncYearList = parts.lookups.NcYearList;
    s.years = parts.years;
    s.currentTargetsOn = parts.targets.CurrentTargetsOn;
    s.yearAheadTargetsOn = parts.targets.YearAheadTargetsOn;
    s.school = !parts.installation.SchoolNumber.empty();
    // The school's classes of the NC year's year group, as the year table's look-up lists hold them.
    s.classesOf = [parts](const std::string &ncYear) {
        core::TableComponent &lists = parts.pupilData.taLookupLists;
        const std::string yearGroup = core::NcYearToYearGroup(parts.lookups.NcYears, ncYear);
        // Remembers whether the table was closed on entry, so that only a table opened here is
        // closed again at the end.
        const bool opened = !lists.isOpen();
        if (opened) lists.open();
        // The set removes the repeats that arise when several rows name the same class, and
        // returns the classes sorted.
        std::set<std::string> classes;
        // An NC year without a year group becomes -1, which keeps the filter a complete
        // expression.
        lists.setFilter("SCHOOL_NUM=" + dbf::expr::quoteLiteral(parts.installation.SchoolNumber) +
                        ".and.(YEAR_GRP=" + (yearGroup.empty() ? std::string("-1") : yearGroup) + ")");
        for (bool on = lists.first(); on && !lists.eof(); on = lists.next())
            classes.insert(core::trimmed(lists.field(fields::Year::CLASS.name).asText()));
        // The table is shared and may stay open, so the filter must not be left on it.
        lists.clearFilter();
        if (opened) lists.close();
        return std::vector<std::string>(classes.begin(), classes.end());
    };
    return analysis::ValueAddedOptions(std::move(s));
}

CompGrphNew3::CompGrphNew3(const analysis::CompDataParts &parts) : parts_(parts) {}

// Must run before any other apply, since the scope condition and caption are taken only here and
// go into each later filter and cohort text.
void CompGrphNew3::FormCreate(const analysis::ValueAddedChoice &choice) {
    const analysis::CohortScope scope = analysis::cohortScope(parts_.installation);
    scopeText_ = scope.caption;
    scopeFilter_ = scope.condition;
    apply(choice, false);
}

void CompGrphNew3::apply(const analysis::ValueAddedChoice &choice, bool draw) {
    choice_ = choice;
    // Derived before anything is drawn, because both the data request and the title look the
    // subject up by this code.
    subjectCode_ = core::SubjectNameToCode(parts_.lookups.Subjects, choice_.subject);
    // Comes before drawing, as it leaves the table on the first pupil of the new cohort, which
    // DrawGraph then reads.
    ApplyPupilFilter();
    if (draw)
        DrawGraph();
    else
        ClearGraph();
}

// Joins scope, class, selection, need and year group into one table filter. With no scope, no
// class, need "Ignore" and year group 7 it is "SELECTED.and.(YEAR_GRP=  7)". The SELECTED
// condition is part of every filter built here.
void CompGrphNew3::ApplyPupilFilter() {
    std::string classFilter;
    // The class is padded to ten characters before it is quoted, so the comparison is made at a
    // fixed width.
    if (choice_.byClass)
        classFilter = "( QKeyVal(\"CLASS\")=" + dbf::expr::quoteLiteral(core::padRight(choice_.cls, 10)) + " ).and.";
    classFilter += "SELECTED";
    const std::string &need = choice_.basisNeed;
    std::string needFilter;
    // An empty need and "Ignore" both mean no restriction by need.
    if (!need.empty() && need != "Ignore") {
        const auto &codes = parts_.lookups.LearningDifficultyCodes;
        const std::string literal = dbf::expr::quoteLiteral(need);
        // A learning difficulty code is looked for in LEARN_DIFF; any other need matches when
        // either of the two other-need fields holds it.
        needFilter = std::find(codes.begin(), codes.end(), need) != codes.end()
                         ? "QKeyVal(\"LEARN_DIFF\")=" + literal
                         : "((OTHERNEED1=" + literal + ").or.(OTHERNEED2=" + literal + "))";
    }
    const std::string yearGroup = core::NcYearToYearGroup(parts_.lookups.NcYears, choice_.ncYear);
    char yg[16];
    // Right-aligns the year group in three characters, so "7" becomes "  7"; an unknown one
    // becomes " -1".
    std::snprintf(yg, sizeof yg, "%3s", yearGroup.empty() ? "-1" : yearGroup.c_str());
    pupilFilter_ = scopeFilter_.empty() ? classFilter : scopeFilter_ + ".and." + classFilter;
    if (!needFilter.empty()) pupilFilter_ += ".and." + needFilter;
    pupilFilter_ += ".and.(YEAR_GRP=" + std::string(yg) + ")";
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // With the table closed the filter text is still built and kept, but nothing is filtered or
    // counted.
    if (!m.isOpen()) return;
    // The old selection goes before the new filter is set, and the count is taken after it, so it
    // covers exactly this cohort. Moving to the first pupil comes last because counting may move
    // the table.
    m.clearSelection();
    m.setFilter(pupilFilter_);
    pupilCount_ = static_cast<int>(m.count());
    m.first();
}

// Rebuilds the chart from nothing and drops the tooltips and flags of the last drawing, so no
// output can be taken from an empty chart.
void CompGrphNew3::ClearGraph() {
    ChartSpec c;
    c.title = {kEmptyTitle, "", "", "", "", "", ""};
    c.legend.position = LegendPosition::Top;
    Series points;
    points.name = "SeriesValueAddedPoints";
    points.kind = SeriesKind::Point;
    points.colour = colours::Green;
    points.pointer.style = PointerStyle::Rectangle;
    points.inLegend = false;
    Series median;
    median.name = "SeriesMedian";
    median.title = "Value Added Median";
    median.kind = SeriesKind::Line;
    median.colour = colours::Red;
    median.lineColour = colours::Red;
    median.lineWidth = 3;
    median.pointer.visible = false;
    // The median holds no data of its own: it is a trend line worked out from the points series,
    // so that series must be filled before the functions are recomputed.
    median.function = LineFunction::Trend;
    median.source = SeriesValueAddedPoints;
    // Shows text only: with the pointer hidden, the pupil count stands at the exact position of
    // the point.
    Series marks;
    marks.name = "SeriesMarks";
    marks.kind = SeriesKind::Point;
    marks.inLegend = false;
    marks.pointer.visible = false;
    marks.marks.visible = true;
    marks.marks.arrowLength = 0;
    // The order must agree with the Series constants used with chart_.at() and as the median's
    // source.
    c.series = {points, median, marks};
    // Gives the empty chart a fixed scale, the same 0 to 33 that setAxes falls back to when there
    // is nothing to plot.
    for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Bottom, AxisSide::Top}) {
        Axis &a = c.axis(side);
        a.automatic = false;
        a.minimum = 0;
        a.maximum = 33;
        a.increment = 1;
    }
    c.axis(AxisSide::Top).visible = false;
    c.axis(AxisSide::Right).visible = true;
    // Thirty-odd level names side by side leave each a few pixels: standing upright, each shows whole.
    c.axis(AxisSide::Bottom).labelAngle = 90;
    chart_ = std::move(c);
    pointLists_.clear();
    drawn_ = false;
    outputsEnabled_ = false;
}

// ---------------------------------------------------------------- drawing

std::string CompGrphNew3::ncYearKey(int offset) const {
    // Turns an offset from the chosen NC year into a three-character key. At list position 9,
    // offset 0 gives "  7" and offset -1 gives "  6". Positive offsets, the targets, subtract one
    // more, so offset 1 also gives "  7". A year not in the list counts as position -1.
    const int o = positionOf(parts_.lookups.NcYearList, choice_.ncYear);
    const int year = offset <= 0 ? o + offset - 2 : o + offset - 3;
    char text[16];
    std::snprintf(text, sizeof text, "%3d", year);
    return text;
}

// The steps build on each other: clear, set the need key, load the points, then fit the axes to
// them. The two flags are set last, so an exception on the way leaves the chart marked as not
// drawn.
void CompGrphNew3::DrawGraph() {
    ClearGraph();
    ++drawCount_;
    const int startOffset = choice_.start.offset, endOffset = choice_.end.offset;
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // One key for the whole cohort, read off whichever pupil the table is on: the choices are
    // "Ignore" and the need codes (never "Default"), and the cohort holds only the pupils with
    // the chosen need, so every pupil would give the same key - and there is one median line.
    core::SetBasisNeed(parts_.analysis, choice_.basisNeed, m);
    LoadValueAdded();

    const core::SubjectTable &subjects = parts_.lookups.Subjects;
    // Starts from the chosen name and prefers the group's name for the code; failing that, an
    // aspect whose result field equals the code, ignoring case, supplies its abbreviation.
    std::string subjectName = choice_.subject;
    if (const core::SubjectGroupRow *g = subjects.groupByCode(subjectCode_))
        subjectName = g->name;
    else
        for (const core::AspectRow &a : subjects.aspects)
            if (core::equalsAsciiNoCase(a.resultField, subjectCode_)) subjectName = a.abbreviation;
    const std::string &start = choice_.start.text, &end = choice_.end.text;
    // Kept as a member because the printed page repeats it as its scope line.
    cohortText_ = "Cohort: NC Year " + choice_.ncYear + " [" + parts_.years.academicYearText() + "]";
    if (choice_.byClass && !choice_.cls.empty()) cohortText_ += ", Class equals " + choice_.cls;
    cohortText_ += scopeText_;
    chart_.title = {"Comparison of progress vs value added median",
                    "Subject: " + subjectName,
                    "Category of Need: " + choice_.basisNeed,
                    cohortText_,
                    "",
                    "Progress from " + start + " to " + end,
                    ""};
    // An offset above 0 lies ahead of the chosen year, so the axis speaks of a target and not of a
    // result.
    chart_.axis(AxisSide::Bottom).title = (startOffset > 0 ? "Target for " : "Result for ") + start;
    chart_.axis(AxisSide::Left).title = (endOffset > 0 ? "Target for " : "Result for ") + end;
    chart_.axis(AxisSide::Right).title = chart_.axis(AxisSide::Left).title;
    setAxes();
    drawn_ = true;
    outputsEnabled_ = true;
}

void CompGrphNew3::setAxes() {
    // Comes first so that the computed median line is included in the range scanned below.
    recomputeFunctions(chart_);
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const Series &s : chart_.series)
        for (const ChartPoint &p : s.points) {
            // The first point seeds all four limits; starting from 0 would stretch the range down
            // to 0 on every chart.
            minX = any ? std::min(minX, p.x) : p.x;
            maxX = any ? std::max(maxX, p.x) : p.x;
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
    auto set = [this](AxisSide side, double lo, double hi) {
        Axis &a = chart_.axis(side);
        a.automatic = false;
        a.minimum = lo;
        a.maximum = hi;
        a.increment = 1;
    };
    // Without points, or when no point rises above 0, the full scale is used.
    if (!any || maxY == 0) {
        for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Bottom, AxisSide::Top}) set(side, 0, 33);
    } else {
        // Leaves a whole level free on each side without going below 0: values from 3.4 to 6.2
        // give 2 to 8, while a minimum of 1.8 gives 0.
        const double yLow = std::floor(minY) > 1 ? std::floor(minY) - 1 : 0, yHigh = std::ceil(maxY) + 1;
        const double xLow = std::floor(minX) > 1 ? std::floor(minX) - 1 : 0, xHigh = std::ceil(maxX) + 1;
        set(AxisSide::Left, yLow, yHigh);
        set(AxisSide::Right, yLow, yHigh);
        set(AxisSide::Bottom, xLow, xHigh);
        set(AxisSide::Top, xLow, xHigh);
    }
    auto label = [this](double v, double inc) { return levelAxisLabel(parts_.lookups.Levels, "NC Levels", v, inc); };
    // The hidden top axis gets no names. This follows the range setting because the names depend
    // on the ticks in view.
    for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Bottom}) nameTicks(chart_, side, label);
}

// Builds the request from the current choice and spreads the answer over two series: the median
// pairs become the points the trend line is fitted to, and the cohort's own points become counted
// marks.
void CompGrphNew3::LoadValueAdded() {
    analysis::ValueAddedRequest r;
    r.subjectCode = subjectCode_;
    // Read from the shared analysis settings, which is why DrawGraph sets the basis need before
    // calling this.
    r.basisNeedKey = parts_.analysis.BasisNeedKey;
    r.startOffset = choice_.start.offset;
    r.endOffset = choice_.end.offset;
    r.startYearKey = ncYearKey(choice_.start.offset);
    r.endYearKey = ncYearKey(choice_.end.offset);
    r.schoolNumbers = parts_.installation.LaModule;
    const analysis::ValueAdded va = analysis::BuildValueAdded(analysis::valueAddedParts(parts_), r);
    percentilesFound_ = va.percentilesFound;
    dataCount_ = va.dataCount;
    Series &points = chart_.at(SeriesValueAddedPoints);
    points.clear();
    chart_.at(SeriesMedian).clear();
    for (const auto &[from, to] : va.medianPairs) points.add(from, to);
    Series &marks = chart_.at(SeriesMarks);
    marks.clear();
    pointLists_.clear();
    // Adds one mark and one pupil list per point in the same order, so the index of a mark also
    // finds its list.
    for (const analysis::ValueAddedPoint &p : va.points) {
        std::string list;
        // Puts the carriage return between names only, so the tooltip neither starts nor ends with
        // a blank line.
        for (const std::string &line : p.pupils) list += (list.empty() ? "" : "\r") + line;
        marks.add(p.x, p.y, std::to_string(p.count));
        pointLists_.push_back(std::move(list));
    }
}

// The index is that of a mark. Anything out of range gives an empty text, as does every index once
// the chart has been cleared.
std::string CompGrphNew3::ChartTool1GetText(int index) const {
    return index >= 0 && index < static_cast<int>(pointLists_.size()) ? pointLists_[std::size_t(index)] : std::string();
}

// Stays silent until something is drawn, since percentilesFound_ tells only about the last load.
std::string CompGrphNew3::medianNote() const {
    if (!drawn_ || percentilesFound_) return {};
    return "No value added median can be drawn: there are no fitted percentiles for this subject, category of need "
           "and NC years";
}

ChartPageRequest CompGrphNew3::comp3Page() const {
    ChartPageRequest page;
    page.kind = "Comp3";
    page.fileName = "TARLO comparison of progress vs value added median";
    const std::string &basis = choice_.basisNeed;
    // An empty need counts as ignoring it here too, matching the way ApplyPupilFilter treats it.
    const bool ignoring = basis == "Ignore" || basis.empty();
    const std::string &start = choice_.start.text, &end = choice_.end.text;
    page.labels = {
        {"lblComp3Title", "Comparison of progress vs value added median from " + start + " to " + end + " for '" +
                              core::SubjectNameToAbbreviation(parts_.lookups.Subjects, choice_.subject) + "'"},
        {"lblComp3BasisNeed", ignoring ? "Comparison against expectations ignores category of need"
                                       : "Basis need for comparison against expectations: " + basis},
        {"lblComp3Scope", cohortText_},
        {"lblComp3TotalCount", pupilCountText()},
        {"lblComp3DataCount", dataCountText()},
        {"lblComp3Note", core::AnalysisNoteText(parts_.analysis, core::AnalysisNote::ValueAddedMedians, !ignoring)},
    };
    const std::string note = medianNote();
    // The label is always on the page but enabled only when there is a note to show.
    page.labels.push_back({"lblQuartileWarning", note, !note.empty()});
    page.chart = chart_;
    // Blanks the title on the page's copy, because the labels above already carry the heading and
    // scope.
    page.chart.title = {"", ""};
    return page;
}

ValueAddedTables::ValueAddedTables(const analysis::CompDataParts &parts)
    : valueAddedData_(parts.temporary.taValueAddedData) {
    core::TableComponent &t = valueAddedData_;
    t.close();
    t.setExclusive(true);
    // If opening fails, the object is never complete and its destructor will not run, so the
    // exclusive flag has to be taken back here before the error is passed on.
    try {
        t.open();
    } catch (...) {
        t.setExclusive(false);
        throw;
    }
}

// Closes the table before making it shared again, and lets no exception out, since one leaving a
// destructor would end the program.
ValueAddedTables::~ValueAddedTables() {
    try {
        core::TableComponent &t = valueAddedData_;
        t.close();
        t.setExclusive(false);
    } catch (...) {
    }
}

}  // namespace tarlo::graphs
