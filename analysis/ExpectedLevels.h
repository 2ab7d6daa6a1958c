#pragma once
// Expected-level generation: fills the target fields of the chosen pupils with the level a pupil
// of the same age and category of need who keeps their national percentile position would reach.
// Current-year targets (_T1) are predicted one year on from last year's result; year-ahead targets
// (_T2) two years on from it, or one year on from a current-year target a teacher set. Targets a
// teacher entered, imported or verified stay unless the user asks to overwrite all targets.
// Generated targets are marked unverified; every change posts through taMinus0 under the audit
// method in force (AUD_AutoTargets), and the run is logged pupil by pupil.
//
// The caller holds the system lock, has made the restore point, and has opened taMinus1,
// taMinus0 (filtered to the chosen pupils), the current year's History in PUPSUBDATM order,
// SiteSettings.dbf and PercentilesFITTED.DBF.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarlo::core {
class LevelTable;
class RestorePoint;
class TdmAudit;
class TdmComparative;
class TdmPupilData;
class TdmSettings;
enum class LevelType;
struct AnalysisSettings;
struct AspectVocabulary;
struct AuditGlobals;
struct CurrentUser;
struct InstallationFlags;
struct LookupLists;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::table {
class ReportTable;
}

namespace tarlo::analysis {

struct ExpectedLevelOptions {
    bool GenerateCurrentTargets = false;    // "_T1", Summer of the current year
    bool GenerateYearAheadTargets = false;  // "_T2", Summer of the next year
    bool OverwriteAllTargets = false;
    // The basis need the pupils are compared on, as chosen in the browser ("Default", a need
    // code, "Ignore").
    std::string basisNeed;
};

// What the run did with one target of an aspect.
struct ExpectedLevelOutcome {
    int code = 0;        // the level set; 0 when none was
    std::string level;   // its name
    std::string reason;  // why none was set ("no basis need"); may be empty
};

// One aspect of a pupil: the current-year and the year-ahead outcome, for the years generated.
struct ExpectedLevelAspectLog {
    std::string aspect;  // the aspect's result field ("READING")
    std::optional<ExpectedLevelOutcome> current, yearAhead;
};

struct ExpectedLevelPupilLog {
    std::string heading;  // "Avon, Al  (Basis need: ANY, NC Year: Y06)"
    std::vector<ExpectedLevelAspectLog> aspects;
};

struct ExpectedLevelResult {
    // One line per pupil, then one per aspect and year (three quoted columns, "|" between).
    std::vector<std::string> ExpectedLevelLog;
    // The same log as typed rows, a pupil at a time (the log report's table).
    std::vector<ExpectedLevelPupilLog> pupilLogs;
    // The summers of the current-year and the year-ahead targets, and which were generated.
    std::string currentYear, nextYear;
    bool currentGenerated = false, yearAheadGenerated = false;
    std::vector<std::string> ExpectedLevelSummary;
    int pupils = 0, pupilsSet = 0, currentLevels = 0, yearAheadLevels = 0;
    // The run stopped on an error: the restore point was put back (the user has been told).
    bool failed = false;
    // The run did not start: the user is not allowed to write targets (told).
    bool refused = false;
};

struct ExpectedLevelServices {
    // The restore point taken before the run, put back when the run fails part-way.
    core::RestorePoint *restorePoint = nullptr;
    // Before the n-th pupil (from 1) is written; tests make the run fail part-way.
    std::function<void(int pupil)> beforePupil;
    // The stamp of this run, ISO 8601 ("2011-10-03T14:05:09"); empty: the local time now.
    std::function<std::string()> now;
};

// What a generation reads and writes: the current and last year, the current year's History,
// the fitted percentiles, SiteSettings.dbf and the target flags (the run's stamps), the basis
// need key (set per pupil from the options' basis need), and the years, audit methods, user, school, levels
// and aspects. Taken from the context in one place (analysis/ExpectedLevelsContext.h).
struct ExpectedLevelParts {
    core::TdmPupilData &pupilData;
    core::TdmAudit &dmAudit;
    core::TdmComparative &comparative;
    core::TdmSettings &settingsTables;
    core::TargetFlags &targets;
    core::AnalysisSettings &analysis;
    const core::YearGlobals &years;
    const core::AuditGlobals &audit;
    const core::CurrentUser &user;
    const core::InstallationFlags &installation;
    const core::LookupLists &lookups;
    const core::AspectVocabulary &aspects;
};

inline constexpr const char *kExpectedLevelsRole = "Administrator";

ExpectedLevelResult GenerateExpectedLevels(const ExpectedLevelParts &parts, ui::UserInterface &ui,
                                           const ExpectedLevelOptions &options, const ExpectedLevelServices &services);

// The log as the log report prints it and Excel gets it: a group per pupil headed by the pupil's
// line, a row per aspect, and for each summer generated the level set (a level cell) or why none
// was (a text).
table::ReportTable expectedLevelLogTable(const ExpectedLevelResult &result);

// The code of the point of `scale` nearest to `score` (a tie goes to the higher point); 0 for a
// score of 0 or a scale without points.
int nearestCodeOnScale(const core::LevelTable &levels, core::LevelType scale, double score);

// The local time now as ISO 8601 without a zone.
std::string isoStampNow();

}  // namespace tarlo::analysis
