#pragma once
// `TfmAddQualsEditor` without its widgets: adds an additional qualification for the current pupil
// of the per-pupil window, or changes the current one, in ADDQUALS.DBF. The controls are unbound:
// nothing is written before Save, and Save checks year, type, level and details in that order.

#include <functional>
#include <string>
#include <vector>

#include "pupils/additional/EditorMode.h"
#include "pupils/additional/UserQualTypeDlg.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

inline constexpr const char *kNoYearAchieved =
    "You cannot save an additional qualification with no 'year achieved' value - please either select the academic "
    "year in which the qualification was achieved, or press Cancel to exit";
inline constexpr const char *kNoQualType =
    "You cannot save an additional qualification with no qualification type - please either select the "
    "qualification type, or press Cancel to exit";
inline constexpr const char *kNoNqfLevel =
    "You cannot save a qualfication without a National Qualification Framework level - please either select the NQF "
    "level, or press Cancel to exit";
inline constexpr const char *kNoQualDetails =
    "You cannot save a qualfication with no details - please either enter details, or press Cancel to exit";

// Shows the qualification-type dialog modally; true when it closed with OK.
using QualTypeDialogRunner = std::function<bool(UserQualTypeDlg &)>;

// lblNcYear for a year group: "N1", "N2", "R", "Y01".."Y09", "Y10".."Y14"; empty for any other.
std::string ncYearText(int yearGroup);

class AddQualsEditor {
public:
    enum class Control { None, AcadYear, QualType, NqfLevel, Note };

    // taMinus0 is on the pupil; in Edit taAddQuals is on the qualification.
    AddQualsEditor(PupilRecordParts parts, ui::UserInterface &ui, EditorMode mode, ScreenBounds bounds,
                   QualTypeDialogRunner typeDialog = {});

    static int helpContext() { return 5340; }
    // Where the dialog's questions go ("Save changes before closing?").
    ui::UserInterface &userInterface() const { return ui_; }
    // Details take at most the field's width in bytes.
    static int noteBytes();

    EditorMode mode() const { return mode_; }
    const std::string &caption() const { return caption_; }
    ScreenPoint position(int width, int height) const { return centredOn(bounds_, width, height); }
    // No grid to centre on (a caller without one): the dialog goes where the window system puts it.
    bool placed() const { return bounds_.width > 0 && bounds_.height > 0; }

    // ---- the lists
    const std::vector<std::string> &academicYears() const { return years_; }
    const std::vector<std::string> &qualificationTypes() const { return types_; }
    const std::vector<std::string> &nqfLevels() const { return levels_; }

    // ---- what the controls show
    const std::string &acadYear() const { return acadYear_; }
    const std::string &ncYear() const { return ncYear_; }  // lblNcYear
    const std::string &qualType() const { return qualType_; }
    const std::string &nqfLevel() const { return nqfLevel_; }
    const std::string &note() const { return note_; }

    // ---- the user's changes
    // An academic year chosen (by its index in academicYears()): the NC year follows.
    void cbAcadYearChange(int index);
    void setQualType(std::string type) { qualType_ = std::move(type); }
    void setNqfLevel(std::string level) { nqfLevel_ = std::move(level); }
    void setNote(std::string note) { note_ = std::move(note); }
    // "New type": the type dialog in Add; true when it made a type, which is then chosen.
    bool sbNewUserQualTypeClick();

    // Save: true when the dialog closes with OK. A refusal has told the user why and names the
    // control to take the focus (focusControl()).
    bool bbOKClick();
    Control focusControl() const { return focus_; }

private:
    bool refuse(Control control, const char *text);

    PupilRecordParts parts_;
    ui::UserInterface &ui_;
    EditorMode mode_;
    ScreenBounds bounds_;
    QualTypeDialogRunner typeDialog_;
    int yearGroup_ = 0;
    std::string caption_;
    std::vector<std::string> years_, types_, levels_;
    std::string acadYear_, ncYear_, qualType_, nqfLevel_, note_;
    Control focus_ = Control::None;
};

}  // namespace tarlo::pupils
