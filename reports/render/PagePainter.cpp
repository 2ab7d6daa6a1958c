#include "reports/render/PagePainter.h"

#include <QPaintDevice>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPicture>

namespace tarlo::reports {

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
    // Texts are drawn at their baselines: the rectangle-and-flags form of drawText lays every
    // run out again and costs several times as much on long reports.
    const FontSpec *lastFont = nullptr;
    QFontMetricsF metrics(painter.font());
    QColor lastColor;
    for (const TextRun &t : page.texts) {
        if (!lastFont || !(*lastFont == t.font)) {
            FontSpec fs = t.font;
            fs.pointSize *= fontFactor;
            painter.setFont(fs.toQFont());
            metrics = QFontMetricsF(painter.font(), painter.device());
            lastFont = &t.font;
        }
        if (t.color != lastColor) {
            painter.setPen(t.color);
            lastColor = t.color;
        }
        const QString text = QString::fromStdString(t.text);
        // A rotated run reads bottom to top along the rectangle's height, centred across its width.
        const double along = t.rotated ? t.rect.height() : t.rect.width();
        double x = 0;
        if (t.alignment != HAlign::Left) {
            const double w = metrics.horizontalAdvance(text);
            x = t.alignment == HAlign::Right ? along - w : (along - w) / 2;
        }
        if (t.rotated && t.rotation != 90.0) {
            // A slanted heading starts at the bottom of its box, a little in from the left, and
            // rises to the right.
            painter.save();
            painter.translate(t.rect.left() + t.rect.width() * 0.3, t.rect.bottom());
            painter.rotate(-t.rotation);
            painter.drawText(QPointF(0, -metrics.descent()), text);
            painter.restore();
        } else if (t.rotated) {
            painter.save();
            painter.translate(t.rect.bottomLeft());
            painter.rotate(-90);
            const double baseline = (t.rect.width() - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(QPointF(x, baseline), text);
            painter.restore();
        } else {
            painter.drawText(QPointF(t.rect.left() + x, t.rect.top() + metrics.ascent()), text);
        }
    }
    painter.restore();
}

QPageLayout pageLayoutFor(const Page &page) {
    const double w = mmFromUnits(page.width), h = mmFromUnits(page.height);
    const bool landscape = w > h;
    QPageSize size(QSizeF(landscape ? h : w, landscape ? w : h), QPageSize::Millimeter, QString(),
                   QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

}  // namespace tarlo::reports
