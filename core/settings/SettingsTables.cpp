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
void readSchoolType(core::AppContext &ctx, const std::string &stored) {
    ctx.installation.SchoolType = stored;
    ctx.settings.IsVirtualSchool = stored.starts_with("Virtual");
    if (stored == "Virtual special")
        ctx.installation.SchoolType = "Special school";
    else if (stored == "Virtual mainstream")
        ctx.installation.SchoolType = "Mainstream school";
    else if (stored == "Virtual PRU")
        ctx.installation.SchoolType = "Pupil referral unit";
}

void readGlobalSettings(core::AppContext &ctx) {
    OpenedTable t(ctx.dmSettings.taGlobalSettings);
    t->first();
    ctx.settings.CtfVersion = fieldText(*t, "CTF_VER");
    ctx.settings.KsAraDate = t->field("KSARA_DATE").asDate();
    ctx.settings.KsExportDate = t->field("KSEXP_DATE").asDate();
}

void readSystemSettings(core::AppContext &ctx) {
    OpenedTable t(ctx.dmSettings.taSystemSettings);
    t->first();
    ctx.installation.LaModule = logicalField(*t, "HQ_VERSION");
    ctx.installation.VornModule = logicalField(*t, "VORN");
    ctx.installation.VornUser = logicalField(*t, "VORN_USER");
    // An unreadable year stays 0, which setting the effective year refuses.
    ctx.years.SystemYear = ctx.years.EffectiveYear = yearNumberOf(trimmedText(*t, "TEST_YEAR")).value_or(0);
    ctx.years.RunningAsEarlierYear = ctx.years.EffectiveYear != ctx.years.SystemYear;

    // A return deadline before 1 May of the system year is a left-over of an earlier year.
    ctx.settings.ReturnDeadline = t->field("DEADLINE").asDate();
    ctx.settings.ReturnDeadlineText = ukDateText(ctx.settings.ReturnDeadline);
    const dbf::Date firstOfMay = parseUkDate("01/05/" + ctx.years.systemYearText());
    if (ctx.settings.ReturnDeadlineText.empty() || firstOfMay > ctx.settings.ReturnDeadline) {
        ctx.settings.ReturnDeadlineText = "01/07/" + ctx.years.systemYearText();
        ctx.settings.ReturnDeadline = parseUkDate(ctx.settings.ReturnDeadlineText);
    }

    const std::string number = trimmedText(*t, "LEA_NUM");
    const std::string name = fieldText(*t, "LEA");
    if (ctx.installation.VornModule) {
        ctx.installation.VornNumber = number;
        ctx.installation.VornName = name;
        ctx.installation.LaNumber.clear();
        ctx.installation.LaName.clear();
    } else {
        ctx.installation.LaNumber = number;
        ctx.installation.LaName = name;
        ctx.installation.VornNumber.clear();
        ctx.installation.VornName.clear();
    }
    ctx.installation.SchemeNumber = fieldText(*t, "SCHEME_NUM");
    ctx.settings.SupportHelpLine = fieldText(*t, "HELP_LINE");
    ctx.settings.SupportHelpTech = fieldText(*t, "HELP_TECH");
    ctx.settings.SupportHelpOper = fieldText(*t, "HELP_OPER");
    ctx.settings.OneUserLa = logicalField(*t, "ONEUSERLEA");
    ctx.settings.SystemTargets1 = logicalField(*t, "TARGETS1");
    ctx.settings.SystemTargets2 = logicalField(*t, "TARGETS2");
    ctx.settings.ExportTargetsSetting = logicalField(*t, "EXPTARGETS");
    ctx.settings.AutoUpdate = logicalField(*t, "AUTOUPDATE");
    ctx.settings.SystemAutoTargets = logicalField(*t, "AUTOTARGET");
    ctx.settings.TransferDestination = trimmedText(*t, "S2S_DEST");
    if (ctx.settings.TransferDestination.empty()) ctx.settings.TransferDestination = ctx.installation.LaNumber + "LLLL";

    if (ctx.settings.SupportHelpLine.empty() && ctx.settings.SupportHelpTech.empty() &&
        ctx.settings.SupportHelpOper.empty())
        ctx.settings.SupportHelpLine = kBuiltInSupportText;
}

