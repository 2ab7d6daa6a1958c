// The group graphs of the group report window over the small school of GroupReportWorld.h (the
// current outcome analysis graph for Reading, and the cohort's average results by aspect, as
// results and as a comparison with the average attainment values): a page
// per group, its title and heading, and its bars and their marks read back from the chart as the
// page draws it, against the shares, averages and counts the test works out from the codes, for
// everyone, grouped by class, boys and girls apart and for one class.

#include <gtest/gtest.h>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPicture>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/TableFields.h"
#include "core/modules/TableWriter.h"
#include "core/modules/TdmComparative.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/page/TfmPGraph2Summary.h"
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
    // A text is kept at the middle of its line (where a label stands against its tick).
    void drawTextItem(const QPointF &p, const QTextItem &item) override {
        const QFontMetricsF metrics(item.font());
        const QPointF middle(p.x(), p.y() - (metrics.ascent() - metrics.descent()) / 2);
        texts.push_back({transform_.map(middle), item.text().toStdString()});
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

// A page's chart as read back: its bars from left to right, each as the value of the left axis its
// top reaches, and the numbers marked between the axes (from left to right).
struct ChartValues {
    std::vector<double> bars;
    std::vector<std::string> marks;
};

// `valueOf` reads a label of the left axis as the value it stands for (nothing for another text).
ChartValues chartOf(const Page &page, const std::function<std::optional<double>(const std::string &)> &valueOf) {
    ChartValues out;
    if (page.pictures.empty()) return out;
    ChartDevice device;
    {
        QPainter painter(&device);
        QPicture picture = page.pictures.front().picture;
        picture.play(&painter);
    }
    const ChartReader &r = device.reader;
    // The bars: filled boxes in the bar colour (the saturated fill most boxes share), taller than
    // a hair.
    std::map<QRgb, int> fills;
    for (const ChartReader::Box &b : r.boxes)
        if (b.rect.height() > 0.5 && b.fill.saturation() > 40) ++fills[b.fill.rgb()];
    if (fills.empty()) return out;
    const QRgb bar = std::max_element(fills.begin(), fills.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    std::vector<QRectF> bars;
    for (const ChartReader::Box &b : r.boxes)
        if (b.fill.rgb() == bar && b.rect.height() > 0.5) bars.push_back(b.rect);
    std::sort(bars.begin(), bars.end(), [](const QRectF &a, const QRectF &b) { return a.center().x() < b.center().x(); });
    if (bars.empty()) return out;
    const double left = bars.front().left(), right = bars.back().right();
    // The left axis: its labels left of the bars, each standing against its tick.
    std::vector<std::pair<double, double>> ticks;  // (value, y)
    std::vector<std::pair<double, std::string>> marks;
    for (const ChartReader::Text &t : r.texts) {
        const std::optional<double> v = valueOf(t.text);
        if (t.at.x() < left) {
            if (!v) continue;
            ticks.push_back({*v, t.at.y()});
        } else if (t.at.x() < right) {
            char *end = nullptr;
            std::strtod(t.text.c_str(), &end);
            if (!t.text.empty() && end && *end == '\0') marks.push_back({t.at.x(), t.text});
        }
    }
    EXPECT_GE(ticks.size(), 2u) << "the left axis has no labels";
    if (ticks.size() < 2) return out;
    const auto [low, high] = std::minmax_element(ticks.begin(), ticks.end());
    const double perUnit = (low->second - high->second) / (high->first - low->first);  // page units a unit
    // A bar stands on the zero line, up for a gain and down for a loss: its far edge is its value.
    const double zeroY = low->second + low->first * perUnit;
    for (const QRectF &b : bars) {
        const double edge = std::abs(b.top() - zeroY) >= std::abs(b.bottom() - zeroY) ? b.top() : b.bottom();
        out.bars.push_back(low->first + (low->second - edge) / perUnit);
    }
    std::sort(marks.begin(), marks.end());
    for (const auto &m : marks) out.marks.push_back(m.second);
    return out;
}

// The score a SYN level name stands for ("P04" 4, "12" 12).
std::optional<double> levelScore(const std::string &name) {
    for (int code = 1; code <= 36; ++code)
        if (synLevelName(code) == name) return code;
    return std::nullopt;
}

std::optional<double> number(const std::string &text) {
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end) return std::nullopt;
    return v;
}

// Averages.dbf's row of every need for year group 5: the average attainment value of Reading,
// Number, Physical education and Interacting (the other aspects have none).
const std::map<int, double> kAverageValues = {{0, 5.5}, {4, 6.5}, {20, 7.25}, {23, 6.0}};

void writeAverages(SynTree &t) {
    namespace F = fields::Averages;
    core::TableComponent &table = t.ctx.dmComparative.taAverages;
    const std::string path = table.filePath();
    table.close();
    core::TableWriter w(core::declarationOf<F::Table>(), path, "");
    w.set(F::MAIN_NEED, std::string("ANY"));
    w.set(F::YEAR, 5);
    for (const auto &[aspect, value] : kAverageValues)
        w.setByName(kFields[std::size_t(aspect)].first, dbf::Value::number(value));
    w.append();
    w.finish();
}

struct GraphCase {
    const char *name;
    int kind;
    const char *formClass;
    bool comparison;  // the cohort graph's "Comparison" with the average attainment values
    const char *subject;  // the subject tree's node chosen; none: the graph takes none
    const char *lead;     // the page title's lead
    std::function<std::optional<double>(const std::string &)> axis;
    // The bars worked out for a group's pupils, left to right, and the numbers marked on them.
    std::function<std::vector<double>(const std::vector<const Pupil *> &)> bars;
    std::function<std::vector<std::string>(const std::vector<const Pupil *> &)> marks;
    double within;
};

std::vector<GraphCase> graphCases() {
    return {
        // The share of the group's pupils at each Reading score (SYN's code n scores n; each score
        // here is an outcome level of its own), lowest first; the bars carry no marks.
        {"outcome-analysis", 25, "TfmSummaryGraph", false, "Reading", "TARLO results summary for 'Reading' ", number,
         [](const std::vector<const Pupil *> &group) {
             std::map<int, int> atScore;
             for (const Pupil *p : group) ++atScore[p->result[0]];
             std::vector<double> out;
             for (const auto &[score, n] : atScore) out.push_back(100.0 * n / double(group.size()));
             return out;
         },
         [](const std::vector<const Pupil *> &) { return std::vector<std::string>{}; }, 0.5},
        // The average result of each aspect over the group's pupils with one (none: no bar), and
        // on every aspect the number of results it is based on.
        {"cohort-averages", 24, "TfmPGraph2Summary", false, nullptr, "Average TARLO assessment results by aspect ", levelScore,
         [](const std::vector<const Pupil *> &group) {
             std::vector<double> out;
             for (int i = 0; i < kAspects; ++i) {
                 double sum = 0;
                 int n = 0;
                 for (const Pupil *p : group)
                     if (p->result[std::size_t(i)]) sum += p->result[std::size_t(i)], ++n;
                 if (n) out.push_back(sum / n);
             }
             return out;
         },
         [](const std::vector<const Pupil *> &group) {
             std::vector<std::string> out;
             for (int i = 0; i < kAspects; ++i) {
                 int n = 0;
                 for (const Pupil *p : group) n += p->result[std::size_t(i)] ? 1 : 0;
                 out.push_back(std::to_string(n));
             }
             return out;
         },
         0.05},
        // The average difference between the group's results and the average attainment values, in
        // each aspect that has a value and a result in the group (no bar where it averages nothing),
        // marked with the number of comparisons (the other marks are words).
        {"cohort-comparison", 24, "TfmPGraph2Summary", true, nullptr, "Average TARLO assessment results by aspect ",
         number,
         [](const std::vector<const Pupil *> &group) {
             std::vector<double> out;
             for (const auto &[aspect, value] : kAverageValues) {
                 double sum = 0;
                 int n = 0;
                 for (const Pupil *p : group)
                     if (const int code = p->result[std::size_t(aspect)]) sum += code - value, ++n;
                 if (n) out.push_back(sum / n);
             }
             return out;
         },
         [](const std::vector<const Pupil *> &group) {
             std::vector<std::string> out;
             for (const auto &[aspect, value] : kAverageValues) {
                 int n = 0;
                 for (const Pupil *p : group) n += p->result[std::size_t(aspect)] ? 1 : 0;
                 if (n) out.push_back(std::to_string(n));
             }
             return out;
         },
         0.05},
    };
}

TEST(GroupGraphValues, EachGroupsBarsAndMarksAsWorkedOut) {
    const std::vector<Pupil> all = pupils();
    for (const GraphCase &c : graphCases()) {
        for (const Scope &s : windowScopes()) {
            SCOPED_TRACE(std::string(c.name) + " " + s.name);
            GroupReportWorld w(synPupils(all));
            ReportDispatcher &d = w.dispatcher();
            d.registerForm<GraphReportRequest>("TfmSummaryGraph", [&w](const GraphReportRequest &r) {
                auto form = std::make_shared<graphs::TfmSummaryGraph>(graphs::groupGraphParts(w.t.ctx),
                                                                      graphs::pupilChartParts(w.t.ctx), r.subject,
                                                                      r.group, [] { return kPrintedAt; });
                return w.saving(r, [form]() -> Report & { return form->report(); }, {});
            });
            // The cohort graph's options dialog answered with the scaled results, or with the
            // comparison (Averages.dbf sought by need and year group, as the program prepares it).
            if (c.comparison) writeAverages(w.t);
            d.registerForm<GraphReportRequest>("TfmPGraph2Summary", [&w, &c](const GraphReportRequest &r) {
                core::TableComponent &averages = w.t.ctx.dmComparative.taAverages;
                averages.setIndexName("NEED_YEAR");
                if (!averages.isOpen()) averages.open();
                auto form = std::make_shared<graphs::TfmPGraph2Summary>(graphs::groupGraphParts(w.t.ctx),
                                                                        graphs::pupilChartParts(w.t.ctx), true,
                                                                        c.comparison, r.group, [] { return kPrintedAt; });
                return w.saving(r, [form]() -> Report & { return form->report(); }, {});
            });
            const std::string pdfName = std::string("group-graph-") + c.name + "-" + s.name;
            const std::vector<Printed> printed = w.fromWindow(c.kind, s, pdfName, [&c](groupreport::RepSpec &window) {
                if (!c.subject) return;
                const auto &nodes = window.subjectNodes();
                for (std::size_t i = 0; i < nodes.size(); ++i)
                    if (nodes[i].text == c.subject) window.cbSubjectSelectionChange(int(i));
            });
            ASSERT_EQ(printed.size(), 1u) << (w.t.ui.messages().empty() ? "" : w.t.ui.lastMessage().text);
            const Printed &out = printed[0];

            // A page a group, in the order of the window's index.
            const auto groups = groupsOf(s, all);
            ASSERT_EQ(out.pages.size(), groups.size());
            std::vector<std::string> order;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                SCOPED_TRACE(g);
                const ChartValues got = chartOf(out.pages[g], c.axis);
                const std::vector<double> want = c.bars(groups[g]);
                ASSERT_EQ(got.bars.size(), want.size()) << testing::PrintToString(got.bars);
                for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got.bars[i], want[i], c.within) << i;
                EXPECT_EQ(got.marks, c.marks(groups[g]));
                // The page's title names the group (all pupils' sexes apart under a heading of their own).
                const std::string title =
                    c.lead + (s.byClass ? std::string("for Class ") + groups[g].front()->cls : std::string(s.filterText));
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
}

}  // namespace
}  // namespace tarlo::reports::test
