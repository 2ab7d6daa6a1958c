/*
 * Fills the application context from the settings tables at start-up. ReadSettingsTables reads the
 * global, system, site and local tables in that order, each through an OpenedTable held for that
 * step, and then combines system and site switches into the effective ones. The order matters,
 * because the site step and the school lookup depend on LaModule from the system step.
 * ReadAnonymisedReturnState and LoadBackupTypes are separate steps; the latter needs LaModule and
 * VornModule already set.
 */
#include "shell/startup/StartupSettings.h"

#include <charconv>

#include "core/AppContext.h"
#include "core/conversions/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/TableAccess.h"

namespace tarlo::shell {

// Stands in as the help line only when all three help fields of the system settings are empty.
const char *const kBuiltInSupportText =
    "For help with TARLO please contact Tarlo Support Services by e-mail at support@tarlo.example or by telephone "
    "on 01632 960 123.";

namespace {

using ui::MessageKind;

int numberOf(std::string_view text)
{
    // from_chars leaves n alone when the text does not start with a number, so empty text gives 0;
    // "2024/25" gives 2024, as reading stops at the slash.
    int n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

// Virtual schools are stored as "Virtual ..." and shown as the kind of school they stand for.
void readSchoolType(core::AppContext &ctx, const std::string &stored)
{
    // The stored text stays as the type unless one of the three virtual kinds below replaces it;
    // another value beginning with "Virtual" still sets the flag but is shown as stored.
    ctx.SchoolType = stored;
    ctx.IsVirtualSchool = stored.starts_with("Virtual");
    if (stored == "Virtual special")
        ctx.SchoolType = "Special school";
    else if (stored == "Virtual mainstream")
        ctx.SchoolType = "Mainstream school";
    else if (stored == "Virtual PRU")
        ctx.SchoolType = "Pupil referral unit";
}

void readGlobalSettings(core::AppContext &ctx)
{
    OpenedTable t(ctx.dmSettings.taGlobalSettings);
    t->first();
    ctx.CtfVersion = fieldText(*t, "CTF_VER");
    ctx.KsAraDate = t->field("KSARA_DATE").asDate();
    ctx.KsExportDate = t->field("KSEXP_DATE").asDate();
}

void readSystemSettings(core::AppContext &ctx)
{
    OpenedTable t(ctx.dmSettings.taSystemSettings);
    t->first();
    ctx.LaModule = logicalField(*t, "HQ_VERSION");
    ctx.VornModule = logicalField(*t, "VORN");
    ctx.VornUser = logicalField(*t, "VORN_USER");
    ctx.SystemYear = ctx.EffectiveYear = trimmedText(*t, "TEST_YEAR");
    ctx.RunningAsEarlierYear = ctx.EffectiveYear != ctx.SystemYear;

    // A return deadline before 1 May of the system year is a left-over of an earlier year.
    ctx.ReturnDeadline = t->field("DEADLINE").asDate();
    ctx.ReturnDeadlineText = ukDateText(ctx.ReturnDeadline);
    // With TEST_YEAR "2024", a blank deadline or 30/04/2024 is replaced by 01/07/2024, while
    // 01/05/2024 itself is kept. Text and date are replaced together so that they stay in step.
    const dbf::Date firstOfMay = parseUkDate("01/05/" + ctx.SystemYear);
    if (ctx.ReturnDeadlineText.empty() || firstOfMay > ctx.ReturnDeadline) {
        ctx.ReturnDeadlineText = "01/07/" + ctx.SystemYear;
        ctx.ReturnDeadline = parseUkDate(ctx.ReturnDeadlineText);
    }

    const std::string number = trimmedText(*t, "LEA_NUM");
    const std::string name = fieldText(*t, "LEA");
    // LEA_NUM and LEA serve both kinds of installation; the pair that does not apply is cleared so
    // that no number from an earlier read remains.
    if (ctx.VornModule) {
        ctx.VornNumber = number;
        ctx.VornName = name;
        ctx.LaNumber.clear();
        ctx.LaName.clear();
    } else {
        ctx.LaNumber = number;
        ctx.LaName = name;
        ctx.VornNumber.clear();
        ctx.VornName.clear();
    }
    ctx.SchemeNumber = fieldText(*t, "SCHEME_NUM");
    ctx.SupportHelpLine = fieldText(*t, "HELP_LINE");
    ctx.SupportHelpTech = fieldText(*t, "HELP_TECH");
    ctx.SupportHelpOper = fieldText(*t, "HELP_OPER");
    ctx.OneUserLa = logicalField(*t, "ONEUSERLEA");
    ctx.SystemTargets1 = logicalField(*t, "TARGETS1");
    ctx.SystemTargets2 = logicalField(*t, "TARGETS2");
    ctx.ExportTargetsSetting = logicalField(*t, "EXPTARGETS");
    ctx.AutoUpdate = logicalField(*t, "AUTOUPDATE");
    ctx.SystemAutoTargets = logicalField(*t, "AUTOTARGET");
    // Has to follow the number assignment above, since the fallback is built from LaNumber: "301"
    // gives "301LLLL".
    ctx.TransferDestination = trimmedText(*t, "S2S_DEST");
    if (ctx.TransferDestination.empty())
        ctx.TransferDestination = ctx.LaNumber + "LLLL";

    ctx.SystemYearNumber = numberOf(ctx.SystemYear);
    if (ctx.SupportHelpLine.empty() && ctx.SupportHelpTech.empty() && ctx.SupportHelpOper.empty())
        ctx.SupportHelpLine = kBuiltInSupportText;
}

void readSiteSettings(core::AppContext &ctx)
{
    OpenedTable t(ctx.dmSettings.taSiteSettings);
    t->first();
    ctx.RemindedDate = t->field("REMINDED").asDate();
    ctx.RemindedText = ukDateText(ctx.RemindedDate);
    // With LaModule set these school fields are skipped and keep whatever the context held before.
    if (!ctx.LaModule) {
        ctx.SchoolNumber = trimmedText(*t, "SCHOOL_NUM");
        readSchoolType(ctx, fieldText(*t, "SCHL_TYPE"));
        ctx.MisSims = logicalField(*t, "MIS_SIMS");
        ctx.MisCtf = logicalField(*t, "MIS_CTF");
        ctx.MisNone = logicalField(*t, "MIS_NONE");
        ctx.NewUserSite = logicalField(*t, "NEW_USER");
        ctx.OtherSchoolsFilter = "SCHOOL_NUM <> " + dbf::expr::quoteLiteral(ctx.SchoolNumber);
        ctx.NcYearXUsed = logicalField(*t, "NCYRX_USED");
    }
    ctx.SiteTargets1 = logicalField(*t, "TARGETS1");
    ctx.SiteTargets2 = logicalField(*t, "TARGETS2");
    ctx.LowHistoryYear = trimmedText(*t, "LOWHISTYR");
    const std::string laExport = fieldText(*t, "LA_EXP_DIR");
    // An empty setting and the bare relative "Outbox\" both mean the Outbox folder under
    // DataDirectory; other text is taken as it stands.
    ctx.LaExportFolder = laExport.empty() || laExport == "Outbox\\" ? ctx.DataDirectory + "/Outbox" : laExport;
    ctx.ImportFolder = fieldText(*t, "IMP_DIR");
    ctx.ExportFolder = fieldText(*t, "EXP_DIR");
    ctx.YearOfFirstUse = numberOf(trimmedText(*t, "YROF1STUSE"));
    // The first flag set wins in this order, so PIVATS and BSQUARED together give "PIVATS"; with
    // none set the name is empty.
    ctx.DefinitiveSourceName = logicalField(*t, "PIVATS")       ? "PIVATS"
                               : logicalField(*t, "BSQUARED")   ? "B Squared"
                               : logicalField(*t, "BAREONLINE") ? "BAREonline"
                                                                : "";
    ctx.SiteAutoTargets1 = logicalField(*t, "AUTOTGT1");
    ctx.AutoTargets1Stamp = fieldText(*t, "ATGT1_STMP");
    ctx.SiteAutoTargets2 = logicalField(*t, "AUTOTGT2");
    ctx.AutoTargets2Stamp = fieldText(*t, "ATGT2_STMP");
    ctx.DataEntryUnlocked = logicalField(*t, "UNLOCKED");
}

void readLocalSettings(core::AppContext &ctx)
{
    OpenedTable t(ctx.dmSettings.taLocalSettings);
    t->first();
    ctx.SystemType = fieldText(*t, "SYS_TYPE");
    ctx.MainInstallation = ctx.SystemType == "MAIN";
    ctx.GuestInstallation = ctx.SystemType == "GUEST";
    ctx.LowPercentile = integerField(*t, "LOW_PCTL");
    ctx.HighPercentile = integerField(*t, "HIGH_PCTL");
    ctx.DataEntryTabPreference = fieldText(*t, "DE_TABPREF");
    ctx.OldSchemeNumber = fieldText(*t, "OLD_SCHNUM");
}

} // namespace

void ReadSettingsTables(core::AppContext &ctx, ui::UserInterface &ui)
{
    readGlobalSettings(ctx);
    readSystemSettings(ctx);
    readSiteSettings(ctx);
    readLocalSettings(ctx);

    // A feature is on only when the system and the site both allow it. The export flags need the
    // export setting as well, so they must be worked out after the two target flags.
    ctx.CurrentTargetsOn = ctx.SystemTargets1 && ctx.SiteTargets1;
    ctx.YearAheadTargetsOn = ctx.SystemTargets2 && ctx.SiteTargets2;
    ctx.ExportTargets1 = ctx.CurrentTargetsOn && ctx.ExportTargetsSetting;
    ctx.ExportTargets2 = ctx.YearAheadTargetsOn && ctx.ExportTargetsSetting;
    ctx.AutoTargets1On = ctx.SystemAutoTargets && ctx.SiteAutoTargets1;
    ctx.AutoTargets2On = ctx.SystemAutoTargets && ctx.SiteAutoTargets2;

    // An unknown number is reported, but start-up goes on and SchoolName is left as it was.
    if (!ctx.LaModule) {
        OpenedTable schools(ctx.dmLookup.taSchools);
        schools->setOrder("SCHOOL_NUM");
        if (schools->seek(dbf::Value::text(ctx.SchoolNumber)))
            ctx.SchoolName = fieldText(*schools, "NAME");
        else
            ui.inform(MessageKind::Error, "Invalid DfE Number");
    }
}

void ReadAnonymisedReturnState(core::AppContext &ctx)
{
    // The key stops after year and type, for example "2024ANON" plus six blanks, so the partial
    // seek leaves the time stamp open. CurrentYear is not set by ReadSettingsTables and must be
    // known before this call.
    OpenedTable log(ctx.dmAudit.taExportLog);
    log->setOrder("YRTYPSTAMP");
    // EXPORTTYPE is padded to its width so that "ANON" finds no longer type that begins with it.
    const std::string key = core::padRight(ctx.CurrentYear, 4) + core::padRight("ANON", 10);
    ctx.AnonExportDone = log->seek(key, dbf::SeekMode::Partial);
    ctx.AnonExportTime = ctx.AnonExportDone ? log->field("TIMESTAMP").asNumber() : 0;
}

void LoadBackupTypes(core::AppContext &ctx)
{
    // The eight lists run in parallel: a kept row adds one entry to each, so one index means the
    // same backup type throughout. Clearing them first keeps a second call from doubling the
    // entries.
    ctx.BackupTypeTags.clear();
    ctx.BackupTypeFileNames.clear();
    ctx.BackupTypeDetails.clear();
    ctx.BackupTypeLabels.clear();
    ctx.BackupTypeKinds.clear();
    ctx.BackupTypeForSchool.clear();
    ctx.BackupTypeForLa.clear();
    ctx.BackupTypeForSystem.clear();

    OpenedTable t(ctx.dmLookup.taBackupTypes);
    forEachRow(*t, [&] {
        // LA rows need LaModule without VornModule, school rows an installation without LaModule.
        // A row that fits on two counts is still added once.
        const bool keep = (logicalField(*t, "LA") && ctx.LaModule && !ctx.VornModule) ||
                          (logicalField(*t, "SCHOOL") && !ctx.LaModule) || (logicalField(*t, "VORN") && ctx.VornModule);
        if (!keep)
            return;
        ctx.BackupTypeTags.push_back(fieldText(*t, "TYPE"));
        ctx.BackupTypeFileNames.push_back(fieldText(*t, "FILENAME"));
        ctx.BackupTypeDetails.push_back(fieldText(*t, "DETAIL"));
        ctx.BackupTypeLabels.push_back(fieldText(*t, "LABEL"));
        // A kind other than the two named here, an empty one included, becomes BCK_EVIDENCE.
        const std::string kind = trimmedText(*t, "BACKUPTYPE");
        // A guest-data restore point is only ever made by the guest export, never from the table.
        ctx.BackupTypeKinds.push_back(kind == "BCK_FULL"        ? core::TTarloBackupType::BCK_FULL
                                      : kind == "BCK_PUPILDATA" ? core::TTarloBackupType::BCK_PUPILDATA
                                                                : core::TTarloBackupType::BCK_EVIDENCE);
        ctx.BackupTypeForSchool.push_back(logicalField(*t, "SCHOOL"));
        ctx.BackupTypeForLa.push_back(logicalField(*t, "LA"));
        ctx.BackupTypeForSystem.push_back(logicalField(*t, "SYSTEM"));
    });
}

} // namespace tarlo::shell
