#pragma once
// `TfrmAdditionalData`, the per-pupil window's "Additional data" tab: the pupil's notes and
// additional qualifications in two grids, each under its tool bar of Note or Qualification
// actions. What the actions do is AdditionalData's; a double click on a row edits it.

#include <array>

#include <QWidget>

#include "core/components/binding/DataSource.h"
#include "pupils/additional/AdditionalData.h"

class QAction;
class QMenu;
class QTableView;
class QToolBar;

namespace tarlo::components {
class CursorTableModel;
}

namespace tarlo::pupils {

class TfrmAdditionalData : public QWidget, public PupilFrame {
    Q_OBJECT
public:
    // `output` prints or saves the notes or qualifications report (required to print or save).
    TfrmAdditionalData(PupilRecordParts parts, ui::UserInterface &ui,
                       std::function<void(AdditionalList, ReportOutput)> output = {}, QWidget *parent = nullptr);
    ~TfrmAdditionalData() override;

    AdditionalData &logic() { return logic_; }
    QTableView *grid(AdditionalList list) const { return list == AdditionalList::Notes ? grdNotes_ : grdAddQuals_; }
    QToolBar *toolBar(AdditionalList list) const {
        return list == AdditionalList::Notes ? ActionToolBarNotes_ : ActionToolBarAddQuals_;
    }
    QAction *action(AdditionalList list, ListAction action) const;
    // pmNotes, pmAddQuals: "Go to..." and the list's actions, on a right click over the grid.
    QMenu *popupMenu(AdditionalList list) const { return popups_[list == AdditionalList::Notes ? 0 : 1]; }
    // Where the grid is on the screen: the editors open centred on it.
    ScreenBounds gridBounds(AdditionalList list) const;

    // ---- PupilFrame
    void initialise(PupilWindowHost &host) override;
    void prepare(const PupilWindowModes &modes) override;
    void showTab(int tab, YearPage page) override;
    void refresh() override;
    void release() override;
    QWidget *widget() override { return this; }

private:
    QToolBar *makeToolBar(AdditionalList list, const char *name);
    void run(AdditionalList list, ListAction action);
    void sync();
    void reload();

    core::TdmPupilData &pupilData_;
    AdditionalData logic_;
    components::DataSource dsNotes_;
    components::DataSource dsAddQuals_;
    components::CursorTableModel *notesModel_ = nullptr;
    components::CursorTableModel *qualsModel_ = nullptr;
    QTableView *grdNotes_ = nullptr;
    QTableView *grdAddQuals_ = nullptr;
    QToolBar *ActionToolBarNotes_ = nullptr;
    QToolBar *ActionToolBarAddQuals_ = nullptr;
    std::array<std::array<QAction *, kListActionCount>, 2> actions_{};
    std::array<QMenu *, 2> popups_{};
    PupilWindowHost *host_ = nullptr;
};

}  // namespace tarlo::pupils
