// Level codes, names and scores, and the nearest point of a scale, on the shipped scoring scheme.
// In that scheme P levels go in half steps below 4, so a score halfway between two points (2.25)
// is no point itself; the previous scheme (PDataOld) has P2 at 2.25.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/conversions/LevelTable.h"
#include "core/conversions/LookupLoad.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::core {
namespace {

std::vector<LevelRow> levelRows(const std::string &csv) {
    std::vector<LevelRow> rows;
    for (auto &r : test::readReferenceCsv(csv))
        rows.push_back({std::stoi(r["PKEY"]), r["PLEVEL"], std::stod(r["PSCORE"]), r["FULL"] == "T",
                        r["NC_ONLY"] == "T", r["PSD"] == "T"});
    return rows;
}

const LevelTable &scheme() {
    static const LevelTable table(levelRows("PData.csv"));
    return table;
}

const LevelTable &oldScheme() {
    static const LevelTable table(levelRows("PDataOld.csv"));
    return table;
}

TEST(NearestPoint, ShippedScheme) {
    const struct {
        const char *kind;
        double score;
        const char *name;  // ScoreToLevelText
        double nearest;    // NearestTableScore
    } cases[] = {
        // Halfway goes to the higher point; distances count whole units of 0.00001.
        {"NC", 2.25, "P2ii", 2.5},
        {"NC", 2.24999, "P2i", 2.0},
        {"NC", 2.249996, "P2ii", 2.5},
        // Written with two decimals this is 2.25, no point of this scale, so it falls like 2.25.
        {"NC", 2.2500004, "P2ii", 2.5},
        // Equal to a point at two decimals: the point's name, the score itself.
        {"NC", 2.504, "P2ii", 2.504},
        {"NC", 2.495, "P2ii", 2.495},
        {"NC", 0, "", 0},
        // Below the lowest point, above the highest.
        {"NC", 0.4, "P1i", 1.0},
        {"NC", -1, "P1i", 1.0},
        {"NC", 40, "EP", 32},
        {"PS", 0.2, "P1i", 1.0},
        {"PS", 15.7, "P15", 15},
        // The two scales part after P8: W on the full scale, P9 on the P scale.
        {"NC", 8.5, "W", 9},
        {"PS", 8.5, "P9", 9},
        {"NC", 8.49, "P8", 8},
        {"NC", 30.6, "8", 31},
        {"PS", 12.5, "P13", 13},
        // Other kinds have no points.
        {"XX", 2.5, "", 0},
        {"nc", 2.5, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.score));
        EXPECT_EQ(ScoreToLevelText(scheme(), c.kind, c.score), c.name);
        EXPECT_DOUBLE_EQ(NearestTableScore(scheme(), c.kind, c.score), c.nearest);
    }
}

TEST(NearestPoint, ExactPointOfThePreviousScheme) {
    EXPECT_EQ(ScoreToLevelText(oldScheme(), "NC", 2.2500004), "P2");
    EXPECT_DOUBLE_EQ(NearestTableScore(oldScheme(), "NC", 2.2500004), 2.2500004);
    // P1 at 1.25 lies halfway between P1i and P1ii of the new scheme: it converts to P1ii.
    EXPECT_EQ(ScoreToLevelText(scheme(), "NC", OldScoreOfCode(oldScheme(), 1)), "P1ii");
}

struct ExactCase {
    const char *kind;
    double score;
    int code;
    const char *name;
};

TEST(ExactPoint, CodesAndNamesOfScores) {
    const ExactCase cases[] = {
        {"NC", 0, 0, ""},      {"NC", 1, 1, "P1i"},      {"NC", 32, 49, "EP"},
        {"NC", 10, 21, "1c"},  // the whole level "1" shares the score but lies on no scale
        {"PS", 10, 13, "P10"}, {"NC", 9, 19, "W"},       {"PS", 9, 12, "P9"},
        {"PS", 15, 18, "P15"}, {"NC", 2.504, 4, "P2ii"}, {"NC", 2.3, 0, ""},
        {"PS", 31, 0, ""},     {"XX", 2.5, 0, ""},
    };
    for (const ExactCase &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.score));
        EXPECT_EQ(CodeForScore(scheme(), c.kind, c.score), c.code);
        EXPECT_EQ(LevelNameForScore(scheme(), c.kind, c.score), c.name);
    }
}

