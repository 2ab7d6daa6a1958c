// The login and the user dialog over real demo trees: first use, attempts, installation and live
// checks on every path, hostile user names, use-once passwords, numbering and role mapping.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "core/dbf/expr/Expression.h"
#include "shell/login/Login.h"
#include "shell/startup/UseOncePassword.h"
#include "tests/shell/StartupTestSupport.h"
#include "users/UserList.h"

namespace tarlo::shell::test {
namespace {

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

constexpr double kNow = 40664.5;  // 30/04/2011 12:00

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

    void runLoginDialog(LoginDlg &dlg) override
    {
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
    bool runUserDialog(UserDlg &dlg) override
    {
        if (userDialogs.empty())
            return false;
        auto f = userDialogs.front();
        userDialogs.pop_front();
        return f(dlg);
    }
    void showTemporaryPassword(TemporaryPassword &w) override
    {
        EXPECT_FALSE(w.FormCloseQuery()) << "cannot close before the box is ticked";
        w.CheckBox1Click(true);
        shownPasswords.push_back(w.rows());
    }
    bool capsLockOn() const override { return caps; }
    void terminateApplication() override { terminated = true; }
    double now() const override { return kNow; }
    int passwordIterations() const override { return 1000; }
};

std::function<bool(UserDlg &)> createManager(std::string name = "BOSS")
{
    return [name](UserDlg &d) {
        EXPECT_EQ(d.mode(), "CreateSystemManager");
        EXPECT_EQ(d.role, "System manager");
        d.userName = name;
        d.surname = "Smith";
        d.forename = "Pat";
        return d.bbOKClick();
    };
}

std::function<bool(UserDlg &)> changePassword(std::string pw)
{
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
        : tree(type, users), ctx(tree.app())
    {
        MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
    }
    bool login() { return ConfirmIdentity(ctx, ui, session, host, kSystemLogin); }
    bool verify() { return ConfirmIdentity(ctx, ui, session, host, kVerifyUser); }
    std::string usersPath() const { return tree.data("Data/SET/USERS.DBF"); }
    std::vector<std::string> users(const std::string &field) const { return column(usersPath(), field); }
    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> out;
        for (const ui::Message &m : ui.messages())
            out.push_back(m.text);
        return out;
    }
    // Edits the account of a user name.
    void setUser(const std::string &name, const std::map<std::string, dbf::Value> &values)
    {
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

const std::string kShort2 = "The User Name and/or Password you have entered are not valid - you have 2 attempts left!";
const std::string kShort1 = "The User Name and/or Password you have entered are not valid - you have 1 attempts left!";
const std::string kNoAccess =
    "Access to TARLO is not possible without a valid TARLO UserName and Password.\r\rIf you require access to TARLO, "
    "please contact the System Manager for this installation of TARLO.";
const std::string kClosing =
    "TARLO will now close; you will be asked to create a new System Manager account next time TARLO is started.";
const std::string kDisabled =
    "This user account has been disabled by your TARLO System Manager.\r\rIf you require access to TARLO, please "
    "contact the System Manager for this TARLO installation to request that your account be re-enabled.";

// ---- first use

struct FirstUseCase {
    mkdemo::InstallType type;
    const char *systemType;
    const char *schoolNum;  // empty: the school's DfE number
};

class FirstUse : public testing::TestWithParam<FirstUseCase> {};

TEST_P(FirstUse, NewTreeCreatesOneSystemManagerWhoThenLogsInWithTheUseOncePassword)
{
    Installation in(GetParam().type);
    ASSERT_TRUE(in.started);
    in.ui.answer(Button::Yes);
    in.host.userDialogs.push_back(createManager());
    ASSERT_FALSE(in.login()) << "nobody logged in yet";
    EXPECT_FALSE(in.host.terminated);
    EXPECT_EQ(in.users("USER_NAME"), std::vector<std::string>{"BOSS"});
    EXPECT_EQ(in.users("ROLE"), std::vector<std::string>{"System manager"});
    EXPECT_EQ(in.users("CHANGE_PWD"), std::vector<std::string>{"T"});
    EXPECT_EQ(in.users("LIVE"), std::vector<std::string>{"T"});
    EXPECT_EQ(in.users("SYS_TYPE"), std::vector<std::string>{GetParam().systemType});
    const std::string number = *GetParam().schoolNum ? GetParam().schoolNum : in.ctx.installation.SchoolNumber;
    EXPECT_EQ(in.users("SCHOOL_NUM"), std::vector<std::string>{number});
    EXPECT_EQ(in.users("USER_ID"), std::vector<std::string>{"1"});
    EXPECT_EQ(column(in.tree.data("Data/SET/Counter.dbf"), "NEXT_USER"), std::vector<std::string>{"1"});
    EXPECT_EQ(column(in.tree.data("Data/SET/SiteSettings.dbf"), "NEW_USER"), std::vector<std::string>{"F"});

    ASSERT_EQ(in.host.shownPasswords.size(), 1u);
    const std::string once = in.host.shownPasswords[0].at(3);
    EXPECT_EQ(in.host.shownPasswords[0].at(1), "BOSS");
    EXPECT_EQ(in.users("PASSWORD"), std::vector<std::string>{""}) << "no password is stored until the user chooses one";
    EXPECT_EQ(in.users("ONCE_HASH").at(0).find(once), std::string::npos);

    // Second start: the use-once password, then the user's own, which replaces it.
    Installation &again = in;
    again.host.logins.push_back({"boss", once});
    again.host.userDialogs.push_back(changePassword("Secret1"));
    ASSERT_TRUE(again.login());
    EXPECT_EQ(again.ctx.user.CurrentUserName, "BOSS");
    EXPECT_TRUE(again.ctx.user.IsSystemManager);
    EXPECT_EQ(again.users("CHANGE_PWD"), std::vector<std::string>{"F"});
    EXPECT_EQ(again.users("ONCE_HASH"), std::vector<std::string>{""}) << "a use-once password is cleared on use";
    EXPECT_TRUE(passwordMatches("Secret1", again.users("PASSWORD").at(0)));
    EXPECT_NE(again.users("PASSWORD").at(0), "Secret1");
}

INSTANTIATE_TEST_SUITE_P(Installations, FirstUse,
                         testing::Values(FirstUseCase{mkdemo::InstallType::School, "MAIN", ""},
                                         FirstUseCase{mkdemo::InstallType::La, "MAIN", "999LLLL"},
                                         FirstUseCase{mkdemo::InstallType::Vorn, "MAIN", "900VORN"}));

TEST(FirstUseRefused, NoTwiceEndsTheProgramWithTheClosingMessage)
{
    Installation in;
    in.ui.answer(Button::No).answer(Button::No);
    EXPECT_FALSE(in.login());
    EXPECT_TRUE(in.host.terminated);
    EXPECT_EQ(in.ui.lastMessage().text, kClosing);
    EXPECT_TRUE(in.users("USER_NAME").empty());

    Installation cancelled;
    cancelled.ui.answer(Button::Yes).answer(Button::No);  // the creation is cancelled, then No
    EXPECT_FALSE(cancelled.login());
    EXPECT_TRUE(cancelled.host.terminated);
    EXPECT_EQ(cancelled.ui.lastMessage().text, kClosing);
}

TEST(FirstUseRefused, AnEmptiedUsersTableOnAnExistingTreeOffersNoCreation)
{
    Installation in(mkdemo::InstallType::School, true);
    ASSERT_TRUE(in.started);
    fs::remove(in.usersPath());
    fs::remove(in.tree.data("Data/SET/USERS.NSX"));
    in.ctx.dmSettings.taUsers.createTable();
    in.host.logins.push_back({"MANAGER", "tarlodemo"});
    EXPECT_FALSE(in.login());
    ASSERT_FALSE(in.ui.messages().empty());
    EXPECT_EQ(in.ui.messages().front().text, kShort2) << "no creation question";
    EXPECT_TRUE(in.users("USER_NAME").empty());
}

// ---- attempts and refusals

TEST(Attempts, ThreeWrongPasswordsEndTheLoginAndEmptyFieldsCostNothing)
{
    Installation in(mkdemo::InstallType::School, true);
    in.host.logins = {{"", "x"}, {"MANAGER", ""}, {"MANAGER", "wrong"}, {"MANAGER", "TARLODEMO"}, {"NOBODY", "x"},
                      {"MANAGER", "tarlodemo"}};
    EXPECT_FALSE(in.login());
    EXPECT_EQ(in.messageTexts(), (std::vector<std::string>{"Please enter your UserName", "Please enter your Password",
                                                           kShort2, kShort1, kNoAccess}));
    EXPECT_EQ(in.host.logins.size(), 1u) << "the fourth try is never made";
    EXPECT_TRUE(in.ctx.user.CurrentUserName.empty());
}

TEST(Attempts, CapsLockIsMentioned)
{
    Installation in(mkdemo::InstallType::School, true);
    in.host.caps = true;
    in.host.logins = {{"MANAGER", "TARLODEMO"}};
    in.login();
    EXPECT_EQ(in.ui.messages().at(0).text,
              "The User Name and/or Password you have entered are not valid, please note that CapsLock is on - you "
              "have 2 attempts left!");
}

TEST(Attempts, HostileUserNamesFindNothingAndRaiseNoEngineError)
{
    Installation in(mkdemo::InstallType::School, true);
    in.host.logins = {{"X\".or.\"1\"=\"1", "tarlodemo"}, {"MANAGER'+'", "tarlodemo"}};
    EXPECT_FALSE(in.login());
    EXPECT_EQ(in.messageTexts(), (std::vector<std::string>{kShort2, kShort1}));
}

// An account of another installation, on every path, is refused with the short message.
TEST(Installation, AccountsOfAnotherInstallationCannotLogIn)
{
    for (const auto &[field, value] : std::vector<std::pair<std::string, std::string>>{
             {"SYS_TYPE", "CLASSROOM"}, {"SCHOOL_NUM", "1234567"}}) {
        Installation in(mkdemo::InstallType::School, true);
        in.setUser("ADMIN", {{field, text(value)}});
        in.host.logins = {{"ADMIN", "tarlodemo"}};
        EXPECT_FALSE(in.login()) << field;
        EXPECT_EQ(in.ui.messages().at(0).text, kShort2) << field;

        // The use-once path too.
        Installation once(mkdemo::InstallType::School, true);
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = kPassword;
        c.open(once.usersPath(), o);
        c.setOrder("");
        ASSERT_TRUE(locateUser(c, "ADMIN"));
        const std::string pw = MakeUseOncePassword(c, kNow);
        c.edit();
        c.setField("CHANGE_PWD", logical(true));
        c.setField(field, text(value));
        c.post();
        c.close();
        once.host.logins = {{"ADMIN", pw}};
        EXPECT_FALSE(once.login()) << field;
        EXPECT_EQ(once.ui.messages().at(0).text, kShort2) << field;
    }
}

TEST(Installation, DisabledAccountGetsItsMessageAndNoFurtherAttempt)
{
    Installation in(mkdemo::InstallType::School, true);
    in.setUser("ADMIN", {{"LIVE", logical(false)}});
    in.host.logins = {{"ADMIN", "tarlodemo"}, {"MANAGER", "tarlodemo"}};
    EXPECT_FALSE(in.login());
    EXPECT_EQ(in.messageTexts(), std::vector<std::string>{kDisabled});
}

TEST(Installation, VerifyUserAcceptsOnlyTheLoggedInUsersOwnPassword)
{
    Installation in(mkdemo::InstallType::School, true);
    in.host.logins = {{"ADMIN", "tarlodemo"}};
    ASSERT_TRUE(in.login());
    in.host.logins = {{"MANAGER", "tarlodemo"}};
    EXPECT_FALSE(in.verify());
    in.host.logins = {{"ADMIN", "tarlodemo"}};
    EXPECT_TRUE(in.verify());
    in.setUser("ADMIN", {{"LIVE", logical(false)}});
    in.host.logins = {{"ADMIN", "tarlodemo"}};
    EXPECT_FALSE(in.verify()) << "a disabled account cannot confirm";
    EXPECT_EQ(in.session.LoginAttemptsLeft, 2) << "confirmation costs no login attempt";
}

// ---- roles

struct RoleCase {
    const char *systemType;
    bool la, vorn;
    const char *stored;
    const char *shown;
    bool vornAdministrator;
};

class Roles : public testing::TestWithParam<RoleCase> {};

TEST_P(Roles, MapByInstallation)
{
    const RoleCase &c = GetParam();
    LoginTree tree(mkdemo::InstallType::School, true);
    core::AppContext ctx(tree.app());
    ctx.installation.SystemType = c.systemType;
    ctx.settings.MainInstallation = ctx.installation.SystemType == "MAIN";
    ctx.settings.GuestInstallation = ctx.installation.SystemType == "GUEST";
    ctx.installation.LaModule = c.la;
    ctx.installation.VornModule = c.vorn;
    dbf::Cursor users;
    dbf::CursorOptions o;
    o.password = kPassword;
    users.open(tree.data("Data/SET/USERS.DBF"), o);
    users.edit();
    users.setField("ROLE", text(c.stored));
    users.post();
    LoadCurrentUser(ctx, users);
    EXPECT_EQ(ctx.user.CurrentUserRole, c.shown);
    EXPECT_EQ(ctx.user.IsSystemManager, std::string(c.stored) == "System manager");
    EXPECT_EQ(ctx.user.IsVornAdministrator, c.vornAdministrator);
}

INSTANTIATE_TEST_SUITE_P(
    Installations, Roles,
    testing::Values(RoleCase{"MAIN", false, false, "System manager", "Administrator", false},
                    RoleCase{"CLASSROOM", false, false, "System manager", "Teacher", false},
                    RoleCase{"GUEST", false, false, "System manager", "Guest", false},
                    RoleCase{"MAIN", true, false, "System manager", "Administrator", false},
                    RoleCase{"GUEST", true, false, "System manager", "Guest", false},
                    RoleCase{"MAIN", true, true, "Administrator", "Guest", true},
                    RoleCase{"MAIN", true, true, "System manager", "Guest", true},
                    RoleCase{"MAIN", false, false, "Teacher", "Teacher", false}));

// ---- the user dialog

TEST(UserDialog, ChecksInOrderAndRefusesShortAndMismatchedPasswords)
{
    Installation in(mkdemo::InstallType::School, true);
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = kPassword;
    c.open(in.usersPath(), o);
    UserDlgServices s;
    s.clock = [] { return kNow; };
    s.passwordIterations = 1000;
    s.showTemporaryPassword = [](TemporaryPassword &w) { w.CheckBox1Click(true); };

    UserDlg create(in.ctx, in.ui, c, "CreateUser", s);
    create.FormCreate();
    EXPECT_FALSE(create.bbOKClick());
    create.userName = "admin";  // exists; upper-cased as the edit forces
    EXPECT_FALSE(create.bbOKClick());
    create.userName = "NEWONE";
    EXPECT_FALSE(create.bbOKClick());
    create.forename = "Jo";
    EXPECT_FALSE(create.bbOKClick());
    create.surname = "Bloggs";
    EXPECT_FALSE(create.bbOKClick());
    EXPECT_EQ(create.focus(), "cbRole");
    create.role = "Teacher";
    EXPECT_TRUE(create.bbOKClick());
    EXPECT_EQ(in.messageTexts(),
              (std::vector<std::string>{"Every TARLO user must have a UserName",
                                        "A TARLO user account with this UserName already exists",
                                        "Every TARLO user must have a Forename", "Every TARLO user must have a Surname",
                                        "Every TARLO user must be assigned to a TARLO role"}));
    EXPECT_EQ(in.users("USER_NAME").back(), "NEWONE");
    EXPECT_EQ(in.users("USER_ID").back(), std::to_string(in.users("USER_ID").size()));

    ASSERT_TRUE(locateUser(c, "NEWONE"));
    UserDlg change(in.ctx, in.ui, c, "ChangePassword", s);
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", "", "Please enter your new password, minimum length five characters"},
        {"abcd", "abcd", "A valid password requires a minimum of five characters"},
        {"abcde", "", "Please confirm your new TARLO password"},
        {"abcde", "ABCDE", "The passwords you have entered do not match - please try again"},
    };
    for (const auto &[pw, confirm, message] : cases) {
        change.newPassword = pw;
        change.confirmPassword = confirm;
        EXPECT_FALSE(change.bbOKClick()) << message;
        EXPECT_EQ(in.ui.lastMessage().text, message);
    }
    change.newPassword = change.confirmPassword = "abcde";
    EXPECT_TRUE(change.bbOKClick());
}

TEST(UserDialog, ALockedCounterGivesTheRetryMessageAndAppendsNothing)
{
    Installation in(mkdemo::InstallType::School, true);
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = kPassword;
    other.open(in.tree.data("Data/SET/Counter.dbf"), o);
    other.first();
    other.edit();  // another computer numbering an account

    dbf::Cursor c;
    c.open(in.usersPath(), o);
    UserDlgServices s;
    s.clock = [] { return kNow; };
    UserDlg create(in.ctx, in.ui, c, "CreateUser", s);
    create.userName = "NEWONE";
    create.forename = "Jo";
    create.surname = "Bloggs";
    create.role = "Guest";
    const auto before = in.users("USER_NAME");
    EXPECT_FALSE(create.bbOKClick());
    EXPECT_EQ(in.ui.lastMessage().text,
              "Cannot lock table for generation of new user ID value - please try again in a few seconds.");
    EXPECT_EQ(in.users("USER_NAME"), before);
    other.cancel();
    EXPECT_TRUE(create.bbOKClick()) << "OK again once the lock is free";
}

TEST(UserList, DisableEnableAndResetKeepTheirRules)
{
    Installation in(mkdemo::InstallType::School, true);
    in.ctx.user.CurrentUserName = "MANAGER";
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = kPassword;
    c.open(in.usersPath(), o);
    UserDlgServices s;
    s.clock = [] { return kNow; };
    std::vector<std::vector<std::string>> shown;
    s.showTemporaryPassword = [&](TemporaryPassword &w) {
        w.CheckBox1Click(true);
        shown.push_back(w.rows());
    };
    UserList list(in.ctx, in.ui, c, s, [](UserDlg &) { return false; });

    ASSERT_TRUE(locateUser(c, "MANAGER"));
    list.sbDeleteClick();
    EXPECT_TRUE(in.ui.lastMessage().text.starts_with("You cannot disable your own TARLO System manager user account."));
    list.sbResetPasswordClick();
    EXPECT_TRUE(in.ui.lastMessage().text.starts_with("This menu option is intended for the creation 'use-once'"));
    EXPECT_TRUE(shown.empty());

    ASSERT_TRUE(locateUser(c, "TEACHER"));
    EXPECT_EQ(list.deleteCaption(), "Disable user");
    in.ui.answer(Button::Yes);
    list.sbDeleteClick();
    ASSERT_TRUE(locateUser(c, "TEACHER"));
    EXPECT_FALSE(c.field("LIVE").asLogical());
    EXPECT_FALSE(c.field("CHANGE_PWD").asLogical());
    EXPECT_EQ(list.deleteCaption(), "Enable user");
    EXPECT_FALSE(list.editEnabled());
    in.host.logins = {{"TEACHER", "tarlodemo"}};
    EXPECT_FALSE(in.login()) << "a disabled account cannot log in";

    in.ui.answer(Button::Yes);
    list.sbDeleteClick();
    ASSERT_TRUE(locateUser(c, "TEACHER"));
    EXPECT_TRUE(c.field("LIVE").asLogical());
    EXPECT_TRUE(c.field("CHANGE_PWD").asLogical());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].at(3), "TEACHER");
    const std::string once = shown[0].at(1);
    EXPECT_TRUE(useOnceMatches(c, once, kNow));

    list.sbResetPasswordClick();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].at(1), once) << "every reset gives a new random password";
    EXPECT_FALSE(useOnceMatches(c, once, kNow));
    EXPECT_FALSE(useOnceMatches(c, shown[1].at(1), kNow + 2)) << "use-once passwords expire";
}

TEST(UserDialog, RoleListsByInstallation)
{
    LoginTree tree(mkdemo::InstallType::School, false);
    core::AppContext ctx(tree.app());
    ctx.settings.MainInstallation = true;
    EXPECT_EQ(roleList(ctx), (std::vector<std::string>{"Guest", "Teacher", "Administrator", "System manager"}));
    ctx.installation.LaModule = true;
    EXPECT_EQ(roleList(ctx), (std::vector<std::string>{"Guest", "Administrator", "System manager"}));
    ctx.installation.LaModule = false;
    ctx.settings.MainInstallation = false;
    ctx.settings.GuestInstallation = true;
    EXPECT_EQ(roleList(ctx), (std::vector<std::string>{"Guest", "System manager"}));
}

}  // namespace
}  // namespace tarlo::shell::test
