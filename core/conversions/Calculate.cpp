/*
 * Projects a score to a later year by keeping its place among fitted percentiles, and turns level
 * codes and scores into averages and display text. ExpectedScore finds the score's band and
 * fraction in the starting row, then reads the same position off the row yearsAhead later. Two
 * results act as markers: 0 when there is nothing to project from and -1 when the score is out of
 * range, which FormatProgress shows as empty text and "OOR". The cursor overloads only fetch
 * values and pass them to the overloads that do the work.
 */
#include "core/conversions/Calculate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

namespace {

constexpr std::size_t kNeedKeyWidth = 5;      // MAIN_NEED
constexpr std::size_t kSubjectKeyWidth = 10;  // SUBJECT

double topOfScale(LevelType type) { return type == LevelType::Psd ? 16 : 31; }

// The band's lower and upper percentile lines.
std::pair<double, double> bandLines(const FittedPercentiles &row, int band) {
    // Any band other than 1 to 3 gets the top pair, so callers must sort out -1 first.
    switch (band) {
    case 1: return {row.pct5, row.pct25};
    case 2: return {row.pct25, row.pct50};
    case 3: return {row.pct50, row.pct75};
    default: return {row.pct75, row.pct95};
    }
}

}  // namespace

double NormalCdf(double z) {
    // The polynomial below holds for z of 0 and above; negative values use the symmetry of the
    // curve.
    if (z < 0) return 1 - NormalCdf(-z);
    constexpr double p = 0.2316419;
    constexpr double b1 = 0.31938153, b2 = -0.356563782, b3 = 1.781477937, b4 = -1.821255978, b5 = 1.330274429;
    const double t = 1 / (1 + p * z);
    const double phi = std::exp(-z * z / 2) / std::sqrt(2 * std::numbers::pi);
    return 1 - phi * t * (b1 + t * (b2 + t * (b3 + t * (b4 + t * b5))));
}

FittedPercentiles fittedPercentilesOf(const dbf::Cursor &row) {
    auto num = [&](std::string_view f) { return row.field(f).asNumber(); };
    return {num("PCT_5"), num("PCT_25"), num("PCT_50"), num("PCT_75"), num("PCT_95"), num("MEAN"), num("STD_DEV")};
}

bool fittedRowUsable(const FittedPercentiles &row) {
    // Two equal neighbouring lines would make a band of no width, in which a score has no
    // fraction.
    return row.stdDev > 0 && row.pct5 != row.pct25 && row.pct25 != row.pct50 && row.pct50 != row.pct75 &&
           row.pct75 != row.pct95;
}

double PercentileOfScore(const FittedPercentiles &row, double score) {
    if (score < 0.1 || !(row.stdDev > 0)) return 0;
    const double z = std::fabs(score - row.mean) / row.stdDev;
    // With mean 10 and deviation 2, a score of 12 gives z = 1 and about 84.1, and a score of 8
    // about 15.9.
    return score > row.mean ? 100 * NormalCdf(z) : 100 * (1 - NormalCdf(z));
}

PercentileBand LocatePercentileBand(const FittedPercentiles &row, double score) {
    const std::int64_t percentile = RoundHalfAway(PercentileOfScore(row, score));
    if (percentile < 3 || percentile > 97) return {};
    int band = 0;
    // A score exactly on a line belongs to the band above it, with fraction 0.
    if (score >= row.pct50)
        band = score >= row.pct75 ? 4 : 3;
    else
        band = score >= row.pct25 ? 2 : 1;
    const auto [lower, upper] = bandLines(row, band);
    if (upper == lower) return {};
    return {band, (score - lower) / (upper - lower)};
}

double ScoreAtPercentileBand(const FittedPercentiles &row, PercentileBand position) {
    if (position.band == -1) return -1;
    const auto [lower, upper] = bandLines(row, position.band);
    return lower + (upper - lower) * position.fraction;
}

std::string fittedPercentileKey(std::string_view basisNeedKey, std::string_view subject, int yearGroup) {
    // Fixed widths of 5, 10 and 3 make an 18-character key as long as no part is longer; the two
    // lookups of a projection differ only in the year.
    return padRight(basisNeedKey, kNeedKeyWidth) + padRight(subject, kSubjectKeyWidth) +
           padLeft(std::to_string(yearGroup), 3);
}

double ExpectedScore(const FittedPercentileLookup &lookup, std::string_view basisNeedKey, std::string_view subject,
                     LevelType type, int yearGroup, int yearsAhead, double score) {
    // Tested before any lookup: a score already at the top has nowhere to go and gives -1 even
    // when no row exists.
    if (score >= topOfScale(type)) return -1;
    if (score <= 0.1) return 0;
    const auto start = lookup(fittedPercentileKey(basisNeedKey, subject, yearGroup));
    if (!start || !fittedRowUsable(*start)) return 0;
    const PercentileBand position = LocatePercentileBand(*start, score);
    const auto end = lookup(fittedPercentileKey(basisNeedKey, subject, yearGroup + yearsAhead));
    if (!end || !fittedRowUsable(*end)) return 0;
    const double expected = ScoreAtPercentileBand(*end, position);
    // The cap holds back extrapolated scores, while -1 passes through unchanged.
    return std::min(expected, topOfScale(type));
}

