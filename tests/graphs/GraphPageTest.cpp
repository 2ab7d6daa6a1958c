/*
 * Builds graph report pages of several kinds and checks them at three depths: the band heights and
 * labels in the report, the text of the laid-out pages, and the files that saving produces. The
 * kind string given to the constructor decides which heading band keeps its height, and the chart
 * gets what is left of 651 units. Labels and the chart are set on the page before it is laid out
 * or saved. Saving asks a scripted user interface for the file, so each answer has to be queued
 * before save is called.
 */
#include <regex>
#include <filesystem>

#include <gtest/gtest.h>

#include "graphs/page/TfmGraphReportL.h"
#include "reports/document/ReportLayout.h"
#include "tests/graphs/ChartFixtures.h"
#include "tests/graphs/GraphTables.h"
#include "tests/support/Command.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::graphs::test {
namespace {

namespace fs = std::filesystem;

// Fixed footer details. The PDF test looks for the forename, surname and school name in the
// printed text, so changing them here means changing the expected strings there.
reports::ReportFooterContext footer() {
    reports::ReportFooterContext c;
    c.userForename = "Ann";
    c.userSurname = "Teacher";
    c.schoolNumber = "9991234";
    c.schoolName = "Oak School";
    c.systemYear = core::Year(2016);
    c.versionText = "0.1.0.0";
    return c;
}

// Stands in for the clock and is passed to the page as a function. It makes the printed line
// predictable: "Printed on 14 July 2016 at 10:30:00".
reports::FooterTime fixedTime() { return {2016, 7, 14, 10, 30, 0}; }

// Lays the report out for preview and collects its pages. The one Page object is refilled on each
// turn, so a copy is stored before the next call.
std::vector<reports::Page> pagesOf(reports::Report &r) {
    std::vector<reports::Page> out;
    reports::ReportPages pages(r, reports::RenderTarget::Preview);
    reports::Page p;
    while (pages.next(p)) out.push_back(p);
    return out;
}

using tarlo::test::runCommand;

TEST(GraphPage, Comp1ShowsItsHeadingAndTheChartTakesTheRest) {
    GraphTables tables(2016, 0);
    TfmGraphReportL page("Comp1", "", "Tarlo 2016", footer(), tables.levels, fixedTime);
    page.label("lblComp1Title").text = "Comparison of progress vs expectations for 'Reading'";
    page.label("lblTotalCount").text = "42";
    page.setChart(fixtureChart());
    EXPECT_EQ(page.report().band("Comp1PageHeader").height, 118);
    for (const char *other : {"PctlPupilPageHeader", "PctlPageHeader", "Comp3PageHeader", "PGPageHeader"})
        EXPECT_EQ(page.report().band(other).height, 0) << other;
    // 651 less the 118 of the heading leaves 533 for the chart, and the chart control in the
    // report must have that same height.
    EXPECT_EQ(page.chartHeight(), 651 - 118);
    EXPECT_EQ(page.report().control("QRChart1").rect.height(), 651 - 118);
    const auto pages = pagesOf(page.report());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].hasText("Tarlo 2016"));
    EXPECT_TRUE(pages[0].hasText("Comparison of progress vs expectations for 'Reading'"));
    EXPECT_TRUE(pages[0].hasText("Pupils for whom comparison possible"));
    // This text and the next belong to other kinds' headings: a band of height 0 must leave none
    // of its labels on the page.
    EXPECT_FALSE(pages[0].hasText("TARLO categories of need for analysis"));
    EXPECT_FALSE(pages[0].hasText("Pupils for whom progress can be calculated"));
    // The "0" marks of the comparison kinds are left out.
    EXPECT_TRUE(page.chart().at(0).marks.hideZero);
    EXPECT_TRUE(page.chart().title.empty());
}

