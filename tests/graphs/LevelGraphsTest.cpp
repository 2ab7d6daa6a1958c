/*
 * Draws pupil level charts from small tables as plain chart data, then compares bars, marks, axes
 * and titles with hand-worked values, and checks the rules of the option dialogs. A drawing test
 * adds a pupil's rows by year slot (0 is this year, 1 last year), makes that pupil current with
 * showPupil, then asks LevelGraphs for a chart. LevelGraphs reads the fixture's tables, options
 * and settings, so a change to any of them belongs before the draw. Bar geometry and cohort charts
 * skip the tables and feed the chart builders directly.
 */
#include <gtest/gtest.h>

#include "graphs/kinds/GraphOptions.h"
#include "graphs/kinds/PGraphUtils.h"
#include "graphs/model/ChartGeometry.h"
#include "tests/graphs/GraphTables.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::graphs::test {
namespace {

// Member order matters here, since members are built in the order they are declared: options needs
// tables and settings, and graphs needs all three. The averages cursor comes after graphs, so
// sources() may take its address during construction but must not read it. Keep a fixture where it
// was built, because the year table callback holds its this pointer.
struct LevelFixture {
    GraphTables tables;
    GraphSettings settings;
    ProgressGraphOptions options;
    LevelGraphs graphs;
    dbf::Cursor averages;

    // The history is the number of earlier years the tables hold before 2016, so 3 reaches back to
    // 2013 and 0 leaves this year alone.
    explicit LevelFixture(int history = 3)
        : tables(2016, history), options(tables.years, tables.targets, settings), graphs(sources(), options, settings) {
    }

    // Runs once while the fixture is being built and again whenever a test wants a second
    // LevelGraphs over the same tables.
    LevelGraphSources sources() {
        LevelGraphSources s{tables.years, tables.targets, tables.levels, tables.subjects, tables.ncYears};
        for (const auto &row : core::test::readReferenceCsv("PSubjects.csv"))
            s.subjectRows.push_back({row.at("SUBJ_NAME"), row.at("SUBJABBREV")});
        // Gives the 26 aspects greys that repeat every eight: aspect 0 is black, aspect 7 is
        // 0x707070 and aspect 8 is black again.
        for (int i = 0; i < 26; ++i)
            s.aspectBarColours[static_cast<std::size_t>(i)] = 0x101010u * static_cast<Rgb>(i % 8);
        s.yearTable = [this](int slot) { return tables.yearTable(slot); };
        s.fittedPercentiles = &tables.fitted;
        // The cursor is still closed at this point. A test that draws a comparison opens it first,
        // while one that draws only results can leave it closed.
        s.averages = &averages;
        // Every pupil gets the need "ANY", the same key as the row writeAverages stores. With
        // another key here the comparison tests would find no average.
        s.basisNeedKeyFor = [](const dbf::Cursor &) { return std::string("ANY"); };
        return s;
    }
};

// Expected progress is worked out slot by slot: slots before the start hold 0, the starting slot
// holds the pupil's own value, and later slots hold what is expected to follow from it.
TEST(ExpectedProgress, StartsAtTheFirstSlotInsideThePercentileRange) {
    LevelFixture f;
    const YearSeriesTable yearSlots = chooseYearSeries(f.options, 3);
    ASSERT_EQ(yearSlots.entries.size(), 4u);  // 3, 2, 1 years back and this year
    // Fixes year group 5 and the need for all calls, so that only the subject and the values vary.
    // The need is passed padded with spaces to five characters.
    auto expected = [&](const char *subject, std::vector<double> values) {
        return f.graphs.expectedProgress(subject, values, 5, yearSlots, "ANY  ");
    };
    // Year group 5 now: the slots are year groups 2, 3, 4 and 5. 2.0 lies at percentile 2.3 of
    // year group 2 and is skipped; 5.0 lies at percentile 13 of year group 3 and starts.
    const auto e = expected("READING", {2.0, 5.0, 6.0, 7.0});
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e[1], 5.0);
    // Later slots are compared by order and not by value, since the amounts come from the fitted
    // percentiles; the test only asks that expectation keeps rising.
    EXPECT_GT(e[2], 5.0);
    EXPECT_GT(e[3], e[2]);
    // Percentiles 2.9 and 97.1 (2.23 - 2.25, 11.68 - 11.71) are skipped; 3.02 and 96.99 start.
    EXPECT_EQ(expected("READING", {2.23, 5.0, 6.0, 7.0})[0], 0);
    EXPECT_EQ(expected("READING", {2.25, 5.0, 6.0, 7.0})[0], 0);
    EXPECT_EQ(expected("READING", {11.68, 5.0, 6.0, 7.0})[0], 0);
    EXPECT_EQ(expected("READING", {11.71, 5.0, 6.0, 7.0})[0], 0);
    // With the refused values above, this pins both ends of the range for year group 2: the lower
    // limit falls between 2.25 and 2.28, the upper between 11.66 and 11.68. Each list has 5.0
    // next, so a 0 in front means the first slot was passed over.
    EXPECT_EQ(expected("READING", {2.28, 5.0, 6.0, 7.0})[0], 2.28);
    EXPECT_EQ(expected("READING", {11.66, 5.0, 6.0, 7.0})[0], 11.66);
    // Never in the last slot: nothing is expected when only the last slot has a value.
    EXPECT_EQ(expected("READING", {0, 0, 0, 7.0}), (std::vector<double>{0, 0, 0, 0}));
    // A subject group uses its own rows.
    EXPECT_GT(expected("LL", {0, 5.0, 0, 0})[3], 5.0);
}

