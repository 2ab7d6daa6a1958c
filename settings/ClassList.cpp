/*
 * Keeps the class codes of one school and year: it lists them, hands add and edit to an editor
 * callback, and deletes a code once no pupil row uses it. openClassList puts the table on the
 * right index and key range first, and the ClassList methods then work on whatever record that
 * cursor stands on. The list of codes shared with the editor is a copy, so it is rebuilt after
 * each change to the table.
 */
#include "settings/ClassList.h"

#include "core/GlobalVariables.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmPupilData.h"
#include "core/ui/UserInterface.h"

namespace tarlo::settings {

namespace Classes = fields::ClassList;
namespace Year = fields::Year;
using ui::Button;
using ui::MessageKind;

namespace {

std::string academicYear(const core::YearGlobals &years) { return years.academicYearText(); }

}  // namespace

ClassList::ClassList(ClassListParts parts, ui::UserInterface &ui, core::TableComponent &classes, ListEditor editor)
    : parts_(parts), ui_(ui), classes_(classes), editor_(std::move(editor)) {}

std::string ClassList::label() const {
    return "Maintain class codes for the academic year " + academicYear(parts_.years) + " for " + "DfE" + " " +
           parts_.installation.SchoolNumber + ", " + parts_.installation.SchoolName;
}

// Record number 0 stands for no current record, which rules out editing even on an open table.
bool ClassList::editEnabled() const { return classes_.isOpen() && !classes_.isEmpty() && classes_.recno() != 0; }

void ClassList::rebuildClassCodeList() { settings::rebuildClassCodeList(classes_, parts_.classCodes); }

void rebuildClassCodeList(core::TableComponent &classes, std::vector<std::string> &codes) {
    // The walk below moves the cursor to the end, so the record number is kept to return to it; 0
    // means there was no record, and the cursor goes to the first instead.
    const std::uint32_t current = classes.recno();
    codes.clear();
    for (classes.first(); !classes.eof(); classes.next())
        codes.push_back(core::trimmedText(classes, Classes::CLASS.name));
    if (current)
        classes.goTo(current);
    else
        classes.first();
}

void ClassList::sbAddClick() {
    // Rebuilt before the editor runs, so that it sees the present codes, and again afterwards to
    // take in what it added.
    rebuildClassCodeList();
    if (editor_) editor_(kAddMode);
    rebuildClassCodeList();
}

void ClassList::sbEditClick() {
    if (!editEnabled()) return;
    rebuildClassCodeList();
    {
        // The editor renames the class in the pupils' rows of the year as well.
        core::OpenedTable year(parts_.pupilData.taMinus0);
        // The year table is held open around this call, and its scope ends before the codes are
        // read again.
        if (editor_) editor_(kEditMode);
    }
    rebuildClassCodeList();
}

void ClassList::sbDeleteClick() {
    if (!editEnabled()) return;
    const std::string code = core::trimmedText(classes_, Classes::CLASS.name);
    bool inUse = false;
    {
        core::TableComponent &year = parts_.pupilData.taMinus0;
        core::OpenedTable opened(year);
        // The table may already be in use elsewhere in some other order, so that order is noted
        // here and put back after the search.
        const std::string order = year.order();
        // A typed seek on the code (padded to the field as the key is), then the rows of that
        // class until one is of this school.
        year.setOrder(Year::CLASS.name);
        // CLASS order keeps equal codes together, so the walk can stop at the first different one:
        // for 7A in rows 7A, 7A, 7B it ends at 7B at the latest. Pupils of another school with the
        // same code do not count.
        if (year.seek(dbf::Value::text(code)))
            for (; !year.eof() && core::trimmedText(year, Year::CLASS.name) == code && !inUse; year.next())
                inUse = core::trimmedText(year, Year::SCHOOL_NUM.name) == parts_.installation.SchoolNumber;
        year.clearFilter();
        year.setOrder(order);
    }
    if (inUse) {
        ui_.inform(MessageKind::Warning,
                   "You cannot delete a class code for an academic year whilst there are pupils assigned to that "
                   "class for the same academic year",
                   helpContext());
        return;
    }
    // Any answer other than Yes leaves the record in place.
    if (ui_.ask(MessageKind::Confirmation,
                "Are you sure you wish to delete class code " + code + " for the academic year " +
                    academicYear(parts_.years) + "?",
                Button::Yes | Button::No, Button::None, helpContext()) != Button::Yes)
        return;
    classes_.deleteRecord();
    // Deleting the last code in the range can leave the cursor past the end; it goes back to the
    // first so the list has a current record if there is one.
    if (classes_.recno() == 0 || classes_.eof()) classes_.first();
    rebuildClassCodeList();
}

void openClassList(core::TdmPupilData &pupilData, const core::InstallationFlags &installation,
                   const core::YearGlobals &years) {
    core::TableComponent &classes = pupilData.taClassList;
    classes.setIndexName(std::string(Classes::CLASS.name));
    if (!classes.isOpen()) classes.open();
    // Each part is padded to its field's width, as in the index key; an unpadded short school
    // number would shift the year out of position and match nothing.
    const std::string key = core::padRight(installation.SchoolNumber, Classes::SCHOOL_NUM.width) +
                            core::padRight(years.yearText(), Classes::YEAR.width);
    // The same key serves as both bounds and has no class part, so every class of that school and
    // year lies inside the range.
    classes.setScope(std::string_view(key), std::string_view(key));
    classes.first();
}

}  // namespace tarlo::settings
