#pragma once
// The shared arithmetic of progress measurement: the normal distribution, percentiles against
// the national fitted percentiles, expected scores, subject-group averages and progress texts.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/conversions/LevelTable.h"
#include "core/conversions/NumberText.h"
#include "core/conversions/Subjects.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {

// Abramowitz and Stegun 26.2.17, whose absolute error is below this bound.
inline constexpr double kNormalCdfMaxError = 7.5e-8;
// The standard normal distribution function. The formula holds for z >= 0; a negative z is
// taken as 1 - NormalCdf(-z).
double NormalCdf(double z);

// One row of PercentilesFITTED.DBF: the fitted percentile lines, mean and deviation of a basis
// need, subject and year group.
struct FittedPercentiles {
    double pct5 = 0, pct25 = 0, pct50 = 0, pct75 = 0, pct95 = 0;
    double mean = 0, stdDev = 0;
};
FittedPercentiles fittedPercentilesOf(const dbf::Cursor &row);
// A row the percentile arithmetic can divide by: a deviation above 0 and no two neighbouring
// percentile lines equal. Other rows count as missing.
bool fittedRowUsable(const FittedPercentiles &row);

// A score's place between the percentile lines: band 1 (5th to 25th) to 4 (75th to 95th) and
// its fraction of the way through the band (outside 0..1 below the 5th or above the 95th
// line); band -1 when the percentile rounds outside 3..97, or when the band's two lines are
// equal (no place within it).
struct PercentileBand {
    int band = -1;
    double fraction = 0;
};

// 0..100; 0 for a score below 0.1 and on a row without deviation.
double PercentileOfScore(const FittedPercentiles &row, double score);
PercentileBand LocatePercentileBand(const FittedPercentiles &row, double score);
// The score at the same band and fraction on (usually) another row; -1 for band -1.
double ScoreAtPercentileBand(const FittedPercentiles &row, PercentileBand position);

// The NEEDSUBJYR key: basis-need key (5) + subject (10, blank padded) + STR(year group,3,0).
std::string fittedPercentileKey(std::string_view basisNeedKey, std::string_view subject, int yearGroup);
// Finds the fitted row of a NEEDSUBJYR key.
using FittedPercentileLookup = std::function<std::optional<FittedPercentiles>(const std::string &key)>;

// The score expected `yearsAhead` years after `yearGroup` at the same percentile position:
// -1 for a score at the top of its scale (31 on FULL and NC_ONLY, 16 on PSD) or a start
// percentile outside 3..97; 0 for a score of 0.1 or less or a missing or unusable row; capped
// at the top of the scale. `subject` is an aspect's result field or a subject-group code.
double ExpectedScore(const FittedPercentileLookup &lookup, std::string_view basisNeedKey, std::string_view subject,
                     LevelType type, int yearGroup, int yearsAhead, double score);
// The same on PercentilesFITTED.DBF, sought in the cursor's current order (the caller sets
// NEEDSUBJYR); the cursor is left on the last row sought.
double ExpectedScore(dbf::Cursor &fitted, std::string_view basisNeedKey, std::string_view subject, LevelType type,
                     int yearGroup, int yearsAhead, double score);

// Which of an aspect's three values: the result, the current-year target (_T1) or the
// year-ahead target (_T2).
enum class AspectValueKind { Result = 0, CurrentTarget = 1, YearAheadTarget = 2 };
std::string aspectFieldName(const AspectRow &aspect, AspectValueKind kind);

struct AspectScoreSum {
    int count = 0;
    double sum = 0;
    double average = 0;  // 0 when nothing counts
};
// Scores of the non-zero codes of a subject group's aspects (LOW_INDEX..HIGH_INDEX); an
// unknown group counts nothing. `codeOf` reads a field of the pupil's record.
AspectScoreSum AverageAspectScore(const LevelTable &levels, const SubjectTable &subjects,
                                  const std::function<int(std::string_view field)> &codeOf, AspectValueKind kind,
                                  std::string_view groupCode);
AspectScoreSum AverageAspectScore(const LevelTable &levels, const SubjectTable &subjects, const dbf::Cursor &table,
                                  AspectValueKind kind, std::string_view groupCode);

// "+" in front unless the text begins with "-" or is "0.00".
std::string WithPlusSign(std::string_view number);
// ScoreOfCode(end) - ScoreOfCode(start), signed, two decimals; empty when either code is 0 or less.
std::string CodeProgressText(const LevelTable &levels, int startCode, int endCode);
// end - start, signed, two decimals, when both are above 0; "OOR" when either is -1 (out of
// range); else empty. The later score goes second: progress from a to b is FormatProgress(a, b).
std::string FormatProgress(double startScore, double endScore);

// "taMinus" + the number of years before `currentYear`; empty for a later year or one more
// than 16 years before.
std::string YearTableComponentName(int currentYear, int year);
std::string YearTableComponentNameText(int currentYear, std::string_view year);

// "(MLD/ASD)": LEARN_DIFF when set, then OTHERNEED1 and OTHERNEED2 unless "None";
// "(No needs recorded)" when there is nothing.
std::string DescribePupilNeeds(std::string_view learnDiff, std::string_view otherNeed1, std::string_view otherNeed2);
std::string DescribePupilNeeds(const dbf::Cursor &pupil);

}  // namespace tarlo::core
