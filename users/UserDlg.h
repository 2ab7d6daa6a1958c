#pragma once
// The logic of the user dialog `TfmUserDlg`: what each mode shows and checks, and how an account
// is numbered, created and given a password. The Qt window only binds its controls to it.

#include <functional>
#include <string>
#include <vector>

#include "core/base/DayNumber.h"
#include "users/TemporaryPassword.h"
#include "users/UserAccounts.h"

namespace tarlo::users {

struct UserDlgServices {
    core::DayClock clock = core::localDayNumberNow;
    // Shows the window modally; returns once it was allowed to close.
    std::function<void(TemporaryPassword &)> showTemporaryPassword;
    int passwordIterations = 0;  // 0: the standard count
};

// One mode of the dialog: "CreateSystemManager", "CreateUser", "EditUser", "ViewDetails",
// "ChangePassword". Works on the users cursor's current row (EditUser, ViewDetails,
// ChangePassword) or appends one (the creating modes).
class UserDlg {
public:
    UserDlg(UserAccountParts parts, ui::UserInterface &ui, dbf::Cursor &users, std::string mode,
            UserDlgServices services);

    const std::string &mode() const { return mode_; }
    bool creating() const { return mode_ == "CreateSystemManager" || mode_ == "CreateUser"; }
    std::string caption() const;
    int helpContext() const;
    // Where the dialog's questions go ("Save changes before closing?").
    ui::UserInterface &userInterface() const { return ui_; }
    bool passwordPanelOnly() const { return mode_ == "ChangePassword"; }
    bool detailsEditable() const { return creating(); }  // user name, surname, forename
    bool contactEditable() const { return creating() || mode_ == "EditUser"; }
    bool roleEditable() const;
    bool closeOnly() const { return mode_ == "ViewDetails"; }
    bool roleRequiredMark() const { return mode_ == "CreateUser" || mode_ == "EditUser"; }
    std::vector<std::string> roles() const { return roleList(parts_.installation, parts_.settings); }

    // The values of the current row where the mode shows them.
    void loadValues();
    void FormCreate() { loadValues(); }
    // The control that takes the focus when the window shows.
    std::string firstFocus() const;
    std::string FormShow() const { return firstFocus(); }

    // The edits, as the controls hold them (user name in upper case, e-mail in lower case).
    std::string userName, surname, forename, telephone, extension, email, role, newPassword, confirmPassword;

    // Checks the edits and saves them; true when saved (the window closes with OK), false leaves
    // it open with `focus` set.
    bool save();
    bool bbOKClick() { return save(); }
    const std::string &focus() const { return focus_; }
    // The use-once password of a created account, as shown (tests read it).
    const std::string &useOncePassword() const { return useOncePassword_; }

private:
    bool fail(const char *control, std::string text, int helpContext);
    bool takeNextUserId(int &id);
    void create(int id);

    UserAccountParts parts_;
    ui::UserInterface &ui_;
    dbf::Cursor &users_;
    std::string mode_;
    UserDlgServices services_;
    std::string focus_;
    std::string useOncePassword_;
};

}  // namespace tarlo::users
