#include "shell/mainform/MainFormLogic.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/AppContext.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/lock/SystemLock.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/DayClock.h"
#include "shell/startup/TableAccess.h"

namespace tarlo::shell {

using ui::Button;
using ui::MessageKind;

namespace {

int yearNumber(const std::string &text) { return std::atoi(text.c_str()); }

// Day numbers as the tables store time stamps: days since 30/12/1899.
double dayNumber(dbf::Date d) { return d.julian - dbf::Date::fromYmd(1899, 12, 30).julian; }

bool hasVisibleRow(core::TableComponent &table)
{
    OpenedTable t(table);
    t->first();
    return !t->eof();
}

}  // namespace

StatusBanner systemStatusBanner(const core::AppContext &ctx, int state)
{
    StatusBanner b;
    b.visible = ctx.EffectiveYear == ctx.SystemYear && state != 0 && !ctx.FirstActivationPending;
    if (!b.visible)
        return b;
    const std::string &E = ctx.EffectiveYear;
    const std::string P = std::to_string(yearNumber(E) - 1);
    const auto set = [&](std::string text, int height) {
        b.text = std::move(text);
        b.height = height;
    };
    const std::string fromMain =
        "TARLO is almost ready for use...\rAll features will be enabled once data has been imported from a MAIN "
        "installation of TARLO.";
    if (ctx.MainInstallation) {
        if (ctx.VornModule)
            set("TARLO is almost ready for use...\rAll features in TARLO will be enabled once records have been "
                "imported.",
                50);
        else if (ctx.LaModule)
            set("TARLO is almost ready for use...\rAll features in TARLO will be enabled once records have been "
                "created or imported.",
                50);
        else if (state == 1)
            set("Tarlo " + E + " is almost ready for use...\rFeatures for the " + P + "/" + E +
                    " academic year will be enabled once your TARLO data has been rolled forward.\rIn the meantime, "
                    "you can still access all of your existing TARLO data.",
                75);
        else if (state == 2)
            set("TARLO is almost ready for use...\rAll features in TARLO will be enabled once records have been "
                "created in TARLO for your pupils.",
                50);
        else
            set("Tarlo " + E + " is almost ready for use...\rFeatures for the " + P + "/" + E +
                    " academic year will be enabled once records have been created in TARLO for your current "
                    "pupils.\rIn the meantime, you can still access any TARLO data available for previous years.",
                75);
    } else if (ctx.LaModule || state == 2) {
        set(fromMain, 50);
    } else {
        set("Tarlo " + E +
                " is almost ready for use...\rAll features will be enabled once data has been imported from a MAIN "
                "installation of TARLO.\r" +
                (state == 1 ? "In the meantime, you can still access all of your existing TARLO data."
                            : "In the meantime, you can still access any TARLO data available for previous years."),
            75);
    }
    return b;
}

std::string applicationTitle(const core::AppContext &ctx)
{
    const std::string title = "TARLO " + ctx.EffectiveYear;
    if (ctx.VornModule)
        return "Vorn Module for " + title;
    if (ctx.LaModule)
        return "LA Module for " + title;
    if (!ctx.SchoolNumber.empty())
        return title + " - " + ctx.SchoolName + ", DfE " + ctx.SchoolNumber;
    return title;
}

bool returnReminderDue(const core::AppContext &ctx, dbf::Date today)
{
    if (!ctx.MainInstallation || ctx.VornModule)
        return false;
    if (!(ctx.AnonExportTime < dayNumber(ctx.KsAraDate)))
        return false;
    if (!(today < dbf::Date::fromYmd(yearNumber(ctx.SystemYear), 8, 15)))
        return false;
    if (ctx.RemindedText.empty())
        return true;
    return ctx.ReturnDeadline.julian - today.julian <= 21 && today.julian - ctx.RemindedDate.julian >= 7;
}

std::string returnReminderText(const core::AppContext &ctx)
{
    const std::string W = ctx.LaModule || ctx.OneUserLa ? "anonymised " : "";
    return "The comparative data included with TARLO is based on the analysis of anonymised data submitted by users of "
           "TARLO.  All users of TARLO are urged to submit data for analysis, because the more data we have available "
           "for analysis, the wider the range of analyses we can offer for the benefit of all users.\r\rIn order to "
           "allow us to ensure updated comparative data is available to all users at the start of the Autumn term, "
           "anonymised data for inclusion in the Autumn analysis needs to have been submitted to Quillon Ltd by the "
           "end of the Summer term.\r\rFor help on exporting " +
           W + "TARLO data for transfer to Quillon Ltd, please press F1.\r\rThis message will display periodically "
               "during the second half of Summer term " +
           ctx.EffectiveYear + " until an export of Summer term " + W +
           "TARLO data for transfer to Quillon Ltd has been carried out.\r\rThank you in advance for your "
           "co-operation in improving the quality of the information we can feed back to you.";
}

bool updateCheckDue(const core::AppContext &ctx, dbf::Date lastUpdate, dbf::Date today)
{
    return ctx.AutoUpdate && dayNumber(today) - (lastUpdate.isBlank() ? 0 : dayNumber(lastUpdate)) > 6;
}

FileMenuTrim fileMenuTrim(const core::AppContext &ctx)
{
    FileMenuTrim t;
    const bool admin = ctx.CurrentUserRole == "Administrator";
    t.removeExport = !(ctx.MainInstallation && (admin || ctx.IsVornAdministrator));
    t.removeImport = ctx.VornModule || !ctx.MainInstallation || !admin;
    return t;
}

bool ConfirmExclusiveUse(ui::UserInterface &ui)
{
    return ui.ask(MessageKind::Confirmation,
                  "This operation requires exclusive use of TARLO and will not be able to be completed if there are "
                  "other users currently running TARLO; if you proceed with this operation and TARLO detects other "
                  "current users, a warning will be given.\r\rAre you sure you wish to proceed with this operation "
                  "and that there are no other users currently running TARLO?",
                  Button::Yes | Button::No) != Button::No;
}

ExclusiveFrameServices standardFrameServices(core::AppContext &ctx, ui::UserInterface &ui)
{
    ExclusiveFrameServices s;
    s.lock = [&ctx, &ui](core::TDataAreas areas, const std::string &reason) {
        return core::LockForExclusiveUse(ctx, ui, areas, reason);
    };
    s.checkIntegrity = [&ctx, &ui](core::TDataAreas areas, const std::string &caption, std::string &report) {
        return core::CheckDataIntegrity(ctx, ui, areas, caption, report);
    };
    s.unlock = [&ctx, &ui] { core::TarloUnlockExclusive(ctx, ui); };
    s.closeAll = [&ctx] { core::CloseAllDataModules(ctx); };
    return s;
}

bool runExclusiveFrame(core::AppContext &ctx, ui::UserInterface &ui, const ExclusiveAction &action,
                       const std::function<void()> &body, const ExclusiveFrameServices &services)
{
    if (!ConfirmExclusiveUse(ui))
        return false;
    // Whatever happens below, the action leaves nothing locked, open or declared.
    struct CleanUp {
        core::AppContext &ctx;
        const ExclusiveFrameServices &s;
        ~CleanUp()
        {
            ctx.CurrentAuditMethod = core::AUD_Undefined;
            s.closeAll();
            s.unlock();
        }
    } cleanUp{ctx, services};
    if (!services.lock(action.areas, action.reason))
        return false;
    if (action.checkIntegrity) {
        std::string report;
        if (!services.checkIntegrity(action.areas, action.integrityCaption, report)) {
            ui.inform(MessageKind::Error, report);
            return false;
        }
    }
    if (!action.auditMethod.empty()) {
        const auto &list = ctx.AuditMethodList;
        const auto it = std::find(list.begin(), list.end(), action.auditMethod);
        ctx.CurrentAuditMethod = it == list.end() ? core::AUD_Undefined : static_cast<int>(it - list.begin());
    }
    body();
    return true;
}

std::vector<std::pair<std::string, std::string>> aboutBoxLines(const core::AppContext &ctx, const std::string &version)
{
    std::vector<std::pair<std::string, std::string>> lines;
    const std::string prefix = ctx.VornModule ? "Vorn Module - " : ctx.LaModule ? "LA Module - " : "";
    lines.emplace_back("TARLO", ctx.SystemYear);
    lines.emplace_back("", prefix + "Build " + version);
    if (!ctx.SupportHelpLine.empty()) {
        std::string line = ctx.SupportHelpLine;
        line.erase(0, line.find_first_not_of(" \r\n"));
        line.erase(line.find_last_not_of(" \r\n") + 1);
        lines.emplace_back("Support:", line);
    } else {
        lines.emplace_back("Technical support:", ctx.SupportHelpTech);
        if (!ctx.SupportHelpOper.empty())
            lines.emplace_back("Operational support:", ctx.SupportHelpOper);
    }
    lines.emplace_back("Installation type:",
                       ctx.MainInstallation ? "Main" : ctx.GuestInstallation ? "Guest" : "Classroom");
    lines.emplace_back("Current user:", ctx.CurrentUserForename + " " + ctx.CurrentUserSurname);
    lines.emplace_back("TARLO role:", ctx.IsSystemManager                               ? "System manager"
                                      : ctx.VornModule && ctx.IsVornAdministrator ? "Administrator"
                                                                                  : ctx.CurrentUserRole);
    return lines;
}

MainFormLogic::MainFormLogic(core::AppContext &ctx, ui::UserInterface &ui, Today today)
    : ctx_(ctx), ui_(ui), today_(std::move(today))
{
    if (!today_)
        today_ = [] {
            const double day = localDayNumberNow();
            return dbf::Date{dbf::Date::fromYmd(1899, 12, 30).julian + static_cast<std::int32_t>(day)};
        };
}

FileMenuTrim MainFormLogic::FormShowCode()
{
    const FileMenuTrim trim = fileMenuTrim(ctx_);
    ConfigureMainMenus();
    const dbf::Date today = today_();
    if (returnReminderDue(ctx_, today)) {
        ui_.inform(MessageKind::Information, returnReminderText(ctx_), ctx_.LaModule || ctx_.OneUserLa ? 4170 : 4160);
        OpenedTable site(ctx_.dmSettings.taSiteSettings);
        site->first();
        if (!site->eof()) {
            site->edit();
            site->setField("REMINDED", dbf::Value::date(today));
            site->post();
        }
        ctx_.RemindedDate = today;
        ctx_.RemindedText = ukDateText(today);
    }
    core::CloseAllDataModules(ctx_);
    return trim;
}

void MainFormLogic::FormActivate(const std::function<void()> &checkForUpdates)
{
    if (!ctx_.FirstActivationPending)
        return;
    struct Finish {
        core::AppContext &ctx;
        ~Finish() { ctx.FirstActivationPending = false; }
    } finish{ctx_};
    if (ctx_.DataEntryUnlocked)
        ui_.inform(MessageKind::Warning,
                   "Your TARLO system has been unlocked for data entry \r\rPlease complete your corrections as soon as "
                   "possible, then run the menu option 'File | Export TARLO data for transfer to LA' to re-lock your "
                   "data");
    dbf::Date lastUpdate;
    {
        OpenedTable local(ctx_.dmSettings.taLocalSettings);
        local->first();
        if (!local->eof())
            lastUpdate = local->field("LASTUPDATE").asDate();
    }
    if (updateCheckDue(ctx_, lastUpdate, today_())) {
        if (lastUpdate.isBlank())
            ui_.inform(MessageKind::Information,
                       "In order to keep your TARLO software up to date and to ensure you have access to the latest "
                       "enhancements and any bug fixes, TARLO includes features to allow you to check whether you are "
                       "running the latest version and to download and install updates as required.\r\rThe nature of "
                       "fire-walls and network security in schools means we are unable to run these checks silently "
                       "in the background and we apologise that the periodic prompts to check for updates are "
                       "therefore more intrusive than we would wish.\r\rAs no check for updates has ever been run for "
                       "this installation, we recommend that you accept the option to check for updates from the "
                       "following dialog.",
                       5260);
        if (ui_.ask(MessageKind::Confirmation,
                    "TARLO has detected that a check for updates is due.\r\rDo you wish to check for updates now?",
                    Button::Yes | Button::No, Button::None, 5260) == Button::Yes) {
            if (checkForUpdates)
                checkForUpdates();
        } else {
            ui_.inform(MessageKind::Information,
                       "A check for updates can be run at any time via the menu option 'System | Check for "
                       "updates'\r\rIf you do not run a check for updates during this session, TARLO will prompt you "
                       "again next time TARLO is started",
                       5260);
        }
    }
}

bool MainFormLogic::exportSubmittable(const std::string &type)
{
    OpenedTable log(ctx_.dmAudit.taExportLog);
    bool found = false;
    forEachRow(*log, [&] {
        if (found || trimmedText(*log, "YEAR") != ctx_.CurrentYear || trimmedText(*log, "EXPORTTYPE") != type)
            return;
        const std::string file = trimmedText(*log, "FILENAME");
        std::error_code ec;
        found = !file.empty() && std::filesystem::exists(file, ec) &&
                log->field("TIMESTAMP").asNumber() > dayNumber(ctx_.KsAraDate);
    });
    return found;
}

MenuInputs MainFormLogic::menuInputs() const
{
    MenuInputs in;
    in.MainInstallation = ctx_.MainInstallation;
    in.GuestInstallation = ctx_.GuestInstallation;
    in.LaModule = ctx_.LaModule;
    in.VornModule = ctx_.VornModule;
    in.VornUser = ctx_.VornUser;
    in.OneUserLa = ctx_.OneUserLa;
    in.MisSims = ctx_.MisSims;
    in.MisCtf = ctx_.MisCtf;
    in.MisNone = ctx_.MisNone;
    in.AutoUpdate = ctx_.AutoUpdate;
    in.CurrentTargetsOn = ctx_.CurrentTargetsOn;
    in.YearAheadTargetsOn = ctx_.YearAheadTargetsOn;
    in.AutoTargets1On = ctx_.AutoTargets1On;
    in.AutoTargets2On = ctx_.AutoTargets2On;
    in.RunningAsEarlierYear = ctx_.RunningAsEarlierYear;
    in.SystemYear = yearNumber(ctx_.SystemYear);
    in.EffectiveYear = yearNumber(ctx_.EffectiveYear);
    in.YearOfFirstUse = ctx_.YearOfFirstUse;
    in.CurrentYear = ctx_.CurrentYear;
    in.PreviousYear = ctx_.PreviousYear;
    in.CurrentUserRole = ctx_.CurrentUserRole;
    in.IsSystemManager = ctx_.IsSystemManager;
    in.IsVornAdministrator = ctx_.IsVornAdministrator;
    in.PupilDataState = PupilDataState;
    return in;
}

const MenuConfiguration &MainFormLogic::ConfigureMainMenus()
{
    auto &pd = ctx_.dmPupilData;
    const bool pupilsEmpty = !hasVisibleRow(pd.taPupils);
    const bool current = !pupilsEmpty && hasVisibleRow(pd.taMinus0);
    const bool previous = !pupilsEmpty && !current && hasVisibleRow(pd.taMinus(1));
    PupilDataState = pupilDataState(pupilsEmpty, current, previous);
    CurrentYearHasPupils = PupilDataState == 0;
    MenuInputs in = menuInputs();
    in.laExportSubmittable = exportSubmittable("LA");
    in.anonExportSubmittable = exportSubmittable("ANON");
    configuration_ = configureMenus(in);
    return configuration_;
}

}  // namespace tarlo::shell
