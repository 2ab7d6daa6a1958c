/*
 * Draws a chart description as a scene of exactly the viewport's size and turns mouse positions
 * back into the mark or bar beneath them. A new description and a resize both go through rebuild,
 * which drops the old scene and lays out a new one from the kept description. The move,
 * double-click and release handlers ask hitAt what was hit and pass it on, to the shared hint
 * window or as a signal.
 */
#include "graphs/qt/ChartView.h"

#include <QChart>
#include <QGraphicsScene>
#include <QMouseEvent>

#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartScene.h"

namespace tarlo::graphs::qt {

ChartView::ChartView(QWidget *parent) : QGraphicsView(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setMinimumSize(200, 150);
}

// Detaches the view while the scene still exists: scene_ is a member and is destroyed before the
// QGraphicsView base.
ChartView::~ChartView() { setScene(nullptr); }

void ChartView::setChart(ChartSpec spec) {
    spec_ = std::move(spec);
    rebuild();
}

void ChartView::rebuild() {
    // The view lets go of the old scene before the assignment to scene_ destroys it.
    setScene(nullptr);
    scene_ = std::make_unique<ChartScene>(spec_, QSizeF(viewport()->size()));
    setScene(&scene_->scene());
    setSceneRect(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
}

void ChartView::resizeEvent(QResizeEvent *event) {
    QGraphicsView::resizeEvent(event);
    rebuild();
}

Hit ChartView::hitAt(const QPoint &pos) const {
    if (!scene_) return {};
    const QPointF p = mapToScene(pos);
    return scene_->hitAt(p.x(), p.y());
}

QRect ChartView::screenRect(const Hit &hit) const {
    const QPolygon poly = mapFromScene(QRectF(hit.rect.left, hit.rect.top, hit.rect.width, hit.rect.height));
    const QRect local = poly.boundingRect();
    return QRect(viewport()->mapToGlobal(local.topLeft()), local.size());
}

void ChartView::mouseMoveEvent(QMouseEvent *event) {
    QGraphicsView::mouseMoveEvent(event);
    if (!hint_ || !hintText) return;
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.kind == Hit::Kind::Mark) {
        // Moving from one mark straight to another keeps the first hint.
        if (hint_->isShowing()) return;
        const QString text = hintText(hit);
        if (text.isEmpty()) return;
        hint_->showForMark(text, screenRect(hit));
        hinted_ = hit;
    } else if (hint_->isShowing()) {
        hint_->release();
        hinted_ = {};
    }
}

void ChartView::leaveEvent(QEvent *event) {
    QGraphicsView::leaveEvent(event);
    if (hint_ && hint_->isShowing()) hint_->release();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (hint_ && hint_->isShowing()) hint_->release();
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.kind == Hit::Kind::Mark)
        emit markDoubleClicked(hit.series, hit.index);
    else if (hit.kind == Hit::Kind::Bar)
        emit barDoubleClicked(hit.series, hit.index);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event) {
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton) return;
    const Hit hit = hitAt(event->position().toPoint());
    // Sent for a miss too, so a menu can open on an empty part of the chart; the receiver has to
    // look at the series before it uses the index.
    emit rightClicked(hit.series, hit.index, event->globalPosition().toPoint());
}

}  // namespace tarlo::graphs::qt
