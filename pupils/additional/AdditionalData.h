#pragma once
// `TfrmAdditionalData` without its widgets, with the per-pupil window's Note and Qualification
// actions that its two tool bars carry: add, edit and delete through the editors, print and save
// the pupil's notes or qualifications report, and which of them are shown and enabled. The frame
// (TfrmAdditionalData) renders it; tests drive it over real tables.

#include <array>
#include <functional>
#include <string>

#include "core/base/DayNumber.h"
#include "pupils/PupilFrame.h"
#include "pupils/additional/AddQualsEditor.h"
#include "pupils/additional/NoteEditor.h"

namespace tarlo::core {
class TableComponent;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

// The two grids and their tool bars.
enum class AdditionalList { Notes, Qualifications };
// The actions of each tool bar, in their order (a separator after Delete).
enum class ListAction { Add, Edit, Delete, Print, Save };
inline constexpr int kListActionCount = 5;

enum class ReportOutput { Print, Save };

struct ListActionText {
    const char *name;  // acAddNote ...
    const char *caption;
    const char *hint;
};
const ListActionText &listActionText(AdditionalList list, ListAction action);

inline constexpr const char *kDeleteNoteQuestion = "Are you sure you wish to delete this note?";
inline constexpr const char *kDeleteQualQuestion =
    "Are you sure you wish to delete this additional qualification record?";

struct AdditionalDataServices {
    // The editors shown modally; true when they closed with OK.
    std::function<bool(NoteEditor &)> showNoteEditor;
    std::function<bool(AddQualsEditor &)> showAddQualsEditor;
    QualTypeDialogRunner showQualTypeDialog;
    // The notes or qualifications report printed or saved for the current pupil (required).
    std::function<void(AdditionalList, ReportOutput)> output;
    core::DayClock clock = core::localDayNumberNow;
};

class AdditionalData {
public:
    AdditionalData(PupilRecordParts parts, ui::UserInterface &ui, AdditionalDataServices services);

    static int helpContext() { return 5620; }

    // ---- the window's calls
    void InitialiseAdditionalDataFrame(PupilWindowHost &host) { host_ = &host; }
    void ShowAdditionalDataActions(const PupilWindowModes &modes);
    void UpdateAdditionalDataActions();

    // ---- the actions
    bool visible(AdditionalList list, ListAction action) const;
    bool enabled(AdditionalList list, ListAction action) const;
    // Runs an action when it is shown and enabled; `grid` is where its grid is on the screen
    // (the editors open centred on it).
    void execute(AdditionalList list, ListAction action, const ScreenBounds &grid = {});
    // A double click on a grid row edits it (acEditNoteExecute, acEditAddQualExecute), when the
    // user may edit.
    void grdNotesDblClick(const ScreenBounds &grid) { execute(AdditionalList::Notes, ListAction::Edit, grid); }
    void grdAddQualsDblClick(const ScreenBounds &grid) {
        execute(AdditionalList::Qualifications, ListAction::Edit, grid);
    }

    core::TableComponent &table(AdditionalList list) const;

private:
    void addOrEdit(AdditionalList list, EditorMode mode, const ScreenBounds &grid);
    void deleteRow(AdditionalList list);
    void output(AdditionalList list, ReportOutput kind);
    bool hasRows(AdditionalList list) const;

    PupilRecordParts parts_;
    ui::UserInterface &ui_;
    AdditionalDataServices services_;
    PupilWindowHost *host_ = nullptr;
    bool viewOnly_ = true;
    std::array<bool, 2> rows_{};
    bool pupil_ = false;
};

}  // namespace tarlo::pupils
