// The lookup lists built at start-up, read as their readers read them.
#include <gtest/gtest.h>

#include "core/lookups/LookupListBuilder.h"
#include "shell/startup/MainFormStartup.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using core::listValue;
using core::StringList;
using ::tarlo::test::ScriptedUserInterface;

// A started context on a demo tree of one installation type (once per suite: reading only).
struct Started {
    // Runs the real start-up on a demo tree and compares the lookup lists it leaves in the context
    // with known entries. The LookupLists tests share one started context, so they must only read
    // it; the LookupListBuilder tests that change table rows use a tree of their own and do so
    // before FormCreate, which fills the lists. Most lookups go through listValue, which takes a
    // key and gives the text after the separator. Started throws when start-up is refused, since a
    // constructor cannot use ASSERT_TRUE.
    explicit Started(mkdemo::InstallType type = mkdemo::InstallType::School) : tree(type), ctx(tree.app()) {
        MainFormStartup startup(ctx, ui, tree.startupOptions());
        if (!startup.FormCreate()) throw std::runtime_error("start-up failed: " + ui.lastMessage().text);
    }
    // Stands before ctx because ctx is initialised from tree.app().
    StartupTree tree;
    core::AppContext ctx;
    ScriptedUserInterface ui;
};

class LookupLists : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = new Started; }
    // Deleting the shared context here also ends its demo tree, after the last test of the suite
    // has read it.
    static void TearDownTestSuite() {
        delete started_;
        started_ = nullptr;
    }
    // Const, so that no test can alter the lists the others read.
    static const core::AppContext &ctx() { return started_->ctx; }
    static Started *started_;
};
Started *LookupLists::started_ = nullptr;

TEST_F(LookupLists, LevelKeysBeginWithTheEmptyCodeAndZero) {
    for (const StringList *keys :
         {&ctx().lookups.FullLevelKeys, &ctx().lookups.PsdLevelKeys, &ctx().lookups.NcOnlyLevelKeys}) {
        ASSERT_GE(keys->size(), 3u);
        // The empty code and "0" take positions 0 and 1 in all three lists, so the real level
        // codes begin at position 2.
        EXPECT_EQ(core::listIndexOf(*keys, ""), 0);
        EXPECT_EQ(core::listIndexOf(*keys, "0"), 1);
    }
    EXPECT_EQ(ctx().lookups.FullLevelKeys.at(2), "1");
    EXPECT_EQ(ctx().lookups.FullLevelComboItems.at(0), "P1i\t1");
    EXPECT_EQ(ctx().lookups.LevelCount, 49);
    // One more name than there are levels: slot 0 is kept for no level, so that a code is its own
    // index. Code 1 is "P1i" at index 1, and code 30 is found at index 30.
    EXPECT_EQ(ctx().lookups.LevelNames.size(), 50u);
    EXPECT_EQ(ctx().lookups.LevelNames.at(1), "P1i");
    EXPECT_EQ(core::LevelNameOfCode(ctx().lookups.Levels, 30), ctx().lookups.LevelNames.at(30));
}

TEST_F(LookupLists, ScoreMapsReadByTheScoreWithTwoDecimals) {
    // Keys are compared as text, so a score must be written with two decimals. "1.50" gives code
    // "2" in one map and that level's name, "P1ii", in the other.
    EXPECT_EQ(listValue(ctx().lookups.FullScoreCodeMap, "1.50"), "2");
    EXPECT_EQ(listValue(ctx().lookups.FullScoreLevelMap, "1.50"), "P1ii");
    EXPECT_EQ(listValue(ctx().lookups.FullScoreLevelMap, "17.00"), "3b");
    EXPECT_EQ(ctx().lookups.PsdScoreCodeMap.at(0), "1.00=1");
    // Scores from 32 on have no progression-material entries.
    EXPECT_TRUE(ctx().lookups.ProgressionPResults.at(49).empty());
    EXPECT_FALSE(ctx().lookups.ProgressionPResults.at(1).empty());
}