// Line breaks are carriage returns at this stage; markText turns them into newlines when a chart's
// mark is read, which is why the chart tests below expect "\n".
TEST(ResultsMarks, TextsOnScreenAndInPrint) {
    struct Case {
        bool hasScore, hasAverage;
        int count;
        const char *mode;
        bool printed;
        const char *text;
    };
    // On screen a cohort mode shows its count, even a count of 0, and plain results show nothing.
    // A comparison names what is missing, shortened on screen and written out in print. The last
    // row has a count of 3 but is printed with neither value, and there the words win over the
    // count.
    const Case cases[] = {
        {true, false, 0, "Comparison", false, "No\rav'ge"},
        {false, true, 0, "Comparison", false, "No\rscore"},
        {true, true, 0, "Comparison", false, ""},
        {false, false, 0, "Comparison", false, "No\rscore\ror\rav'ge"},
        {true, true, 7, "CohortComparison", false, "7"},
        {true, true, 7, "CohortResults", false, "7"},
        {false, false, 0, "CohortResults", false, "0"},
        {true, true, 7, "Results", false, ""},
        {true, false, 0, "Comparison", true, "No\raverage"},
        {false, false, 3, "CohortComparison", true, "No\rscore\ror\raverage"},
    };
    for (const Case &c : cases) {
        AspectResult a;
        a.hasScore = c.hasScore;
        a.hasAverage = c.hasAverage;
        a.cohortCount = c.count;
        // The inputs are streamed into the failure message because the loop would otherwise not
        // say which case broke.
        EXPECT_EQ(GetResultsMarkText(a, c.mode, c.printed), c.text) << c.mode << " " << c.hasScore << c.hasAverage;
    }
}

// Averages.dbf with one row for need "ANY" and year group 4: Reading 11.5, Writing 0 (none).
void writeAverages(LevelFixture &f) {
    // The file has to exist before the cursor opens it, and the order can be set only on an open
    // cursor, so these three steps keep their sequence. Speaking gets an average too, which lets a
    // test show an average without a score.
    core::test::writeTable(f.tables.dir.file("Averages.dbf"), "Averages.dbf",
                           {{{"MAIN_NEED", "ANY"}, {"YEAR", "4"}, {"READING", "11.5"}, {"SPEAKING", "9"}}});
    f.averages.open(f.tables.dir.file("Averages.dbf"));
    f.averages.setOrder("NEED_YEAR");
}

