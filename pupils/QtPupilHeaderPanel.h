#pragma once
// The pupil header (paPupilInfo) and the needs panel (paPupilSenInfo) of the per-pupil window,
// bound to taMinus0 and rendering PupilHeaderLogic. A right click on an analysis need offers its
// audit history.

#include <array>
#include <functional>

#include <QWidget>

#include "audithistory/AuditHistoryActions.h"
#include "core/components/binding/DataSource.h"
#include "pupils/PupilHeaderLogic.h"
#include "pupils/PupilWindowData.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace tarlo::components {
class TvtkDBComboBox;
}

namespace tarlo::pupils {

class QtPupilHeaderPanel : public QWidget, public PupilHeaderPanel {
    Q_OBJECT
public:
    explicit QtPupilHeaderPanel(const PupilPanelsData &data, QWidget *parent = nullptr);
    ~QtPupilHeaderPanel() override;

    void initialise(PupilHeaderHost &host) override;
    void prepare(const PupilWindowModes &modes) override;
    void refresh(bool resync) override;
    std::string headerText() const override { return logic_.headerText(); }
    void setCaptionHint(const std::string &caption) override;
    const BasisNeed &basisNeed() const override { return logic_.basisNeed(); }
    void chooseBasisNeed(int index) override { logic_.chooseBasisNeed(index); }
    void release() override;
    QWidget *widget() override { return this; }

    PupilHeaderLogic &logic() { return logic_; }
    QLabel *summary() const { return lblPupilSummary_; }
    components::TvtkDBComboBox *senStatus() const { return cbSenStatus_; }
    components::TvtkDBComboBox *provision() const { return cbProvision_; }
    // 0 learning difficulty, 1 and 2 the other needs.
    components::TvtkDBComboBox *needCombo(int need) const { return needs_.at(static_cast<std::size_t>(need)); }
    QGroupBox *censusNeedsBox() const { return gbCensusNeeds_; }
    QGroupBox *analysisNeedsBox() const { return gbAnalysisNeeds_; }
    // The pop-up of a need: its summary and detail items, enabled and shown as the history allows.
    QMenu *needsMenu(int need);
    // Shows the need's audit history (the detailed one for a system manager) modally, through
    // the viewer the program hands over; without one nothing opens.
    void showNeedsHistory(int need, bool detail);
    void setHistoryViewer(audithistory::HistoryViewer viewer) { showHistory_ = std::move(viewer); }
    // The notes button (sbNotes) opens the notes browser this shows over the panel; without it
    // the button is hidden.
    void setNotesBrowser(std::function<void(QWidget *parent)> show);
    QToolButton *notesButton() const { return sbNotes_; }

private:
    // A needs control put the record into edit: Save and Cancel follow.
    void edited();
    void applyLook();

    core::TdmPupilData &pupilData_;
    PupilHeaderHost *host_ = nullptr;
    PupilHeaderLogic logic_;
    components::DataSource dsPupilData_;
    QLabel *lblPupilSummary_ = nullptr;
    components::TvtkDBComboBox *cbSenStatus_ = nullptr;
    components::TvtkDBComboBox *cbProvision_ = nullptr;
    std::array<QLineEdit *, 3> plascNeeds_{};
    std::array<components::TvtkDBComboBox *, 3> needs_{};
    QGroupBox *gbCensusNeeds_ = nullptr;
    QGroupBox *gbAnalysisNeeds_ = nullptr;
    QMenu *pmNeeds_ = nullptr;
    QToolButton *sbNotes_ = nullptr;
    std::function<void(QWidget *)> showNotes_;
    audithistory::HistoryViewer showHistory_;
};

}  // namespace tarlo::pupils
