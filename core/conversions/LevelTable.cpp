/*
 * Converts between level codes, names and scores using tables built once in the constructor. Code
 * lookups index two parallel vectors, while score lookups search one scale's points by a
 * two-decimal text key. nearestPoint tries that key first and measures distances only when it
 * fails; ScoreToLevelText and NearestTableScore build on it, whereas CodeForScore and
 * LevelNameForScore accept exact points alone. Codes outside the vectors and unknown scale kinds
 * end in empty text or 0.
 */
#include "core/conversions/LevelTable.h"

#include <algorithm>

#include "core/conversions/NumberText.h"
#include "core/base/Text.h"

namespace tarlo::core {

namespace {

constexpr std::size_t kLevelNameWidth = 10;

// Score maps hold PSCORE as FloatToStrF(PSCORE, ffFixed, 5, 2) wrote it.
std::string scoreKey(double score) { return FormatFixed(score, 5, 2); }

const std::vector<ScalePoint> *scaleOf(const LevelTable &levels, std::string_view kind) {
    if (kind == "NC") return &levels.points(LevelType::Full);
    if (kind == "PS") return &levels.points(LevelType::Psd);
    return nullptr;
}

// Compares texts, not doubles, so a score matches when it rounds to the point's two decimals. If
// several points share a text, the first in table order is taken.
const ScalePoint *exactPoint(const std::vector<ScalePoint> &points, double score) {
    const std::string key = scoreKey(score);
    const auto it = std::find_if(points.begin(), points.end(), [&](const ScalePoint &p) { return p.scoreText == key; });
    return it == points.end() ? nullptr : &*it;
}

// The nearest point by whole units of 0.00001; a tie goes to the higher point. Below the lowest
// point gives the lowest, above the highest the highest.
const ScalePoint *nearestPoint(const std::vector<ScalePoint> &points, double score) {
    if (points.empty()) return nullptr;
    if (const ScalePoint *p = exactPoint(points, score)) return p;
    // Stopping at the first point at or above the score finds its neighbours only because the
    // points are in ascending order.
    const auto upper =
        std::find_if(points.begin(), points.end(), [&](const ScalePoint &p) { return p.score >= score; });
    if (upper == points.end()) return &points.back();
    if (upper == points.begin()) return &*upper;
    const auto lower = std::prev(upper);
    // Whole numbers keep floating-point noise from deciding a tie. For 2.25 between points 2.00
    // and 2.50 both distances are 25000, and the strict comparison below then picks 2.50.
    const std::int64_t r = RoundHalfAway(score * 100000);
    const std::int64_t toLower = r - RoundHalfAway(lower->score * 100000);
    const std::int64_t toUpper = RoundHalfAway(upper->score * 100000) - r;
    return toLower < toUpper ? &*lower : &*upper;
}

}  // namespace

LevelType levelTypeFromText(std::string_view type) {
    const std::string t = trimmed(type);
    if (t == "PSD") return LevelType::Psd;
    if (t == "NC_ONLY") return LevelType::NcOnly;
    return LevelType::Full;
}

LevelTable::LevelTable(const std::vector<LevelRow> &rows) : levelCount_(static_cast<int>(rows.size())) {
    // The vectors are indexed by code, so gaps in the codes need room too: three rows with codes
    // 1, 2 and 7 need size 8, not 4. An empty table still gets entry 0.
    int size = levelCount_ + 1;
    for (const LevelRow &row : rows) size = std::max(size, row.code + 1);
    names_.assign(static_cast<std::size_t>(size), std::string());
    scores_.assign(static_cast<std::size_t>(size), 0.0);
    for (const LevelRow &row : rows) {
        // A negative code cannot index the vectors. Its row is left out of the scales as well,
        // though levelCount_ still counts it.
        if (row.code < 0) continue;
        const std::string name = cutUtf8(trimmed(row.name), kLevelNameWidth);
        // When two rows share a code the later one wins here, but each still adds its own point to
        // the scales it is flagged for.
        names_[static_cast<std::size_t>(row.code)] = name;
        scores_[static_cast<std::size_t>(row.code)] = row.score;
        const std::string key = scoreKey(row.score);
        // The point's score is read back from its key so that the two agree: a PSCORE of 2.504
        // becomes 2.50 here, while scores_ keeps 2.504.
        const ScalePoint point{key, ParseDecimal(key).value_or(row.score), name, row.code};
        if (row.full) full_.push_back(point);
        if (row.psd) psd_.push_back(point);
        if (row.ncOnly) ncOnly_.push_back(point);
    }
}

const std::vector<ScalePoint> &LevelTable::points(LevelType scale) const {
    switch (scale) {
    case LevelType::Psd: return psd_;
    case LevelType::NcOnly: return ncOnly_;
    case LevelType::Full: break;
    }
    return full_;
}

std::string LevelNameOfCode(const LevelTable &levels, int code) {
    const auto &names = levels.levelNames();
    return code >= 0 && code < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(code)] : std::string();
}

