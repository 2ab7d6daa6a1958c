/*
 * Paints a label as a bordered value box: background unless transparent, then the border, then the
 * caption, whose place is worked out afresh from its measured height at every paint.
 */
#include "core/components/TvtkLabel.h"

#include <QPainter>

namespace tarlo::components {

TvtkLabel::TvtkLabel(QWidget *parent) : QLabel(parent) {
    setAutoFillBackground(false);
    // Its colour is the window colour of edit boxes, not its parent's.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
    resize(kVtkLabelWidth, kVtkLabelHeight);
}

void TvtkLabel::setTransparent(bool on) {
    transparent_ = on;
    update();
}

void TvtkLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int w = width(), h = height();
    const QPalette &pal = palette();
    if (!transparent_) fillPixels(painter, {0, 0, w, h}, pal.color(QPalette::Window));
    for (const LineList &lines : vtkLabelBorder(w, h)) drawLineList(painter, lines, pal);

    const int flags = captionFlags(alignment(), wordWrap());
    const QRect measured = measure_(font(), toQRect(vtkLabelMeasureRect(w, h)), flags, text());
    // QRect::bottom() is the last row inside the rectangle, so a caption on rows 0 to 12 passes
    // 13. The result is kept for captionRect().
    captionRect_ = toQRect(vtkLabelTextRect(w, h, measured.bottom() + 1));
    painter.setFont(font());
    painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionRect_, flags, text());
}

}  // namespace tarlo::components
