/*
 * Loads the four settings tables into the program's shared state and derives further values from
 * them. The system settings come first among those that depend on each other, because they decide
 * whether this is an LA or a school installation and the site settings are read accordingly. The
 * target switches are combined once both levels are known, and a school's name is then looked up
 * by its number. Separate functions find the newest anonymised export and fill the list of backup
 * types that suit the installation.
 */
#include "core/settings/SettingsTables.h"

#include <charconv>

#include "core/AppContext.h"
#include "core/audit/ExportLog.h"
#include "core/base/Text.h"
#include "core/conversions/EffectiveYear.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"
#include "core/modules/TableAccess.h"

namespace tarlo::core {

const char *const kBuiltInSupportText =
    "For help with TARLO please contact Tarlo Support Services by e-mail at support@tarlo.example or by telephone "
    "on 01632 960 123.";

namespace {

using ui::MessageKind;

// Virtual schools are stored as "Virtual ..." and shown as the kind of school they stand for.
void readSchoolType(InstallationFlags &installation, SettingsGlobals &settings, const std::string &stored) {
    // The stored text stands unless one of the three known virtual kinds replaces it. Any other
    // text beginning with "Virtual" is shown as stored, but still sets IsVirtualSchool.
    installation.SchoolType = stored;
    settings.IsVirtualSchool = stored.starts_with("Virtual");
    if (stored == "Virtual special")
        installation.SchoolType = "Special school";
    else if (stored == "Virtual mainstream")
        installation.SchoolType = "Mainstream school";
    else if (stored == "Virtual PRU")
        installation.SchoolType = "Pupil referral unit";
}

void readGlobalSettings(const TdmSettings &dmSettings, SettingsGlobals &settings) {
    OpenedTable t(dmSettings.taGlobalSettings);
    t->first();
    settings.CtfVersion = fieldText(*t, "CTF_VER");
    settings.KsAraDate = t->field("KSARA_DATE").asDate();
    settings.KsExportDate = t->field("KSEXP_DATE").asDate();
}

// Must run before readSiteSettings, which tests the LaModule flag set here.
void readSystemSettings(const TdmSettings &dmSettings, InstallationFlags &installation, YearGlobals &years,
                        SettingsGlobals &settings) {
    OpenedTable t(dmSettings.taSystemSettings);
    t->first();
    installation.LaModule = logicalField(*t, "HQ_VERSION");
    installation.VornModule = logicalField(*t, "VORN");
    installation.VornUser = logicalField(*t, "VORN_USER");
    // An unreadable year stays 0, which setting the effective year refuses.
    years.SystemYear = years.EffectiveYear = yearNumberOf(trimmedText(*t, "TEST_YEAR")).value_or(0);
    // Both years have just been given the same value, so this resets the flag to false.
    years.RunningAsEarlierYear = years.EffectiveYear != years.SystemYear;

    // A return deadline before 1 May of the system year is a left-over of an earlier year.
    settings.ReturnDeadline = t->field("DEADLINE").asDate();
    settings.ReturnDeadlineText = ukDateText(settings.ReturnDeadline);
    const dbf::Date firstOfMay = parseUkDate("01/05/" + years.systemYearText());
    // With system year 2012, a deadline of 30/06/2011 is replaced by 01/07/2012, while 01/05/2012
    // itself is kept. A deadline without a text gets the same default.
    if (settings.ReturnDeadlineText.empty() || firstOfMay > settings.ReturnDeadline) {
        settings.ReturnDeadlineText = "01/07/" + years.systemYearText();
        settings.ReturnDeadline = parseUkDate(settings.ReturnDeadlineText);
    }

    const std::string number = trimmedText(*t, "LEA_NUM");
    const std::string name = fieldText(*t, "LEA");
    // LEA_NUM and LEA serve both kinds of installation. The pair not in use is cleared, so a
    // number or name from an earlier read cannot linger beside the new one.
    if (installation.VornModule) {
        installation.VornNumber = number;
        installation.VornName = name;
        installation.LaNumber.clear();
        installation.LaName.clear();
    } else {
        installation.LaNumber = number;
        installation.LaName = name;
        installation.VornNumber.clear();
        installation.VornName.clear();
    }
    installation.SchemeNumber = fieldText(*t, "SCHEME_NUM");
    settings.SupportHelpLine = fieldText(*t, "HELP_LINE");
    settings.SupportHelpTech = fieldText(*t, "HELP_TECH");
    settings.SupportHelpOper = fieldText(*t, "HELP_OPER");
    settings.OneUserLa = logicalField(*t, "ONEUSERLEA");
    settings.SystemTargets1 = logicalField(*t, "TARGETS1");
    settings.SystemTargets2 = logicalField(*t, "TARGETS2");
    settings.ExportTargetsSetting = logicalField(*t, "EXPTARGETS");
    settings.AutoUpdate = logicalField(*t, "AUTOUPDATE");
    settings.SystemAutoTargets = logicalField(*t, "AUTOTARGET");
    settings.TransferDestination = trimmedText(*t, "S2S_DEST");
    // Uses the LaNumber settled by the branch above, so it has to follow it: with number 301 an
    // empty S2S_DEST becomes "301LLLL".
    if (settings.TransferDestination.empty()) settings.TransferDestination = installation.LaNumber + "LLLL";

    // The built-in text appears only when all three help fields are empty; a single filled one is
    // enough to suppress it.
    if (settings.SupportHelpLine.empty() && settings.SupportHelpTech.empty() && settings.SupportHelpOper.empty())
        settings.SupportHelpLine = kBuiltInSupportText;
}

void readSiteSettings(SettingsTableParts parts) {
    OpenedTable t(parts.dmSettings.taSiteSettings);
    t->first();
    parts.settings.RemindedDate = t->field("REMINDED").asDate();
    parts.settings.RemindedText = ukDateText(parts.settings.RemindedDate);
    // These fields describe one school. In an LA installation they are not read, and the members
    // keep the values they had.
    if (!parts.installation.LaModule) {
        parts.installation.SchoolNumber = trimmedText(*t, "SCHOOL_NUM");
        readSchoolType(parts.installation, parts.settings, fieldText(*t, "SCHL_TYPE"));
        parts.settings.MisSims = logicalField(*t, "MIS_SIMS");
        parts.settings.MisCtf = logicalField(*t, "MIS_CTF");
        parts.settings.MisNone = logicalField(*t, "MIS_NONE");
        parts.settings.NewUserSite = logicalField(*t, "NEW_USER");
        // Built right after SchoolNumber is read, since the filter holds the number itself as a
        // quoted literal and does not follow later changes to it.
        parts.settings.OtherSchoolsFilter = "SCHOOL_NUM <> " + dbf::expr::quoteLiteral(parts.installation.SchoolNumber);
        parts.settings.NcYearXUsed = logicalField(*t, "NCYRX_USED");
    }
    parts.settings.SiteTargets1 = logicalField(*t, "TARGETS1");
    parts.settings.SiteTargets2 = logicalField(*t, "TARGETS2");
    parts.settings.LowHistoryYear = trimmedText(*t, "LOWHISTYR");
    // The default folder is built from DataDirectory, which must therefore be set before the
    // settings are read.
    parts.folders.LaExportFolder = laExportFolderOf(parts.folders, fieldText(*t, "LA_EXP_DIR"));
    parts.folders.ImportFolder = fieldText(*t, "IMP_DIR");
    parts.folders.ExportFolder = fieldText(*t, "EXP_DIR");
    parts.settings.YearOfFirstUse = integerOf(trimmedText(*t, "YROF1STUSE"));
    // The first flag set wins in this order, so a site with both PIVATS and BSQUARED gets
    // "PIVATS"; with none set the name is empty.
    parts.settings.DefinitiveSourceName = logicalField(*t, "PIVATS")       ? "PIVATS"
                                          : logicalField(*t, "BSQUARED")   ? "B Squared"
                                          : logicalField(*t, "BAREONLINE") ? "BAREonline"
                                                                           : "";
    // The site's switches go to the settings and the stamps to the target flags;
    // DeriveTargetSwitches later combines the switches with the system's and leaves the stamps
    // alone.
    parts.settings.SiteAutoTargets1 = logicalField(*t, "AUTOTGT1");
    parts.targets.AutoTargets1Stamp = fieldText(*t, "ATGT1_STMP");
    parts.settings.SiteAutoTargets2 = logicalField(*t, "AUTOTGT2");
    parts.targets.AutoTargets2Stamp = fieldText(*t, "ATGT2_STMP");
    parts.settings.DataEntryUnlocked = logicalField(*t, "UNLOCKED");
}

void readLocalSettings(const TdmSettings &dmSettings, InstallationFlags &installation, SettingsGlobals &settings) {
    OpenedTable t(dmSettings.taLocalSettings);
    t->first();
    installation.SystemType = fieldText(*t, "SYS_TYPE");
    // Any SYS_TYPE other than "MAIN" or "GUEST" leaves both flags false.
    settings.MainInstallation = installation.SystemType == "MAIN";
    settings.GuestInstallation = installation.SystemType == "GUEST";
    settings.LowPercentile = integerField(*t, "LOW_PCTL");
    settings.HighPercentile = integerField(*t, "HIGH_PCTL");
    settings.DataEntryTabPreference = fieldText(*t, "DE_TABPREF");
    settings.OldSchemeNumber = fieldText(*t, "OLD_SCHNUM");
}

}  // namespace

SettingsTableParts settingsTableParts(AppContext &ctx) {
    return {ctx.dmSettings, ctx.dmLookup, ctx.installation, ctx.years, ctx.settings, ctx.folders, ctx.targets};
}

// Refreshes everything in place, so it can be called again after the tables change. The order
// matters: system settings before site settings, and both before the target switches are derived
// from them.
void ReadSettingsTables(SettingsTableParts parts, ui::UserInterface &ui) {
    readGlobalSettings(parts.dmSettings, parts.settings);
    readSystemSettings(parts.dmSettings, parts.installation, parts.years, parts.settings);
    readSiteSettings(parts);
    readLocalSettings(parts.dmSettings, parts.installation, parts.settings);

    DeriveTargetSwitches(parts.targets, parts.settings);

    if (!parts.installation.LaModule) {
        OpenedTable schools(parts.dmLookup.taSchools);
        // The seek looks for a school number, so the table must be in that order first. If the
        // number is not found, the user is told and SchoolName keeps its previous value.
        schools->setOrder("SCHOOL_NUM");
        if (schools->seek(dbf::Value::text(parts.installation.SchoolNumber)))
            parts.installation.SchoolName = fieldText(*schools, "NAME");
        else
            ui.inform(MessageKind::Error, "Invalid DfE Number");
    }
}

// A switch is on only when both the system and the site allow it. With SystemTargets1 true and
// SiteTargets1 false, CurrentTargetsOn is false, and so is ExportTargets1 whatever the export
// setting says. The export flags read the results of the first two lines and must stay below them.
void DeriveTargetSwitches(TargetFlags &targets, const SettingsGlobals &settings) {
    targets.CurrentTargetsOn = settings.SystemTargets1 && settings.SiteTargets1;
    targets.YearAheadTargetsOn = settings.SystemTargets2 && settings.SiteTargets2;
    targets.ExportTargets1 = targets.CurrentTargetsOn && settings.ExportTargetsSetting;
    targets.ExportTargets2 = targets.YearAheadTargetsOn && settings.ExportTargetsSetting;
    targets.AutoTargets1On = settings.SystemAutoTargets && settings.SiteAutoTargets1;
    targets.AutoTargets2On = settings.SystemAutoTargets && settings.SiteAutoTargets2;
}

// An empty entry is treated like the shipped one and gives the Outbox under DataDirectory; any
// other text is returned unchanged.
std::string laExportFolderOf(const DataFolders &folders, const std::string &stored) {
    // The shipped entry names the tree's Outbox with or without its trailing backslash; taken as it
    // stands, "Outbox" would be a folder of whatever the current directory is.
    return stored.empty() || stored == "Outbox\\" || stored == "Outbox" ? folders.DataDirectory + "/Outbox" : stored;
}

void ReadAnonymisedReturnState(AuditLogParts log, SettingsGlobals &settings) {
    // Only exports of type kAnonExportType for the log's year are considered, so an anonymised
    // return of another year does not count as done.
    const auto newest = NewestExport(log, log.years.yearText(), kAnonExportType);
    settings.AnonExportDone = newest.has_value();
    // Set to 0 when there is no such export, so that a time from an earlier call does not remain.
    settings.AnonExportTime = newest ? newest->timeStamp : 0;
}

// Fills eight parallel lists in which the same index means the same table row. They are cleared
// together and every kept row adds one entry to each, so a new list must be handled in both places
// or the indexes drift apart.
void LoadBackupTypes(BackupTypeGlobals &backupTypes, TdmLookup &dmLookup, const InstallationFlags &installation) {
    backupTypes.BackupTypeTags.clear();
    backupTypes.BackupTypeFileNames.clear();
    backupTypes.BackupTypeDetails.clear();
    backupTypes.BackupTypeLabels.clear();
    backupTypes.BackupTypeKinds.clear();
    backupTypes.BackupTypeForSchool.clear();
    backupTypes.BackupTypeForLa.clear();
    backupTypes.BackupTypeForSystem.clear();

    OpenedTable t(dmLookup.taBackupTypes);
    forEachRow(*t, [&] {
        // When LaModule and VornModule are both set, LA rows are left out and VORN rows kept; a
        // row flagged for both is still kept through its VORN flag. With neither set, only SCHOOL
        // rows are kept.
        const bool keep = (logicalField(*t, "LA") && installation.LaModule && !installation.VornModule) ||
                          (logicalField(*t, "SCHOOL") && !installation.LaModule) ||
                          (logicalField(*t, "VORN") && installation.VornModule);
        if (!keep) return;
        backupTypes.BackupTypeTags.push_back(fieldText(*t, "TYPE"));
        backupTypes.BackupTypeFileNames.push_back(fieldText(*t, "FILENAME"));
        backupTypes.BackupTypeDetails.push_back(fieldText(*t, "DETAIL"));
        backupTypes.BackupTypeLabels.push_back(fieldText(*t, "LABEL"));
        // A BACKUPTYPE that is neither of the two names tested below, an empty one included, is
        // taken as BCK_EVIDENCE.
        const std::string kind = trimmedText(*t, "BACKUPTYPE");
        // A guest-data restore point is only ever made by the guest export, never from the table.
        backupTypes.BackupTypeKinds.push_back(kind == "BCK_FULL"        ? core::TTarloBackupType::BCK_FULL
                                              : kind == "BCK_PUPILDATA" ? core::TTarloBackupType::BCK_PUPILDATA
                                                                        : core::TTarloBackupType::BCK_EVIDENCE);
        // The row's own flags are stored as they stand, so they can differ from the installation
        // that caused the row to be kept.
        backupTypes.BackupTypeForSchool.push_back(logicalField(*t, "SCHOOL"));
        backupTypes.BackupTypeForLa.push_back(logicalField(*t, "LA"));
        backupTypes.BackupTypeForSystem.push_back(logicalField(*t, "SYSTEM"));
    });
}

}  // namespace tarlo::core
