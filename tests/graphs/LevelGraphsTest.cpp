#include <gtest/gtest.h>

#include "graphs/kinds/GraphOptions.h"
#include "graphs/kinds/PGraphUtils.h"
#include "tests/graphs/GraphTables.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::graphs::test {
namespace {

struct LevelFixture {
    GraphTables tables;
    GraphSettings settings;
    ProgressGraphOptions options;
    LevelGraphs graphs;
    dbf::Cursor averages;

    explicit LevelFixture(int history = 3)
        : tables(2016, history), options(tables.years, tables.targets, settings), graphs(sources(), options, settings) {
    }

    LevelGraphSources sources() {
        LevelGraphSources s{tables.years, tables.targets, tables.levels, tables.subjects, tables.ncYears};
        for (const auto &row : core::test::readReferenceCsv("PSubjects.csv"))
            s.subjectRows.push_back({row.at("SUBJ_NAME"), row.at("SUBJABBREV")});
        for (int i = 0; i < 26; ++i)
            s.aspectBarColours[static_cast<std::size_t>(i)] = 0x101010u * static_cast<Rgb>(i % 8);
        s.yearTable = [this](int slot) { return tables.yearTable(slot); };
        s.fittedPercentiles = &tables.fitted;
        s.averages = &averages;
        s.basisNeedKeyFor = [](const dbf::Cursor &) { return std::string("ANY"); };
        return s;
    }
};

TEST(ExpectedProgress, StartsAtTheFirstSlotInsideThePercentileRange) {
    LevelFixture f;
    f.graphs.yearSeries = chooseYearSeries(f.options, 3);
    ASSERT_EQ(f.graphs.yearSeries.entries.size(), 4u);  // 3, 2, 1 years back and this year
    // Year group 5 now: the slots are year groups 2, 3, 4 and 5. 2.0 lies at percentile 2.3 of
    // year group 2 and is skipped; 5.0 lies at percentile 13 of year group 3 and starts.
    const auto e = f.graphs.expectedProgress("READING", {2.0, 5.0, 6.0, 7.0}, 5);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e[1], 5.0);
    EXPECT_GT(e[2], 5.0);
    EXPECT_GT(e[3], e[2]);
    // Percentiles 2.9 and 97.1 (2.23 - 2.25, 11.68 - 11.71) are skipped; 3.02 and 96.99 start.
    EXPECT_EQ(f.graphs.expectedProgress("READING", {2.23, 5.0, 6.0, 7.0}, 5)[0], 0);
    EXPECT_EQ(f.graphs.expectedProgress("READING", {2.25, 5.0, 6.0, 7.0}, 5)[0], 0);
    EXPECT_EQ(f.graphs.expectedProgress("READING", {11.68, 5.0, 6.0, 7.0}, 5)[0], 0);
    EXPECT_EQ(f.graphs.expectedProgress("READING", {11.71, 5.0, 6.0, 7.0}, 5)[0], 0);
    EXPECT_EQ(f.graphs.expectedProgress("READING", {2.28, 5.0, 6.0, 7.0}, 5)[0], 2.28);
    EXPECT_EQ(f.graphs.expectedProgress("READING", {11.66, 5.0, 6.0, 7.0}, 5)[0], 11.66);
    // Never in the last slot: nothing is expected when only the last slot has a value.
    const auto last = f.graphs.expectedProgress("READING", {0, 0, 0, 7.0}, 5);
    EXPECT_EQ(last, (std::vector<double>{0, 0, 0, 0}));
    // A subject group uses its own rows.
    EXPECT_GT(f.graphs.expectedProgress("LL", {0, 5.0, 0, 0}, 5)[3], 5.0);
}

