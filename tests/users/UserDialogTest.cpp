// The user dialog and the account list's logic over real demo trees: the dialog's checks in
// order, numbering under the counter's lock, disabling, enabling and use-once passwords, roles.
#include "tests/shell/login/LoginFixture.h"
#include "users/UserAccounts.h"
#include "users/UserAccountsContext.h"

namespace tarlo::shell::test {
namespace {

// ---- the user dialog

TEST(UserDialog, ChecksInOrderAndRefusesShortAndMismatchedPasswords) {
    Installation in(mkdemo::InstallType::School, true);
    dbf::Cursor c;
    dbf::CursorOptions o;
    // The same password opens the users table and, further down, the counter table, so one set of
    // options is enough for these cursors.
    o.password = kPassword;
    c.open(in.usersPath(), o);
    UserDlgServices s;
    s.clock = [] { return kNow; };
    s.passwordIterations = 1000;
    s.showTemporaryPassword = [](TemporaryPassword &w) { w.CheckBox1Click(true); };

    UserDlg create(users::userAccountParts(in.ctx), in.ui, c, "CreateUser", s);
    create.FormCreate();
    // Each refused OK reports just the first check that fails, so filling in one field at a time
    // walks the checks in order: no user name, name taken, no forename, no surname, no role. The
    // comparison with messageTexts below then proves the order and also that a refusal adds one
    // message and a success adds none.
    EXPECT_FALSE(create.bbOKClick());
    create.userName = "admin";  // exists; upper-cased as the edit forces
    EXPECT_FALSE(create.bbOKClick());
    create.userName = "NEWONE";
    // NEWONE is free, so the check for a taken name passes and the missing forename is the next
    // thing found.
    EXPECT_FALSE(create.bbOKClick());
    create.forename = "Jo";
    EXPECT_FALSE(create.bbOKClick());
    create.surname = "Bloggs";
    EXPECT_FALSE(create.bbOKClick());
    // A refusal also moves the focus to the control at fault, here the role box, since the four
    // fields before it are filled.
    EXPECT_EQ(create.focus(), "cbRole");
    create.role = "Teacher";
    EXPECT_TRUE(create.bbOKClick());
    EXPECT_EQ(in.messageTexts(),
              (std::vector<std::string>{"Every TARLO user must have a UserName",
                                        "A TARLO user account with this UserName already exists",
                                        "Every TARLO user must have a Forename", "Every TARLO user must have a Surname",
                                        "Every TARLO user must be assigned to a TARLO role"}));
    EXPECT_EQ(in.users("USER_NAME").back(), "NEWONE");
    // The new row comes last and its id equals the number of rows, so a table that has grown to
    // six rows must end with id 6. This relies on the demo accounts being numbered from 1 without
    // gaps; changing the demo ids breaks the expectation.
    EXPECT_EQ(in.users("USER_ID").back(), std::to_string(in.users("USER_ID").size()));

    // The dialog is given a cursor and no user name, so the account to change is the row the
    // cursor stands on and has to be located first.
    ASSERT_TRUE(locateUser(c, "NEWONE"));
    UserDlg change(users::userAccountParts(in.ctx), in.ui, c, "ChangePassword", s);
    // Each pair breaks one rule. Four matching characters are one short of the minimum, a missing
    // confirmation has its own message instead of the mismatch one, and "abcde" against "ABCDE"
    // shows that the comparison minds case.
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
    // Exactly five characters pass, so the minimum is inclusive. The same dialog object is used
    // after four refusals, which must leave it able to succeed.
    change.newPassword = change.confirmPassword = "abcde";
    EXPECT_TRUE(change.bbOKClick());
}

// 36 characters: one more than SURNAME holds in any script.
const std::string kLongSurname = "Łapińska-" + std::string(27, 'x');

// Lengths as a person counts them: a value whose UTF-8 form does not fit its field is refused,
// naming the field and its limit, with no row and no counter step; the password minimum counts
// characters.
TEST(UserDialog, LengthsAreCheckedInCharactersBeforeAnythingIsWritten) {
    Installation in(mkdemo::InstallType::School, true);
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = kPassword;
    c.open(in.usersPath(), o);
    UserDlgServices s;
    s.clock = [] { return kNow; };
    s.passwordIterations = 1000;
    s.showTemporaryPassword = [](TemporaryPassword &w) { w.CheckBox1Click(true); };
    const std::string counterPath = in.tree.data("Data/SET/Counter.dbf");
    // Whole files are compared, not rows, so a touched header or a changed counter value shows up
    // as well as an appended account.
    const std::string usersBefore = readBytes(in.usersPath()), counterBefore = readBytes(counterPath);

    // The address is 2 letters, 14 of "ł" and 33 more characters, 49 in all. Each "ł" takes two
    // bytes in UTF-8, which makes 63 bytes: within the 50 that the message names when counted by
    // eye, but too long for the field.
    std::string email = "ab";
    for (int i = 0; i < 14; ++i) email += "ł";
    email += "@brookfield-special-school.sch.uk";
    // Both lengths are asserted first, because the cases below prove nothing if the address no
    // longer falls between the two ways of counting.
    ASSERT_EQ(users::characterCount(email), 49u);
    ASSERT_EQ(email.size(), 63u);

    struct Case {
        const char *field;
        std::function<void(UserDlg &)> set;
        const char *label, *limit, *focus;
    };
    // The cases mix two kinds of excess. The e-mail address and user name have few enough
    // characters but too many bytes, while the 36-character name and the 16-character telephone
    // number are too long by either count. Label and limit must appear in the message, and focus
    // names the control that must receive the focus.
    const Case cases[] = {
        {"EMAIL", [&](UserDlg &d) { d.email = email; }, "E-mail address", "50", "edEmail"},
        {"SURNAME", [&](UserDlg &d) { d.surname = kLongSurname; }, "Surname", "35", "edSurname"},
        {"FORENAME", [&](UserDlg &d) { d.forename = kLongSurname; }, "Forename", "35", "edForename"},
        {"USER_NAME", [&](UserDlg &d) { d.userName = "ŁŁŁŁŁŁŁŁŁŁŁ"; }, "User Name", "20", "edUserName"},
        {"TELEPHONE", [&](UserDlg &d) { d.telephone = "01234 567890 ext"; }, "Telephone", "13", "edTelephone"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.field);
        // A fresh dialog with otherwise valid values leaves the field under test as the only
        // ground for refusal.
        UserDlg create(users::userAccountParts(in.ctx), in.ui, c, "CreateUser", s);
        create.userName = "NEWONE";
        create.forename = "Jo";
        create.surname = "Bloggs";
        create.role = "Teacher";
        // This has to come after the valid values, since it overwrites one of them.
        k.set(create);
        EXPECT_FALSE(create.bbOKClick());
        const std::string refusal = in.ui.lastMessage().text;
        EXPECT_NE(refusal.find(k.label), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(k.limit), std::string::npos) << refusal;
        // NEWONE stays free only while nothing is stored. A refused case that still left a row
        // would make the next one fail as a duplicate name instead of on its length.
        EXPECT_EQ(refusal.find("already exists"), std::string::npos);
        EXPECT_EQ(create.focus(), k.focus);
        EXPECT_EQ(readBytes(in.usersPath()), usersBefore);
        EXPECT_EQ(readBytes(counterPath), counterBefore);
    }

    // Editing an account checks its contact details the same way.
    ASSERT_TRUE(locateUser(c, "TEACHER"));
    UserDlg edit(users::userAccountParts(in.ctx), in.ui, c, "EditUser", s);
    edit.FormCreate();
    edit.email = email;
    EXPECT_FALSE(edit.bbOKClick());
    EXPECT_EQ(readBytes(in.usersPath()), usersBefore);

    ASSERT_TRUE(locateUser(c, "TEACHER"));
    UserDlg change(users::userAccountParts(in.ctx), in.ui, c, "ChangePassword", s);
    // Counted in bytes, six would satisfy the minimum of five, so the refusal can only come from
    // counting characters.
    change.newPassword = change.confirmPassword = "€€";  // two characters, six bytes
    EXPECT_FALSE(change.bbOKClick());
    EXPECT_EQ(in.ui.lastMessage().text, "A valid password requires a minimum of five characters");
    change.newPassword = change.confirmPassword = "€uros";
    EXPECT_TRUE(change.bbOKClick()) << "five characters, seven bytes";
}

TEST(UserDialog, ALockedCounterGivesTheRetryMessageAndAppendsNothing) {
    Installation in(mkdemo::InstallType::School, true);
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = kPassword;
    other.open(in.tree.data("Data/SET/Counter.dbf"), o);
    // The edit locks the row the cursor stands on, so the cursor is first put on the counter's
    // row, the one the dialog needs for a new id.
    other.first();
    other.edit();  // another computer numbering an account

    dbf::Cursor c;
    c.open(in.usersPath(), o);
    UserDlgServices s;
    s.clock = [] { return kNow; };
    UserDlg create(users::userAccountParts(in.ctx), in.ui, c, "CreateUser", s);
    create.userName = "NEWONE";
    create.forename = "Jo";
    create.surname = "Bloggs";
    create.role = "Guest";
    // The names are taken before the click so that the refused attempt can be shown to leave the
    // account list as it was.
    const auto before = in.users("USER_NAME");
    EXPECT_FALSE(create.bbOKClick());
    EXPECT_EQ(in.ui.lastMessage().text,
              "Cannot lock table for generation of new user ID value - please try again in a few seconds.");
    EXPECT_EQ(in.users("USER_NAME"), before);
    // Dropping the edit releases the lock without changing the counter. The same dialog then
    // succeeds with the values it already holds; had the first click appended a row, NEWONE would
    // now be refused as taken.
    other.cancel();
    EXPECT_TRUE(create.bbOKClick()) << "OK again once the lock is free";
}

TEST(UserList, DisableEnableAndResetKeepTheirRules) {
    Installation in(mkdemo::InstallType::School, true);
    // The rule about one's own account compares against this name, so setting it is enough here
    // and no login is run.
    in.ctx.user.CurrentUserName = "MANAGER";
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = kPassword;
    c.open(in.usersPath(), o);
    UserDlgServices s;
    s.clock = [] { return kNow; };
    std::vector<std::vector<std::string>> shown;
    // The temporary password arrives as the window's logic object. Its rows are kept for later
    // checks: index 1 is the password and index 3 the user name it was made for.
    s.showTemporaryPassword = [&](TemporaryPassword &w) {
        w.CheckBox1Click(true);
        shown.push_back(w.rows());
    };
    // The last argument stands for showing the user dialog, and returning false means it was
    // cancelled.
    UserList list(users::userAccountParts(in.ctx), in.ui, c, s, [](UserDlg &) { return false; });

    ASSERT_TRUE(locateUser(c, "MANAGER"));
    list.sbDeleteClick();
    EXPECT_TRUE(in.ui.lastMessage().text.starts_with("You cannot disable your own TARLO System manager user account."));
    list.sbResetPasswordClick();
    EXPECT_TRUE(in.ui.lastMessage().text.starts_with("This menu option is intended for the creation 'use-once'"));
    // Neither refusal may get as far as making a password, or MANAGER would be left with a new
    // one.
    EXPECT_TRUE(shown.empty());

    ASSERT_TRUE(locateUser(c, "TEACHER"));
    EXPECT_EQ(list.deleteCaption(), "Disable user");
    // The answer is queued before the click, because the click asks its question and acts on the
    // reply before it returns.
    in.ui.answer(Button::Yes);
    list.sbDeleteClick();
    // The account is found again by name, so the checks do not depend on where the click left the
    // cursor.
    ASSERT_TRUE(locateUser(c, "TEACHER"));
    EXPECT_FALSE(c.field("LIVE").asLogical());
    EXPECT_FALSE(c.field("CHANGE_PWD").asLogical());
    EXPECT_EQ(list.deleteCaption(), "Enable user");
    EXPECT_FALSE(list.editEnabled());
    in.host.logins = {{"TEACHER", "tarlodemo"}};
    EXPECT_FALSE(in.login()) << "a disabled account cannot log in";

    // The same button now works the other way. Enabling sets LIVE and CHANGE_PWD and also issues a
    // use-once password, which is why one window has been shown by now.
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
    // A reset replaces the stored password, so the one issued by enabling stops working at once,
    // even at the same clock time.
    EXPECT_FALSE(useOnceMatches(c, once, kNow));
    EXPECT_FALSE(useOnceMatches(c, shown[1].at(1), kNow + 2)) << "use-once passwords expire";
}

TEST(UserList, TheLastSystemManagerIsWarnedAboutOncePerLogin) {
    Installation in(mkdemo::InstallType::School, true);  // MANAGER is the only System manager
    in.host.logins = {{"MANAGER", "tarlodemo"}};
    // A real login is run instead of just setting the current user name, because the warning is
    // tied to the login.
    ASSERT_TRUE(in.login());
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = kPassword;
    c.open(in.usersPath(), o);
    UserDlgServices s;
    s.clock = [] { return kNow; };
    UserList list(users::userAccountParts(in.ctx), in.ui, c, s, [](UserDlg &) { return false; });
    // This counts over all messages so far, so the expected numbers are running totals: 1 after
    // the first Add, still 1 after another Add and an Edit, and 2 after the second login.
    const auto warnings = [&in] {
        int n = 0;
        for (const ui::Message &m : in.ui.messages())
            n += m.text.starts_with("There is only one System Manager for this TARLO installation.");
        return n;
    };
    list.sbAddClick();  // Cancel in the user dialog
    EXPECT_EQ(warnings(), 1);
    list.sbAddClick();
    ASSERT_TRUE(locateUser(c, "TEACHER"));
    list.sbEditClick();
    EXPECT_EQ(warnings(), 1) << "not again after each Add, Cancel or Edit";
    c.close();
    in.host.logins = {{"MANAGER", "tarlodemo"}};
    ASSERT_TRUE(in.login());
    c.open(in.usersPath(), o);
    UserList again(users::userAccountParts(in.ctx), in.ui, c, s, [](UserDlg &) { return false; });
    again.sbAddClick();
    EXPECT_EQ(warnings(), 2) << "a new login warns again";
}

TEST(UserDialog, RoleListsByInstallation) {
    LoginTree tree(mkdemo::InstallType::School, false);
    core::AppContext ctx(tree.app());
    ctx.settings.MainInstallation = true;
    EXPECT_EQ(roleList(ctx.installation, ctx.settings),
              (std::vector<std::string>{"Guest", "Teacher", "Administrator", "System manager"}));
    ctx.installation.LaModule = true;
    EXPECT_EQ(roleList(ctx.installation, ctx.settings),
              (std::vector<std::string>{"Guest", "Administrator", "System manager"}));
    // The module flag is put back first, so that the shorter list below can only come from the
    // change from main to guest installation.
    ctx.installation.LaModule = false;
    ctx.settings.MainInstallation = false;
    ctx.settings.GuestInstallation = true;
    EXPECT_EQ(roleList(ctx.installation, ctx.settings), (std::vector<std::string>{"Guest", "System manager"}));
}

}  // namespace
}  // namespace tarlo::shell::test
