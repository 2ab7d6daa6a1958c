/*
 * Builds the pupil label of the notes browser and tells whether there are notes to browse.
 */
#include "pupils/additional/NotesBrowser.h"

#include "core/catalogue/TableFields.h"
#include "core/GlobalVariables.h"
#include "core/base/Text.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"

namespace tarlo::pupils {

std::string notesBrowserPupilText(const core::TableComponent &taMinus0, const core::YearGlobals &years) {
    // With 2024 as the year text, the lines read "Ann Lee", "NC Year 5 (Summer 2024)" and "Class
    // 5B (Summer 2024)".
    const std::string summer = " (Summer " + years.yearText() + ")";
    return core::fieldText(taMinus0, fields::Year::FORENAME.name) + " " +
           core::fieldText(taMinus0, fields::Year::SURNAME.name) + "\nNC Year " +
           core::trimmedRight(taMinus0.lookupField("NC_YEAR").asText()) + summer + "\nClass " +
           core::fieldText(taMinus0, fields::Year::CLASS.name) + summer;
}

// A closed table counts as having no notes.
bool pupilHasNotes(const core::TableComponent &taNotes) { return taNotes.isOpen() && !taNotes.isEmpty(); }

}  // namespace tarlo::pupils