TEST(ResultsGraph, ComparisonWithoutAverageRowDrawsZeroBars) {
    LevelFixture f;
    // Writes the table with no rows, so the cursor opens normally and the search for an average
    // simply finds nothing.
    core::test::writeTable(f.tables.dir.file("Averages.dbf"), "Averages.dbf", {});
    f.averages.open(f.tables.dir.file("Averages.dbf"));
    f.averages.setOrder("NEED_YEAR");
    f.tables.addPupil(0, {{"PUPIL_ID", "1"}, {"YEAR_GRP", "4"}, {"READING", "10"}});
    f.tables.showPupil(1);
    const ChartSpec c = f.graphs.DrawAspectResultsGraph(true, "Comparison", false);
    // All 26 aspects keep a bar, even those without data, so a point's index is also its aspect's
    // index. The assert stops the test before the points are read by index.
    ASSERT_EQ(c.at(results::Bars).points.size(), 26u);
    for (const ChartPoint &p : c.at(results::Bars).points) EXPECT_EQ(p.y, 0);
    // Reading has a score but no average; Writing, next, has neither. Both bars are zero, so the
    // mark alone tells the two apart.
    EXPECT_EQ(markText(c.at(results::Bars), 0), "No\nav'ge");
    EXPECT_EQ(markText(c.at(results::Bars), 1), "No\nscore\nor\nav'ge");
    EXPECT_EQ(c.axis(AxisSide::Left).title, "Number of levels above/below average");
    // Differences that are all zero still get an axis from -1 to 1, so the chart keeps some
    // height.
    EXPECT_EQ(c.axis(AxisSide::Left).minimum, -1);
    EXPECT_EQ(c.axis(AxisSide::Left).maximum, 1);
}

TEST(ResultsGraph, ComparisonWithTheAverageRow) {
    LevelFixture f;
    writeAverages(f);
    // Table values are stored codes, not levels: 24 is read as level 13 and 8 as level 5 (P5).
    // Expected bars are therefore never the numbers written here.
    f.tables.addPupil(0, {{"PUPIL_ID", "1"}, {"YEAR_GRP", "4"}, {"READING", "24"}, {"WRITING", "8"}});
    f.tables.showPupil(1);
    const ChartSpec c = f.graphs.DrawAspectResultsGraph(true, "Comparison", false);
    const Series &bars = c.at(results::Bars);
    EXPECT_EQ(bars.points[0].y, 13 - 11.5);  // Reading: score less the average
    EXPECT_EQ(markText(bars, 0), "");        // both: no mark
    EXPECT_EQ(bars.points[1].y, 0);          // Writing: no average
    EXPECT_EQ(markText(bars, 1), "No\nav'ge");
    EXPECT_EQ(markText(bars, 2), "No\nscore");                               // Speaking: an average only
    // The axis ends above the largest difference, not on it, so 1.5 goes on to the next half step,
    // 2.
    EXPECT_EQ(c.axis(AxisSide::Left).maximum, 2);                            // 1.5 in half steps
    EXPECT_EQ(c.axis(AxisSide::Left).tickLabels, std::vector<AxisLabel>{});  // numbers, not levels
}

