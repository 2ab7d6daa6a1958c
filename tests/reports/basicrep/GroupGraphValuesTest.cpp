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
#include <QLineF>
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
#include "graphs/kinds/GraphOptions.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/page/GroupProgressGraph.h"
#include "graphs/page/TfmPGraph2Summary.h"
#include "graphs/page/TfmPLevelGraph6.h"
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
        double width = 0;  // the text's advance, in the page's units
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
        const QLineF run = transform_.map(QLineF(p, p + QPointF(metrics.horizontalAdvance(item.text()), 0)));
        texts.push_back({transform_.map(middle), item.text().toStdString(), run.length()});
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

namespace tarlo::reports::test {
namespace {

// A page of the group progress graph as read back: a row a pupil, each with its year bars (a
// horizontal bar from the zero line; its right end the value on the bottom axis, 0 where there is
// no bar), the mark beside each year's bar and the target's diamond.
struct ProgressRowRead {
    std::string label;  // the first line of the row's label ("Able, Ann")
    double y = 0;       // where the label stands on the page
    std::vector<double> bars;
    std::vector<std::string> marks;
    std::optional<double> target;
};

// `slotColours`: the colour of each year's bars, as the options gave them; `targetColour` the
// diamond's fill; `surnames` what starts the label of a pupil's row.
std::vector<ProgressRowRead> progressRowsOf(const Page &page, const std::vector<QRgb> &slotColours,
                                            std::optional<QRgb> targetColour, const std::vector<std::string> &surnames) {
    std::vector<ProgressRowRead> rows;
    if (page.pictures.empty()) return rows;
    ChartDevice device;
    {
        QPainter painter(&device);
        QPicture picture = page.pictures.front().picture;
        picture.play(&painter);
    }
    const ChartReader &r = device.reader;
    for (const ChartReader::Text &t : r.texts)
        for (const std::string &surname : surnames)
            if (t.text.rfind(surname + ",", 0) == 0) {
                ProgressRowRead row;
                row.label = t.text.substr(0, t.text.find('\r'));
                row.y = t.at.y();
                row.bars.assign(slotColours.size(), 0.0);
                row.marks.assign(slotColours.size(), std::string());
                rows.push_back(row);
            }
    if (rows.empty()) return rows;
    const auto [top, bottom] = std::minmax_element(rows.begin(), rows.end(), [](auto &a, auto &b) { return a.y < b.y; });
    const double firstY = top->y, lastY = bottom->y;
    // The bottom axis: the level names below the rows, each centred on its tick.
    std::vector<std::pair<double, double>> ticks;  // (value, x)
    double axisY = 0;
    for (const ChartReader::Text &t : r.texts)
        if (t.at.y() > lastY && levelScore(t.text)) axisY = std::max(axisY, t.at.y());
    for (const ChartReader::Text &t : r.texts)
        if (std::abs(t.at.y() - axisY) < 1)
            if (const std::optional<double> v = levelScore(t.text)) ticks.push_back({*v, t.at.x() + t.width / 2});
    EXPECT_GE(ticks.size(), 2u) << "the bottom axis has no level names";
    if (ticks.size() < 2) return {};
    const auto [low, high] = std::minmax_element(ticks.begin(), ticks.end());
    const double perUnit = (high->second - low->second) / (high->first - low->first);
    const double zeroX = low->second - low->first * perUnit;
    auto valueAt = [&](double x) { return (x - zeroX) / perUnit; };
    // Between the top axis and the bottom one, the row nearest a mark or a bar is its own.
    const double spacing = rows.size() > 1 ? (lastY - firstY) / double(rows.size() - 1) : (axisY - lastY) / 2;
    auto rowAt = [&](double y) -> ProgressRowRead * {
        if (y < firstY - spacing || y > axisY - 1) return nullptr;
        return &*std::min_element(rows.begin(), rows.end(),
                                  [y](auto &a, auto &b) { return std::abs(a.y - y) < std::abs(b.y - y); });
    };
    // Each year's bars stand at the same height beside their row's label: that offset finds the
    // year of a mark (a year without a bar, "N/A", marks the same place).
    std::vector<std::vector<double>> offsets(slotColours.size());
    for (const ChartReader::Box &b : r.boxes) {
        const auto slot = std::find(slotColours.begin(), slotColours.end(), b.fill.rgb());
        if (slot == slotColours.end() || b.rect.width() < 0.5 || std::abs(b.rect.left() - zeroX) > 1) continue;
        ProgressRowRead *row = rowAt(b.rect.center().y());
        if (!row) continue;
        const std::size_t k = std::size_t(slot - slotColours.begin());
        row->bars[k] = valueAt(b.rect.right());
        offsets[k].push_back(b.rect.center().y() - row->y);
    }
    std::vector<double> offset(slotColours.size(), 0.0);
    for (std::size_t k = 0; k < offsets.size(); ++k)
        if (!offsets[k].empty()) offset[k] = offsets[k][offsets[k].size() / 2];
    for (const ChartReader::Text &t : r.texts) {
        // Level names (a mark "23" is one too) stand only on the axes, outside the rows.
        if (t.at.x() <= zeroX || t.text.find(',') != std::string::npos) continue;
        if (!number(t.text) && t.text != "N/A") continue;
        ProgressRowRead *row = rowAt(t.at.y());
        if (!row) continue;
        std::size_t best = 0;
        for (std::size_t k = 1; k < offset.size(); ++k)
            if (std::abs(row->y + offset[k] - t.at.y()) < std::abs(row->y + offset[best] - t.at.y())) best = k;
        row->marks[best] += t.text;
    }
    if (targetColour)
        for (const ChartReader::Box &b : r.boxes)
            if (b.fill.rgb() == *targetColour && b.rect.width() < 20 && b.rect.left() > zeroX - 10)
                if (ProgressRowRead *row = rowAt(b.rect.center().y())) row->target = valueAt(b.rect.center().x());
    return rows;
}

// What the progress options chose: the years shown, left to right as the legend lists them, and
// whether this summer's target is marked.
struct ProgressChoice {
    const char *name;
    std::function<void(graphs::ProgressGraphOptions &)> choose;  // what the user does in the dialog
    std::vector<int> years;  // 0 this year, n n years back
    bool target = false;
};

// The subject chosen in the window's tree and what a pupil's bar is for a year's codes: the
// aspect's score, or the average score of the group's aspects with a result (SYN's code n scores
// n) and how many there are.
struct ProgressSubject {
    const char *node, *title;
    std::vector<int> aspects;
    bool group = false;
};

struct ScoreCount {
    double score = 0;
    int count = 0;
};

ScoreCount averageOf(const std::array<int, kAspects> &codes, const std::vector<int> &aspects) {
    ScoreCount out;
    double sum = 0;
    for (int a : aspects)
        if (const int code = codes[std::size_t(a)]) sum += code, ++out.count;
    if (out.count) out.score = sum / out.count;
    return out;
}

TEST(GroupGraphValues, ProgressGraphRowsAsWorkedOut) {
    const std::vector<Pupil> all = pupils();
    std::vector<std::string> surnames;
    for (const Pupil &p : all) surnames.push_back(p.surname);
    std::vector<int> every(kAspects);
    for (int i = 0; i < kAspects; ++i) every[std::size_t(i)] = i;
    const std::vector<ProgressSubject> subjects = {
        {"Reading", "TARLO scores for 'Reading' ", {0}},
        {"Overall average", "TARLO overall average scores ", every, true},
        {"Personal and Social Development", "TARLO average scores for Personal and Social Development ",
         {23, 24, 25}, true},
    };
    const std::vector<ProgressChoice> choices = {
        // OK as the dialog opens: the last four summers and this one, with expected progress.
        {"default", [](graphs::ProgressGraphOptions &) {}, {4, 3, 2, 1, 0}},
        // Custom: last summer, this one and this summer's target; expected progress unticked.
        {"custom",
         [](graphs::ProgressGraphOptions &o) {
             o.customGraph = true;
             for (int n = 1; n <= 16; ++n) o.minus[std::size_t(n)].active = n == 1;
             o.thisYear.active = true;
             o.plus1.active = true;
             o.plus2.active = false;
             o.progressChecked = false;
         },
         {1, 0}, true},
    };
    struct Case {
        const ProgressSubject &subject;
        const ProgressChoice &choice;
    };
    const std::vector<Case> cases = {{subjects[0], choices[0]}, {subjects[1], choices[1]}, {subjects[2], choices[0]},
                                     {subjects[0], choices[1]}};
    for (const Case &c : cases) {
        for (const Scope &s : windowScopes()) {
            SCOPED_TRACE(std::string(c.subject.node) + " " + c.choice.name + " " + s.name);
            GroupReportWorld w(synPupils(all));
            graphs::GraphSettings settings;
            graphs::ProgressGraphOptions options(w.t.ctx.years, w.t.ctx.targets, settings);
            c.choice.choose(options);
            ReportDispatcher &d = w.dispatcher();
            d.registerForm<GraphReportRequest>(
                "TfmPLevelGraph6",
                ReportFormRegistration<GraphReportRequest>{
                    [&](GraphReportRequest &r) {
                        return graphs::PrepareGroupProgressGraph(
                            {graphs::pupilChartParts(w.t.ctx), w.t.ctx.dmTemporary.taP6Data}, w.t.ui, options,
                            settings, r);
                    },
                    [&](const GraphReportRequest &r) {
                        auto form = std::make_shared<graphs::TfmPLevelGraph6>(
                            graphs::pupilChartParts(w.t.ctx), w.t.ctx.dmTemporary.taP6Data, r.subject,
                            graphs::chooseYearSeries(options, w.t.ctx.years.HistoryYearCount), r.group,
                            [] { return kPrintedAt; });
                        return w.saving(r, [form]() -> Report & { return form->report(); }, {});
                    }});
            const std::string pdfName = std::string("group-progress-graph-") +
                                        (c.subject.group ? (c.subject.aspects.size() == 3 ? "ps-" : "overall-")
                                                         : "reading-") +
                                        c.choice.name + "-" + s.name;
            const std::vector<Printed> printed = w.fromWindow(19, s, pdfName, [&c](groupreport::RepSpec &window) {
                const auto &nodes = window.subjectNodes();
                for (std::size_t i = 0; i < nodes.size(); ++i)
                    if (nodes[i].text == c.subject.node) window.cbSubjectSelectionChange(int(i));
            });
            ASSERT_EQ(printed.size(), 1u) << (w.t.ui.messages().empty() ? "" : w.t.ui.lastMessage().text);
            const Printed &out = printed[0];

            // The colours of the years' bars and of the target as the options give them.
            std::vector<QRgb> colours;
            for (int slot : c.choice.years)
                colours.push_back(QColor(QRgb(options.ProgressYearColours[std::size_t(2 + slot)])).rgb());
            std::optional<QRgb> targetColour;
            if (c.choice.target) targetColour = QColor(QRgb(options.ProgressYearColours[1])).rgb();

            const auto groups = groupsOf(s, all);
            ASSERT_EQ(out.pages.size(), groups.size());
            std::vector<std::string> order;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                SCOPED_TRACE(g);
                std::vector<ProgressRowRead> rows = progressRowsOf(out.pages[g], colours, targetColour, surnames);
                // The group's pupils in the window's order from the foot of the chart up (its rows
                // count upwards from the bottom axis).
                std::sort(rows.begin(), rows.end(), [](auto &a, auto &b) { return a.y > b.y; });
                ASSERT_EQ(rows.size(), groups[g].size());
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    const Pupil &p = *groups[g][i];
                    SCOPED_TRACE(p.name());
                    EXPECT_EQ(rows[i].label, p.name());
                    bool hadData = false;
                    for (std::size_t k = 0; k < c.choice.years.size(); ++k) {
                        const int slot = c.choice.years[k];
                        const std::array<int, kAspects> none{};
                        const ScoreCount want = averageOf(slot == 0 ? p.result : slot == 1 ? p.last : none,
                                                          c.subject.aspects);
                        EXPECT_NEAR(rows[i].bars[k], want.score, 0.05) << "slot " << slot;
                        // A subject group's bar is marked with the number of aspects it averages
                        // when that is not all of them; no results after earlier ones is "N/A".
                        std::string mark;
                        if (c.subject.group) {
                            if (want.count == 0)
                                mark = hadData ? "N/A" : "";
                            else if (want.count < int(c.subject.aspects.size()))
                                mark = std::to_string(want.count);
                            hadData = hadData || want.count > 0;
                        }
                        EXPECT_EQ(rows[i].marks[k], mark) << "slot " << slot;
                    }
                    if (c.choice.target) {
                        const ScoreCount want = averageOf(p.target, c.subject.aspects);
                        if (want.count) {
                            EXPECT_TRUE(rows[i].target.has_value());
                            if (rows[i].target) {
                                EXPECT_NEAR(*rows[i].target, want.score, 0.05);
                            }
                        } else {
                            EXPECT_FALSE(rows[i].target.has_value());
                        }
                    }
                }
                // The page's title names the subject, the sex and the filter.
                std::string title = std::string(c.subject.title);
                if (s.bySex) title += std::string(groups[g].front()->sex) == "F" ? "for girls only " : "for boys only ";
                title += s.filterText;
                if (c.choice.name == std::string("default")) title += " compared to expected progress";
                EXPECT_TRUE(out.pages[g].hasText(title)) << title << "\n" << out.pages[g].plainText();
                order.push_back(title);
                if (s.byClass) {
                    const std::string heading = std::string("Class ") + groups[g].front()->cls;
                    EXPECT_NE(out.pages[g].plainText().find(heading), std::string::npos) << heading;
                }
            }
            expectInOrder(out.text, order, pdfName);
        }
    }
}

}  // namespace
}  // namespace tarlo::reports::test
