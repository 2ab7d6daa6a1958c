#pragma once
// A chart on screen: the chart description drawn at the widget's size, with the mark or bar
// under the mouse reported for hints, double-clicks (drill-downs) and right-clicks (menus).

#include <functional>
#include <memory>

#include <QGraphicsView>

#include "graphs/model/ChartGeometry.h"
#include "graphs/model/ChartSpec.h"

namespace tarlo::graphs::qt {

class ChartHintWindow;
class ChartScene;

class ChartView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);
    ~ChartView() override;

    // Draws a new description (the routines filled it); kept until the next one.
    void setChart(ChartSpec spec);
    const ChartSpec &chart() const { return spec_; }

    // The shared hint window; the hint text of a mark comes from `hintText` (empty: no hint).
    void setHintWindow(ChartHintWindow *hint) { hint_ = hint; }
    std::function<QString(const Hit &hit)> hintText;

    // What lies under a point of the widget.
    Hit hitAt(const QPoint &pos) const;
    // A hit's rectangle on the screen.
    QRect screenRect(const Hit &hit) const;

signals:
    void markDoubleClicked(int series, int index);
    void barDoubleClicked(int series, int index);
    void rightClicked(int series, int index, const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rebuild();

    ChartSpec spec_;
    std::unique_ptr<ChartScene> scene_;
    ChartHintWindow *hint_ = nullptr;
    Hit hinted_;
};

}  // namespace tarlo::graphs::qt
