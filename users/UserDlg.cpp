/*
 * Holds the state and rules of the account window without any widgets; the mode string chooses
 * between creating, editing, viewing and changing a password. loadValues() reads the current row,
 * the window edits the public fields, and save() normalises them, checks them all and then writes.
 * A refusal goes through fail(), which remembers the control for the window. Creating first draws
 * a number from the counter, then appends the row and issues its use-once password. The cursor is
 * shared with the caller, so edits go to the row it stands on.
 */
#include "users/UserDlg.h"

#include "core/base/Text.h"

#include <algorithm>
#include <cctype>

#include "core/GlobalVariables.h"
#include "core/modules/TdmSettings.h"
#include "core/dbf/DbfError.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"
#include "core/modules/TableAccess.h"
#include "users/UseOncePassword.h"

namespace tarlo::users {

using core::trimmedText;
using ui::MessageKind;
namespace Users = fields::Users;

namespace {}  // namespace

UserDlg::UserDlg(UserAccountParts parts, ui::UserInterface &ui, dbf::Cursor &users, std::string mode,
                 UserDlgServices services)
    : parts_(std::move(parts)), ui_(ui), users_(users), mode_(std::move(mode)), services_(std::move(services)) {}

std::string UserDlg::caption() const {
    if (mode_ == "CreateSystemManager") return "Create a System Manager user account...";
    if (mode_ == "CreateUser") return "Create a new TARLO user account...";
    if (mode_ == "EditUser") return "Modify a TARLO user account...";
    if (mode_ == "ViewDetails") return "View details for a TARLO user account...";
    if (mode_ == "ChangePassword") return "Change your own password...";
    return "Maintain user";
}

// A result of 0 stands for no topic of its own, as in ViewDetails mode.
int UserDlg::helpContext() const {
    if (creating()) return 5410;
    if (mode_ == "EditUser") return 5420;
    if (mode_ == "ChangePassword") return 5430;
    return 0;
}

// Users cannot change their own role here. The test reads the row under the cursor, so the cursor
// must still stand on the account being edited.
bool UserDlg::roleEditable() const {
    if (mode_ == "CreateUser") return true;
    return mode_ == "EditUser" && core::trimmedText(users_, Users::USER_NAME.name) != parts_.user.CurrentUserName;
}

// In CreateUser and ChangePassword modes nothing is loaded and the fields keep the values they
// have.
void UserDlg::loadValues() {
    if (mode_ == "CreateSystemManager") role = kRoleSystemManager;
    if (mode_ == "EditUser" || mode_ == "ViewDetails") {
        userName = core::trimmedText(users_, Users::USER_NAME.name);
        surname = core::trimmedText(users_, Users::SURNAME.name);
        forename = core::trimmedText(users_, Users::FORENAME.name);
        telephone = core::trimmedText(users_, Users::TELEPHONE.name);
        extension = core::trimmedText(users_, Users::EXTENSION.name);
        email = core::trimmedText(users_, Users::EMAIL.name);
        role = core::trimmedText(users_, Users::ROLE.name);
    }
}

// The strings are object names of controls in TfmUserDlg. When the role is locked, as on the
// user's own account, editing starts at the telephone number.
std::string UserDlg::firstFocus() const {
    if (mode_ == "ChangePassword") return "edNewPassword";
    if (mode_ == "EditUser") return roleEditable() ? "cbRole" : "edTelephone";
    return "edUserName";
}

// Returns false in every case so that save() can report and leave in one statement. The control
// name is kept until a later refusal replaces it or a successful save clears it.
bool UserDlg::fail(const char *control, std::string message, int helpContext) {
    focus_ = control;
    ui_.inform(MessageKind::Error, std::move(message), helpContext);
    return false;
}

bool UserDlg::save() {
    // Case is settled before the checks, so that "smith" is searched for, and stored, as "SMITH".
    userName = core::upperAscii(userName);
    email = core::lowerAscii(email);
    const int hc = helpContext();
    // Every value is checked before anything is written, so that a refusal leaves no row behind
    // and takes no user number.
    const auto fits = [&](const char *control, std::string_view label, const std::string &value, const auto &field) {
        // The limits come from the catalogue entry of the field itself, so the check follows the
        // table definition.
        std::string refusal = tooLongText(label, value, field.characters, field.width);
        if (refusal.empty()) return true;
        fail(control, std::move(refusal), hc);
        return false;
    };
    if (creating()) {
        if (userName.empty()) return fail("edUserName", "Every TARLO user must have a UserName", hc);
        // Length is tested before the search for duplicates, because locateUser() answers false
        // for a name that is too long, which would look like a free name.
        if (!fits("edUserName", "User Name", userName, Users::USER_NAME)) return false;
        if (locateUser(users_, userName))
            return fail("edUserName", "A TARLO user account with this UserName already exists", hc);
        if (forename.empty()) return fail("edForename", "Every TARLO user must have a Forename", hc);
        if (surname.empty()) return fail("edSurname", "Every TARLO user must have a Surname", hc);
        if (!fits("edSurname", "Surname", surname, Users::SURNAME) ||
            !fits("edForename", "Forename", forename, Users::FORENAME))
            return false;
    }
    if (creating() || mode_ == "EditUser") {
        if (!fits("edTelephone", "Telephone", telephone, Users::TELEPHONE) ||
            !fits("edExtension", "Extension", extension, Users::EXTENSION) ||
            !fits("edEmail", "E-mail address", email, Users::EMAIL))
            return false;
        if (role.empty()) return fail("cbRole", "Every TARLO user must be assigned to a TARLO role", hc);
    }
    if (mode_ == "ChangePassword") {
        if (newPassword.empty())
            return fail("edNewPassword", "Please enter your new password, minimum length five characters", hc);
        // Counts characters, not bytes: "üüü" takes six bytes but is refused as three characters.
        if (characterCount(newPassword) < kMinimumPasswordLength)
            return fail("edNewPassword", "A valid password requires a minimum of five characters", hc);
        if (confirmPassword.empty()) return fail("edConfirmPassword", "Please confirm your new TARLO password", hc);
        if (confirmPassword != newPassword)
            return fail("edConfirmPassword", "The passwords you have entered do not match - please try again", hc);
    }

    // User name, surname and forename are not written in this mode, so differing values in those
    // fields are not stored.
    if (mode_ == "EditUser") {
        users_.edit();
        core::CursorRecord row(users_, Users::Table{});
        row.set(Users::TELEPHONE, telephone);
        row.set(Users::EXTENSION, extension);
        row.set(Users::EMAIL, email);
        row.set(Users::ROLE, role);
        users_.post();
    } else if (mode_ == "ChangePassword") {
        users_.edit();
        core::CursorRecord row(users_, Users::Table{});
        // Zero iterations means that passwordRecord() uses its own default.
        row.set(Users::PASSWORD, services_.passwordIterations
                                     ? security::passwordRecord(newPassword, services_.passwordIterations)
                                     : security::passwordRecord(newPassword));
        // Cleared in the same post that stores PASSWORD, since systemManagerCanLogIn() accepts a
        // chosen password only with this flag off.
        row.set(Users::CHANGE_PWD, false);
        // The use-once password has done its work.
        row.set(Users::ONCE_HASH, "");
        row.set(Users::ONCE_EXPIR, 0);
        users_.post();
    } else if (creating()) {
        int id = 0;
        // The number is used up once this succeeds. If create() then fails, it is skipped and not
        // given out again.
        if (!takeNextUserId(id)) return false;
        create(id);
    }
    // A mode that matched no branch above, such as ViewDetails, arrives here with nothing written
    // and still counts as success.
    focus_.clear();
    return true;
}

// NEXT_USER + 1 under the record lock of Counter.dbf, so two computers never issue one number.
bool UserDlg::takeNextUserId(int &id) {
    try {
        core::OpenedTable counter(parts_.settingsTables.taCounter);
        counter->first();
        try {
            counter->edit();
        } catch (const dbf::DbfError &e) {
            // A locked counter gets its own message because trying again can help. Other engine
            // errors are rethrown to the outer handler, which reports the general failure.
            if (e.code() != dbf::ErrorCode::Locked) throw;
            ui_.inform(MessageKind::Error,
                       "Cannot lock table for generation of new user ID value - please try again in a few seconds.");
            return false;
        }
        // Read after edit() has taken the lock, so another computer cannot change the value in
        // between. NEXT_USER holds the last number issued: 41 gives the new user 42, and 42 is
        // stored.
        id = static_cast<int>(counter->field(fields::Counter::NEXT_USER.name).asNumber()) + 1;
        core::CursorRecord(*counter).set(fields::Counter::NEXT_USER, id);
        counter->post();
    } catch (const dbf::DbfError &) {
        ui_.inform(MessageKind::Error, "Cannot open sequence for generation of new user ID");
        return false;
    }
    return true;
}

void UserDlg::create(int id) {
    users_.append();
    // The values were checked; should the engine still refuse one, the new row is dropped whole.
    struct DropUnposted {
        // Acts by the cursor's state: after a successful post the row is no longer in Insert state
        // and the destructor leaves it alone, while an exception before that cancels it.
        dbf::Cursor &users;
        ~DropUnposted() {
            if (users.state() == dbf::CursorState::Insert) users.cancel();
        }
    } drop{users_};
    core::CursorRecord row(users_, Users::Table{});
    row.set(Users::USER_ID, std::to_string(id));
    row.set(Users::USER_NAME, userName);
    row.set(Users::SYS_TYPE, parts_.installation.SystemType);
    row.set(Users::SCHOOL_NUM, installationNumber(parts_.installation));
    row.set(Users::FORENAME, forename);
    row.set(Users::SURNAME, surname);
    row.set(Users::TELEPHONE, telephone);
    row.set(Users::EXTENSION, extension);
    row.set(Users::EMAIL, email);
    row.set(Users::ROLE, role);
    // The row starts without a PASSWORD and with this flag set, so until the user chooses a
    // password the account depends on its use-once one.
    row.set(Users::CHANGE_PWD, true);
    row.set(Users::LIVE, true);
    users_.post();
    // MakeUseOncePassword() writes to the row under the cursor, so the new account is located by
    // name after the post.
    locateUser(users_, userName);
    useOncePassword_ = MakeUseOncePassword(users_, services_.clock());
    TemporaryPassword shown({"A new TARLO user account with the User Name", userName,
                             "has been created with a 'use-once' Password of", useOncePassword_});
    // Comes after the password's hash has been posted, so what the user is shown already works.
    if (services_.showTemporaryPassword) services_.showTemporaryPassword(shown);
}

}  // namespace tarlo::users
