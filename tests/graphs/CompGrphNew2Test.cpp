// The spread of differences of one bar, over CompData.dbf rows written here: the bands, their
// colours, counts and pupil lists, the pupils it cannot show, the printed page, the window
// drawn offscreen; and the comparison window's double-click on a bar opening it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>

#include "core/analysis/AnalysisServices.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/kinds/CompGrphNew2.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/TfmCompGrphNew2.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynTree;

// Feeds a handful of hand-made pupils through the spread logic and checks the results at each
// layer: chart series, band table, pupil lists, printed page and window. Rows go into the
// temporary comparison table, a filter narrows them to one bar, and CompGrphNew2 reads them
// through the parts of a shared test tree. FormCreate has to run before bands, chart or page are
// read. The window tests wrap the same logic object, so a change made through the window can be
// checked on both sides.
struct Row {
    std::string group, name;
    const char *start, *end;
    int startPctl, endPctl;
    double endScore, expected;
    // kBar leaves this out, so its pupils are all "B"; a test sets "A" on one of them to move that
    // pupil into the GCSE list.
    std::string usesGcse = "B";
};

// CompData.dbf of a five-pupil bar "4B" (and one pupil of another bar).
void writeCompData(core::TableComponent &data, const std::vector<Row> &rows) {
    // Emptying the table first lets RECNO start at 1 again. The pupil lists show that number
    // before the equals sign, so row order matters: Bell is the second row and is listed as
    // "2=Bell, Bo".
    data.zap();
    int recno = 0;
    for (const Row &r : rows) {
        data.append();
        data.setField("GROUP_VAL", dbf::Value::text(r.group));
        data.setField("GROUP_KEY", dbf::Value::text(r.group));
        data.setField("RECNO", dbf::Value::number(++recno));
        data.setField("FULLNAME", dbf::Value::text(r.name));
        data.setField("START_LVL", dbf::Value::text(r.start));
        data.setField("END_LVL", dbf::Value::text(r.end));
        data.setField("START_PCTL", dbf::Value::number(r.startPctl));
        data.setField("END_PCTL", dbf::Value::number(r.endPctl));
        data.setField("END", dbf::Value::number(r.endScore));
        data.setField("EXPECTED", dbf::Value::number(r.expected));
        data.setField("USES_GCSE", dbf::Value::text(r.usesGcse));
        data.post();
    }
}

// End score minus expected gives -0.50, +0.25, +0.25, +1.00 and 0.00 for the 4B pupils. Earl's
// start percentile of 2 keeps him out of the bands. The tests refer to pupils by position, so a
// new or reordered row changes the expected marks, list numbers and band counts.
const std::vector<Row> kBar = {
    {"4B", "Able, Ann", "P4", "P5", 20, 30, 5.50, 6.00},
    {"4B", "Bell, Bo", "P4", "P5", 20, 40, 6.25, 6.00},
    {"4B", "Case, Cy", "P4", "P5", 30, 35, 6.25, 6.00},
    {"4B", "Dunn, Di", "P4", "P6", 40, 80, 7.00, 6.00},
    {"4B", "Earl, Ed", "P4", "P5", 2, 30, 6.00, 6.00},
    {"5A", "Fox, Flo", "P4", "P5", 50, 50, 9.00, 6.00},
};

// The group count matches the five 4B rows of kBar and has to be kept in step with them.
SpreadParams pointsOfFive() {
    SpreadParams p;
    p.SpreadMode = "Results";
    p.SpreadGroupCount = 5;
    p.SpreadSubjectName = "Reading";
    p.SpreadReportTitle = "Comparison of progress vs expectations for 'Reading'";
    p.SpreadPopupHeading = "Class: 4B";
    p.SpreadPopupDescription = "All pupils, Reading";
    p.CallerBasisNeed = "Ignore";
    return p;
}

