#pragma once
// A started installation ready for the login, with a host that types into the login and the user
// dialog from queues as a person at the keyboard would. Shared by the login and user-account tests.

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "shell/login/Login.h"
#include "shell/login/LoginContext.h"
#include "tests/shell/StartupTestSupport.h"
#include "users/UserList.h"

namespace tarlo::shell::test {

using ::tarlo::test::ScriptedUserInterface;
using ui::Button;
using users::locateUser;
using users::roleList;
using users::TemporaryPassword;
using users::useOnceMatches;
using users::UserDlg;
using users::UserDlgServices;
using users::UserList;
using Result = LoginDlg::Result;

inline constexpr double kNow = 40664.5;  // 30/04/2011 12:00

// Types into the login and the user dialog from queues, as a person at the keyboard would.
class ScriptedHost : public LoginHost {
public:
    struct Entry {
        std::string userName, password;
    };
    std::deque<Entry> logins;
    // Fills the user dialog; returns what its OK gave (false: the user cancelled).
    std::deque<std::function<bool(UserDlg &)>> userDialogs;
    std::vector<std::vector<std::string>> shownPasswords;
    bool caps = false;
    bool terminated = false;

    void runLoginDialog(LoginDlg &dlg) override {
        dlg.LEA();
        while (dlg.result() == Result::Open) {
            if (logins.empty()) {
                dlg.bbCancelClick();
                break;
            }
            const Entry e = logins.front();
            logins.pop_front();
            dlg.userName = e.userName;
            dlg.password = e.password;
            dlg.bbOKClick();
        }
    }
    bool runUserDialog(UserDlg &dlg) override {
        if (userDialogs.empty()) return false;
        auto f = userDialogs.front();
        userDialogs.pop_front();
        return f(dlg);
    }
    void showTemporaryPassword(TemporaryPassword &w) override {
        EXPECT_FALSE(w.FormCloseQuery()) << "cannot close before the box is ticked";
        w.CheckBox1Click(true);
        shownPasswords.push_back(w.rows());
    }
    bool capsLockOn() const override { return caps; }
    void terminateApplication() override { terminated = true; }
    double now() const override { return kNow; }
    int passwordIterations() const override { return 1000; }
};

inline std::function<bool(UserDlg &)> createManager(std::string name = "BOSS") {
    return [name](UserDlg &d) {
        EXPECT_EQ(d.mode(), "CreateSystemManager");
        EXPECT_EQ(d.role, "System manager");
        d.userName = name;
        d.surname = "Smith";
        d.forename = "Pat";
        return d.bbOKClick();
    };
}

inline std::function<bool(UserDlg &)> changePassword(std::string pw) {
    return [pw](UserDlg &d) {
        EXPECT_EQ(d.mode(), "ChangePassword");
        d.newPassword = pw;
        d.confirmPassword = pw;
        return d.bbOKClick();
    };
}

// A demo tree with the program folder beside it, with or without the demo accounts.
struct LoginTree : StartupTree {
    LoginTree(mkdemo::InstallType type, bool users) : StartupTree(type, 0, users) {}
};

// A started installation, ready for the login.
class Installation {
public:
    explicit Installation(mkdemo::InstallType type = mkdemo::InstallType::School, bool users = false)
        : tree(type, users), ctx(tree.app()) {
        MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
    }
    bool login() { return ConfirmIdentity(loginParts(ctx), ui, session, host, kSystemLogin); }
    bool verify() { return ConfirmIdentity(loginParts(ctx), ui, session, host, kVerifyUser); }
    std::string usersPath() const { return tree.data("Data/SET/USERS.DBF"); }
    std::vector<std::string> users(const std::string &field) const { return column(usersPath(), field); }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const ui::Message &m : ui.messages()) out.push_back(m.text);
        return out;
    }
    // Edits the account of a user name.
    void setUser(const std::string &name, const std::map<std::string, dbf::Value> &values) {
        const auto names = users("USER_NAME");
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        setFields(usersPath(), values, static_cast<std::uint32_t>(at - names.begin() + 1));
    }

    LoginTree tree;
    core::AppContext ctx;
    ScriptedUserInterface startupUi;
    bool started = false;
    ScriptedUserInterface ui;
    ScriptedHost host;
    LoginSession session;
};

}  // namespace tarlo::shell::test
