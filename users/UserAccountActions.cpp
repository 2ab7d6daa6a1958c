/*
 * Connects the two account actions to their logic and windows. The account logic confirms the user
 * and opens the table, then calls back into the lambdas here, which build the dialog objects on
 * the stack for the length of one run.
 */
#include "users/UserAccountActions.h"

#include "core/modules/TableComponent.h"
#include "core/actions/ActionRegistry.h"
#include "users/TfmUserList.h"
#include "users/UserAccountsContext.h"
#include "users/UserList.h"

namespace tarlo::users {

void registerUserAccountActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                UserAccountWindows windows) {
    // The accounts' tables and settings, built once: every part is the program's own, read when it runs.
    const UserAccountParts accounts = userAccountParts(ctx);
    // The handler outlives this call, so the parts and windows are captured by value; `ui` is held
    // by reference and must outlive the registry's handlers.
    actions.setHandler("acUsers", [accounts, &ui, windows] {
        maintainUserAccounts(accounts, ui, windows.verifyUser, [&](core::TableComponent &users) {
            UserDlgServices services;
            services.clock = windows.clock;
            services.showTemporaryPassword = windows.showTemporaryPassword;
            UserList list(accounts, ui, users, services, windows.runUserDialog);
            TfmUserList window(list, users, windows.parent ? windows.parent() : nullptr);
            window.exec();
        });
    });
    actions.setHandler("acChangePassword", [accounts, &ui, windows] {
        changeOwnPassword(accounts, ui, windows.verifyUser, [&](dbf::Cursor &users) {
            UserDlgServices services;
            services.clock = windows.clock;
            UserDlg dlg(accounts, ui, users, "ChangePassword", services);
            // The window copies its fields when it is constructed, so the values are loaded first.
            dlg.loadValues();
            // Without a dialog runner the result is false, and no success is reported.
            return windows.runUserDialog && windows.runUserDialog(dlg);
        });
    });
}

}  // namespace tarlo::users