TEST(ResultsMarks, TextsOnScreenAndInPrint) {
    LevelFixture f;
    f.graphs.AspectHasScore[0] = true;    // score, no average
    f.graphs.AspectHasAverage[1] = true;  // average, no score
    f.graphs.AspectHasScore[2] = f.graphs.AspectHasAverage[2] = true;
    f.graphs.CohortAspectCounts[2] = 7;
    EXPECT_EQ(f.graphs.GetResultsMarkText(0, "Comparison"), "No\rav'ge");
    EXPECT_EQ(f.graphs.GetResultsMarkText(1, "Comparison"), "No\rscore");
    EXPECT_EQ(f.graphs.GetResultsMarkText(2, "Comparison"), "");
    EXPECT_EQ(f.graphs.GetResultsMarkText(3, "Comparison"), "No\rscore\ror\rav'ge");
    EXPECT_EQ(f.graphs.GetResultsMarkText(2, "CohortComparison"), "7");
    EXPECT_EQ(f.graphs.GetResultsMarkText(2, "CohortResults"), "7");
    EXPECT_EQ(f.graphs.GetResultsMarkText(2, "Results"), "");
    f.graphs.printed = true;
    EXPECT_EQ(f.graphs.GetResultsMarkText(0, "Comparison"), "No\raverage");
    EXPECT_EQ(f.graphs.GetResultsMarkText(3, "CohortComparison"), "No\rscore\ror\raverage");
}

TEST(ResultsGraph, ComparisonWithoutAverageRowDrawsZeroBars) {
    LevelFixture f;
    core::test::writeTable(f.tables.dir.file("Averages.dbf"), "Averages.dbf", {});
    f.averages.open(f.tables.dir.file("Averages.dbf"));
    f.averages.setOrder("NEED_YEAR");
    f.tables.addPupil(0, {{"PUPIL_ID", "1"}, {"YEAR_GRP", "4"}, {"READING", "10"}});
    f.tables.showPupil(1);
    ChartSpec c = makeResultsChart();
    f.graphs.DrawAspectResultsGraph(c, true, "Comparison", false);
    ASSERT_EQ(c.at(results::Bars).points.size(), 26u);
    for (const ChartPoint &p : c.at(results::Bars).points) EXPECT_EQ(p.y, 0);
    EXPECT_EQ(markText(c.at(results::Bars), 0), "No\nav'ge");
    EXPECT_EQ(markText(c.at(results::Bars), 1), "No\nscore\nor\nav'ge");
    EXPECT_EQ(c.axis(AxisSide::Left).title, "Number of levels above/below average");
    EXPECT_EQ(c.axis(AxisSide::Left).minimum, -1);
    EXPECT_EQ(c.axis(AxisSide::Left).maximum, 1);
}

TEST(ResultsGraph, ResultsWithTargetsAndLevelAxes) {
    LevelFixture f;
    f.tables.addPupil(0, {{"PUPIL_ID", "1"},
                          {"YEAR_GRP", "4"},
                          {"READING", "24"},
                          {"READ_T1", "26"},
                          {"READ_T2", "28"},
                          {"WRITING", "8"}});
    f.tables.showPupil(1);
    ChartSpec c = makeResultsChart();
    f.graphs.DrawAspectResultsGraph(c, true, "Results", true);
    EXPECT_EQ(c.at(results::Bars).points[0].y, 13);
    EXPECT_EQ(c.at(results::Bars).points[0].label, "Reading");
    EXPECT_FALSE(c.at(results::Bars).marks.visible);
    ASSERT_EQ(c.at(results::Targets1).points.size(), 1u);
    EXPECT_EQ(c.at(results::Targets1).points[0].y, 14);
    EXPECT_EQ(c.at(results::Targets2).points[0].y, 16);
    // Largest value 16 on the left axis: 0..17 in whole steps.
    EXPECT_EQ(c.axis(AxisSide::Left).maximum, 17);
    EXPECT_EQ(c.axis(AxisSide::Left).increment, 1);
    EXPECT_EQ(c.axis(AxisSide::Right).title, "P Levels");
}

