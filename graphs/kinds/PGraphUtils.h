#pragma once
// The level charts of one pupil or a cohort: results by aspect (results, comparison with the
// average attainment values, and their cohort forms), progress by aspect and by subject over up
// to five year slots with expected-progress points, the level and difference axes, the mark
// texts of their bars, and the loader of P6Data.dbf behind the group progress graph.
//
// Two steps: the data (one row a category, as an analysis lays it out in a report table) and
// the chart built from it. The builders take the data in and return the whole chart with its
// mark and axis texts; nothing of one drawing is kept for the next. LevelGraphs reads the data
// of the pupil on the current year table; a cohort chart fills the same rows from its sums.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphs/kinds/GraphOptions.h"
#include "graphs/model/ChartSpec.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
class LevelTable;
struct NcYearRow;
using NcYearTable = std::vector<NcYearRow>;
struct SubjectTable;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::graphs {

// Series of the results chart and of the progress chart.
namespace results {
inline constexpr int Bars = 0, Targets2 = 1, Targets1 = 2, Count = 3;
}
namespace progress {
inline constexpr int XLabels = 0, Results1 = 1, Progress1 = 6, Target1 = 11, Count = 12;
}

// A row of PSubjects.dbf as the progress-by-subject chart walks it.
struct SubjectRowRef {
    std::string code;          // SUBJ_NAME
    std::string abbreviation;  // SUBJABBREV
};

struct LevelGraphSources {
    const core::YearGlobals &years;
    const core::TargetFlags &targets;
    const core::LevelTable &levels;
    const core::SubjectTable &subjects;
    const core::NcYearTable &ncYears;
    // Every row of PSubjects.dbf in table order (18 rows are assumed by the subject ranges).
    std::vector<SubjectRowRef> subjectRows;
    // Bar colour of each aspect.
    std::array<Rgb, 26> aspectBarColours{};
    // The year table of slot n (0 = the current year); the current year's on the pupil.
    std::function<dbf::Cursor *(int slot)> yearTable;
    dbf::Cursor *fittedPercentiles = nullptr;  // PercentilesFITTED.DBF in NEEDSUBJYR order
    dbf::Cursor *averages = nullptr;           // Averages.dbf in NEED_YEAR order
    std::function<std::string(const dbf::Cursor &pupil)> basisNeedKeyFor;
};

// One chosen year series.
struct YearSeries {
    int tableSlot = 0;  // the year table taMinus<slot>
    int offset = 0;     // -16..-1 earlier years, 0 this year or its target, +1 the year-ahead target
    int kind = 0;       // 0 result, 1 current-year target, 2 year-ahead target
    Rgb colour = 0;
    std::string title;
    bool operator==(const YearSeries &) const = default;
};

struct YearSeriesTable {
    std::vector<YearSeries> entries;  // at most five
    int targetSlot = 0;               // from 1; 0 when the current-year target takes no slot
    Rgb targetColour = 0;
    std::string targetTitle;
    bool showExpected = false;
    bool scaled = true;  // the options' axis scale
    bool operator==(const YearSeriesTable &) const = default;
};
// The year slots a progress graph shows, from the options.
YearSeriesTable chooseYearSeries(const ProgressGraphOptions &options, int historyYearCount);

// The aspect (0..25) and PSubjects.dbf row (0..17) ranges the progress charts draw for a display
// choice (0 all, 1 core, 2 non-core): first and last index.
std::pair<int, int> aspectRange(int choice);
std::pair<int, int> subjectRange(int choice);

// Empty charts with the series, looks and axes the routines address.
ChartSpec makeResultsChart();
ChartSpec makeProgressChart(bool bySubject);

// Axes of the level charts, their ticks named by level.
void SetLevelAxes(ChartSpec &chart, const core::LevelTable &levels, bool scaled);
// The title of a level axis for the ticks it names: "P Levels" when they are all P levels,
// "National Curriculum Levels" when none is, "P Levels and NC Levels" when both are.
std::string levelAxisTitle(const std::vector<AxisLabel> &ticks);
// A bar colour the chart's white would swallow, made a quarter darker; any other as it is.
Rgb visibleOnWhite(Rgb colour);
void SetDifferenceAxes(ChartSpec &chart);
// Left axis: level name on the "NC Levels" scale; right axis: on the "P Levels" scale.
std::string GetLevelAxisLabel(const core::LevelTable &levels, AxisSide axis, double value, double increment);

// ---- the results chart

// One bar of the results chart: an aspect as the pupil's record or a cohort's sums give it.
struct AspectResult {
    std::string label;  // the aspect's abbreviation
    Rgb colour = 0;
    double score = 0;  // the pupil's result as a score; 0 for none
    // The comparison modes: a result code above 0, and an average for the need and year group.
    bool hasScore = false;
    bool hasAverage = false;
    double average = 0;
    // The cohort modes.
    double cohortSum = 0;
    int cohortCount = 0;
    // Targets as scores; 0 for none.
    double currentTarget = 0;
    double yearAheadTarget = 0;
    bool operator==(const AspectResult &) const = default;
};

struct ResultsChartInput {
    std::string mode = "Results";       // "Results", "Comparison", "CohortResults", "CohortComparison"
    std::vector<AspectResult> aspects;  // in aspect order, at most 26
    bool scaled = true;
    bool showTargets = false;
    bool currentTargetsOn = false;
    bool yearAheadTargetsOn = false;
    // Marks on a printed chart say "average" where the screen says "av'ge".
    bool printed = false;
};

ChartSpec buildResultsChart(const ResultsChartInput &input, const core::LevelTable &levels);
std::string GetResultsMarkText(const AspectResult &aspect, const std::string &mode, bool printed);

// ---- the progress charts

// One category of a progress chart: an aspect or a subject group over the year slots.
struct ProgressRow {
    std::string label;
    std::vector<double> values;    // one a slot (a 0 bar for no value); none while there is no pupil
    std::vector<double> expected;  // one a slot, 0 for none; empty without expected progress
    std::vector<int> counts;       // subject groups: the aspects averaged in each slot
    int groupSize = 0;             // the aspects of the group (high index - low index + 1); 0 for an aspect
    double target = 0;             // the current-year target over the target slot; 0 for none
    bool operator==(const ProgressRow &) const = default;
};

struct ProgressChartInput {
    bool bySubject = false;
    YearSeriesTable yearSlots;
    std::vector<ProgressRow> rows;  // one a category, left to right
};

// Category units a bar of one slot takes: the bar series' width shared by the slots, narrowed by
// categories / (categories + 1) as the bars are drawn; 0 without slots.
double progressBarWidth(double barWidthPercent, int slotCount, int categories);
// Shows and colours the bar, expected-progress and target series for the slots and sets the
// bars' width; returns ProgressBarWidth.
double SetUpProgressSeries(ChartSpec &chart, const YearSeriesTable &yearSlots, int categories);

ChartSpec buildProgressChart(const ProgressChartInput &input, const core::LevelTable &levels);
// The mark of a subject group's bar in slot `slot` (from 0): how many aspects it averages when
// that is neither none nor the whole group; empty for an aspect.
std::string GetProgressMarkText(const ProgressRow &row, int slot);

// P6Data.dbf, as LoadP6Data opens and fills it.
struct WorkingTable {
    dbf::Cursor &cursor;
    std::function<void(bool exclusive)> open;
    std::function<void()> close;
};

// How LoadP6Data groups the pupils (the report parameters in force).
struct P6Grouping {
    bool splitBySex = false;  // SexKeyField set
    std::string reportGroupField;
    std::string premiumGroupExpression;  // when the grouping is the pupil-premium expression
    std::string pupilPremiumAnyFilter;
    std::function<std::string(const dbf::Cursor &pupil)> sexOf;
};

inline constexpr const char *kP6DataNotExclusiveMessage =
    "Cannot open P6DATA.DBF in exclusive mode - process aborted. Please ensure no other TARLO window or "
    "program on this computer is using it";
inline constexpr const char *kP6DataNotZappedMessage = "Failed to zap P6DATA.DBF - process aborted";

// The level charts of the pupil the current year table stands on, read from the year tables.
class LevelGraphs {
public:
    LevelGraphs(LevelGraphSources sources, const ProgressGraphOptions &options, const GraphSettings &settings);