double ScoreOfCode(const LevelTable &levels, int code) {
    const auto &scores = levels.levelScores();
    return code >= 0 && code < static_cast<int>(scores.size()) ? scores[static_cast<std::size_t>(code)] : 0.0;
}

std::string OldLevelNameOfCode(const LevelTable &oldLevels, int code) { return LevelNameOfCode(oldLevels, code); }

double OldScoreOfCode(const LevelTable &oldLevels, int code) { return ScoreOfCode(oldLevels, code); }

double LevelNameToScore(const LevelTable &levels, std::string_view name) {
    // Codes without a row hold an empty name, so an empty `name` could match one of them and
    // return 0 instead of -1.
    if (name.empty()) return -1;
    const auto &names = levels.levelNames();
    // Counting down lets the highest code win when a name occurs twice. The decrement sits in the
    // test because the index is unsigned and cannot go below 0.
    for (std::size_t code = names.size(); code-- > 0;)
        if (names[code] == name) return levels.levelScores()[code];
    return -1;
}

std::string ScoreToLevelText(const LevelTable &levels, std::string_view kind, double score) {
    // Without this test a score of 0 would snap to the lowest point of the scale and take its
    // name.
    if (score == 0) return {};
    const auto *points = scaleOf(levels, kind);
    const ScalePoint *p = points ? nearestPoint(*points, score) : nullptr;
    return p ? p->name : std::string();
}

double NearestTableScore(const LevelTable &levels, std::string_view kind, double score) {
    if (score == 0) return 0;
    const auto *points = scaleOf(levels, kind);
    if (!points) return 0;
    if (exactPoint(*points, score)) return score;
    const ScalePoint *p = nearestPoint(*points, score);
    return p ? p->score : 0;
}

int CodeForScore(const LevelTable &levels, std::string_view kind, double score) {
    if (score == 0) return 0;
    const auto *points = scaleOf(levels, kind);
    const ScalePoint *p = points ? exactPoint(*points, score) : nullptr;
    return p ? p->code : 0;
}

std::string LevelNameForScore(const LevelTable &levels, std::string_view kind, double score) {
    const auto *points = scaleOf(levels, kind);
    const ScalePoint *p = points ? exactPoint(*points, score) : nullptr;
    return p ? p->name : std::string();
}

std::string LevelTextForScore(const LevelTable &levels, std::string_view axisScale, std::string_view labelText,
                              double increment) {
    const auto v = ParseDecimal(labelText);
    if (!v) return {};
    // The half step is recognised from the label's text, the limit from its value: on a 0.5 axis
    // "4.5" is blank, while "3.5" goes on to the lookup.
    if (increment == 0.5 && labelText.find(".5") != std::string_view::npos && *v > 3.5) return {};
    if (*v == 0) return " ";
    const std::vector<ScalePoint> *points = nullptr;
    if (axisScale == "NC Levels")
        points = &levels.points(LevelType::Full);
    else if (axisScale == "P Levels")
        points = &levels.points(LevelType::Psd);
    if (!points) return {};
    // Gives the label the two-decimal form of the keys, so "3" finds the point "3.00". There is no
    // snapping to a neighbour here.
    const std::string key = FormatFixed(*v, 4, 2);
    for (const ScalePoint &p : *points)
        if (p.scoreText == key) return p.name;
    return {};
}

}  // namespace tarlo::core
