#pragma once
// The logic of the user dialog `TfmUserDlg` and the temporary-password window: what each mode
// shows and checks, and how an account is numbered, created and given a password. The Qt
// widgets only bind their controls to these classes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/startup/DayClock.h"

namespace tarlo::core {
class AppContext;
}
namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

inline constexpr std::string_view kRoleSystemManager = "System manager";
inline constexpr int kMinimumPasswordLength = 5;
inline constexpr int kMaximumPasswordLength = 20;

// SCHOOL_NUM of the accounts of this installation.
std::string installationNumber(const core::AppContext &ctx);
// The row's SCHOOL_NUM and SYS_TYPE are this installation's.
bool accountBelongsHere(const core::AppContext &ctx, const dbf::Cursor &users);
// The roles the role list offers, in order.
std::vector<std::string> roleList(const core::AppContext &ctx);
// True when `typed` is the row's unexpired use-once password; nothing is cleared.
bool useOnceMatches(const dbf::Cursor &users, std::string_view typed, double now);
// Goes to the account of this user name, disabled ones included. A name that cannot be one
// (empty, too long) finds nothing; the name is compared as a typed value, never as expression text.
bool locateUser(dbf::Cursor &users, std::string_view userName);

// The window that shows a new use-once password once. It cannot be closed until the box is ticked.
class TemporaryPassword {
public:
    TemporaryPassword(std::vector<std::string> rows) : rows_(std::move(rows)) {}

    static std::string caption() { return "User account information"; }
    static std::string noteText();
    static std::string securityText();
    static std::string checkBoxText() { return "I confirm that I have noted the new User Name and 'use-once' Password"; }
    // The two fixed texts and two values (in bold) as the rows read.
    const std::vector<std::string> &rows() const { return rows_; }

    bool confirmed() const { return confirmed_; }
    void CheckBox1Click(bool ticked) { confirmed_ = ticked; }
    bool okEnabled() const { return confirmed_; }
    bool FormCloseQuery() const { return confirmed_; }

private:
    std::vector<std::string> rows_;
    bool confirmed_ = false;
};

struct UserDlgServices {
    DayClock clock = localDayNumberNow;
    // Shows the window modally; returns once it was allowed to close.
    std::function<void(TemporaryPassword &)> showTemporaryPassword;
    int passwordIterations = 0;  // 0: the standard count
};

// `TfmUserDlg` for one mode: "CreateSystemManager", "CreateUser", "EditUser", "ViewDetails",
// "ChangePassword". Works on the users cursor's current row (EditUser, ViewDetails,
// ChangePassword) or appends one (the creating modes).
class UserDlg {
public:
    UserDlg(core::AppContext &ctx, ui::UserInterface &ui, dbf::Cursor &users, std::string mode,
            UserDlgServices services);

    const std::string &mode() const { return mode_; }
    bool creating() const { return mode_ == "CreateSystemManager" || mode_ == "CreateUser"; }
    std::string caption() const;
    int helpContext() const;
    bool passwordPanelOnly() const { return mode_ == "ChangePassword"; }
    bool detailsEditable() const { return creating(); }  // user name, surname, forename
    bool contactEditable() const { return creating() || mode_ == "EditUser"; }
    bool roleEditable() const;
    bool closeOnly() const { return mode_ == "ViewDetails"; }
    bool roleRequiredMark() const { return mode_ == "CreateUser" || mode_ == "EditUser"; }
    std::vector<std::string> roles() const { return roleList(ctx_); }

    // Mode layout and the values of the current row where the mode shows them.
    void FormCreate();
    // The control that takes the focus when the window shows.
    std::string FormShow() const;

    // The edits, as the controls hold them (user name in upper case, e-mail in lower case).
    std::string userName, surname, forename, telephone, extension, email, role, newPassword, confirmPassword;

    // True when saved (the window closes with OK); false leaves it open with `focus` set.
    bool bbOKClick();
    const std::string &focus() const { return focus_; }
    // The use-once password of a created account, as shown (tests read it).
    const std::string &useOncePassword() const { return useOncePassword_; }

private:
    bool fail(const char *control, std::string text, int helpContext);
    bool takeNextUserId(int &id);
    void create(int id);

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    dbf::Cursor &users_;
    std::string mode_;
    UserDlgServices services_;
    std::string focus_;
    std::string useOncePassword_;
};

// Gives the account the cursor stands on a new use-once password and shows it.
void ResetUserPassword(core::AppContext &ctx, dbf::Cursor &users, const UserDlgServices &services);

// `TfmUserList` without its grid: the buttons' captions and enabling for the selected account
// (the cursor's current row) and what each button does.
class UserList {
public:
    // Shows the user dialog modally; true when it closed with OK.
    using RunUserDialog = std::function<bool(UserDlg &)>;
    UserList(core::AppContext &ctx, ui::UserInterface &ui, dbf::Cursor &users, UserDlgServices services,
             RunUserDialog runUserDialog);

    static std::string caption() { return "Maintain TARLO user accounts"; }
    static int helpContext() { return 5400; }
    bool selectedLive() const;
    std::string deleteCaption() const { return selectedLive() ? "Disable user" : "Enable user"; }
    std::string deleteMenuCaption() const;
    bool editEnabled() const { return selectedLive(); }
    bool resetEnabled() const { return selectedLive(); }

    void sbAddClick();
    void sbEditClick();
    void sbDetailsClick();
    void sbDeleteClick();
    void sbResetPasswordClick();

private:
    bool runDialog(const char *mode);
    bool ownAccount() const;
    std::string fullName() const;

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    dbf::Cursor &users_;
    UserDlgServices services_;
    RunUserDialog runUserDialog_;
};

}  // namespace tarlo::shell
