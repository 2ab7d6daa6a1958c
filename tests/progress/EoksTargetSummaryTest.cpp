// The end-of-key-stage summary over a current-year table written for the purpose: who is
// counted, the thresholds, the percentages, and the table's filter afterwards.

#include <gtest/gtest.h>

#include "core/dbf/cursor/Cursor.h"
#include "progress/EoksTargetSummary.h"
#include "progress/TfmEoksTargetSummary.h"
#include "reports/document/ReportLayout.h"
#include "tests/progress/ProgressFixture.h"

namespace tarlo::progress::test {
namespace {

constexpr const char *kLevel3 = "28", *kLevel4 = "32", *kLevel5 = "36";  // scores 16, 19, 22

class EoksTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        using Row = core::test::CsvRow;
        const std::vector<Row> rows = {
            // Year 5: English 19 exactly (a hit), mathematics 16 (a target, no hit).
            {{"YEAR_GRP", "5"},
             {"SELECTED", "T"},
             {"SCHOOL_NUM", "1"},
             {"READ_T2", kLevel4},
             {"WRITE_T2", kLevel4},
             {"NUMBER_T2", kLevel3}},
            {{"YEAR_GRP", "5"}, {"SELECTED", "T"}, {"SCHOOL_NUM", "1"}, {"READ_T2", kLevel3}},
            {{"YEAR_GRP", "5"}, {"SELECTED", "T"}, {"SCHOOL_NUM", "1"}, {"READ_T2", kLevel5}},
            // Not chosen: not selected, another school, another year group.
            {{"YEAR_GRP", "5"}, {"SELECTED", "F"}, {"SCHOOL_NUM", "1"}, {"READ_T2", kLevel5}},
            {{"YEAR_GRP", "5"}, {"SELECTED", "T"}, {"SCHOOL_NUM", "2"}, {"READ_T2", kLevel5}},
            {{"YEAR_GRP", "6"}, {"SELECTED", "T"}, {"SCHOOL_NUM", "1"}, {"READ_T2", kLevel5}},
            // Year 8: English at Level 5, no mathematics target.
            {{"YEAR_GRP", "8"}, {"SELECTED", "T"}, {"SCHOOL_NUM", "1"}, {"READ_T2", kLevel5}},
        };
        core::test::writeTable(dir_.file("2011.dbf"), "2011.dbf", rows);
        year_.open(dir_.file("2011.dbf"));
        year_.setFilter(kScope);
    }
    void TearDown() override { year_.close(); }

    static constexpr const char *kScope = "SELECTED.AND.SCHOOL_NUM=\"1\"";
    dbf::test::TempDir dir_;
    dbf::Cursor year_;
};

TEST_F(EoksTest, CountsTheChosenPupilsOfYears5And8AndPutsTheFilterBack) {
    const EoksCounts c = countEndOfKeyStageTargets(year_, *levels_, *subjects_);
    EXPECT_EQ(c.ks2.cohort, 3);
    EXPECT_EQ(c.ks2.englishTargets, 3);
    EXPECT_EQ(c.ks2.englishHits, 2);
    EXPECT_EQ(c.ks2.mathsTargets, 1);
    EXPECT_EQ(c.ks2.mathsHits, 0);
    EXPECT_EQ(c.ks3.cohort, 1);
    EXPECT_EQ(c.ks3.englishHits, 1);
    EXPECT_EQ(c.ks3.mathsTargets, 0);
    EXPECT_EQ(year_.filter(), kScope);
}

TEST_F(EoksTest, PageShowsTheCountsAndPercentages) {
    EoksReportRequest q;
    q.fullSystemTitle = "Tarlo 2011";
    q.nextYear = "2012";
    q.previousYear = "2010";
    q.counts = countEndOfKeyStageTargets(year_, *levels_, *subjects_);
    q.clock = [] { return reports::FooterTime{2011, 3, 1, 9, 0, 0}; };
    TfmEoksTargetSummary form(std::move(q));
    reports::ReportLayout layout(form.report(), reports::RenderTarget::Preview);
    ASSERT_TRUE(layout.start());
    reports::Page page;
    ASSERT_TRUE(layout.next(page));
    EXPECT_FALSE(layout.next(page));
    const auto value = [&](const char *control) {
        for (const reports::TextRun &t : page.texts)
            if (t.control == control) return t.text;
        return std::string("<none>");
    };
    EXPECT_EQ(value("qrlblKS2Line1"), "Targets for Summer 2012 for End of Key Stage 2: (NC Year 5, Autumn 2010)");
    EXPECT_EQ(value("qrlblKS2Line2Value"), "3");
    EXPECT_EQ(value("qrlblKS2Line5Value"), "66");
    EXPECT_EQ(value("qrlblKS2Line6Value"), "0");
    EXPECT_EQ(value("qrlblKS3Line6Value"), "N/A");
    EXPECT_EQ(value("qrlblKS3Line5"),
              "Percentage of pupils with a target for English targetted to attain NC Level 5 or above");
    EXPECT_TRUE(page.hasText("  - the cohort for End of Key Stage 3 is pupils currently in Year 8"));
}

}  // namespace
}  // namespace tarlo::progress::test
