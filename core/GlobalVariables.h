#pragma once
// The program-wide variables that more than one part of Tarlo reads or writes, by group. Each
// group is a member of the application context, never a global at namespace scope; a group can
// be reset as a whole, e.g. the current user at log-out.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::core {

// The restore-point scope.
enum class TTarloBackupType : int { BCK_FULL = 0, BCK_GUEST_DATA = 1, BCK_EVIDENCE = 2, BCK_PUPILDATA = 3 };

inline constexpr int kAspectCount = 26;
inline constexpr int kSlotCount = 17;  // slot n is the academic year E-n
inline constexpr int AUD_Undefined = 0;
inline constexpr std::string_view kDefaultTablePassword = "k#r#vbo";
inline constexpr std::string_view kDefaultArchivePassword = "k#r#vbo4817";

template <class T>
using PerAspect = std::array<T, kAspectCount>;
template <class T>
using PerSlot = std::array<T, kSlotCount>;
// Level codes by aspect, then slot.
using LevelCodeGrid = PerAspect<PerSlot<int>>;

// Folder variables carry no trailing "/"; UserBackupFolder keeps one when set.
struct DataFolders {
    std::string DataDirectory;
    std::string PreviousInstallDirectory;
    std::string EvidenceFolder;
    std::string ThumbnailsFolder;
    std::string BackupsFolder;
    std::string SavedReportsFolder;
    std::string InboxFolder;
    std::string OutboxFolder;
    std::string ArchiveFolder;
    std::string SupportFolder;
    std::string AppDirectory;  // the program folder: the program file, its help and guidance documents
    // The folder TARLO.INI was read from: the program folder, or the folder the program was started
    // in when none lies beside it (a developer's run in a data tree's folder).
    std::string IniDirectory;
    std::string TempFolder;    // this computer's private working folder
    std::string UserBackupFolder;
    std::string ExportFolder;
    std::string ImportFolder;
    std::string LaExportFolder;
};

struct InstallationFlags {
    bool LaModule = false;
    bool VornModule = false;
    bool VornUser = false;
    std::string LaNumber;
    std::string LaName;
    std::string VornNumber;
    std::string VornName;
    std::string SchoolNumber;
    std::string SchoolName;
    std::string SchoolType;
    std::string SchemeNumber;  // the number as text
    std::string SystemType;
};

// E is the effective year: the calendar year in which the academic year ends. The years are kept
// as numbers; the texts are derived from them for display and for file, table and field names.
struct YearGlobals {
    int EffectiveYear = 0;  // E; 0 until the system settings are read
    int SystemYear = 0;     // the installed year
    bool RunningAsEarlierYear = false;
    int YearsSince2000 = 0;
    int HistoryYearCount = 0;
    int LowestYear = 0;
    dbf::Date AcademicYearStart;                // 1 September of E-1
    std::vector<std::string> AcademicYearList;  // "2010/2011" for E, then one per history year

    // The year E+offset as four digits ("2010" for yearText(-1) in 2011); empty while E is unknown.
    std::string yearText(int offset = 0) const {
        return EffectiveYear == 0 ? std::string() : std::to_string(EffectiveYear + offset);
    }
    std::string systemYearText() const { return SystemYear == 0 ? std::string() : std::to_string(SystemYear); }
    // Year slot n holds the academic year E-n; slots beyond LowestYear hold none.
    bool hasSlot(int n) const { return n >= 0 && n < kSlotCount && LowestYear > 0 && EffectiveYear - n >= LowestYear; }
    // E-n as four digits; empty for a slot that holds no year.
    std::string slotYearText(int n) const { return hasSlot(n) ? std::to_string(EffectiveYear - n) : std::string(); }
    // "10/11" for the academic year ending in E-n.
    std::string academicYearLabel(int n = 0) const {
        if (EffectiveYear == 0) return {};
        const auto two = [](int year) {
            const int yy = ((year % 100) + 100) % 100;
            return std::string(yy < 10 ? "0" : "") + std::to_string(yy);
        };
        return two(EffectiveYear - n - 1) + "/" + two(EffectiveYear - n);
    }
    // "2010/2011": the academic year ending in E.
    std::string academicYearText() const {
        return EffectiveYear == 0 ? std::string() : yearText(-1) + "/" + yearText();
    }
    // The system title every report and printed graph heads its pages with.
    std::string fullSystemTitle() const { return EffectiveYear == 0 ? std::string() : "Tarlo " + yearText(); }
    std::string productYearTitle() const { return EffectiveYear == 0 ? std::string() : "TARLO " + yearText(); }
};

struct CurrentUser {
    int CurrentUserId = 0;
    std::string CurrentUserName;
    std::string CurrentUserForename;
    std::string CurrentUserSurname;
    std::string CurrentUserTelephone;
    std::string CurrentUserEmail;
    std::string CurrentUserRole;
    bool IsSystemManager = false;
    bool IsVornAdministrator = false;
    // The warning that only one System manager is left has been shown since this user logged in.
    bool SingleManagerWarned = false;
};

struct ComputerGlobals {
    int ComputerId = 0;  // COMP_ID in Computers.dbf
    std::string ComputerName;
};

// Lists are in METHOD_ID order: entry i belongs to the method whose METHOD_ID is i.
struct AuditGlobals {
    int CurrentAuditMethod = AUD_Undefined;
    std::vector<std::string> AuditMethodList;
    std::vector<std::string> MethodDescriptions;
    std::vector<bool> MethodNeedsFlags;
    std::vector<bool> MethodResultsFlags;
    std::vector<bool> MethodTargets1Flags;
    std::vector<bool> MethodTargets2Flags;
    std::vector<bool> MethodBaselineFlags;
    std::vector<bool> MethodLogImportFlags;
    std::vector<std::string> NeedFieldNames;
    std::vector<std::string> UserNameList;
    std::vector<std::string> ComputerNameList;
};

// In the aspect order of PAspects.dbf.
struct AspectVocabulary {
    std::vector<std::string> AspectResultFields;
    std::vector<std::string> AspectTargetPrefixes;
    std::vector<std::string> OtherNeedCodes;
    // Aspects whose results come from the definitive external source (read-only in data entry).
    PerAspect<bool> ExternalSourceAspectFlags{};
};

struct TargetFlags {
    bool CurrentTargetsOn = false;
    bool YearAheadTargetsOn = false;
    bool ExportTargets1 = false;
    bool ExportTargets2 = false;
    bool AutoTargets1On = false;
    bool AutoTargets2On = false;
    // When automatic targets of each kind were last generated (SiteSettings ATGT1_STMP,
    // ATGT2_STMP); empty when never.
    std::string AutoTargets1Stamp;
    std::string AutoTargets2Stamp;
};

// One entry per kept row of BackupTypes.dbf, in table order.
struct BackupTypeGlobals {
    std::vector<std::string> BackupTypeTags;
    std::vector<std::string> BackupTypeFileNames;
    std::vector<std::string> BackupTypeDetails;
    std::vector<std::string> BackupTypeLabels;
    std::vector<TTarloBackupType> BackupTypeKinds;
    std::vector<bool> BackupTypeForSchool;
    std::vector<bool> BackupTypeForLa;
    std::vector<bool> BackupTypeForSystem;
};

struct LockAndArchiveFlags {
    bool SystemLockFlag = false;
    bool ZipFailureFlag = false;
};

}  // namespace tarlo::core
