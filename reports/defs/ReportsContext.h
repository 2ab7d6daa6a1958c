#pragma once
// The one place the reports take their parts from the application context: their registrations,
// the other features that print them and the tests hand the reports what these return.

#include "reports/defs/BasicRepParts.h"
#include "reports/defs/PupilReportParts.h"
#include "reports/defs/TfmUnverifiedTargetReport.h"

namespace tarlo::core {
class AppContext;
struct CurrentUser;
struct InstallationFlags;
struct LookupLists;
struct SettingsGlobals;
struct YearGlobals;
}

namespace tarlo::reports {

BasicRepParts basicRepParts(core::AppContext &ctx);
PupilReportParts pupilReportParts(core::AppContext &ctx);
// What a report's request takes of the running program: the support texts, the titles, the lists and
// who prints it. References, read when a request is made from them.
struct ReportRequestSources {
    const core::SettingsGlobals &settings;
    const core::YearGlobals &years;
    const core::LookupLists &lookups;
    const core::CurrentUser &user;
    const core::InstallationFlags &installation;
};
ReportRequestSources reportRequestSources(const core::AppContext &ctx);

// The request of the running program for a year's targets.
UnverifiedTargetReportRequest unverifiedTargetReportRequest(const ReportRequestSources &sources, core::Year year);

}  // namespace tarlo::reports