// The spread of differences: bars of the percentage in each band, and beside them the
// inactive series of band counts that the printed marks read.
ChartSpec spreadChart(const std::vector<double> &counts) {
    ChartSpec c;
    Series bars;
    bars.kind = SeriesKind::Bar;
    bars.barLayout = BarLayout::Stacked;
    bars.barWidthPercent = 100;
    bars.marks.visible = true;
    Series count;
    count.active = false;
    // The counts must add up to more than zero, since each bar's height is divided by this total.
    // For {3, 0, 12, 2.9, 7} the total is 24.9, so the third bar is 12 * 100 / 24.9, about 48.2 %.
    double total = 0;
    for (double n : counts) total += n;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // On screen a band's mark shows its count, none for an empty band.
        const std::string shown = counts[i] > 0 ? std::to_string(static_cast<int>(counts[i])) : std::string();
        bars.add(static_cast<double>(i), counts[i] * 100 / total,
                 "-" + std::to_string(i) + "\rto\r" + std::to_string(i));
        bars.points.back().mark = shown;
        count.add(static_cast<double>(i), counts[i]);
    }
    // The order matters: the bars are series 0, which the tests read, and the counts come last, so
    // pop_back can take them away.
    c.series = {bars, count};
    c.axis(AxisSide::Left).title = "Percentage of group";
    return c;
}

