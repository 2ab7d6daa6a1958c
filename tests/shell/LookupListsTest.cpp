// The lookup lists built at start-up, read as their readers read them.
#include <gtest/gtest.h>

#include "shell/startup/LookupListBuilder.h"
#include "shell/startup/MainFormStartup.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using core::listValue;
using core::StringList;
using ::tarlo::test::ScriptedUserInterface;

// A started context on a demo tree of one installation type (once per suite: reading only).
struct Started {
    explicit Started(mkdemo::InstallType type = mkdemo::InstallType::School) : tree(type), ctx(tree.app())
    {
        MainFormStartup startup(ctx, ui, tree.startupOptions());
        if (!startup.FormCreate())
            throw std::runtime_error("start-up failed: " + ui.lastMessage().text);
    }
    StartupTree tree;
    core::AppContext ctx;
    ScriptedUserInterface ui;
};

class LookupLists : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = new Started; }
    static void TearDownTestSuite()
    {
        delete started_;
        started_ = nullptr;
    }
    static const core::AppContext &ctx() { return started_->ctx; }
    static Started *started_;
};
Started *LookupLists::started_ = nullptr;

TEST_F(LookupLists, LevelKeysBeginWithTheEmptyCodeAndZero)
{
    for (const StringList *keys : {&ctx().FullLevelKeys, &ctx().PsdLevelKeys, &ctx().NcOnlyLevelKeys}) {
        ASSERT_GE(keys->size(), 3u);
        EXPECT_EQ(core::listIndexOf(*keys, ""), 0);
        EXPECT_EQ(core::listIndexOf(*keys, "0"), 1);
    }
    EXPECT_EQ(ctx().FullLevelKeys.at(2), "1");
    EXPECT_EQ(ctx().FullLevelComboItems.at(0), "P1i\t1");
    EXPECT_EQ(ctx().LevelCount, 49);
    EXPECT_EQ(ctx().LevelNames.size(), 50u);
    EXPECT_EQ(ctx().LevelNames.at(1), "P1i");
    EXPECT_EQ(core::LevelNameOfCode(ctx().Levels, 30), ctx().LevelNames.at(30));
}

TEST_F(LookupLists, ScoreMapsReadByTheScoreWithTwoDecimals)
{
    EXPECT_EQ(listValue(ctx().FullScoreCodeMap, "1.50"), "2");
    EXPECT_EQ(listValue(ctx().FullScoreLevelMap, "1.50"), "P1ii");
    EXPECT_EQ(listValue(ctx().FullScoreLevelMap, "17.00"), "3b");
    EXPECT_EQ(ctx().PsdScoreCodeMap.at(0), "1.00=1");
    // Scores from 32 on have no progression-material entries.
    EXPECT_TRUE(ctx().ProgressionPResults.at(49).empty());
    EXPECT_FALSE(ctx().ProgressionPResults.at(1).empty());
}

TEST_F(LookupLists, FixedVocabularies)
{
    EXPECT_EQ(listValue(ctx().LegacyNeedCodeMap, "DYSL"), "SPLD");
    EXPECT_EQ(listValue(ctx().LegacyNeedCodeMap, "dysl"), "SPLD");
    EXPECT_EQ(listValue(ctx().LegacyNeedCodeMap, "SEMH"), "");
    EXPECT_EQ(listValue(ctx().SenStatusAbbreviations, "N"), "");
    EXPECT_EQ(listValue(ctx().SenStatusAbbreviations, "P"), "SA+");
    EXPECT_EQ(ctx().PupilFilterCaptions.back(), "Pupils eligible in 2010/2011 for");
    EXPECT_EQ(ctx().PupilFilterCaptionsShort.size(), 6u);
    EXPECT_EQ(ctx().ImageExtensions.size(), 23u);
    EXPECT_EQ(ctx().VideoExtensions.size(), 12u);
    EXPECT_EQ(ctx().AudioExtensions.size(), 12u);
    EXPECT_EQ(ctx().MflLanguageCodes.front(), "MFL");
    EXPECT_EQ(ctx().NeedCodes, core::NeedCodesTo2014);
    EXPECT_EQ(ctx().OtherNeedCodes.front(), "None");
}

TEST_F(LookupLists, NcYearMapsUseTheTab)
{
    EXPECT_EQ(listValue(ctx().YearGroupNcYearMap, "7", core::kTab), "Y07");
    EXPECT_EQ(listValue(ctx().YearGroupKeyStageMap, "-2", core::kTab), "KS0");
    EXPECT_EQ(ctx().NcYearComboItems.at(0), "N1\t-2");
    EXPECT_EQ(core::YearGroupToKeyStage(ctx().NcYears, "9"), "KS3");
}

