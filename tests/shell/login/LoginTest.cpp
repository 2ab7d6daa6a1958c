// The login over real demo trees: first use, attempts, installation and live checks on every
// path, hostile user names, use-once passwords and role mapping.
#include <gtest/gtest.h>

#include "core/dbf/expr/Expression.h"
#include "core/modules/TableAccess.h"
#include "users/UseOncePassword.h"
#include "tests/shell/login/LoginFixture.h"
#include "users/UserAccounts.h"

namespace tarlo::shell::test {
namespace {

using security::passwordMatches;
using users::MakeUseOncePassword;

// Shown after the first and second failed attempts. The tests compare whole messages, so a change
// of wording in the login has to be made here too.
const std::string kShort2 = "The User Name and/or Password you have entered are not valid - you have 2 attempts left!";
const std::string kShort1 = "The User Name and/or Password you have entered are not valid - you have 1 attempts left!";
// Shown in place of a count when the third attempt fails.
const std::string kNoAccess =
    "Access to TARLO is not possible without a valid TARLO UserName and Password.\r\rIf you require access to TARLO, "
    "please contact the System Manager for this installation of TARLO.";
// Shown when the user declines to create the first account and the program ends.
const std::string kClosing =
    "TARLO will now close; you will be asked to create a new System Manager account next time TARLO is started.";
const std::string kDisabled =
    "This user account has been disabled by your TARLO System Manager.\r\rIf you require access to TARLO, please "
    "contact the System Manager for this TARLO installation to request that your account be re-enabled.";

// ---- first use

struct FirstUseCase {
    mkdemo::InstallType type;
    // The SYS_TYPE expected in the new account's row.
    const char *systemType;
    const char *schoolNum;  // empty: the school's DfE number
};

class FirstUse : public testing::TestWithParam<FirstUseCase> {};

// Follows one account from creation to its first real login. Creating it does not log anybody in:
// login() returns false, and the generated password must then be typed and replaced before the
// second call succeeds.
TEST_P(FirstUse, NewTreeCreatesOneSystemManagerWhoThenLogsInWithTheUseOncePassword) {
    Installation in(GetParam().type);
    ASSERT_TRUE(in.started);
    // Answers the question whether to create a System manager. The answer and the dialog entry are
    // queued before login() runs, because that call consumes them.
    in.ui.answer(Button::Yes);
    in.host.userDialogs.push_back(createManager());
    ASSERT_FALSE(in.login()) << "nobody logged in yet";
    EXPECT_FALSE(in.host.terminated);
    EXPECT_EQ(in.users("USER_NAME"), std::vector<std::string>{"BOSS"});
    EXPECT_EQ(in.users("ROLE"), std::vector<std::string>{"System manager"});
    EXPECT_EQ(in.users("CHANGE_PWD"), std::vector<std::string>{"T"});
    EXPECT_EQ(in.users("LIVE"), std::vector<std::string>{"T"});
    EXPECT_EQ(in.users("SYS_TYPE"), std::vector<std::string>{GetParam().systemType});
    // The dereference tests the first character: for "" it is the terminator, so the number is
    // taken from the started installation instead.
    const std::string number = *GetParam().schoolNum ? GetParam().schoolNum : in.ctx.installation.SchoolNumber;
    EXPECT_EQ(in.users("SCHOOL_NUM"), std::vector<std::string>{number});
    // The first account gets 1 and NEXT_USER then also reads 1, so the counter holds the number
    // last given out, not the next free one.
    EXPECT_EQ(in.users("USER_ID"), std::vector<std::string>{"1"});
    EXPECT_EQ(column(in.tree.data("Data/SET/Counter.dbf"), "NEXT_USER"), std::vector<std::string>{"1"});
    EXPECT_EQ(column(in.tree.data("Data/SET/SiteSettings.dbf"), "NEW_USER"), std::vector<std::string>{"T"})
        << "new until a System manager has chosen a password";

    // The window's rows are read by position: row 1 is the user name and row 3 the password. This
    // is the only place the test can get the password from, as the table does not hold it in plain
    // text.
    ASSERT_EQ(in.host.shownPasswords.size(), 1u);
    const std::string once = in.host.shownPasswords[0].at(3);
    EXPECT_EQ(in.host.shownPasswords[0].at(1), "BOSS");
    EXPECT_EQ(in.users("PASSWORD"), std::vector<std::string>{""}) << "no password is stored until the user chooses one";
    EXPECT_EQ(in.users("ONCE_HASH").at(0).find(once), std::string::npos);

    // Second start: the use-once password, then the user's own, which replaces it.
    Installation &again = in;
    // The name is typed in lower case and still finds BOSS. The same installation object serves
    // for the second start, so its context and session carry over.
    again.host.logins.push_back({"boss", once});
    // Logging in with a use-once password opens the user dialog in its ChangePassword mode, and
    // this entry fills it in.
    again.host.userDialogs.push_back(changePassword("Secret1"));
    ASSERT_TRUE(again.login());
    EXPECT_EQ(again.ctx.user.CurrentUserName, "BOSS");
    EXPECT_TRUE(again.ctx.user.IsSystemManager);
    EXPECT_EQ(again.users("CHANGE_PWD"), std::vector<std::string>{"F"});
    EXPECT_EQ(again.users("ONCE_HASH"), std::vector<std::string>{""}) << "a use-once password is cleared on use";
    // The stored text is not the password itself, so it is checked with passwordMatches instead of
    // by comparing strings.
    EXPECT_TRUE(passwordMatches("Secret1", again.users("PASSWORD").at(0)));
    EXPECT_NE(again.users("PASSWORD").at(0), "Secret1");
    EXPECT_EQ(column(in.tree.data("Data/SET/SiteSettings.dbf"), "NEW_USER"), std::vector<std::string>{"F"});
}

// A school's account carries that school's own number, while the other two types use a fixed one.
// SYS_TYPE is MAIN in all three.
INSTANTIATE_TEST_SUITE_P(Installations, FirstUse,
                         testing::Values(FirstUseCase{mkdemo::InstallType::School, "MAIN", ""},
                                         FirstUseCase{mkdemo::InstallType::La, "MAIN", "999LLLL"},
                                         FirstUseCase{mkdemo::InstallType::Vorn, "MAIN", "900VORN"}));

// Two answers are needed because declining or cancelling leads to a second question, whether to go
// back to creating. Only No to that one ends the program.
TEST(FirstUseRefused, NoTwiceEndsTheProgramWithTheClosingMessage) {
    Installation in;
    in.ui.answer(Button::No).answer(Button::No);
    EXPECT_FALSE(in.login());
    EXPECT_TRUE(in.host.terminated);
    EXPECT_EQ(in.ui.lastMessage().text, kClosing);
    EXPECT_TRUE(in.users("USER_NAME").empty());

    // No dialog entry is queued here, and the host treats an empty queue as Cancel. A new
    // installation is used because the first has already been told to terminate.
    Installation cancelled;
    cancelled.ui.answer(Button::Yes).answer(Button::No);  // the creation is cancelled, then No
    EXPECT_FALSE(cancelled.login());
    EXPECT_TRUE(cancelled.host.terminated);
    EXPECT_EQ(cancelled.ui.lastMessage().text, kClosing);
}

// 36 characters: one more than SURNAME holds in any script.
const std::string kLongSurname = "Łapińska-" + std::string(27, 'x');
// 35 characters, 68 bytes: SURNAME holds it.
const std::string kLongestGreekSurname = "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ";

// A name too long for its field is refused, naming the field and its limit, before anything is
// written: USERS.DBF and Counter.dbf keep every byte. Cancel, then Yes, offers the creation
// again, and a name that fits succeeds, however many bytes its letters take.
TEST(FirstUse, ATooLongSurnameIsRefusedBeforeAnythingIsWritten) {
    Installation in;
    ASSERT_TRUE(in.started);
    const std::string counterPath = in.tree.data("Data/SET/Counter.dbf");
    // Whole files are compared, not just rows, so that a counter raised or a row begun and
    // abandoned would be noticed.
    const std::string usersBefore = readBytes(in.usersPath()), counterBefore = readBytes(counterPath);
    // The refused name has 36 characters in 38 bytes and the accepted one 35 characters in 68
    // bytes. A limit counted in bytes could not refuse the first and accept the second.
    ASSERT_EQ(users::characterCount(kLongSurname), 36u);
    ASSERT_EQ(users::characterCount(kLongestGreekSurname), 35u);

    in.ui.answer(Button::Yes).answer(Button::Yes);  // create; after the cancel, return to creating
    // Runs inside in.login(), so it can look at the messages and files while the dialog is still
    // open.
    in.host.userDialogs.push_back([&](UserDlg &d) {
        d.userName = "HEAD";
        d.forename = "Anna";
        d.surname = kLongSurname;
        EXPECT_FALSE(d.bbOKClick());
        EXPECT_EQ(d.focus(), "edSurname");
        const std::string refusal = in.ui.lastMessage().text;
        EXPECT_NE(refusal.find("Surname"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("35"), std::string::npos) << refusal;
        EXPECT_EQ(readBytes(in.usersPath()), usersBefore);
        EXPECT_EQ(readBytes(counterPath), counterBefore);
        // If the first press had left a row behind, the second would meet that user name and
        // complain of a duplicate instead.
        EXPECT_FALSE(d.bbOKClick()) << "pressing OK again changes nothing";
        EXPECT_EQ(in.ui.lastMessage().text, refusal) << "never 'already exists'";
        return false;  // Cancel
    });
    // Reached through the second Yes. The user name is the one from the refused attempt, so it
    // must still be free.
    in.host.userDialogs.push_back([](UserDlg &d) {
        d.userName = "HEAD";
        d.forename = "Anna";
        d.surname = kLongestGreekSurname;
        return d.bbOKClick();
    });
    EXPECT_FALSE(in.login());
    EXPECT_FALSE(in.host.terminated);
    EXPECT_EQ(in.users("USER_NAME"), std::vector<std::string>{"HEAD"});
    EXPECT_EQ(in.users("SURNAME"), std::vector<std::string>{kLongestGreekSurname});
    // The refused presses used up no number: the first account stored still gets 1.
    EXPECT_EQ(in.users("USER_ID"), std::vector<std::string>{"1"});
    EXPECT_EQ(column(counterPath, "NEXT_USER"), std::vector<std::string>{"1"});
}

// A System manager whose use-once password expired unused, or a leftover row without role or
// password, leaves the installation new: the next start offers creation again.
TEST(FirstUse, OfferedAgainUntilASystemManagerCanLogIn) {
    Installation in;
    in.ui.answer(Button::Yes);
    in.host.userDialogs.push_back(createManager("FIRST"));
    EXPECT_FALSE(in.login());
    // The expiry becomes 40663.5, one day before the 40664.5 that the host reports as the present.
    in.setUser("FIRST", {{"ONCE_EXPIR", number(kNow - 1)}});  // a day went by, the password lost
    // A leftover row such as an interrupted creation could once leave.
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = kPassword;
    c.open(in.usersPath(), o);
    // ROLE and both password fields are left unset, while installation, type and LIVE are valid.
    // The row is therefore unusable only for want of a role and password.
    c.append();
    c.setField("USER_NAME", text("HALF"));
    c.setField("SCHOOL_NUM", text(in.ctx.installation.SchoolNumber));
    c.setField("SYS_TYPE", text("MAIN"));
    c.setField("LIVE", logical(true));
    c.post();
    c.close();

    Installation &next = in;
    // Two accounts now exist, yet the creation question must come again because neither can log
    // in.
    next.ui.answer(Button::Yes);
    next.host.userDialogs.push_back(createManager("SECOND"));
    EXPECT_FALSE(next.login());
    EXPECT_EQ(next.users("USER_NAME"), (std::vector<std::string>{"FIRST", "HALF", "SECOND"}));
    // The host collects the password windows of both creations, so the newest is at the back.
    const std::string once = next.host.shownPasswords.back().at(3);
    next.host.logins = {{"SECOND", once}};
    next.host.userDialogs.push_back(changePassword("Secret1"));
    ASSERT_TRUE(next.login());

    // Now one can log in: no more creation, whoever else is left without a password.
    next.host.logins = {{"SECOND", "Secret1"}};
    // The number of questions is noted first, as earlier calls have already asked some. An
    // unchanged count means that the login went straight through.
    const std::size_t asked = next.ui.asked().size();
    ASSERT_TRUE(next.login());
    EXPECT_EQ(next.ui.asked().size(), asked) << "nothing asked or told";
}

// An empty USERS table alone is not taken for a first use. The rest of the tree belongs to an
// installation with accounts, so the login runs normally and simply finds nobody.
TEST(FirstUseRefused, AnEmptiedUsersTableOnAnExistingTreeOffersNoCreation) {
    Installation in(mkdemo::InstallType::School, true);
    ASSERT_TRUE(in.started);
    fs::remove(in.usersPath());
    // The index goes with its table, so createTable starts with neither file in place.
    fs::remove(in.tree.data("Data/SET/USERS.NSX"));
    in.ctx.dmSettings.taUsers.createTable();
    // This is a working demo login, so it fails only because the table is empty. The queue then
    // runs dry and the host presses Cancel.
    in.host.logins.push_back({"MANAGER", "tarlodemo"});
    EXPECT_FALSE(in.login());
    ASSERT_FALSE(in.ui.messages().empty());
    EXPECT_EQ(in.ui.messages().front().text, kShort2) << "no creation question";
    EXPECT_TRUE(in.users("USER_NAME").empty());
}

// ---- attempts and refusals

TEST(Attempts, ThreeWrongPasswordsEndTheLoginAndEmptyFieldsCostNothing) {
    // The first two entries lack a name or a password and use no attempt. The next three do: a
    // wrong password, the right one in the wrong case, and an unknown user. The last entry is
    // correct and must stay in the queue.
    Installation in(mkdemo::InstallType::School, true);
    in.host.logins = {{"", "x"},       {"MANAGER", ""},         {"MANAGER", "wrong"}, {"MANAGER", "TARLODEMO"},
                      {"NOBODY", "x"}, {"MANAGER", "tarlodemo"}};
    EXPECT_FALSE(in.login());
    EXPECT_EQ(in.messageTexts(), (std::vector<std::string>{"Please enter your UserName", "Please enter your Password",
                                                           kShort2, kShort1, kNoAccess}));
    EXPECT_EQ(in.host.logins.size(), 1u) << "the fourth try is never made";
    EXPECT_TRUE(in.ctx.user.CurrentUserName.empty());
}

// The password is the demo one as CapsLock would type it. The hint changes the message only; the
// attempt is still counted, leaving 2.
TEST(Attempts, CapsLockIsMentioned) {
    Installation in(mkdemo::InstallType::School, true);
    in.host.caps = true;
    in.host.logins = {{"MANAGER", "TARLODEMO"}};
    in.login();
    EXPECT_EQ(in.ui.messages().at(0).text,
              "The User Name and/or Password you have entered are not valid, please note that CapsLock is on - you "
              "have 2 attempts left!");
}

// The names contain quotes that would end a string early if they were pasted into a search
// expression. The password is valid for the demo accounts, so only the name lookup can refuse
// them, and the messages must be the ordinary ones.
TEST(Attempts, HostileUserNamesFindNothingAndRaiseNoEngineError) {
    Installation in(mkdemo::InstallType::School, true);
    in.host.logins = {{"X\".or.\"1\"=\"1", "tarlodemo"}, {"MANAGER'+'", "tarlodemo"}};
    EXPECT_FALSE(in.login());
    EXPECT_EQ(in.messageTexts(), (std::vector<std::string>{kShort2, kShort1}));
}

// An account of another installation, on every path, is refused with the short message.
TEST(Installation, AccountsOfAnotherInstallationCannotLogIn) {
    // One field is altered at a time, so type and school number are each shown to be enough for a
    // refusal. CLASSROOM and 1234567 differ from what this installation has.
    for (const auto &[field, value] :
         std::vector<std::pair<std::string, std::string>>{{"SYS_TYPE", "CLASSROOM"}, {"SCHOOL_NUM", "1234567"}}) {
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
        // An empty order means table order, so the search does not depend on an index being
        // selected.
        c.setOrder("");
        ASSERT_TRUE(locateUser(c, "ADMIN"));
        // The time given here is the one the host reports at login, so the password is tried at
        // the very moment it was made.
        const std::string pw = MakeUseOncePassword(c, kNow);
        c.edit();
        // CHANGE_PWD marks the account as waiting for a new password, the state a newly created
        // account is in.
        c.setField("CHANGE_PWD", logical(true));
        c.setField(field, text(value));
        c.post();
        c.close();
        once.host.logins = {{"ADMIN", pw}};
        EXPECT_FALSE(once.login()) << field;
        EXPECT_EQ(once.ui.messages().at(0).text, kShort2) << field;
    }
}

// A row without a role, or without a password, never logs in: with a password, with a use-once
// password, or confirming the identity of a session.
TEST(Installation, AnAccountWithoutARoleOrPasswordCannotLogIn) {
    // `row` holds the fields to spoil in an otherwise working account. `typed` is ignored when
    // `useOnce` is set, because the password is then generated in the loop.
    struct Case {
        const char *name;
        std::map<std::string, dbf::Value> row;
        bool useOnce;
        std::string typed;  // empty: the use-once password
    };
    const Case cases[] = {
        {"no role, own password", {{"ROLE", text("")}}, false, "tarlodemo"},
        {"unknown role", {{"ROLE", text("Headteacher")}}, false, "tarlodemo"},
        {"no role, use-once password", {{"ROLE", text("")}}, true, ""},
        {"no password, nothing typed that matches", {{"PASSWORD", text("")}}, false, "tarlodemo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installation in(mkdemo::InstallType::School, true);
        std::string typed = c.typed;
        if (c.useOnce) {
            dbf::Cursor cur;
            dbf::CursorOptions o;
            o.password = kPassword;
            cur.open(in.usersPath(), o);
            cur.setOrder("");
            ASSERT_TRUE(locateUser(cur, "ADMIN"));
            typed = MakeUseOncePassword(cur, kNow);
            cur.close();
            in.setUser("ADMIN", {{"CHANGE_PWD", logical(true)}});
        }
        // The damage is done last, after any use-once password has been made for the intact
        // account, so the missing role is what stops the login.
        in.setUser("ADMIN", c.row);
        in.host.logins = {{"ADMIN", typed}};
        // Queued as a probe: if the login went as far as asking for a new password, the entry
        // would be taken and the count below would be 0.
        in.host.userDialogs.push_back(changePassword("Secret1"));
        EXPECT_FALSE(in.login());
        EXPECT_TRUE(in.ctx.user.CurrentUserName.empty());
        EXPECT_EQ(in.host.userDialogs.size(), 1u) << "no password change was offered";
    }

    // The role is removed after a successful login, so verify() has to look at the row as it is
    // now, not at what the session remembers.
    Installation session(mkdemo::InstallType::School, true);
    session.host.logins = {{"ADMIN", "tarlodemo"}};
    ASSERT_TRUE(session.login());
    session.setUser("ADMIN", {{"ROLE", text("")}});
    session.host.logins = {{"ADMIN", "tarlodemo"}};
    EXPECT_FALSE(session.verify()) << "confirming the session's identity";
}

// After a refused password only the password is cleared; the user name stays for the next try.
TEST(Attempts, AWrongPasswordClearsOnlyThePassword) {
    // Drives the dialog directly, since login() through the host would go on to the next entry and
    // hide the state left by a single press.
    Installation in(mkdemo::InstallType::School, true);
    ScriptedUserInterface &ui = in.ui;
    core::OpenedTable users(in.ctx.dmSettings.taUsers);
    LoginDlg dlg(loginParts(in.ctx), ui, in.session, in.host, *users, kSystemLogin);
    // The dialog works on a table opened by its caller; `users` keeps it open for the length of
    // the test.
    dlg.FormCreate(false);
    dlg.userName = "manager";
    dlg.password = "wrong";
    dlg.bbOKClick();
    // The dialog stays open because attempts remain. The name comes back in capitals, and the
    // focus moves to the field that has to be typed again.
    EXPECT_EQ(dlg.result(), Result::Open);
    EXPECT_EQ(dlg.userName, "MANAGER");
    EXPECT_EQ(dlg.password, "");
    EXPECT_EQ(dlg.focus(), "edPassword");
}

// The second entry would succeed if it were tried, so a false result shows that a disabled account
// ends the login at once.
TEST(Installation, DisabledAccountGetsItsMessageAndNoFurtherAttempt) {
    Installation in(mkdemo::InstallType::School, true);
    in.setUser("ADMIN", {{"LIVE", logical(false)}});
    in.host.logins = {{"ADMIN", "tarlodemo"}, {"MANAGER", "tarlodemo"}};
    EXPECT_FALSE(in.login());
    EXPECT_EQ(in.messageTexts(), std::vector<std::string>{kDisabled});
}

// The MANAGER entry is a valid login but not the session's user, so it must fail. ADMIN then
// passes, and fails once disabled, which shows that the row is read again for each confirmation.
TEST(Installation, VerifyUserAcceptsOnlyTheLoggedInUsersOwnPassword) {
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
    // Two confirmations were refused by now; had they counted as login attempts, the number would
    // be lower.
    EXPECT_EQ(in.session.LoginAttemptsLeft, 2) << "confirmation costs no login attempt";
}

// ---- roles

struct RoleCase {
    const char *systemType;
    // Whether the installation also has the LA module and the VORN module.
    bool la, vorn;
    // The ROLE text in the table, followed by the role the program is expected to use for it.
    const char *stored;
    const char *shown;
    bool vornAdministrator;
};

class Roles : public testing::TestWithParam<RoleCase> {};

// Sets the installation's properties by hand on one school tree instead of building a tree for
// every combination. Start-up does not run here, so the MAIN and GUEST flags have to be made to
// agree with SystemType.
TEST_P(Roles, MapByInstallation) {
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
    // The cursor is not moved after opening: the account it stands on gets the role, and
    // LoadCurrentUser then reads that same row.
    users.edit();
    users.setField("ROLE", text(c.stored));
    users.post();
    LoadCurrentUser(loginParts(ctx).accounts, users);
    EXPECT_EQ(ctx.user.CurrentUserRole, c.shown);
    // This flag follows the stored role, not the mapped one: a System manager in a CLASSROOM
    // installation is shown as Teacher and still counts as System manager.
    EXPECT_EQ(ctx.user.IsSystemManager, std::string(c.stored) == "System manager");
    EXPECT_EQ(ctx.user.IsVornAdministrator, c.vornAdministrator);
}

// For a System manager the shown role depends on the system type, and the LA flag alone changes
// nothing. With the VORN flag both stored roles become Guest and the administrator flag is set. A
// plain Teacher stays Teacher.
INSTANTIATE_TEST_SUITE_P(Installations, Roles,
                         testing::Values(RoleCase{"MAIN", false, false, "System manager", "Administrator", false},
                                         RoleCase{"CLASSROOM", false, false, "System manager", "Teacher", false},
                                         RoleCase{"GUEST", false, false, "System manager", "Guest", false},
                                         RoleCase{"MAIN", true, false, "System manager", "Administrator", false},
                                         RoleCase{"GUEST", true, false, "System manager", "Guest", false},
                                         RoleCase{"MAIN", true, true, "Administrator", "Guest", true},
                                         RoleCase{"MAIN", true, true, "System manager", "Guest", true},
                                         RoleCase{"MAIN", false, false, "Teacher", "Teacher", false}));

// The signed-in user's identifier goes into every audit row and export log row written after the
// login. USERS.DBF keeps it as four characters, padded either way by whatever wrote the row: read
// as a number it would be 0 for all of them.
struct SignedInCase {
    // The text written to USER_ID, with the number expected from it alongside.
    const char *storedId;
    int id;
};

class SignedInUser : public testing::TestWithParam<SignedInCase> {};

// Overwrites one account with known values and loads it, so that each property can be traced to
// its own field. The user name must come through as stored: it is the login dialog that turns
// typed names into capitals, not this step.
TEST_P(SignedInUser, TakesItsIdentifierAndNamesFromItsOwnRow) {
    const SignedInCase &c = GetParam();
    LoginTree tree(mkdemo::InstallType::School, true);
    core::AppContext ctx(tree.app());
    ctx.installation.SystemType = "MAIN";
    ctx.settings.MainInstallation = true;
    dbf::Cursor users;
    dbf::CursorOptions o;
    o.password = kPassword;
    users.open(tree.data("Data/SET/USERS.DBF"), o);
    users.edit();
    users.setField("USER_ID", text(c.storedId));
    users.setField("USER_NAME", text("amorrow"));
    users.setField("FORENAME", text("Aled"));
    users.setField("SURNAME", text("Morrow"));
    users.setField("EMAIL", text("a.morrow@example.org"));
    users.setField("TELEPHONE", text("01632 960123"));
    users.post();
    LoadCurrentUser(loginParts(ctx).accounts, users);
    EXPECT_EQ(ctx.user.CurrentUserId, c.id);
    EXPECT_EQ(ctx.user.CurrentUserName, "amorrow");
    EXPECT_EQ(ctx.user.CurrentUserForename, "Aled");
    EXPECT_EQ(ctx.user.CurrentUserSurname, "Morrow");
    EXPECT_EQ(ctx.user.CurrentUserEmail, "a.morrow@example.org");
    EXPECT_EQ(ctx.user.CurrentUserTelephone, "01632 960123");
}

// Covers short values, leading spaces and leading zeros. "0034" must give 34, so the zeros do not
// make it octal, which would give 28. "9999" is the largest number that four digits can hold.
INSTANTIATE_TEST_SUITE_P(StoredForms, SignedInUser,
                         testing::Values(SignedInCase{"1", 1}, SignedInCase{"12", 12}, SignedInCase{"  12", 12},
                                         SignedInCase{"0034", 34}, SignedInCase{"9999", 9999}));

}  // namespace
}  // namespace tarlo::shell::test
