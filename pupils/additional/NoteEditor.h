#pragma once
// `TfmNoteEditor` without its widgets: adds a note for the current pupil of the per-pupil window,
// or changes the current note, in NOTES.DBF. The text is unbound until Save; an unchanged text
// writes nothing, so the note keeps its dates.

#include <string>

#include "core/base/DayNumber.h"
#include "pupils/additional/EditorMode.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

inline constexpr const char *kBlankNote =
    "You cannot save a blank note - please either enter some text, or press Cancel to exit";

class NoteEditor {
public:
    // `taMinus0` is on the pupil; `taNotes` follows it and, in Edit, is on the note.
    NoteEditor(core::TableComponent &taMinus0, core::TableComponent &taNotes, ui::UserInterface &ui, EditorMode mode,
               ScreenBounds bounds, core::DayClock clock = core::localDayNumberNow);

    static int helpContext() { return 5330; }
    // Where the dialog's questions go ("Save changes before closing?").
    ui::UserInterface &userInterface() const { return ui_; }
    // The text box takes at most the field's width in bytes.
    static int noteBytes();

    EditorMode mode() const { return mode_; }
    const std::string &caption() const { return caption_; }
    // What edNote starts with.
    const std::string &initialText() const { return initial_; }
    // Where the dialog of this size is shown: centred on the notes grid.
    ScreenPoint position(int width, int height) const { return centredOn(bounds_, width, height); }
    // No grid to centre on (a caller without one): the dialog goes where the window system puts it.
    bool placed() const { return bounds_.width > 0 && bounds_.height > 0; }

    // Save: true when the dialog closes with OK. A refusal has told the user why; the dialog
    // stays open with its text.
    bool bbOKClick(const std::string &text);

private:
    core::TableComponent &taMinus0_;
    core::TableComponent &taNotes_;
    ui::UserInterface &ui_;
    EditorMode mode_;
    ScreenBounds bounds_;
    core::DayClock clock_;
    std::string caption_;
    std::string initial_;
};

}  // namespace tarlo::pupils
