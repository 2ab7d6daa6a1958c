#pragma once
// What the per-pupil window and its year-data frame read of the running program, each handed its
// own parts (pupils/PupilContext.h takes them from the context).

namespace tarlo::core {
class TdmAudit;
class TdmLookup;
class TdmPupilData;
struct AnalysisSettings;
struct AspectVocabulary;
struct AuditGlobals;
struct CurrentUser;
struct InstallationFlags;
struct LookupLists;
struct SettingsGlobals;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::pupils {

// What the window reads: the pupil tables, the schools (the LA's caption), the years and target
// pages shown, the school, and the lists a year record and a GCSE row are checked against.
struct PupilWindowData {
    core::TdmPupilData &pupilData;
    core::TdmLookup &lookupTables;
    const core::YearGlobals &years;
    const core::TargetFlags &targets;
    const core::InstallationFlags &installation;
    const core::AspectVocabulary &aspects;
    const core::LookupLists &lookups;
};

// What the window's two panels read: the pupil list and its notes, the schools (a drill-down
// over several schools names the pupil's), the current year's needs history, the lists the filter
// and the needs offer, the school, the years, the basis-need setting, the settings (MIS, NC year
// X) and the user (the detailed history is a system manager's).
struct PupilPanelsData {
    core::TdmPupilData &pupilData;
    core::TdmLookup &lookupTables;
    core::TdmAudit &dmAudit;
    const core::LookupLists &lookups;
    const core::AspectVocabulary &aspects;
    const core::InstallationFlags &installation;
    const core::YearGlobals &years;
    const core::AnalysisSettings &analysis;
    const core::SettingsGlobals &settings;
    const core::CurrentUser &user;
};

// What the year-data frame reads: the year tables and their history, the years, aspects, lists and target
// pages shown, the audit methods, the user and the settings that decide what may be edited, and
// the years the window's evidence parts pass to one another (written here).
struct DataEntryData {
    core::TdmPupilData &pupilData;
    core::TdmAudit &dmAudit;
    const core::YearGlobals &years;
    const core::AuditGlobals &audit;
    const core::AspectVocabulary &aspects;
    const core::TargetFlags &targets;
    const core::LookupLists &lookups;
    const core::CurrentUser &user;
    const core::SettingsGlobals &settings;
};

}  // namespace tarlo::pupils
