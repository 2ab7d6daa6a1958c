/*
 * Fills an EvidenceLooks with functions that give the type text and the pictures shown for
 * evidence. The text and the icon are worked out afresh on each call, while the error and audio
 * pictures are drawn on first use and kept for later calls. The type-text function holds a
 * reference to the lookup lists, so these must outlive the returned object and its copies.
 */
#include "pupils/evidence/EvidenceLooks.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>

#include "core/lookups/LookupLists.h"
#include "pupils/evidence/EvidenceItem.h"

namespace tarlo::pupils::evidence {

namespace {

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::white);
    return image;
}

// A red cross in a circle: the item's file is not there.
QImage drawError()
{
    QImage image = blank(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0, 0), 2));
    p.setBrush(QColor(0xE0, 0x20, 0x20));
    p.drawEllipse(QRectF(4, 4, 40, 40));
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
    return image;
}

// A loudspeaker with sound waves.
QImage drawAudio()
{
    QImage image = blank(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x30, 0x80), 2));
    p.setBrush(QColor(0x30, 0x60, 0xC0));
    const QPointF speaker[] = {{6, 18}, {14, 18}, {24, 8}, {24, 40}, {14, 30}, {6, 30}};
    p.drawPolygon(speaker, 6);
    p.setBrush(Qt::NoBrush);
    // Arc angles count in sixteenths of a degree from three o'clock, so each wave runs from 60
    // degrees below it to 60 above. Right edges at 34, 40 and 46 space the waves out.
    p.drawArc(QRectF(22, 16, 12, 16), -60 * 16, 120 * 16);
    p.drawArc(QRectF(20, 10, 20, 28), -60 * 16, 120 * 16);
    p.drawArc(QRectF(18, 4, 28, 40), -60 * 16, 120 * 16);
    return image;
}

}  // namespace

EvidenceLooks standardEvidenceLooks(const core::LookupLists &lookups)
{
    EvidenceLooks looks;
    looks.typeText = [&lookups](const std::string &path) {
        const std::string listed = listedTypeText(lookups, path);
        if (!listed.empty())
            return QString::fromStdString(listed);
        static const QMimeDatabase db;
        return db.mimeTypeForFile(QString::fromStdString(path)).comment();
    };
    looks.icon = [](const std::string &path) {
        static const QMimeDatabase db;
        QIcon icon = QIcon::fromTheme(db.mimeTypeForFile(QString::fromStdString(path)).iconName());
        // The theme may have no icon of that name; the provider then goes by the file itself.
        if (icon.isNull()) {
            static const QFileIconProvider provider;
            icon = provider.icon(QFileInfo(QString::fromStdString(path)));
        }
        QImage image = icon.pixmap(32, 32).toImage();
        // Both sources can still give no pixels, so a plain page is drawn, with text lines at y
        // 10, 15, 20, 25 and 30.
        if (image.isNull()) {
            image = blank(32, 40);
            QPainter p(&image);
            p.setPen(Qt::darkGray);
            p.drawRect(4, 2, 23, 35);
            for (int y = 10; y < 34; y += 5)
                p.drawLine(8, y, 23, y);
        }
        return image;
    };
    looks.errorPicture = [] {
        static const QImage image = drawError();
        return image;
    };
    looks.audioPicture = [] {
        static const QImage image = drawAudio();
        return image;
    };
    return looks;
}

}  // namespace tarlo::pupils::evidence
