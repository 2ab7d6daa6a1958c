/*
 * Turns evidence files into what is stored and shown: a reduced JPEG, a small BMP thumbnail, a
 * type text or an icon. QtEvidenceMedia::prepare() finds the kind of the file, gets one image from
 * it by reading the picture or playing the video to its first frame, and passes that to
 * prepared(), which scales and encodes it. Failures travel as null images and empty byte arrays,
 * so each step tests the result of the one before. Scaling and encoding go through rgb24(), which
 * settles transparency.
 */
#include "pupils/evidence/EvidenceMedia.h"

#include <algorithm>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QMediaPlayer>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace tarlo::pupils::evidence {

namespace {

// The longer side becomes `side`, the other is cut down in proportion (Trunc), never to nothing.
QSize fitLongerSide(QSize s, int side) {
    // An empty size stays empty, which also keeps zero out of the divisions below.
    if (s.width() <= 0 || s.height() <= 0) return {};
    // With side 800, 1024 x 683 gives 800 x 533 (533.59 cut down). With side 60, 1000 x 1 would
    // come to height 0 and is held at 1. A square takes the second return and comes out side x
    // side.
    if (s.height() < s.width())
        return {side, std::max(1, static_cast<int>(static_cast<double>(s.height()) / s.width() * side))};
    return {std::max(1, static_cast<int>(static_cast<double>(s.width()) / s.height() * side)), side};
}

QImage rgb24(const QImage &picture) {
    // Plain conversion to RGB888 drops alpha instead of blending it, so only pictures without
    // alpha may take this short way.
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB888);
    // Transparent parts show on white, as they would on a page.
    QImage flat(picture.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, picture);
    p.end();
    return flat;
}

}  // namespace

QImage readPicture(const QString &path) {
    QImageReader reader(path);
    // Must be set before read(): it applies the orientation noted in the file, so the sizes worked
    // out later are those of the upright picture.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
    return picture;
}

QSize storedPictureSize(QSize picture, int side) {
    if (picture.width() <= side && picture.height() <= side) return picture;
    return fitLongerSide(picture, side);
}

// Unlike storedPictureSize() this also enlarges: 30 x 15 becomes 60 x 30.
QSize thumbnailSize(QSize picture, int side) { return fitLongerSide(picture, side); }

QImage storedPicture(const QImage &picture) {
    const QSize size = storedPictureSize(picture.size());
    // Flattened before scaling, so that smoothing mixes edge pixels with white and not with
    // colours hidden under transparent ones.
    const QImage flat = rgb24(picture);
    if (size == picture.size()) return flat;
    return flat.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage thumbnailPicture(const QImage &picture) {
    return rgb24(picture).scaled(thumbnailSize(picture.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray jpegBytes(const QImage &picture) {
    QByteArray bytes;
    // The writer's output lands in `bytes` through this buffer. An empty result tells the caller
    // that encoding failed.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(75);
    writer.setProgressiveScanWrite(true);
    writer.setOptimizedWrite(true);
    if (!writer.write(rgb24(picture))) return {};
    return bytes;
}

QByteArray bmpBytes(const QImage &picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(rgb24(picture))) return {};
    return bytes;
}

void chooseMediaBackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

// Plays the file in a local event loop until a usable frame, an error, the end of the media or the
// timeout ends the wait. Other events of the application are handled meanwhile, so its handlers
// can run before this returns.
std::optional<QImage> firstVideoFrame(const QString &path, int timeoutMs) {
    if (!QCoreApplication::instance() || !QFileInfo(path).isFile()) return std::nullopt;
    chooseMediaBackend();
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);  // no audio output: nothing is heard
    QEventLoop loop;
    QImage frame;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &f) {
        // Once a good frame is kept, later ones must not replace it, even if they arrive before
        // the loop has ended.
        if (!frame.isNull() || !f.isValid()) return;
        const QImage image = f.toImage();
        if (image.isNull()) return;
        frame = image.copy();
        loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&] { loop.quit(); });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::EndOfMedia) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    if (player.error() == QMediaPlayer::NoError) player.play();
    // A quit() sent before exec() has no effect. A frame or an error that came already during
    // setSource() or play() is therefore tested for here; otherwise the loop would wait on for
    // nothing.
    if (frame.isNull() && player.error() == QMediaPlayer::NoError) loop.exec();
    player.stop();
    if (frame.isNull()) return std::nullopt;
    return frame;
}

QString evidenceTypeText(const core::LookupLists &lookups, const QString &path) {
    // Tested before the lists, so a missing file does not get a type text from its extension
    // alone.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QString::fromUtf8(kEvidenceFileMissing);
    const std::string listed = listedTypeText(lookups, path.toStdString());
    if (!listed.empty()) return QString::fromStdString(listed);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    return type.comment();
}