TEST(LevelCodes, NamesAndScoresByCode) {
    EXPECT_EQ(scheme().levelCount(), 49);
    const struct {
        int code;
        const char *name;
        double score;
    } cases[] = {{0, "", 0}, {1, "P1i", 1}, {4, "P2ii", 2.5}, {20, "1", 10}, {49, "EP", 32}, {50, "", 0}, {-1, "", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LevelNameOfCode(scheme(), c.code), c.name);
        EXPECT_DOUBLE_EQ(ScoreOfCode(scheme(), c.code), c.score);
    }
    EXPECT_EQ(OldLevelNameOfCode(oldScheme(), 2), "P2");
    EXPECT_DOUBLE_EQ(OldScoreOfCode(oldScheme(), 2), 2.25);
}

TEST(LevelCodes, NameToScoreIsExactAndTakesTheHighestCode) {
    EXPECT_DOUBLE_EQ(LevelNameToScore(scheme(), "4b"), 20);
    EXPECT_DOUBLE_EQ(LevelNameToScore(scheme(), "4B"), -1);
    EXPECT_DOUBLE_EQ(LevelNameToScore(scheme(), "Q9"), -1);
    EXPECT_DOUBLE_EQ(LevelNameToScore(scheme(), ""), -1);

    const LevelTable shared({{1, "X", 1.0, true}, {2, "X", 2.0, true}, {3, "Y", 3.0, true}});
    EXPECT_DOUBLE_EQ(LevelNameToScore(shared, "X"), 2.0);
}

TEST(LevelCodes, CodesBeyondTheRowCountAndLongNames) {
    // A gap in the codes and a name longer than a level name may be: cut at 10 bytes, never
    // inside a character.
    const LevelTable t({{1, "P1", 1.0, true}, {5, "Ąąąąąą", 5.0, true}});
    EXPECT_EQ(t.levelCount(), 2);
    EXPECT_EQ(LevelNameOfCode(t, 5), "Ąąąąą");
    EXPECT_EQ(LevelNameOfCode(t, 3), "");
    EXPECT_DOUBLE_EQ(ScoreOfCode(t, 5), 5.0);
}

TEST(AxisLabels, LevelTextForScore) {
    const struct {
        const char *axis;
        const char *label;
        double increment;
        const char *text;
    } cases[] = {
        {"NC Levels", "3.5", 0.5, "P3ii"},  // half steps are labelled up to 3.5
        {"NC Levels", "4.5", 0.5, ""},     {"NC Levels", "4", 0.5, "P4"}, {"NC Levels", "0", 1, " "},
        {"NC Levels", "9", 1, "W"},        {"P Levels", "9", 1, "P9"},    {"NC Levels", "10", 2, "1c"},
        {"NC Levels", "4.5", 1, ""},       {"Other", "4", 1, ""},         {"NC Levels", "", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " '" + c.label + "'");
        EXPECT_EQ(LevelTextForScore(scheme(), c.axis, c.label, c.increment), c.text);
    }
}

TEST(LevelTableLoad, ReadsPDataThroughTheEngine) {
    dbf::test::TempDir dir;
    const std::string path = dir.file("PData.dbf");
    test::writeTable(path, "PData.dbf", test::readReferenceCsv("PData.csv"));
    dbf::Cursor pdata;
    pdata.open(path);
    const LevelTable loaded = loadLevelTable(pdata);

    EXPECT_EQ(loaded.levelCount(), scheme().levelCount());
    EXPECT_EQ(loaded.levelNames(), scheme().levelNames());
    EXPECT_EQ(loaded.levelScores(), scheme().levelScores());
    for (LevelType scale : {LevelType::Full, LevelType::Psd, LevelType::NcOnly}) {
        const auto &a = loaded.points(scale);
        const auto &b = scheme().points(scale);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].scoreText, b[i].scoreText);
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_EQ(a[i].code, b[i].code);
        }
    }
    EXPECT_EQ(loaded.points(LevelType::Full).front().scoreText, "1.00");
    EXPECT_EQ(loaded.points(LevelType::Psd).back().name, "P15");
    EXPECT_EQ(loaded.points(LevelType::NcOnly).front().name, "W");
}

}  // namespace
}  // namespace tarlo::core