double ExpectedScore(dbf::Cursor &fitted, std::string_view basisNeedKey, std::string_view subject, LevelType type,
                     int yearGroup, int yearsAhead, double score) {
    const FittedPercentileLookup lookup = [&](const std::string &key) -> std::optional<FittedPercentiles> {
        if (!fitted.seek(key)) return std::nullopt;
        // Copies the numbers out, since the second seek moves the same cursor off the starting
        // row. The caller's cursor is left wherever the last seek put it.
        return fittedPercentilesOf(fitted);
    };
    return ExpectedScore(lookup, basisNeedKey, subject, type, yearGroup, yearsAhead, score);
}

std::string aspectFieldName(const AspectRow &aspect, AspectValueKind kind) {
    switch (kind) {
    case AspectValueKind::CurrentTarget: return aspect.targetPrefix + "_T1";
    case AspectValueKind::YearAheadTarget: return aspect.targetPrefix + "_T2";
    case AspectValueKind::Result: break;
    }
    return aspect.resultField;
}

AspectScoreSum AverageAspectScore(const LevelTable &levels, const SubjectTable &subjects,
                                  const std::function<int(std::string_view field)> &codeOf, AspectValueKind kind,
                                  std::string_view groupCode) {
    AspectScoreSum out;
    const SubjectGroupRow *group = subjects.groupByCode(groupCode);
    if (!group) return out;
    const int aspectCount = static_cast<int>(subjects.aspects.size());
    // highIndex is inclusive, and both ends are held within the aspect list.
    for (int i = std::max(group->lowIndex, 0); i <= group->highIndex && i < aspectCount; ++i) {
        const int code = codeOf(aspectFieldName(subjects.aspects[static_cast<std::size_t>(i)], kind));
        // Code 0 counts as no entry and stays out of the average: scores 4 and 6 beside one empty
        // aspect average 5, not 3.33.
        if (code == 0) continue;
        ++out.count;
        out.sum += ScoreOfCode(levels, code);
    }
    if (out.count > 0) out.average = out.sum / out.count;
    return out;
}

AspectScoreSum AverageAspectScore(const LevelTable &levels, const SubjectTable &subjects, const dbf::Cursor &table,
                                  AspectValueKind kind, std::string_view groupCode) {
    return AverageAspectScore(
        levels, subjects, [&](std::string_view field) { return integerField(table, field); }, kind, groupCode);
}

std::string WithPlusSign(std::string_view number) {
    // Judged on the formatted text, so "1.50" becomes "+1.50" while "-0.25" and "0.00" stay as
    // they are.
    if (number.starts_with('-') || number == "0.00") return std::string(number);
    return "+" + std::string(number);
}

std::string CodeProgressText(const LevelTable &levels, int startCode, int endCode) {
    if (startCode <= 0 || endCode <= 0) return {};
    return WithPlusSign(FormatFixed(ScoreOfCode(levels, endCode) - ScoreOfCode(levels, startCode), 4, 2));
}

std::string FormatProgress(double startScore, double endScore) {
    if (startScore > 0 && endScore > 0) return WithPlusSign(FormatFixed(endScore - startScore, 5, 2));
    // Reached when at least one score is not positive. Scores 0 and 5 give empty text, but a
    // single -1 gives "OOR" even beside a 0.
    if (startScore != -1 && endScore != -1) return {};
    return "OOR";
}

std::string YearTableComponentName(int currentYear, int year) {
    const int back = currentYear - year;
    // Three years back gives "taMinus3"; later years and those more than 16 back have no name.
    if (back < 0 || back > 16) return {};
    return "taMinus" + std::to_string(back);
}

std::string YearTableComponentNameText(int currentYear, std::string_view year) {
    const auto value = ParseDecimal(year);
    // Fractions are turned away before the cast, which would otherwise cut them down to a valid
    // year.
    if (!value || *value != std::trunc(*value)) return {};
    return YearTableComponentName(currentYear, static_cast<int>(*value));
}

std::string DescribePupilNeeds(std::string_view learnDiff, std::string_view otherNeed1, std::string_view otherNeed2) {
    // A learning difficulty of "None" is a recorded value and shows; other needs of "None" do not.
    std::string parts = trimmed(learnDiff);
    // "Dyslexia", "None" and "ADHD" give "(Dyslexia/ADHD)", while "None" as the learning
    // difficulty with both others empty gives "(None)".
    for (std::string_view other : {otherNeed1, otherNeed2}) {
        const std::string n = trimmed(other);
        if (n.empty() || n == "None") continue;
        if (!parts.empty()) parts += '/';
        parts += n;
    }
    return "(" + (parts.empty() ? std::string("No needs recorded") : parts) + ")";
}

std::string DescribePupilNeeds(const dbf::Cursor &pupil) {
    return DescribePupilNeeds(pupil.field("LEARN_DIFF").asText(), pupil.field("OTHERNEED1").asText(),
                              pupil.field("OTHERNEED2").asText());
}

}  // namespace tarlo::core
