// The arithmetic of progress measurement: the normal distribution, percentile bands, expected
// scores, subject-group averages and the progress texts.

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/conversions/Calculate.h"
#include "core/conversions/LookupLoad.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::core {
namespace {

// The table holds 1, 2 and 3 with both signs, because the two tails must add up to 1: 0.84134 and
// 0.15866 for 1 and -1. The values 0.6745 and 1.6449 are the distances at which fitted() places
// the 25/75 and 5/95 lines.
TEST(NormalCdf, MatchesTheNormalDistributionWithinTheStatedError) {
    EXPECT_NEAR(NormalCdf(0), 0.5, 1e-7);
    // Reference values of the standard normal distribution function.
    const struct {
        double z, phi;
    } table[] = {{1, 0.8413447460685429},      {2, 0.9772498680518208},     {3, 0.9986501019683699},
                 {-1, 0.1586552539314571},     {-2, 0.0227501319481792},    {-3, 0.0013498980316301},
                 {0.6745, 0.7500032571363008}, {1.6449, 0.9500047825316537}};
    for (const auto &t : table) {
        SCOPED_TRACE(t.z);
        EXPECT_NEAR(NormalCdf(t.z), t.phi, kNormalCdfMaxError);
    }
}

// A fitted row as the shipped tables make it: lines at mean + z * deviation.
FittedPercentiles fitted(double mean, double sd) {
    return {mean - 1.6449 * sd, mean - 0.6745 * sd, mean, mean + 0.6745 * sd, mean + 1.6449 * sd, mean, sd};
}

TEST(Percentiles, PercentileOfScore) {
    const FittedPercentiles row = fitted(10, 2);
    // Percentiles run from 0 to 100, so the error bound of the distribution function is scaled by
    // 100 as well.
    EXPECT_NEAR(PercentileOfScore(row, 10), 50, 100 * kNormalCdfMaxError);
    // A score of 12 lies (12 - 10) / 2 = 1 deviation above the mean, so its percentile is 100
    // times the distribution function at 1; 8 is the mirror image.
    EXPECT_NEAR(PercentileOfScore(row, 12), 100 * 0.8413447460685429, 1e-5);
    EXPECT_NEAR(PercentileOfScore(row, 8), 100 * 0.1586552539314571, 1e-5);
    // At almost five deviations below the mean the normal curve still gives a tiny positive
    // percentile, but exactly 0 is required here.
    EXPECT_DOUBLE_EQ(PercentileOfScore(row, 0.09), 0);
    EXPECT_DOUBLE_EQ(PercentileOfScore({4, 8, 10, 12, 16, 10, 0}, 12), 0) << "no deviation: no percentile, no NaN";
}

TEST(Percentiles, BandsAndFractions) {
    // Lines 5, 25, 50, 75, 95 at 4, 8, 10, 12, 16; mean 10, deviation 2.
    const FittedPercentiles row{4, 8, 10, 12, 16, 10, 2};
    const struct {
        // Band n starts at the nth line, and the fraction is the score's share of the way to the
        // next line. For 13.5 that is band 4, from 12 to 16, and 1.5 / 4 = 0.375. A score exactly
        // on a line belongs to the band that starts there, with fraction 0.
        double score;
        int band;
        double fraction;
    } cases[] = {
        {10, 3, 0},                                                                                  // on PCT_50
        {8, 2, 0},                                                                                   // on PCT_25
        {9, 2, 0.5},     {11, 3, 0.5}, {12, 4, 0}, {13.5, 4, 0.375}, {7, 1, 0.75}, {6.3, 1, 0.575},  // percentile 3.2
        {6.1, 1, 0.525},  // percentile 2.56, which rounds to 3
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.score);
        const PercentileBand b = LocatePercentileBand(row, c.score);
        EXPECT_EQ(b.band, c.band);
        EXPECT_NEAR(b.fraction, c.fraction, 1e-12);
        // ScoreAtPercentileBand must undo LocatePercentileBand, because ExpectedScore depends on a
        // position in one row giving a score in another.
        EXPECT_NEAR(ScoreAtPercentileBand(row, b), c.score, 1e-12);
    }
    // A default PercentileBand holds no position, and -1 is the answer for it.
    EXPECT_DOUBLE_EQ(ScoreAtPercentileBand(row, {}), -1);
    // Two equal lines leave no place within the band.
    EXPECT_EQ(LocatePercentileBand({8, 8, 10, 12, 16, 10, 2}, 7).band, -1);
}

