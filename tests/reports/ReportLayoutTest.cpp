// The layout: groups with a page per group and group page numbers, band mechanics (collapse,
// children, keep-together, stretching over pages) and repeated renderings.

#include <gtest/gtest.h>

#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/reports/ReportFixtures.h"

namespace tarlo::reports {
namespace {

std::vector<Page> layAll(Report &r, RenderTarget target = RenderTarget::Preview) {
    ReportPages pages(r, target);
    std::vector<Page> out;
    Page p;
    while (pages.next(p)) out.push_back(std::move(p));
    return out;
}

TEST(ReportLayout, GroupsStartOnNewPagesNumberedFromOne) {
    // 25 pupils in classes of 8, 8, 8, 1; a class of 8 rows fits one landscape page.
    auto r = test::classListReport(25, 8);
    std::vector<Page> pages = layAll(*r);
    ASSERT_EQ(pages.size(), 4u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].hasText("C" + std::to_string(i + 1))) << i;
        EXPECT_TRUE(pages[i].hasText("Page 1")) << i;
    }
    EXPECT_TRUE(pages[3].hasText("Pupil 25"));
    EXPECT_TRUE(pages[0].hasText("End of class"));
}

TEST(ReportLayout, LongGroupRunsOverPagesWithGroupPageNumbers) {
    // One class of 60 rows takes several pages numbered 1, 2, 3; the next class restarts at 1.
    auto r = test::classListReport(70, 60);
    std::vector<Page> pages = layAll(*r);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_TRUE(pages[0].hasText("Page 1"));
    EXPECT_TRUE(pages[1].hasText("Page 2"));
    EXPECT_TRUE(pages.back().hasText("C2"));
    EXPECT_TRUE(pages.back().hasText("Page 1"));
    // No page holds only headers.
    for (const Page &p : pages) EXPECT_TRUE(p.plainText().find("Pupil") != std::string::npos) << p.number;
}

TEST(ReportLayout, PdfPageCountAndGroupStarts) {
    // 25 pupils of a DBF table in CLASS order.
    const std::string dir = test::outputFolder("layout-pdf");
    dbf::Cursor table;
    test::classListTable(table, dir + "/pupils.dbf", 25, 8);
    auto r = test::classListReport(25, 8, &table);
    const std::string file = dir + "/classlist.pdf";
    ReportPages pages(*r, RenderTarget::File);
    PdfExporter().write(pages, file, {r->title, {}});
    EXPECT_EQ(test::pdfPages(file), 4);
    const std::string text = test::pdfText(file);
    // Each page's text: the class and "Page 1".
    std::size_t from = 0;
    for (int i = 1; i <= 4; ++i) {
        const auto ff = text.find('\f', from);
        const std::string page = text.substr(from, ff == std::string::npos ? std::string::npos : ff - from);
        EXPECT_NE(page.find("C" + std::to_string(i)), std::string::npos) << page;
        EXPECT_NE(page.find("Page 1"), std::string::npos) << page;
        from = ff + 1;
    }
}

}  // namespace
}  // namespace tarlo::reports
