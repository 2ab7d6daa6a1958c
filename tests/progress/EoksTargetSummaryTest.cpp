// The end-of-key-stage summary over a current-year table written for the purpose: who is
// counted, the thresholds, the percentages, and the table's filter afterwards; the summary's table
// and its PDF read back by pdftotext.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/dbf/cursor/Cursor.h"
#include "progress/EoksTargetSummary.h"
#include "progress/TfmEoksTargetSummary.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/progress/ProgressFixture.h"
#include "tests/reports/TablePdf.h"
#include "tests/support/Command.h"
#include "TarloTestPaths.h"

namespace tarlo::progress::test {
namespace {

// Follows the summary from stored rows to a printed page. The fixture writes a small table and
// opens it under the caller's filter; the count reads that cursor into an EoksCounts, which then
// feeds both the table and the form that is laid out and exported to PDF. The hand-worked lines
// serve the table test and the PDF test alike, so a changed row means working out the counts and
// those lines again. The constants are level codes as the table stores them, not scores.
constexpr const char *kLevel3 = "28", *kLevel4 = "32", *kLevel5 = "36";  // scores 16, 19, 22

// levels_ and subjects_ come from ProgressFixture, so its SetUp runs first. year_ is declared
// after dir_ and so is destroyed before it.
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
        // The filter drops the unselected row and the one of school 2. The Year 6 row passes it,
        // so the count itself has to leave that one out.
        year_.setFilter(kScope);
    }
    void TearDown() override { year_.close(); }

    static constexpr const char *kScope = "SELECTED.AND.SCHOOL_NUM=\"1\"";
    dbf::test::TempDir dir_;
    dbf::Cursor year_;
};

// The summary's lines as worked out by hand from the rows above: caption = value (2 of 3 is 66,
// rounded down; nobody with a target is "N/A").
std::vector<std::string> expectedLines() {
    // Caption and value are joined by " = ", which the PDF test splits on; the headings have none.
    // 0 of 1 gives 0, while 0 of 0 gives N/A.
    return {
        "Targets for Summer 2012 for End of Key Stage 2: (NC Year 5, Autumn 2010)",
        "Number of pupils in cohort (NC Year 5, Autumn 2010) = 3",
        "Number of pupils in cohort with a target for English = 3",
        "Number of pupils in cohort with a target for Mathematics = 1",
        "Percentage of pupils with a target for English targeted to attain NC Level 4 or above = 66",
        "Percentage of pupils with a target for Mathematics targeted to attain NC Level 4 or above = 0",
        "Targets for Summer 2012 for End of Key Stage 3: (NC Year 8, Autumn 2010)",
        "Number of pupils in cohort (NC Year 8, Autumn 2010) = 1",
        "Number of pupils in cohort with a target for English = 1",
        "Number of pupils in cohort with a target for Mathematics = 0",
        "Percentage of pupils with a target for English targeted to attain NC Level 5 or above = 100",
        "Percentage of pupils with a target for Mathematics targeted to attain NC Level 5 or above = N/A",
    };
}

TEST_F(EoksTest, CountsTheChosenPupilsOfYears5And8AndPutsTheFilterBack) {
    const EoksCounts c = countEndOfKeyStageTargets(year_, *levels_, *subjects_);
    EXPECT_EQ(c.ks2.cohort, 3);
    EXPECT_EQ(c.ks2.englishTargets, 3);
    // The Year 5 scores are 19, 16 and 22 against a threshold of 19: two hits out of three.
    // Reading alone is enough for a target, as the second and third rows show.
    EXPECT_EQ(c.ks2.englishHits, 2);
    EXPECT_EQ(c.ks2.mathsTargets, 1);
    EXPECT_EQ(c.ks2.mathsHits, 0);
    EXPECT_EQ(c.ks3.cohort, 1);
    EXPECT_EQ(c.ks3.englishHits, 1);
    EXPECT_EQ(c.ks3.mathsTargets, 0);
    // The cursor belongs to the caller, so whatever filter the count uses meanwhile, the caller's
    // must be back afterwards.
    EXPECT_EQ(year_.filter(), kScope);
}

TEST_F(EoksTest, TableHoldsTheCountsAndWholePercentages) {
    EoksCounts c = countEndOfKeyStageTargets(year_, *levels_, *subjects_);
    // The effective year 2011 gives both Autumn 2010 for the cohort and Summer 2012 for the
    // targets in the captions.
    const table::ReportTable t = eoksTable(c, core::Year(2011));
    std::vector<std::string> lines;
    for (const table::TableRow &r : t.rows())
        if (r.kind != table::RowKind::Summary) lines.push_back(r.kind == table::RowKind::GroupHeader ? r.caption
                                                                : r.cell(0).display() + " = " + r.cell(1).display());
    const std::vector<std::string> expected = expectedLines();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(t.rows()[2].cell(1).type(), table::CellType::Integer) << "counts are numbers";
    EXPECT_EQ(t.rows()[5].cell(1).type(), table::CellType::Integer) << "2 of 3 is 66, rounded down";
}

TEST_F(EoksTest, PdfShowsTheWholeTableUnderTheIntroduction) {
    EoksReportRequest q;
    q.fullSystemTitle = "Tarlo 2011";
    q.effectiveYear = core::Year(2011);
    q.counts = countEndOfKeyStageTargets(year_, *levels_, *subjects_);
    // A fixed clock keeps the footer's time the same in every run.
    q.clock = [] { return reports::FooterTime{2011, 3, 1, 9, 0, 0}; };
    TfmEoksTargetSummary form(std::move(q));
    const std::string pdf = dir_.file("eoks.pdf");
    {
        // The layout works on the form's report, so the form has to outlive it; start must succeed
        // before the exporter writes pages.
        reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
        ASSERT_TRUE(layout.start());
        reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    }
    EXPECT_EQ(::tarlo::test::pdfPages(pdf), 1);
    const std::string text = ::tarlo::test::pdfText(pdf);
    EXPECT_EQ(reports::test::rowsMissingFromPdf(form.table(), text), std::vector<std::string>{}) << text;
    // Each caption and its value on one line, as worked out above (not as the table holds them).
    for (const std::string &line : expectedLines()) {
        const std::size_t split = line.find(" = ");
        // Captions contain brackets and are quoted to be matched literally. The value must be
        // followed by white space or the end, or an expected 1 would accept 10.
        const std::string pattern = split == std::string::npos
                                        ? reports::test::regexQuoted(line)
                                        : reports::test::regexQuoted(line.substr(0, split)) + " +" +
                                              reports::test::regexQuoted(line.substr(split + 3)) + "($|\\s)";
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << line << " in:\n" << text;
    }
    EXPECT_NE(text.find("TARLO End of Key Stage target summary"), std::string::npos);
    EXPECT_NE(text.find("- the cohort for End of Key Stage 3 is pupils currently in Year 8"), std::string::npos)
        << text;
    const std::string png = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    // pdftoppm does not create folders. Its picture is for looking at, and no check depends on it.
    std::filesystem::create_directories(png);
    ::tarlo::test::runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf + "' '" + png + "/eoks-target-summary'");
}

}  // namespace
}  // namespace tarlo::progress::test
