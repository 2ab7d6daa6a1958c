#pragma once
// What the basic group report and its relative, the category change report, read of the running
// program besides their request: the tables their data sets, percentiles, group headings and
// unverified targets come from, and the years, lists and flags their requests are filled from.
// Made from the application context in one place (reports/defs/ReportsContext).

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/analysis/AnalysisServices.h"
#include "core/audit/AutoTargets.h"

namespace tarlo::core {
class TdmAudit;
class TdmComparative;
class TdmImport;
class TdmPupilData;
class TdmSchoolDataReturns;
}  // namespace tarlo::core

namespace tarlo::reports {

struct BasicRepParts {
    core::TdmPupilData &pupilData;
    core::TdmComparative &comparative;
    core::TdmAudit &dmAudit;
    // The import's staging table and the LA's imported returns: data sets of their own.
    core::TdmImport &import;
    core::TdmSchoolDataReturns &returns;
    const core::YearGlobals &years;
    const core::AuditGlobals &audit;
    const core::CurrentUser &user;
    const core::InstallationFlags &installation;
    const core::SettingsGlobals &settings;
    const core::LookupLists &lookups;
    const core::AspectVocabulary &aspects;
    const core::TargetFlags &targets;
    // BasisNeedKey is set for each pupil the percentile reports compare.
    core::AnalysisSettings &analysis;

    core::AutoTargetParts autoTargets() const { return {pupilData, dmAudit, audit, aspects}; }
    core::GroupHeadingParts groupHeadings() const { return {lookups, pupilData}; }
};

}  // namespace tarlo::reports