// Members are destroyed in reverse order, so the tree outlives both table holders that were built
// from its parts.
struct Spread {
    SynTree tree{SynTree::f5()};
    std::unique_ptr<ComparisonTables> tables;
    std::unique_ptr<SpreadTables> spread;
    explicit Spread(const std::vector<Row> &rows) {
        tables = std::make_unique<ComparisonTables>(tree.parts());
        core::TableComponent &data = tree.ctx.dmTemporary.taCompData;
        writeCompData(data, rows);
        // Without the filter Fox of 5A would join the spread with 9.00 - 6.00 = +3.00, beyond the
        // -2.00 to 2.00 that the bands are expected to cover.
        data.setFilter("GROUP_VAL=\"4B\"");
        spread = std::make_unique<SpreadTables>(spreadParts(tree.parts()));
    }
};

std::vector<std::string> texts(const std::vector<ChartPoint> &points, bool marks) {
    std::vector<std::string> out;
    for (const ChartPoint &p : points) out.push_back(marks ? p.mark.value_or("") : p.label);
    return out;
}

TEST(CompGrphNew2, PointsSpreadOfABar) {
    Spread s(kBar);
    CompGrphNew2 w(spreadParts(s.tree.parts()), pointsOfFive());
    w.FormCreate();
    // Differences -0.50, +0.25, +0.25, +1.00; the pupil at percentile 2 is left out.
    EXPECT_EQ(w.SpreadBandCount(), 8);
    EXPECT_DOUBLE_EQ(w.geometry().width, 0.5);
    ASSERT_EQ(w.bands().size(), 8u);
    EXPECT_EQ(w.bands().front().low, "-2.00");
    EXPECT_EQ(w.bands().back().high, "2.00");
    const Series &bars = w.chart().at(BarSeries);
    ASSERT_EQ(bars.points.size(), 8u);
    // One pupil is 20 per cent because the base is all five in the bar, not the four shown; the
    // bars therefore add up to 80, not 100.
    const double percents[] = {0, 0, 0, 20, 40, 0, 20, 0};
    const char *marks[] = {"", "", "", "1", "2", "", "1", ""};
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(bars.points[i].y, percents[i]);
        EXPECT_EQ(bars.points[i].mark.value_or(""), marks[i]);
        // Below expected progress red, from 0 up green.
        EXPECT_EQ(*bars.points[i].colour, i < 4 ? 0xD52F2Bu : 0x48BA45u);
    }
    // The carriage returns break the axis label into three short lines.
    EXPECT_EQ(bars.points[3].label, "-0.50\rto\r0.00");
    EXPECT_FALSE(w.chart().at(CountSeries).active);
    EXPECT_FALSE(w.chart().at(LegendSeriesMeets).active);
    EXPECT_EQ(w.chart().axis(AxisSide::Bottom).title, "Difference between actual and expected TARLO point scores");
    EXPECT_EQ(w.notShownNote(),
              "1 of 5 pupils in this group are not shown: their start or end percentile lies outside 3 to 97");

    // The band table as written, and its pupils.
    core::TableComponent &table = s.tree.ctx.dmTemporary.taSpreadBands;
    std::vector<std::string> rows;
    // Band edges are trimmed because dbf text fields are padded with spaces to their width.
    for (bool on = table.first(); on && !table.eof(); on = table.next())
        rows.push_back(core::trimmed(table.field("BAND_LOW").asText()) + ".." +
                       core::trimmed(table.field("BAND_HIGH").asText()) + "=" +
                       std::to_string(int(table.field("BAND_COUNT").asNumber())));
    // A band includes its lower edge: -0.50 is counted in -0.50..0.00 rather than in the band
    // before it, and 1.00 in 1.00..1.50.
    EXPECT_EQ(rows, (std::vector<std::string>{"-2.00..-1.50=0", "-1.50..-1.00=0", "-1.00..-0.50=0", "-0.50..0.00=1",
                                              "0.00..0.50=2", "0.50..1.00=0", "1.00..1.50=1", "1.50..2.00=0"}));
    // The argument is the band's position from 0, so 4 is 0.00 to 0.50, which holds Bell and Case.
    const SpreadDrillDown d = w.markDrillDown(4);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0], "2=Bell, Bo (No needs recorded): P4 to P5, Expected +0.25");
    EXPECT_EQ(d.caption, "0.00 to 0.50");
    EXPECT_EQ(d.DataWindowCaption, "Class: 4B, difference in TARLO points 0.00 to 0.50: All pupils, Reading");
    EXPECT_NE(w.markHint(4).find("Case, Cy (No needs recorded): P4 to P5, Expected +0.25"), std::string::npos);
    EXPECT_EQ(w.markHint(0), "");

    // A pupil whose end rests on GCSE grades is listed too when the lists are not split.
    std::vector<Row> gcse = kBar;
    gcse[0].usesGcse = "A";
    // A second tree keeps the changed rows away from the first window's tables.
    Spread s2(gcse);
    CompGrphNew2 w2(spreadParts(s2.tree.parts()), pointsOfFive());
    w2.FormCreate();
    EXPECT_EQ(w2.markDrillDown(3).lines.size(), 1u);
    SpreadParams split = pointsOfFive();
    // Splitting puts a heading line before the pupils it covers and indents their names, so one
    // pupil yields two lines here, against one line without the split.
    split.SpreadSplitByGcse = true;
    CompGrphNew2 w3(spreadParts(s2.tree.parts()), split);
    w3.FormCreate();
    EXPECT_EQ(w3.markDrillDown(3).lines,
              (std::vector<std::string>{"ResultType=Pupils for whom KS4 result based on GCSE result",
                                        "1=    Able, Ann (No needs recorded): P4 to P5, Expected -0.50"}));
}

