#pragma once
// The level table of the installed scoring scheme (PData.dbf) as every screen, report, graph,
// import and export converts through it: code to name and score, name to score, and a score to
// the nearest point of a scale.
//
// Scale kinds, as the score routines take them: "NC" is the full P-scale-and-NC scale (FULL
// rows), "PS" the P scale (PSD rows). Any other kind has no points: empty text, score and code 0.

#include <string>
#include <string_view>
#include <vector>

namespace tarlo::core {

// The TYPE of an aspect or subject group, and the level list its values come from.
enum class LevelType { Full = 0, Psd = 1, NcOnly = 2 };

// "FULL", "PSD", "NC_ONLY"; any other text gives Full.
LevelType levelTypeFromText(std::string_view type);

struct LevelRow {
    int code = 0;      // PKEY
    std::string name;  // PLEVEL
    double score = 0;  // PSCORE
    bool full = false;
    bool ncOnly = false;
    bool psd = false;
};

// One entry of a scale's score maps (ScoreLevelMap and ScoreCodeMap in one).
struct ScalePoint {
    std::string scoreText;  // PSCORE with two decimals: the key of exact lookups
    double score = 0;       // the value of scoreText
    std::string name;
    int code = 0;
};

class LevelTable {
public:
    LevelTable() = default;
    // Rows in table order; each scale lists its points in ascending score in that order.
    explicit LevelTable(const std::vector<LevelRow> &rows);

    int levelCount() const { return levelCount_; }
    // Indexed by level code; codes that no row fills hold an empty name and score 0.
    const std::vector<std::string> &levelNames() const { return names_; }
    const std::vector<double> &levelScores() const { return scores_; }
    const std::vector<ScalePoint> &points(LevelType scale) const;

private:
    int levelCount_ = 0;
    std::vector<std::string> names_{""};
    std::vector<double> scores_{0.0};
    std::vector<ScalePoint> full_, psd_, ncOnly_;
};

// ---- codes
std::string LevelNameOfCode(const LevelTable &levels, int code);
// The score of every average, difference and graph point.
double ScoreOfCode(const LevelTable &levels, int code);
// The previous scheme (PDataOld.dbf), for the scoring-scheme conversion and the audit history.
std::string OldLevelNameOfCode(const LevelTable &oldLevels, int code);
double OldScoreOfCode(const LevelTable &oldLevels, int code);
// The score of the highest code whose name equals `name` exactly; -1 when none has it.
double LevelNameToScore(const LevelTable &levels, std::string_view name);

// ---- scores on a scale
// The level name of the nearest point; empty for score 0.
std::string ScoreToLevelText(const LevelTable &levels, std::string_view kind, double score);
// The nearest point's score; a score that equals a point at two decimals comes back unchanged
// (2.504 stays 2.504 where 2.50 is a point). 0 for score 0.
double NearestTableScore(const LevelTable &levels, std::string_view kind, double score);
// The code of the point equal to the score at two decimals; 0 for 0 and for a score that is no
// point (callers snap it with NearestTableScore first).
int CodeForScore(const LevelTable &levels, std::string_view kind, double score);
// The name of the point equal to the score at two decimals; empty when it is no point.
std::string LevelNameForScore(const LevelTable &levels, std::string_view kind, double score);
// A chart axis label: `axisScale` "NC Levels" or "P Levels", the label's text and the axis
// increment. Half steps above 3.5 on a 0.5 axis are blank, 0 is a single blank, other values
// their level name (empty when the value is no point).
std::string LevelTextForScore(const LevelTable &levels, std::string_view axisScale, std::string_view labelText,
                              double increment);

}  // namespace tarlo::core
