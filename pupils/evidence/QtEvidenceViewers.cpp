/*
 * Shows one evidence file in a modal viewer and tells the caller whether that worked. The parent
 * is asked for at each call, so it fits the windows open at that time.
 */
#include "pupils/evidence/QtEvidenceViewers.h"

#include <QImageReader>

#include "core/ui/UserInterface.h"
#include "pupils/evidence/TfmImageViewer.h"
#include "pupils/evidence/TfmMoviePlayer.h"

namespace tarlo::pupils::evidence {

QtEvidenceViewers::QtEvidenceViewers(ui::UserInterface &ui, std::function<QWidget *()> parent)
    : ui_(ui), parent_(std::move(parent)) {}

bool QtEvidenceViewers::showPicture(const std::string &path, const std::string &caption) {
    QImageReader reader(QString::fromStdString(path));
    // Applies the orientation stored in the file, so that a photograph taken sideways stands
    // upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    // An unreadable picture is reported before any window appears.
    if (picture.isNull()) return false;
    TfmImageViewer viewer(picture, QString::fromStdString(caption), std::nullopt, parent_ ? parent_() : nullptr);
    viewer.exec();
    return true;
}

bool QtEvidenceViewers::playMedia(const std::string &path, const std::string &caption) {
    TfmMoviePlayer player(QString::fromStdString(path), QString::fromStdString(caption), parent_ ? parent_() : nullptr);
    player.showError = [this](const std::string &text) { ui_.inform(ui::MessageKind::Error, text); };
    player.exec();
    // Playing errors are known only once the player has closed.
    return !player.errorFlag();
}

}  // namespace tarlo::pupils::evidence
