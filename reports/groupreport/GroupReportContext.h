#pragma once
// The one place the group report window takes its parts from the application context: its
// registration and the tests hand the window and its Report button what this returns.

#include "reports/groupreport/GroupReportParts.h"
#include "reports/groupreport/MovementReport.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::reports::groupreport {

GroupReportParts groupReportParts(core::AppContext &ctx);
// CompData.dbf is built through the comparison analysis, which reads the whole program.
MovementReportParts movementReportParts(core::AppContext &ctx);

}  // namespace tarlo::reports::groupreport
