#include "pupils/additional/NotesBrowser.h"

#include "core/GlobalVariables.h"
#include "core/base/Text.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"

namespace tarlo::pupils {

std::string notesBrowserPupilText(const core::TableComponent &taMinus0, const core::YearGlobals &years) {
    const std::string summer = " (Summer " + years.yearText() + ")";
    return core::fieldText(taMinus0, "FORENAME") + " " + core::fieldText(taMinus0, "SURNAME") + "\nNC Year " +
           core::trimmedRight(taMinus0.lookupField("NC_YEAR").asText()) + summer + "\nClass " +
           core::fieldText(taMinus0, "CLASS") + summer;
}

bool pupilHasNotes(const core::TableComponent &taNotes) { return taNotes.isOpen() && !taNotes.isEmpty(); }

}  // namespace tarlo::pupils
