#pragma once
// The health check (System | TARLO health check): one screen that says whether the school's data is
// fit for a return. It runs inside the action's exclusive frame, which has asked, locked, reindexed
// and checked the tables' integrity; here the selected pupils of the current year are validated as
// for the LA export, and the import log and the current year's history say how old the pupil list
// and the current results are and how many pupils wait with unverified automatic targets.

#include <functional>
#include <string>
#include <string_view>

#include "core/pupildata/TargetChecks.h"

namespace tarlo::core {
class TdmAudit;
class TdmPupilData;
struct AspectVocabulary;
struct AuditGlobals;
struct InstallationFlags;
struct SettingsGlobals;
struct TargetFlags;
struct YearGlobals;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::healthcheck {

// The icon and colour of a line: green OK, orange caution, red alarm.
enum class Level { Ok, Caution, Alarm };

// How old a refresh is, in whole days, and how the dialog shows it.
struct Age {
    long days = 0;
    Level level = Level::Ok;
    bool warningShown = false;  // the warning text instead of "OK"
};
// Older than 42 days: alarm; 21 to 42: caution; else OK. The warning shows above 7 days.
Age ageOf(long days);

// Whole days from the date of a file stamp ("dd/mm/yyyy hh:nn:ss" as the log writes it, or
// "yyyy-mm-ddThh:mm:ss" as earlier versions did) to `now` (a day number); -1 when the stamp holds
// no date.
long daysSinceFileStamp(std::string_view fileStamp, double now);

// What the dialog shows, top to bottom.
struct HealthCheckResults {
    std::string caption;  // "Tarlo <year> health check results..."
    // The three top lines always pass when the dialog shows: a failure ends the check before it.
    bool lowerPanels = true;  // false on an LA edition or an installation that is not MAIN

    bool pupilLine = false;  // a pupil refresh logged for a school whose information system exports pupils
    std::string pupilIntro, pupilTimeStamp, pupilFileStamp, pupilWarning;
    Age pupilAge;

    bool resultsImported = false;  // a results import logged: its refresh lines show
    std::string resultsRefreshIntro, resultsTimeStamp, resultsFileStamp;
    std::string resultsUpdateIntro;
    bool manualUpdateShown = false;  // the update heading and its time stamp
    std::string manualUpdateTimeStamp;
    bool resultsUpdateIntroAlarm = false;  // the update text in bold red
    bool resultsNeverUpdated = false;      // neither "OK" nor a warning; the alarm icon
    std::string resultsWarning;
    Age resultsAge;

    int unverifiedPupils = 0;  // 0: the panel is hidden
    std::string unverifiedText;
};

struct HealthCheckServices {
    // ValidatePupilData over the selected pupils of the current year in a mode; false when it has
    // shown its error list and the check ends.
    std::function<bool(std::string_view mode)> validate;
    // The dialog; its link runs `showUnverifiedTargets`.
    std::function<void(const HealthCheckResults &)> show;
    std::function<double()> clock;  // now, a day number
};

// What the check reads: the year tables, the import log and the current year's history, the
// installation and the audit methods, and what counts as an unverified automatic target.
struct HealthCheckParts {
    core::TdmPupilData &pupilData;
    core::TdmAudit &auditTables;
    const core::YearGlobals &years;
    const core::InstallationFlags &installation;
    const core::SettingsGlobals &settings;
    const core::AuditGlobals &audit;
    // Which targets are on and their automatic stamps, and the aspects' target fields, read when the
    // check runs: the options may have changed them since the program started.
    const core::TargetFlags &targets;
    const core::AspectVocabulary &aspects;
};

// The check after the frame's integrity check; false when it ended before the dialog (a validation
// error, or tables that would not open, which it reports).
bool RunHealthCheck(const HealthCheckParts &parts, ui::UserInterface &ui, const HealthCheckServices &services);

// The findings alone, from tables already open (the current-year table, its history and the
// import log are opened and closed here as needed).
HealthCheckResults GatherHealthCheck(const HealthCheckParts &parts, double now);

}  // namespace tarlo::healthcheck
