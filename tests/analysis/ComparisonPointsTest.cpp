// The year lists of the analysis windows: texts, offsets and year tables of every item, with
// either kind of target switched off.

#include <gtest/gtest.h>

#include "analysis/ComparisonPoints.h"
#include "core/GlobalVariables.h"

namespace tarlo::analysis::test {
namespace {

std::string describe(const std::vector<YearChoice> &items) {
    std::string s;
    for (const YearChoice &c : items)
        s += c.text + " " + std::to_string(c.offset) + " taMinus" + std::to_string(c.slot) + "\n";
    return s;
}

TEST(YearChoiceList, ResultsOldestFirstThenTheTargetsInForce) {
    core::YearGlobals years;
    years.EffectiveYear = years.SystemYear = 2011;
    years.HistoryYearCount = 2;
    struct Case {
        bool current, yearAhead;
        const char *targets;
    };
    const Case cases[] = {
        {true, true, "Summer 2011 (Target) 1 taMinus0\nSummer 2012 (Target) 2 taMinus0\n"},
        {false, true, "Summer 2012 (Target) 2 taMinus0\n"},
        {true, false, "Summer 2011 (Target) 1 taMinus0\n"},
        {false, false, ""},
    };
    for (const Case &c : cases) {
        core::TargetFlags targets;
        targets.CurrentTargetsOn = c.current;
        targets.YearAheadTargetsOn = c.yearAhead;
        EXPECT_EQ(describe(YearChoiceList(years, targets)),
                  std::string("Summer 2009 (Result) -2 taMinus2\nSummer 2010 (Result) -1 taMinus1\n"
                              "Current 2011 (Result) 0 taMinus0\n") +
                      c.targets);
    }
    const ComparisonPoint p = comparisonPointOf({"Summer 2009 (Result)", -2, 2});
    EXPECT_EQ(p.yearGroup(6), 4);
    EXPECT_EQ(comparisonPointOf({"Summer 2011 (Target)", 1, 0}).yearGroup(6), 6);
    EXPECT_EQ(comparisonPointOf({"Summer 2012 (Target)", 2, 0}).yearGroup(6), 7);
}

// The current result is "Current" only in the installed year; running as an earlier year it is
// that year's summer result, like the other history items.
TEST(YearChoiceList, CurrentResultOfAnEarlierYear) {
    struct Case {
        int effective, system;
        const char *item;
    } cases[] = {
        {2011, 2011, "Current 2011 (Result)"},
        {2011, 2012, "Summer 2011 (Result)"},
    };
    for (const Case &c : cases) {
        core::YearGlobals years;
        years.EffectiveYear = c.effective;
        years.SystemYear = c.system;
        years.HistoryYearCount = 1;
        const std::vector<YearChoice> items = YearChoiceList(years, core::TargetFlags{});
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1].text, c.item);
        EXPECT_EQ(items[1].offset, 0);
        EXPECT_EQ(comparisonPointOf(items[1]).label, c.item);
    }
}

}  // namespace
}  // namespace tarlo::analysis::test
