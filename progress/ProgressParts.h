#pragma once
// What the progress tables, panels and reports read of the running program: the pupil data,
// comparative and audit modules, the years, lists and flags, and the analysis settings whose basis
// need follows the pupil on screen. Made from the application context in one place
// (progress/ProgressContext), which the feature's registration and the tests call.

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/audit/AutoTargets.h"

namespace tarlo::core {
class TdmAudit;
class TdmComparative;
class TdmPupilData;
}  // namespace tarlo::core

namespace tarlo::progress {

struct ProgressParts {
    core::TdmPupilData &pupilData;
    core::TdmComparative &comparative;
    core::TdmAudit &dmAudit;
    const core::YearGlobals &years;
    const core::AuditGlobals &audit;
    const core::AspectVocabulary &aspects;
    const core::LookupLists &lookups;
    const core::TargetFlags &targets;
    // BasisNeedKey is set for the pupil each table is worked out for.
    core::AnalysisSettings &analysis;
    const core::CurrentUser &user;
    const core::InstallationFlags &installation;
    const core::DataFolders &folders;

    core::AutoTargetParts autoTargets() const { return {pupilData, dmAudit, audit, aspects}; }
};

}  // namespace tarlo::progress
