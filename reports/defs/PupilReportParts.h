#pragma once
// What the per-pupil reports (notes, qualifications, evidence, the data recording sheet) read of
// the running program: the pupil data tables they print, the unverified targets' history, and
// the years, lists, flags and folder they are titled, footed and saved with. Made from the
// application context in one place (reports/defs/ReportsContext).

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/audit/AutoTargets.h"

namespace tarlo::core {
class TdmAudit;
class TdmPupilData;
}  // namespace tarlo::core

namespace tarlo::reports {

struct PupilReportParts {
    core::TdmPupilData &pupilData;
    core::TdmAudit &dmAudit;
    const core::YearGlobals &years;
    const core::AuditGlobals &audit;
    const core::AspectVocabulary &aspects;
    const core::CurrentUser &user;
    const core::InstallationFlags &installation;
    const core::SettingsGlobals &settings;
    const core::LookupLists &lookups;
    const core::TargetFlags &targets;
    const core::DataFolders &folders;

    core::AutoTargetParts autoTargets() const { return {pupilData, dmAudit, audit, aspects}; }
};

}  // namespace tarlo::reports
