/*
 * Wraps the current-year table in a data set that lives for one call and passes it, with the
 * windows' services, to ValidatePupilData, whose answer is returned unchanged.
 */
#include "validation/ValidationActions.h"

#include "core/modules/TdmPupilData.h"
#include "validation/ValidationDataSet.h"
#include "validation/ValidationWindows.h"

namespace tarlo::validation {

bool validateCurrentPupils(ValidationWindows &windows, std::string_view mode, std::string_view report,
                           const reports::GroupReportRequest &group) {
    ValidationServices services = windows.services();
    TableDataSet pupils(services.parts.pupilData.taMinus0);
    return ValidatePupilData(services, pupils, mode, report, group);
}

}  // namespace tarlo::validation
