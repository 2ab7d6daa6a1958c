// End of Key Stage results over the shipped lookup tables of a started demo tree (2011).

#include <gtest/gtest.h>

#include <map>

#include "export/formats/EoksResults.h"
#include "tests/export/ExportFixture.h"

namespace tarlo::exports::test {
namespace {

class EoksResultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tree_ = new ExportTree(2); }
    static void TearDownTestSuite() {
        delete tree_;
        tree_ = nullptr;
    }

    core::AppContext &ctx() { return tree_->ctx; }
    EoksTables tables(int effectiveYear) {
        if (!source_) source_ = std::make_unique<EoksSource>(readEoksSource(ctx().dmLookup));
        return EoksTables(*source_, effectiveYear, ctx().lookups.Levels);
    }
    // The level code of a level name of the installed scheme.
    int code(const std::string &name) {
        const auto &names = ctx().lookups.Levels.levelNames();
        for (std::size_t i = 1; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << "no level " << name;
        return 0;
    }
    // A pupil's codes by result field, from level names.
    PupilCodes pupil(const std::map<std::string, std::string> &levels) {
        std::map<std::string, int> codes;
        for (const auto &[field, name] : levels) codes[field] = code(name);
        return [codes](const std::string &field) {
            const auto it = codes.find(field);
            return it == codes.end() ? 0 : it->second;
        };
    }

    static ExportTree *tree_;
    std::unique_ptr<EoksSource> source_;
};

ExportTree *EoksResultsTest::tree_ = nullptr;

TEST_F(EoksResultsTest, ShippedComponentsAreFoundByTheirNames) {
    const EoksTables t = tables(2011);
    EXPECT_EQ(t.componentIndex("EnglishSEN"), 21);
    EXPECT_EQ(t.componentIndex("SpeakListen"), 24);
    EXPECT_EQ(t.componentIndex("MathsKS1"), 25);
    EXPECT_EQ(t.ks3AspectIndex("MFL"), 18);
    EXPECT_EQ(t.ks12Aspects().size(), 21u);
    EXPECT_EQ(t.components().size(), 26u);
}

TEST_F(EoksResultsTest, KeyStageCapsFollowTheEffectiveYear) {
    struct Case {
        int year;
        KeyStage stage;
        const char *level;
        const char *text;
        double score;
    } cases[] = {
        {2011, KeyStage::KS1, "5", "4", 19.0},   // from 2011 KS1 stops at 4
        {2011, KeyStage::KS1, "3", "3", 16.0},   // below the cap: its own text and score
        {2010, KeyStage::KS1, "5", "5", 22.0},   // before 2011 the cap is 6
        {2010, KeyStage::KS1, "7", "6", 25.0},
        {2011, KeyStage::KS2, "7", "6", 25.0},   // KS2 above 25 gives 6 in every year
        {2011, KeyStage::KS2, "6", "6", 25.0},
        {2011, KeyStage::KS3, "8", "8", 31.0},   // KS3 has no cap
    };
    for (const Case &c : cases) {
        const EoksTables t = tables(c.year);
        SCOPED_TRACE(std::to_string(c.year) + " " + keyStageText(c.stage) + " " + c.level);
        EXPECT_EQ(t.KeyStageLevelText(c.stage, code(c.level)), c.text);
        EXPECT_DOUBLE_EQ(t.KeyStageScore(c.stage, code(c.level)), c.score);
    }
    EXPECT_EQ(tables(2011).ks1CapText(), "4");
    EXPECT_EQ(tables(2010).ks1CapScore(), 25.0);
    EXPECT_EQ(tables(2011).KeyStageScore(KeyStage::None, code("5")), 0.0);
    EXPECT_EQ(tables(2011).KeyStageLevelText(KeyStage::KS2, 9999), "");
}

TEST_F(EoksResultsTest, Ks1CapReachesTheTeacherAssessment) {
    // Reading is a KS1 extra aspect, science enquiry a standard one.
    const auto p = pupil({{"READING", "5"}, {"SCIENQRY", "7"}});
    const EoksResults now = tables(2011).ComputeEoksResults(2, p);
    EXPECT_EQ(now.TA[0], "4");
    EXPECT_EQ(now.TA[8], "4");
    const EoksResults before = tables(2010).ComputeEoksResults(2, p);
    EXPECT_EQ(before.TA[0], "5");
    EXPECT_EQ(before.TA[8], "6");
}

TEST_F(EoksResultsTest, Ks2PupilWithLowPLevelsInReadingAndWriting) {
    const EoksTables t = tables(2011);
    const int e = t.componentIndex("EnglishSEN");
    struct Case {
        const char *reading, *writing, *english;
    } cases[] = {
        {"P3i", "P3i", "P3i"},   // an exact average
        {"P3i", "P3ii", "P3i"},  // 3.25 lies between P3i and P3ii: the lower
        {"P2i", "P3i", "P2ii"},  // 2.5
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.reading) + "/" + c.writing);
        const EoksResults r = t.ComputeEoksResults(6, pupil({{"READING", c.reading}, {"WRITING", c.writing}}));
        EXPECT_EQ(r.stage, KeyStage::KS2);
        EXPECT_EQ(r.P[0], "");
        EXPECT_EQ(r.P[1], "");
        EXPECT_EQ(r.TA[0], "W");
        EXPECT_EQ(r.TA[1], "W");
        EXPECT_EQ(r.P[e], c.english);
        EXPECT_EQ(r.P[e + 1], "");  // no mathematics levels
        EXPECT_EQ(r.TA[e + 3], "");  // speaking and listening not assessed
        EXPECT_TRUE(r.warnings.empty());
    }
}

