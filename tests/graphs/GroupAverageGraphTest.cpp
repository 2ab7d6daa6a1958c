// The group average scores graph: its axis, mark and row-label rules, the pages of P6Data.dbf as
// LoadP6Data fills it for two classes (ten pupils a page, page numbers by group, continued
// titles), the year series and target of a page's chart, and the report read back from PDF.

#include <gtest/gtest.h>

#include "core/base/CursorReading.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/PLevelGraph6.h"
#include "graphs/kinds/PupilGraphPages.h"
#include "graphs/page/TfmPLevelGraph6.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

// A scaled axis ends above the group's largest value: 6.2 gives 7 in steps of 1, while 3.2 gives 4
// in steps of 0.5. Small groups still get an axis up to 3.5, even when the largest value is 0.
// Unscaled, the axis is 0 to 33 whatever the value, even for 40.
TEST(GroupAverageGraph, ScoreAxes) {
    struct Case {
        double groupMax;
        bool scaled;
        double maximum, increment;
    } cases[] = {{6.2, true, 7, 1},   {2.4, true, 3.5, 0.5}, {0, true, 3.5, 0.5}, {3.2, true, 4, 0.5},
                 {6.99, true, 7, 1},  {12.5, true, 13, 1},   {2.4, false, 33, 1}, {40, false, 33, 1}};
    for (const Case &c : cases) {
        const AxisScale s = p6AxisScale(c.groupMax, c.scaled);
        EXPECT_EQ(s.maximum, c.maximum) << c.groupMax << " " << c.scaled;
        EXPECT_EQ(s.increment, c.increment) << c.groupMax << " " << c.scaled;
    }
}

// Counts run from the oldest year to the newest. A full set of results needs no mark (4 for LL, 12
// for COR, 9 for FND, 3 for PS), and a smaller count is shown as a number. A zero stays blank
// until the row has had data and is "N/A" after that, so {0, 4, 0} gives "", "", "N/A".
TEST(GroupAverageGraph, MarksOfARowAcrossTheYears) {
    struct Case {
        const char *subject;
        std::vector<int> counts;
        std::vector<std::string> marks;
    } cases[] = {
        {"LL", {0, 4, 0}, {"", "", "N/A"}},
        {"LL", {3}, {"3"}},
        {"LL", {0, 0, 2, 0}, {"", "", "2", "N/A"}},
        {"ALL", {26, 25}, {"", "25"}},
        {"COR", {12, 11}, {"", "11"}},
        {"FND", {9, 8}, {"", "8"}},
        {"PS", {3, 2}, {"", "2"}},
        {"READING", {0, 0}, {"", ""}},
        {"ART", {1, 0}, {"", "N/A"}},
    };
    for (const Case &c : cases) {
        // p6MarkText updates this flag as it goes along the row. It has to start as false for each
        // row, and the counts have to be passed in year order.
        bool hadData = false;
        std::vector<std::string> marks;
        for (int n : c.counts) marks.push_back(p6MarkText(c.subject, n, hadData));
        EXPECT_EQ(marks, c.marks) << c.subject;
    }
}

// A short name stays on one line. A long one breaks after the comma, with the line break taking
// the place of the space, and a long name without a comma is left whole.
TEST(GroupAverageGraph, RowLabelSplitsALongNameAfterTheSurname) {
    EXPECT_EQ(p6RowLabel("Able, Ann\rY05 SLD"), "Able, Ann\rY05 SLD");
    EXPECT_EQ(p6RowLabel("Featherstonehaugh, Montmorency\rY05 SLD"), "Featherstonehaugh,\rMontmorency\rY05 SLD");
    EXPECT_EQ(p6RowLabel("No comma at all in this long name\rY05"), "No comma at all in this long name\rY05");
}

TEST(GroupAverageGraph, YearSeriesFromTheOptions) {
    core::YearGlobals years;
    years.EffectiveYear = years.SystemYear = 2011;
    years.HistoryYearCount = 2;
    years.YearsSince2000 = 11;
    core::TargetFlags targets;
    targets.CurrentTargetsOn = true;
    GraphSettings settings;
    ProgressGraphOptions o(years, targets, settings);
    // Default: two earlier years and this year.
    EXPECT_EQ(chooseYearSeries(o, 2).entries.size(), 3u);

    // Custom with the current-year target and without this year: the target is a bar.
    o.customGraph = true;
    for (auto &row : o.minus) row.active = false;
    o.minus[1].active = true;
    o.thisYear.active = false;
    o.plus1.active = true;
    // Two entries: the one ticked earlier year, then the target as a bar of its own. targetSlot is
    // 0 because there is no bar for a target point to sit on.
    YearSeriesTable bars = chooseYearSeries(o, 2);
    ASSERT_EQ(bars.entries.size(), 2u);
    EXPECT_EQ(bars.entries[1].kind, 1);
    EXPECT_EQ(bars.targetSlot, 0);

    // With this year ticked the target is a point on this year's bar.
    o.thisYear.active = true;
    const YearSeriesTable points = chooseYearSeries(o, 2);
    // Still two entries, now the earlier year and this year: the target adds no third one.
    ASSERT_EQ(points.entries.size(), 2u);
    EXPECT_EQ(points.targetSlot, 2);
}

