#include "users/UserAccountActions.h"

#include "core/modules/TableComponent.h"
#include "core/actions/ActionRegistry.h"
#include "users/TfmUserList.h"
#include "users/UserAccountsContext.h"
#include "users/UserList.h"

namespace tarlo::users {

void registerUserAccountActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                UserAccountWindows windows) {
    actions.setHandler("acUsers", [&ctx, &ui, windows] {
        maintainUserAccounts(userAccountParts(ctx), ui, windows.verifyUser, [&](core::TableComponent &users) {
            UserDlgServices services;
            services.clock = windows.clock;
            services.showTemporaryPassword = windows.showTemporaryPassword;
            UserList list(userAccountParts(ctx), ui, users, services, windows.runUserDialog);
            TfmUserList window(list, users, windows.parent ? windows.parent() : nullptr);
            window.exec();
        });
    });
    actions.setHandler("acChangePassword", [&ctx, &ui, windows] {
        changeOwnPassword(userAccountParts(ctx), ui, windows.verifyUser, [&](dbf::Cursor &users) {
            UserDlgServices services;
            services.clock = windows.clock;
            UserDlg dlg(userAccountParts(ctx), ui, users, "ChangePassword", services);
            dlg.loadValues();
            return windows.runUserDialog && windows.runUserDialog(dlg);
        });
    });
}

}  // namespace tarlo::users
