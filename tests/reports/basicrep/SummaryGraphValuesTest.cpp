// "Current outcome analysis graph" run from the group report window over the small school of
// GroupReportWorld.h for Reading: each group's page, its title, and its bars read back from the
// chart as the page draws it (the share of the group's pupils at each outcome level, worked out
// here from the codes), for everyone, grouped by class, boys and girls apart and for one class.

#include <gtest/gtest.h>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "graphs/kinds/GraphsContext.h"
#include "graphs/page/TfmSummaryGraph.h"
#include "tests/reports/basicrep/GroupReportWorld.h"

namespace tarlo::reports::test {
namespace {

// What a chart draws, as a paint engine receives it: filled rectangles and texts, in the page's
// coordinates.
class ChartReader : public QPaintEngine {
public:
    struct Box {
        QRectF rect;
        QColor fill;
    };
    struct Text {
        QPointF at;
        std::string text;
    };
    ChartReader() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &s) override {
        if (s.state() & QPaintEngine::DirtyTransform) transform_ = s.transform();
        if (s.state() & QPaintEngine::DirtyBrush) brush_ = s.brush();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawRects(const QRectF *rects, int n) override {
        for (int i = 0; i < n; ++i) filled(transform_.mapRect(rects[i]));
    }
    void drawRects(const QRect *rects, int n) override {
        for (int i = 0; i < n; ++i) filled(transform_.mapRect(QRectF(rects[i])));
    }
    void drawPath(const QPainterPath &path) override { filled(transform_.map(path).boundingRect()); }
    void drawPolygon(const QPointF *points, int n, PolygonDrawMode) override {
        QPolygonF polygon;
        for (int i = 0; i < n; ++i) polygon << points[i];
        filled(transform_.map(polygon).boundingRect());
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override {
        texts.push_back({transform_.map(p), item.text().toStdString()});
    }
    std::vector<Box> boxes;
    std::vector<Text> texts;

private:
    void filled(const QRectF &r) {
        if (brush_.style() != Qt::NoBrush) boxes.push_back({r, brush_.color()});
    }
    QTransform transform_;
    QBrush brush_;
};

class ChartDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &reader; }
    mutable ChartReader reader;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return 4000;
            case PdmHeight: return 3000;
            case PdmWidthMM: return 1058;
            case PdmHeightMM: return 794;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            default: return 0;
        }
    }
};

// The bars of a page's chart in order from left to right, each as the value of the left axis it
// reaches: the scale from the axis's numbered ticks (their spacing), the bars standing on 0.
std::vector<double> barsOf(const Page &page) {
    std::vector<double> out;
    if (page.pictures.empty()) return out;
    ChartDevice device;
    {
        QPainter painter(&device);
        QPicture picture = page.pictures.front().picture;
        picture.play(&painter);
    }
    const ChartReader &r = device.reader;
    // The numbered ticks of the left axis: numbers at the same x, furthest left.
    std::map<int, std::vector<std::pair<double, double>>> byX;  // x -> (value, y)
    for (const ChartReader::Text &t : r.texts) {
        char *end = nullptr;
        const double v = std::strtod(t.text.c_str(), &end);
        if (!t.text.empty() && end && *end == '\0') byX[int(std::lround(t.at.x()))].push_back({v, t.at.y()});
    }
    const std::vector<std::pair<double, double>> *ticks = nullptr;
    for (const auto &[x, list] : byX)
        if (list.size() >= 2) {
            ticks = &list;
            break;
        }
    EXPECT_NE(ticks, nullptr) << "no numbered axis";
    if (!ticks) return out;
    const auto [low, high] = std::minmax_element(ticks->begin(), ticks->end());
    const double perUnit = (low->second - high->second) / (high->first - low->first);  // page units a unit
    // The bars: filled boxes in the bar colour (the fill most boxes of the plot share that is
    // neither white nor grey), taller than a hair.
    std::map<QRgb, int> fills;
    for (const ChartReader::Box &b : r.boxes)
        if (b.rect.height() > 0.5 && b.fill.saturation() > 40) ++fills[b.fill.rgb()];
    if (fills.empty()) return out;
    const QRgb bar = std::max_element(fills.begin(), fills.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    std::vector<QRectF> bars;
    for (const ChartReader::Box &b : r.boxes)
        if (b.fill.rgb() == bar && b.rect.height() > 0.5) bars.push_back(b.rect);
    std::sort(bars.begin(), bars.end(), [](const QRectF &a, const QRectF &b) { return a.center().x() < b.center().x(); });
    for (const QRectF &b : bars) out.push_back(b.height() / perUnit);
    return out;
}

TEST(SummaryGraphValues, EachGroupsSharesAtEachLevelAsWorkedOut) {
    const std::vector<Pupil> all = pupils();
    for (const Scope &s : windowScopes()) {
        SCOPED_TRACE(s.name);
        GroupReportWorld w(synPupils(all));
        w.dispatcher().registerForm<GraphReportRequest>("TfmSummaryGraph", [&w](const GraphReportRequest &r) {
            auto form = std::make_shared<graphs::TfmSummaryGraph>(graphs::groupGraphParts(w.t.ctx),
                                                                  graphs::pupilChartParts(w.t.ctx), r.subject, r.group,
                                                                  [] { return kPrintedAt; });
            return w.saving(r, [form]() -> Report & { return form->report(); }, {});
        });
        const std::string pdfName = std::string("summary-graph-values-") + s.name;
        const std::vector<Printed> printed = w.fromWindow(25, s, pdfName, [](groupreport::RepSpec &window) {
            const auto &nodes = window.subjectNodes();
            for (std::size_t i = 0; i < nodes.size(); ++i)
                if (nodes[i].text == "Reading") window.cbSubjectSelectionChange(int(i));
        });
        ASSERT_EQ(printed.size(), 1u) << (w.t.ui.messages().empty() ? "" : w.t.ui.lastMessage().text);
        const Printed &out = printed[0];
        EXPECT_EQ(out.subject, "READING");

        // A page a group: the shares of the group's pupils at each Reading score (SYN's code n
        // scores n; each score here is a level of its own), lowest first.
        const auto groups = groupsOf(s, all);
        ASSERT_EQ(out.pages.size(), groups.size());
        std::vector<std::string> order;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            SCOPED_TRACE(g);
            std::map<int, int> atScore;
            for (const Pupil *p : groups[g]) ++atScore[p->result[0]];
            std::vector<double> want;
            for (const auto &[score, n] : atScore) want.push_back(100.0 * n / double(groups[g].size()));
            const std::vector<double> got = barsOf(out.pages[g]);
            ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(got);
            for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.5) << i;
            // The page's title names the group (all pupils' sexes apart under a heading of their own).
            const std::string title = "TARLO results summary for 'Reading' " +
                                      (s.byClass ? std::string("for Class ") + groups[g].front()->cls
                                                 : std::string(s.filterText));
            EXPECT_TRUE(out.pages[g].hasText(title)) << title << "\n" << out.pages[g].plainText();
            order.push_back(title);
            const std::string heading = s.bySex ? groupHeading(s, *groups[g].front()) : std::string();
            if (!heading.empty()) {
                EXPECT_TRUE(out.pages[g].hasText(heading)) << heading << "\n" << out.pages[g].plainText();
                order.push_back(heading);
            }
        }
        expectInOrder(out.text, order, pdfName);
    }
}

}  // namespace
}  // namespace tarlo::reports::test