// Class 4A of 23 pupils and 4B of 2, year group 5, with Language and Literacy results in the
// current year and two earlier ones. 4B's first pupil has all four only last year; its second
// three this year.
std::vector<SynPupil> twoClasses() {
    std::vector<SynPupil> out;
    const char *ll[] = {"READING", "WRITING", "SPEAKING", "LISTENING"};
    for (int i = 0; i < 25; ++i) {
        SynPupil p;
        // The numbers are padded to two digits so that sorting by name keeps the numeric order,
        // Pupil01 to Pupil23, and "Pupil01, Ann" is on the first printed page.
        p.surname = i < 23 ? "Pupil" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) : (i == 23 ? "Bell" : "Case");
        p.forename = "Ann";
        p.yearGroup = 5;
        p.cls = i < 23 ? "4A" : "4B";
        if (i < 23) {
            // Slot 0 is the current year and scores the highest. The second pupil (i = 1) has 4 +
            // 1 + 2 = 7 this year, 6 last year and 5 the year before.
            for (int slot = 0; slot <= 2; ++slot)
                for (const char *f : ll) p.codes[slot][f] = 4 + i % 3 + (2 - slot);
        } else if (i == 23) {
            for (const char *f : ll) p.codes[1][f] = 5;
        } else {
            for (int a = 0; a < 3; ++a) p.codes[0][ll[a]] = 6;
        }
        out.push_back(p);
    }
    return out;
}

// The synthetic tables, options and group choices that the page tests start from. Member order
// matters: the options are built from the tree's context and from settings, so both come before
// them.
struct World {
    SynTree t{twoClasses()};
    GraphSettings settings;
    std::unique_ptr<ProgressGraphOptions> options;
    // The group report window's choices.
    reports::GroupReportRequest group{.filterText = "for all pupils", .groupField = "CLASS", .basisNeed = "Ignore"};
    // The tree is opened first, then the history is set to two years, and only then are the
    // options made, so that they are built with those two years. The options sit behind a pointer
    // because they cannot be made before this point.
    World() {
        t.openForAnalysis("");
        core::AppContext &ctx = t.ctx;
        ctx.years.HistoryYearCount = 2;
        for (int slot = 1; slot <= 2; ++slot) ctx.dmPupilData.taMinus(slot).setIndexName("PUPIL_ID");
        options = std::make_unique<ProgressGraphOptions>(ctx.years, ctx.targets, settings);
        options->progressChecked = false;
    }
    // Fills P6Data for Language and Literacy, grouped by class. Gives false when LoadP6Data does,
    // and the tests stop there because they would have no rows to page.
    bool load() {
        core::AppContext &ctx = t.ctx;
        core::TableComponent &p6 = ctx.dmTemporary.taP6Data;
        const LevelGraphs graphs(levelGraphSources(pupilChartParts(ctx), [] { return std::string("Ignore"); }), *options,
                                 settings);
        P6Grouping grouping;
        grouping.reportGroupField = group.groupField;
        WorkingTable working{p6,
                             [&p6](bool exclusive) {
                                 // The exclusive setting has to be made before the table is
                                 // opened.
                                 p6.setExclusive(exclusive);
                                 p6.open();
                             },
                             [&p6] {
                                 // The open check lets this be called when the table is already
                                 // closed. Exclusive use is switched off again afterwards, so a
                                 // later open is a shared one.
                                 if (p6.isOpen()) p6.close();
                                 p6.setExclusive(false);
                             }};
        if (!graphs.LoadP6Data("LL", ctx.dmPupilData.taMinus0, working, grouping, t.ui)) return false;
        // The group order is chosen after the load, so the rows are read class by class when the
        // pages are made.
        p6.setIndexName("GROUP_KEY");
        return true;
    }
};