TEST(ResultsGraph, ResultsWithTargetsAndLevelAxes) {
    LevelFixture f;
    // The stored codes 24, 26 and 28 read as levels 13, 14 and 16, giving the bar and its two
    // targets different heights.
    f.tables.addPupil(0, {{"PUPIL_ID", "1"},
                          {"YEAR_GRP", "4"},
                          {"READING", "24"},
                          {"READ_T1", "26"},
                          {"READ_T2", "28"},
                          {"WRITING", "8"}});
    f.tables.showPupil(1);
    const ChartSpec c = f.graphs.DrawAspectResultsGraph(true, "Results", true);
    EXPECT_EQ(c.at(results::Bars).points[0].y, 13);
    EXPECT_EQ(c.at(results::Bars).points[0].label, "Reading");
    EXPECT_FALSE(c.at(results::Bars).marks.visible);
    // Only Reading has a target, and aspects without one add no point, so the target series is
    // shorter than the bars and its index is not an aspect index.
    ASSERT_EQ(c.at(results::Targets1).points.size(), 1u);
    EXPECT_EQ(c.at(results::Targets1).points[0].y, 14);
    EXPECT_EQ(c.at(results::Targets2).points[0].y, 16);
    // Largest value 16 on the left axis: 0..17 in whole steps, each tick named by its level.
    EXPECT_EQ(c.axis(AxisSide::Left).maximum, 17);
    EXPECT_EQ(c.axis(AxisSide::Left).increment, 1);
    EXPECT_EQ(c.axis(AxisSide::Right).title, "P Levels");
    EXPECT_EQ(c.axis(AxisSide::Left).title, "P Levels and NC Levels") << "P4 up to 2c";
    // Ticks 0 to 17 make 18 labels in steps of one, so a label's index equals its level number and
    // index 10 is level 10, "1c".
    ASSERT_EQ(c.axis(AxisSide::Left).tickLabels.size(), 18u);
    EXPECT_EQ(c.axis(AxisSide::Left).tickLabels[10].text, "1c");
    EXPECT_EQ(c.axis(AxisSide::Left).tickLabels[10].text, GetLevelAxisLabel(f.tables.levels, AxisSide::Left, 10, 1));
    EXPECT_EQ(c.axis(AxisSide::Right).tickLabels[5].text, GetLevelAxisLabel(f.tables.levels, AxisSide::Right, 5, 1));
}

// A level axis is titled by the levels its ticks name; a bar as pale as the chart is darkened.
TEST(ResultsGraph, AxisTitlesSayWhatTheTicksAreAndPaleBarsShow) {
    LevelFixture f;
    // Codes 8 and 10 read as P5 and P7, low enough to keep National Curriculum levels off the
    // axis.
    f.tables.addPupil(0, {{"PUPIL_ID", "1"}, {"YEAR_GRP", "4"}, {"READING", "8"}, {"WRITING", "10"}});
    f.tables.showPupil(1);
    const ChartSpec pOnly = f.graphs.DrawAspectResultsGraph(true, "Results", false);
    // Some ticks carry only spaces, so blank labels are passed over before the first letter is
    // looked at; reading it without that check would index past the text.
    for (const AxisLabel &t : pOnly.axis(AxisSide::Left).tickLabels)
        if (t.text.find_first_not_of(' ') != std::string::npos)
            EXPECT_EQ(t.text[t.text.find_first_not_of(' ')], 'P') << t.text;
    EXPECT_EQ(pOnly.axis(AxisSide::Left).title, "P Levels") << "no National Curriculum level is on the axis";
    // The title is worked out from the label texts alone: blank labels count for neither kind, and
    // one label of each kind is enough for the joint title.
    EXPECT_EQ(levelAxisTitle({{1, "1c"}, {2, "2b"}}), "National Curriculum Levels");
    EXPECT_EQ(levelAxisTitle({{0, " "}, {1, "P1i"}, {2, "1c"}}), "P Levels and NC Levels");
    EXPECT_EQ(levelAxisTitle({{0, " "}, {1, "P1i"}, {2, "P2"}}), "P Levels");

    // A darkened colour has each channel cut to three quarters and rounded down: 0xFF (255)
    // becomes 191, or 0xBF, and 0xF0 (240) becomes 180, or 0xB4. The last two colours are dark
    // enough to stay as they are.
    const struct {
        Rgb in, out;
    } colours[] = {{0xFFFBF0, 0xBFBCB4}, {0xFFFFFF, 0xBFBFBF}, {0x000080, 0x000080}, {0xF0F0A0, 0xF0F0A0}};
    for (const auto &c : colours) EXPECT_EQ(visibleOnWhite(c.in), c.out) << std::hex << c.in;
}