TEST(Percentiles, UsableRangeIsThreeToNinetySevenAfterRounding) {
    // Scores at the percentiles 2.4, 2.6, 97.4 and 97.6 of a row with mean 20 and deviation 1.
    const FittedPercentiles row = fitted(20, 1);
    // The limits apply to the rounded percentile: 2.4 becomes 2 and is refused, 2.6 becomes 3 and
    // is used. Both used scores lie beyond the outer lines at 18.3551 and 21.6449, so being
    // outside the 5 or 95 line does not by itself rule a score out.
    const struct {
        double z;
        long long percentile;
        bool used;
    } cases[] = {{-1.97737, 2, false}, {-1.94313, 3, true}, {1.94313, 97, true}, {1.97737, 98, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(RoundHalfAway(PercentileOfScore(row, 20 + c.z)), c.percentile);
        const PercentileBand b = LocatePercentileBand(row, 20 + c.z);
        // Band -1 is the mark of an unusable score, and its fraction must then be 0.
        EXPECT_EQ(b.band != -1, c.used);
        if (!c.used) {
            EXPECT_DOUBLE_EQ(b.fraction, 0);
        }
    }
}

// Fitted rows by key, for ExpectedScore without a table.
class FittedRows {
public:
    // Builds the key with the same function as the table lookup, so rows are stored under the
    // exact padded text. Adding the same need, subject and year again replaces the row.
    void add(std::string_view need, std::string_view subject, int yearGroup, FittedPercentiles row) {
        rows_[fittedPercentileKey(need, subject, yearGroup)] = row;
    }
    // The returned function keeps a pointer to this object, so the FittedRows must outlive it and
    // stay in place.
    FittedPercentileLookup lookup() {
        return [this](const std::string &key) -> std::optional<FittedPercentiles> {
            sought_.push_back(key);
            const auto it = rows_.find(key);
            // A missing key gives an empty optional, which ExpectedScore must treat as a missing
            // row.
            return it == rows_.end() ? std::nullopt : std::optional(it->second);
        };
    }
    std::vector<std::string> sought_;

private:
    std::map<std::string, FittedPercentiles> rows_;
};

// ExpectedScore finds the score's band and fraction in the row of the start year and reads the
// same position in the row yearsAhead later. From year 5, a score of 11 is halfway between 10 and
// 12; in year 6 that is halfway between 12 and 14, so 13. In year 7 it would be 32, between 30 and
// 34, which is cut to the top of the scale: 31, or 16 for Psd.
TEST(ExpectedScore, RangeChecksMissingRowsAndCaps) {
    FittedRows rows;
    rows.add("ANY", "READING", 5, {4, 8, 10, 12, 16, 10, 2});
    rows.add("ANY", "READING", 6, {6, 10, 12, 14, 18, 12, 2});
    // Year 7 is far higher: the same position there lies above the top of both scales.
    rows.add("ANY", "READING", 7, {20, 26, 30, 34, 40, 30, 6});
    // Rows the arithmetic cannot divide by count as missing.
    rows.add("ANY", "READING", 8, {6, 10, 12, 14, 18, 12, 0});
    // One pair of equal lines spoils the whole row. A score of 11 from year 5 needs only band 3
    // here, between 12 and 14, and still gets 0.
    rows.add("ANY", "READING", 9, {6, 6, 12, 14, 18, 12, 2});
    const auto lookup = rows.lookup();
    const struct {
        LevelType type;
        int yearGroup, yearsAhead;
        // Two results are no scores: -1 means out of range, 0 means there is no starting score or
        // no usable row. The row check comes before the range check: in year 9 a score of 7 lies
        // 2.5 deviations below the mean, which would be out of range, yet 0 is expected because
        // the row itself is unusable.
        double score, expected;
    } cases[] = {
        {LevelType::Full, 5, 1, 31, -1},   {LevelType::NcOnly, 5, 1, 31, -1},
        {LevelType::Psd, 5, 1, 16, -1},    {LevelType::Psd, 5, 1, 15.99, -1},  // percentile above 97
        {LevelType::Full, 5, 1, 0.1, 0},   {LevelType::Full, 5, 1, 0, 0},
        {LevelType::Full, 5, 1, 11, 13},  // band 3 halfway: halfway on the next row
        {LevelType::Full, 5, 2, 11, 31},  // 32 capped at 31
        {LevelType::NcOnly, 5, 2, 11, 31}, {LevelType::Psd, 5, 2, 11, 16},
        {LevelType::Full, 4, 1, 11, 0},    // no start row
        {LevelType::Full, 6, 2, 11, 0},    // no end row
        {LevelType::Full, 5, 1, 4.5, -1},  // start percentile below 3
        {LevelType::Full, 8, 1, 11, 0},    // start row without deviation
        {LevelType::Full, 5, 4, 11, 0},    // end row with its 5th and 25th lines equal
        {LevelType::Full, 9, 1, 7, 0},     // start row with its 5th and 25th lines equal
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.yearGroup) + "+" + std::to_string(c.yearsAhead) + " " + std::to_string(c.score));
        EXPECT_NEAR(ExpectedScore(lookup, "ANY", "READING", c.type, c.yearGroup, c.yearsAhead, c.score), c.expected,
                    1e-9);
    }
}

