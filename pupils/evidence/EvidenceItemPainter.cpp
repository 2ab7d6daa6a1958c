#include "pupils/evidence/EvidenceItemPainter.h"

#include <QPainter>
#include <QPalette>
#include <QRect>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "pupils/evidence/EvidenceMedia.h"
#include "pupils/evidence/EvidenceTypes.h"

namespace tarlo::pupils::evidence {

EvidenceItemPainter::EvidenceItemPainter(const core::DataFolders &folders, const core::LookupLists &lookups)
    : folders_(folders), lookups_(lookups) {}

const EvidenceItemPainter::Look &EvidenceItemPainter::look(const EvidenceItem &item) {
    const std::string key = item.fileName + '\n' + item.thumbnail;
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    Look l;
    const std::string file = storedFilePath(folders_.EvidenceFolder, item.fileName);
    if (file.empty()) {
        if (!item.fileName.empty()) l.type = QString::fromLatin1(kEvidenceFileMissing);
        l.picture = errorPicture();
        l.source = PictureSource::Error;
    } else {
        l.type = evidenceTypeText(lookups_, QString::fromStdString(file));
        const std::string thumb =
            item.thumbnail.empty() ? std::string() : storedFilePath(folders_.ThumbnailsFolder, item.thumbnail);
        QImage thumbnail;
        if (!thumb.empty()) thumbnail.load(QString::fromStdString(thumb));
        if (!thumbnail.isNull()) {
            l.picture = thumbnail;
            l.source = PictureSource::Thumbnail;
        } else if (evidenceKindOf(lookups_, item.fileName) == EvidenceKind::Sound) {
            l.picture = audioPicture();
            l.source = PictureSource::Audio;
        } else {
            l.picture = evidenceFileIcon(QString::fromStdString(file), 32).toImage();
            l.source = PictureSource::Icon;
        }
    }
    return cache_.emplace(key, std::move(l)).first->second;
}

QString EvidenceItemPainter::typeText(const EvidenceItem &item) { return look(item).type; }

QImage EvidenceItemPainter::picture(const EvidenceItem &item) { return look(item).picture; }

PictureSource EvidenceItemPainter::pictureSource(const EvidenceItem &item) { return look(item).source; }

QRect EvidenceItemPainter::pagePictureBox(int panelWidth, int panelHeight) {
    return QRect(40, 10, panelWidth - 80, panelHeight - 79);
}

void EvidenceItemPainter::paintBox(QPainter &p, const QRect &box, const QImage &picture) {
    p.fillRect(box, Qt::white);
    if (!picture.isNull()) {
        QImage shown = picture;
        if (shown.width() > box.width() || shown.height() > box.height())
            shown = shown.scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(box.left() + (box.width() - shown.width()) / 2, box.top() + (box.height() - shown.height()) / 2,
                    shown);
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(0, 0, -1, -1));
}

namespace {

void background(QPainter &p, const QRect &panel, bool selected, const QPalette &palette) {
    p.fillRect(panel, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Window));
    p.setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::WindowText));
}

}  // namespace

void EvidenceItemPainter::paintPagePanel(QPainter &p, const QRect &panel, const EvidenceItem &item, bool selected,
                                         const QPalette &palette) {
    p.save();
    background(p, panel, selected, palette);
    const QPen text = p.pen();
    const Look &l = look(item);
    const int w = panel.width(), h = panel.height();
    const QPoint o = panel.topLeft();
    QFont small = p.font();
    small.setPixelSize(11);
    p.setFont(small);
    // The summary between the picture and the type text.
    p.drawText(QRect(o + QPoint(4, h - 66), QSize(w - 8, 40)), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               QString::fromStdString(item.summary));
    if (!item.fileName.empty()) p.drawText(QRect(o + QPoint(4, h - 25), QSize(w - 8, 15)), Qt::AlignCenter, l.type);
    paintBox(p, pagePictureBox(w, h).translated(o), l.picture);
    p.setPen(text);
    p.restore();
}

void EvidenceItemPainter::paintBrowserPanel(QPainter &p, const QRect &panel, const EvidenceItem &item, bool selected,
                                            const QPalette &palette) {
    p.save();
    background(p, panel, selected, palette);
    const Look &l = look(item);
    const QPoint o = panel.topLeft();
    QFont small = p.font();
    small.setPixelSize(11);
    p.setFont(small);
    // The summary's box, as a read-only memo would show it.
    const QRect memo(o + QPoint(74, 8), QSize(191, 33));
    p.save();
    p.fillRect(memo, palette.color(QPalette::Base));
    p.setPen(palette.color(QPalette::Text));
    p.drawRect(memo.adjusted(0, 0, -1, -1));
    p.drawText(memo.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QString::fromStdString(item.summary));
    p.restore();
    if (!item.fileName.empty())
        p.drawText(QRect(o + QPoint(76, 44), QSize(200, 15)), Qt::AlignLeft | Qt::AlignVCenter, l.type);
    paintBox(p, QRect(o + QPoint(4, 4), QSize(60, 60)), l.picture);
    p.restore();
}

}  // namespace tarlo::pupils::evidence
