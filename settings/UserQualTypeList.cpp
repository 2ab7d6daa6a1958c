/*
 * Handles adding, editing and deleting the entries of a table of qualification types, working on
 * whichever record the shared cursor stands on. Adding and editing are left to the editor
 * callback, while deleting is done here after a check against the pupils' qualifications and a
 * question to the user.
 */
#include "settings/UserQualTypeList.h"

#include "core/GlobalVariables.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmPupilData.h"
#include "core/ui/UserInterface.h"

namespace tarlo::settings {

namespace Types = fields::UserQualTypes;
namespace AddQuals = fields::AddQuals;
using ui::Button;
using ui::MessageKind;

UserQualTypeList::UserQualTypeList(core::TdmPupilData &pupilData, const core::InstallationFlags &installation,
                                   ui::UserInterface &ui, core::TableComponent &types, ListEditor editor)
    : pupilData_(pupilData), installation_(installation), ui_(ui), types_(types), editor_(std::move(editor)) {}

std::string UserQualTypeList::label() const {
    return "Maintain additonal qualification types for DfE " + installation_.SchoolNumber + ", " +
           installation_.SchoolName;
}

// isOpen is tested first, so the other two calls are made on an open table only. Record number 0
// counts as no current record.
bool UserQualTypeList::editEnabled() const { return types_.isOpen() && !types_.isEmpty() && types_.recno() != 0; }

void UserQualTypeList::sbAddClick() {
    if (editor_) editor_(kAddMode);
}

void UserQualTypeList::sbEditClick() {
    if (!editEnabled()) return;
    // The editor renames the type in the pupils' qualifications as well.
    core::OpenedTable quals(pupilData_.taAddQuals);
    // quals stays in scope until the editor returns, which keeps the pupils' table open throughout
    // the edit.
    if (editor_) editor_(kEditMode);
}

void UserQualTypeList::sbDeleteClick() {
    if (!editEnabled()) return;
    // The type is read before the question, as both the search and the question need it.
    const std::string type = core::trimmedText(types_, Types::TYPE.name);
    bool inUse = false;
    {
        // The inner block limits the opening of the pupils' table to the search, so it does not
        // last while a message waits for the user.
        core::TableComponent &quals = pupilData_.taAddQuals;
        core::OpenedTable opened(quals);
        // Compared as a value: a type holding quotes or brackets is still one type.
        inUse = quals.locate(AddQuals::QUAL_TYPE.name, dbf::Value::text(type));
    }
    if (inUse) {
        ui_.inform(MessageKind::Warning, "You cannot delete a school-maintained additional qualification type whilst "
                                         "there are pupils with additional qualifications assigned to that "
                                         "qualification type");
        return;
    }
    if (ui_.ask(MessageKind::Confirmation,
                "Are you sure you wish to delete school-maintained additional qualification type '" + type + "'?",
                Button::Yes | Button::No) != Button::Yes)
        return;
    types_.deleteRecord();
    // Deleting the last record can leave the cursor past the end; going to the first puts it back
    // on a record if one is left.
    if (types_.recno() == 0 || types_.eof()) types_.first();
}

}  // namespace tarlo::settings