TEST(CompGrphNew2, PercentileSpreadAndItsPage) {
    Spread s(kBar);
    SpreadParams p = pointsOfFive();
    p.SpreadMode = "Percentiles";
    CompGrphNew2 w(spreadParts(s.tree.parts()), p);
    w.FormCreate();
    // Changes +10, +20, +5, +40 against thresholds -5 and 5: r = 40, w = 10, m = 4, N = 9.
    EXPECT_EQ(w.SpreadBandCount(), 9);
    // Nine bands are 2 x 4 + 1, each 10 wide and centred on zero, so they run from -45 to 45 and
    // the middle one, -5..5, matches the thresholds exactly.
    EXPECT_EQ(w.bands().front().low, "-45.00");
    const Series &bars = w.chart().at(BarSeries);
    EXPECT_EQ(*bars.points[3].colour, 0xD52F2Bu);  // -15..-5
    EXPECT_EQ(*bars.points[4].colour, 0xF7C109u);  // -5..5
    EXPECT_EQ(*bars.points[5].colour, 0x48BA45u);  // 5..15
    EXPECT_TRUE(w.chart().at(LegendSeriesMeets).active);
    // Able's +10 and Case's +5 fall here; +5 lies on the edge and goes to the upper band, as with
    // points.
    EXPECT_EQ(w.markDrillDown(5).lines.size(), 2u);
    EXPECT_NE(w.markDrillDown(5).lines[0].find(": P4 to P5, +"), std::string::npos);

    core::SetAnalysisNoteTexts(s.tree.ctx.analysis);
    const ChartPageRequest page = w.comp2Page();
    EXPECT_EQ(page.kind, "Comp2");
    EXPECT_EQ(page.label("lblComp1BasisNeed")->text, "Comparison against expectations ignores category of need");
    EXPECT_EQ(page.label("lblComparison")->text, "Number of pupils in group for whom comparison possible");
    // Earl still counts here, although no bar includes him.
    EXPECT_EQ(page.label("lblComparisonCount")->text, "5");
    EXPECT_FALSE(page.label("lblTotalCount")->enabled);
    EXPECT_TRUE(page.label("lblHighThresholdVal")->enabled);
    EXPECT_TRUE(page.label("lblQuartileWarning")->enabled);
    EXPECT_EQ(page.chart.title[0], "Spread of changes in TARLO percentile ranking");

    // The page states the basis need its opener's analysis compared on.
    SpreadParams sld = p;
    sld.CallerBasisNeed = "SLD";
    CompGrphNew2 onSld(spreadParts(s.tree.parts()), sld);
    onSld.FormCreate();
    EXPECT_EQ(onSld.comp2Page().label("lblComp1BasisNeed")->text, "Basis need for comparison against expectations: SLD");
    // Asking the first window again, after another was created on the same tree with "SLD", shows
    // that each keeps its own basis need.
    EXPECT_EQ(w.comp2Page().label("lblComp1BasisNeed")->text, "Comparison against expectations ignores category of need");

    // Back to points: the bands are worked out again.
    w.draw(false);
    EXPECT_EQ(w.SpreadBandCount(), 8);
    EXPECT_FALSE(w.comp2Page().label("lblHighThresholdVal")->enabled);
}