// A chart is all it shows: built twice from the same data it is the same chart, and what one
// pupil's or one mode's chart drew leaves no trace in the next (the marks of a comparison chart
// were once read from what the last drawing left).
TEST(LevelCharts, BuiltTwiceAlikeAndUntouchedByTheChartBefore) {
    LevelFixture f;
    writeAverages(f);
    f.tables.addPupil(0, {{"PUPIL_ID", "1"}, {"YEAR_GRP", "4"}, {"READING", "24"}, {"WRITING", "8"}});
    // Pupil 2 is given a Speaking result, a Reading target without a Reading result, and no
    // earlier year, so each of the four charts has something to differ in.
    f.tables.addPupil(0, {{"PUPIL_ID", "2"}, {"YEAR_GRP", "4"}, {"SPEAKING", "12"}, {"READ_T1", "26"}});
    f.tables.addPupil(1, {{"PUPIL_ID", "1"}, {"YEAR_GRP", "3"}, {"READING", "12"}});
    const char *modes[] = {"Comparison", "Results"};
    // Draws for whichever pupil is current, in a fixed order: comparison, results, by aspect, by
    // subject. The checks below rely on index 0 being the comparison.
    auto drawAll = [&](const LevelGraphs &g) {
        std::vector<ChartSpec> charts;
        for (const char *mode : modes) charts.push_back(g.DrawAspectResultsGraph(true, mode, true));
        charts.push_back(g.DrawProgressByAspectGraph());
        charts.push_back(g.DrawProgressBySubjectGraph());
        return charts;
    };
    f.tables.showPupil(1);
    const std::vector<ChartSpec> first = drawAll(f.graphs);
    EXPECT_EQ(drawAll(f.graphs), first);
    f.tables.showPupil(2);
    const std::vector<ChartSpec> second = drawAll(f.graphs);
    ASSERT_EQ(second.size(), first.size());
    // Each chart must differ between the pupils; if they were alike, the equality checks around
    // this one would prove nothing.
    for (std::size_t i = 0; i < second.size(); ++i) EXPECT_NE(second[i], first[i]) << i;
    // The second pupil's charts from graphs that never drew the first.
    LevelGraphs fresh(f.sources(), f.options, f.settings);
    EXPECT_EQ(drawAll(fresh), second);
    // Comparison marks follow the pupil drawn, whatever came before.
    EXPECT_EQ(markText(second[0].at(results::Bars), 0), "No\nscore");  // pupil 2: no Reading result
    EXPECT_EQ(markText(first[0].at(results::Bars), 0), "");

    // A cohort chart from its rows: the same rows give the same chart; marks are the counts.
    ResultsChartInput cohort;
    cohort.mode = "CohortResults";
    // Each row carries a total of 30 + i and a count of 3, and the bar is the total divided by the
    // count: row 2 gives 32 / 3, about 10.67.
    for (int i = 0; i < 26; ++i) cohort.aspects.push_back({"A" + std::to_string(i), 0, 0, true, true, 0, 30.0 + i, 3});
    const ChartSpec a = buildResultsChart(cohort, f.tables.levels);
    EXPECT_EQ(buildResultsChart(cohort, f.tables.levels), a);
    EXPECT_EQ(a.at(results::Bars).points[2].y, 32.0 / 3);
    EXPECT_EQ(markText(a.at(results::Bars), 2), "3");
}

