#pragma once
// What the pupil imports (the school's CSV, SIMS and CTF files, the LA's file, the transfer of
// one pupil from another school) read and write of the running program: the modules whose tables
// they stage and write, the years, lists and flags they check against, and core's parts for the
// lock, the integrity checks, the import log and the school group lists. `pupilImportParts` takes
// them out of the application context; the import actions, tests and benchmarks hand on what it
// returns.

#include <string>

#include "core/audit/AuditLogParts.h"
#include "core/lock/SystemLock.h"
#include "core/lookups/ListLoaders.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::core {
class AppContext;
class TdmAudit;
class TdmImport;
class TdmPupilData;
class TdmSettings;
struct AspectVocabulary;
struct AuditGlobals;
struct DataFolders;
struct InstallationFlags;
struct LookupLists;
struct SettingsGlobals;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::imports::pupils {

struct PupilImportParts {
    core::TdmImport &dmImport;        // INTERIM.DBF and the CSV staging tables
    core::TdmPupilData &dmPupilData;  // Pupils.dbf, the year tables, Gcse.dbf, the counter
    core::TdmSettings &dmSettings;    // the local and site settings (last update check, NC year X)
    core::TdmAudit &dmAudit;          // last year's history for the roll forward
    const core::DataFolders &folders;
    const core::InstallationFlags &installation;
    const core::YearGlobals &years;
    core::AuditGlobals &audit;        // the roll forward audits under its own method
    core::SettingsGlobals &settings;  // NcYearXUsed follows the import
    const core::LookupLists &lookups;
    const core::AspectVocabulary &aspects;
    const std::string &archivePassword;  // the transfer archive's key

    core::DataModuleSet modules;              // closed before the restore point is put back
    core::AuditLogParts auditLog;             // the import log and the earlier-import check
    core::TableMaintenanceParts maintenance;  // the integrity checks before and after
    core::ExclusiveUseParts exclusiveUse;     // the system lock of a run
    core::ListLoaderParts listLoaders;        // the school's group lists after an import

    core::YearTableSet yearTables() const { return {dmPupilData, years, audit}; }
};

PupilImportParts pupilImportParts(core::AppContext &ctx);

}  // namespace tarlo::imports::pupils
