// The chart holder: a report's code fills it with a painting function; the page model keeps the
// chart as vectors that replay into PDF (with searchable text) and into pictures at any zoom.

#include <QPainter>
#include <gtest/gtest.h>

#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "tests/reports/ReportFixtures.h"

namespace tarlo::reports {
namespace {

std::unique_ptr<Report> chartPage() {
    auto r = std::make_unique<Report>();
    r->title = "Chart page";
    r->page.landscape = true;
    r->page.printIfEmpty = true;
    Band &t = r->titleBand("TitleBand1", 30);
    t.addText("lblTitle", {0, 0, 800, 24}, "Chart page heading").font.pointSize = 14;
    Band &ph = r->summary("DetailBand1", 600);
    Control &holder = ph.addChart("QRChart1", {0, 0, 1000, 560});
    holder.chart = [](QPainter &p, const QRectF &target) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(target.adjusted(20, 20, -20, -40));
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(QRectF(100, 300, 80, 200));
        p.setBrush(QColor(0, 150, 0));
        p.drawRect(QRectF(300, 200, 80, 300));
        QFont f("Arial");
        f.setPointSizeF(12);
        p.setFont(f);
        p.drawText(QRectF(100, 505, 300, 20), Qt::AlignLeft, "Boys Girls axis label");
    };
    return r;
}

TEST(ChartHolder, ChartIsRecordedAtTheHolderRectangle) {
    auto r = chartPage();
    ReportPages pages(*r, RenderTarget::Preview);
    Page p;
    ASSERT_TRUE(pages.next(p));
    ASSERT_EQ(p.pictures.size(), 1u);
    EXPECT_EQ(p.pictures[0].control, "QRChart1");
    EXPECT_DOUBLE_EQ(p.pictures[0].rect.width(), 1000);
    EXPECT_DOUBLE_EQ(p.pictures[0].rect.height(), 560);
    EXPECT_FALSE(p.pictures[0].picture.isNull());
}

TEST(ChartHolder, ChartTextIsSearchableInPdfAndPicturesRender) {
    auto r = chartPage();
    const std::string dir = test::outputFolder("chart");
    {
        ReportPages pages(*r, RenderTarget::File);
        PdfExporter().write(pages, dir + "/chart.pdf", {r->title, {}});
    }
    const std::string text = test::pdfText(dir + "/chart.pdf");
    EXPECT_NE(text.find("Boys Girls axis label"), std::string::npos) << text;
    EXPECT_NE(text.find("Chart page heading"), std::string::npos);
    {
        ReportPages pages(*r, RenderTarget::File);
        PictureExporter(PictureExporter::Format::Png).write(pages, dir + "/chart.png", {r->title, {}});
    }
    QImage img(QString::fromStdString(dir + "/chart1.png"));
    ASSERT_FALSE(img.isNull());
    // A4 landscape at 150 dpi.
    EXPECT_NEAR(img.width(), 1754, 2);
    // The red bar lies where it was drawn: holder left 10 mm + 100 + 40 units, top 10 mm + 30 + 400.
    const double s = 150.0 / 96.0;
    const QColor c = img.pixelColor(int((unitsFromMm(10) + 140) * s), int((unitsFromMm(10) + 30 + 400) * s));
    EXPECT_GT(c.red(), 150);
    EXPECT_LT(c.green(), 60);
}

}  // namespace
}  // namespace tarlo::reports