TEST(ExpectedScore, SeeksTheFittedTableByNeedSubjectAndYear) {
    // A computed 17.2 on a P-scale subject is capped at 16, read from a real fitted table.
    dbf::test::TempDir dir;
    const std::string path = dir.file("PercentilesFITTED.DBF");
    // The mean is set to the 50 line and the deviation to 2, so year 8 is the row with mean 10
    // used in the tests above.
    auto row = [](const char *year, const char *p5, const char *p25, const char *p50, const char *p75,
                  const char *p95) {
        return test::CsvRow{{"MAIN_NEED", "SLD"}, {"SUBJECT", "PS"}, {"YEAR", year},  {"PCT_5", p5}, {"PCT_25", p25},
                            {"PCT_50", p50},      {"PCT_75", p75},   {"PCT_95", p95}, {"MEAN", p50}, {"STD_DEV", "2"}};
    };
    test::writeTable(path, "PercentilesFITTED.DBF",
                     {row("8", "4", "8", "10", "12", "16"), row("9", "11", "13.2", "15.2", "17.2", "19.2")});
    dbf::Cursor fitted;
    fitted.open(path);
    fitted.setOrder("NEEDSUBJYR");

    // 12 is on PCT_75 of year 8: band 4, fraction 0, so PCT_75 of year 9.
    EXPECT_DOUBLE_EQ(ExpectedScore(fitted, "SLD", "PS", LevelType::Psd, 8, 1, 12), 16);
    // The same position for a Full level keeps 17.2, since that scale is only cut at 31. The cap
    // thus depends on the level type and not on the table row.
    EXPECT_DOUBLE_EQ(ExpectedScore(fitted, "SLD", "PS", LevelType::Full, 8, 1, 12), 17.2);
    EXPECT_DOUBLE_EQ(ExpectedScore(fitted, "SLD", "PS", LevelType::Full, 8, 1, 10), 15.2);
    // No row exists for MLD, and the next line asks for year 10, which the table lacks too. A
    // missing start row and a missing end row both give 0.
    EXPECT_DOUBLE_EQ(ExpectedScore(fitted, "MLD", "PS", LevelType::Full, 8, 1, 10), 0);
    EXPECT_DOUBLE_EQ(ExpectedScore(fitted, "SLD", "PS", LevelType::Full, 9, 1, 15.2), 0);
}

TEST(ExpectedScore, KeyOfTheFittedTable) {
    // Each key is 18 characters long: the need is left aligned in the first 5, then come the
    // subject from the left and the year from the right in the other 13. A seek with other padding
    // would miss the row.
    EXPECT_EQ(fittedPercentileKey("ANY", "READING", 7), "ANY  READING     7");
    EXPECT_EQ(fittedPercentileKey("PMLD", "LL", -1), "PMLD LL         -1");
    EXPECT_EQ(fittedPercentileKey("SPLD", "ATTENTION", 11), "SPLD ATTENTION  11");
}

TEST(ProgressTexts, FormatProgress) {
    // A score of -1 on either side gives OOR, while 0 paired with an ordinary score gives an empty
    // text. The sign is decided after rounding: 3.001 to 3 is -0.001, which must print as 0.00
    // without a minus.
    const struct {
        double start, end;
        const char *text;
    } cases[] = {{2.5, 3.0, "+0.50"}, {3, 3, "0.00"},     {3, 2.5, "-0.50"}, {-1, 3, "OOR"},
                 {3, -1, "OOR"},      {0, 3, ""},         {3, 0, ""},        {0, 0, ""},
                 {-1, -1, "OOR"},     {10, 31, "+21.00"}, {3.001, 3, "0.00"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end));
        EXPECT_EQ(FormatProgress(c.start, c.end), c.text);
    }
}

