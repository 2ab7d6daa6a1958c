#pragma once
// `TfmUserList` without its grid: the buttons' captions and enabling for the selected account
// (the cursor's current row) and what each button does.

#include <functional>
#include <string>

#include "users/UserDlg.h"

namespace tarlo::users {

// Gives the account the cursor stands on a new use-once password and shows it.
void ResetUserPassword(dbf::Cursor &users, const UserDlgServices &services);

class UserList {
public:
    // Shows the user dialog modally; true when it closed with OK.
    using RunUserDialog = std::function<bool(UserDlg &)>;
    UserList(UserAccountParts parts, ui::UserInterface &ui, dbf::Cursor &users, UserDlgServices services,
             RunUserDialog runUserDialog);

    static std::string caption() { return "Maintain TARLO user accounts"; }
    static int helpContext() { return 5400; }
    bool selectedLive() const;
    std::string deleteCaption() const { return selectedLive() ? "Disable user" : "Enable user"; }
    std::string deleteMenuCaption() const;
    bool editEnabled() const { return selectedLive(); }
    bool resetEnabled() const { return selectedLive(); }

    void addUser();
    void editUser();
    void viewDetails();
    // Disables a live account or enables a disabled one (with a new use-once password).
    void toggleLive();
    void resetPassword();

    void sbAddClick() { addUser(); }
    void sbEditClick() { editUser(); }
    void sbDetailsClick() { viewDetails(); }
    void sbDeleteClick() { toggleLive(); }
    void sbResetPasswordClick() { resetPassword(); }

private:
    bool runDialog(const char *mode);
    bool ownAccount() const;
    std::string fullName() const;

    UserAccountParts parts_;
    ui::UserInterface &ui_;
    dbf::Cursor &users_;
    UserDlgServices services_;
    RunUserDialog runUserDialog_;
};

}  // namespace tarlo::users
