// A 2,000-page report renders to PDF without holding its pages: the resident size grows by less
// than 100 MB.

#include <QFileInfo>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/reports/ReportFixtures.h"

namespace tarlo::reports {
namespace {

// Measures the process's resident size before and after a report of 2001 * 58 = 116,058 rows is
// written to PDF. The size is the VmRSS figure in Linux's /proc, in kB, or -1 if there is no such
// line. The rows come from a callback that rewrites one control's text, so the test itself never
// holds them all.
long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(LargeReport, TwoThousandPagesToPdfWithBoundedMemory) {
    // NeedData rows, so nothing is kept in advance.
    Report r;
    r.title = "Large report";
    r.page.landscape = false;
    const int rows = 2001 * 58;  // 58 rows a page
    int row = 0;
    // Still null when the callback is made; captured by reference, it is set once the detail band
    // exists, before the layout asks for the first row.
    Control *name = nullptr;
    r.setRowSource(std::make_unique<NeedDataRows>([&] {
        if (row >= rows) return false;
        ++row;
        name->text = "Pupil number " + std::to_string(row) + " with a result line";
        return true;
    }));
    r.pageHeader("PageHeaderBand1", 30).addText("lblTitle", {0, 0, 500, 20}, "Large report");
    name = &r.detail("DetailBand1", 17).addText("lblName", {0, 0, 500, 16});
    r.detail().addText("lblScore", {520, 0, 100, 16}, "P4 2.50 +1.25");
    r.pageFooter("PageFooterBand1", 20).addPageNumber("lblPage", {500, 0, 200, 16});
    const std::string dir = test::outputFolder("large");
    // Taken before ReportPages is built, so what the layout keeps counts too.
    const long before = residentKb();
    ReportPages pages(r, RenderTarget::File);
    PdfExporter().write(pages, dir + "/large.pdf", {r.title, {}});
    const long after = residentKb();
    const int n = test::pdfPages(dir + "/large.pdf");
    EXPECT_GE(n, 2000);
    EXPECT_LT(after - before, 100 * 1024) << "resident size grew by " << (after - before) / 1024 << " MB";
    EXPECT_GT(QFileInfo(QString::fromStdString(dir + "/large.pdf")).size(), 0);
}

}  // namespace
}  // namespace tarlo::reports
