#pragma once
// The Qt side of evidence files: reading pictures (QImageReader, with the image-format plug-ins
// for TIFF and TGA), the stored JPEG and the thumbnail, the first frame of a video, the type
// text of files of no listed kind, the desktop's icon of a file, and the two pictures drawn here
// in place of a thumbnail: "Error.bmp" for a missing file and "Audio.bmp" for a sound.

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "pupils/evidence/EvidenceStore.h"

namespace tarlo::pupils::evidence {

// The longest side of a stored picture and of a thumbnail.
inline constexpr int kStoredPictureSide = 800;
inline constexpr int kThumbnailSide = 60;
// How long a video is given to deliver its first frame.
inline constexpr int kVideoFrameTimeoutMs = 5000;

// The picture in a file; a null image when Qt cannot read it.
QImage readPicture(const QString &path);
// The size a picture is stored at: the longer side `side` and the other cut down in proportion
// (at least 1) when either side is longer than `side`, else the size itself.
QSize storedPictureSize(QSize picture, int side = kStoredPictureSide);
// The size of a thumbnail in its 60 x 60 box: the longer side 60, the other cut down in
// proportion (at least 1); a square picture gives 60 x 60.
QSize thumbnailSize(QSize picture, int side = kThumbnailSide);
// The picture as stored and as thumbnail, 24-bit, smoothly scaled.
QImage storedPicture(const QImage &picture);
QImage thumbnailPicture(const QImage &picture);
// A JPEG of quality 75, progressive and optimised; a BMP of 24 bits a pixel.
QByteArray jpegBytes(const QImage &picture);
QByteArray bmpBytes(const QImage &picture);

// Qt's media back end for this program: FFmpeg, which decodes the common video and sound formats
// by itself, unless QT_MEDIA_BACKEND names another. Must run before the first player is made.
void chooseMediaBackend();

// The first frame of a video file, waited for at most `timeoutMs`; nothing when no back end
// decodes it or there is no application object to run the player.
std::optional<QImage> firstVideoFrame(const QString &path, int timeoutMs = kVideoFrameTimeoutMs);

// The type text shown for an evidence file: kEvidenceFileMissing when `path` is empty or not
// there, the listed text of its extension, else the desktop's description of its type.
QString evidenceTypeText(const core::LookupLists &lookups, const QString &path);
// The desktop's icon for the file's type (by content and name), else a plain page drawn here.
QPixmap evidenceFileIcon(const QString &path, int size = 48);

// The picture shown for an item whose file is missing ("Error.bmp") and for a sound ("Audio.bmp").
QImage errorPicture();
QImage audioPicture();

// Prepares evidence with the functions above: a picture that reads becomes a stored JPEG and a
// thumbnail; a listed picture type Qt cannot read is copied as it is without thumbnail; a video
// gets a thumbnail from its first frame when one arrives in time; anything else neither.
class QtEvidenceMedia : public EvidenceMedia {
public:
    explicit QtEvidenceMedia(int videoTimeoutMs = kVideoFrameTimeoutMs) : videoTimeoutMs_(videoTimeoutMs) {}
    PreparedEvidence prepare(const core::LookupLists &lookups, const std::string &sourcePath) override;
    // The same from a picture read already (the preview) and, for a video, its first frame.
    static PreparedEvidence prepared(EvidenceKind kind, const QImage &picture);

private:
    int videoTimeoutMs_;
};

}  // namespace tarlo::pupils::evidence