// Tries the theme's icon for the exact type, then the one for its wider family, then the
// platform's icon if the file exists. An icon that yields no pixmap still leads to the drawn page.
QPixmap evidenceFileIcon(const QString &path, int size) {
    QIcon icon;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.isValid()) {
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    }
    if (icon.isNull() && QFileInfo(path).exists()) icon = QFileIconProvider().icon(QFileInfo(path));
    if (!icon.isNull()) {
        const QPixmap pixmap = icon.pixmap(size, size);
        if (!pixmap.isNull()) return pixmap;
    }
    // No icon theme: a page with a folded corner.
    QPixmap page(size, size);
    page.fill(Qt::transparent);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    // All measures are shares of `size`, so the page scales: at 48 it spans 7.2 to 40.8 across and
    // 3.6 to 44.4 down, with a fold of 9.6.
    const qreal m = size * 0.15, w = size * 0.7, h = size * 0.85, fold = size * 0.2;
    QPainterPath outline;
    outline.moveTo(m, size * 0.075);
    outline.lineTo(m + w - fold, size * 0.075);
    outline.lineTo(m + w, size * 0.075 + fold);
    outline.lineTo(m + w, size * 0.075 + h);
    outline.lineTo(m, size * 0.075 + h);
    outline.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), std::max(1.0, size / 32.0)));
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.drawLine(QPointF(m + w - fold, size * 0.075), QPointF(m + w - fold, size * 0.075 + fold));
    p.drawLine(QPointF(m + w - fold, size * 0.075 + fold), QPointF(m + w, size * 0.075 + fold));
    p.setPen(QPen(QColor(150, 150, 150), std::max(1.0, size / 40.0)));
    for (int line = 0; line < 4; ++line) {
        const qreal y = size * (0.4 + 0.12 * line);
        p.drawLine(QPointF(m + size * 0.1, y), QPointF(m + w - size * 0.1, y));
    }
    return page;
}

QImage errorPicture() {
    // A red ring with a white cross on a pale ground: the file is not there.
    QImage image(60, 60, QImage::Format_RGB888);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 0, 0), 2));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(8, 8, 44, 44));
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21, 21), QPointF(39, 39));
    p.drawLine(QPointF(39, 21), QPointF(21, 39));
    return image;
}

QImage audioPicture() {
    // A loudspeaker with three sound waves.
    QImage image(60, 60, QImage::Format_RGB888);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath speaker;
    speaker.moveTo(8, 23);
    speaker.lineTo(18, 23);
    speaker.lineTo(30, 12);
    speaker.lineTo(30, 48);
    speaker.lineTo(18, 37);
    speaker.lineTo(8, 37);
    speaker.closeSubpath();
    p.setPen(QPen(QColor(20, 40, 110), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(50, 90, 180));
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(50, 90, 180), 3, Qt::SolidLine, Qt::RoundCap));
    for (int wave = 0; wave < 3; ++wave) {
        // Radii 8, 15 and 22 around (30, 30); each arc covers 45 degrees on either side of three
        // o'clock.
        const qreal r = 8 + 7 * wave;
        p.drawArc(QRectF(30 - r, 30 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    return image;
}

PreparedEvidence QtEvidenceMedia::prepared(EvidenceKind kind, const QImage &picture) {
    PreparedEvidence out;
    out.kind = kind;
    // With no image, or a kind that has no picture, the result carries the kind alone.
    if (picture.isNull() || (kind != EvidenceKind::Picture && kind != EvidenceKind::Video)) return out;
    if (kind == EvidenceKind::Picture) {
        QByteArray jpeg = jpegBytes(storedPicture(picture));
        if (jpeg.isEmpty()) return out;  // stored as it came, without thumbnail
        out.storedJpeg = jpeg.toStdString();
    }
    // A video comes here without a stored JPEG, as only its thumbnail is made. If the BMP fails, a
    // picture still keeps its JPEG.
    const QByteArray bmp = bmpBytes(thumbnailPicture(picture));
    if (!bmp.isEmpty()) out.thumbnailBmp = bmp.toStdString();
    return out;
}

PreparedEvidence QtEvidenceMedia::prepare(const core::LookupLists &lookups, const std::string &sourcePath) {
    const EvidenceKind kind = evidenceKindOf(lookups, sourcePath);
    const QString path = QString::fromStdString(sourcePath);
    if (kind == EvidenceKind::Picture) return prepared(kind, readPicture(path));
    // No frame in time becomes a null image, for which prepared() returns just the kind.
    if (kind == EvidenceKind::Video) return prepared(kind, firstVideoFrame(path, videoTimeoutMs_).value_or(QImage()));
    return prepared(kind, {});
}

}  // namespace tarlo::pupils::evidence
