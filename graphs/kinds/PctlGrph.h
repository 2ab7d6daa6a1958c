#pragma once
// The percentile chart: the national percentile curves of one subject for one basis need,
// plotted against NC year, with one pupil's results and targets or the school's current
// results laid over them. Both the percentile graph window and the per-pupil window's
// percentile page own one PercentileChart (a chart of 27 series addressed by position) and
// drive it through these routines.

#include <functional>
#include <string>
#include <string_view>

#include "graphs/model/ChartSpec.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
class LevelTable;
struct SubjectTable;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::graphs {

// Series positions of the percentile chart.
namespace pctl {
inline constexpr int SeriesPercentileRaw05 = 0;      // .. 4: raw percentile points
inline constexpr int SeriesLineRaw05 = 5;            // .. 9: smoothed lines through 0..4
inline constexpr int SeriesPercentileFitted05 = 10;  // .. 14: fitted points, never shown
inline constexpr int SeriesLineFitted05 = 15;        // .. 19: fitted ("trend") lines through 10..14
inline constexpr int SeriesPupil = 20;
inline constexpr int SeriesPupilLine = 21;
inline constexpr int SeriesTarget2 = 22;
inline constexpr int SeriesTarget = 23;
inline constexpr int SeriesCurrentPupil = 24;
inline constexpr int SeriesSchoolMarks = 25;
inline constexpr int SeriesXLabels = 26;
inline constexpr int SeriesCount = 27;
}  // namespace pctl

// What the routines read of the rest of the program.
struct PercentileSources {
    const core::YearGlobals &years;
    const core::TargetFlags &targets;
    const core::LevelTable &levels;
    const core::SubjectTable &subjects;
    dbf::Cursor &percentiles;        // Percentiles.dbf
    dbf::Cursor &fittedPercentiles;  // PercentilesFITTED.DBF
    // The year table of slot n (0 = the current year), on the current pupil's record; null when
    // the slot has no table.
    std::function<dbf::Cursor *(int slot)> yearTable;
    // The five-character basis-need key for the pupil of a record under the current choice.
    std::function<std::string(const dbf::Cursor &pupil)> basisNeedKeyFor;
};

// "P Levels" for INTERACT, INDEPEND, ATTENTION and PS, else "NC Levels".
std::string ScaleForSubject(std::string_view subjectCode);

class PercentileChart {
public:
    explicit PercentileChart(PercentileSources sources);

    ChartSpec chart;

    // The chosen basis need ("Ignore" for none) and its key (five characters).
    std::string BasisNeedChoice = "Ignore";
    std::string BasisNeedKey = "ANY  ";

    std::string PercentileTitleGeneral;
    std::string PercentileTitleCurrent;
    std::string PercentileTitlePupil;
    std::string PercentileUnavailableText;
    std::string PercentileSubjectCode;
    std::string PercentileSubjectName;
    std::string PercentileScaleName = "NC Levels";
    bool ScaledPercentileAxes = true;

    void UnlinkPercentileLines();
    void LinkPercentileLines();
    void AttachPercentileLineFunctions();
    void PreparePercentileGraph(bool pupil, bool current, bool trend, bool smoothed, bool points, bool targets);
    void ShowPercentilePoints(bool show);
    void ShowPercentileTargets(bool show);
    void ShowTrendLines();
    void ShowSmoothedLines();
    void FilterPercentiles(std::string_view subjectCode);
    void ClearPercentileSeries();
    void PlotPercentileSeries(bool trend, bool smoothed, bool points);
    void SetPercentileGraphTitles(std::string_view subjectCode, std::string_view needText, bool pupil, bool current);
    void ResetPercentileGraphTitle(bool pupil, bool current);
    void PlotPupilPercentileSeries(std::string_view subjectCode, bool trend, bool smoothed, bool points, bool pupil,
                                   bool current);
    void ClearFittedPercentileFilter();
    void SetPercentileGraphAxes(std::string_view scaleName);

    // The filter text FilterPercentiles sets on both tables (the key quoted, never pasted).
    std::string percentileFilter(std::string_view subjectCode) const;

private:
    std::string firstTitleLine(bool pupil, bool current) const;

    PercentileSources src_;
};

// The chart of 27 series with the looks and axes the percentile routines rely on.
ChartSpec makePercentileChart();

// A vertical axis label of a level chart: the level name of the axis value on the scale
// ("NC Levels" or "P Levels"); half steps above 3.5 on a 0.5 axis stay blank.
std::string levelAxisLabel(const core::LevelTable &levels, std::string_view scaleName, double value, double increment);

}  // namespace tarlo::graphs
