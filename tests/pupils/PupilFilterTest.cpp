// The filter expressions, the filter combo's items and the basic-data rules each filter gives.

#include <gtest/gtest.h>

#include "core/lookups/LookupListBuilder.h"
#include "pupils/PupilFilter.h"
#include "tests/core/conversions/ReferenceData.h"

namespace tarlo::pupils {
namespace {

// Compares the functions behind the pupil filter with literal results: the filter expression, the
// query text built around it, the combo's items, the condition lists and the read-only rules. The
// expression tests turn key stages and NC years into year groups through a table read from
// reference data, so their expected numbers depend on that data. The other tests use only values
// written here. Where many kinds are checked, a case table is looped over, and a failure shows the
// kind as its number in the enum.
core::NcYearTable ncYears() {
    core::NcYearTable t;
    // A YEAR that is not a number makes stoi throw, so bad reference data fails the test instead
    // of giving a wrong year group.
    for (const auto &row : core::test::readReferenceCsv("NC_YEARS.csv"))
        t.push_back({row.at("NC_YEAR"), std::stoi(row.at("YEAR")), row.at("KEY_STAGE")});
    return t;
}

// One choice and the expression it must give. The index is the position of the first condition in
// its list, or -1 where the filter has no condition.
struct FilterCase {
    PupilFilterKind kind;
    std::string condition1, condition2;
    int index;
    std::string expected;  // after the school part
};

TEST(BuildPupilFilter, GivesEachFilterItsExpression) {
    // The parenthesis opened here stays open; the expected tail of each case closes it.
    const std::string school = "( QKeyVal(\"SCHOOL_NUM\")=\"9991234\"";
    // A key stage range runs from the lowest year of the first stage to the highest of the second,
    // so KS2 to KS3 gives 3 to 9. Class codes are padded with spaces to ten characters: "7B" gets
    // eight, and 7"B gets seven. The premium case takes its field from the index, not the text:
    // index 1 gives PUPPREM2. The spacing is part of the comparison, as in "<=  9" beside "<= 10".
    const std::vector<FilterCase> cases = {
        {PupilFilterKind::AllPupils, "", "", -1, " )"},
        {PupilFilterKind::KeyStageRange, "KS2", "KS3", 0, " .and.(YEAR_GRP >=3).and.(YEAR_GRP <=  9) )"},
        {PupilFilterKind::KeyStageEquals, "KS3", "", 1, ".and.(YEAR_GRP >=7).and.(YEAR_GRP <=  9) )"},
        {PupilFilterKind::NcYearRange, "Y07", "Y10", 1, ".and.(YEAR_GRP >=  7).and.(YEAR_GRP <= 10) )"},
        {PupilFilterKind::NcYearEquals, "Y08", "", 2, ".and.(YEAR_GRP =  8) )"},
        {PupilFilterKind::ClassEquals, "7B", "", 1, ".and.QKeyVal(\"CLASS\")=\"7B        \" )"},
        // A quote in a class cannot end the literal early.
        {PupilFilterKind::ClassEquals, "7\"B", "", 3, ".and.QKeyVal(\"CLASS\")='7\"B       ' )"},
        {PupilFilterKind::LearningDifficulty, "SLD", "", 1, ".and.QKeyVal(\"LEARN_DIFF\")=\"SLD\" )"},
        {PupilFilterKind::OtherNeed, "HI", "", 2, ".and.( ( OTHERNEED1=\"HI\" ).or.( OTHERNEED2=\"HI\" ) ) )"},
        {PupilFilterKind::PupilPremium, "Service child", "", 1, ".and.PUPPREM2 )"},
    };
    const core::NcYearTable years = ncYears();
    for (const FilterCase &c : cases) {
        PupilFilterChoice choice{c.kind, c.condition1, c.condition2, c.index};
        EXPECT_EQ(BuildPupilFilter("9991234", choice, years), school + c.expected) << static_cast<int>(c.kind);
    }
}

// The whole filter, with its own parentheses, is joined to SELECTED by .and., so an .or. inside it
// cannot widen the query.
TEST(BuildPupilFilter, QueryKeepsOnlySelectedPupils) {
    PupilFilterChoice choice{PupilFilterKind::ClassEquals, "7B", "", 0};
    EXPECT_EQ(PupilQueryText(BuildPupilFilter("9991234", choice, ncYears())),
              "SELECTED.and.( QKeyVal(\"SCHOOL_NUM\")=\"9991234\".and.QKeyVal(\"CLASS\")=\"7B        \" )");
    // With an empty filter there is no dangling .and., just the bare field.
    EXPECT_EQ(PupilQueryText(""), "SELECTED");
    // A school number cannot bring an expression of its own either.
    EXPECT_EQ(BuildPupilFilter("1\").or.(.T.", {}, ncYears()), "( QKeyVal(\"SCHOOL_NUM\")='1\").or.(.T.' )");
}

TEST(PupilFilterItems, LeaveOutTheCustomFilterAndNameThePremiumYears) {
    // Captions built for another year: the items name the years they are asked for.
    const std::vector<std::string> captions = core::pupilFilterCaptions("2009", "2010");
    // The last caption carries the years it was built with, which the items below must replace.
    EXPECT_EQ(captions.back(), "Pupils eligible in 2009/2010 for");
    auto items = PupilFilterItems(captions, true, "2010", "2011");
    // Stops the test here if the count is wrong, since the lines below index up to 8.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[1], "Key Stage in the range");
    EXPECT_EQ(items[5], "Class equals");
    EXPECT_EQ(items[8], "Pupils eligible in 2010/2011 for");
    // With the premium flag off the last item goes, and the need categories end the list.
    items = PupilFilterItems(captions, false, "2010", "2011");
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items.back(), "Other categories of need include");
}

// Each list has different contents, so a kind that took its conditions from the wrong list would
// show. The range and equals kinds of a key stage or an NC year share one list, and the filter for
// all pupils offers no conditions.
TEST(FilterConditionItems, ComeFromTheFiltersList) {
    PupilFilterLists lists{{"KS2", "KS3"}, {"Y05", "Y07"}, {"7B"}, {"SLD"}, {"None", "HI"}, {"FSM"}};
    EXPECT_TRUE(FilterConditionItems(PupilFilterKind::AllPupils, lists).empty());
    EXPECT_EQ(FilterConditionItems(PupilFilterKind::KeyStageRange, lists), lists.keyStages);
    EXPECT_EQ(FilterConditionItems(PupilFilterKind::KeyStageEquals, lists), lists.keyStages);
    EXPECT_EQ(FilterConditionItems(PupilFilterKind::NcYearRange, lists), lists.ncYears);
    EXPECT_EQ(FilterConditionItems(PupilFilterKind::NcYearEquals, lists), lists.ncYears);
    EXPECT_EQ(FilterConditionItems(PupilFilterKind::ClassEquals, lists), lists.classes);
    EXPECT_EQ(FilterConditionItems(PupilFilterKind::LearningDifficulty, lists), lists.learningDifficulties);
    EXPECT_EQ(FilterConditionItems(PupilFilterKind::OtherNeed, lists), lists.otherNeeds);
    EXPECT_EQ(FilterConditionItems(PupilFilterKind::PupilPremium, lists), lists.premiumTypes);
}

// Expected locks for one filter under one set of inputs. The premium value is the index of the
// premium type that is locked, or -1 for none.
struct RuleCase {
    PupilFilterKind kind;
    int index;
    FilterRuleInputs inputs;
    bool classReadOnly, yearGroupReadOnly;
    int premium;
};

TEST(FilterRulesFor, LockWhatTheFilterSelectsBy) {
    // Compared with the editable case, the first flag switched off locks both fields, and so does
    // the second switched on. With the second on, the fourth frees the year group but not the
    // class, and the third frees both.
    const FilterRuleInputs edit{true, false, false, false};
    const FilterRuleInputs view{false, false, false, false};
    const FilterRuleInputs sims{true, true, false, false};
    const FilterRuleInputs simsX{true, true, false, true};
    const FilterRuleInputs simsEarlier{true, true, true, false};
    // A field the filter selects by is locked, as changing it could drop the pupil out of the
    // filtered list: key stage and NC year filters lock the year group, a class filter locks the
    // class. A learning difficulty filter locks neither.
    const std::vector<RuleCase> cases = {
        {PupilFilterKind::AllPupils, -1, edit, false, false, -1},
        {PupilFilterKind::AllPupils, -1, view, true, true, -1},
        {PupilFilterKind::KeyStageRange, 0, edit, false, true, -1},
        {PupilFilterKind::NcYearEquals, 0, edit, false, true, -1},
        {PupilFilterKind::ClassEquals, 0, edit, true, false, -1},
        {PupilFilterKind::LearningDifficulty, 0, edit, false, false, -1},
        {PupilFilterKind::AllPupils, -1, sims, true, true, -1},
        {PupilFilterKind::AllPupils, -1, simsX, true, false, -1},
        {PupilFilterKind::AllPupils, -1, simsEarlier, false, false, -1},
        {PupilFilterKind::PupilPremium, 1, edit, false, false, 1},
    };
    for (const RuleCase &c : cases) {
        const FilterRules r = FilterRulesFor(c.kind, c.index, c.inputs);
        const int k = static_cast<int>(c.kind);
        // The rules also carry the filter's own number.
        EXPECT_EQ(r.filter, k);
        EXPECT_EQ(r.classReadOnly, c.classReadOnly) << k;
        EXPECT_EQ(r.yearGroupReadOnly, c.yearGroupReadOnly) << k;
        EXPECT_EQ(r.readOnlyPremium, c.premium) << k;
    }
}

}  // namespace
}  // namespace tarlo::pupils
