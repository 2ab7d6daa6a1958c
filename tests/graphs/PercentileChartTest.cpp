/*
 * Builds the percentile chart from small tables and checks what it would draw: the percentile
 * lines, a pupil's earlier, current and target points, the titles and the axes. The fixture links
 * the chart to its tables; a test then sets the subject and need on the chart, calls
 * PreparePercentileGraph and reads the series from the resulting ChartSpec. Filters on the two
 * percentile tables are shared state, set by FilterPercentiles and read by whatever walks those
 * tables next. One test goes round the chart and calls the analysis functions directly on the same
 * tables.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "analysis/PercentileCurves.h"
#include "core/base/CursorReading.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/expr/Expression.h"
#include "graphs/kinds/PctlGrph.h"
#include "tests/graphs/GraphTables.h"

namespace tarlo::graphs::test {
namespace {

using namespace pctl;

// The chart keeps callbacks into the fixture, so tables is declared before it and the fixture must
// not be moved. Rows left at their default give the shipped percentile rows; lists passed in take
// their place.
struct PercentileFixture {
    GraphTables tables;
    PercentileChart chart;

    explicit PercentileFixture(GraphTables::Rows rows = {})
        : tables(2016, 3, rows.percentiles, rows.fitted),
          chart(PercentileSources{tables.years, tables.targets, tables.levels, tables.subjects, tables.percentiles,
                                  tables.fitted, [this](int slot) { return tables.yearTable(slot); },
                                  [](const dbf::Cursor &) { return std::string("ANY"); }}) {
        // Done once for all the tests here, before any data is prepared: the trend lines that
        // later tests look for need their links and functions in place.
        chart.UnlinkPercentileLines();
        chart.LinkPercentileLines();
        chart.AttachPercentileLineFunctions();
    }

    // A pupil in year group 2 now, with results in the three years before (year groups 1, 0,
    // -1), reading codes 8 (P5), 7 (P4), 5 (P3i) and now 10 (P7); targets P8 this year, 1c next.
    void addYearGroupTwoPupil() {
        // Slot n holds the row of n years ago, so the year group falls by one with each slot: 2,
        // 1, 0, -1. The chart uses these year groups as x values.
        tables.addPupil(0, {{"PUPIL_ID", "7"},
                            {"YEAR_GRP", "2"},
                            {"SURNAME", "Nguyễn"},
                            {"FORENAME", "Łucja"},
                            {"READING", "10"},
                            {"READ_T1", "11"},
                            {"READ_T2", "21"}});
        tables.addPupil(1, {{"PUPIL_ID", "7"}, {"YEAR_GRP", "1"}, {"READING", "8"}});
        tables.addPupil(2, {{"PUPIL_ID", "7"}, {"YEAR_GRP", "0"}, {"READING", "7"}});
        tables.addPupil(3, {{"PUPIL_ID", "7"}, {"YEAR_GRP", "-1"}, {"READING", "5"}});
        // Comes last, when the rows of all four years exist, so that the pupil can be found in
        // each of them.
        tables.showPupil(7);
    }
};

TEST(PercentileChart, LayoutOf27Series) {
    const ChartSpec c = makePercentileChart();
    ASSERT_EQ(c.count(), SeriesCount);
    // The five lines of a kind follow one another from the lowest percentile up, so offset 3 from
    // the 05 line is the 75 line and offset 4 the 95 line.
    EXPECT_EQ(c.at(SeriesLineRaw05 + 3).title, "75");
    EXPECT_EQ(c.at(SeriesPercentileRaw05 + 3).colour, 0xFF8000u);
    EXPECT_EQ(c.at(SeriesTarget).pointer.style, PointerStyle::Cross);
    EXPECT_EQ(c.at(SeriesXLabels).verticalAxis, AxisSide::Right);
    EXPECT_FALSE(c.at(SeriesXLabels).pointer.visible);
    EXPECT_EQ(c.axis(AxisSide::Bottom).minimum, -2.5);
    EXPECT_EQ(c.axis(AxisSide::Bottom).labelAngle, 45);
}

TEST(PercentileChart, FilterKeyIgnoringNeed) {
    PercentileFixture f;
    f.chart.BasisNeedChoice = "Ignore";
    f.chart.BasisNeedKey = "ANY  ";
    // The key has fixed widths: the need takes five characters and the subject is padded to ten,
    // so READING gets three blanks. With a shorter key the comparison would not be against the
    // whole of need and subject.
    EXPECT_EQ(f.chart.percentileFilter("READING"),
              "QKeyVal(\"NEEDSUBJ\")=" + dbf::expr::quoteLiteral("ANY  READING   "));
    // A ten-character code goes in unchanged; a code with a quote stays one literal.
    EXPECT_EQ(f.chart.percentileFilter("ATTENTION1"),
              "QKeyVal(\"NEEDSUBJ\")=" + dbf::expr::quoteLiteral("ANY  ATTENTION1"));
    f.chart.PercentileSubjectName = "Reading";
    f.chart.FilterPercentiles("READING");
    EXPECT_TRUE(f.chart.PercentileUnavailableText.empty());
    // One call filters both tables, the raw and the fitted percentiles, and they must agree on the
    // number of rows.
    EXPECT_EQ(f.tables.percentiles.count(), 11u);  // the shipped rows of ANY READING
    EXPECT_EQ(f.tables.fitted.count(), 11u);
    // Taken as part of the expression, the .or..t. would let every row through. No rows at all
    // shows that the code was compared as plain text.
    f.chart.FilterPercentiles("x\".or..t.");
    EXPECT_EQ(f.tables.percentiles.count(), 0u);
}

TEST(PercentileChart, TitlesOfSubjectAndNeed) {
    PercentileFixture f;
    f.chart.PreparePercentileGraph(false, false, true, false, true, true);
    f.chart.SetPercentileGraphTitles("READING", "ANY", false, false);
    EXPECT_EQ(f.chart.chart.title, (std::vector<std::string>{"TARLO percentiles, 2015-2019", "Subject: 'Reading'",
                                                             "Percentiles ignore category of need"}));
    f.chart.BasisNeedChoice = "MLD";
    f.chart.BasisNeedKey = "MLD  ";
    // The last argument changes the first title line to name the current results, and the subject
    // code MA appears under its name, Maths.
    f.chart.SetPercentileGraphTitles("MA", "MLD", false, true);
    EXPECT_EQ(f.chart.chart.title[0], "Current results plotted against TARLO percentiles, 2015-2019");
    EXPECT_EQ(f.chart.chart.title[1], "Subject: 'Maths'");
    EXPECT_EQ(f.chart.chart.title[2], "Basis need: MLD");
}

TEST(PercentileChart, PupilPointsNowAndTargets) {
    PercentileFixture f;
    f.addYearGroupTwoPupil();
    f.chart.PercentileSubjectCode = "READING";
    f.chart.PreparePercentileGraph(true, false, true, false, true, true);
    const ChartSpec &c = f.chart.chart;
    const auto &pupil = c.at(SeriesPupil).points;
    // The earlier results run from the newest to the oldest, each at the year group the pupil was
    // in then: x 1 for 2015, 0 for 2014 and -1 for 2013. Today's result is kept out of this series
    // and has its own.
    ASSERT_EQ(pupil.size(), 3u);
    EXPECT_EQ(pupil[0].x, 1);
    EXPECT_EQ(pupil[0].label, "2015");
    EXPECT_EQ(pupil[1].x, 0);
    EXPECT_EQ(pupil[1].label, "2014");
    EXPECT_EQ(pupil[2].x, -1);
    EXPECT_EQ(pupil[2].y, 3.0);
    ASSERT_EQ(c.at(SeriesCurrentPupil).points.size(), 1u);
    EXPECT_EQ(c.at(SeriesCurrentPupil).points[0].x, 2);
    EXPECT_EQ(c.at(SeriesCurrentPupil).points[0].label, "Now");
    ASSERT_EQ(c.at(SeriesTarget2).points.size(), 1u);
    // Next year's target stands slightly to the right of year group 3. The check allows for
    // rounding because 3.1 has no exact binary form.
    EXPECT_DOUBLE_EQ(c.at(SeriesTarget2).points[0].x, 3.1);
    // The carriage return breaks the label into two lines.
    EXPECT_EQ(c.at(SeriesTarget2).points[0].label, "Tgt\r2017");
    EXPECT_EQ(c.at(SeriesTarget).points[0].label, "Tgt\r2016");
    // Target P8 above the result P7: its mark above, the current mark below.
    EXPECT_EQ(c.at(SeriesTarget).marks.arrowLength, 16);
    EXPECT_EQ(c.at(SeriesCurrentPupil).marks.arrowLength, -26);
    EXPECT_EQ(c.title[0], "Progress compared to TARLO percentiles 2015-2019 for Łucja Nguyễn");
    EXPECT_EQ(c.subtitle, (std::vector<std::string>{"Trend lines"}));
    EXPECT_EQ(c.at(SeriesPercentileRaw05).points.size(), 11u);
    EXPECT_FALSE(c.at(SeriesLineFitted05).points.empty());
    EXPECT_TRUE(c.at(SeriesLineFitted05).active);
    // Both sets of lines exist in the chart and only the active flag chooses between them, here
    // the fitted ones.
    EXPECT_FALSE(c.at(SeriesLineRaw05).active);
    // The pupil's trend line runs through the earlier results.
    EXPECT_EQ(c.at(SeriesPupilLine).points.size(), 2u);
    // The fitted filter is gone, the raw one stays.
    EXPECT_TRUE(f.tables.fitted.filter().empty());
    EXPECT_FALSE(f.tables.percentiles.filter().empty());
}

// What the chart draws, read by the analysis directly: the percentile rows of the filtered tables and
// the pupil's results and targets, for an aspect with and without targets shown, an unknown subject
// and a pupil the current year does not show.
TEST(PercentileCurves, RowsOfThePercentileTablesAndOfThePupil) {
    PercentileFixture f;
    // The readers below take whatever rows the tables show, so the subject's filter must be set
    // before they run.
    f.chart.FilterPercentiles("READING");
    const auto raw = analysis::readPercentileYears(f.tables.percentiles, analysis::PercentileKind::Raw);
    const auto fitted = analysis::readPercentileYears(f.tables.fitted, analysis::PercentileKind::Fitted);
    ASSERT_EQ(raw.size(), 11u);
    ASSERT_EQ(fitted.size(), 11u);
    // Reading has moved the table's cursor, so it goes back to the first row before that row's
    // fields are compared with raw[0].
    f.tables.percentiles.first();
    EXPECT_EQ(raw[0].year, core::numberField(f.tables.percentiles, "YEAR"));
    EXPECT_EQ(raw[0].score[4], core::numberField(f.tables.percentiles, "PCT_95D"));
    f.tables.fitted.first();
    EXPECT_EQ(fitted[0].score[2], core::numberField(f.tables.fitted, "PCT_50"));
    // Index 0 holds the lowest percentile and index 4 the 95th, so within a year the first may not
    // exceed the last.
    for (const analysis::PercentileYear &y : raw) EXPECT_LE(y.score[0], y.score[4]) << y.year;

    f.addYearGroupTwoPupil();
    // Expected scores come from the same level table that the reader is given, which keeps the
    // cases free of score values.
    const auto score = [&f](int code) { return core::ScoreOfCode(f.tables.levels, code); };
    // The first part of a case is the input, the last three members what must come back: the
    // number of earlier points, and whether there is a current point and targets.
    struct Case {
        const char *what;
        std::string subject;
        bool targetsOn;
        bool pupilShown;
        std::size_t earlier;
        bool current, targets;
    };
    const Case cases[] = {
        {"aspect with targets", "READING", true, true, 3, true, true},
        {"aspect without targets", "READING", false, true, 3, true, false},
        {"unknown subject", "NOPE", true, true, 0, false, false},
        {"no pupil on the current year", "READING", true, false, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so that switching the two flags for one case does not change the fixture's own
        // flags for the next.
        core::TargetFlags targets = f.tables.targets;
        targets.CurrentTargetsOn = targets.YearAheadTargetsOn = c.targetsOn;
        const analysis::PupilHistorySources sources{
            f.tables.years, targets, f.tables.levels, f.tables.subjects,
            [&f, &c](int slot) { return c.pupilShown ? f.tables.yearTable(slot) : nullptr; }};
        const analysis::PupilPercentileHistory h = analysis::readPupilPercentileHistory(sources, c.subject);
        EXPECT_EQ(h.earlier.size(), c.earlier);
        EXPECT_EQ(h.current.has_value(), c.current);
        EXPECT_EQ(h.currentTarget.has_value(), c.targets);
        EXPECT_EQ(h.yearAheadTarget.has_value(), c.targets);
        if (c.earlier == 3) {
            // Same order as in the chart, newest first: index 0 is last year's code 8 and index 2
            // the code 5 of three years ago.
            EXPECT_EQ(h.earlier[0].x, 1);
            EXPECT_EQ(h.earlier[0].y, score(8));
            EXPECT_EQ(h.earlier[0].label, "2015");
            EXPECT_EQ(h.earlier[2].x, -1);
            EXPECT_EQ(h.earlier[2].y, score(5));
        }
        if (c.current) {
            EXPECT_EQ(h.current->x, 2);
            EXPECT_EQ(h.current->y, score(10));
            EXPECT_EQ(h.current->label, "Now");
            // P8 set for this year lies above P7: the marks point apart, whether targets show or not.
            EXPECT_TRUE(h.targetAbove);
        }
        if (c.targets) {
            EXPECT_EQ(h.currentTarget->y, score(11));
            EXPECT_EQ(h.currentTarget->label, "Tgt\r2016");
            EXPECT_DOUBLE_EQ(h.yearAheadTarget->x, 3.1);
            EXPECT_EQ(h.yearAheadTarget->y, score(21));
        }
    }
}

TEST(PercentileChart, EarlierYearLabelsTheCurrentPointWithTheYear) {
    PercentileFixture f;
    // With the system two years ahead of the tables' 2016, that year is no longer the present one:
    // the point is labelled 2016 instead of Now, and the title says Summer 2016 instead of
    // Current.
    f.tables.years.SystemYear = 2018;
    f.addYearGroupTwoPupil();
    f.chart.PercentileSubjectCode = "READING";
    f.chart.PreparePercentileGraph(true, true, true, false, true, true);
    EXPECT_EQ(f.chart.chart.at(SeriesCurrentPupil).points[0].label, "2016");
    EXPECT_EQ(f.chart.PercentileTitleCurrent, "Summer 2016 results plotted against Tarlo percentiles, 2015-2019");
}

TEST(PercentileChart, NoPercentileRowsGiveTheRedSubtitleAndStillThePupil) {
    const std::vector<CsvRow> none;
    // Pointers to an empty list replace the shipped rows by none, which is different from the
    // default Rows without lists.
    PercentileFixture f(GraphTables::Rows{&none, &none});
    f.addYearGroupTwoPupil();
    f.chart.PercentileSubjectCode = "READING";
    f.chart.PreparePercentileGraph(true, false, true, false, true, true);
    const ChartSpec &c = f.chart.chart;
    EXPECT_EQ(f.chart.PercentileUnavailableText,
              "Percentiles for 'Reading' ignoring category of need are not available");
    // The message takes the place of the line that otherwise reads Trend lines.
    EXPECT_EQ(c.subtitle, (std::vector<std::string>{f.chart.PercentileUnavailableText}));
    EXPECT_EQ(c.subtitleColour, colours::Red);
    EXPECT_EQ(c.at(SeriesPupil).points.size(), 3u);
    EXPECT_EQ(c.at(SeriesCurrentPupil).points.size(), 1u);
    // With a need chosen the message names it.
    f.chart.BasisNeedChoice = "SLD";
    f.chart.BasisNeedKey = "SLD  ";
    f.chart.FilterPercentiles("READING");
    EXPECT_EQ(f.chart.PercentileUnavailableText,
              "Percentiles for 'Reading' are not available for category of need 'SLD'");
}

TEST(PercentileChart, ScaledAndFixedAxes) {
    PercentileFixture f;
    f.addYearGroupTwoPupil();
    f.chart.PercentileSubjectCode = "READING";
    f.chart.PreparePercentileGraph(true, false, true, false, true, true);
    f.chart.ScaledPercentileAxes = true;
    f.chart.SetPercentileGraphAxes("NC Levels");
    // A reference, so the checks after the second SetPercentileGraphAxes below see the new values
    // of the same axis.
    const Axis &left = f.chart.chart.axis(AxisSide::Left);
    // The hidden smoothed 95th line counts too, so that switching lines keeps the scale.
    double m = largestValueOn(f.chart.chart, AxisSide::Left);
    for (const ChartPoint &p : f.chart.chart.at(SeriesLineRaw05 + 4).points) m = std::max(m, p.y);
    // The scale ends at the next whole number above the largest value, with 3.5 as the least: 8.4
    // gives 9, an exact 8 also gives 9, and 3.2 gives 3.5.
    EXPECT_EQ(left.maximum, m < 3.5 ? 3.5 : std::trunc(m) + 1);
    EXPECT_EQ(f.chart.chart.axis(AxisSide::Right).maximum, left.maximum);
    EXPECT_EQ(left.title, "National Curriculum Levels");
    // Level names of the scale at every tick.
    const std::vector<AxisLabel> &ticks = left.tickLabels;
    // A label at both ends makes one more than the number of steps; the fixed scale below has 33 /
    // 1 + 1 = 34.
    ASSERT_EQ(ticks.size(), static_cast<std::size_t>(left.maximum / left.increment) + 1);
    // Finds a label by exact comparison of its value, and gives a text no label uses when there is
    // no tick there, so a missing tick fails with a readable message.
    auto named = [&](double v) {
        for (const AxisLabel &l : ticks)
            if (l.value == v) return l.text;
        return std::string("(none)");
    };
    EXPECT_EQ(named(10), "1c");
    // The tick at zero is present with a blank text, which is not the same as having no tick.
    EXPECT_EQ(named(0), " ");
    f.chart.ScaledPercentileAxes = false;
    f.chart.SetPercentileGraphAxes("P Levels");
    EXPECT_EQ(left.maximum, 33);
    EXPECT_EQ(left.increment, 1);
    EXPECT_EQ(left.title, "P Levels");
    EXPECT_EQ(left.tickLabels.size(), 34u);
    EXPECT_EQ(named(10), levelAxisLabel(f.tables.levels, "P Levels", 10, 1));
    EXPECT_EQ(f.chart.chart.axis(AxisSide::Right).title, "P Levels");
    EXPECT_EQ(ScaleForSubject("ATTENTION"), "P Levels");
    EXPECT_EQ(ScaleForSubject("READING"), "NC Levels");
}

TEST(PercentileChart, XLabelsAndEmptySubject) {
    PercentileFixture f;
    f.addYearGroupTwoPupil();
    // PercentileSubjectCode is left unset on purpose: the chart must still come out with its axis
    // and title.
    f.chart.PreparePercentileGraph(true, false, true, false, true, true);
    const auto &labels = f.chart.chart.axis(AxisSide::Bottom).fixedLabels;
    // One label for each year group from -2 to 14, 17 in all, so index i belongs to year group i -
    // 2: N1 at -2, Year R at 0, Year 14 at 14.
    ASSERT_EQ(labels.size(), 17u);
    EXPECT_EQ(labels[0].text, "N1");
    EXPECT_EQ(labels[2].text, "Year R");
    EXPECT_EQ(labels[16].text, "Year 14");
    EXPECT_EQ(labels[16].value, 14);
    // No subject: every series empty, the pupil's title only.
    EXPECT_TRUE(f.chart.chart.at(SeriesPupil).points.empty());
    EXPECT_EQ(f.chart.chart.title[0], "Progress compared to TARLO percentiles 2015-2019 for Łucja Nguyễn");
}

}  // namespace
}  // namespace tarlo::graphs::test
