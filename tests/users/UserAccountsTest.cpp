// The Admin menu's account actions without their windows, over a started demo school: every route
// ends with the modules closed, and engine errors give the action's message.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/dbf/DbfError.h"
#include "core/modules/TableComponent.h"
#include "tests/shell/StartupTestSupport.h"
#include "users/UserAccounts.h"
#include "users/UserAccountsContext.h"

namespace tarlo::users::test {
namespace {

using shell::test::StartupTree;
using ::tarlo::test::ScriptedUserInterface;

// A demo school with its accounts, started as the program starts it.
struct StartedTree {
    StartedTree() : tree(mkdemo::InstallType::School, 0, true), ctx(tree.app()) {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
    }
    // Declared before ctx, which is built from tree.app(): members are initialised in the order of
    // their declaration, so swapping the two would use the tree before it exists.
    StartupTree tree;
    core::AppContext ctx;
    ScriptedUserInterface startupUi;
    bool started = false;
};

// Takes each way through maintainUserAccounts in turn. The first callback decides whether the user
// may go on, the second stands for the list window and can be made to fail. Whatever happens, the
// table must be closed at the end.
TEST(UserAccounts, EveryRouteEndsClosedAndAnEngineErrorIsReported) {
    enum class Route { Refused, Shown, TableMissing, ListEngineError };
    struct Case {
        Route route;
        int shown;
        const char *error;  // nullptr: no message
    };
    for (const Case &c : std::vector<Case>{{Route::Refused, 0, nullptr},
                                           {Route::Shown, 1, nullptr},
                                           {Route::TableMissing, 0, kCannotOpenUserTableText},
                                           {Route::ListEngineError, 1, kCannotOpenUserTableText}}) {
        // A fresh school for each case, so a changed file name or a table left open cannot reach
        // the next one.
        StartedTree school;
        core::AppContext &ctx = school.ctx;
        core::TableComponent &users = ctx.dmSettings.taUserList;
        // Points the component at a file that does not exist, so opening fails before the window
        // callback is reached: shown stays 0 and the error message is expected.
        if (c.route == Route::TableMissing) users.setFileName(users.fileName() + ".missing");
        ScriptedUserInterface ui;
        int shown = 0;
        bool wasOpen = false;
        maintainUserAccounts(
            userAccountParts(ctx), ui, [&] { return c.route != Route::Refused; },
            [&](core::TableComponent &list) {
                ++shown;
                // Noted while the callback runs, because the table is closed again by the time the
                // action returns. The window must find it open and in NAME order.
                wasOpen = list.isOpen() && list.order() == "NAME";
                // Thrown after the counting, so this route expects one window as well as the error
                // message.
                if (c.route == Route::ListEngineError) throw dbf::DbfError(dbf::ErrorCode::State, "in use");
            });
        const int route = static_cast<int>(c.route);
        EXPECT_EQ(shown, c.shown) << route;
        EXPECT_EQ(wasOpen, c.shown > 0) << route;
        EXPECT_FALSE(users.isOpen()) << route;
        if (c.error) {
            ASSERT_EQ(ui.messages().size(), 1u) << route;
            EXPECT_EQ(ui.messages().front().kind, ui::MessageKind::Error);
            EXPECT_EQ(ui.messages().front().text, c.error);
        } else {
            EXPECT_TRUE(ui.messages().empty()) << route;
        }
    }
}

// A std::runtime_error is no engine error, so the action must let it through to the caller and
// show no message, but still close the table on the way out.
TEST(UserAccounts, OtherErrorsGoOnAfterClosingEverything) {
    StartedTree school;
    core::AppContext &ctx = school.ctx;
    ScriptedUserInterface ui;
    EXPECT_THROW(maintainUserAccounts(
                     userAccountParts(ctx), ui, [] { return true; },
                     [](core::TableComponent &) { throw std::runtime_error("fault"); }),
                 std::runtime_error);
    EXPECT_FALSE(ctx.dmSettings.taUserList.isOpen());
    EXPECT_TRUE(ui.messages().empty());
}

// The second callback stands for the password dialog, and its result says whether the change was
// saved. Only true brings the success message; a refusal, an unsaved change and an unknown user
// all end without one.
TEST(UserAccounts, ChangeOwnPasswordConfirmsOnlyASavedChange) {
    enum class Route { Refused, Saved, NotSaved, UnknownUser, TableMissing };
    struct Case {
        Route route;
        int dialogs;
        const char *message;  // nullptr: none
    };
    const std::string changed = "Your change of password was successful; you must use your new password next time "
                                "you log in to TARLO or verify your identity within TARLO.";
    for (const Case &c : std::vector<Case>{{Route::Refused, 0, nullptr},
                                           {Route::Saved, 1, changed.c_str()},
                                           {Route::NotSaved, 1, nullptr},
                                           {Route::UnknownUser, 0, nullptr},
                                           {Route::TableMissing, 0, kCannotOpenUserTableText}}) {
        StartedTree school;
        core::AppContext &ctx = school.ctx;
        // NOBODY has no row in the users table, so the dialog is not opened and nothing is
        // reported.
        ctx.user.CurrentUserName = c.route == Route::UnknownUser ? "NOBODY" : "TEACHER";
        // This action works on taUsers, not on the taUserList component that the account list
        // uses, so the missing file and the closing check have to be applied here.
        core::TableComponent &users = ctx.dmSettings.taUsers;
        if (c.route == Route::TableMissing) users.setFileName(users.fileName() + ".missing");
        ScriptedUserInterface ui;
        int dialogs = 0;
        changeOwnPassword(
            userAccountParts(ctx), ui, [&] { return c.route != Route::Refused; },
            [&](dbf::Cursor &row) {
                ++dialogs;
                // The cursor must already stand on the current user's row when the dialog gets it.
                // Only the seven letters of TEACHER are compared, so blanks that pad the field do
                // not matter.
                EXPECT_EQ(row.field("USER_NAME").asText().substr(0, 7), "TEACHER");
                return c.route == Route::Saved;
            });
        const int route = static_cast<int>(c.route);
        EXPECT_EQ(dialogs, c.dialogs) << route;
        EXPECT_FALSE(users.isOpen()) << route;
        if (c.message) {
            ASSERT_EQ(ui.messages().size(), 1u) << route;
            EXPECT_EQ(ui.messages().front().text, c.message) << route;
        } else {
            EXPECT_TRUE(ui.messages().empty()) << route;
        }
    }
}

}  // namespace
}  // namespace tarlo::users::test
