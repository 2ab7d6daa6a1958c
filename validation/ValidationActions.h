#pragma once
// What the running program's actions ask of validation: the pupils of the current year
// (taMinus0) validated through the error list and windows made once at start-up.

#include <string_view>

#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::validation {

class ValidationWindows;

// ValidatePupilData over taMinus0 in `mode`; in mode "Report" `report` names the report and
// `group` holds its pupils and grouping. False when the requested action is abandoned (the user
// has been told why).
bool validateCurrentPupils(ValidationWindows &windows, std::string_view mode, std::string_view report = {},
                           const reports::GroupReportRequest &group = {});

}  // namespace tarlo::validation