// Printed, every band is marked with the whole part of its count, an empty band with "0".
TEST(GraphPage, Comp2MarksTheBandCounts) {
    GraphTables tables(2016, 0);
    const ChartSpec screen = spreadChart({3, 0, 12, 2.9, 7});
    struct Case {
        int index;
        const char *text;
    };
    // 2.9 gives "2" because the fraction is cut off, not rounded. Index 5 is one past the last
    // band and -1 is before the first; both give an empty text instead of reading outside the
    // series.
    for (const Case k :
         {Case{0, "3"}, Case{1, "0"}, Case{2, "12"}, Case{3, "2"}, Case{4, "7"}, Case{5, ""}, Case{-1, ""}})
        EXPECT_EQ(TfmGraphReportL::CompGraph2GetMarkText(screen, k.index), k.text) << k.index;
    // Without the count series there is nothing to take a band's number from, and the mark text is
    // empty even for a valid band.
    ChartSpec noCounts = screen;
    noCounts.series.pop_back();
    EXPECT_EQ(TfmGraphReportL::CompGraph2GetMarkText(noCounts, 0), "");

    TfmGraphReportL page("Comp2", "", "Tarlo 2016", footer(), tables.levels, fixedTime);
    page.label("lblComp1Title").text = "Spread of differences from expected progress";
    page.setChart(screen);
    EXPECT_EQ(page.report().band("Comp1PageHeader").height, 118);
    const Series &bars = page.chart().at(0);
    const char *printed[] = {"3", "0", "12", "2", "7"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(markText(bars, i), printed[i]) << i;
    // Hiding zeros would drop the "0" of the empty band, so this kind has it off while Comp1 has
    // it on.
    EXPECT_FALSE(bars.marks.hideZero);
    EXPECT_EQ(markText(screen.at(0), 1), "");  // the screen chart keeps its own marks

    const std::string folder = tables.dir.file("Saved reports");
    fs::create_directories(folder);
    tarlo::test::ScriptedUserInterface ui;
    ui.answerFile(ui::FileAnswer{folder + "/spread.pdf", 1});
    ASSERT_EQ(page.save(ui, folder, "TARLO analysis of spread of differences from expected progress").outcome,
              reports::SaveOutcome::Saved);
    const std::string text = tarlo::test::pdfText(folder + "/spread.pdf");
    EXPECT_NE(text.find("Spread of differences from expected progress"), std::string::npos) << text;
    // The word boundaries keep 12 from being found inside a longer run of digits, such as the
    // school number 9991234.
    EXPECT_TRUE(std::regex_search(text, std::regex("\\b12\\b"))) << text;
}

// A kind that matches no heading is accepted: all five bands collapse and the chart takes the full
// 651. The second constructor argument is empty here, and the scale reads "NC Levels".
TEST(GraphPage, UnknownKindHidesEveryHeading) {
    GraphTables tables(2016, 0);
    TfmGraphReportL page("Other", "", "Tarlo 2016", footer(), tables.levels, fixedTime);
    for (const char *band :
         {"PctlPupilPageHeader", "PctlPageHeader", "Comp1PageHeader", "Comp3PageHeader", "PGPageHeader"})
        EXPECT_EQ(page.report().band(band).height, 0) << band;
    EXPECT_EQ(page.chartHeight(), 651);
    EXPECT_EQ(page.GraphReportScale(), "NC Levels");
}

// The three blocks share one folder and depend on their order: the first leaves a single PDF, the
// second counts files starting from it, and the third expects no change at all.
TEST(GraphPage, SaveAsPdfPicturesOrNothing) {
    GraphTables tables(2016, 0);
    const std::string folder = tables.dir.file("Saved reports");
    fs::create_directories(folder);
    {
        TfmGraphReportL page("PercentileSchool", "P Levels", "Tarlo 2016", footer(), tables.levels, fixedTime);
        page.label("lblPctlTitle").text = "TARLO percentiles for 'Reading'";
        page.setChart(fixtureChart());
        tarlo::test::ScriptedUserInterface ui;
        // The number in the answer picks the file type: 1 saves a PDF here, and 2 in the next
        // block saves SVG pictures.
        ui.answerFile(ui::FileAnswer{folder + "/graph.pdf", 1});
        const reports::SaveResult saved = page.save(ui, folder, "TARLO percentiles graph");
        ASSERT_EQ(saved.outcome, reports::SaveOutcome::Saved);
        const std::string text = tarlo::test::pdfText(folder + "/graph.pdf");
        EXPECT_NE(text.find("Tarlo 2016"), std::string::npos) << text;
        EXPECT_NE(text.find("TARLO percentiles for 'Reading'"), std::string::npos);
        EXPECT_NE(text.find("Printed on 14 July 2016 at 10:30:00 by Ann Teacher"), std::string::npos) << text;
        EXPECT_NE(text.find("Oak School"), std::string::npos);
        // The chart itself, marks included, is on the one page.
        EXPECT_NE(text.find("Tgt"), std::string::npos) << text;
        EXPECT_EQ(tarlo::test::pdfPages(folder + "/graph.pdf"), 1);
    }
    {
        TfmGraphReportL page("PG", "", "Tarlo 2016", footer(), tables.levels, fixedTime);
        page.setChart(fixtureChart());
        tarlo::test::ScriptedUserInterface ui;
        ui.answerFile(ui::FileAnswer{folder + "/pictures.svg", 2});
        // A default-made directory iterator is the end marker, so the distance is the number of
        // entries in the folder. It is taken before saving to compare with afterwards.
        const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
        const reports::SaveResult saved = page.save(ui, folder, "TARLO graph");
        ASSERT_EQ(saved.outcome, reports::SaveOutcome::Saved);
        int pdfs = 0, pictures = 0;
        for (const auto &e : fs::directory_iterator(folder)) {
            pdfs += e.path().extension() == ".pdf";
            pictures += e.path().extension() == ".svg";
        }
        EXPECT_EQ(pdfs, 1);  // the one from before
        EXPECT_GE(pictures, 1);
        // The growth equals the number of SVG files, so saving pictures left no other file behind,
        // such as a temporary one.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before + pictures);
    }
    {
        TfmGraphReportL page("Comp3", "", "Tarlo 2016", footer(), tables.levels, fixedTime);
        page.setChart(fixtureChart());
        tarlo::test::ScriptedUserInterface ui;
        // No file answer means the user cancelled the dialog.
        ui.answerFile(std::nullopt);
        const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
        EXPECT_EQ(page.save(ui, folder, "TARLO graph").outcome, reports::SaveOutcome::Cancelled);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);
    }
}

}  // namespace
}  // namespace tarlo::graphs::test
