/*
 * Decides whether someone may start or continue a session, by checking what they typed against the
 * users table. ConfirmIdentity opens the table and hands its cursor to LoginDlg, and the host runs
 * the dialog on top of it. In system login mode a new site is first led through creating a System
 * manager, then a good login fills the shared CurrentUser; in other modes only the user already
 * logged in can confirm. The checks read whatever row the cursor stands on, so locateUser has to
 * come first. The attempt counter lives in the session, outside the dialog.
 */
#include "shell/login/Login.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/StartupGlobals.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TdmSettings.h"
#include "core/ui/UserInterface.h"
#include "core/modules/TableAccess.h"
#include "users/UseOncePassword.h"
#include "users/UserAccounts.h"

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

namespace Site = fields::SiteSettings;
namespace Users = fields::Users;

constexpr int kUserDlgHelp = 5410;

// Only the first settings record counts. An empty table reads as not new, so no System manager
// creation is offered for it.
bool siteMarkedNew(core::TdmSettings &settingsTables) {
    core::OpenedTable site(settingsTables.taSiteSettings);
    site->first();
    return !site->eof() && core::logicalField(*site, Site::NEW_USER.name);
}

// Once its System manager has chosen a password the installation is no longer new, so an emptied
// USERS.DBF later never offers to create one.
void clearSiteNew(const LoginParts &parts) {
    core::OpenedTable site(parts.accounts.settingsTables.taSiteSettings);
    site->first();
    if (site->eof()) return;
    site->edit();
    core::CursorRecord(*site).set(fields::SiteSettings::NEW_USER, false);
    site->post();
    // The copy in memory is changed along with the table, so both agree for the rest of this run.
    parts.settings.NewUserSite = false;
}

}  // namespace

// Copies the row the cursor stands on into the shared user, so the caller must have positioned it
// on the right account. A blank identifier becomes 0, and "0012" becomes 12.
void LoadCurrentUser(const users::UserAccountParts &accounts, const dbf::Cursor &users) {
    core::CurrentUser &user = accounts.user;
    user.CurrentUserName = core::trimmedText(users, Users::USER_NAME.name);
    user.SingleManagerWarned = false;
    user.CurrentUserForename = core::trimmedText(users, Users::FORENAME.name);
    user.CurrentUserSurname = core::trimmedText(users, Users::SURNAME.name);
    user.CurrentUserEmail = core::trimmedText(users, Users::EMAIL.name);
    user.CurrentUserTelephone = core::trimmedText(users, Users::TELEPHONE.name);
    // USERS.DBF keeps the identifier as four characters.
    user.CurrentUserId = std::atoi(core::trimmedText(users, Users::USER_ID.name).c_str());
    user.CurrentUserRole = core::trimmedText(users, Users::ROLE.name);
    // Taken from the stored role before the block below replaces it; afterwards CurrentUserRole no
    // longer tells a System manager apart.
    user.IsSystemManager = user.CurrentUserRole == kRoleSystemManager;
    // A System manager works under a role chosen by the kind of installation. With LaModule the
    // outcome is Administrator or Guest and never Teacher; without it, an installation that is
    // neither main nor guest gives Teacher. Other users keep their stored role.
    if (user.IsSystemManager) {
        if (accounts.installation.LaModule)
            user.CurrentUserRole = accounts.settings.MainInstallation ? "Administrator" : "Guest";
        else if (accounts.settings.MainInstallation)
            user.CurrentUserRole = "Administrator";
        else if (accounts.settings.GuestInstallation)
            user.CurrentUserRole = "Guest";
        else
            user.CurrentUserRole = "Teacher";
    }
    // Must be worked out before the next line rewrites the role. With VornModule on, a System
    // manager of a main installation arrives here as Administrator, so the flag becomes true and
    // the role then ends as Guest.
    user.IsVornAdministrator = accounts.installation.VornModule && user.CurrentUserRole == "Administrator";
    if (accounts.installation.VornModule && user.CurrentUserRole == "Administrator") user.CurrentUserRole = "Guest";
}

LoginDlg::LoginDlg(const LoginParts &parts, ui::UserInterface &ui, LoginSession &session, LoginHost &host,
                   dbf::Cursor &users, std::string_view mode)
    : parts_(parts), ui_(ui), session_(session), host_(host), users_(users), mode_(mode) {}

