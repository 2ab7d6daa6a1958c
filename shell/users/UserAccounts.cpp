/*
 * Maintains the user accounts: the dialog that creates, edits and shows them or changes a
 * password, and the list that opens it and disables, enables or resets accounts. Both share one
 * cursor on the users table, and most operations act on its current record, so whatever moves the
 * cursor decides which account is changed. The list passes a mode string to UserDlg, and that mode
 * selects the fields loaded, the checks made and the columns written. New and reset accounts get a
 * use-once password with CHANGE_PWD set; storing a permanent password clears both.
 */
#include "shell/users/UserAccounts.h"

#include <algorithm>
#include <cctype>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/MainFormServices.h"
#include "shell/startup/TableAccess.h"
#include "shell/startup/UseOncePassword.h"

namespace tarlo::shell {

using ui::Button;
using ui::MessageKind;
namespace Users = fields::Users;

namespace {

// Longest user name accepted, in bytes; locateUser and the check for new accounts both rely on it.
constexpr int kUserNameWidth = 20;

std::string upper(std::string s)
{
    // Going through unsigned char matters: toupper is undefined for negative values, which a plain
    // char beyond ASCII can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

dbf::Value text(std::string s) { return dbf::Value::text(std::move(s)); }

}  // namespace

std::string installationNumber(const core::AppContext &ctx)
{
    // VornModule is tested first and so wins when both flags are set. Number "301" gives "301VORN"
    // or "301LLLL", while a school uses its number without a suffix.
    if (ctx.installation.VornModule)
        return ctx.installation.VornNumber + "VORN";
    if (ctx.installation.LaModule)
        return ctx.installation.LaNumber + "LLLL";
    return ctx.installation.SchoolNumber;
}

bool accountBelongsHere(const core::AppContext &ctx, const dbf::Cursor &users)
{
    // Compares the same two values that UserDlg::create stores in a new account, so a change to
    // one must be made in the other.
    return trimmedText(users, "SCHOOL_NUM") == installationNumber(ctx) &&
           trimmedText(users, "SYS_TYPE") == ctx.installation.SystemType;
}

std::vector<std::string> roleList(const core::AppContext &ctx)
{
    // A main school installation gets all four roles in this order; a guest school installation
    // gets only "Guest" and the system manager role.
    std::vector<std::string> roles{"Guest"};
    if (!ctx.installation.VornModule && !ctx.installation.LaModule && !ctx.settings.GuestInstallation)
        roles.push_back("Teacher");
    if (ctx.settings.MainInstallation)
        roles.push_back("Administrator");
    roles.emplace_back(kRoleSystemManager);
    return roles;
}

bool useOnceMatches(const dbf::Cursor &users, std::string_view typed, double now)
{
    // Storing a permanent password or disabling the account empties ONCE_HASH, which ends the
    // use-once password here. The expiry moment itself still counts as valid, and now must be on
    // the same scale as ONCE_EXPIR.
    const std::string record = trimmedText(users, "ONCE_HASH");
    if (record.empty() || now > users.field("ONCE_EXPIR").asNumber())
        return false;
    return passwordMatches(typed, record);
}

bool locateUser(dbf::Cursor &users, std::string_view userName)
{
    // The name is passed on as given; bbOKClick converts it to upper case before it calls this. A
    // search moves the shared cursor, so callers that need their old record must return to it.
    if (userName.empty() || userName.size() > kUserNameWidth)
        return false;
    return users.locate("USER_NAME", text(std::string(userName)));
}

std::string TemporaryPassword::noteText()
{
    return "Please provide this information to the user in a secure manner to allow them to access TARLO and "
           "complete setup of their TARLO user account.";
}

std::string TemporaryPassword::securityText()
{
    return "When the user first logs in with this User Name and temporary Password they will, for security, be "
           "required to enter and confirm a new permanent password.";
}

// The context, interface and cursor are held by reference and must outlive the dialog. For
// editing, viewing and changing a password, the cursor must already stand on the account
// concerned.
UserDlg::UserDlg(core::AppContext &ctx, ui::UserInterface &ui, dbf::Cursor &users, std::string mode,
                 UserDlgServices services)
    : ctx_(ctx), ui_(ui), users_(users), mode_(std::move(mode)), services_(std::move(services))
{
}

std::string UserDlg::caption() const
{
    if (mode_ == "CreateSystemManager")
        return "Create a System Manager user account...";
    if (mode_ == "CreateUser")
        return "Create a new TARLO user account...";
    if (mode_ == "EditUser")
        return "Modify a TARLO user account...";
    if (mode_ == "ViewDetails")
        return "View details for a TARLO user account...";
    if (mode_ == "ChangePassword")
        return "Change your own password...";
    return "Maintain user";
}

int UserDlg::helpContext() const
{
    if (creating())
        return 5410;
    if (mode_ == "EditUser")
        return 5420;
    if (mode_ == "ChangePassword")
        return 5430;
    return 0;
}

bool UserDlg::roleEditable() const
{
    // Users cannot change their own role: when the selected account is that of the current user,
    // editing leaves the role fixed.
    if (mode_ == "CreateUser")
        return true;
    return mode_ == "EditUser" && trimmedText(users_, "USER_NAME") != ctx_.user.CurrentUserName;
}

void UserDlg::FormCreate()
{
    if (mode_ == "CreateSystemManager")
        role = kRoleSystemManager;
    // A password change loads nothing, since it writes only the password columns of the current
    // record.
    if (mode_ == "EditUser" || mode_ == "ViewDetails") {
        userName = trimmedText(users_, "USER_NAME");
        surname = trimmedText(users_, "SURNAME");
        forename = trimmedText(users_, "FORENAME");
        telephone = trimmedText(users_, "TELEPHONE");
        extension = trimmedText(users_, "EXTENSION");
        email = trimmedText(users_, "EMAIL");
        role = trimmedText(users_, "ROLE");
    }
}

std::string UserDlg::FormShow() const
{
    // Returns the name of the control that takes the focus first. When the role is fixed, editing
    // starts at the telephone number instead.
    if (mode_ == "ChangePassword")
        return "edNewPassword";
    if (mode_ == "EditUser")
        return roleEditable() ? "cbRole" : "edTelephone";
    return "edUserName";
}

bool UserDlg::fail(const char *control, std::string message, int helpContext)
{
    // Remembers the control to return to and gives false, so that a check can report and leave
    // bbOKClick in one statement.
    focus_ = control;
    ui_.inform(MessageKind::Error, std::move(message), helpContext);
    return false;
}

bool UserDlg::bbOKClick()
{
    // Done before the checks so that the duplicate search and the stored record use the same
    // spelling: "jsmith" is looked up and saved as "JSMITH".
    userName = upper(userName);
    email = lower(email);
    const int hc = helpContext();
    if (creating()) {
        if (userName.empty())
            return fail("edUserName", "Every TARLO user must have a UserName", hc);
        // The length needs its own test because locateUser returns false for a name of 21 bytes,
        // which would otherwise pass as a free name. Both cases give the same message.
        if (userName.size() > kUserNameWidth || locateUser(users_, userName))
            return fail("edUserName", "A TARLO user account with this UserName already exists", hc);
        if (forename.empty())
            return fail("edForename", "Every TARLO user must have a Forename", hc);
        if (surname.empty())
            return fail("edSurname", "Every TARLO user must have a Surname", hc);
    }
    // In edit mode the role was loaded by FormCreate, so this also stops an account whose stored
    // role is blank.
    if ((creating() || mode_ == "EditUser") && role.empty())
        return fail("cbRole", "Every TARLO user must be assigned to a TARLO role", hc);
    if (mode_ == "ChangePassword") {
        if (newPassword.empty())
            return fail("edNewPassword", "Please enter your new password, minimum length five characters", hc);
        if (newPassword.size() < kMinimumPasswordLength)
            return fail("edNewPassword", "A valid password requires a minimum of five characters", hc);
        if (confirmPassword.empty())
            return fail("edConfirmPassword", "Please confirm your new TARLO password", hc);
        if (confirmPassword != newPassword)
            return fail("edConfirmPassword", "The passwords you have entered do not match - please try again", hc);
    }

    if (mode_ == "EditUser") {
        users_.edit();
        // Only these four columns are saved. User name, forename and surname are loaded for the
        // dialog too, but changes to them do not reach the table.
        core::CursorRecord row(users_, Users::Table{});
        row.set(Users::TELEPHONE, telephone);
        row.set(Users::EXTENSION, extension);
        row.set(Users::EMAIL, email);
        row.set(Users::ROLE, role);
        users_.post();
    } else if (mode_ == "ChangePassword") {
        users_.edit();
        core::CursorRecord row(users_, Users::Table{});
        // An iteration count of 0 means that passwordRecord uses its own default.
        row.set(Users::PASSWORD, services_.passwordIterations ? passwordRecord(newPassword, services_.passwordIterations)
                                                              : passwordRecord(newPassword));
        row.set(Users::CHANGE_PWD, false);
        // The use-once password has done its work.
        row.set(Users::ONCE_HASH, "");
        row.set(Users::ONCE_EXPIR, 0);
        users_.post();
    } else if (creating()) {
        // The number is drawn before the record is appended, so a counter failure leaves no
        // half-made account. Should creation fail later, the number stays used and a gap remains.
        int id = 0;
        if (!takeNextUserId(id))
            return false;
        create(id);
    }
    // Reached after a successful save, and directly in "ViewDetails" mode, which has no branch
    // above and writes nothing.
    focus_.clear();
    return true;
}

// NEXT_USER + 1 under the record lock of Counter.dbf, so two computers never issue one number.
bool UserDlg::takeNextUserId(int &id)
{
    try {
        OpenedTable counter(ctx_.dmSettings.taCounter);
        counter->first();
        try {
            counter->edit();
        } catch (const dbf::DbfError &e) {
            // Only a lock held elsewhere gets the advice to try again. Other table errors are
            // passed to the outer handler, which gives the general message.
            if (e.code() != dbf::ErrorCode::Locked)
                throw;
            ui_.inform(MessageKind::Error,
                       "Cannot lock table for generation of new user ID value - please try again in a few seconds.");
            return false;
        }
        // NEXT_USER holds the last number issued: with 41 stored, the new user gets 42 and 42 is
        // written back. Reading it after edit() keeps the value current under the lock.
        id = static_cast<int>(counter->field(fields::Counter::NEXT_USER.name).asNumber()) + 1;
        core::CursorRecord(*counter).set(fields::Counter::NEXT_USER, id);
        counter->post();
    } catch (const dbf::DbfError &) {
        ui_.inform(MessageKind::Error, "Cannot open sequence for generation of new user ID");
        return false;
    }
    return true;
}

void UserDlg::create(int id)
{
    users_.append();
    core::CursorRecord row(users_, Users::Table{});
    row.set(Users::USER_ID, std::to_string(id));
    row.set(Users::USER_NAME, userName);
    row.set(Users::SYS_TYPE, ctx_.installation.SystemType);
    row.set(Users::SCHOOL_NUM, installationNumber(ctx_));
    row.set(Users::FORENAME, forename);
    row.set(Users::SURNAME, surname);
    row.set(Users::TELEPHONE, telephone);
    row.set(Users::EXTENSION, extension);
    row.set(Users::EMAIL, email);
    row.set(Users::ROLE, role);
    row.set(Users::CHANGE_PWD, true);
    row.set(Users::LIVE, true);
    users_.post();
    // MakeUseOncePassword is given the cursor and no name, so the cursor is placed on the new
    // account by its unique name first.
    locateUser(users_, userName);
    useOncePassword_ = MakeUseOncePassword(users_, services_.clock());
    TemporaryPassword shown({"A new TARLO user account with the User Name", userName,
                             "has been created with a 'use-once' Password of", useOncePassword_});
    // The callback is optional; without it the account is still created and the password remains
    // in useOncePassword_.
    if (services_.showTemporaryPassword)
        services_.showTemporaryPassword(shown);
}

void ResetUserPassword(core::AppContext &, dbf::Cursor &users, const UserDlgServices &services)
{
    // Works on the current record and must be called with no edit open, since CHANGE_PWD is set in
    // an edit and post of its own afterwards.
    const std::string password = MakeUseOncePassword(users, services.clock());
    users.edit();
    core::CursorRecord(users, Users::Table{}).set(Users::CHANGE_PWD, true);
    users.post();
    TemporaryPassword shown({"A 'use-once' Password of", password, "has been created for User Name",
                             trimmedText(users, "USER_NAME")});
    if (services.showTemporaryPassword)
        services.showTemporaryPassword(shown);
}

UserList::UserList(core::AppContext &ctx, ui::UserInterface &ui, dbf::Cursor &users, UserDlgServices services,
                   RunUserDialog runUserDialog)
    : ctx_(ctx), ui_(ui), users_(users), services_(std::move(services)), runUserDialog_(std::move(runUserDialog))
{
}

// With no record selected this is false, so the menu caption then reads "Enable".
bool UserList::selectedLive() const { return !users_.eof() && logicalField(users_, "LIVE"); }

std::string UserList::deleteMenuCaption() const
{
    return selectedLive() ? "Disable the selected TARLO user account" : "Enable the selected TARLO user account";
}

bool UserList::ownAccount() const { return trimmedText(users_, "USER_NAME") == ctx_.user.CurrentUserName; }

std::string UserList::fullName() const { return trimmedText(users_, "FORENAME") + " " + trimmedText(users_, "SURNAME"); }

bool UserList::runDialog(const char *mode)
{
    // The dialog's searches can move the shared cursor, so the selected record is remembered and
    // restored. After a creation it is not restored, which leaves the cursor on the new account.
    // Without a runUserDialog_ callback the result is false.
    const std::uint32_t at = users_.recno();
    UserDlg dlg(ctx_, ui_, users_, mode, services_);
    dlg.FormCreate();
    const bool ok = runUserDialog_ && runUserDialog_(dlg);
    if (at && !dlg.creating())
        users_.goTo(at);
    return ok;
}

void UserList::sbAddClick()
{
    runDialog("CreateUser");
    // Runs even when the dialog was cancelled, as its result is not looked at here.
    WarnSingleSystemManager(ctx_, ui_, false);
}

void UserList::sbEditClick()
{
    if (!editEnabled())
        return;
    if (runDialog("EditUser"))
        ui_.inform(MessageKind::Information,
                   "The changes you have made to this user account will be reflected when the user next logs in to "
                   "TARLO.",
                   5410);
    // Editing can take the system manager role away from an account, so the check follows each
    // dialog run, whether saved or not.
    WarnSingleSystemManager(ctx_, ui_, false);
}

void UserList::sbDetailsClick() { runDialog("ViewDetails"); }

void UserList::sbDeleteClick()
{
    if (users_.eof())
        return;
    // One command serves both directions: a live account is disabled and any other is enabled,
    // matching deleteMenuCaption.
    if (selectedLive()) {
        // Refusing one's own account keeps the person at work from removing the last system
        // manager.
        if (ownAccount()) {
            ui_.inform(MessageKind::Warning,
                       "You cannot disable your own TARLO System manager user account.\r\rIf you wish to be removed as "
                       "a user of TARLO, this must be done by another TARLO System manager to ensure that, at all "
                       "times, there is at least one System manager for this installation of TARLO.");
            return;
        }
        if (ui_.ask(MessageKind::Confirmation, "Are you sure you wish to disable " + fullName() + " as a user of TARLO?",
                    Button::Yes | Button::No) != Button::Yes)
            return;
        users_.edit();
        core::CursorRecord row(users_, Users::Table{});
        // The account is kept and only marked as not live, so it can be enabled again later.
        row.set(Users::LIVE, false);
        row.set(Users::CHANGE_PWD, false);
        // A disabled account keeps no use-once password that could still work.
        row.set(Users::ONCE_HASH, "");
        row.set(Users::ONCE_EXPIR, 0);
        users_.post();
        ui_.inform(MessageKind::Information, fullName() +
                                                 " has now been disabled as a user of TARLO and will no longer be able "
                                                 "to log in to TARLO.");
    } else {
        if (ui_.ask(MessageKind::Confirmation,
                    "Are you sure you wish to re-enable " + fullName() + " as a user of TARLO?",
                    Button::Yes | Button::No) != Button::Yes)
            return;
        // This edit must be posted before ResetUserPassword, which does its own editing of the
        // same record. The account thus returns with a fresh use-once password.
        users_.edit();
        core::CursorRecord row(users_, Users::Table{});
        row.set(Users::LIVE, true);
        row.set(Users::CHANGE_PWD, true);
        users_.post();
        ResetUserPassword(ctx_, users_, services_);
    }
    WarnSingleSystemManager(ctx_, ui_, false);
}

void UserList::sbResetPasswordClick()
{
    if (!resetEnabled())
        return;
    // One's own password goes through the "ChangePassword" mode of the dialog, which asks for the
    // new one twice.
    if (ownAccount()) {
        ui_.inform(MessageKind::Warning,
                   "This menu option is intended for the creation 'use-once' passwords by a TARLO System Manager for "
                   "users who have forgotten their own password.\r\rIf you wish to change your own Password, please "
                   "use the menu option 'Admin | Change your own password'.");
        return;
    }
    ResetUserPassword(ctx_, users_, services_);
}

}  // namespace tarlo::shell
