/*
 * Shows a list of evidence items as a scrollable grid of fixed-size panels and keeps one of them
 * current. The vertical scroll bar counts whole rows, not pixels, and panelRect and indexAt both
 * convert through its value, so painting and mouse hits agree. Mouse and key handlers go through
 * setCurrent, which limits the index, scrolls it into view, repaints and then tells the listener.
 * New items and a new size both lead to updateScrollBar, which works out how far the grid can
 * scroll.
 */
#include "pupils/evidence/EvidencePanelGrid.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "pupils/evidence/EvidenceItemPainter.h"

namespace tarlo::pupils::evidence {

// Keeps a reference to the painter, which must outlive the grid. `columns` is a divisor in the
// index arithmetic, so it must be at least 1.
EvidencePanelGrid::EvidencePanelGrid(EvidenceItemPainter &painter, Style style, int columns, int visibleRows,
                                     QWidget *parent)
    : QAbstractScrollArea(parent), painter_(painter), style_(style), columns_(columns), visibleRows_(visibleRows),
      panel_(style == Style::Browser ? QSize(kBrowserPanelWidth, kBrowserPanelHeight)
                                     : QSize(kPagePanelWidth, kPagePanelHeight)) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Window);
}

// The scroll bar is always shown, so its width is part of the hint: five columns of 141 give 705,
// plus the bar and the frame on both sides.
QSize EvidencePanelGrid::sizeHint() const {
    const int frame = 2 * frameWidth();
    return {columns_ * panel_.width() + verticalScrollBar()->sizeHint().width() + frame,
            visibleRows_ * panel_.height() + frame};
}

// Tells the listener even when the index stays 0, because another item now stands behind it.
// Pointers got from currentItem before this call are no longer valid.
void EvidencePanelGrid::setItems(std::vector<EvidenceItem> items) {
    items_ = std::move(items);
    current_ = items_.empty() ? -1 : 0;
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    viewport()->update();
    if (onCurrentChanged) onCurrentChanged(current_);
}

void EvidencePanelGrid::setCurrent(int index) {
    if (items_.empty())
        index = -1;
    else
        index = std::clamp(index, 0, static_cast<int>(items_.size()) - 1);
    // Stops here when nothing changes, so a key pressed at either end causes no repaint and no
    // callback.
    if (index == current_) return;
    current_ = index;
    ensureVisible(index);
    viewport()->update();
    if (onCurrentChanged) onCurrentChanged(current_);
}

const EvidenceItem *EvidencePanelGrid::currentItem() const {
    return current_ >= 0 && current_ < static_cast<int>(items_.size()) ? &items_[static_cast<std::size_t>(current_)]
                                                                       : nullptr;
}

// With five columns of 141 x 145 and the bar at 0, index 7 is row 1, column 2, at (282, 145). Rows
// scrolled off the top get a negative y.
QRect EvidencePanelGrid::panelRect(int index) const {
    const int row = index / columns_, column = index % columns_;
    return QRect(QPoint(column * panel_.width(), (row - verticalScrollBar()->value()) * panel_.height()), panel_);
}

int EvidencePanelGrid::indexAt(QPoint p) const {
    // Negative points are refused before dividing, since integer division rounds towards zero and
    // would put x = -5 in column 0.
    if (p.x() < 0 || p.y() < 0 || p.x() >= columns_ * panel_.width()) return -1;
    const int row = p.y() / panel_.height() + verticalScrollBar()->value();
    const int index = row * columns_ + p.x() / panel_.width();
    return index < static_cast<int>(items_.size()) ? index : -1;
}

// Rows are rounded up: 12 items in 5 columns make 16 / 5 = 3 rows, and with 2 rows shown the bar
// runs from 0 to 1. At least one row counts as shown, however low the viewport.
void EvidencePanelGrid::updateScrollBar() {
    const int rows = (static_cast<int>(items_.size()) + columns_ - 1) / columns_;
    const int shown = std::max(1, viewport()->height() / std::max(1, panel_.height()));
    verticalScrollBar()->setRange(0, std::max(0, rows - shown));
    verticalScrollBar()->setPageStep(shown);
}

// Scrolls by the least that brings the row in: with 4 rows shown from row 0, row 6 sets the bar to
// 3, so rows 3 to 6 are seen.
void EvidencePanelGrid::ensureVisible(int index) {
    if (index < 0) return;
    const int row = index / columns_;
    const int shown = std::max(1, viewport()->height() / std::max(1, panel_.height()));
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + shown)
        bar->setValue(row - shown + 1);
}

void EvidencePanelGrid::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    const int first = verticalScrollBar()->value() * columns_;
    for (int i = first; i < static_cast<int>(items_.size()); ++i) {
        const QRect r = panelRect(i);
        // Items run in row order, so the first panel below the viewport ends the painting.
        if (r.top() > viewport()->height()) break;
        const EvidenceItem &item = items_[static_cast<std::size_t>(i)];
        if (style_ == Style::Browser)
            painter_.paintBrowserPanel(p, r, item, i == current_, palette());
        else
            painter_.paintPagePanel(p, r, item, i == current_, palette());
    }
}

void EvidencePanelGrid::mousePressEvent(QMouseEvent *event) {
    const int i = indexAt(event->position().toPoint());
    if (i >= 0) setCurrent(i);
    QAbstractScrollArea::mousePressEvent(event);
}

void EvidencePanelGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    const int i = indexAt(p);
    if (i < 0) return;
    setCurrent(i);
    if (onDoubleClick) onDoubleClick(i, p - panelRect(i).topLeft());
}

// Relies on setCurrent to limit the target: with 12 items in 5 columns, Down from 9 asks for 14
// and lands on 11. Other keys go to the base class, which handles paging.
void EvidencePanelGrid::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Up: setCurrent(current_ - columns_); break;
    case Qt::Key_Down: setCurrent(current_ + columns_); break;
    case Qt::Key_Left: setCurrent(current_ - 1); break;
    case Qt::Key_Right: setCurrent(current_ + 1); break;
    case Qt::Key_Home: setCurrent(0); break;
    case Qt::Key_End: setCurrent(static_cast<int>(items_.size()) - 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

void EvidencePanelGrid::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

}  // namespace tarlo::pupils::evidence
