#pragma once
// The one place the reports take their parts from the application context: their registrations,
// the other features that print them and the tests hand the reports what these return.

#include "reports/defs/BasicRepParts.h"
#include "reports/defs/PupilReportParts.h"
#include "reports/defs/TfmUnverifiedTargetReport.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::reports {

BasicRepParts basicRepParts(core::AppContext &ctx);
PupilReportParts pupilReportParts(core::AppContext &ctx);
// The request of the running program for a year's targets.
UnverifiedTargetReportRequest unverifiedTargetReportRequest(const core::AppContext &ctx, const std::string &year);

}  // namespace tarlo::reports