void readSiteSettings(core::AppContext &ctx) {
    OpenedTable t(ctx.dmSettings.taSiteSettings);
    t->first();
    ctx.settings.RemindedDate = t->field("REMINDED").asDate();
    ctx.settings.RemindedText = ukDateText(ctx.settings.RemindedDate);
    if (!ctx.installation.LaModule) {
        ctx.installation.SchoolNumber = trimmedText(*t, "SCHOOL_NUM");
        readSchoolType(ctx, fieldText(*t, "SCHL_TYPE"));
        ctx.settings.MisSims = logicalField(*t, "MIS_SIMS");
        ctx.settings.MisCtf = logicalField(*t, "MIS_CTF");
        ctx.settings.MisNone = logicalField(*t, "MIS_NONE");
        ctx.settings.NewUserSite = logicalField(*t, "NEW_USER");
        ctx.settings.OtherSchoolsFilter = "SCHOOL_NUM <> " + dbf::expr::quoteLiteral(ctx.installation.SchoolNumber);
        ctx.settings.NcYearXUsed = logicalField(*t, "NCYRX_USED");
    }
    ctx.settings.SiteTargets1 = logicalField(*t, "TARGETS1");
    ctx.settings.SiteTargets2 = logicalField(*t, "TARGETS2");
    ctx.settings.LowHistoryYear = trimmedText(*t, "LOWHISTYR");
    ctx.folders.LaExportFolder = laExportFolderOf(ctx, fieldText(*t, "LA_EXP_DIR"));
    ctx.folders.ImportFolder = fieldText(*t, "IMP_DIR");
    ctx.folders.ExportFolder = fieldText(*t, "EXP_DIR");
    ctx.settings.YearOfFirstUse = integerOf(trimmedText(*t, "YROF1STUSE"));
    ctx.settings.DefinitiveSourceName = logicalField(*t, "PIVATS")       ? "PIVATS"
                                        : logicalField(*t, "BSQUARED")   ? "B Squared"
                                        : logicalField(*t, "BAREONLINE") ? "BAREonline"
                                                                         : "";
    ctx.settings.SiteAutoTargets1 = logicalField(*t, "AUTOTGT1");
    ctx.targets.AutoTargets1Stamp = fieldText(*t, "ATGT1_STMP");
    ctx.settings.SiteAutoTargets2 = logicalField(*t, "AUTOTGT2");
    ctx.targets.AutoTargets2Stamp = fieldText(*t, "ATGT2_STMP");
    ctx.settings.DataEntryUnlocked = logicalField(*t, "UNLOCKED");
}

void readLocalSettings(core::AppContext &ctx) {
    OpenedTable t(ctx.dmSettings.taLocalSettings);
    t->first();
    ctx.installation.SystemType = fieldText(*t, "SYS_TYPE");
    ctx.settings.MainInstallation = ctx.installation.SystemType == "MAIN";
    ctx.settings.GuestInstallation = ctx.installation.SystemType == "GUEST";
    ctx.settings.LowPercentile = integerField(*t, "LOW_PCTL");
    ctx.settings.HighPercentile = integerField(*t, "HIGH_PCTL");
    ctx.settings.DataEntryTabPreference = fieldText(*t, "DE_TABPREF");
    ctx.settings.OldSchemeNumber = fieldText(*t, "OLD_SCHNUM");
}

}  // namespace

void ReadSettingsTables(core::AppContext &ctx, ui::UserInterface &ui) {
    readGlobalSettings(ctx);
    readSystemSettings(ctx);
    readSiteSettings(ctx);
    readLocalSettings(ctx);

    DeriveTargetSwitches(ctx);

    if (!ctx.installation.LaModule) {
        OpenedTable schools(ctx.dmLookup.taSchools);
        schools->setOrder("SCHOOL_NUM");
        if (schools->seek(dbf::Value::text(ctx.installation.SchoolNumber)))
            ctx.installation.SchoolName = fieldText(*schools, "NAME");
        else
            ui.inform(MessageKind::Error, "Invalid DfE Number");
    }
}

