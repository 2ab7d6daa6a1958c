#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

#include "core/conversions/LevelTable.h"
#include "graphs/kinds/PGraphUtils.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/qt/ChartScene.h"
#include "graphs/qt/ChartView.h"
#include "tests/graphs/AxisTexts.h"
#include "tests/graphs/ChartFixtures.h"
#include "tests/graphs/GraphTables.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

std::string outputDir() { return tarlo::test::testOutputFolder("graphs"); }

using tarlo::test::runCommand;

// The chart painted on an A4 landscape PDF page at printer resolution, as a printed report places it.
void writeLandscapePdf(const ChartSpec &spec, const std::string &pdf) {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setResolution(600);
    QPainter painter(&writer);
    qt::paintChart(spec, painter, QRectF(0, 0, writer.width(), writer.height() * 0.8));
}

const MarkShape *findMark(const qt::ChartScene &s, int series, int index) {
    for (const MarkShape &m : s.marks())
        if (m.series == series && m.index == index) return &m;
    return nullptr;
}

// The same fixture chart on screen, in a PNG and on a PDF page: the marks are where the
// geometry says, "0" is not drawn, and the texts reach the PDF.
TEST(ChartRender, OneChartOnScreenPngAndPdf) {
    const ChartSpec spec = fixtureChart();
    const QSize size(800, 500);
    const QString png = QString::fromStdString(outputDir() + "/fixture.png");
    ASSERT_TRUE(qt::saveChartPng(spec, png, size));
    QImage image(png);
    ASSERT_EQ(image.size(), size);

    qt::ChartScene scene(spec, QSizeF(size));
    EXPECT_EQ(scene.marks().size(), 7u);  // 4 bar counts (the "0" is dropped) + 3 targets
    // Inside each mark box, just within its frame: the mark's background colour.
    for (const auto &[series, index, colour] :
         {std::tuple{0, 0, 0xFFFFE1u}, std::tuple{0, 3, 0xFFFFE1u}, std::tuple{1, 1, 0xFBAD97u}}) {
        const MarkShape *m = findMark(scene, series, index);
        ASSERT_NE(m, nullptr);
        const QRgb px = image.pixel(int(m->rect.left) + 2, int(m->rect.top) + 2);
        EXPECT_EQ(px & 0xFFFFFFu, colour) << series << "/" << index;
    }
    EXPECT_EQ(findMark(scene, 0, 2), nullptr);
    // Where a "0" mark would sit above the empty bar: only the plot's white.
    const double x = scene.plotMap().px(2), y = scene.plotMap().py(0) - 12;
    EXPECT_EQ(image.pixel(int(x), int(y)) & 0xFFFFFFu, 0xFFFFFFu);

    // On screen, offscreen platform: the same marks under the mouse.
    qt::ChartView view;
    view.resize(size);
    view.setChart(spec);
    view.show();
    QApplication::processEvents();
    const MarkShape *m = findMark(scene, 1, 2);
    const Hit hit = view.hitAt(QPoint(int(m->rect.left + m->rect.width / 2), int(m->rect.top + 3)));
    EXPECT_EQ(hit.kind, Hit::Kind::Mark);
    EXPECT_EQ(hit.series, 1);
    EXPECT_EQ(hit.index, 2);
    view.grab().save(QString::fromStdString(outputDir() + "/fixture-view.png"));

    // A PDF page: the chart painted into a rectangle at printer resolution.
    const std::string pdf = outputDir() + "/fixture.pdf";
    writeLandscapePdf(spec, pdf);
    const std::string text = tarlo::test::pdfText(pdf);
    for (const char *expected : {"Fixture chart", "Subtitle in red", "Cat3", "L8", "12", "31", "Tgt", "2018", "Score"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(ChartRender, PictureReplayAndSvg) {
    const ChartSpec spec = fixtureChart();
    // Recorded as the report pages record a chart holder, then replayed into an image.
    QPicture picture;
    {
        QPainter p(&picture);
        qt::paintChart(spec, p, QRectF(0, 0, 600, 400));
    }
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        picture.play(&p);
    }
    int coloured = 0;
    for (int y = 0; y < 400; y += 4)
        for (int x = 0; x < 600; x += 4) coloured += (image.pixel(x, y) & 0xFFFFFF) == 0xC04040;
    EXPECT_GT(coloured, 50);  // the red bars came through
    image.save(QString::fromStdString(outputDir() + "/fixture-picture.png"));

    const std::string svg = outputDir() + "/fixture.svg";
    ASSERT_TRUE(qt::saveChartSvg(spec, QString::fromStdString(svg), QSize(800, 500)));
    std::ifstream in(svg);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("Cat3"), std::string::npos);
    EXPECT_NE(all.str().find("2017"), std::string::npos);
}

// One picture per series kind, to look at, and what each must show: its bars and marks, every
// mark inside the picture, the axis texts whole, a line drawn for every line series.
TEST(ChartRender, EverySeriesKind) {
    const std::string dir = outputDir();
    struct Shown {
        std::size_t bars, marks, lines;
    };
    auto check = [&](const ChartSpec &c, const char *name, Shown expected) {
        SCOPED_TRACE(name);
        const QSize size(700, 420);
        EXPECT_TRUE(qt::saveChartPng(c, QString::fromStdString(dir + "/kind-" + name + ".png"), size));
        qt::ChartScene scene(c, QSizeF(size));
        EXPECT_EQ(scene.bars().size(), expected.bars);
        EXPECT_EQ(scene.marks().size(), expected.marks);
        for (const MarkShape &m : scene.marks())
            EXPECT_TRUE(m.rect.left >= 0 && m.rect.top >= 0 && m.rect.right() <= size.width() &&
                        m.rect.bottom() <= size.height())
                << m.text;
        const test::AxisTexts texts = test::axisTexts(scene.scene());
        for (const auto *side : {&texts.left, &texts.bottom})
            EXPECT_EQ(test::unreadable(*side), std::vector<std::string>{});
        std::size_t lines = 0;
        for (QGraphicsItem *item : scene.scene().items())
            if (auto *path = dynamic_cast<QGraphicsPathItem *>(item); path && path->path().elementCount() > 4) ++lines;
        EXPECT_GE(lines, expected.lines);
    };
    auto save = [&](const ChartSpec &c, const char *name) {
        const std::map<std::string, Shown> shown = {{"bars", {20, 0, 0}},
                                                    {"percent-stacked", {12, 12, 0}},
                                                    {"horizontal-bars", {12, 12, 0}},
                                                    {"points", {0, 5, 0}},
                                                    {"lines", {0, 0, 3}}};
        check(c, name, shown.at(name));
    };
    {
        ChartSpec c;
        c.title = {"Side-by-side bars, five a row"};
        const Rgb colours[5] = {0x8080C0, colours::Yellow, colours::Red, colours::Aqua, colours::Navy};
        for (int s = 0; s < 5; ++s) {
            Series b;
            b.kind = SeriesKind::Bar;
            b.title = "Year " + std::to_string(s + 1);
            b.colour = colours[s];
            b.barWidthPercent = 80;
            for (int i = 0; i < 4; ++i) b.add(i, 2 + s + i);
            c.series.push_back(b);
        }
        c.axis(AxisSide::Bottom).fixedLabels = {{0, "Read"}, {1, "Write"}, {2, "Speak"}, {3, "Num"}};
        save(c, "bars");
    }
    {
        ChartSpec c;
        c.title = {"100 % stacked bars with count marks"};
        const Rgb colours[3] = {0xD52F2B, 0xF7C109, 0x48BA45};
        const char *titles[3] = {"Below expected progress", "Expected progress", "Above expected progress"};
        for (int s = 0; s < 3; ++s) {
            Series b;
            b.kind = SeriesKind::Bar;
            b.barLayout = BarLayout::Percent;
            b.barOutline = false;
            b.barWidthPercent = 75;
            b.title = titles[s];
            b.colour = colours[s];
            for (int i = 0; i < 4; ++i)
                b.add(i, (s + 1) * (i + 1) % 7 + (s == 1 ? 0 : 1), std::to_string((s + 1) * (i + 1) % 7));
            b.marks.visible = true;
            b.marks.hideZero = true;
            b.marks.arrowLength = -20;
            c.series.push_back(b);
        }
        c.legend.reversed = true;
        c.axis(AxisSide::Left).automatic = false;
        c.axis(AxisSide::Left).maximum = 100;
        c.axis(AxisSide::Left).increment = 20;
        c.axis(AxisSide::Left).title = "Percentage of group";
        c.axis(AxisSide::Bottom).fixedLabels = {{0, "Boys"}, {1, "Girls"}, {2, "Null"}, {3, "Other\rlabel"}};
        save(c, "percent-stacked");
    }
    {
        ChartSpec c;
        c.title = {"Horizontal bars, one row a pupil"};
        for (int s = 0; s < 3; ++s) {
            Series b;
            b.kind = SeriesKind::HorizontalBar;
            b.colour = s == 0 ? 0xFF8080 : s == 1 ? colours::Yellow : colours::Red;
            b.title = "Summer " + std::to_string(2014 + s);
            for (int r = 0; r < 4; ++r) b.add(3 + s + r, r, std::to_string(r + s));
            b.marks.visible = true;
            b.marks.arrowLength = 4;
            c.series.push_back(b);
        }
        c.axis(AxisSide::Left).fixedLabels = {
            {0, "Smith, Ann\rYear 5 (MLD)"}, {1, "Jones, Bo"}, {2, "Lee, C"}, {3, "Ng, D"}};
        c.axis(AxisSide::Left).grid = false;
        save(c, "horizontal-bars");
    }
    {
        ChartSpec c;
        c.title = {"Pointers and mark carriers"};
        const PointerStyle styles[6] = {PointerStyle::Square, PointerStyle::Rectangle, PointerStyle::Diamond,
                                        PointerStyle::Circle, PointerStyle::Cross,     PointerStyle::Triangle};
        const char *names[6] = {"Square", "Rectangle", "Diamond", "Circle", "Cross", "Triangle"};
        for (int s = 0; s < 6; ++s) {
            Series p;
            p.title = names[s];
            p.colour = 0x2060A0 + 0x200000 * s;
            p.pointer.style = styles[s];
            p.pointer.width = p.pointer.height = 6;
            p.pointer.penWidth = 2;
            for (int i = 0; i < 4; ++i) p.add(i, s + 1, names[s]);
            p.marks.visible = s == 0;
            c.series.push_back(p);
        }
        Series carrier;
        carrier.title = "carrier";
        carrier.inLegend = false;
        carrier.pointer.visible = false;
        carrier.add(1.5, 6.5, "hidden pointer,\rmark only");
        carrier.marks.visible = true;
        carrier.marks.arrowLength = 0;
        c.series.push_back(carrier);
        Series legendOnly;
        legendOnly.kind = SeriesKind::Line;
        legendOnly.title = "Legend only";
        legendOnly.lineColour = colours::Teal;
        c.series.push_back(legendOnly);
        save(c, "points");
    }
    {
        ChartSpec c;
        c.title = {"Smoothed, polynomial fit and least-squares trend"};
        Series pts;
        pts.title = "points";
        pts.colour = colours::Blue;
        const double ys[] = {1, 2.5, 2.2, 4.8, 5.1, 7.5, 7.2, 9.9};
        for (int i = 0; i < 8; ++i) pts.add(i, ys[i]);
        c.series.push_back(pts);
        for (auto [f, name, col] : {std::tuple{LineFunction::Smooth, "Smoothed", colours::Red},
                                    std::tuple{LineFunction::PolynomialFit, "Polynomial fit", colours::Green},
                                    std::tuple{LineFunction::Trend, "Trend", colours::Black}}) {
            Series l;
            l.kind = SeriesKind::Line;
            l.title = name;
            l.lineColour = col;
            l.lineWidth = 2;
            l.function = f;
            l.source = 0;
            c.series.push_back(l);
        }
        recomputeFunctions(c);
        save(c, "lines");
    }
}

// The 27-series percentile chart of a pupil from the shipped tables.
TEST(ChartRender, PercentileChart) {
    GraphTables tables(2016, 3);
    tables.addPupil(0, {{"PUPIL_ID", "7"},
                        {"YEAR_GRP", "2"},
                        {"SURNAME", "Nguyễn"},
                        {"FORENAME", "Łucja"},
                        {"READING", "10"},
                        {"READ_T1", "11"},
                        {"READ_T2", "21"}});
    tables.addPupil(1, {{"PUPIL_ID", "7"}, {"YEAR_GRP", "1"}, {"READING", "8"}});
    tables.addPupil(2, {{"PUPIL_ID", "7"}, {"YEAR_GRP", "0"}, {"READING", "7"}});
    tables.addPupil(3, {{"PUPIL_ID", "7"}, {"YEAR_GRP", "-1"}, {"READING", "5"}});
    tables.showPupil(7);
    PercentileChart chart(PercentileSources{
        tables.years, tables.targets, tables.levels, tables.subjects, tables.percentiles, tables.fitted,
        [&](int slot) { return tables.yearTable(slot); }, [](const dbf::Cursor &) { return std::string("ANY"); }});
    chart.UnlinkPercentileLines();
    chart.LinkPercentileLines();
    chart.AttachPercentileLineFunctions();
    chart.PercentileSubjectCode = "READING";
    chart.PreparePercentileGraph(true, false, true, false, true, true);
    chart.SetPercentileGraphAxes("NC Levels");
    EXPECT_TRUE(qt::saveChartPng(chart.chart, QString::fromStdString(outputDir() + "/percentile-pupil-trend.png"),
                                 QSize(1000, 640)));
    chart.ShowSmoothedLines();
    chart.ScaledPercentileAxes = false;
    chart.SetPercentileGraphAxes("NC Levels");
    EXPECT_TRUE(qt::saveChartPng(
        chart.chart, QString::fromStdString(outputDir() + "/percentile-pupil-smoothed-fixed.png"), QSize(1000, 640)));
}

// A level chart as the pupil window draws it: 67 level ticks up both sides, 26 aspect names at
// 45 degrees along the bottom.
ChartSpec levelChart() {
    ChartSpec c;
    for (AxisSide side : {AxisSide::Left, AxisSide::Right}) {
        Axis &a = c.axis(side);
        a.visible = true;
        a.automatic = false;
        a.minimum = 0;
        a.maximum = 33;
        a.increment = 0.5;
        a.title = side == AxisSide::Left ? "National Curriculum Levels" : "P Levels";
    }
    for (AxisSide side : {AxisSide::Left, AxisSide::Right})
        nameTicks(c, side, [](double v, double) { return "Level " + QString::number(v).toStdString(); });
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = 25.5;
    bottom.labelAngle = 45;
    bottom.title = "Aspects";
    Series bars;
    bars.kind = SeriesKind::Bar;
    bars.inLegend = false;
    for (int i = 0; i < 26; ++i) {
        bottom.fixedLabels.push_back(
            {double(i), i % 3 ? "Aspect " + std::to_string(i) : "Long aspect name " + std::to_string(i)});
        bars.add(i, 1 + i);
    }
    c.series.push_back(bars);
    c.legend.visible = false;
    return c;
}

std::vector<double> labelledLevels(const std::vector<QGraphicsItem *> &items) {
    std::vector<double> levels;
    for (QGraphicsItem *item : items) {
        const QString text = test::textOf(item);
        if (text.startsWith(QLatin1String("Level "))) levels.push_back(text.mid(6).toDouble());
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

// Level labels are thinned to every k-th tick where the ticks stand closer than a label is
// tall, and come back as the chart grows; the aspect names stay whole at 45 degrees and stand
// upright where the categories are too narrow for them at 45.
TEST(ChartAxisLabels, ThinnedLevelsAndWholeAngledNames) {
    const ChartSpec spec = levelChart();
    struct Case {
        QSize size;
        double rotation;  // of the aspect names
    };
    std::size_t shownBefore = 0;
    for (const Case &k :
         {Case{{850, 380}, -45}, Case{{1047, 651}, -45}, Case{{1600, 1200}, -45}, Case{{560, 420}, -90}}) {
        SCOPED_TRACE(std::to_string(k.size.width()) + "x" + std::to_string(k.size.height()));
        qt::ChartScene scene(spec, QSizeF(k.size));
        const test::AxisTexts texts = test::axisTexts(scene.scene());
        EXPECT_EQ(test::unreadable(texts.left), std::vector<std::string>{});
        EXPECT_EQ(test::unreadable(texts.right), std::vector<std::string>{});
        EXPECT_EQ(test::unreadable(texts.bottom), std::vector<std::string>{});
        // Every k-th level from the bottom, the same on both sides.
        const std::vector<double> left = labelledLevels(texts.left);
        ASSERT_GE(left.size(), 3u);
        EXPECT_EQ(left, labelledLevels(texts.right));
        EXPECT_EQ(left.front(), 0);
        for (std::size_t i = 1; i < left.size(); ++i) EXPECT_DOUBLE_EQ(left[i] - left[i - 1], left[1] - left[0]);
        EXPECT_GT(left.size(), shownBefore * (k.size.width() < 600 ? 0 : 1));
        shownBefore = left.size();
        // All 26 names and the title, whole.
        ASSERT_EQ(texts.bottom.size(), 27u);
        for (QGraphicsItem *item : texts.bottom)
            if (test::textOf(item) != QLatin1String("Aspects"))
                EXPECT_EQ(item->rotation(), k.rotation) << test::textOf(item).toStdString();
        EXPECT_TRUE(qt::saveChartPng(
            spec, QString::fromStdString(outputDir() + "/axes-" + std::to_string(k.size.width()) + ".png"), k.size));
    }

    // On screen the labels follow the widget's size.
    qt::ChartView view;
    view.resize(850, 380);
    view.setChart(spec);
    view.show();
    QApplication::processEvents();
    const std::size_t small = labelledLevels(test::axisTexts(*view.scene()).left).size();
    view.resize(1047, 900);
    QApplication::processEvents();
    EXPECT_GT(labelledLevels(test::axisTexts(*view.scene()).left).size(), small);

    // In a PDF every name reads whole.
    const std::string pdf = outputDir() + "/axes.pdf";
    writeLandscapePdf(spec, pdf);
    // pdftotext reads slanted text a letter a line: compare without white space.
    auto squeezed = [](std::string t) {
        t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char ch) { return std::isspace(ch); }), t.end());
        return t;
    };
    const std::string text = squeezed(runCommand("pdftotext -raw '" + pdf + "' -"));
    for (const char *name : {"Long aspect name 24", "Aspect 25", "Level 0", "Aspects", "P Levels"})
        EXPECT_NE(text.find(squeezed(name)), std::string::npos) << name << "\n" << text;
    EXPECT_EQ(text.find("..."), std::string::npos);
}