// Bars and the points on their centres: each slot's bar is ProgressBarWidth wide, the bar
// series' width shared by the slots and narrowed by n / (n + 1) for n categories, and the
// target and expected-progress points stand on the middle of the bar they belong to.
TEST(ProgressGraph, BarWidthsAndPointsOnTheBars) {
    GraphTables tables(2016, 4);
    struct Case {
        int yearSlots, categories, targetSlot;
        double width;
    };
    // With 5 slots and 4 categories the width is 0.8 / 5 x 4 / 5 = 0.128 of a category. No slots
    // must give 0 and not a division by zero.
    const Case cases[] = {
        {0, 26, 0, 0},
        {1, 26, 0, 0.8 * 26 / 27},
        {5, 26, 5, 0.8 / 5 * 26 / 27},
        {4, 12, 4, 0.8 / 4 * 12 / 13},
        {3, 18, 0, 0.8 / 3 * 18 / 19},
        {5, 4, 2, 0.8 / 5 * 4 / 5},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.yearSlots) + " yearSlots, " + std::to_string(k.categories) + " categories");
        EXPECT_NEAR(progressBarWidth(80, k.yearSlots, k.categories), k.width, 1e-12);
        ProgressChartInput in;
        // Gives each slot its own colour and its own offset in years; the target slot is set apart
        // because it counts from 1, with 0 for no target.
        for (int s = 0; s < k.yearSlots; ++s) in.yearSlots.entries.push_back({s, -s, 0, 0x102030u * Rgb(s + 1), "Y"});
        in.yearSlots.targetSlot = k.targetSlot;
        in.yearSlots.showExpected = true;
        for (int c = 0; c < k.categories; ++c) {
            ProgressRow row;
            row.label = "C" + std::to_string(c);
            for (int s = 0; s < k.yearSlots; ++s) {
                // Values start at 2, so no bar has zero height and the bar count can be checked
                // exactly.
                row.values.push_back(2 + s + c % 3);
                row.expected.push_back(s == 0 ? 0 : 3 + s);
            }
            row.target = 4;
            in.rows.push_back(row);
        }
        const ChartSpec chart = buildProgressChart(in, tables.levels);
        const PlotMap map = PlotMap::of(chart, Rect{0, 0, 1000, 400});
        const std::vector<BarShape> bars = barShapes(chart, map);
        ASSERT_EQ(bars.size(), static_cast<std::size_t>(k.yearSlots * k.categories));
        // Turns a width in category units into pixels on the 1000 pixel plot: 0.128 with 4
        // categories is 0.128 x 250 = 32 pixels.
        const double pixels = k.width * 1000 / k.categories;
        for (const BarShape &b : bars) EXPECT_NEAR(b.rect.width, pixels, 1e-9);
        // Returns -1 when no such bar was drawn, a place no point on the plot can have, so a
        // missing bar fails the comparison.
        auto barCentre = [&](int series, int index) {
            for (const BarShape &b : bars)
                if (b.series == series && b.index == index) return b.anchorX;
            return -1.0;
        };
        // Starts at the second slot because the rows above expect nothing in the first.
        for (int s = 1; s < k.yearSlots; ++s) {
            const Series &expected = chart.at(progress::Progress1 + s);
            ASSERT_EQ(expected.points.size(), static_cast<std::size_t>(k.categories));
            for (int c = 0; c < k.categories; ++c)
                EXPECT_NEAR(map.px(expected.points[static_cast<std::size_t>(c)].x),
                            barCentre(progress::Results1 + s, c), 1e-9);
        }
        const Series &target = chart.at(progress::Target1);
        EXPECT_EQ(target.active, k.targetSlot > 0);
        if (k.targetSlot > 0)
            EXPECT_NEAR(map.px(target.points.back().x),
                        barCentre(progress::Results1 + k.targetSlot - 1, k.categories - 1), 1e-9);
    }
}

