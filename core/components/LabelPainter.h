#pragma once
// Painting the geometry of LabelPainting.h with a QPainter, shared by TvtkLabel and
// TvtkTeeChartMark.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

#include "core/components/logic/LabelPainting.h"

class QPainter;
class QPalette;

namespace tarlo::components {

QColor labelColour(LabelColour colour, const QPalette &palette);
QRect toQRect(const PixelRect &r);
void fillPixels(QPainter &painter, const PixelRect &r, const QColor &colour);
void drawLineList(QPainter &painter, const LineList &lines, const QPalette &palette);

// Measures a caption as the calculate-only drawing step does: the rectangle the text needs
// from `bounds`' top left corner (wrapping at its width when the flags say so).
using CaptionMeasure = std::function<QRect(const QFont &font, const QRect &bounds, int flags, const QString &text)>;
QRect measureCaption(const QFont &font, const QRect &bounds, int flags, const QString &text);

// Drawing flags of both labels: tabs expanded, the accelerator prefix shown, word break when
// wrapping, and the horizontal alignment.
int captionFlags(Qt::Alignment alignment, bool wordWrap);

}  // namespace tarlo::components