TEST(ProgressGraph, SlotsBarsTargetAndExpectedPoints) {
    LevelFixture f(4);
    // Custom: four earlier years, this year and the current-year target over the this-year bar.
    f.options.customGraph = true;
    for (int n = 1; n <= 4; ++n) f.options.minus[static_cast<std::size_t>(n)].active = true;
    f.options.plus1.active = true;
    tarlo::test::ScriptedUserInterface ui;
    EXPECT_TRUE(f.options.confirm(ui));
    f.tables.addPupil(0, {{"PUPIL_ID", "3"}, {"YEAR_GRP", "6"}, {"READING", "20"}, {"READ_T1", "22"}});
    f.tables.addPupil(1, {{"PUPIL_ID", "3"}, {"YEAR_GRP", "5"}, {"READING", "12"}});
    f.tables.addPupil(2, {{"PUPIL_ID", "3"}, {"YEAR_GRP", "4"}, {"READING", "10"}});
    f.tables.addPupil(4, {{"PUPIL_ID", "3"}, {"YEAR_GRP", "2"}, {"READING", "8"}});
    f.tables.showPupil(3);
    ChartSpec c = makeProgressChart(false);
    f.graphs.DrawProgressByAspectGraph(c, true);
    ASSERT_EQ(f.graphs.yearSeries.entries.size(), 5u);
    EXPECT_EQ(f.graphs.yearSeries.targetSlot, 5);
    EXPECT_EQ(c.at(progress::Results1).title, "Summer 2012");
    EXPECT_EQ(c.at(progress::Results1 + 4).title, "Current result");
    EXPECT_EQ(c.at(progress::XLabels).points.size(), 26u);
    // Reading by slot: 4 years back P5, 3 years back no record, then P7, P9 and now "1" (10).
    const double reading[5] = {5, 0, 7, 9, 10};
    for (int s = 0; s < 5; ++s) EXPECT_EQ(c.at(progress::Results1 + s).points[0].y, reading[s]) << s;
    ASSERT_EQ(c.at(progress::Target1).points.size(), 1u);
    const double w = 0.8 / 5;
    EXPECT_NEAR(c.at(progress::Target1).points[0].x, 0 + w * 0.5 * (2 * 5 - 5 - 1), 1e-12);
    EXPECT_EQ(c.at(progress::Target1).points[0].y, 11);
    EXPECT_FALSE(c.at(progress::Progress1).points.empty());
}

TEST(ProgressGraph, SubjectMarksCountPartialGroups) {
    LevelFixture f(0);
    f.tables.addPupil(0, {{"PUPIL_ID", "5"}, {"YEAR_GRP", "3"}, {"READING", "8"}, {"WRITING", "9"}});
    f.tables.showPupil(5);
    ChartSpec c = makeProgressChart(true);
    f.graphs.DrawProgressBySubjectGraph(c, true);
    ASSERT_EQ(f.graphs.yearSeries.entries.size(), 1u);
    const Series &bars = c.at(progress::Results1);
    EXPECT_EQ(bars.points.size(), 18u);
    EXPECT_EQ(bars.points[0].y, 5.5);   // LL: average of P5 and P6
    EXPECT_EQ(markText(bars, 0), "2");  // 2 of the 4 LL aspects
    EXPECT_EQ(markText(bars, 1), "");   // MA: none averaged
}