void DeriveTargetSwitches(core::AppContext &ctx) {
    ctx.targets.CurrentTargetsOn = ctx.settings.SystemTargets1 && ctx.settings.SiteTargets1;
    ctx.targets.YearAheadTargetsOn = ctx.settings.SystemTargets2 && ctx.settings.SiteTargets2;
    ctx.targets.ExportTargets1 = ctx.targets.CurrentTargetsOn && ctx.settings.ExportTargetsSetting;
    ctx.targets.ExportTargets2 = ctx.targets.YearAheadTargetsOn && ctx.settings.ExportTargetsSetting;
    ctx.targets.AutoTargets1On = ctx.settings.SystemAutoTargets && ctx.settings.SiteAutoTargets1;
    ctx.targets.AutoTargets2On = ctx.settings.SystemAutoTargets && ctx.settings.SiteAutoTargets2;
}

std::string laExportFolderOf(const core::AppContext &ctx, const std::string &stored) {
    // The shipped entry names the tree's Outbox with or without its trailing backslash; taken as it
    // stands, "Outbox" would be a folder of whatever the current directory is.
    return stored.empty() || stored == "Outbox\\" || stored == "Outbox" ? ctx.folders.DataDirectory + "/Outbox"
                                                                       : stored;
}

void ReadAnonymisedReturnState(core::AppContext &ctx) {
    const auto newest = NewestExport(ctx, ctx.years.yearText(), kAnonExportType);
    ctx.settings.AnonExportDone = newest.has_value();
    ctx.settings.AnonExportTime = newest ? newest->timeStamp : 0;
}

void LoadBackupTypes(core::AppContext &ctx) {
    ctx.backupTypes.BackupTypeTags.clear();
    ctx.backupTypes.BackupTypeFileNames.clear();
    ctx.backupTypes.BackupTypeDetails.clear();
    ctx.backupTypes.BackupTypeLabels.clear();
    ctx.backupTypes.BackupTypeKinds.clear();
    ctx.backupTypes.BackupTypeForSchool.clear();
    ctx.backupTypes.BackupTypeForLa.clear();
    ctx.backupTypes.BackupTypeForSystem.clear();

    OpenedTable t(ctx.dmLookup.taBackupTypes);
    forEachRow(*t, [&] {
        const bool keep = (logicalField(*t, "LA") && ctx.installation.LaModule && !ctx.installation.VornModule) ||
                          (logicalField(*t, "SCHOOL") && !ctx.installation.LaModule) ||
                          (logicalField(*t, "VORN") && ctx.installation.VornModule);
        if (!keep) return;
        ctx.backupTypes.BackupTypeTags.push_back(fieldText(*t, "TYPE"));
        ctx.backupTypes.BackupTypeFileNames.push_back(fieldText(*t, "FILENAME"));
        ctx.backupTypes.BackupTypeDetails.push_back(fieldText(*t, "DETAIL"));
        ctx.backupTypes.BackupTypeLabels.push_back(fieldText(*t, "LABEL"));
        const std::string kind = trimmedText(*t, "BACKUPTYPE");
        // A guest-data restore point is only ever made by the guest export, never from the table.
        ctx.backupTypes.BackupTypeKinds.push_back(kind == "BCK_FULL"        ? core::TTarloBackupType::BCK_FULL
                                                  : kind == "BCK_PUPILDATA" ? core::TTarloBackupType::BCK_PUPILDATA
                                                                            : core::TTarloBackupType::BCK_EVIDENCE);
        ctx.backupTypes.BackupTypeForSchool.push_back(logicalField(*t, "SCHOOL"));
        ctx.backupTypes.BackupTypeForLa.push_back(logicalField(*t, "LA"));
        ctx.backupTypes.BackupTypeForSystem.push_back(logicalField(*t, "SYSTEM"));
    });
}

}  // namespace tarlo::core