// Builds the lookup tables once for the whole suite, because writing and loading the reference
// tables is slow work that each test would otherwise repeat. The tests share levels_ and subjects_
// and must only read them; a change in one would show in the others.
class ShippedLookups : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new dbf::test::TempDir;
        test::writeTable(dir_->file("PData.dbf"), "PData.dbf", test::readReferenceCsv("PData.csv"));
        test::writeTable(dir_->file("PAspects.dbf"), "PAspects.dbf", test::readReferenceCsv("PAspects.csv"));
        test::writeTable(dir_->file("PSubjects.dbf"), "PSubjects.dbf", test::readReferenceCsv("PSubjects.csv"));
        // The cursors end with this function, so the two tables must hold all they need once
        // loading returns. The DBF files have to be written before they are opened here.
        dbf::Cursor pdata, aspects, subjects;
        pdata.open(dir_->file("PData.dbf"));
        aspects.open(dir_->file("PAspects.dbf"));
        subjects.open(dir_->file("PSubjects.dbf"));
        levels_ = new LevelTable(loadLevelTable(pdata));
        subjects_ = new SubjectTable(loadSubjects(aspects, subjects));
    }
    static void TearDownTestSuite() {
        delete levels_;
        delete subjects_;
        delete dir_;
    }
    // Pointers let the objects be made in SetUpTestSuite and deleted in TearDownTestSuite, not at
    // program start and exit.
    static inline dbf::test::TempDir *dir_ = nullptr;
    static inline LevelTable *levels_ = nullptr;
    static inline SubjectTable *subjects_ = nullptr;
};

TEST_F(ShippedLookups, CodeProgressText) {
    const LevelTable &l = *levels_;
    // The arguments are level codes, not scores, and the difference is taken between the scores
    // they stand for: codes 3 and 4 are one apart but differ by 0.50.
    EXPECT_EQ(CodeProgressText(l, 3, 4), "+0.50");  // P2i to P2ii
    EXPECT_EQ(CodeProgressText(l, 4, 3), "-0.50");
    EXPECT_EQ(CodeProgressText(l, 21, 20), "0.00");  // 1c and the whole level 1 share a score
    EXPECT_EQ(CodeProgressText(l, 1, 49), "+31.00");
    // Codes 0 and -1 stand for no level and give an empty text. This differs from FormatProgress,
    // where a score of -1 gives OOR.
    EXPECT_EQ(CodeProgressText(l, 0, 4), "");
    EXPECT_EQ(CodeProgressText(l, 4, 0), "");
    EXPECT_EQ(CodeProgressText(l, -1, 4), "");
}

TEST_F(ShippedLookups, AverageAspectScoreOverAGroupsAspects) {
    // Codes of one pupil's record: reading P2ii (2.5), writing P4 (4), speaking none, listening
    // W (9); the _T1 targets 1c (10) on reading only; attention P9 (9).
    const std::map<std::string, int> record = {
        {"READING", 4}, {"WRITING", 7}, {"LISTENING", 19}, {"READ_T1", 21}, {"ATTENTION", 12}};
    // A field the record lacks reads as code 0, which must count as no score and not as a score of
    // zero.
    const auto codeOf = [&](std::string_view field) {
        const auto it = record.find(std::string(field));
        return it == record.end() ? 0 : it->second;
    };
    const struct {
        // The average divides by the aspects that have a score, not by the size of the group: LL
        // has 2.5 + 4 + 9 = 15.5 over 3, as speaking is empty. ALL adds attention for 24.5 over 4.
        // With no scores at all, count, sum and average are all 0, so nothing is divided by zero.
        const char *group;
        AspectValueKind kind;
        int count;
        double sum, average;
    } cases[] = {
        {"LL", AspectValueKind::Result, 3, 15.5, 15.5 / 3}, {"LL", AspectValueKind::CurrentTarget, 1, 10, 10},
        {"LL", AspectValueKind::YearAheadTarget, 0, 0, 0},  {"ALL", AspectValueKind::Result, 4, 24.5, 24.5 / 4},
        {"PS", AspectValueKind::Result, 1, 9, 9},           {"MA", AspectValueKind::Result, 0, 0, 0},
        {"ART", AspectValueKind::Result, 0, 0, 0},  // an aspect, not a group
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.group) + " kind " + std::to_string(static_cast<int>(c.kind)));
        const AspectScoreSum s = AverageAspectScore(*levels_, *subjects_, codeOf, c.kind, c.group);
        EXPECT_EQ(s.count, c.count);
        EXPECT_DOUBLE_EQ(s.sum, c.sum);
        EXPECT_DOUBLE_EQ(s.average, c.average);
    }
}

