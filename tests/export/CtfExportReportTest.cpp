// The End of Key Stage exports' preview report over a demo tree with KS1, KS2 and KS3 pupils:
// written to PDF and read back by pdftotext page by page, a picture of the first KS1 page under
// test-output/reports, and its colours on screen and on paper.

#include <gtest/gtest.h>

#include <regex>

#include "export/formats/TfmCtfExportReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/export/XmlExportFixture.h"
#include "tests/support/Command.h"

namespace tarlo::exports::test {
namespace {

// The pages' texts as pdftotext lays them out.
std::vector<std::string> pdfPages(TfmCtfExportReport &form, const std::string &name) {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    fs::create_directories(dir);
    const std::string pdf = dir + "/" + name + ".pdf";
    fs::remove(pdf);
    reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
    EXPECT_TRUE(layout.start());
    reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    ::tarlo::test::runCommand("pdftoppm -png -r 70 -f 1 -l 1 '" + pdf + "' '" + dir + "/" + name + "'");
    std::vector<std::string> pages;
    std::string text = ::tarlo::test::pdfText(pdf);
    std::size_t at = 0, ff;
    while ((ff = text.find('\f', at)) != std::string::npos) {
        pages.push_back(text.substr(at, ff - at));
        at = ff + 1;
    }
    return pages;
}

// The words of the line that starts with `title` on a page.
std::vector<std::string> wordsAfter(const std::string &page, const std::string &title) {
    const std::size_t at = page.find(title);
    if (at == std::string::npos) return {};
    const std::string line = page.substr(at + title.size(), page.find('\n', at) - at - title.size());
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(CtfExportReport, AGroupPerKeyStageWithItsOwnPagesAndDerivedRows) {
    Am7Tree t(40);
    ASSERT_TRUE(t.started);
    // Enough KS1 pupils for their group to run over a page, then one KS2 and one KS3 pupil.
    std::vector<KeyStagePupil> pupils(24, threeKeyStages()[0]);
    for (KeyStagePupil &p : pupils) p.surname.clear();
    pupils.push_back({6, {{"READING", "P3i"}, {"WRITING", "P3i"}}, ""});
    pupils.push_back(threeKeyStages()[2]);
    makeKeyStagePupils(t, pupils);

    // The current-year table as the export leaves it: its pupils by year group, then name.
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    if (!m.isOpen()) m.open();
    m.setFilter("SELECTED.and.ON_ROLL.and.(YEAR_GRP=2 .or. YEAR_GRP=6 .or. YEAR_GRP=9 )");
    dbf::TagDef tag;
    tag.name = "YEARGRPNAM";
    tag.expression = "STR(YEAR_GRP,2,0)+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))";
    tag.forCondition = ".not.deleted()";
    const std::string index = t.work("yeargroup.nsx");
    fs::create_directories(fs::path(index).parent_path());
    m.createIndexFile(index, {tag});
    m.setOrder("YEARGRPNAM");
    m.first();

    auto tables = std::make_shared<const EoksTables>(readEoksSource(t.ctx.dmLookup), 2011, t.ctx.lookups.Levels);
    CtfExportReportRequest request = ctfExportReportRequest(t.ctx);
    request.helpLine = "Call the TARLO help line on 0800 000 000";
    TfmCtfExportReport form(request, tables, m);
    const std::vector<std::string> pages = pdfPages(form, "ctf-export-report");
    ASSERT_GE(pages.size(), 4u);

    // Each key stage starts a page with its heading and introduction; page numbers restart.
    std::vector<std::string> starts, numbers;
    const std::regex pageNo(R"(Page (\d+))");
    for (const std::string &p : pages) {
        std::smatch mt;
        numbers.push_back(std::regex_search(p, mt, pageNo) ? mt[1].str() : "?");
        for (const char *ks : {"KS1", "KS2", "KS3"})
            if (p.find(std::string("End of Key Stage Teacher Assessment results for ") + ks + "\n") != std::string::npos ||
                p.find(std::string("End of Key Stage Teacher Assessment results for ") + ks + " ") != std::string::npos)
                if (p.find("(continued)") == std::string::npos) starts.push_back(ks);
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"KS1", "KS2", "KS3"})) << ::testing::PrintToString(pages);
    std::vector<std::string> expectedNumbers;
    for (std::size_t i = 1; i + 2 <= pages.size(); ++i) expectedNumbers.push_back(std::to_string(i));
    expectedNumbers.push_back("1");
    expectedNumbers.push_back("1");
    EXPECT_EQ(numbers, expectedNumbers);
    EXPECT_NE(pages[0].find("pupils in NC Year 2 and the End of Key Stage Teacher Assessments"), std::string::npos);
    EXPECT_NE(pages[0].find("Call the TARLO help line on 0800 000 000"), std::string::npos);
    EXPECT_NE(pages[1].find("End of Key Stage Teacher Assessment results for KS1 (continued)"), std::string::npos);
    EXPECT_EQ(pages[1].find("This report lists the assessment results"), std::string::npos);
    EXPECT_NE(pages[pages.size() - 2].find("pupils in NC Year 6"), std::string::npos);

    // A KS1 pupil: the eighth aspect (data handling, 4c) stays empty; the TA row holds reading,
    // writing, speaking and listening, mathematics and science enquiry.
    for (std::size_t i = 0; i + 2 < pages.size(); ++i) EXPECT_EQ(pages[i].find("4c"), std::string::npos);
    EXPECT_EQ(wordsAfter(pages[0], "KS1 TA results (NC Levels)"),
              (std::vector<std::string>{"2A", "3", "2", "2B", "3"}));
    EXPECT_EQ(wordsAfter(pages[0], "KS1 TA results (P Scales)"), std::vector<std::string>{});
    // The KS2 pupil: reading and writing at P3 give the English P scale result only.
    EXPECT_EQ(wordsAfter(pages[pages.size() - 2], "KS2 TA results (P Scales)"), std::vector<std::string>{"P3i"});
    EXPECT_EQ(wordsAfter(pages[pages.size() - 2], "KS2 TA results (NC Levels)"),
              (std::vector<std::string>{"W", "W"}));
    // The KS3 pupil: art's P level and teacher assessment, and MFL's level in its column.
    EXPECT_EQ(wordsAfter(pages.back(), "KS3 TA results (P Scales)"), std::vector<std::string>{"P5"});
    EXPECT_EQ(wordsAfter(pages.back(), "KS3 TA results (NC Levels)"), (std::vector<std::string>{"5", "W", "4"}));

    // Coloured rows on screen, white on paper.
    reports::ReportLayout printed(form.report(), reports::RenderTarget::Printer);
    ASSERT_TRUE(printed.start());
    EXPECT_FALSE(form.report().band("ChildBandSEN").color.isValid());
    EXPECT_TRUE(form.report().control("shpKsRule").enabled);
    reports::ReportLayout shown(form.report(), reports::RenderTarget::Preview);
    ASSERT_TRUE(shown.start());
    EXPECT_EQ(form.report().band("ChildBandKS").color, QColor(233, 243, 233));
    m.closeIndexFile(index);
}

}  // namespace
}  // namespace tarlo::exports::test
