#include "shell/login/Login.h"
#include "core/base/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"
#include "core/modules/TableAccess.h"
#include "users/UseOncePassword.h"
#include "users/UserAccounts.h"
#include "users/UserAccountsContext.h"

namespace tarlo::shell {

using users::accountBelongsHere;
using users::knownRole;
using users::kRoleSystemManager;
using users::locateUser;
using users::TemporaryPassword;
using users::useOnceMatches;
using users::UserDlg;
using users::UserDlgServices;

using ui::Button;
using ui::MessageKind;

namespace {

constexpr int kUserDlgHelp = 5410;

bool siteMarkedNew(core::AppContext &ctx) {
    core::OpenedTable site(ctx.dmSettings.taSiteSettings);
    site->first();
    return !site->eof() && core::logicalField(*site, "NEW_USER");
}

// Once its System manager has chosen a password the installation is no longer new, so an emptied
// USERS.DBF later never offers to create one.
void clearSiteNew(core::AppContext &ctx) {
    core::OpenedTable site(ctx.dmSettings.taSiteSettings);
    site->first();
    if (site->eof()) return;
    site->edit();
    core::CursorRecord(*site).set(fields::SiteSettings::NEW_USER, false);
    site->post();
    ctx.settings.NewUserSite = false;
}

}  // namespace

void LoadCurrentUser(core::AppContext &ctx, const dbf::Cursor &users) {
    ctx.user.CurrentUserName = core::trimmedText(users, "USER_NAME");
    ctx.user.SingleManagerWarned = false;
    ctx.user.CurrentUserForename = core::trimmedText(users, "FORENAME");
    ctx.user.CurrentUserSurname = core::trimmedText(users, "SURNAME");
    ctx.user.CurrentUserEmail = core::trimmedText(users, "EMAIL");
    ctx.user.CurrentUserTelephone = core::trimmedText(users, "TELEPHONE");
    ctx.user.CurrentUserId = std::atoi(core::trimmedText(users, "USER_ID").c_str());
    ctx.user.CurrentUserRole = core::trimmedText(users, "ROLE");
    ctx.user.IsSystemManager = ctx.user.CurrentUserRole == kRoleSystemManager;
    if (ctx.user.IsSystemManager) {
        if (ctx.installation.LaModule)
            ctx.user.CurrentUserRole = ctx.settings.MainInstallation ? "Administrator" : "Guest";
        else if (ctx.settings.MainInstallation)
            ctx.user.CurrentUserRole = "Administrator";
        else if (ctx.settings.GuestInstallation)
            ctx.user.CurrentUserRole = "Guest";
        else
            ctx.user.CurrentUserRole = "Teacher";
    }
    ctx.user.IsVornAdministrator = ctx.installation.VornModule && ctx.user.CurrentUserRole == "Administrator";
    if (ctx.installation.VornModule && ctx.user.CurrentUserRole == "Administrator") ctx.user.CurrentUserRole = "Guest";
}

LoginDlg::LoginDlg(core::AppContext &ctx, ui::UserInterface &ui, LoginSession &session, LoginHost &host,
                   dbf::Cursor &users, std::string_view mode)
    : ctx_(ctx), ui_(ui), session_(session), host_(host), users_(users), mode_(mode) {}

std::string LoginDlg::caption() const {
    return systemLogin() ? std::string() : "Restricted operation - confirmation of identity req'd...";
}

void LoginDlg::prepare(bool siteIsNew) {
    userName.clear();
    password.clear();
    firstActivation_ = true;
    // A System manager whose use-once password has expired unused, or a row left by a creation
    // cut short, does not end the first use: creation is offered again until one can log in.
    if (systemLogin()) noUsersYet_ = siteIsNew && !users::systemManagerCanLogIn(ctx_.installation, users_, host_.now());
}

users::UserDlgServices LoginDlg::userServices() {
    UserDlgServices s;
    s.clock = [this] { return host_.now(); };
    s.showTemporaryPassword = [this](TemporaryPassword &w) { host_.showTemporaryPassword(w); };
    s.passwordIterations = host_.passwordIterations();
    return s;
}

void LoginDlg::closeProgram() {
    ui_.inform(MessageKind::Information,
               "TARLO will now close; you will be asked to create a new System Manager account next time TARLO is "
               "started.");
    host_.terminateApplication();
    result_ = Result::Cancel;
}

void LoginDlg::offerFirstSystemManager() {
    if (!firstActivation_) return;
    firstActivation_ = false;
    if (!systemLogin() || !noUsersYet_) return;
    const std::string notUntil = "You will not be able to access your new " + ctx_.installation.SystemType +
                                 " installation of TARLO until a System Manager account has been created.\r\r";
    if (ui_.ask(MessageKind::Confirmation,
                "A System Manager user account must now be created for your new " + ctx_.installation.SystemType +
                    " installation of TARLO.\r\rDo you wish to proceed to creating a System Manager user account?",
                Button::Yes | Button::No, Button::None, helpContext()) == Button::No &&
        ui_.ask(MessageKind::Confirmation,
                notUntil + "Do you wish to proceed to creating a System Manager user account?",
                Button::Yes | Button::No, Button::None, helpContext()) == Button::No) {
        closeProgram();
        return;
    }
    createSystemManager();
}

void LoginDlg::createSystemManager() {
    for (;;) {
        UserDlg dlg(users::userAccountParts(ctx_), ui_, users_, "CreateSystemManager", userServices());
        dlg.loadValues();
        if (host_.runUserDialog(dlg)) {
            ui_.inform(MessageKind::Information,
                       "System Manager user account successfully created.\r\rPlease log in to TARLO with the "
                       "UserName and 'use-once' Password for this new System Manager account.",
                       kUserDlgHelp);
            noUsersYet_ = false;
            focus_ = "edUserName";
            return;
        }
        if (ui_.ask(MessageKind::Confirmation,
                    "You will not be able to access your new " + ctx_.installation.SystemType +
                        " installation of TARLO until a System Manager account has been created.\r\rDo you wish to "
                        "return to creating a System Manager user account?",
                    Button::Yes | Button::No, Button::None, kUserDlgHelp) != Button::Yes) {
            closeProgram();
            return;
        }
    }
}

void LoginDlg::tryCredentials() {
    userName = core::upperAscii(userName);
    if (userName.empty()) {
        focus_ = "edUserName";
        ui_.inform(MessageKind::Error, "Please enter your UserName", helpContext());
        return;
    }
    if (password.empty()) {
        focus_ = "edPassword";
        ui_.inform(MessageKind::Error, "Please enter your Password", helpContext());
        return;
    }
    if (systemLogin())
        systemLoginOk();
    else
        verifyUser();
}

// Only the logged-in user's own account, with its current password, still live and of this
// installation.
void LoginDlg::verifyUser() {
    const bool ok = userName == ctx_.user.CurrentUserName && locateUser(users_, userName) &&
                    !core::logicalField(users_, "CHANGE_PWD") && core::logicalField(users_, "LIVE") &&
                    accountBelongsHere(ctx_.installation, users_) && knownRole(core::trimmedText(users_, "ROLE")) &&
                    security::passwordMatches(password, core::trimmedText(users_, "PASSWORD"));
    if (ok) {
        result_ = Result::Ok;
        return;
    }
    const std::string head =
        "The UserName and Password you have entered do not match the details for the current session of TARLO; for "
        "security reasons, the operation you requested has been denied";
    ui_.inform(MessageKind::Error, head + (host_.capsLockOn() ? ", please note that CapsLock is on." : "."),
               helpContext());
    result_ = Result::Cancel;
}

void LoginDlg::systemLoginOk() {
    --session_.LoginAttemptsLeft;
    // Every path checks that the account is this installation's, and has a role, before anything
    // else about it.
    if (!locateUser(users_, userName) || !accountBelongsHere(ctx_.installation, users_) ||
        !knownRole(core::trimmedText(users_, "ROLE"))) {
        failure(false);
        return;
    }
    if (core::logicalField(users_, "CHANGE_PWD")) {
        if (!useOnceMatches(users_, password, host_.now())) {
            failure(true);
            return;
        }
    } else if (!security::passwordMatches(password, core::trimmedText(users_, "PASSWORD"))) {
        failure(false);
        return;
    }
    if (!core::logicalField(users_, "LIVE")) {
        ui_.inform(MessageKind::Warning,
                   "This user account has been disabled by your TARLO System Manager.\r\rIf you require access to "
                   "TARLO, please contact the System Manager for this TARLO installation to request that your "
                   "account be re-enabled.",
                   helpContext());
        result_ = Result::Cancel;
        return;
    }
    if (core::logicalField(users_, "CHANGE_PWD")) {
        changePasswordAtFirstLogin();
        return;
    }
    LoadCurrentUser(ctx_, users_);
    result_ = Result::Ok;
}

void LoginDlg::changePasswordAtFirstLogin() {
    ui_.inform(MessageKind::Information,
               "For security reasons, you must now select your own permanent password for TARLO.\r\rYour password "
               "must be at least five characters long; passwords in TARLO are case-sensitive.",
               helpContext());
    const std::uint32_t account = users_.recno();
    for (;;) {
        users_.goTo(account);
        UserDlg dlg(users::userAccountParts(ctx_), ui_, users_, "ChangePassword", userServices());
        dlg.loadValues();
        if (host_.runUserDialog(dlg)) {
            ui_.inform(MessageKind::Information,
                       "Your change of password was successful; you must use your new password next time you log in "
                       "to TARLO or verify your identity within TARLO.",
                       5430);
            users_.goTo(account);
            LoadCurrentUser(ctx_, users_);
            if (ctx_.user.IsSystemManager) clearSiteNew(ctx_);
            result_ = Result::Ok;
            return;
        }
        if (ui_.ask(MessageKind::Confirmation,
                    "You cannot continue until the temporary password provided to you by your TARLO System manager "
                    "has been replaced by a permanent password of your choosing.\r\rDo you wish to enter your new "
                    "password?",
                    Button::Yes | Button::No, Button::None, 5430) != Button::Yes) {
            result_ = Result::Cancel;
            return;
        }
    }
}

void LoginDlg::failure(bool useOnceHint) {
    if (session_.LoginAttemptsLeft < 1) {
        ui_.inform(MessageKind::Warning,
                   "Access to TARLO is not possible without a valid TARLO UserName and Password.\r\rIf you require "
                   "access to TARLO, please contact the System Manager for this installation of TARLO.",
                   helpContext());
        result_ = Result::Cancel;
        return;
    }
    const bool caps = host_.capsLockOn();
    const std::string n = std::to_string(session_.LoginAttemptsLeft);
    std::string text;
    if (useOnceHint) {
        text = std::string(caps ? "The UserName and/or Password you have entered are not valid, please note that "
                                  "CapsLock is on - you have "
                                : "The UserName and/or Password you have entered are not valid - you have ") +
               n +
               " attempts left!\r\rHint: if you are a new user or have recently requested a password reset, you will "
               "need to log in with the 'use-once' password supplied to you by your TARLO System Manager.";
    } else {
        text = std::string(caps ? "The User Name and/or Password you have entered are not valid, please note that "
                                  "CapsLock is on - you have "
                                : "The User Name and/or Password you have entered are not valid - you have ") +
               n + " attempts left!";
    }
    ui_.inform(MessageKind::Error, text, helpContext());
    // The user name stays for another try of the password.
    password.clear();
    focus_ = "edPassword";
}

bool ConfirmIdentity(core::AppContext &ctx, ui::UserInterface &ui, LoginSession &session, LoginHost &host,
                     std::string_view mode) {
    try {
        const bool siteIsNew = mode == kSystemLogin && siteMarkedNew(ctx);
        core::OpenedTable users(ctx.dmSettings.taUsers);
        LoginDlg dlg(ctx, ui, session, host, *users, mode);
        dlg.prepare(siteIsNew);
        host.runLoginDialog(dlg);
        return dlg.result() == LoginDlg::Result::Ok;
    } catch (const dbf::DbfError &) {
        ui.inform(MessageKind::Error, "Cannot open user table for validation of user credentials  - process aborted.");
        return false;
    }
}

}  // namespace tarlo::shell
