/*
 * Decides what the main window shows, asks and stores when it opens, apart from the drawing
 * itself. The free functions turn the application context into texts and yes/no answers, while
 * MainFormLogic runs the dialogues through the user interface and the callbacks in
 * ActivationServices. FormShow has to come first: it configures the menus, which works out
 * PupilDataState, and the later welcome notice depends on that state. FormActivate then runs its
 * sequence once, guarded by FirstActivationPending. The settings in the context are shared by all
 * of this and are partly updated in memory along the way.
 */
#include "shell/mainform/MainFormLogic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/AppContext.h"
#include "core/audit/ExportLog.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/lock/SystemLock.h"
#include "core/IniFile.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/os/File.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"
#include "core/analysis/AnalysisServices.h"
#include "core/lookups/ListLoaders.h"
#include "users/UserAccounts.h"
#include "users/UserAccountsContext.h"
#include "shell/mainform/MainActions.h"
#include "core/CrashReport.h"
#include "shell/startup/MainFormStartup.h"
#include "core/base/DayNumber.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"

namespace tarlo::shell {

using ui::Button;
using ui::MessageKind;

namespace {

namespace Users = fields::Users;
namespace Local = fields::LocalSettings;
namespace Y = fields::Year;

// Answers whether a walk through the table would meet at least one row: after moving to the first
// row, being at the end already means there is none. No row is read, so the cost does not grow
// with the table.
bool hasVisibleRow(core::TableComponent &table) {
    core::OpenedTable t(table);
    t->first();
    return !t->eof();
}

}  // namespace

// Builds the "almost ready" banner from the pupil data state. State 0 needs no banner; the texts
// treat 1 as data waiting to be rolled forward, 2 as no pupil records yet, and the remaining state
// as data for earlier years only.
StatusBanner systemStatusBanner(const core::AppContext &ctx, int state) {
    StatusBanner b;
    // All three conditions must hold. Working in an earlier year hides the banner, because its
    // advice concerns the system year, and it also stays hidden until the first activation has
    // finished, since the welcome notice tells the same story during that time.
    b.visible = ctx.years.EffectiveYear == ctx.years.SystemYear && state != 0 && !ctx.settings.FirstActivationPending;
    if (!b.visible) return b;
    const std::string E = ctx.years.yearText();
    const std::string P = ctx.years.yearText(-1);
    // The height goes with the number of lines separated by \r, at 25 for each: one \r makes two
    // lines and 50, two make three lines and 75. A text that gains or loses a line needs its
    // height changed too.
    const auto set = [&](std::string text, int height) {
        b.text = std::move(text);
        b.height = height;
    };
    const std::string fromMain =
        "TARLO is almost ready for use...\rAll features will be enabled once data has been imported from a MAIN "
        "installation of TARLO.";
    // The Vorn Module is tested before the LA Module, so it wins if both flags are set. These two
    // ignore the state, because their texts mention neither rolling forward nor older data.
    if (ctx.settings.MainInstallation) {
        if (ctx.installation.VornModule)
            set("TARLO is almost ready for use...\rAll features in TARLO will be enabled once records have been "
                "imported.",
                50);
        else if (ctx.installation.LaModule)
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
    } else if (ctx.installation.LaModule || state == 2) {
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

// Puts the module name in front for the two module installations and the school behind the title
// for the others. Without a school number the plain title is returned, even if a school name is
// set.
std::string applicationTitle(const core::AppContext &ctx) {
    const std::string title = "TARLO " + ctx.years.yearText();
    if (ctx.installation.VornModule) return "Vorn Module for " + title;
    if (ctx.installation.LaModule) return "LA Module for " + title;
    if (!ctx.installation.SchoolNumber.empty())
        return title + " - " + ctx.installation.SchoolName + ", DfE " + ctx.installation.SchoolNumber;
    return title;
}

// Tells whether to remind the user about submitting data. The tests run from the general to the
// particular, and the first reminder ever is exempt from the deadline and spacing rules that apply
// to later ones.
bool returnReminderDue(const core::AppContext &ctx, dbf::Date today) {
    if (!ctx.settings.MainInstallation || ctx.installation.VornModule) return false;
    // An export made on or after KsAraDate counts as this year's and silences the reminder. Both
    // sides are day numbers, so the date has to be converted before the comparison.
    if (!(ctx.settings.AnonExportTime < core::dayNumberOf(ctx.settings.KsAraDate))) return false;
    // 14 August of the system year is the last day on which the reminder can appear.
    if (!(today < dbf::Date::fromYmd(ctx.years.SystemYear, 8, 15))) return false;
    if (ctx.settings.RemindedText.empty()) return true;
    // Repeats start 21 days before the deadline and keep at least 7 days apart. With a deadline of
    // 20 July, 29 June is exactly 21 days ahead, so it qualifies if the last reminder was on 22
    // June or earlier. After the deadline the first difference turns negative and still passes, so
    // the weekly rhythm goes on until the August limit.
    return ctx.settings.ReturnDeadline.julian - today.julian <= 21 &&
           today.julian - ctx.settings.RemindedDate.julian >= 7;
}

std::string returnReminderText(const core::AppContext &ctx) {
    // The word brings its own trailing space, so the sentences below read correctly with or
    // without it. FormShowCode picks the help page for F1 by the same condition, and the two must
    // stay in step.
    const std::string W = ctx.installation.LaModule || ctx.settings.OneUserLa ? "anonymised " : "";
    return "The comparative data included with TARLO is based on the analysis of anonymised data submitted by users of "
           "TARLO.  All users of TARLO are urged to submit data for analysis, because the more data we have available "
           "for analysis, the wider the range of analyses we can offer for the benefit of all users.\r\rIn order to "
           "allow us to ensure updated comparative data is available to all users at the start of the Autumn term, "
           "anonymised data for inclusion in the Autumn analysis needs to have been submitted to Quillon Ltd by the "
           "end of the Summer term.\r\rFor help on exporting " +
           W +
           "TARLO data for transfer to Quillon Ltd, please press F1.\r\rThis message will display periodically "
           "during the second half of Summer term " +
           ctx.years.yearText() + " until an export of Summer term " + W +
           "TARLO data for transfer to Quillon Ltd has been carried out.\r\rThank you in advance for your "
           "co-operation in improving the quality of the information we can feed back to you.";
}

// A check is due on the seventh day after the last one: checked on the 1st, the 7th gives 6 and is
// too early, the 8th gives 7 and is due. A blank date counts as day 0, which makes the difference
// huge and the check due at once. With AutoUpdate off it is not due at all.
bool updateCheckDue(const core::SettingsGlobals &settings, dbf::Date lastUpdate, dbf::Date today) {
    return settings.AutoUpdate &&
           core::dayNumberOf(today) - (lastUpdate.isBlank() ? 0 : core::dayNumberOf(lastUpdate)) > 6;
}

// Works out which parts of the File menu the user loses. The two flags follow different rules: on
// a main installation outside the Vorn Module, a Vorn administrator without the "Administrator"
// role keeps the exports but loses the imports.
FileMenuTrim fileMenuTrim(const core::AppContext &ctx) {
    FileMenuTrim t;
    const bool admin = ctx.user.CurrentUserRole == "Administrator";
    t.removeExport = !(ctx.settings.MainInstallation && (admin || ctx.user.IsVornAdministrator));
    t.removeImport = ctx.installation.VornModule || !ctx.settings.MainInstallation || !admin;
    return t;
}

// 69 and 101 are the character codes of 'E' and 'e', so the key is recognised whichever case the
// toolkit reports. Shift must be up, which keeps Ctrl+Alt+Shift+E free for other uses.
bool isVerboseLoggingKey(int key, bool ctrl, bool alt, bool shift) {
    return ctrl && alt && !shift && (key == 69 || key == 101);
}

// Stores the answer to the newsletter prompt in the user's record. False means that nothing was
// chosen and the user should choose again; true means that the prompt is finished, which includes
// a missing user record and a table error, so it does not prove that anything was saved.
bool saveNewsletterChoice(core::AppContext &ctx, ui::UserInterface &ui, NewsletterChoice choice,
                          const std::string &subscribeCaption, const std::function<void()> &openSubscribePage) {
    if (choice == NewsletterChoice::None) {
        ui.inform(MessageKind::Error,
                  "Please make a selection from the list of options displayed and then click 'Continue' to proceed");
        return false;
    }
    try {
        core::OpenedTable users(ctx.dmSettings.taUsers);
        if (!users::locateUser(*users, ctx.user.CurrentUserName)) {
            ui.inform(MessageKind::Error, "Cannot locate user record for " + ctx.user.CurrentUserName);
            return true;
        }
        // The page is opened before the record is changed, and the record is then marked as
        // subscribed without waiting for the outcome. The message prepares the user for that by
        // naming the menu option for a later attempt.
        if (choice == NewsletterChoice::SubscribeNow) {
            ui.inform(MessageKind::Information,
                      "TARLO will launch your web browser to display the newsletter subscription page.\r\rTo make "
                      "sure you don't get pestered, we will presume that the process of subscribing \rwill go "
                      "without a hitch but, if you have a problem you can subscribe at \rany time via the menu "
                      "option 'Help | " +
                          subscribeCaption + "'");
            if (openSubscribePage) openSubscribePage();
        }
        const bool subscribed =
            choice == NewsletterChoice::SubscribeNow || choice == NewsletterChoice::AlreadySubscribed;
        // The row found by locateUser must be put into edit mode before its fields are set, and
        // post then writes both together.
        users->edit();
        core::CursorRecord row(*users);
        // Both flags are written each time, so a new choice replaces an old one completely. Never
        // gives not subscribed and declined; a choice that is neither a subscription nor Never
        // clears both, and offerNewsletter will then ask again.
        row.set(fields::Users::SUBSCRIBED, subscribed);
        row.set(fields::Users::DECLINED, choice == NewsletterChoice::Never);
        users->post();
        return true;
    } catch (const dbf::DbfError &) {
        // Table errors end here with a message; other exceptions pass on to the caller.
        ui.inform(MessageKind::Error, users::kCannotOpenUserTableText);
        return true;
    }
}

// Composes the welcome notice paragraph by paragraph. The installation type selects one of four
// branches, the state adds advice on reaching older data, and the first activation uses fuller
// wording than later views. Menu captions come in through captionOf, so the text quotes them as
// they currently appear in the menus.
WelcomeNotice welcomeNotice(const core::AppContext &ctx, int state,
                            const std::function<std::string(const std::string &)> &captionOf) {
    WelcomeNotice n;
    const std::string E = ctx.years.yearText();
    const std::string P = ctx.years.yearText(-1);
    const bool first = ctx.settings.FirstActivationPending;
    n.firstActivation = first;
    n.caption = "Welcome to TARLO " + E;
    n.headline = first ? "Stop - read this!!" : "TARLO " + E + " is almost ready!!";
    auto &lines = n.lines;
    // Puts an empty line before each paragraph. The opening sentence of each branch is pushed
    // directly instead, so the notice does not begin with a gap.
    const auto paragraph = [&lines](std::string text) {
        lines.emplace_back();
        lines.push_back(std::move(text));
    };
    const std::string rights =
        ctx.settings.MainInstallation
            ? "This task can only be carried out by TARLO users with either 'System Manager' or "
              "'Administrator' privileges, which you do not have."
            : "This task can only be carried out by TARLO users with the 'System Manager' privilege, "
              "which you do not have.";
    // The rights sentence only outside the first activation: then everyone is told what is missing.
    const auto rightsWhen = [&](bool lacking) {
        // Each branch passes its own test for the missing privilege, so the condition belongs to
        // the branch while the sentence is shared.
        if (lacking && !first) paragraph(rights);
    };
    const auto guidance = [&](const std::string &caption) {
        paragraph(first ? "When you click 'OK', TARLO will display the appropriate guidance note, '" + caption +
                              "' which you are strongly recommended to print and then follow carefully; should you "
                              "need to access the document again in electronic form, it is available via the menu "
                              "option 'Help | Guidance notes | " +
                              caption + "'."
                        : "For further information, please refer to the the appropriate guidance note, which you can "
                          "access in electronic form via the menu option 'Help | Guidance notes | " +
                              caption + "'.");
    };
    const std::string setYear = captionOf("acSetTarloYear");
    // This half sentence ends in a space and is completed where it is used, with the installation
    // and the two years. The one after it is complete as it stands.
    const std::string meantimeAll = "In the meantime, you can still access all of your existing TARLO data by running ";
    const std::string meantimeAny = "In the meantime, you can still access any TARLO data available for previous years "
                                    "using the menu option 'Options | " +
                                    setYear + "'.";

    // The order matters: the two module branches require a main installation, so a guest or
    // classroom copy of a module falls through to the third branch, and the last branch is left
    // with main installations of schools.
    if (ctx.settings.MainInstallation && ctx.installation.VornModule) {
        lines.push_back("In order to fully enable the Vorn Module of TARLO " + E +
                        ", pupil data for the academic year " + P + "/" + E + " must be imported  from a TARLO " + E +
                        " LA data return file using the menu option 'File | " + captionOf("acImportVorn") + "'.");
        rightsWhen(!ctx.user.IsVornAdministrator);
    } else if (ctx.settings.MainInstallation && ctx.installation.LaModule) {
        lines.push_back("In order to fully enable TARLO " + E + ", pupil data for the academic year " + P + "/" + E +
                        " must be either be imported  from a " + P + "/" + E +
                        " TARLO data return file using the menu option 'File | " + captionOf("acImpSchl") +
                        "', imported from a Comma Separated Variable (CSV) file using the menu option 'File | " +
                        captionOf("acLaModuleCSVPupilImport") +
                        "' or created manually using the menu option 'Data | Basic pupil data'.");
        rightsWhen(ctx.user.CurrentUserRole != "Administrator");
    } else if (!ctx.settings.MainInstallation) {
        lines.push_back("In order to fully enable this " +
                        std::string(ctx.settings.GuestInstallation ? "GUEST" : "CLASSROOM") +
                        " installation of TARLO " + E + ", the data exported from your MAIN installation of TARLO " +
                        E + " must be imported using the menu option 'File | " + captionOf("acImportSystem") + "'.");
        rightsWhen(!ctx.user.IsSystemManager);
        if (ctx.user.IsSystemManager) guidance(captionOf("acMultipleTarloInstalls"));
        // State 1 still has last year's pupils, so the user can run the program as the year
        // before. State 3 further down offers the older years instead, and state 2 gets neither
        // paragraph because there is no earlier data to open.
        if (!ctx.installation.LaModule && state == 1)
            paragraph(first
                          ? "If you are not ready to import data exported from your MAIN installation of TARLO " + E +
                                ", you can still access all of your existing data by running this installation of "
                                "TARLO " +
                                E + " as if it were TARLO " + P + " using the menu option 'Options | " + setYear + "'."
                          : meantimeAll + "this installation of TARLO " + E + " as if it were TARLO " + P +
                                " using the menu option 'Options | " + setYear + "'.");
        if (!ctx.installation.LaModule && state == 3)
            paragraph(first ? "If you are not ready to import data exported from your MAIN installation of TARLO " + E +
                                  ", you can still access any TARLO data available for previous years using the menu "
                                  "option 'Options | " +
                                  setYear + "'."
                            : meantimeAny);
        if (first && !ctx.installation.LaModule) n.guidanceAction = "acMultipleTarloInstalls";
    } else {
        // These states need an import of pupils, while state 1 needs a roll forward. The choice
        // changes both the task in the opening sentence and the manual alternative offered with
        // the CSV import.
        const bool noPupils = state == 2 || state == 3;
        std::string command, guide;
        // SIMS is tested before CTF, and a school with neither gets the CSV route. Command and
        // guide are set in pairs so that the menu option and the guidance note fit the same kind
        // of system.
        if (ctx.settings.MisSims) {
            command = captionOf("acSimsData");
            guide = "acInstFirstSIMSUser";
        } else if (ctx.settings.MisCtf) {
            command = captionOf("acXmlData");
            guide = "acInstFirstMISUser";
        } else {
            // The sentence below wraps the command in one pair of quotes, so a command that names
            // two menu options must close the first quote and open the second itself. For state 1
            // this yields 'File | Copy/refresh data from CSV file', or manually rolled forward
            // using the menu option 'Data | Advanced Tasks | Roll data forward for new academic
            // year', if the captions are the ones from the action table.
            command = captionOf("acCSVPupilImport") +
                      (noPupils ? "', or manually created in TARLO using the menu option 'Data | Basic pupil data"
                                : "', or manually rolled forward using the menu option 'Data | Advanced Tasks | " +
                                      captionOf("acRollForward"));
            guide = "acInstFirstNoMISUser";
        }
        const std::string task =
            noPupils ? "pupil data for the academic year " + P + "/" + E + " must be imported into TARLO"
                     : "pupil data in TARLO must be rolled forward to the academic year " + P + "/" + E;
        lines.push_back("In order to fully enable TARLO " + E + ", " + task + " using the menu option 'File | " +
                        command + "'.");
        const bool admin = ctx.user.CurrentUserRole == "Administrator";
        rightsWhen(!admin);
        if (admin) guidance(captionOf(guide));
        if (state == 1)
            paragraph(first
                          ? "If you are not ready to roll your pupil data in TARLO forward to the academic year " + P +
                                "/" + E + ", you can still access all of your existing data by running TARLO " + E +
                                " as if it were TARLO " + P + " using the menu option 'Options | " + setYear + "'."
                          : meantimeAll + "TARLO " + E + " as if it were TARLO " + P +
                                " using the menu option 'Options | " + setYear + "'.");
        if (state == 3)
            paragraph(first ? "If you are not ready to import pupil data for the academic year " + P + "/" + E +
                                  " into TARLO, you can still access any TARLO data available for previous years "
                                  "using the menu option 'Options | " +
                                  setYear + "'."
                            : meantimeAny);
        if (state == 2)
            paragraph("For further information on how to get up and running with TARLO, please refer to the document "
                      "accessible via the menu option 'Help | Guidance notes | " +
                      captionOf("acGettingStarted") + "'.");
        if (first && !ctx.installation.LaModule) n.guidanceAction = guide;
    }
    paragraph("For information on the new features in TARLO " + E + ", please see the topic 'What's new for " + E +
              "' in the TARLO " + E + " Help System.");
    return n;
}


namespace {

// Values in the subscription query are encoded, so that a name with '&' or '#' stays one value.
std::string queryValue(const std::string &text) {
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because isalnum is undefined for negative values other than
    // EOF, and because a negative byte shifted right would index before the start of the digit
    // table.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '@') {
            out += static_cast<char>(c);
        } else {
            // Each other byte becomes a percent sign and two hexadecimal digits: '&' is 0x26, its
            // upper half picks "2" and its lower half "6", giving %26. A character of several
            // bytes is encoded byte by byte.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

// Maps a web action to its page. The result is empty when no site address is configured and also
// for an unknown action, so callers have to test for that before opening a browser. The paths
// bring their own leading slash, so the site address is expected without one at its end.
std::string webPageAddress(const core::AppContext &ctx, const std::string &action) {
    const std::string site = webSiteAddress(ctx.folders);
    if (site.empty()) return {};
    if (action == "acWebsite") return site + "/";
    if (action == "acResourceCentre") return site + "/resource-centre/";
    if (action == "acSubscribe")
        return site +
               "/subscribe/?formname=" + queryValue(ctx.user.CurrentUserForename + " " + ctx.user.CurrentUserSurname) +
               "&formemail=" + queryValue(ctx.user.CurrentUserEmail) +
               "&formdfe=" + queryValue(ctx.installation.SchoolNumber);
    return {};
}


// Returns label and value pairs in display order. An empty label continues the entry above it, as
// the build line does below the product name.
std::vector<std::pair<std::string, std::string>> aboutBoxLines(const core::AppContext &ctx,
                                                               const std::string &version) {
    std::vector<std::pair<std::string, std::string>> lines;
    const std::string prefix = ctx.installation.VornModule ? "Vorn Module - "
                               : ctx.installation.LaModule ? "LA Module - "
                                                           : "";
    // The system year is used here, whereas the window title uses yearText, so the About box keeps
    // naming the installed year.
    lines.emplace_back("TARLO", ctx.years.systemYearText());
    lines.emplace_back("", prefix + "Build " + version);
    // A help line replaces both the technical and the operational contact. Without it the
    // technical line is shown even when empty, and the operational one only when it has text.
    if (!ctx.settings.SupportHelpLine.empty()) {
        std::string line = ctx.settings.SupportHelpLine;
        line.erase(0, line.find_first_not_of(" \r\n"));
        // For a text of nothing but blanks the first erase has emptied the string already;
        // find_last_not_of then returns npos, and adding 1 wraps to 0, so this erase is valid and
        // leaves it empty.
        line.erase(line.find_last_not_of(" \r\n") + 1);
        lines.emplace_back("Support:", line);
    } else {
        lines.emplace_back("Technical support:", ctx.settings.SupportHelpTech);
        if (!ctx.settings.SupportHelpOper.empty())
            lines.emplace_back("Operational support:", ctx.settings.SupportHelpOper);
    }
    lines.emplace_back("Installation type:", ctx.settings.MainInstallation    ? "Main"
                                             : ctx.settings.GuestInstallation ? "Guest"
                                                                              : "Classroom");
    lines.emplace_back("Current user:", ctx.user.CurrentUserForename + " " + ctx.user.CurrentUserSurname);
    lines.emplace_back("TARLO role:", displayedRole(ctx));
    return lines;
}

// For display only: the system manager privilege hides whatever role is stored, and the Vorn
// administrator comes next. Permission tests must use the flags and CurrentUserRole, since "System
// manager" is not a stored role that they compare with.
std::string displayedRole(const core::AppContext &ctx) {
    if (ctx.user.IsSystemManager) return "System manager";
    if (ctx.installation.VornModule && ctx.user.IsVornAdministrator) return "Administrator";
    return ctx.user.CurrentUserRole;
}

std::string userStatusText(const core::AppContext &ctx) {
    return "Logged in as " + ctx.user.CurrentUserForename + " " + ctx.user.CurrentUserSurname + " (" +
           ctx.user.CurrentUserName + "), TARLO role: " + displayedRole(ctx);
}

// Shrinks the window first and then moves it. With an available area from x 0 and 1024 wide, a
// window at 900 that is 400 wide moves to 624, the last position where it fits; one that is 1200
// wide becomes 1024 wide at 0.
WindowRect keepInside(const WindowRect &available, const WindowRect &frame) {
    WindowRect r = frame;
    r.width = std::min(r.width, available.width);
    r.height = std::min(r.height, available.height);
    // The upper limit cannot fall below the lower one, because the width was cut to the available
    // width before. std::clamp is undefined when its limits are reversed, so the order of these
    // steps must stay.
    r.x = std::clamp(r.x, available.x, available.x + available.width - r.width);
    r.y = std::clamp(r.y, available.y, available.y + available.height - r.height);
    return r;
}

MainFormLogic::MainFormLogic(core::AppContext &ctx, ui::UserInterface &ui, Today today)
    : ctx_(ctx), ui_(ui), today_(std::move(today)) {
    // The parameter has been moved from by now, so the member is the one to test. A caller may
    // pass its own clock to fix the date; otherwise the local date is used.
    if (!today_)
        today_ = [] {
            const double day = core::localDayNumberNow();
            // The day number is counted from 30 December 1899, and the cast drops the fraction:
            // 2.75 becomes 2 and gives 1 January 1900.
            return dbf::Date{dbf::Date::fromYmd(1899, 12, 30).julian + static_cast<std::int32_t>(day)};
        };
}

// The limits themselves are acceptable: 1024x768 passes and 1024x767 does not. The warning text
// below repeats these numbers and has to change with them.
bool screenTooSmall(int width, int height) { return width < 1024 || height < 768; }

std::string screenTooSmallText(const core::YearGlobals &years) {
    return years.productYearTitle() + " is designed for a minimum screen resolution of " +
           "1024x768.  Whilst TARLO may indeed run, its use with your current settings " +
           "is not supported and it will not be able to present data to you in the " +
           "manner intended.  For these reasons, we strongly recommend that you " +
           "adjust your screen properties to meet this minimum requirement.";
}

// Runs the opening steps and turns any exception into a message, so none escapes into the window's
// event handling. An empty result tells the caller that the opening failed and that there is no
// menu trim to apply; steps completed before the failure are not undone.
std::optional<FileMenuTrim> MainFormLogic::FormShow(const FirstShowEnvironment &environment) {
    std::string cause;
    try {
        return FormShowCode(environment);
    } catch (const std::exception &e) {
        // The text is copied because the exception object is gone once the handler ends, and the
        // message is shown after that.
        cause = e.what();
    } catch (...) {
        cause = "Unknown error";
    }
    ui_.inform(MessageKind::Error, MainFormStartup::startupErrorText(cause));
    return std::nullopt;
}

// Evidence clips open in the desktop's video program; without one they play in the program's own
// simple player (its thumbnails do not depend on the desktop).
const char *const kNoVideoPlayerText =
    "To make full use of the multi-media features of this application, a media player that plays video must be "
    "installed on this machine - please contact your HelpDesk for further advice.  Until a media player is "
    "installed, any movie clips and sound files you open as evidence supporting TARLO assessments will be played "
    "in TARLO's own basic player.";

// Performs the opening steps in a fixed order: menus, environment warnings, then the reminder. The
// menus come first so that PupilDataState is known before FormActivate needs it.
FileMenuTrim MainFormLogic::FormShowCode(const FirstShowEnvironment &environment) {
    const FileMenuTrim trim = fileMenuTrim(ctx_);
    ConfigureMainMenus();
    if (screenTooSmall(environment.screenWidth, environment.screenHeight))
        ui_.inform(MessageKind::Warning, screenTooSmallText(ctx_.years));
    if (!environment.videoPlayer) ui_.inform(MessageKind::Warning, kNoVideoPlayerText);
    const dbf::Date today = today_();
    // The day is stored once the reminder has been shown. Both copies matter: the table keeps the
    // spacing across restarts, while returnReminderDue reads the settings in memory. If the
    // settings table has no row, only the memory copy changes and the reminder is forgotten at the
    // end of the session.
    if (returnReminderDue(ctx_, today)) {
        ui_.inform(MessageKind::Information, returnReminderText(ctx_),
                   ctx_.installation.LaModule || ctx_.settings.OneUserLa ? 4170 : 4160);
        core::OpenedTable site(ctx_.dmSettings.taSiteSettings);
        site->first();
        if (!site->eof()) {
            site->edit();
            core::CursorRecord(*site).set(fields::SiteSettings::REMINDED, today);
            site->post();
        }
        ctx_.settings.RemindedDate = today;
        // A non-empty text is what marks a reminder as given; without it the next test would treat
        // the user as never reminded and skip the 7 day rule.
        ctx_.settings.RemindedText = core::ukDateText(today);
    }
    core::CloseAllDataModules(core::dataModuleSet(ctx_));
    return trim;
}

// Both switches are set together, one for this object and one for the crash reports.
void MainFormLogic::switchOnVerboseLogging() {
    VerboseErrorLogging = true;
    core::setVerboseCrashLogging(true);
}

// Runs the questions and notices of the first activation in turn. Services that are not supplied
// are skipped, except for the scheme conversion, where a missing service counts as not converted.
void MainFormLogic::FormActivate(const ActivationServices &services) {
    // A window is activated each time it regains the focus, so this guard keeps the sequence to a
    // single run.
    if (!ctx_.settings.FirstActivationPending) return;
    // The activation counts as done even when a step fails with an error.
    struct Finish {
        core::AppContext &ctx;
        // The flag is cleared as the function is left and not earlier, because welcomeNotice reads
        // it to pick the wording for the first activation and the banner stays hidden while it is
        // set.
        ~Finish() { ctx.settings.FirstActivationPending = false; }
    } finish{ctx_};
    // An unconverted scoring scheme ends the sequence, so no later prompt appears while the
    // program is closing.
    if (!enforceScoringScheme(services)) return;
    offerNewsletter(services);
    CheckUpdateDue(services);
    if (services.findDefaultMailClient) services.findDefaultMailClient();
    offerUnsentReturn(services);
    if (welcomeDue() && services.showWelcome) services.showWelcome();
}

// Returns true when work may go on: in the LA Module, when both scheme numbers agree after
// trimming, or when the conversion succeeds. Trimming keeps padding in a stored number from
// looking like a change of scheme.
bool MainFormLogic::enforceScoringScheme(const ActivationServices &services) {
    const auto &inst = ctx_.installation;
    if (inst.LaModule || core::trimmed(inst.SchemeNumber) == core::trimmed(ctx_.settings.OldSchemeNumber)) return true;
    if (services.convertScoringScheme && services.convertScoringScheme()) return true;
    ui_.inform(MessageKind::Warning,
               "Conversion of existing TARLO results and targets to the new scoring scheme must be completed before "
               "any other tasks can be carried out in TARLO " +
                   ctx_.years.yearText() + "." + "\r" + "\r" + "TARLO" + " will now terminate.");
    // The termination is only a request and may return, so the false result is still needed to
    // stop FormActivate.
    if (services.terminate) services.terminate();
    return false;
}

// Asks about the newsletter until the user has either subscribed or declined. A missing user
// record is reported and ends this step alone; the activation continues.
void MainFormLogic::offerNewsletter(const ActivationServices &services) {
    bool ask = false;
    {
        // The inner block limits the life of the opened table to the lookup. The prompt comes
        // after it, since saveNewsletterChoice opens the same table to write the answer.
        core::OpenedTable users(ctx_.dmSettings.taUsers);
        if (!users::locateUser(*users, ctx_.user.CurrentUserName)) {
            ui_.inform(MessageKind::Error, "Cannot locate user record for " + ctx_.user.CurrentUserName);
            return;
        }
        ask = !users->field(Users::SUBSCRIBED.name).asLogical() && !users->field(Users::DECLINED.name).asLogical();
    }
    if (ask && services.showNewsletterPrompt) services.showNewsletterPrompt();
}

// Gives two warnings and then offers the update check. The warnings stand before the test for a
// due check because they must appear whether or not one is due.
void MainFormLogic::CheckUpdateDue(const ActivationServices &services) {
    if (ctx_.user.IsSystemManager && !ctx_.settings.GuestInstallation)
        users::WarnSingleSystemManager(users::userAccountParts(ctx_), ui_, true);
    if (ctx_.settings.DataEntryUnlocked)
        ui_.inform(MessageKind::Warning,
                   "Your TARLO system has been unlocked for data entry \r\rPlease complete your corrections as soon as "
                   "possible, then run the menu option 'File | Export TARLO data for transfer to LA' to re-lock your "
                   "data");
    const dbf::Date today = today_();
    dbf::Date lastUpdate;
    {
        core::OpenedTable local(ctx_.dmSettings.taLocalSettings);
        local->first();
        // With no settings row the date keeps its default value, and the rest of the function
        // treats it like any other stored date.
        if (!local->eof()) lastUpdate = local->field(Local::LASTUPDATE.name).asDate();
        if (!updateCheckDue(ctx_.settings, lastUpdate, today)) return;
    }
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
        // The check records the day itself, and only when it ran and found no newer version: a
        // refused or failed check leaves the update due, so the prompt returns at the next start.
        if (services.checkForUpdates) services.checkForUpdates();
    } else {
        ui_.inform(MessageKind::Information,
                   "A check for updates can be run at any time via the menu option 'System | Check for "
                   "updates'\r\rIf you do not run a check for updates during this session, TARLO will prompt you "
                   "again next time TARLO is started",
                   5260);
    }
}

// Offers to submit this year's anonymised export if it was made but not sent. It keeps quiet if
// there is no such export, its file is gone, it is not later than KsAraDate, or it is already
// marked as sent.
void MainFormLogic::offerUnsentReturn(const ActivationServices &services) {
    // Only the newest of this year's anonymised returns counts: an older one was replaced by it.
    const auto row = core::NewestExport(core::auditLogParts(ctx_), ctx_.years.yearText(), core::kAnonExportType);
    if (!row || !core::loggedFileExists(*row) || !(row->timeStamp > core::dayNumberOf(ctx_.settings.KsAraDate)) ||
        row->sent)
        return;
    const std::string question = "An export of anonymised TARLO data has already been created but does not appear "
                                 "to have been submitted for analysis:\r\r" +
                                 core::loggedExportLines(ctx_.audit, *row) +
                                 "\r\rDo you wish to submit your export of anonymised TARLO data for analysis by "
                                 "e-mail now?";
    if (ui_.ask(MessageKind::Confirmation, question, Button::Yes | Button::No) == Button::Yes) {
        // The submission marks the row sent when the user confirms both e-mails; otherwise the offer comes back.
        if (services.submitAnonExport) services.submitAnonExport();
    } else
        ui_.inform(MessageKind::Information,
                   "You can submit your export of anonymised TARLO data for analysis by e-mail at any time by running "
                   "the menu option 'System | Submit anonymised TARLO data for analysis'.");
}

// The notice is for users who can act on it, and only while the current year lacks pupils. It
// relies on the state from ConfigureMainMenus, so that must have run before.
bool MainFormLogic::welcomeDue() const {
    return PupilDataState != 0 && (ctx_.user.CurrentUserRole == "Administrator" || ctx_.user.IsSystemManager);
}

WelcomeNotice MainFormLogic::welcome() const {
    return welcomeNotice(ctx_, PupilDataState, [this](const std::string &name) { return captionOf(name); });
}

// Prefers the caption set by the latest menu configuration and falls back to the one in the action
// table. A name unknown to both gives an empty string, which would leave a gap in the welcome text
// and not raise an error.
std::string MainFormLogic::captionOf(const std::string &name) const {
    const std::string set = configuration_.action(name).caption;
    if (!set.empty()) return set;
    const ActionDef *d = findAction(name);
    return d ? std::string(d->caption) : std::string();
}

// Looks for one pupil on roll with this installation's school number. A missing file means no
// pupils and is not an error, which matters for a first year without an earlier table.
bool MainFormLogic::schoolHasPupilsOnRoll(core::TableComponent &table) {
    if (!dbf::os::resolveExisting(table.filePath())) return false;
    core::OpenedTable t(table);
    bool found = false;
    // The callback cannot stop the walk, so every row is visited; the test on found merely saves
    // the field reads once a match is known.
    core::forEachRow(*t, [&] {
        if (!found && core::logicalField(*t, Y::ON_ROLL.name) &&
            core::trimmedText(*t, Y::SCHOOL_NUM.name) == ctx_.installation.SchoolNumber)
            found = true;
    });
    return found;
}

// Uses the tests of offerUnsentReturn without the one for sent, so an export that has already gone
// out can be submitted again from the menu.
bool MainFormLogic::exportSubmittable(const std::string &type) {
    const auto row = core::NewestExport(core::auditLogParts(ctx_), ctx_.years.yearText(), type);
    return row && core::loggedFileExists(*row) && row->timeStamp > core::dayNumberOf(ctx_.settings.KsAraDate);
}

// Collects a snapshot of the values that the menu rules depend on. The two flags for submittable
// exports are left at their defaults here, because they need the export log; ConfigureMainMenus
// fills them in.
MenuInputs MainFormLogic::menuInputs() const {
    MenuInputs in;
    in.MainInstallation = ctx_.settings.MainInstallation;
    in.GuestInstallation = ctx_.settings.GuestInstallation;
    in.LaModule = ctx_.installation.LaModule;
    in.VornModule = ctx_.installation.VornModule;
    in.VornUser = ctx_.installation.VornUser;
    in.OneUserLa = ctx_.settings.OneUserLa;
    in.MisSims = ctx_.settings.MisSims;
    in.MisCtf = ctx_.settings.MisCtf;
    in.MisNone = ctx_.settings.MisNone;
    in.AutoUpdate = ctx_.settings.AutoUpdate;
    in.CurrentTargetsOn = ctx_.targets.CurrentTargetsOn;
    in.YearAheadTargetsOn = ctx_.targets.YearAheadTargetsOn;
    in.AutoTargets1On = ctx_.targets.AutoTargets1On;
    in.AutoTargets2On = ctx_.targets.AutoTargets2On;
    in.RunningAsEarlierYear = ctx_.years.RunningAsEarlierYear;
    in.SystemYear = core::Year(ctx_.years.SystemYear);
    in.EffectiveYear = core::Year(ctx_.years.EffectiveYear);
    in.YearOfFirstUse = core::Year(ctx_.settings.YearOfFirstUse);
    in.CurrentUserRole = ctx_.user.CurrentUserRole;
    in.IsSystemManager = ctx_.user.IsSystemManager;
    in.IsVornAdministrator = ctx_.user.IsVornAdministrator;
    in.PupilDataState = PupilDataState;
    return in;
}

// Works out the pupil data state and derives the whole menu configuration from it. The steps build
// on each other: the state and the corrected year of first use must be in place before the inputs
// are copied. The returned reference is to a member that the next call overwrites.
const MenuConfiguration &MainFormLogic::ConfigureMainMenus() {
    auto &pd = ctx_.dmPupilData;
    const bool pupilsEmpty = !hasVisibleRow(pd.taPupils);
    // The checks narrow down step by step: an empty pupils table settles both answers, and last
    // year's table is opened only if the current one has no rows.
    const bool current = !pupilsEmpty && hasVisibleRow(pd.taMinus0);
    const bool previous = !pupilsEmpty && !current && hasVisibleRow(pd.taMinus(1));
    PupilDataState = pupilDataState(pupilsEmpty, current, previous);
    CurrentYearHasPupils = PupilDataState == 0;
    // A school that began using TARLO last year but had no pupils on roll then is still in its
    // first year: its pupil imports keep their first-import captions. Kept in memory only.
    auto &years = ctx_.years;
    const int system = years.SystemYear;
    // With system year 2007 and first use in 2006, a school without pupils on roll in last year's
    // table is moved to 2007. The condition is then false on later calls, since 2007 is not 2007 +
    // 1, so the table is not searched again.
    if (years.EffectiveYear == years.SystemYear && system == ctx_.settings.YearOfFirstUse + 1 &&
        !schoolHasPupilsOnRoll(pd.taMinus(1)))
        ctx_.settings.YearOfFirstUse = system;
    // Taken after the correction above, so the menu rules see the new year of first use.
    MenuInputs in = menuInputs();
    in.laExportSubmittable = exportSubmittable("LA");
    in.anonExportSubmittable = exportSubmittable("ANON");
    // The result is kept because captionOf reads it whenever a caption is quoted in a text.
    configuration_ = configureMenus(in);
    return configuration_;
}

}  // namespace tarlo::shell
