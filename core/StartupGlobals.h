#pragma once
// The program-wide values that start-up reads from the settings tables, and the analysis
// settings. Members of the application context, like the groups of GlobalVariables.h.

#include <array>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/dbf/Value.h"

namespace tarlo::core {

// One value per settings field the program uses, read once at start-up. Dialogs that change a
// setting write the table and the value here.
struct SettingsGlobals {
    // GlobalSettings.dbf
    std::string CtfVersion;
    dbf::Date KsAraDate;
    dbf::Date KsExportDate;

    // SystemSettings.dbf (its installed year is YearGlobals::SystemYear)
    std::string ReturnDeadlineText;  // dd/MM/yyyy
    dbf::Date ReturnDeadline;
    std::string SupportHelpLine;  // the built-in support text when all three are empty
    std::string SupportHelpTech;
    std::string SupportHelpOper;
    bool OneUserLa = false;
    bool SystemTargets1 = false;
    bool SystemTargets2 = false;
    bool ExportTargetsSetting = false;
    bool AutoUpdate = false;
    bool SystemAutoTargets = false;
    std::string TransferDestination;

    // SiteSettings.dbf; the school's values stay empty on an LA module
    std::string RemindedText;  // dd/MM/yyyy, empty when never reminded
    dbf::Date RemindedDate;
    bool IsVirtualSchool = false;
    bool MisSims = false;
    bool MisCtf = false;
    bool MisNone = false;
    bool NewUserSite = false;
    std::string OtherSchoolsFilter;  // SCHOOL_NUM <> "<school>"
    bool NcYearXUsed = false;
    bool SiteTargets1 = false;
    bool SiteTargets2 = false;
    std::string LowHistoryYear;
    int YearOfFirstUse = 0;
    std::string DefinitiveSourceName;  // "PIVATS", "B Squared", "BAREonline" or empty
    bool SiteAutoTargets1 = false;
    bool SiteAutoTargets2 = false;
    bool DataEntryUnlocked = false;

    // LocalSettings.dbf
    bool MainInstallation = false;
    bool GuestInstallation = false;
    int LowPercentile = 0;
    int HighPercentile = 0;
    std::string DataEntryTabPreference;
    std::string OldSchemeNumber;

    // Whether the current year's anonymised return has been made, and when (a day number,
    // 0 when none).
    bool AnonExportDone = false;
    double AnonExportTime = 0;

    // The help file the help viewer opens: this computer's copy in TempFolder.
    std::string HelpFileName;

    // Set by start-up, cleared by the main window's first activation.
    bool FirstActivationPending = false;
};

// The explanatory notes printed under analyses: a text that ignores the category of need and
// one for the specified category, per note (AnalysisNoteTexts[2 * note + specified]).
enum class AnalysisNote {
    AverageAttainment,
    ExpectedProgress,
    ProgressPoints,
    Percentiles,
    PercentileDifferences,
    LevelDifferences,
    ValueAddedMedians,
    ProgressionMaterials,  // level counts, then quartile comparisons
};
inline constexpr int kAnalysisNoteCount = 8;

// How the analyses take account of the category of need, and the notes they print.
struct AnalysisSettings {
    std::array<std::string, 2 * kAnalysisNoteCount> AnalysisNoteTexts;
    int BasisNeedSetting = 0;  // 0 ignore the category of need, 1 take account of it
    std::string BasisNeedKey;  // a need code or "ANY", at least five characters
};

}  // namespace tarlo::core
