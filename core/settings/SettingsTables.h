#pragma once
// The one-row settings tables read into the context at start-up, with their defaults and
// corrections; the school's name; the anonymised-return state of the current year; and the
// restore-point kinds.

#include <string>

#include "core/audit/AuditLogParts.h"

namespace tarlo::core {
class AppContext;
class TdmLookup;
struct BackupTypeGlobals;
struct DataFolders;
struct InstallationFlags;
struct SettingsGlobals;
struct TargetFlags;
struct YearGlobals;
class TdmSettings;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

// Shown in the report headers when the installation names no support lines of its own.
extern const char *const kBuiltInSupportText;

// What the settings tables are read from (the settings module, Schools.dbf) and into.
struct SettingsTableParts {
    TdmSettings &dmSettings;
    TdmLookup &dmLookup;
    InstallationFlags &installation;
    YearGlobals &years;
    SettingsGlobals &settings;
    DataFolders &folders;
    TargetFlags &targets;
};
// The parts above, taken from the context by start-up, which holds it whole.
SettingsTableParts settingsTableParts(AppContext &ctx);

// GlobalSettings, SystemSettings, SiteSettings and LocalSettings into the parts, then the
// derived target switches and, at a school, the school's name from Schools.dbf ("Invalid DfE
// Number" when it is not there; start-up goes on).
void ReadSettingsTables(SettingsTableParts parts, ui::UserInterface &ui);

// CurrentTargetsOn, YearAheadTargetsOn, the export and automatic-target switches from the
// installation's and the school's target settings.
void DeriveTargetSwitches(TargetFlags &targets, const SettingsGlobals &settings);

// LaExportFolder from the stored LA_EXP_DIR: the data tree's Outbox when none is stored or the
// shipped entry "Outbox\" (or "Outbox") is; any other text as it stands.
std::string laExportFolderOf(const DataFolders &folders, const std::string &stored);

// AnonExportDone and AnonExportTime from ExportLog.dbf, once the effective year is bound.
void ReadAnonymisedReturnState(AuditLogParts log, SettingsGlobals &settings);

// The BackupTypes.dbf rows for this kind of installation into the BackupType arrays.
void LoadBackupTypes(BackupTypeGlobals &backupTypes, TdmLookup &dmLookup, const InstallationFlags &installation);

}  // namespace tarlo::core
