#pragma once
// User accounts of this installation in USERS.DBF: which accounts belong here, the roles offered,
// finding an account by name, and the two actions of the Admin menu without their windows.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Text.h"

namespace tarlo::core {
class TableComponent;
class TdmSettings;
struct CurrentUser;
struct InstallationFlags;
struct SettingsGlobals;
}
namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::users {

inline constexpr std::string_view kRoleSystemManager = "System manager";
inline constexpr int kMinimumPasswordLength = 5;
inline constexpr int kMaximumPasswordLength = 20;
inline constexpr const char *kCannotOpenUserTableText = "Cannot open user table - process aborted";

// What the accounts' functions and dialogs read and keep: the installation the accounts belong
// to and its kind, the logged-in user, USERS.DBF and the counter of the settings module.
struct UserAccountParts {
    core::TdmSettings &settingsTables;
    const core::InstallationFlags &installation;
    const core::SettingsGlobals &settings;
    core::CurrentUser &user;
    // Closes every data module (the account list's action ends with it).
    std::function<void()> closeAllModules;
};

// SCHOOL_NUM of the accounts of this installation.
std::string installationNumber(const core::InstallationFlags &installation);
// The row's SCHOOL_NUM and SYS_TYPE are this installation's.
bool accountBelongsHere(const core::InstallationFlags &installation, const dbf::Cursor &users);
// The roles the role list offers, in order.
std::vector<std::string> roleList(const core::InstallationFlags &installation, const core::SettingsGlobals &settings);
// True when `typed` is the row's unexpired use-once password; nothing is cleared.
bool useOnceMatches(const dbf::Cursor &users, std::string_view typed, double now);
// A role the program knows; an account without one never logs in.
bool knownRole(std::string_view role);
// A live System manager of this installation can log in: one who has chosen a password, or one
// still holding an unexpired use-once password (`now`, a day number). Until then a new installation
// offers to create one at every start.
bool systemManagerCanLogIn(const core::InstallationFlags &installation, dbf::Cursor &users, double now);

// Characters of a UTF-8 text as a person counts them.
using core::characterCount;
// The refusal of a value that does not fit a field of `characters` characters and `bytes` bytes of
// UTF-8, naming the field as the dialog labels it and its limit in characters; empty when the
// value fits. A field of four bytes a character (a name) holds its characters in any script.
std::string tooLongText(std::string_view label, std::string_view value, int characters, int bytes);

// `WarnSingleSystemManager`: warns while exactly one live System manager account is left, at most
// once per login (the first activation's warning is not repeated after each change in the account
// list). `addMenuHint` adds the menu option that creates another.
void WarnSingleSystemManager(const UserAccountParts &parts, ui::UserInterface &ui, bool addMenuHint);

// Goes to the account of this user name, disabled ones included. A name that cannot be one
// (empty, too long) finds nothing; the name is compared as a typed value, never as expression text.
bool locateUser(dbf::Cursor &users, std::string_view userName);

// `acUsers`: the logged-in user confirms who they are ("VerifyUser"; a refusal or a failed check
// ends the action quietly, the check reports its own failure), then `showList` runs over the
// accounts in NAME order. An engine error opening the table or raised by the list gives the
// action's error; other errors go on. Every module is closed on the way out.
void maintainUserAccounts(const UserAccountParts &parts, ui::UserInterface &ui, const std::function<bool()> &verifyUser,
                          const std::function<void(core::TableComponent &)> &showList);

// `acChangePassword`: after "VerifyUser", `changePassword` runs on the logged-in user's row and
// says whether the password was changed; a success is confirmed to the user. An engine error
// opening the table gives the action's error.
void changeOwnPassword(const UserAccountParts &parts, ui::UserInterface &ui, const std::function<bool()> &verifyUser,
                       const std::function<bool(dbf::Cursor &users)> &changePassword);

}  // namespace tarlo::users
