/*
 * Holds the rules for accounts in USERS.DBF and the frames around the two account actions. The
 * small functions judge the row under the cursor or search the table, and the log-in checks and
 * dialogs build on them. The action functions confirm the user, open the table, run a callback
 * that supplies the window, and turn engine errors into one message. Several of them move the
 * cursor, so a caller cannot count on its old position.
 */
#include "users/UserAccounts.h"

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/ui/UserInterface.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmSettings.h"
#include "core/modules/TableAccess.h"
#include "core/catalogue/TableFields.h"
#include "users/UseOncePassword.h"

namespace tarlo::users {

using core::trimmedText;
using ui::MessageKind;

namespace Users = fields::Users;

namespace {

// Compared with size() in locateUser(), so it counts bytes, not characters.
constexpr int kUserNameWidth = 20;

}  // namespace

// The order of the tests matters: with both module flags set, the VORN number wins. A VornNumber
// of 123 gives 123VORN, so its accounts are kept apart from those of a plain school number 123.
std::string installationNumber(const core::InstallationFlags &installation) {
    if (installation.VornModule) return installation.VornNumber + "VORN";
    if (installation.LaModule) return installation.LaNumber + "LLLL";
    return installation.SchoolNumber;
}

bool accountBelongsHere(const core::InstallationFlags &installation, const dbf::Cursor &users) {
    return core::trimmedText(users, Users::SCHOOL_NUM.name) == installationNumber(installation) &&
           core::trimmedText(users, Users::SYS_TYPE.name) == installation.SystemType;
}

// Guest and System manager are offered everywhere. A main installation with neither module flag
// nor the guest flag set gets all four roles.
std::vector<std::string> roleList(const core::InstallationFlags &installation, const core::SettingsGlobals &settings) {
    std::vector<std::string> roles{"Guest"};
    if (!installation.VornModule && !installation.LaModule && !settings.GuestInstallation) roles.push_back("Teacher");
    if (settings.MainInstallation) roles.push_back("Administrator");
    roles.emplace_back(kRoleSystemManager);
    return roles;
}

bool useOnceMatches(const dbf::Cursor &users, std::string_view typed, double now) {
    const std::string record = core::trimmedText(users, Users::ONCE_HASH.name);
    if (record.empty() || now > users.field(Users::ONCE_EXPIR.name).asNumber()) return false;
    return security::passwordMatches(typed, record);
}

// The comparison is exact, so "teacher" is not known. Unlike roleList(), this does not depend on
// the installation: a role that is not offered here can still be a known one.
bool knownRole(std::string_view role) {
    return role == "Guest" || role == "Teacher" || role == "Administrator" || role == kRoleSystemManager;
}

// Walks the table from the first row and stops at the first account that qualifies, so the cursor
// is left there, or past the last row when none does.
bool systemManagerCanLogIn(const core::InstallationFlags &installation, dbf::Cursor &users, double now) {
    for (bool on = users.first(); on; on = users.next()) {
        if (trimmedText(users, Users::ROLE.name) != kRoleSystemManager ||
            !core::logicalField(users, Users::LIVE.name) || !accountBelongsHere(installation, users))
            continue;
        // CHANGE_PWD decides which password counts. When it is clear, a stored PASSWORD is enough;
        // when it is set, as create() leaves it, an unexpired use-once password is needed and
        // PASSWORD is ignored.
        const bool ownPassword =
            !core::logicalField(users, Users::CHANGE_PWD.name) && !trimmedText(users, Users::PASSWORD.name).empty();
        const bool useOnce = core::logicalField(users, Users::CHANGE_PWD.name) &&
                             !trimmedText(users, Users::ONCE_HASH.name).empty() &&
                             now <= users.field(Users::ONCE_EXPIR.name).asNumber();
        if (ownPassword || useOnce) return true;
    }
    return false;
}

std::string tooLongText(std::string_view label, std::string_view value, int characters, int bytes) {
    // Both limits must hold. With 35 characters and 35 bytes, 34 plain letters and one "é" make 35
    // characters but 36 bytes, and the value is refused.
    if (characterCount(value) <= static_cast<std::size_t>(characters) && value.size() <= static_cast<std::size_t>(bytes))
        return {};
    // A UTF-8 character takes at most four bytes, so 35 characters in 140 bytes fit in any script
    // and the extra hint is left out.
    const bool anyScript = bytes >= characters * 4;
    return "The " + std::string(label) + " you have entered is too long: TARLO can hold at most " +
           std::to_string(characters) + " characters for it" +
           (anyScript ? std::string(".") : std::string(", fewer when it has letters outside the English alphabet."));
}

bool locateUser(dbf::Cursor &users, std::string_view userName) {
    if (userName.empty() || userName.size() > kUserNameWidth) return false;
    return users.locate(Users::USER_NAME.name, dbf::Value::text(std::string(userName)));
}

void maintainUserAccounts(const UserAccountParts &parts, ui::UserInterface &ui, const std::function<bool()> &verifyUser,
                          const std::function<void(core::TableComponent &)> &showList) {
    // Declared before the identity check so that the modules are closed on a refusal and on an
    // exception too. The opened table lives in the inner try block and is therefore released
    // before this destructor runs.
    struct CloseAll {
        const std::function<void()> &close;
        ~CloseAll() {
            if (close) close();
        }
    } closeAll{parts.closeAllModules};
    if (!verifyUser()) return;
    try {
        core::TableComponent &users = parts.settingsTables.taUserList;
        core::OpenedTable opened(users);
        // Set before showList() so that the list's first row and its reloads follow the name
        // order.
        users.setOrder("NAME");
        showList(users);
    } catch (const dbf::DbfError &) {
        ui.inform(MessageKind::Error, kCannotOpenUserTableText);
    }
}

void changeOwnPassword(const UserAccountParts &parts, ui::UserInterface &ui, const std::function<bool()> &verifyUser,
                       const std::function<bool(dbf::Cursor &users)> &changePassword) {
    if (!verifyUser()) return;
    try {
        core::OpenedTable users(parts.settingsTables.taUsers);
        // An account that cannot be found ends the action without a message, and changePassword is
        // not called.
        if (!locateUser(*users, parts.user.CurrentUserName)) return;
        if (changePassword(*users))
            ui.inform(MessageKind::Information,
                      "Your change of password was successful; you must use your new password next time you log in "
                      "to TARLO or verify your identity within TARLO.",
                      5430);
    } catch (const dbf::DbfError &) {
        ui.inform(MessageKind::Error, kCannotOpenUserTableText);
    }
}

void WarnSingleSystemManager(const UserAccountParts &parts, ui::UserInterface &ui, bool addMenuHint) {
    if (parts.user.SingleManagerWarned) return;
    std::uint32_t managers = 0;
    {
        // The inner block ends the life of the opened table before the message waits for the user.
        // Engine errors are not caught here and reach the caller.
        core::OpenedTable users(parts.settingsTables.taUsers);
        users->setFilter("ROLE=\"System manager\".and.LIVE");
        users->first();
        managers = users->count();
        // The table component belongs to the shared settings module, so the filter is removed
        // before it is given back.
        users->clearFilter();
    }
    // With none or several managers the flag stays unset, so a later call can still warn once the
    // number falls to one.
    if (managers != 1) return;
    std::string text =
        "There is only one System Manager for this TARLO installation.\r\rTo ensure that a user with System Manager "
        "privileges is available at all times, we suggest that there is more than one System Manager for each TARLO "
        "installation.";
    if (addMenuHint)
        text += std::string("\r") + "\r" + "To create an additional System Manager account, please use the menu " +
                "option 'Admin | Maintain TARLO user accounts for this installation'.";
    // Set before the message appears, so a call made while it is open stays quiet.
    parts.user.SingleManagerWarned = true;
    ui.inform(ui::MessageKind::Warning, text, 115);
}

}  // namespace tarlo::users
