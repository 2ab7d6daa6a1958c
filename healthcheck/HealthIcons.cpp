/*
 * Draws the picture for a health level on a transparent square pixmap, with one switch branch per
 * level. Coordinates are fractions of the side length, so the shapes keep their proportions at
 * whatever size the caller asks for.
 */
#include "healthcheck/HealthIcons.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace tarlo::healthcheck {

QPixmap healthIcon(Level level, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The outline grows with the picture: 1 pixel wide at size 32, 2 pixels at size 64.
    QPen outline(QColor(60, 60, 60), s / 32.0);
    switch (level) {
        case Level::Ok: {
            p.setPen(outline);
            p.setBrush(QColor(0, 160, 0));
            p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
            QPen tick(Qt::white, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tick);
            QPainterPath path;
            path.moveTo(s * 0.28, s * 0.52);
            path.lineTo(s * 0.44, s * 0.68);
            path.lineTo(s * 0.73, s * 0.34);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            break;
        }
        case Level::Caution: {
            p.setPen(outline);
            p.setBrush(QColor(255, 128, 0));
            QPolygonF triangle;
            triangle << QPointF(s * 0.5, s * 0.06) << QPointF(s * 0.95, s * 0.9) << QPointF(s * 0.05, s * 0.9);
            p.drawPolygon(triangle);
            // The bar and dot are filled without a pen, since the grey outline would thicken such
            // narrow shapes.
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(s * 0.45, s * 0.32, s * 0.1, s * 0.34), s * 0.04, s * 0.04);
            p.drawEllipse(QRectF(s * 0.44, s * 0.71, s * 0.12, s * 0.12));
            break;
        }
        case Level::Alarm: {
            p.setPen(outline);
            p.setBrush(QColor(220, 0, 0));
            QPolygonF octagon;
            for (int i = 0; i < 8; ++i) {
                // Starting at 22.5 degrees instead of 0 gives the octagon flat sides at the top,
                // bottom, left and right. At size 32 the first corner lies at about (29.6, 21.6).
                const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
                octagon << QPointF(s * 0.5 + s * 0.46 * std::cos(a), s * 0.5 + s * 0.46 * std::sin(a));
            }
            p.drawPolygon(octagon);
            QPen cross(Qt::white, s * 0.12, Qt::SolidLine, Qt::RoundCap);
            p.setPen(cross);
            p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
            p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
            break;
        }
    }
    return pixmap;
}

}  // namespace tarlo::healthcheck
