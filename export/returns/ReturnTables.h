#pragma once
// Target rules the LA archive and the anonymised return share.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/audit/ExportLog.h"

namespace tarlo::core {
class TdmAudit;
class TdmPupilData;
class TdmSettings;
struct AspectVocabulary;
struct AuditGlobals;
struct InstallationFlags;
struct LookupLists;
struct SettingsGlobals;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::exports {

// What the LA archive's and the anonymised return's files read of the program: put together from
// the context once, by the action that runs the export (returnFileParts).
struct ReturnFileParts {
    core::TdmPupilData &pupilData;
    core::TdmAudit &auditTables;        // the current year's History, the import log
    core::TdmSettings &settingsTables;  // the site's and this computer's settings (usage)
    const core::YearGlobals &years;
    const core::InstallationFlags &installation;  // the school and LA numbers
    const core::SettingsGlobals &settings;        // the LA archive's destination, the collection window
    const core::AuditGlobals &audit;              // the automatic targets' method, users' and computers' names
    const core::AspectVocabulary &aspects;        // the result fields and target prefixes
    const core::TargetFlags &targets;             // the kinds of target the school uses
    const core::LookupLists &lookups;             // NC years, the aspects' export fields, the levels
    core::AuditLogParts exportLog;  // read and written through core/audit/ExportLog.h
};

// Every target field of the year tables: the _T1 fields, then the _T2 fields.
std::vector<std::string> targetFields(const core::AspectVocabulary &aspects);
// The target fields of the kinds the school does not use (_T1 without current-year targets,
// _T2 without year-ahead targets): exports leave them empty.
std::set<std::string> unusedTargetFields(const core::AspectVocabulary &aspects, const core::TargetFlags &targets);
// A target code above 0 whose newest History row of the current year (History in PUPSUBDATM
// order) was written by automatic target generation: set by TARLO and never confirmed.
bool isUnconfirmedAutoTarget(dbf::Cursor &history, double pupilId, std::string_view field, double code,
                             int autoTargetsMethod);

}  // namespace tarlo::exports
