#pragma once
// `TfrmDataEntry`: the year-data frame of the per-pupil window. Eight group boxes hold the 78
// entry combos (result, current-year target and year-ahead target of each aspect), the average
// boxes of each subject group and the evidence buttons; a second page shows the year's evidence
// when evidence is available. DataEntry has the state; this frame paints it and passes the
// user's choices on.

#include <array>
#include <memory>

#include <QWidget>

#include "audithistory/AuditHistoryActions.h"
#include "pupils/DataEntry.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;

namespace tarlo::components {
class TvtkDBComboBox;
}

namespace tarlo::pupils {

class TfrmDataEntry : public QWidget, public PupilFrame {
    Q_OBJECT
public:
    TfrmDataEntry(DataEntryData data, ui::UserInterface &ui, DataEntryServices services, QWidget *parent = nullptr);
    ~TfrmDataEntry() override;

    DataEntry &logic() { return logic_; }
    components::TvtkDBComboBox *combo(int entry) const { return combos_.at(static_cast<std::size_t>(entry)); }
    QLineEdit *averageBox(AverageGroup group, EntryKind kind) const;
    QTabWidget *pageControl() const { return pages_; }
    // The line above the pages that says why the results cannot be changed (hidden when they can).
    QLabel *readOnlyNotice() const { return readOnlyNotice_; }
    QMenu *dataMenu() const { return menu_; }

    // PupilFrame
    void initialise(PupilWindowHost &host) override;
    void prepare(const PupilWindowModes &modes) override;
    void yearTabsRebuilt() override;
    void showTab(int tab, YearPage page) override;
    void refresh() override;
    void release() override;
    QWidget *widget() override { return this; }
    void evidenceChanged() override;

    // The evidence page and buttons; without it both are hidden.
    void setEvidence(std::unique_ptr<FrameEvidence> evidence);
    // The audit history window that the menu's history items open; without it they open nothing.
    void setHistoryViewer(audithistory::HistoryViewer viewer) { showHistory_ = std::move(viewer); }

    // Paints every entry and box from the logic.
    void repaintFromLogic();
    // Builds pmData for an entry, as a right click does (tests open it without a mouse).
    void preparePopup(int entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void entryPicked(int entry);
    void openHistory(bool detail);
    void PageControlDataChange();

    DataEntry logic_;
    std::unique_ptr<FrameEvidence> evidence_;
    audithistory::HistoryViewer showHistory_;
    PupilWindowHost *host_ = nullptr;
    bool switching_ = false;
    DataEntryData data_;
    QTabWidget *pages_ = nullptr;
    QLabel *readOnlyNotice_ = nullptr;
    QWidget *results_ = nullptr;
    QWidget *evidencePage_ = nullptr;
    std::array<components::TvtkDBComboBox *, kEntryCount> combos_{};
    std::array<QToolButton *, core::kAspectCount> evidenceButtons_{};
    std::array<std::array<QLineEdit *, kAverageGroupCount>, 3> averages_{};
    std::vector<QLabel *> kindHeadings_;
    QMenu *menu_ = nullptr;
    int menuEntry_ = -1;
    bool painting_ = false;
};

}  // namespace tarlo::pupils
