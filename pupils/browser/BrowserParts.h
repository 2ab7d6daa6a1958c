#pragma once
// What the pupil browser and the basic data dialog read and write of the running program: the
// pupil tables with ToPrint.dbf (the ticks), Schools.dbf (an LA's school choice) and the history
// a deleted pupil loses; the school, which an LA's choice sets; the pupils chosen; the lists the
// selection offers, refilled for the school; and the years, user, settings, basis-need setting
// and target flags that decide what each mode shows. Taken from the context in one place
// (pupils/browser/BrowserContext.h).

#include "core/lookups/ListLoaders.h"

namespace tarlo::core {
class TdmAudit;
class TdmLookup;
class TdmPupilData;
class TdmSettings;
class TdmTemporary;
struct AnalysisSettings;
struct AspectVocabulary;
struct CurrentUser;
struct InstallationFlags;
struct LookupLists;
struct PupilSelection;
struct SettingsGlobals;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::pupils {

struct BrowserParts {
    core::TdmPupilData &pupilData;
    core::TdmTemporary &temporary;
    core::TdmLookup &lookupTables;
    core::TdmSettings &settingsTables;
    core::TdmAudit &dmAudit;
    core::InstallationFlags &installation;
    core::PupilSelection &pupilSelection;
    core::LookupLists &lookups;
    core::AspectVocabulary &aspects;
    const core::YearGlobals &years;
    const core::CurrentUser &user;
    const core::SettingsGlobals &settings;
    const core::AnalysisSettings &analysis;
    const core::TargetFlags &targets;

    // The school's group lists are refilled through these.
    core::ListLoaderParts lists() const {
        return {pupilData, lookupTables, settingsTables, installation, settings, lookups, aspects};
    }
};

}  // namespace tarlo::pupils