TEST_F(LookupLists, AspectsAndSubjectGroups)
{
    EXPECT_EQ(ctx().AspectResultFields.at(0), "READING");
    EXPECT_EQ(ctx().AspectResultFields.at(25), "ATTENTION");
    EXPECT_EQ(ctx().AspectTargetPrefixes.at(0), "READ");
    EXPECT_EQ(ctx().AspectBarColours.at(0), 0x000080u); // clNavy
    EXPECT_EQ(ctx().AspectLevelTypes.at(23), 1);        // INTERACT is a PSD aspect
    EXPECT_EQ(ctx().AspectLevelTypes.at(7), 2);         // DATA is NC_ONLY
    EXPECT_EQ(ctx().AspectHelpContexts.at(0), "6010");
    EXPECT_EQ(listValue(ctx().SubjectGroupLowIndex, "MA"), "4");
    EXPECT_EQ(listValue(ctx().SubjectGroupHighIndex, "ALL"), "25");
    EXPECT_EQ(listValue(ctx().SubjectGroupByLowIndex, "12"), "FND");
    EXPECT_EQ(core::SubjectCodeToName(ctx().Subjects, "LL"), "Language and Literacy");
    EXPECT_EQ(ctx().CtfImportFields.size(), 22u);
}

TEST_F(LookupLists, ExternalSourcesAndCrossReferences)
{
    EXPECT_EQ(ctx().PivatsNcLevelMap.at(0), "=");
    EXPECT_EQ(ctx().PivatsNcLevelMap.at(1), "0=0");
    EXPECT_EQ(listValue(ctx().PivatsNcLevelMap, ""), "");
    EXPECT_EQ(listValue(ctx().PivatsNcLevelMap, "0"), "0");
    EXPECT_EQ(listValue(ctx().PivatsNcLevelMap, "1.50"), "2");
    EXPECT_EQ(ctx().Pivats5OutcomeMap.at(0), "=0");
    EXPECT_EQ(listValue(ctx().BSquaredScoreMap, "2"), "1.50");
    EXPECT_EQ(ctx().Pivats4SourceFields.at(0), "READING");
    EXPECT_EQ(std::count(ctx().Pivats4SourceFields.begin(), ctx().Pivats4SourceFields.end(), "DATA"), 0);
    EXPECT_TRUE(ctx().Pivats5SourceFields.empty());
}

TEST_F(LookupLists, LanguagesGiveOneEntryPerRunOfAMainCode)
{
    EXPECT_EQ(listValue(ctx().LanguageCodeMap, "AKAF"), "AKA");
    EXPECT_EQ(std::count_if(ctx().LanguageNames.begin(), ctx().LanguageNames.end(),
                            [](const std::string &e) { return e.starts_with("AKA="); }),
              1);
    EXPECT_EQ(listValue(ctx().EthnicityCategories, "WBRI"), "White - British");
    EXPECT_EQ(ctx().EthnicityCodeMap.size() > ctx().EthnicityCategories.size(), true);
}

TEST(LookupListBuilder, RunsAreConsecutiveRows)
{
    StartupTree tree;
    // Two rows of one main code apart from each other make two entries.
    const std::string languages = tree.data("Data/LKP/LanguageCodes.dbf");
    setFields(languages, {{"FULL_CODE", text("ZZZ1")}, {"MAIN_CODE", text("ZZZ")}, {"DESCRIPTOR", text("Zed")}}, 1);
    setFields(languages, {{"FULL_CODE", text("ZZZ2")}, {"MAIN_CODE", text("ZZZ")}, {"DESCRIPTOR", text("Zed")}}, 3);
    core::AppContext ctx(tree.app());
    ScriptedUserInterface ui;
    MainFormStartup startup(ctx, ui, tree.startupOptions());
    ASSERT_TRUE(startup.FormCreate());
    EXPECT_EQ(std::count(ctx.LanguageNames.begin(), ctx.LanguageNames.end(), "ZZZ=Zed"), 2);
}

TEST(LookupListBuilder, AScoreOfTwelveAndAHalfReadsTwelvePointFiveZero)
{
    StartupTree tree;
    setFields(tree.data("Data/LKP/PData.dbf"), {{"PSCORE", number(12.5)}, {"FULL", logical(true)}}, 17);
    core::AppContext ctx(tree.app());
    ScriptedUserInterface ui;
    MainFormStartup startup(ctx, ui, tree.startupOptions());
    ASSERT_TRUE(startup.FormCreate());
    EXPECT_NE(std::find(ctx.FullScoreCodeMap.begin(), ctx.FullScoreCodeMap.end(), "12.50=17"),
              ctx.FullScoreCodeMap.end());
    EXPECT_EQ(listValue(ctx.FullScoreCodeMap, "12.50"), "17");
    EXPECT_EQ(listValue(ctx.FullScoreLevelMap, "12.50"), "P14");
}

TEST(LookupListBuilder, ColoursByNameOrStoredNumber)
{
    EXPECT_EQ(colourOf("clNavy"), 0x000080u);
    EXPECT_EQ(colourOf("clMoneyGreen"), 0xC0DCC0u);
    EXPECT_EQ(colourOf("255"), 0xFF0000u);       // stored as 0x00BBGGRR: red
    EXPECT_EQ(colourOf("$00FF0000"), 0x0000FFu); // blue
    EXPECT_EQ(colourOf("clNoSuchColour"), 0u);
}

} // namespace
} // namespace tarlo::shell::test
