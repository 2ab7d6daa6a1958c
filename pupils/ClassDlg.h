#pragma once
// `TfmClassDlg` without its widgets: adds a class (registration group) code of the school and
// the effective year to Classes.dbf, or renames the current one. A rename also moves the
// school's pupils of that class in the effective year's table to the new code: their rows are
// found by a typed seek on the CLASS order, every record lock is taken before anything is
// written, and a lock held by another user changes nothing.
//
// The opener gives the mode and has taClassList open on the school and year (on the class to
// rename in "Edit") and ClassCodeList filled with its codes. TfmClassDlg renders it; tests
// drive it over real tables.

#include <cstdint>
#include <string>

#include "pupils/PupilRecordParts.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

enum class ClassDialogMode { Add, Edit };

inline constexpr const char *kClassCodeMissing = "You cannot save a class without a class code";
inline constexpr const char *kClassCodeExists =
    "You cannot create a class code that already exists for this school and academic year";
inline constexpr const char *kClassCodeRenameExists =
    "You cannot change a class code to a class code that already exists for this school and academic year";
inline constexpr const char *kClassCodeUnchanged = "Class code unchanged";

class ClassDlg {
public:
    ClassDlg(PupilRecordParts parts, ui::UserInterface &ui, ClassDialogMode mode);
    ~ClassDlg();
    ClassDlg(const ClassDlg &) = delete;
    ClassDlg &operator=(const ClassDlg &) = delete;

    ClassDialogMode mode() const { return mode_; }
    static int helpContext() { return 5060; }
    // Where the dialog's questions go ("Save changes before closing?").
    ui::UserInterface &userInterface() const { return ui_; }
    std::string caption() const;
    std::string label() const;
    // edClass: what it shows, and the most bytes it takes (the width of CLASS).
    const std::string &text() const { return text_; }
    static int maxBytes();
    // OriginalClassCode: the class being renamed; empty in "Add".
    const std::string &originalClassCode() const { return original_; }

    // The user changed the box.
    void edClassChange(std::string text);
    bool saveEnabled() const { return saveEnabled_; }

    // Save: true when the dialog closes with OK (the class is then current in taClassList);
    // false when it stays open (the user has been told why).
    bool bbOKClick();
    // Cancel: nothing is written.
    void bbCancelClick();
    // The class saved (after an OK), as stored.
    const std::string &savedCode() const { return saved_; }

private:
    bool add(const std::string &code);
    bool rename(const std::string &code);
    void finish();

    PupilRecordParts parts_;
    ui::UserInterface &ui_;
    ClassDialogMode mode_;
    std::string original_;
    std::uint32_t record_ = 0;  // the class row renamed
    std::string text_;
    bool saveEnabled_ = false;
    std::string saved_;
};

}  // namespace tarlo::pupils