// A level axis whose scale ends before the axis does (P15, then unnamed scores): every label
// stands at its own value; an empty label among them once moved "P15" to the axis' start.
TEST(ChartRender, UnnamedTicksAfterNamedOnesKeepTheNamesInPlace) {
    ChartSpec c;
    c.series.resize(1);
    c.at(0).kind = SeriesKind::HorizontalBar;
    c.at(0).add(20, 0);
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.automatic = false;
    bottom.minimum = 0;
    bottom.maximum = 26;
    bottom.increment = 1;
    for (int v = 0; v <= 26; ++v)
        bottom.tickLabels.push_back({double(v), v == 0 ? " " : v <= 15 ? "P" + std::to_string(v) : ""});
    qt::ChartScene scene(c, QSizeF(1000, 400));
    QCategoryAxis *axis = nullptr;
    for (QAbstractAxis *a : scene.chart()->axes(Qt::Horizontal))
        if (a->alignment() == Qt::AlignBottom) axis = qobject_cast<QCategoryAxis *>(a);
    ASSERT_NE(axis, nullptr);
    const QStringList labels = axis->categoriesLabels();
    EXPECT_EQ(labels.size(), 27);
    for (const QString &l : labels) EXPECT_FALSE(l.isEmpty()) << "an empty category label";
    ASSERT_TRUE(labels.contains("P15"));
    EXPECT_EQ(axis->endValue("P15"), 15);
    EXPECT_EQ(axis->endValue("P1"), 1);
    QImage image(1000, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(painter, QRectF(0, 0, 1000, 400));
    painter.end();
    image.save(QString::fromStdString(tarlo::test::testOutputFolder("graphs") + "/unnamed-ticks.png"));
}

// The cohort's comparison with the average attainment values as a printed page draws it: 26
// aspects side by side, most marked "No average" (a result but no value to compare it with).
// No mark covers another (a mark wider than its aspect stands clear of its neighbour's) and every
// word is whole inside its box.
TEST(ChartRender, WordMarksOfNeighbouringBarsStayApart) {
    ResultsChartInput cohort;
    cohort.mode = "CohortComparison";
    cohort.printed = true;
    for (int i = 0; i < 26; ++i) {
        AspectResult a;
        a.label = "Aspect " + std::to_string(i + 1);
        a.colour = 0xFFFF00;
        a.hasScore = true;
        a.hasAverage = i % 5 == 0;  // every fifth aspect has a value: a bar with its count
        a.cohortSum = a.hasAverage ? 1.5 : 0;
        a.cohortCount = 3;
        cohort.aspects.push_back(a);
    }
    cohort.aspects[7].hasScore = false;  // no result and no value: the longest mark
    cohort.aspects[7].hasAverage = false;
    const ChartSpec chart = buildResultsChart(cohort, core::LevelTable());
    // The chart's room on an A4 landscape page, in logical pixels of 96 an inch.
    const QSizeF size(1000, 360);
    qt::ChartScene scene(chart, size);
    ASSERT_EQ(scene.marks().size(), 26u);
    std::vector<QRectF> boxes;
    for (QGraphicsItem *item : scene.scene().items()) {
        auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item);
        auto *box = text ? dynamic_cast<QGraphicsRectItem *>(text->parentItem()) : nullptr;
        if (!box) continue;
        const std::string words = text->text().toStdString();
        if (words.rfind("No", 0) != 0) continue;
        SCOPED_TRACE(words);
        EXPECT_TRUE(words == "No\naverage" || words == "No\nscore\nor\naverage");
        const QRectF inside = text->mapRectToItem(box, text->boundingRect());
        EXPECT_TRUE(box->rect().adjusted(-0.5, -0.5, 0.5, 0.5).contains(inside))
            << "text " << inside.width() << " wide in a box " << box->rect().width() << " wide";
        boxes.push_back(box->rect());
    }
    ASSERT_EQ(boxes.size(), 20u);
    std::sort(boxes.begin(), boxes.end(), [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_TRUE(QRectF(QPointF(0, 0), size).contains(boxes[i])) << "mark " << i << " leaves the chart";
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].adjusted(0.5, 0.5, -0.5, -0.5).intersects(boxes[j]))
                << "marks " << i << " and " << j << " overlap";
    }
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        qt::paintChart(chart, painter, QRectF(QPointF(0, 0), size));
    }
    image.save(QString::fromStdString(outputDir() + "/no-average-marks.png"));
}

}  // namespace
}  // namespace tarlo::graphs::test