TEST(GroupAverageGraph, PagesOfTwoClasses) {
    World w;
    ASSERT_TRUE(w.load());
    PLevelGraph6 g(p6Parts(w.t.ctx), "LL", chooseYearSeries(*w.options, 2), "Ignore", w.group);
    EXPECT_EQ(g.yearSlots().entries.size(), 3u);
    // The years of a row share 0.7 of its height: with three years each bar gets about 0.233.
    EXPECT_DOUBLE_EQ(g.barThickness(), 0.7 / 3);
    const std::vector<P6Page> pages =
        g.paginate(w.t.ctx.dmTemporary.taP6Data, [](const dbf::Cursor &r) { return "Class " + core::trimmedText(r, "GROUP_VAL"); },
                   false);
    ASSERT_EQ(pages.size(), 4u);
    // The 23 pupils of 4A take pages of 10, 10 and 3. 4B starts a new page for its 2 pupils even
    // though the third page has room, and its page number goes back to 1.
    const std::size_t rows[] = {10, 10, 3, 2};
    const int numbers[] = {1, 2, 3, 1};
    const bool first[] = {true, false, false, true};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[i].rows.size(), rows[i]) << i;
        EXPECT_EQ(pages[i].pageInGroup, numbers[i]) << i;
        EXPECT_EQ(pages[i].firstOfGroup, first[i]) << i;
    }
    EXPECT_EQ(pages[0].groupName, "Class 4A");
    EXPECT_EQ(g.groupTitle(pages[0]), "TARLO average scores for Language and Literacy for all pupils");
    EXPECT_EQ(g.continuationTitle(pages[1]), "TARLO average scores for Language and Literacy for all pupils (continued)");
    EXPECT_EQ(g.continuationGroupName(pages[1]), "Class 4A (continued)");

    // 4B: Bell has results last year only (0, 4, 0), Case three of four this year.
    const ChartSpec chart = g.chart(pages[3], w.t.ctx.lookups.Levels);
    std::vector<std::string> bell, cse;
    // Series 1 to 3 are the years, oldest first. Point 0 is Bell and point 1 is Case, in name
    // order.
    for (int k = 1; k <= 3; ++k) {
        bell.push_back(markText(chart.at(k), 0));
        cse.push_back(markText(chart.at(k), 1));
    }
    EXPECT_EQ(bell, (std::vector<std::string>{"", "", "N/A"}));
    EXPECT_EQ(cse, (std::vector<std::string>{"", "", "3"}));
    EXPECT_EQ(chart.at(1).kind, SeriesKind::HorizontalBar);
    // Case has three results of 6 and the average is 18 / 3 = 6, not 18 / 4 = 4.5: a missing
    // subject is left out of the divisor. The bars are horizontal, so the value is in x.
    EXPECT_DOUBLE_EQ(chart.at(3).points[1].x, 6) << "Case's average this year";
    // Scaled axes from the group's largest value: 4B's is 6 (P06), so 0..7 in steps of 1.
    EXPECT_EQ(chart.axis(AxisSide::Top).maximum, 7);
    EXPECT_EQ(chart.axis(AxisSide::Bottom).increment, 1);
    // One label for each pupil on the page.
    EXPECT_EQ(chart.axis(AxisSide::Left).fixedLabels.size(), 2u);
}

TEST(GroupAverageGraph, PrintedPagesReadBack) {
    World w;
    ASSERT_TRUE(w.load());
    TfmPLevelGraph6 form(pupilChartParts(w.t.ctx), w.t.ctx.dmTemporary.taP6Data, "LL", chooseYearSeries(*w.options, 2), w.group,
                         [] { return reports::FooterTime{2011, 6, 1, 9, 30, 0}; });
    EXPECT_EQ(form.report().title, "TARLO average scores for Language and Literacy");
    const std::string folder = tarlo::test::testOutputFolder("graphs");
    const std::string pdf = folder + "/group-average-graph.pdf";
    reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
    // The layout has to start successfully before the exporter is given it to write.
    ASSERT_TRUE(layout.start());
    reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    EXPECT_EQ(tarlo::test::pdfPages(pdf), 4);
    const std::string text = tarlo::test::pdfText(pdf);
    std::vector<std::string> pages;
    // Cuts the text at the form feeds between pages. The piece after the last form feed is kept
    // too, even if it is empty, which is why the check below asks for at least four pieces and not
    // exactly four.
    for (std::size_t from = 0;;) {
        const std::size_t ff = text.find('\f', from);
        pages.push_back(text.substr(from, ff == std::string::npos ? std::string::npos : ff - from));
        if (ff == std::string::npos) break;
        from = ff + 1;
    }
    ASSERT_GE(pages.size(), 4u);
    const char *pageLabels[] = {"Page 1", "Page 2", "Page 3", "Page 1"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(pages[i].find(pageLabels[i]), std::string::npos) << i << pages[i];
        // Compares two truth values, so it checks both ways: "(continued)" must be on the second
        // and third pages and must be missing from the first page of each class.
        EXPECT_EQ(pages[i].find("(continued)") != std::string::npos, i == 1 || i == 2) << i << pages[i];
        EXPECT_EQ(pages[i].find("This graph shows the averages for the Language and Literacy subject group") !=
                      std::string::npos,
                  i == 0 || i == 3)
            << i;
    }
    EXPECT_NE(pages[0].find("Pupil01, Ann"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("Class 4A (continued)"), std::string::npos) << pages[1];
    EXPECT_NE(pages[3].find("Class 4B"), std::string::npos) << pages[3];
    EXPECT_NE(pages[3].find("Basis need for comparison: Ignore"), std::string::npos) << pages[3];
    // The step of 3 visits pages 1 and 4, the first page of each class, and makes PNG pictures of
    // them at 60 dots per inch. Nothing is checked after this.
    for (int p = 1; p <= 4; p += 3)
        tarlo::test::runCommand("pdftoppm -png -r 60 -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" +
                                pdf + "' '" + folder + "/group-average-graph'");
}

}  // namespace
}  // namespace tarlo::graphs::test
