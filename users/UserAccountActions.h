#pragma once
// The Admin menu's account actions, `acUsers` and `acChangePassword`, given to the action
// registry, which runs them in their frame.

#include <functional>

#include "users/UserDlg.h"

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::users {

struct UserAccountWindows {
    std::function<bool()> verifyUser;              // `ConfirmIdentity` "VerifyUser"
    std::function<bool(UserDlg &)> runUserDialog;  // modal; true when it closed with OK
    std::function<void(TemporaryPassword &)> showTemporaryPassword;
    core::DayClock clock = core::localDayNumberNow;
    std::function<QWidget *()> parent;  // of the account list
};

void registerUserAccountActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                UserAccountWindows windows);

}  // namespace tarlo::users
