/*
 * Turns the label geometry and colour roles of LabelPainting.h into QPainter calls, and measures
 * captions with the same kind of flags that draw them. Colours are looked up in the palette passed
 * in, so they follow the widget's theme, except for one fixed grey.
 */
#include "core/components/LabelPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace tarlo::components {

QColor labelColour(LabelColour colour, const QPalette &palette) {
    switch (colour) {
    case LabelColour::Window: return palette.color(QPalette::Base);
    case LabelColour::WindowText: return palette.color(QPalette::Text);
    case LabelColour::BtnShadow: return palette.color(QPalette::Dark);
    case LabelColour::DkShadow3D: return palette.color(QPalette::Shadow);
    case LabelColour::Light3D: return palette.color(QPalette::Midlight);
    case LabelColour::ShadowGrey: return QColor(128, 128, 128);
    }
    return {};
}

// Built from width and height because QRect counts its right edge as inside: left 10 and width 3
// cover pixels 10 to 12.
QRect toQRect(const PixelRect &r) { return QRect(r.left, r.top, r.width(), r.height()); }

void fillPixels(QPainter &painter, const PixelRect &r, const QColor &colour) {
    if (r.width() > 0 && r.height() > 0) painter.fillRect(toQRect(r), colour);
}

void drawLineList(QPainter &painter, const LineList &lines, const QPalette &palette) {
    const QColor c = labelColour(lines.colour, palette);
    // Filled pixel by pixel, so the painter's pen has no say in the line's shape.
    for (const PixelPoint &p : linePixels(lines)) painter.fillRect(p.x, p.y, 1, 1, c);
}

QRect measureCaption(const QFont &font, const QRect &bounds, int flags, const QString &text) {
    const QFontMetrics fm(font);
    const bool wrap = flags & Qt::TextWordWrap;
    // Without wrapping, 1 << 20 (1048576) pixels stands for no limit; with it, the width is kept
    // at 1 or more.
    const int width = wrap ? std::max(1, bounds.width()) : 1 << 20;
    // Measured left-aligned at 0,0, as only the size is used. An empty text is measured as a
    // space, giving it one line's height but no width.
    const QRect r =
        fm.boundingRect(QRect(0, 0, width, 1 << 20), (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft | Qt::AlignTop,
                        text.isEmpty() ? QStringLiteral(" ") : text);
    return QRect(bounds.left(), bounds.top(), text.isEmpty() ? 0 : r.width(), r.height());
}

int captionFlags(Qt::Alignment alignment, bool wordWrap) {
    int flags = Qt::TextExpandTabs | Qt::TextShowMnemonic | Qt::AlignTop;
    if (wordWrap) flags |= Qt::TextWordWrap;
    // Only the horizontal part is taken over; text stays at the top whatever vertical alignment
    // was asked for.
    flags |= static_cast<int>(alignment & Qt::AlignHorizontal_Mask);
    if (!(alignment & Qt::AlignHorizontal_Mask)) flags |= Qt::AlignLeft;
    return flags;
}

}  // namespace tarlo::components
