/*
 * Runs the buttons of the user accounts list against one shared cursor: the row it stands on is
 * the account that the actions for an existing user read and change. Adding, editing and viewing
 * go through runDialog, which builds a UserDlg on that cursor and hands it to the supplied
 * callback. Enabling and resetting end in ResetUserPassword, which makes and shows a use-once
 * password. Adding, editing and a completed enable or disable finish with WarnSingleSystemManager.
 */
#include "users/UserList.h"

#include "users/UserAccounts.h"

#include "core/GlobalVariables.h"
#include "core/dbf/DbfError.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"
#include "core/modules/TableAccess.h"
#include "users/UseOncePassword.h"

namespace tarlo::users {

using core::logicalField;
using core::trimmedText;
using ui::Button;
using ui::MessageKind;
namespace Users = fields::Users;

// Opens and posts an edit of its own, so a caller with changes to the same row posts them first,
// as toggleLive does.
void ResetUserPassword(dbf::Cursor &users, const UserDlgServices &services) {
    const std::string password = MakeUseOncePassword(users, services.clock());
    users.edit();
    core::CursorRecord(users, Users::Table{}).set(Users::CHANGE_PWD, true);
    users.post();
    TemporaryPassword shown({"A 'use-once' Password of", password, "has been created for User Name",
                             core::trimmedText(users, Users::USER_NAME.name)});
    // An empty callback only skips the window; by now the password has been made and CHANGE_PWD
    // posted.
    if (services.showTemporaryPassword) services.showTemporaryPassword(shown);
}

// `ui` and `users` are kept as references and must outlive the list.
UserList::UserList(UserAccountParts parts, ui::UserInterface &ui, dbf::Cursor &users, UserDlgServices services,
                   RunUserDialog runUserDialog)
    : parts_(std::move(parts)), ui_(ui), users_(users), services_(std::move(services)),
      runUserDialog_(std::move(runUserDialog)) {}

// False at the end of the table too, which turns edit and reset off but gives the delete button
// its enabling caption; toggleLive therefore tests eof itself.
bool UserList::selectedLive() const { return !users_.eof() && core::logicalField(users_, Users::LIVE.name); }

std::string UserList::deleteMenuCaption() const {
    return selectedLive() ? "Disable the selected TARLO user account" : "Enable the selected TARLO user account";
}

// Reads the row without an eof test, so callers first make sure there is one: toggleLive by eof,
// resetPassword through resetEnabled.
bool UserList::ownAccount() const {
    return core::trimmedText(users_, Users::USER_NAME.name) == parts_.user.CurrentUserName;
}

std::string UserList::fullName() const {
    return core::trimmedText(users_, Users::FORENAME.name) + " " + core::trimmedText(users_, Users::SURNAME.name);
}

bool UserList::runDialog(const char *mode) {
    const std::uint32_t at = users_.recno();
    UserDlg dlg(parts_, ui_, users_, mode, services_);
    dlg.FormCreate();
    // Without a callback no window opens and the result is false, as after a cancel.
    const bool ok = runUserDialog_ && runUserDialog_(dlg);
    // Editing and viewing return to the account that was selected; after CreateUser the cursor
    // stays where the dialog left it.
    if (at && !dlg.creating()) users_.goTo(at);
    return ok;
}

void UserList::addUser() {
    runDialog("CreateUser");
    WarnSingleSystemManager(parts_, ui_, false);
}

void UserList::editUser() {
    if (!editEnabled()) return;
    // The notice needs a dialog closed with OK, whereas the check below also runs after a cancel.
    if (runDialog("EditUser"))
        ui_.inform(MessageKind::Information,
                   "The changes you have made to this user account will be reflected when the user next logs in to "
                   "TARLO.",
                   5410);
    WarnSingleSystemManager(parts_, ui_, false);
}

void UserList::viewDetails() { runDialog("ViewDetails"); }

void UserList::toggleLive() {
    if (users_.eof()) return;
    if (selectedLive()) {
        if (ownAccount()) {
            ui_.inform(MessageKind::Warning,
                       "You cannot disable your own TARLO System manager user account.\r\rIf you wish to be removed as "
                       "a user of TARLO, this must be done by another TARLO System manager to ensure that, at all "
                       "times, there is at least one System manager for this installation of TARLO.");
            return;
        }
        // Any answer but Yes leaves the row untouched and skips the check at the end.
        if (ui_.ask(MessageKind::Confirmation,
                    "Are you sure you wish to disable " + fullName() + " as a user of TARLO?",
                    Button::Yes | Button::No) != Button::Yes)
            return;
        users_.edit();
        core::CursorRecord row(users_, Users::Table{});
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
        users_.edit();
        core::CursorRecord row(users_, Users::Table{});
        row.set(Users::LIVE, true);
        row.set(Users::CHANGE_PWD, true);
        // Posted before ResetUserPassword starts its own edit on this row.
        users_.post();
        ResetUserPassword(users_, services_);
    }
    WarnSingleSystemManager(parts_, ui_, false);
}

void UserList::resetPassword() {
    // A disabled account stops here; it gets a new password through toggleLive, which sets LIVE
    // first.
    if (!resetEnabled()) return;
    if (ownAccount()) {
        ui_.inform(MessageKind::Warning,
                   "This menu option is intended for the creation 'use-once' passwords by a TARLO System Manager for "
                   "users who have forgotten their own password.\r\rIf you wish to change your own Password, please "
                   "use the menu option 'Admin | Change your own password'.");
        return;
    }
    ResetUserPassword(users_, services_);
}

}  // namespace tarlo::users
