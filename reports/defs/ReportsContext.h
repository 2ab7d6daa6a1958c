#pragma once
// The one place the reports take their parts from the application context: their registrations,
// the other features that print them and the tests hand the reports what these return.

#include "reports/defs/BasicRepParts.h"
#include "reports/defs/PupilReportParts.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::reports {

BasicRepParts basicRepParts(core::AppContext &ctx);
PupilReportParts pupilReportParts(core::AppContext &ctx);

}  // namespace tarlo::reports