TEST_F(LookupLists, FixedVocabularies) {
    EXPECT_EQ(listValue(ctx().lookups.LegacyNeedCodeMap, "DYSL"), "SPLD");
    // Keys match whatever their case. A key without an entry, such as "SEMH" below, gives an empty
    // string and no error.
    EXPECT_EQ(listValue(ctx().lookups.LegacyNeedCodeMap, "dysl"), "SPLD");
    EXPECT_EQ(listValue(ctx().lookups.LegacyNeedCodeMap, "SEMH"), "");
    EXPECT_EQ(listValue(ctx().lookups.SenStatusAbbreviations, "N"), "");
    EXPECT_EQ(listValue(ctx().lookups.SenStatusAbbreviations, "P"), "SA+");
    EXPECT_EQ(ctx().lookups.PupilFilterCaptions.back(), "Pupils eligible in 2010/2011 for");
    EXPECT_EQ(ctx().lookups.PupilFilterCaptionsShort.size(), 6u);
    // These counts pin the built-in lists, so adding or removing an extension means changing the
    // number here too.
    EXPECT_EQ(ctx().lookups.ImageExtensions.size(), 23u);
    EXPECT_EQ(ctx().lookups.VideoExtensions.size(), 12u);
    EXPECT_EQ(ctx().lookups.AudioExtensions.size(), 12u);
    EXPECT_EQ(ctx().lookups.MflLanguageCodes.front(), "MFL");
    EXPECT_EQ(ctx().lookups.NeedCodes, core::NeedCodesTo2014);
    EXPECT_EQ(ctx().aspects.OtherNeedCodes.front(), "None");
}

TEST_F(LookupLists, NcYearMapsUseTheTab) {
    // These entries are split by a tab and not by "=", so the separator has to be passed. The maps
    // put the year group first ("7", tab, "Y07"), while the combo items put the shown text first
    // ("N1", tab, "-2").
    EXPECT_EQ(listValue(ctx().lookups.YearGroupNcYearMap, "7", core::kTab), "Y07");
    EXPECT_EQ(listValue(ctx().lookups.YearGroupKeyStageMap, "-2", core::kTab), "KS0");
    EXPECT_EQ(ctx().lookups.NcYearComboItems.at(0), "N1\t-2");
    EXPECT_EQ(core::YearGroupToKeyStage(ctx().lookups.NcYears, "9"), "KS3");
}

TEST_F(LookupLists, AspectsAndSubjectGroups) {
    // The aspect lists run in parallel: index 0 is READING here, READ among the target prefixes,
    // and has its own colour and help context. Reordering one list alone would pair an aspect with
    // another's data.
    EXPECT_EQ(ctx().aspects.AspectResultFields.at(0), "READING");
    EXPECT_EQ(ctx().aspects.AspectResultFields.at(25), "ATTENTION");
    EXPECT_EQ(ctx().aspects.AspectTargetPrefixes.at(0), "READ");
    EXPECT_EQ(ctx().lookups.AspectBarColours.at(0), 0x000080u);  // clNavy
    EXPECT_EQ(ctx().lookups.AspectLevelTypes.at(23), 1);         // INTERACT is a PSD aspect
    EXPECT_EQ(ctx().lookups.AspectLevelTypes.at(7), 2);          // DATA is NC_ONLY
    EXPECT_EQ(ctx().lookups.AspectHelpContexts.at(0), "6010");
    // The group limits are indexes into the aspect lists, kept as text: "ALL" ends at 25, the
    // index of ATTENTION. The third map goes the other way, from a low index to its group.
    EXPECT_EQ(listValue(ctx().lookups.SubjectGroupLowIndex, "MA"), "4");
    EXPECT_EQ(listValue(ctx().lookups.SubjectGroupHighIndex, "ALL"), "25");
    EXPECT_EQ(listValue(ctx().lookups.SubjectGroupByLowIndex, "12"), "FND");
    EXPECT_EQ(core::SubjectCodeToName(ctx().lookups.Subjects, "LL"), "Language and Literacy");
    EXPECT_EQ(ctx().lookups.CtfImportFields.size(), 22u);
}

TEST_F(LookupLists, ExternalSourcesAndCrossReferences) {
    // The empty key has an entry of its own with an empty value. In the PIVATS 5 map below, the
    // empty key gives "0" instead.
    EXPECT_EQ(ctx().lookups.PivatsNcLevelMap.at(0), "=");
    EXPECT_EQ(ctx().lookups.PivatsNcLevelMap.at(1), "0=0");
    EXPECT_EQ(listValue(ctx().lookups.PivatsNcLevelMap, ""), "");
    EXPECT_EQ(listValue(ctx().lookups.PivatsNcLevelMap, "0"), "0");
    EXPECT_EQ(listValue(ctx().lookups.PivatsNcLevelMap, "1.50"), "2");
    EXPECT_EQ(ctx().lookups.Pivats5OutcomeMap.at(0), "=0");
    // Runs from code to score, the reverse of the map above: there "1.50" gives "2", here "2"
    // gives "1.50".
    EXPECT_EQ(listValue(ctx().lookups.BSquaredScoreMap, "2"), "1.50");
    EXPECT_EQ(ctx().lookups.Pivats4SourceFields.at(0), "READING");
    EXPECT_EQ(std::count(ctx().lookups.Pivats4SourceFields.begin(), ctx().lookups.Pivats4SourceFields.end(), "DATA"),
              0);
    EXPECT_TRUE(ctx().lookups.Pivats5SourceFields.empty());
}

