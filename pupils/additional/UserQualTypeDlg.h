#pragma once
// `TfmUserQualTypeDlg` without its widgets: adds a school-maintained qualification type to
// USERQUALTYPES.DBF, or renames the current one together with every pupil's additional
// qualification of that type (all pupils, all years). A name that a standard type or another
// school type already has is refused, so the list of types never holds one name twice. A rename
// finds the qualifications to change and takes all their record locks before it writes anything:
// when another user holds one, nothing is renamed.

#include <cstdint>
#include <string>
#include <vector>

#include "pupils/PupilRecordParts.h"
#include "pupils/additional/EditorMode.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

inline constexpr const char *kBlankQualType = "You cannot save a blank qualification type";
inline constexpr const char *kQualTypeExists = "The qualification type you are trying to create already exists";
inline constexpr const char *kQualTypeUnchanged = "Qualification type data was unchanged";
inline constexpr const char *kRecordLocked = "Record is locked by another user.";

class UserQualTypeDlg {
public:
    // taUserQualTypes is open; in Edit it is on the type to rename.
    UserQualTypeDlg(PupilRecordParts parts, ui::UserInterface &ui, EditorMode mode);

    static int helpContext() { return 5360; }
    // Where the dialog's questions go ("Save changes before closing?").
    ui::UserInterface &userInterface() const { return ui_; }
    // The text box takes at most the field's width in bytes.
    static int typeBytes();

    EditorMode mode() const { return mode_; }
    std::string caption() const;
    // The type of the current row when the dialog was made (empty in Add): what edQualType starts with.
    const std::string &OriginalQualType() const { return original_; }
    // The type typed in Add, once OK was pressed; the qualification editor selects it.
    const std::string &NewQualType() const { return new_; }

    // The user typed in the box.
    void edQualTypeChange() { typed_ = true; }
    // OK: true when the dialog closes with OK. A refusal has told the user why; the dialog stays
    // open with its text.
    bool bbOKClick(const std::string &text);

private:
    bool add(const std::string &type);
    bool rename(const std::string &type);
    // A standard type, or a school type other than the record `own`, is called `type`.
    bool taken(const std::string &type, std::uint32_t own) const;

    PupilRecordParts parts_;
    ui::UserInterface &ui_;
    EditorMode mode_;
    std::string original_;
    std::string new_;
    bool typed_ = false;
};

}  // namespace tarlo::pupils
