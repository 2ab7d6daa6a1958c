/*
 * Holds the state of a school picker in which a typed number and a name list both lead to one
 * record of the schools cursor. Typing seeks by number, while the list works in name order, so the
 * handlers switch the cursor's order as the user moves between them. The shown flag says whether
 * that record counts as the user's choice. Nothing reaches the installation globals until
 * bbOKClick copies the record into them.
 */
#include "settings/GetSchoolNum.h"

#include "core/GlobalVariables.h"
#include "core/modules/TdmLookup.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/TableAccess.h"

namespace tarlo::settings {

namespace Schools = fields::Schools;

GetSchoolNum::GetSchoolNum(dbf::Cursor &schools, core::InstallationFlags &installation, std::string caption)
    : schools_(schools), installation_(installation), caption_(std::move(caption)) {}

// Hands out the request once, so a later refresh of the controls does not pull the focus back to
// the combo.
bool GetSchoolNum::takeComboFocus() {
    const bool focus = comboFocus_;
    comboFocus_ = false;
    return focus;
}

void GetSchoolNum::showCurrentSchool() {
    // A cursor without a record shows as no school, with empty texts.
    shown_ = schools_.recno() != 0;
    name_ = shown_ ? core::trimmedText(schools_, Schools::NAME.name) : std::string();
    type_ = shown_ ? core::trimmedText(schools_, Schools::TYPE.name) : std::string();
}

void GetSchoolNum::clearShown() {
    shown_ = false;
    name_.clear();
    type_.clear();
}

// OK is off until the text proves to be a school's number. Six digits just clear the school shown;
// the seventh starts the seek.
void GetSchoolNum::edSchoolNumChange(const std::string &text) {
    number_ = text;
    okEnabled_ = false;
    // Bytes, not characters: only a text as long as the key can be a school's number.
    if (number_.size() != kNumberLength) {
        clearShown();
        return;
    }
    schools_.setOrder(Schools::SCHOOL_NUM.name);
    // A typed seek: whatever was typed is looked for as it stands.
    if (schools_.seek(dbf::Value::text(number_))) {
        showCurrentSchool();
        okEnabled_ = shown_;
        return;
    }
    // A full-length number that no school has is wiped, and the user is sent to the name list,
    // back at its first school.
    schools_.setOrder(Schools::NAME.name);
    schools_.first();
    clearShown();
    number_.clear();
    comboFocus_ = true;
}

void GetSchoolNum::cbSchoolDropDown() {
    schools_.setOrder(Schools::NAME.name);
    if (number_.empty()) schools_.first();
    // The number is cleared but shown_ is kept, so closing the list without a choice can restore
    // it from the record.
    number_.clear();
    type_.clear();
    okEnabled_ = false;
}

// With a choice the cursor moves to it; without one, a school shown before gets its number and OK
// back, and if none was shown nothing changes.
void GetSchoolNum::cbSchoolCloseUp(std::optional<std::uint32_t> chosenRecno) {
    if (chosenRecno) {
        schools_.goTo(*chosenRecno);
        showCurrentSchool();
    }
    if (!shown_) return;
    number_ = core::trimmedText(schools_, Schools::SCHOOL_NUM.name);
    type_ = core::trimmedText(schools_, Schools::TYPE.name);
    okEnabled_ = true;
}

void GetSchoolNum::cbSchoolChange() { schools_.setOrder(Schools::NAME.name); }

void GetSchoolNum::cbSchoolEnter() {
    // An empty number means no school is picked, so a name left over from before is dropped.
    if (number_.empty()) clearShown();
}

bool GetSchoolNum::bbOKClick() {
    // Any failed test returns before the first copy, so the globals never hold half of a new
    // school.
    if (!okEnabled_ || !shown_ || schools_.recno() == 0) return false;
    installation_.SchoolNumber = core::trimmedText(schools_, Schools::SCHOOL_NUM.name);
    installation_.SchoolName = core::trimmedText(schools_, Schools::NAME.name);
    installation_.SchoolType = core::trimmedText(schools_, Schools::TYPE.name);
    return true;
}

bool chooseSchool(core::TdmLookup &lookupTables, core::InstallationFlags &installation, const std::string &caption,
                  const RunSchoolDialog &run) {
    core::TableComponent &schools = lookupTables.taSchools;
    core::OpenedTable opened(schools);
    schools.setOrder(Schools::NAME.name);
    schools.first();
    bool chosen = false;
    {
        GetSchoolNum dialog(schools, installation, caption);
        // Without a callback to run the dialog the choice counts as cancelled.
        chosen = run && run(dialog);
    }
    schools.clearFilter();
    schools.setIndexName("");
    return chosen;
}

}  // namespace tarlo::settings