TEST(ProgressGraph, SlotsBarsTargetAndExpectedPoints) {
    LevelFixture f(4);
    // Custom: four earlier years, this year and the current-year target over the this-year bar.
    f.options.customGraph = true;
    for (int n = 1; n <= 4; ++n) f.options.minus[static_cast<std::size_t>(n)].active = true;
    f.options.plus1.active = true;
    tarlo::test::ScriptedUserInterface ui;
    // Six boxes are ticked but only five bars result, because this year's target shares this
    // year's bar; confirm accepts that.
    EXPECT_TRUE(f.options.confirm(ui));
    // The first argument is how many years back the row lies. Slot 3 is left out on purpose, to
    // show that a year without a record keeps its place as a zero bar.
    f.tables.addPupil(0, {{"PUPIL_ID", "3"}, {"YEAR_GRP", "6"}, {"READING", "20"}, {"READ_T1", "22"}});
    f.tables.addPupil(1, {{"PUPIL_ID", "3"}, {"YEAR_GRP", "5"}, {"READING", "12"}});
    f.tables.addPupil(2, {{"PUPIL_ID", "3"}, {"YEAR_GRP", "4"}, {"READING", "10"}});
    f.tables.addPupil(4, {{"PUPIL_ID", "3"}, {"YEAR_GRP", "2"}, {"READING", "8"}});
    f.tables.showPupil(3);
    const ChartSpec c = f.graphs.DrawProgressByAspectGraph();
    const YearSeriesTable yearSlots = f.graphs.yearSeries();
    // Slots run from the oldest year to this one, so the target over this year's bar is slot 5.
    ASSERT_EQ(yearSlots.entries.size(), 5u);
    EXPECT_EQ(yearSlots.targetSlot, 5);
    EXPECT_EQ(c.at(progress::Results1).title, "Summer 2012");
    EXPECT_EQ(c.at(progress::Results1 + 4).title, "Current result");
    EXPECT_EQ(c.at(progress::XLabels).points.size(), 26u);
    // Reading by slot: 4 years back P5, 3 years back no record, then P7, P9 and now "1" (10).
    const double reading[5] = {5, 0, 7, 9, 10};
    for (int s = 0; s < 5; ++s) EXPECT_EQ(c.at(progress::Results1 + s).points[0].y, reading[s]) << s;
    ASSERT_EQ(c.at(progress::Target1).points.size(), 1u);
    const double w = 0.8 / 5 * 26 / 27;
    // The middle of five bars stands at x = 0, and the fifth is two widths to the right: w x 0.5 x
    // 4 = 2w, about 0.308.
    EXPECT_NEAR(c.at(progress::Target1).points[0].x, 0 + w * 0.5 * (2 * 5 - 5 - 1), 1e-12);
    EXPECT_EQ(c.at(progress::Target1).points[0].y, 11);
    EXPECT_FALSE(c.at(progress::Progress1).points.empty());
}

// The progress charts' axes take the scale chosen in the options (the dialog's Scaled or Fixed).
TEST(ProgressGraph, AxesFollowTheOptionsScale) {
    LevelFixture f(1);
    f.tables.addPupil(0, {{"PUPIL_ID", "4"}, {"YEAR_GRP", "3"}, {"READING", "12"}});  // P9: 0..10 scaled
    f.tables.showPupil(4);
    struct Case {
        bool scaled;
        double maximum, increment;
    };
    // The largest level is 9, so the scaled axis ends one step higher at 10, while the fixed axis
    // runs to 33 whatever the data.
    for (const Case k : {Case{true, 10, 1}, Case{false, 33, 1}}) {
        f.options.setScaled(k.scaled);
        // Both charts are drawn afresh in each pass, as a finished chart keeps the scale it was
        // built with. The same LevelGraphs is used throughout, so the options are read at drawing
        // time.
        for (const ChartSpec &c : {f.graphs.DrawProgressByAspectGraph(), f.graphs.DrawProgressBySubjectGraph()}) {
            EXPECT_EQ(c.axis(AxisSide::Left).maximum, k.maximum) << k.scaled;
            EXPECT_EQ(c.axis(AxisSide::Left).increment, k.increment) << k.scaled;
            EXPECT_EQ(c.axis(AxisSide::Right).maximum, k.maximum) << k.scaled;
        }
    }
}