TEST(ProgressOptions, DefaultsLabelsAndLimits) {
    GraphTables tables(2016, 2);
    GraphSettings settings;
    ProgressGraphOptions o(tables.years, tables.targets, settings);
    EXPECT_TRUE(o.minus[1].active);
    EXPECT_TRUE(o.minus[2].active);
    EXPECT_FALSE(o.minus[3].active);
    EXPECT_FALSE(o.minus[3].visible);
    EXPECT_TRUE(o.thisYear.active);
    EXPECT_FALSE(o.plus1.active);
    EXPECT_EQ(o.tickedCount(), 3);
    EXPECT_EQ(o.minus[1].label, "14/15");
    EXPECT_EQ(o.thisYear.label, "15/16");
    EXPECT_EQ(o.plus2.label, "16/17");
    EXPECT_EQ(o.ProgressYearTitles[0], "Summer 2017 (Target)");
    EXPECT_EQ(o.ProgressYearTitles[2], "Current result");
    EXPECT_EQ(o.ProgressYearTitles[3], "Summer 2015");
    EXPECT_EQ(o.minus[2].colour, colours::Red);
    EXPECT_TRUE(o.progressEnabled);
    EXPECT_TRUE(o.progressChecked);
    EXPECT_TRUE(settings.ScaledAxes);

    tarlo::test::ScriptedUserInterface ui;
    o.customGraph = true;
    for (auto *row : {&o.minus[1], &o.minus[2], &o.thisYear, &o.plus1, &o.plus2}) row->active = false;
    EXPECT_FALSE(o.confirm(ui));
    EXPECT_EQ(ui.lastMessage().text, kNoYearSelectedMessage);
    // Five bars close; a sixth year without the target over this year does not.
    GraphTables six(2016, 6);
    ProgressGraphOptions big(six.years, six.targets, settings);
    big.customGraph = true;
    for (int n = 1; n <= 4; ++n) big.minus[static_cast<std::size_t>(n)].active = true;
    EXPECT_TRUE(big.confirm(ui));  // four years and this year
    big.minus[5].active = true;
    EXPECT_FALSE(big.confirm(ui));
    EXPECT_EQ(ui.lastMessage().text,
              "Progress graphs can display a maximum of five year's data.  Please de-select one or more year");
    big.minus[5].active = false;
    big.plus1.active = true;  // six ticks, the target drawn over this year's bar
    EXPECT_TRUE(big.confirm(ui));
    big.plus2.active = true;
    EXPECT_FALSE(big.confirm(ui));
    big.SetDefaultGraphSettings();
    EXPECT_EQ(big.tickedCount(), 5);
}

TEST(ProgressOptions, NothingToCompareDisablesExpectedProgress) {
    GraphTables tables(2016, 0);
    tables.targets.CurrentTargetsOn = tables.targets.YearAheadTargetsOn = false;
    GraphSettings settings;
    ProgressGraphOptions o(tables.years, tables.targets, settings);
    EXPECT_FALSE(o.progressEnabled);
    EXPECT_FALSE(o.progressChecked);
    EXPECT_FALSE(o.plus1.visible);
    EXPECT_FALSE(o.plus2.visible);
    EXPECT_FALSE(o.minus[1].visible);
    EXPECT_EQ(o.tickedCount(), 1);
    o.ProgressDialogForReport = true;
    o.ProgressDialogShowsDisplay = false;
    EXPECT_TRUE(o.shown().graphAndBack);
    EXPECT_FALSE(o.shown().displayBox);
    o.setDisplayIndex(2);
    EXPECT_EQ(settings.AspectGraphRange, 2);
}

TEST(ResultsOptions, TargetCaptionAndEnabling) {
    GraphTables tables(2016, 0);
    ResultsGraphOptions r(tables.years, tables.targets);
    EXPECT_EQ(r.kind, ResultsGraphOptions::Kind::Scaled);
    EXPECT_EQ(r.showTargetsCaption(), "Display current targets for 2016 and 2017");
    EXPECT_TRUE(r.showTargetsEnabled());
    r.kind = ResultsGraphOptions::Kind::Comparison;
    EXPECT_FALSE(r.showTargetsEnabled());
    tables.targets.YearAheadTargetsOn = false;
    EXPECT_EQ(r.showTargetsCaption(), "Display current targets for 2016");
    tables.targets.CurrentTargetsOn = false;
    tables.targets.YearAheadTargetsOn = true;
    EXPECT_EQ(r.showTargetsCaption(), "Display current targets for 2017");
    tables.targets.YearAheadTargetsOn = false;
    EXPECT_EQ(r.showTargetsCaption(), "Display current targets for 2016 and 2017");
    r.kind = ResultsGraphOptions::Kind::Fixed;
    EXPECT_FALSE(r.showTargetsEnabled());
}

}  // namespace
}  // namespace tarlo::graphs::test