TEST_F(LookupLists, LanguagesGiveOneEntryPerRunOfAMainCode) {
    EXPECT_EQ(listValue(ctx().lookups.LanguageCodeMap, "AKAF"), "AKA");
    // The "=" belongs to the prefix, so a longer code that begins with AKA is not counted.
    EXPECT_EQ(std::count_if(ctx().lookups.LanguageNames.begin(), ctx().lookups.LanguageNames.end(),
                            [](const std::string &e) { return e.starts_with("AKA="); }),
              1);
    EXPECT_EQ(listValue(ctx().lookups.EthnicityCategories, "WBRI"), "White - British");
    EXPECT_EQ(ctx().lookups.EthnicityCodeMap.size() > ctx().lookups.EthnicityCategories.size(), true);
}

TEST(LookupListBuilder, RunsAreConsecutiveRows) {
    StartupTree tree;
    // Two rows of one main code apart from each other make two entries.
    const std::string languages = tree.data("Data/LKP/LanguageCodes.dbf");
    setFields(languages, {{"FULL_CODE", text("ZZZ1")}, {"MAIN_CODE", text("ZZZ")}, {"DESCRIPTOR", text("Zed")}}, 1);
    // Row 2 keeps its own main code and so ends the first run of ZZZ. Both rows give the same
    // entry, which a list without duplicates would hold once, not twice.
    setFields(languages, {{"FULL_CODE", text("ZZZ2")}, {"MAIN_CODE", text("ZZZ")}, {"DESCRIPTOR", text("Zed")}}, 3);
    core::AppContext ctx(tree.app());
    ScriptedUserInterface ui;
    MainFormStartup startup(ctx, ui, tree.startupOptions());
    ASSERT_TRUE(startup.FormCreate());
    EXPECT_EQ(std::count(ctx.lookups.LanguageNames.begin(), ctx.lookups.LanguageNames.end(), "ZZZ=Zed"), 2);
}

TEST(LookupListBuilder, AScoreOfTwelveAndAHalfReadsTwelvePointFiveZero) {
    StartupTree tree;
    // FULL is set so that the row enters the full-scale maps. Its score of 12.5 becomes the key
    // "12.50", with 17 as the code.
    setFields(tree.data("Data/LKP/PData.dbf"), {{"PSCORE", number(12.5)}, {"FULL", logical(true)}}, 17);
    core::AppContext ctx(tree.app());
    ScriptedUserInterface ui;
    MainFormStartup startup(ctx, ui, tree.startupOptions());
    ASSERT_TRUE(startup.FormCreate());
    EXPECT_NE(std::find(ctx.lookups.FullScoreCodeMap.begin(), ctx.lookups.FullScoreCodeMap.end(), "12.50=17"),
              ctx.lookups.FullScoreCodeMap.end());
    EXPECT_EQ(listValue(ctx.lookups.FullScoreCodeMap, "12.50"), "17");
    EXPECT_EQ(listValue(ctx.lookups.FullScoreLevelMap, "12.50"), "P14");
}

TEST(LookupListBuilder, ColoursByNameOrStoredNumber) {
    // Results are 0xRRGGBB, the reverse of the stored byte order. "255" is 0x0000FF as stored,
    // with red in the low byte, and comes back as 0xFF0000; a leading "$" marks hexadecimal. An
    // unknown name gives 0, the same value as black.
    EXPECT_EQ(core::colourOf("clNavy"), 0x000080u);
    EXPECT_EQ(core::colourOf("clMoneyGreen"), 0xC0DCC0u);
    EXPECT_EQ(core::colourOf("255"), 0xFF0000u);        // stored as 0x00BBGGRR: red
    EXPECT_EQ(core::colourOf("$00FF0000"), 0x0000FFu);  // blue
    EXPECT_EQ(core::colourOf("clNoSuchColour"), 0u);
}

}  // namespace
}  // namespace tarlo::shell::test