TEST_F(ShippedLookups, AverageAndNeedsOfAYearTableRecord) {
    // Unset level fields of a real record read as blank numbers: no score.
    const std::string path = dir_->file("2011.dbf");
    test::writeTable(path, "2011.dbf",
                     {{{"PUPIL_ID", "1234"},
                       {"NUMBER", "7"},
                       {"SHAPE", "19"},
                       {"NUMBER_T1", "8"},
                       {"LEARN_DIFF", "SLD"},
                       {"OTHERNEED1", "ASD"},
                       {"OTHERNEED2", "None"}}});
    dbf::Cursor year;
    year.open(path);
    const AspectScoreSum ma = AverageAspectScore(*levels_, *subjects_, year, AspectValueKind::Result, "MA");
    EXPECT_EQ(ma.count, 2);
    // NUMBER has code 7 and SHAPE code 19, with the scores 4 and 9, so the average is 13 / 2.
    EXPECT_DOUBLE_EQ(ma.average, 6.5);  // P4 and W
    // The group name is given in lower case here and must find the same aspects. Only NUMBER_T1 is
    // set, hence one target.
    EXPECT_EQ(AverageAspectScore(*levels_, *subjects_, year, AspectValueKind::CurrentTarget, "ma").count, 1);
    EXPECT_EQ(AverageAspectScore(*levels_, *subjects_, year, AspectValueKind::YearAheadTarget, "MA").count, 0);
    EXPECT_EQ(DescribePupilNeeds(year), "(SLD/ASD)");
}

TEST(ProgressTexts, WithPlusSign) {
    // Works on the finished text: only a positive amount gets a sign, while a negative one and
    // 0.00 come back unchanged.
    EXPECT_EQ(WithPlusSign("0.50"), "+0.50");
    EXPECT_EQ(WithPlusSign("-0.50"), "-0.50");
    EXPECT_EQ(WithPlusSign("0.00"), "0.00");
}

TEST(YearTableComponentName, SlotOfACalendarYear) {
    // The slot is the current year minus the wanted one, from 0 to 16: 2020 and 2004 give the last
    // slot. One year further back, or a year in the future, gives an empty name.
    EXPECT_EQ(YearTableComponentName(2011, 2011), "taMinus0");
    EXPECT_EQ(YearTableComponentName(2011, 2000), "taMinus11");
    EXPECT_EQ(YearTableComponentName(2020, 2004), "taMinus16");
    EXPECT_EQ(YearTableComponentName(2020, 2003), "");
    EXPECT_EQ(YearTableComponentName(2011, 2012), "");
    // The text form must give an empty name for text that is not wholly a number; reading only the
    // leading digits of 20x9 would yield a wrong year.
    EXPECT_EQ(YearTableComponentNameText(2011, "2009"), "taMinus2");
    EXPECT_EQ(YearTableComponentNameText(2011, ""), "");
    EXPECT_EQ(YearTableComponentNameText(2011, "20x9"), "");
}

TEST(DescribePupilNeeds, NeedsInParentheses) {
    const struct {
        // The first need and the two others treat None differently: as an other need it is left
        // out, but as the recorded learning difficulty it is shown. Only an empty first need with
        // no others gives the text for no needs. The needs keep this order and are joined by
        // slashes.
        const char *learnDiff, *other1, *other2, *text;
    } cases[] = {
        {"", "ASD", "None", "(ASD)"},
        {"MLD", "ASD", "None", "(MLD/ASD)"},
        {"SLD", "None", "HI", "(SLD/HI)"},
        {"PMLD", "VI", "HI", "(PMLD/VI/HI)"},
        {"", "None", "None", "(No needs recorded)"},
        {"MLD ", "None", "None", "(MLD)"},   // stored with the field's trailing blanks
        {"None", "None", "None", "(None)"},  // a recorded learning difficulty of None
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.learnDiff) + "|" + c.other1 + "|" + c.other2);
        EXPECT_EQ(DescribePupilNeeds(c.learnDiff, c.other1, c.other2), c.text);
    }
}

}  // namespace
}  // namespace tarlo::core
