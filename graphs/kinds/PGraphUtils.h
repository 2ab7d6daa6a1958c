#pragma once
// The level charts of one pupil or a cohort: results by aspect (results, comparison with the
// average attainment values, and their cohort forms), progress by aspect and by subject over up
// to five year slots with expected-progress points, the level and difference axes, the mark
// texts of their bars, and the loader of P6Data.dbf behind the group progress graph.
//
// One signature per routine: each takes the chart it fills and reads the pupil, the year tables
// and the national tables through LevelGraphSources; the options come from the progress-graph
// options object rather than from a dialog's controls.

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
};

struct YearSeriesTable {
    std::vector<YearSeries> entries;  // at most five
    int targetSlot = 0;               // from 1; 0 when the current-year target takes no slot
    Rgb targetColour = 0;
    std::string targetTitle;
    bool showExpected = false;
    bool scaled = true;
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

// Axes of the level charts.
void SetLevelAxes(ChartSpec &chart, const core::LevelTable &levels, bool scaled);
void SetDifferenceAxes(ChartSpec &chart);
// Left axis: level name on the "NC Levels" scale; right axis: on the "P Levels" scale.
std::string GetLevelAxisLabel(const core::LevelTable &levels, AxisSide axis, double value, double increment);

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

class LevelGraphs {
public:
    LevelGraphs(LevelGraphSources sources, const ProgressGraphOptions &options, const GraphSettings &settings);

    // Working values the last drawing left, read by the mark texts.
    std::string BasisNeedKey = "ANY  ";
    YearSeriesTable yearSeries;
    double ProgressBarWidth = 0;
    std::array<std::array<int, 18>, 5> GroupAspectCounts{};
    // The results chart: per aspect, filled by the caller for cohorts.
    std::array<bool, 26> AspectHasScore{};
    std::array<bool, 26> AspectHasAverage{};
    std::array<double, 26> CohortAspectSums{};
    std::array<int, 26> CohortAspectCounts{};
    bool AverageRowFound = false;
    // Marks on a printed chart say "average" where the screen says "av'ge".
    bool printed = false;

    double SetUpProgressSeries(ChartSpec &chart, bool &showExpected, bool &scaled, int categories);
    void DrawAspectResultsGraph(ChartSpec &chart, bool scaled, const std::string &mode, bool showTargets);
    std::string GetResultsMarkText(int index, const std::string &mode) const;
    void DrawProgressByAspectGraph(ChartSpec &chart, bool scaled);
    void DrawProgressBySubjectGraph(ChartSpec &chart, bool scaled);
    // Bar series s (1..5) of the progress-by-subject chart, point index.
    std::string GetProgressMarkText(int series, int index) const;

    // Fills P6Data.dbf with one row per record of the current year table as filtered; false
    // when the table could not be had or emptied (the user has been told, nothing written).
    bool LoadP6Data(std::string_view subject, dbf::Cursor &currentYear, WorkingTable p6, const P6Grouping &grouping,
                    ui::UserInterface &ui);

    // The expected-progress values of the slots for one subject (0 where none), from the slot
    // values and the pupil's year groups; the same rule in the charts and in LoadP6Data.
    std::vector<double> expectedProgress(std::string_view subject, const std::vector<double> &values,
                                         int yearGroup) const;

private:
    dbf::Cursor *pupilRecord(int slot, double pupilId) const;
    void drawProgress(ChartSpec &chart, bool scaled, bool bySubject);

    LevelGraphSources src_;
    const ProgressGraphOptions &options_;
    const GraphSettings &settings_;
    // What the subject chart's categories were: the group position of each (-1 for an aspect).
    std::vector<int> categoryGroup_;
};

}  // namespace tarlo::graphs
