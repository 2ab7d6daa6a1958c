#pragma once
// `TfmGetSchoolNum` without its controls: on an LA installation the user picks the school to
// work on by its 7-digit DfE number or by name from the schools table. The dialog works on the
// caller's open `taSchools` cursor; its record is the school the combo shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
class TdmLookup;
struct InstallationFlags;
}  // namespace tarlo::core

namespace tarlo::settings {

class GetSchoolNum {
public:
    static constexpr int kNumberLength = 7;

    GetSchoolNum(dbf::Cursor &schools, core::InstallationFlags &installation, std::string caption);

    static int helpContext() { return 5020; }
    dbf::Cursor &schools() const { return schools_; }
    const std::string &caption() const { return caption_; }

    // What the controls show.
    const std::string &schoolNumber() const { return number_; }  // edSchoolNum
    const std::string &schoolName() const { return name_; }      // cbSchool's text
    const std::string &schoolType() const { return type_; }      // edSchoolType
    bool okEnabled() const { return okEnabled_; }
    // Set when the focus is to go to the combo (a number that is no school's); reading clears it.
    bool takeComboFocus();

    // The user typed in edSchoolNum (programmatic changes are not typing).
    void edSchoolNumChange(const std::string &text);
    // The list is about to drop down.
    void cbSchoolDropDown();
    // The list closed: with the record the user chose, or without a choice.
    void cbSchoolCloseUp(std::optional<std::uint32_t> chosenRecno);
    // The combo changed while it had the focus.
    void cbSchoolChange();
    // The combo got the focus.
    void cbSchoolEnter();
    // Copies the current school into the installation globals; false (nothing copied) when the
    // combo shows no school.
    bool bbOKClick();

private:
    void showCurrentSchool();
    void clearShown();

    dbf::Cursor &schools_;
    core::InstallationFlags &installation_;
    std::string caption_;
    std::string number_;
    std::string name_;
    std::string type_;
    bool okEnabled_ = false;
    bool shown_ = false;  // the combo shows the cursor's record
    bool comboFocus_ = false;
};

// Shows the dialog modally; true when it closed with OK (after bbOKClick).
using RunSchoolDialog = std::function<bool(GetSchoolNum &)>;

// The school choice as the LA actions make it: `taSchools` in NAME order at its first record,
// the dialog with `caption`, then the table's filter and order cleared and the table closed
// (when this opened it). True when a school was chosen: SchoolNumber, SchoolName and SchoolType
// of the installation globals then name it; on Cancel they are left as they were.
bool chooseSchool(core::TdmLookup &lookupTables, core::InstallationFlags &installation, const std::string &caption,
                  const RunSchoolDialog &run);

inline constexpr const char *kShowDataSchoolCaption = "Select school for which to show TARLO assessment data";
inline constexpr const char *kClassCodesSchoolCaption = "Select school for which to maintain class codes";

}  // namespace tarlo::settings
