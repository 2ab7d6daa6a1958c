#pragma once
// The program's viewers behind LaunchEvidence: pictures in TfmImageViewer, sound and video in
// TfmMoviePlayer, each shown modally over the parent.

#include <functional>

#include "pupils/evidence/EvidenceLaunch.h"

class QWidget;

namespace tarlo::pupils::evidence {

class QtEvidenceViewers : public EvidenceViewers {
public:
    QtEvidenceViewers(ui::UserInterface &ui, std::function<QWidget *()> parent);
    bool showPicture(const std::string &path, const std::string &caption) override;
    bool playMedia(const std::string &path, const std::string &caption) override;

private:
    ui::UserInterface &ui_;
    std::function<QWidget *()> parent_;
};

}  // namespace tarlo::pupils::evidence
