#include "reports/render/PagePainter.h"

#include <QPaintDevice>
#include <QPicture>

namespace tarlo::reports {

namespace {

Qt::Alignment qtAlign(HAlign a) {
    switch (a) {
    case HAlign::Center: return Qt::AlignHCenter;
    case HAlign::Right: return Qt::AlignRight;
    case HAlign::Left: break;
    }
    return Qt::AlignLeft;
}

}  // namespace

void paintPage(QPainter &painter, const Page &page, double scale) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(scale, scale);
    // Point sizes are resolved at the device's resolution and then scaled with the painter, so
    // a font is set up as if the device had the design resolution.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : kUnitsPerInch;
    const double fontFactor = kUnitsPerInch / dpi;

    for (const BoxItem &b : page.boxes) {
        painter.setPen(b.pen.isValid() ? QPen(b.pen, b.penWidth) : QPen(Qt::NoPen));
        painter.setBrush(b.fill.isValid() ? QBrush(b.fill) : QBrush(Qt::NoBrush));
        if (b.shape == ShapeKind::Ellipse)
            painter.drawEllipse(b.rect);
        else
            painter.drawRect(b.rect);
    }
    painter.setBrush(Qt::NoBrush);
    for (const ImageItem &im : page.images) painter.drawImage(im.rect, im.image);
    for (const PictureItem &p : page.pictures) {
        painter.save();
        painter.translate(p.rect.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), p.rect.size()));
        painter.drawPicture(QPointF(0, 0), p.picture);
        painter.restore();
    }
    for (const LineItem &l : page.lines) {
        painter.setPen(QPen(l.color, l.width));
        painter.drawLine(l.line);
    }
    for (const TextRun &t : page.texts) {
        FontSpec fs = t.font;
        fs.pointSize *= fontFactor;
        painter.setFont(fs.toQFont());
        painter.setPen(t.color);
        const QString text = QString::fromStdString(t.text);
        if (t.rotated) {
            painter.save();
            painter.translate(t.rect.bottomLeft());
            painter.rotate(-90);
            painter.drawText(QRectF(0, 0, t.rect.height(), t.rect.width()),
                             int(qtAlign(t.alignment) | Qt::AlignVCenter | Qt::TextDontClip), text);
            painter.restore();
        } else {
            painter.drawText(t.rect, int(qtAlign(t.alignment) | Qt::AlignTop | Qt::TextDontClip), text);
        }
    }
    painter.restore();
}

}  // namespace tarlo::reports
