#pragma once
// The year-data frame's evidence page: the evidence tool bar (the window's Evidence actions),
// the subject tree combo and five columns of 141 x 145 panels of the pupil's items of the
// frame's year. EvidencePage has the state; this page paints it and passes the user's choices on.

#include <array>

#include <QWidget>

#include "pupils/DataEntry.h"
#include "pupils/evidence/EvidencePage.h"

class QAction;
class QComboBox;
class QMenu;
class QToolBar;

namespace tarlo::pupils::evidence {

class EvidencePanelGrid;
class EvidenceViews;

class TfrmEvidencePage : public QWidget, public FrameEvidence {
    Q_OBJECT
public:
    TfrmEvidencePage(EvidenceParts parts, ui::UserInterface &ui, EvidenceViews &views, QWidget *parent = nullptr);

    EvidencePage &logic() { return logic_; }
    EvidencePanelGrid *grid() const { return grid_; }
    QComboBox *subjectCombo() const { return cbEvidenceSubject_; }
    QAction *action(EvidenceAction a) const { return actions_[static_cast<std::size_t>(a)]; }
    // pmEvidence: "Go to..." and the evidence actions, on a right click over the panels.
    QMenu *popupMenu() const { return popup_; }

    // FrameEvidence
    void prepare(PupilWindowHost &host, const PupilWindowModes &modes) override;
    core::PerAspect<bool> aspectsWithEvidence(double pupilId, int year) override;
    void showForAspect(int aspect, int anchorLeft, int anchorTop) override;
    void setYear(int year) override;
    void setSubject(int node) override;
    void refresh() override;
    QWidget *widget() override { return this; }

private:
    void repaintFromLogic();
    void cbEvidenceSubjectChange(int node);

    EvidencePage logic_;
    EvidenceViews &views_;
    QToolBar *ActionToolBarEvidence_ = nullptr;
    QComboBox *cbEvidenceSubject_ = nullptr;
    EvidencePanelGrid *grid_ = nullptr;
    std::array<QAction *, kEvidenceActionCount> actions_{};
    QMenu *popup_ = nullptr;
    PupilWindowHost *host_ = nullptr;
    bool painting_ = false;
};

}  // namespace tarlo::pupils::evidence