// A drill-down that changed pupil data closes the window for its opener to rebuild; viewing
// leaves it open. The window at 1366x768 for a person to look at.
TEST(TfmCompGrphNew2, DrillDownAndDrawing) {
    Spread s(kBar);
    CompGrphNew2 logic(spreadParts(s.tree.parts()), pointsOfFive());
    logic.FormCreate();
    bool changes = false;
    std::vector<std::string> captions;
    qt::SpreadWindowServices services;
    // The callback captures by reference, so the test can switch its answer later. Its return
    // value says whether pupil data changed, and DBChart1DblClick passes that on.
    services.showPupilList = [&](const SpreadDrillDown &d) {
        captions.push_back(d.DataWindowCaption);
        return changes;
    };
    qt::TfmCompGrphNew2 window(logic, services);
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.lblNotShown()->isVisible());
    EXPECT_FALSE(window.DBChart1DblClick(4));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(logic.comp2Page().label("lblComp1BasisNeed")->text,
              "Comparison against expectations ignores category of need")
        << "after the pupil list the page still states the opener's basis need";
    EXPECT_FALSE(window.DBChart1DblClick(0)) << "an empty band opens nothing";
    // Still one caption: the double-click on the empty band never reached the callback.
    EXPECT_EQ(captions.size(), 1u);
    tarlo::test::saveShot(window, "graphs", "spread-of-differences");
    changes = true;
    // Band 3 holds Able, so the list opens, and the answer is now true, which closes the window.
    EXPECT_TRUE(window.DBChart1DblClick(3));
    EXPECT_FALSE(window.isVisible());
}

// The tool bar's two measures: the window holds which one is shown and the chart follows it, the
// bands worked out again each time (8 of points, 9 of percentile changes, as worked out above).
TEST(TfmCompGrphNew2, ToolBarChoosesTheMeasure) {
    Spread s(kBar);
    CompGrphNew2 logic(spreadParts(s.tree.parts()), pointsOfFive());
    logic.FormCreate();
    // No services are needed, as nothing here double-clicks a bar.
    qt::TfmCompGrphNew2 window(logic, {});
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(window.percentiles()) << "the opener asked for points";
    EXPECT_TRUE(window.action("acResults")->isChecked());
    struct Case {
        const char *action;
        bool percentiles;
        int bands;
        const char *axis;
    };
    // The chart starts on points, so each case is a real switch, and the third returns to
    // percentiles after points have been redrawn.
    const Case cases[] = {
        {"acPercentiles", true, 9, "Change in TARLO percentile ranking"},
        {"acResults", false, 8, "Difference between actual and expected TARLO point scores"},
        {"acPercentiles", true, 9, "Change in TARLO percentile ranking"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        window.action(c.action)->trigger();
        EXPECT_EQ(window.percentiles(), c.percentiles);
        // The window and the logic each report the measure, and the two must agree after a switch.
        EXPECT_EQ(logic.percentiles(), c.percentiles);
        EXPECT_TRUE(window.action(c.action)->isChecked());
        EXPECT_EQ(logic.SpreadBandCount(), c.bands);
        // The title is read from the window's own chart view, which shows that the redraw reached
        // the screen and not just the logic.
        EXPECT_EQ(window.chart()->chart().axis(AxisSide::Bottom).title, c.axis);
    }
}

}  // namespace
}  // namespace tarlo::graphs::test
