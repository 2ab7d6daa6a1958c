#pragma once
// A chart description laid out as a Qt Charts scene: QChart draws the frame, titles, axes and
// legend; bars, points, lines and marks are items of the same scene placed from the pure
// geometry of ChartGeometry.h, so that every output (screen, page, picture) draws the marks
// and hit tests see the same rectangles. Sizes are logical pixels (96 per inch); fonts are set
// in pixels so that a scene scaled onto a printer keeps its proportions.

#include <array>
#include <memory>
#include <vector>

#include <QRectF>
#include <QSizeF>

#include "graphs/model/ChartGeometry.h"
#include "graphs/model/ChartSpec.h"

QT_BEGIN_NAMESPACE
class QCategoryAxis;
class QChart;
class QFont;
class QGraphicsScene;
class QPainter;
class QString;
class QSize;
QT_END_NAMESPACE

namespace tarlo::graphs::qt {

// Font of chart texts: `points` at 96 pixels an inch, as a pixel size.
QFont chartFont(double points, bool bold = false);

// Text size in logical pixels with the chart's font.
void measureChartText(const std::string &text, double fontPoints, double &width, double &height);

class ChartScene {
public:
    ChartScene(const ChartSpec &spec, const QSizeF &size);
    ~ChartScene();
    ChartScene(const ChartScene &) = delete;
    ChartScene &operator=(const ChartScene &) = delete;

    QGraphicsScene &scene() { return *scene_; }
    QChart *chart() const { return chart_; }
    QSizeF size() const { return size_; }
    const AxisLayout &axisLayout() const { return layout_; }
    const PlotMap &plotMap() const { return map_; }
    const std::vector<MarkShape> &marks() const { return marks_; }
    const std::vector<BarShape> &bars() const { return bars_; }
    int seriesCount() const { return seriesCount_; }

    Hit hitAt(double x, double y) const { return hitTest(marks_, bars_, seriesCount_, x, y); }

    // Draws the whole chart scaled into `target` (painter coordinates).
    void render(QPainter &painter, const QRectF &target);

private:
    void build(const ChartSpec &spec);
    // Labels a person can read: vertical tick labels thinned to the room they have, angled
    // bottom labels drawn whole with room made for them. Lays the chart out again as needed.
    void fitAxisLabels(const ChartSpec &spec, const std::array<QCategoryAxis *, 4> &axes);
    // Moves the plot down until no mark lies over a line of the title's text or a legend above it.
    void keepMarksClearOfTitle(const ChartSpec &spec);

    QSizeF size_;
    std::unique_ptr<QGraphicsScene> scene_;
    QChart *chart_ = nullptr;  // owned by the scene
    // Ranges and labels, worked out once; the size only decides which labels fit and where.
    AxisLayout layout_;
    PlotMap map_;
    std::vector<MarkShape> marks_;
    std::vector<BarShape> bars_;
    int seriesCount_ = 0;
};

// The page contract: paints the chart into any rectangle of any painter (screen, picture,
// printer, PDF), laid out at the rectangle's size in logical pixels, without showing a widget.
void paintChart(const ChartSpec &spec, QPainter &painter, const QRectF &target);

// Picture files of a chart `size` logical pixels large (PNG scaled by `scale`).
bool saveChartPng(const ChartSpec &spec, const QString &path, const QSize &size, double scale = 1.0);
bool saveChartSvg(const ChartSpec &spec, const QString &path, const QSize &size);

}  // namespace tarlo::graphs::qt