TEST_F(EoksResultsTest, PLevelsAreReportedFromP4OrInTheFoundationAspects) {
    const EoksTables t = tables(2011);
    const EoksResults r =
        t.ComputeEoksResults(9, pupil({{"READING", "P5"}, {"NUMBER", "P2i"}, {"ART", "P2i"}, {"PE", "P1ii"}}));
    EXPECT_EQ(r.stage, KeyStage::KS3);
    EXPECT_EQ(r.P[0], "P5");   // P4 and above in a core aspect
    EXPECT_EQ(r.P[4], "");     // below P4 in a core aspect: only through the mathematics result
    EXPECT_EQ(r.P[12], "P2i");  // position 12 on: reported below P4
    EXPECT_EQ(r.P[20], "P1ii");
    EXPECT_EQ(r.TA[12], "W");
    const int e = t.componentIndex("EnglishSEN");
    EXPECT_EQ(r.P[e], "");        // reading has its own P scale result
    EXPECT_EQ(r.P[e + 1], "P2i");  // the mathematics P scale from number
}

TEST_F(EoksResultsTest, Ks1CombinedTeacherAssessments) {
    const EoksTables t = tables(2011);
    const int e = t.componentIndex("EnglishSEN");
    const EoksResults r = t.ComputeEoksResults(
        2, pupil({{"SPEAKING", "2b"}, {"LISTENING", "2a"}, {"NUMBER", "2a"}, {"USING", "2c"}, {"SCIENQRY", "P3i"}}));
    EXPECT_EQ(r.TA[4], "2A");       // KS1 reads the finer KS1 texts in mathematics
    EXPECT_EQ(r.TA[5], "2C");
    EXPECT_EQ(r.TA[2], "2");        // speaking is no KS1 extra aspect
    EXPECT_EQ(r.TA[e + 3], "2");    // speaking and listening: KS1 scores 13 and 13
    EXPECT_EQ(r.TA[e + 4], "2B");   // mathematics: 15 and 13 average 14 on the KS1 extra list
    EXPECT_EQ(r.P[e + 2], "P3i");   // science P scale from the science enquiry P level
    EXPECT_EQ(r.TA[8], "W");
    // A W in speaking or listening makes the combined English teacher assessment W.
    const EoksResults w = t.ComputeEoksResults(2, pupil({{"SPEAKING", "P6"}, {"LISTENING", "2a"}}));
    EXPECT_EQ(w.TA[e + 3], "W");
    EXPECT_EQ(w.P[2], "P6");
    // Only KS1 has the mathematics teacher assessment.
    EXPECT_EQ(t.ComputeEoksResults(6, pupil({{"NUMBER", "3"}})).TA[e + 4], "");
}

TEST_F(EoksResultsTest, PupilWithoutLevelsOrOutsideTheKeyStagesGetsNothing) {
    const EoksTables t = tables(2011);
    const EoksResults none = t.ComputeEoksResults(6, pupil({}));
    EXPECT_EQ(none.P.size(), 26u);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none.warnings.empty());
    const EoksResults year5 = t.ComputeEoksResults(5, pupil({{"READING", "4"}}));
    EXPECT_EQ(year5.stage, KeyStage::None);
    EXPECT_TRUE(year5.empty());
}

TEST_F(EoksResultsTest, MissingEnglishSenRowIsReportedAndTheAspectsStay) {
    EoksSource source = readEoksSource(ctx().dmLookup);
    for (EoksComponent &c : source.components)
        if (c.aspect == "EnglishSEN") c.aspect = "English";
    const EoksTables t(source, 2011, ctx().lookups.Levels);
    const EoksResults r = t.ComputeEoksResults(6, pupil({{"READING", "P3i"}, {"WRITING", "4"}}));
    EXPECT_EQ(r.warnings, std::vector<std::string>{kNoEnglishSenRow});
    EXPECT_EQ(r.TA[0], "W");
    EXPECT_EQ(r.TA[1], "4");
    EXPECT_EQ(r.P[21], "");
}

TEST_F(EoksResultsTest, AverageWithoutQualifyingAspectIsReported) {
    // A code the scheme does not hold scores 0: a W that no average can count.
    const EoksTables t = tables(2011);
    const EoksResults r = t.ComputeEoksResults(6, [](const std::string &field) { return field == "READING" ? 900 : 0; });
    EXPECT_EQ(r.TA[0], "W");
    EXPECT_EQ(r.warnings, std::vector<std::string>{"ScoreCount=0, LowIndex=0"});
    EXPECT_EQ(r.P[21], "");
}

TEST(LevelTextForAverage, ExactBetweenBelowAndAbove) {
    const ScoreList list = {{"4.00", "P4"}, {"5.00", "P5"}, {"9.00", "W"}, {"10.00", "1"}, {"13.00", "2"}};
    struct Case {
        double x;
        const char *text;
    } cases[] = {
        {0, ""},      {5.0, "P5"},   {5.004, "P5"},  // two decimals name the entry
        {4.5, "P4"},  {9.5, "W"},    {12.99, "1"},   // between: the lower entry
        {3.0, ""},    {14.0, "2"},   {40.0, "2"},    // below the first, above the last
        {10.0, "1"},
    };
    for (const Case &c : cases) EXPECT_EQ(LevelTextForAverage(list, c.x), c.text) << c.x;
}

}  // namespace
}  // namespace tarlo::exports::test