    // The year slots the options choose now.
    YearSeriesTable yearSeries() const;

    // The results chart's data for "Results" or "Comparison".
    ResultsChartInput aspectResults(const std::string &mode, bool scaled, bool showTargets, bool printed = false) const;
    // The progress chart's data: one row an aspect of the aspect range, or an entry of the subject
    // range, over the slots the options choose.
    ProgressChartInput progressRows(bool bySubject) const;

    ChartSpec DrawAspectResultsGraph(bool scaled, const std::string &mode, bool showTargets,
                                     bool printed = false) const;
    // The axes follow the scale chosen in the progress-graph options.
    ChartSpec DrawProgressByAspectGraph() const;
    ChartSpec DrawProgressBySubjectGraph() const;

    // Fills P6Data.dbf with one row per record of the current year table as filtered; false
    // when the table could not be had or emptied (the user has been told, nothing written).
    bool LoadP6Data(std::string_view subject, dbf::Cursor &currentYear, WorkingTable p6, const P6Grouping &grouping,
                    ui::UserInterface &ui) const;

    // The expected-progress values of the slots for one subject (0 where none), from the slot
    // values, the pupil's year group and basis-need key; the same rule in the charts and in
    // LoadP6Data.
    std::vector<double> expectedProgress(std::string_view subject, const std::vector<double> &values, int yearGroup,
                                         const YearSeriesTable &yearSlots, const std::string &basisNeedKey) const;

private:
    dbf::Cursor *pupilRecord(int slot, double pupilId) const;
    std::string basisNeedKeyOf(const dbf::Cursor &pupil) const;

    LevelGraphSources src_;
    const ProgressGraphOptions &options_;
    const GraphSettings &settings_;
};

}  // namespace tarlo::graphs