TEST(ProgressGraph, SubjectMarksCountPartialGroups) {
    LevelFixture f(0);
    f.tables.addPupil(0, {{"PUPIL_ID", "5"}, {"YEAR_GRP", "3"}, {"READING", "8"}, {"WRITING", "9"}});
    f.tables.showPupil(5);
    const ChartSpec c = f.graphs.DrawProgressBySubjectGraph();
    ASSERT_EQ(f.graphs.yearSeries().entries.size(), 1u);
    const Series &bars = c.at(progress::Results1);
    EXPECT_EQ(bars.points.size(), 18u);
    // The average divides by the two aspects that have a level, not by all four: (5 + 6) / 2 =
    // 5.5. The mark tells the reader how many went into it.
    EXPECT_EQ(bars.points[0].y, 5.5);   // LL: average of P5 and P6
    EXPECT_EQ(markText(bars, 0), "2");  // 2 of the 4 LL aspects
    EXPECT_EQ(markText(bars, 1), "");   // MA: none averaged
}

// With two years of history the defaults tick both earlier years and this one. Years the tables
// lack are hidden as well as unticked.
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
    // The titles run from next year's target backwards: index 0 is 2017, 2 is this year and 3 is
    // one year back.
    EXPECT_EQ(o.ProgressYearTitles[0], "Summer 2017 (Target)");
    EXPECT_EQ(o.ProgressYearTitles[2], "Current result");
    EXPECT_EQ(o.ProgressYearTitles[3], "Summer 2015");
    EXPECT_EQ(o.minus[2].colour, colours::Red);
    EXPECT_TRUE(o.progressEnabled);
    EXPECT_TRUE(o.progressChecked);
    EXPECT_TRUE(settings.ScaledAxes);

    tarlo::test::ScriptedUserInterface ui;
    o.customGraph = true;
    // The remaining earlier years are already unticked, so clearing these five leaves nothing
    // selected and confirm has to refuse with a message.
    for (auto *row : {&o.minus[1], &o.minus[2], &o.thisYear, &o.plus1, &o.plus2}) row->active = false;
    EXPECT_FALSE(o.confirm(ui));
    EXPECT_EQ(ui.lastMessage().text, "You must select at least one year's data to show on the graph");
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
    // Unlike this year's target, next year's needs a bar of its own, which makes six bars and is
    // refused.
    big.plus2.active = true;
    EXPECT_FALSE(big.confirm(ui));
    big.SetDefaultGraphSettings();
    EXPECT_EQ(big.tickedCount(), 5);
}

TEST(ProgressOptions, NothingToCompareDisablesExpectedProgress) {
    GraphTables tables(2016, 0);
    // Set before the options are built, since the constructor works out which boxes are visible
    // and ticked from the targets and years it is given.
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
    // The choice is written through to the shared settings object, so the settings must outlive
    // the options.
    o.setDisplayIndex(2);
    EXPECT_EQ(settings.AspectGraphRange, 2);
}

// The caption and the enabled state are worked out on each call from the live target flags, so
// changing a flag shows without rebuilding the options.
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
    // With no targets on, the caption names both years again, the same text as when both are on.
    EXPECT_EQ(r.showTargetsCaption(), "Display current targets for 2016 and 2017");
    // Moves away from the comparison kind, which disables the box by itself, so that the result
    // here can only come from the missing targets.
    r.kind = ResultsGraphOptions::Kind::Fixed;
    EXPECT_FALSE(r.showTargetsEnabled());
}

}  // namespace
}  // namespace tarlo::graphs::test
