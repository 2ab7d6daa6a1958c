#pragma once
// `TfmClassList` without its grid: the class (registration group) codes of one school and
// academic year, added and edited through the class editor and deleted while no pupil of that
// school and year is in the class.

#include <string>
#include <vector>

#include "settings/ListEditors.h"

namespace tarlo::core {
class TableComponent;
class TdmPupilData;
struct InstallationFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::settings {

// What the class list reads and keeps: the school's year table (classes in use), the school and
// year it is for, and the codes the class editor offers (the lookup lists' ClassCodeList).
struct ClassListParts {
    core::TdmPupilData &pupilData;
    const core::InstallationFlags &installation;
    const core::YearGlobals &years;
    std::vector<std::string> &classCodes;
};

class ClassList {
public:
    // `classes` is taClassList, open and limited to the school and year (see openClassList).
    ClassList(ClassListParts parts, ui::UserInterface &ui, core::TableComponent &classes, ListEditor editor);

    static std::string caption() { return "Maintain class codes"; }
    static int helpContext() { return 5050; }
    std::string label() const;
    // Edit, Delete and their menu entries.
    bool editEnabled() const;

    void sbAddClick();
    void sbEditClick();
    void sbDeleteClick();

    // ClassCodeList: the codes shown, for the class editor; the current record stays current.
    void rebuildClassCodeList();

private:
    ClassListParts parts_;
    ui::UserInterface &ui_;
    core::TableComponent &classes_;
    ListEditor editor_;
};

// ClassCodeList: the CLASS codes of `classes` (open on the school and year) in its order; the
// current record stays current.
void rebuildClassCodeList(core::TableComponent &classes, std::vector<std::string> &codes);

// Opens taClassList of `pupilData` in its CLASS order limited to the school and the effective
// year (a key range of SCHOOL_NUM+YEAR+CLASS, so no code is ever read as part of an expression),
// at its first record.
void openClassList(core::TdmPupilData &pupilData, const core::InstallationFlags &installation,
                   const core::YearGlobals &years);

}  // namespace tarlo::settings
