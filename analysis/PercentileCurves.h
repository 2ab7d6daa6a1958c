#pragma once
// What the percentile chart plots, read from the tables once: the national percentile curves of a
// subject for one basis need (the raw points of Percentiles.dbf and the fitted ones of
// PercentilesFITTED.DBF, a row per NC year), and a pupil's own results over the years with this
// year's and next year's targets. The chart only draws these rows.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
class LevelTable;
struct SubjectTable;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::analysis {

// One NC year of a percentile table: the 5th, 25th, 50th, 75th and 95th percentile scores.
struct PercentileYear {
    double year = 0;
    std::array<double, 5> score{};
};

enum class PercentileKind {
    Raw,     // Percentiles.dbf: PCT_5D .. PCT_95D
    Fitted,  // PercentilesFITTED.DBF: PCT_5 .. PCT_95
};

// The rows of a percentile table in its order under its current filter.
std::vector<PercentileYear> readPercentileYears(dbf::Cursor &table, PercentileKind kind);

// A point of the pupil's line: the NC year group (x), the score (y) and its label.
struct PupilChartPoint {
    double x = 0;
    double y = 0;
    std::string label;
};

struct PupilPercentileHistory {
    std::optional<PupilChartPoint> current;  // this year's result ("Now", or the year when looking back)
    std::vector<PupilChartPoint> earlier;    // earlier years' results, last year first
    std::optional<PupilChartPoint> currentTarget, yearAheadTarget;  // when shown and set
    // The current-year target lies above this year's result (the marks then point apart).
    bool targetAbove = false;
};

struct PupilHistorySources {
    const core::YearGlobals &years;
    const core::TargetFlags &targets;
    const core::LevelTable &levels;
    const core::SubjectTable &subjects;
    // The year table of slot n (0 = the current year) on the pupil's record; null when the slot
    // has no table.
    std::function<dbf::Cursor *(int slot)> yearTable;
};

// The pupil of the current year table's record in an aspect (its result field) or a subject
// group (its code; the averages of its aspects). A year whose table does not show the pupil adds
// nothing.
PupilPercentileHistory readPupilPercentileHistory(const PupilHistorySources &sources, std::string_view subjectCode);

}  // namespace tarlo::analysis
