// The End of Key Stage exports' preview report over a demo tree with KS1, KS2 and KS3 pupils:
// its table's rows and results read directly, then written to PDF and read back by pdftotext page
// by page (every row of the table on its line, a pupil's rows on one page), a picture of the first
// KS1 page under test-output/reports, and the workbook's merged captions.

#include <gtest/gtest.h>

#include <regex>

#include "export/formats/FormatsContext.h"
#include "export/formats/TfmCtfExportReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/XlsxExporter.h"
#include "export/formats/CtfExportTable.h"
#include "tests/reports/TablePdf.h"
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
    CtfExportReportRequest request = ctfExportReportRequest(reports::reportRequestSources(t.ctx));
    request.helpLine = "Call the TARLO help line on 0800 000 000";
    TfmCtfExportReport form(request, tables, m);

    // The table: a group per year group titled for its key stage, three rows per pupil.
    const table::ReportTable &table = form.table();
    std::vector<std::string> titles;
    std::vector<std::vector<const table::TableRow *>> pupilsOf(3);
    for (const table::TableRow &r : table.rows()) {
        if (r.kind == table::RowKind::GroupHeader) titles.push_back(r.groupKeys.front() + " " + r.title);
        if (r.kind == table::RowKind::Detail && !titles.empty()) pupilsOf[titles.size() - 1].push_back(&r);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"2 End of Key Stage Teacher Assessment results for KS1",
                                                "6 End of Key Stage Teacher Assessment results for KS2",
                                                "9 End of Key Stage Teacher Assessment results for KS3"}));
    ASSERT_EQ(pupilsOf[0].size(), 24u * 3);
    ASSERT_EQ(pupilsOf[1].size(), 3u);
    ASSERT_EQ(pupilsOf[2].size(), 3u);
    // A row's filled cells from the third column on (the results under their subjects).
    const auto results = [&](const table::TableRow &r) {
        std::vector<std::string> out;
        for (std::size_t c = 2; c < table.columns.size(); ++c)
            if (const std::string d = r.cell(c).display(); !d.empty()) out.push_back(d);
        return out;
    };
    const auto columnOf = [&](const std::string &heading) {
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            if (table.columns[c].heading == heading) return c;
        return table.columns.size();
    };
    // A KS1 pupil: the eighth aspect (data handling, 4c) stays empty; the TA row holds reading,
    // writing, speaking and listening, mathematics and science enquiry.
    const table::TableRow &ks1 = *pupilsOf[0][0];
    EXPECT_EQ(ks1.cell(1).display(), "Y02");
    EXPECT_TRUE(ks1.cell(columnOf("Data")).isEmpty());
    EXPECT_EQ(ks1.cell(columnOf("Reading")).type(), table::CellType::Level);
    for (const table::TableRow *r : pupilsOf[0])
        for (const std::string &v : results(*r)) EXPECT_NE(v, "4c");
    EXPECT_EQ(pupilsOf[0][1]->cell(0).display(), "KS1 TA results (P Scales)");
    EXPECT_EQ(pupilsOf[0][1]->cell(0).span(), 2);
    EXPECT_EQ(results(*pupilsOf[0][1]), std::vector<std::string>{});
    EXPECT_EQ(pupilsOf[0][2]->cell(0).display(), "KS1 TA results (NC Levels)");
    EXPECT_EQ(results(*pupilsOf[0][2]), (std::vector<std::string>{"2A", "3", "2", "2B", "3"}));
    EXPECT_EQ(pupilsOf[0][2]->cell(columnOf("Maths (subject)")).display(), "2B");
    EXPECT_EQ(pupilsOf[0][1]->style.background, kPScaleFill);
    EXPECT_EQ(pupilsOf[0][2]->style.background, kTeacherAssessmentFill);
    // The KS2 pupil: reading and writing at P3 give the English P scale result only.
    EXPECT_EQ(results(*pupilsOf[1][1]), std::vector<std::string>{"P3i"});
    EXPECT_EQ(pupilsOf[1][1]->cell(columnOf("English (subject)")).display(), "P3i");
    EXPECT_EQ(results(*pupilsOf[1][2]), (std::vector<std::string>{"W", "W"}));
    // The KS3 pupil: art's P level and teacher assessment, and MFL's level in its column.
    EXPECT_EQ(results(*pupilsOf[2][1]), std::vector<std::string>{"P5"});
    EXPECT_EQ(pupilsOf[2][1]->cell(columnOf("Art")).display(), "P5");
    EXPECT_EQ(results(*pupilsOf[2][2]), (std::vector<std::string>{"5", "W", "4"}));

    const std::vector<std::string> pages = pdfPages(form, "ctf-export-report");
    ASSERT_GE(pages.size(), 4u);
    std::string all;
    for (const std::string &p : pages) all += p + "\f";
    // The year groups' captions head their pages rather than print as rows.
    std::vector<std::string> missing = reports::test::rowsMissingFromPdf(table, all);
    std::erase_if(missing, [](const std::string &row) { return row.rfind("Pupils in NC Year ", 0) == 0; });
    EXPECT_EQ(missing, std::vector<std::string>{}) << all;

    // Each key stage starts a page with its heading and introduction; page numbers restart.
    std::vector<std::string> starts, numbers;
    const std::regex pageNo(R"(Page (\d+))");
    for (const std::string &p : pages) {
        std::smatch mt;
        numbers.push_back(std::regex_search(p, mt, pageNo) ? mt[1].str() : "?");
        for (const char *ks : {"KS1", "KS2", "KS3"})
            if (p.find(std::string("End of Key Stage Teacher Assessment results for ") + ks) != std::string::npos &&
                p.find("(continued)") == std::string::npos)
                starts.push_back(ks);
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
    for (std::size_t i = 0; i + 2 < pages.size(); ++i) EXPECT_EQ(pages[i].find("4c"), std::string::npos);
    EXPECT_EQ(wordsAfter(pages[0], "KS1 TA results (NC Levels)"),
              (std::vector<std::string>{"2A", "3", "2", "2B", "3"}));
    // A pupil's three rows share a page: every page of KS1 ends on a teacher assessment row.
    for (std::size_t i = 0; i + 2 < pages.size(); ++i) {
        const std::size_t last = pages[i].rfind("KS1 TA results");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(pages[i].compare(last, 26, "KS1 TA results (NC Levels)"), 0) << pages[i];
    }
    // No column heading is cut.
    EXPECT_EQ(all.find("\u2026"), std::string::npos) << all;

    // The workbook: the captions of a pupil's second and third rows merged across name and NC year.
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    const std::string xlsx = dir + "/ctf-export-report.xlsx";
    fs::remove(xlsx);
    {
        reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
        ASSERT_TRUE(layout.start());
        reports::XlsxExporter().write(layout, xlsx, {form.report().title, {}, form.report().table.get()});
    }
    const std::string sheet = ::tarlo::test::runCommand("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml");
    // Row 1 the headings, row 2 the first group's caption, rows 3-5 the first pupil.
    EXPECT_NE(sheet.find("<mergeCell ref=\"A4:B4\"/>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<mergeCell ref=\"A5:B5\"/>"), std::string::npos) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"B3\"[^>]*t=\"inlineStr\"><is><t>Y02</t>"))) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"D5\"[^>]*><is><t>2A</t>"))) << sheet;
    m.closeIndexFile(index);
}

}  // namespace
}  // namespace tarlo::exports::test
