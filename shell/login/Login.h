#pragma once
// The login `TfmLoginDlg` and `ConfirmIdentity`: the start-up login ("SystemLogin") with the
// first use of a new installation, and the confirmation of the logged-in user ("VerifyUser").
// LoginDlg holds the dialog's behaviour; a LoginHost shows the windows (Qt, or a test script).

#include <string>
#include <string_view>

#include "core/base/DayNumber.h"
#include "users/TemporaryPassword.h"
#include "users/UserAccounts.h"
#include "users/UserDlg.h"

namespace tarlo::core {
struct SettingsGlobals;
}

namespace tarlo::shell {

inline constexpr std::string_view kSystemLogin = "SystemLogin";
inline constexpr std::string_view kVerifyUser = "VerifyUser";

// What the login reads and sets: the accounts (USERS.DBF, the site settings, the installation and
// the logged-in user) and the settings whose NewUserSite the first System manager's own password
// clears. `loginParts` (LoginContext.h) takes them out of the application context.
struct LoginParts {
    users::UserAccountParts accounts;
    core::SettingsGlobals &settings;
};

// Lives for the whole run: three attempts per program start.
struct LoginSession {
    int LoginAttemptsLeft = 3;
};

class LoginDlg;

class LoginHost {
public:
    virtual ~LoginHost() = default;
    // Shows the login modally; returns when dlg.result() is no longer Open.
    virtual void runLoginDialog(LoginDlg &dlg) = 0;
    // Shows the user dialog modally; true when it closed with OK.
    virtual bool runUserDialog(users::UserDlg &dlg) = 0;
    virtual void showTemporaryPassword(users::TemporaryPassword &window) = 0;
    // Whether Caps Lock is on, where the platform tells it; false otherwise.
    virtual bool capsLockOn() const = 0;
    // Ends the program once the login has closed.
    virtual void terminateApplication() = 0;
    virtual double now() const { return core::localDayNumberNow(); }
    virtual int passwordIterations() const { return 0; }
};

// Fills the current-user globals from the users cursor's row, mapping the role to what it means
// on this installation.
void LoadCurrentUser(const users::UserAccountParts &accounts, const dbf::Cursor &users);

class LoginDlg {
public:
    enum class Result { Open, Ok, Cancel };

    LoginDlg(const LoginParts &parts, ui::UserInterface &ui, LoginSession &session, LoginHost &host,
             dbf::Cursor &users, std::string_view mode);

    const std::string &mode() const { return mode_; }
    bool systemLogin() const { return mode_ == kSystemLogin; }
    std::string caption() const;
    int helpContext() const { return systemLogin() ? 5010 : 5440; }
    std::string okCaption() const { return systemLogin() ? "Log in" : "OK"; }

    // `siteIsNew`: the installation is marked new (SiteSettings NEW_USER). Only then, and only
    // with USERS.DBF empty, is a System manager created.
    void prepare(bool siteIsNew);
    void FormCreate(bool siteIsNew) { prepare(siteIsNew); }
    // The first activation: on a new installation without accounts, the creation of the System
    // manager is offered, once.
    void offerFirstSystemManager();
    void LEA() { offerFirstSystemManager(); }
    // Checks the typed user name and password: logs in, confirms the identity, or says why not.
    void tryCredentials();
    void bbOKClick() { tryCredentials(); }
    void bbCancelClick() { result_ = Result::Cancel; }
    // Timer1Timer: the Caps Lock label ("" when off).
    std::string capsLabel() const { return host_.capsLockOn() ? "Caps Lock On" : ""; }

    // The edits, as the controls hold them.
    std::string userName, password;
    const std::string &focus() const { return focus_; }
    Result result() const { return result_; }
    bool noUsersYet() const { return noUsersYet_; }

private:
    void verifyUser();
    void systemLoginOk();
    void failure(bool useOnceHint);
    void changePasswordAtFirstLogin();
    void createSystemManager();
    void closeProgram();
    users::UserDlgServices userServices();

    LoginParts parts_;
    ui::UserInterface &ui_;
    LoginSession &session_;
    LoginHost &host_;
    dbf::Cursor &users_;
    std::string mode_;
    bool noUsersYet_ = false;
    bool firstActivation_ = false;
    std::string focus_;
    Result result_ = Result::Open;
};

// Opens USERS.DBF, runs the dialog and closes the table; true exactly when the dialog closed
// with OK. A table error gives its message and false.
bool ConfirmIdentity(const LoginParts &parts, ui::UserInterface &ui, LoginSession &session, LoginHost &host,
                     std::string_view mode);

}  // namespace tarlo::shell
