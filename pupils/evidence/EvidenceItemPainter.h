#pragma once
// Paints one item of evidence on a panel: the evidence page's panels of 141 x 145 and the
// browser's of 278 x 68. Each shows the item's summary, its type text ("Evidence file missing"
// when the file is gone) and a picture in a white, black-framed box: the thumbnail, else
// "Audio.bmp" for a sound, else the file's icon; "Error.bmp" for a missing file. Type texts and
// pictures are kept until clearCache(), which the views call at each refresh.

#include <map>
#include <string>

#include <QImage>
#include <QString>

#include "pupils/evidence/EvidenceItem.h"

class QPainter;
class QPalette;
class QRect;

namespace tarlo::core {
struct DataFolders;
struct LookupLists;
}

namespace tarlo::pupils::evidence {

inline constexpr int kPagePanelWidth = 141, kPagePanelHeight = 145;
inline constexpr int kBrowserPanelWidth = 278, kBrowserPanelHeight = 68;

enum class PictureSource { None, Thumbnail, Audio, Icon, Error };

class EvidenceItemPainter {
public:
    EvidenceItemPainter(const core::DataFolders &folders, const core::LookupLists &lookups);

    void clearCache() { cache_.clear(); }

    // Empty when the item names no file.
    QString typeText(const EvidenceItem &item);
    QImage picture(const EvidenceItem &item);
    PictureSource pictureSource(const EvidenceItem &item);

    // `panel` is the panel's rectangle in the painter's coordinates.
    void paintPagePanel(QPainter &p, const QRect &panel, const EvidenceItem &item, bool selected,
                        const QPalette &palette);
    void paintBrowserPanel(QPainter &p, const QRect &panel, const EvidenceItem &item, bool selected,
                           const QPalette &palette);

    // The picture box of a page panel, relative to the panel.
    static QRect pagePictureBox(int panelWidth, int panelHeight);

private:
    struct Look {
        QString type;
        QImage picture;
        PictureSource source = PictureSource::None;
    };
    const Look &look(const EvidenceItem &item);
    void paintBox(QPainter &p, const QRect &box, const QImage &picture);

    const core::DataFolders &folders_;
    const core::LookupLists &lookups_;
    std::map<std::string, Look> cache_;
};

}  // namespace tarlo::pupils::evidence