std::string LoginDlg::caption() const {
    return systemLogin() ? std::string() : "Restricted operation - confirmation of identity req'd...";
}

// Has to run before the dialog is shown, as it arms the one-time offer made at first activation.
// Outside system login noUsersYet_ is left as it was, and the offer checks the mode again for
// itself.
void LoginDlg::prepare(bool siteIsNew) {
    userName.clear();
    password.clear();
    firstActivation_ = true;
    // A System manager whose use-once password has expired unused, or a row left by a creation
    // cut short, does not end the first use: creation is offered again until one can log in.
    if (systemLogin())
        noUsersYet_ = siteIsNew && !users::systemManagerCanLogIn(parts_.accounts.installation, users_, host_.now());
}

// The callbacks capture this dialog, so a UserDlg given them must not outlive it. Both callers
// keep theirs as a local inside a loop.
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
    // Cleared before any question is asked, so an activation that arrives while a message is open,
    // or after it closes, returns at once.
    firstActivation_ = false;
    if (!systemLogin() || !noUsersYet_) return;
    const std::string notUntil = "You will not be able to access your new " + parts_.accounts.installation.SystemType +
                                 " installation of TARLO until a System Manager account has been created.\r\r";
    // The second question is asked only after a No to the first. Yes to either one goes on to
    // creation; it takes No twice to close the program.
    if (ui_.ask(MessageKind::Confirmation,
                "A System Manager user account must now be created for your new " +
                    parts_.accounts.installation.SystemType +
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
    // Each round builds a fresh UserDlg, so nothing typed in an abandoned attempt carries over.
    // The loop ends with an account created or with the program closing; any answer other than Yes
    // counts as giving up.
    for (;;) {
        UserDlg dlg(parts_.accounts, ui_, users_, "CreateSystemManager", userServices());
        dlg.loadValues();
        if (host_.runUserDialog(dlg)) {
            ui_.inform(MessageKind::Information,
                       "System Manager user account successfully created.\r\rPlease log in to TARLO with the "
                       "UserName and 'use-once' Password for this new System Manager account.",
                       kUserDlgHelp);
            // The login dialog stays open with no result yet, because the new manager must still
            // log in with the use-once password.
            noUsersYet_ = false;
            focus_ = "edUserName";
            return;
        }
        if (ui_.ask(MessageKind::Confirmation,
                    "You will not be able to access your new " + parts_.accounts.installation.SystemType +
                        " installation of TARLO until a System Manager account has been created.\r\rDo you wish to "
                        "return to creating a System Manager user account?",
                    Button::Yes | Button::No, Button::None, kUserDlgHelp) != Button::Yes) {
            closeProgram();
            return;
        }
    }
}

void LoginDlg::tryCredentials() {
    // The name is put in capitals before it is compared or looked up, while the password keeps its
    // case. An empty field only moves the focus and costs no attempt, since the counter is lowered
    // in systemLoginOk.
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
    // The order matters: locateUser moves the cursor to the account, and the field reads after it
    // depend on that. An account still waiting for its password change is refused here, so a
    // use-once password cannot confirm an identity. One mismatch ends the dialog with Cancel and
    // leaves the attempt counter alone.
    const bool ok = userName == parts_.accounts.user.CurrentUserName && locateUser(users_, userName) &&
                    !core::logicalField(users_, Users::CHANGE_PWD.name) &&
                    core::logicalField(users_, Users::LIVE.name) &&
                    accountBelongsHere(parts_.accounts.installation, users_) &&
                    knownRole(core::trimmedText(users_, Users::ROLE.name)) &&
                    security::passwordMatches(password, core::trimmedText(users_, Users::PASSWORD.name));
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
    // Counted before anything is checked, so failure sees the number still left. With 1 left, a
    // wrong password brings it to 0 and the dialog closes instead of offering another try. A
    // successful login uses up an attempt too.
    --session_.LoginAttemptsLeft;
    // Every path checks that the account is this installation's, and has a role, before anything
    // else about it.
    if (!locateUser(users_, userName) || !accountBelongsHere(parts_.accounts.installation, users_) ||
        !knownRole(core::trimmedText(users_, Users::ROLE.name))) {
        failure(false);
        return;
    }
    // The flag picks which check applies: a row waiting for a change is matched as a use-once
    // password at the host's current time, other rows against the stored password. Only the first
    // kind of failure shows the hint about use-once passwords.
    if (core::logicalField(users_, Users::CHANGE_PWD.name)) {
        if (!useOnceMatches(users_, password, host_.now())) {
            failure(true);
            return;
        }
    } else if (!security::passwordMatches(password, core::trimmedText(users_, Users::PASSWORD.name))) {
        failure(false);
        return;
    }
    // Tested after the password, so only someone who gave the right one learns that the account is
    // disabled. Others get the ordinary failure message.
    if (!core::logicalField(users_, Users::LIVE.name)) {
        ui_.inform(MessageKind::Warning,
                   "This user account has been disabled by your TARLO System Manager.\r\rIf you require access to "
                   "TARLO, please contact the System Manager for this TARLO installation to request that your "
                   "account be re-enabled.",
                   helpContext());
        result_ = Result::Cancel;
        return;
    }
    // Nobody is loaded as the current user yet on this path; that waits until a permanent password
    // has been chosen.
    if (core::logicalField(users_, Users::CHANGE_PWD.name)) {
        changePasswordAtFirstLogin();
        return;
    }
    LoadCurrentUser(parts_.accounts, users_);
    result_ = Result::Ok;
}

void LoginDlg::changePasswordAtFirstLogin() {
    ui_.inform(MessageKind::Information,
               "For security reasons, you must now select your own permanent password for TARLO.\r\rYour password "
               "must be at least five characters long; passwords in TARLO are case-sensitive.",
               helpContext());
    // The dialog works on the same cursor and may move it, so the record number is kept and the
    // row is found again before each try and before the user is loaded.
    const std::uint32_t account = users_.recno();
    for (;;) {
        users_.goTo(account);
        UserDlg dlg(parts_.accounts, ui_, users_, "ChangePassword", userServices());
        dlg.loadValues();
        if (host_.runUserDialog(dlg)) {
            ui_.inform(MessageKind::Information,
                       "Your change of password was successful; you must use your new password next time you log in "
                       "to TARLO or verify your identity within TARLO.",
                       5430);
            users_.goTo(account);
            LoadCurrentUser(parts_.accounts, users_);
            // Relies on LoadCurrentUser having just set IsSystemManager. The site stops being new
            // only here, after the permanent password is stored, and not when the account is
            // created.
            if (parts_.accounts.user.IsSystemManager) clearSiteNew(parts_);
            result_ = Result::Ok;
            return;
        }
        if (ui_.ask(MessageKind::Confirmation,
                    "You cannot continue until the temporary password provided to you by your TARLO System manager "
                    "has been replaced by a permanent password of your choosing.\r\rDo you wish to enter your new "
                    "password?",
                    Button::Yes | Button::No, Button::None, 5430) != Button::Yes) {
            // Declining leaves the current user unloaded and ends the login as cancelled.
            result_ = Result::Cancel;
            return;
        }
    }
}

// Expects the counter to be lowered already. Below 1 it ends the dialog with Cancel; otherwise the
// result stays open for another try, so a count of 2 here is reported as 2 attempts left.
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

bool ConfirmIdentity(const LoginParts &parts, ui::UserInterface &ui, LoginSession &session, LoginHost &host,
                     std::string_view mode) {
    try {
        // The settings table is read, and its cursor released, before the users table is opened;
        // other modes skip that read altogether.
        const bool siteIsNew = mode == kSystemLogin && siteMarkedNew(parts.accounts.settingsTables);
        core::OpenedTable users(parts.accounts.settingsTables.taUsers);
        LoginDlg dlg(parts, ui, session, host, *users, mode);
        dlg.prepare(siteIsNew);
        // The opened users table must last until this returns, because the dialog holds a
        // reference to its cursor. Table errors raised while the dialog runs also end up in the
        // handler below and count as not confirmed.
        host.runLoginDialog(dlg);
        return dlg.result() == LoginDlg::Result::Ok;
    } catch (const dbf::DbfError &) {
        ui.inform(MessageKind::Error, "Cannot open user table for validation of user credentials  - process aborted.");
        return false;
    }
}

}  // namespace tarlo::shell
