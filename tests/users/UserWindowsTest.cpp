// The account windows offscreen: the temporary-password window cannot be dismissed unread, and
// the account list shows the accounts over the users cursor and follows what its buttons change.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "core/base/CursorReading.h"
#include "core/modules/CalculatedFields.h"
#include "core/modules/TableComponent.h"
#include "tests/platform/qt/QtTestSupport.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/EditedDialogCases.h"
#include "tests/support/QtTestKit.h"
#include "users/TfmTemporaryPasswordDialog.h"
#include "users/TfmUserDlg.h"
#include "users/TfmUserList.h"
#include "users/UserAccounts.h"
#include "users/UserAccountsContext.h"

namespace tarlo::users::test {
namespace {

using shell::test::StartupTree;
using ::tarlo::test::ScriptedUserInterface;

using tarlo::test::offscreenApp;

TEST(TemporaryPasswordWindow, CannotBeClosedUntilTheBoxIsTicked) {
    offscreenApp();
    // The window works on this object, so it is declared first and therefore destroyed last. The
    // second row is the password and the fourth the user name.
    TemporaryPassword logic({"A 'use-once' Password of", "12345678", "has been created for User Name", "JO"});
    TfmTemporaryPasswordDialog window(logic);
    window.show();
    // Escape reaches a dialog as reject() and the close box as a close event, so both ways out are
    // tried. close() returns false when the window turns the event down.
    window.reject();  // Escape
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.close());  // the close box
    EXPECT_TRUE(window.isVisible());
    auto *box = window.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    ASSERT_NE(box, nullptr);
    // Ticking the box is what lifts the refusal; the same reject() that was ignored above now
    // hides the window.
    box->setChecked(true);
    window.reject();
    EXPECT_FALSE(window.isVisible());
}

TEST(UserListWindow, ShowsTheAccountsAndFollowsWhatTheButtonsChange) {
    offscreenApp();
    StartupTree tree(mkdemo::InstallType::School, 0, true);
    core::AppContext ctx(tree.app());
    ScriptedUserInterface startupUi;
    {
        // Startup prepares the context the accounts are read through. It has its own scripted
        // interface, so its messages and answers stay apart from those of the account list.
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        ASSERT_TRUE(startup.FormCreate());
    }
    ctx.user.CurrentUserName = "MANAGER";
    ScriptedUserInterface ui;
    int shown = 0;
    maintainUserAccounts(
        userAccountParts(ctx), ui, [] { return true; },
        [&](core::TableComponent &users) {
            // The checks run inside this callback, so if it were never called the test would pass
            // without checking anything. The count compared after the call rules that out. A
            // failed ASSERT in here leaves only the callback, not the test.
            ++shown;
            UserDlgServices services;
            // No window is shown for the password made on enabling; confirming it directly takes
            // the place of ticking the box.
            services.showTemporaryPassword = [](TemporaryPassword &w) { w.setConfirmed(true); };
            UserList list(userAccountParts(ctx), ui, users, services, [](UserDlg &) { return false; });
            TfmUserList window(list, users);
            window.show();
            QApplication::processEvents();
            QAbstractItemModel *model = window.grid()->model();
            ASSERT_GE(model->rowCount(), 2);
            std::vector<std::string> names;
            // -1 means no row was found, which the assertion after the loop turns into a failure
            // before the value is used as a row.
            int teacher = -1;
            for (int r = 0; r < model->rowCount(); ++r) {
                names.push_back(model->index(r, 0).data().toString().toStdString());
                if (names.back() == "TEACHER") teacher = r;
            }
            EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "NAME order";
            ASSERT_GE(teacher, 0);
            EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("User's full name"));
            // Grid rows are in name order, so a grid row number is not a record number. The model
            // keeps the record number under Qt::UserRole + 1, and the cursor has to be moved there
            // before userFullName can read the matching account.
            users.goTo(model->index(teacher, 0).data(Qt::UserRole + 1).toUInt());
            EXPECT_EQ(model->index(teacher, 1).data().toString().toStdString(), core::userFullName(users));
            EXPECT_EQ(model->index(teacher, 3).data().toString(), QStringLiteral("Yes"));
            // Every column is wide enough for its title and its values, on one line.
            QTableView *grid = window.grid();
            EXPECT_FALSE(grid->wordWrap());
            // The widths as first shown are saved here, because resizeColumnsToContents overwrites
            // them below. Inside this callback the name hides the counter of the same name from
            // this point on.
            std::vector<int> shown;
            for (int c = 0; c < model->columnCount(); ++c) shown.push_back(grid->columnWidth(c));
            qt::test::savePicture(&window, QStringLiteral("user-list"));
            grid->resizeColumnsToContents();  // the widths the titles and values need
            for (int c = 0; c < model->columnCount(); ++c)
                EXPECT_GE(shown[static_cast<std::size_t>(c)], grid->columnWidth(c)) << "column " << c;

            // The buttons act on the chosen account, so TEACHER is made the current row before one
            // is looked for.
            window.grid()->setCurrentIndex(model->index(teacher, 0));
            // Finding the button by its caption is itself a check: for a live account it must read
            // "Disable user", and otherwise the pointer stays null.
            QPushButton *toggle = nullptr;
            for (QPushButton *b : window.findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Disable user")) toggle = b;
            ASSERT_NE(toggle, nullptr);
            // The reply must be waiting before click(), which runs the button's handler, question
            // included, before it returns.
            ui.answer(ui::Button::Yes);
            toggle->click();
            QApplication::processEvents();
            // The row is searched for again, since a refreshed model need not keep the account at
            // its old index.
            int after = -1;
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, 0).data().toString() == QStringLiteral("TEACHER")) after = r;
            ASSERT_GE(after, 0);
            EXPECT_EQ(model->index(after, 3).data().toString(), QStringLiteral("No"));
            EXPECT_EQ(toggle->text(), QStringLiteral("Enable user"));
            window.close();
        });
    EXPECT_EQ(shown, 1);
}

// An account's details typed into the user dialog are not thrown away by Escape, Cancel or the
// close box without the question; Yes stores them in the account's row.
TEST(UserDialogWindow, AsksBeforeTypedDetailsAreThrownAway) {
    offscreenApp();
    StartupTree tree(mkdemo::InstallType::School, 0, true);
    core::AppContext ctx(tree.app());
    ScriptedUserInterface startupUi;
    {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        ASSERT_TRUE(startup.FormCreate());
    }
    ctx.user.CurrentUserName = "MANAGER";
    ScriptedUserInterface ui;
    bool ran = false;
    maintainUserAccounts(
        userAccountParts(ctx), ui, [] { return true; },
        [&](core::TableComponent &users) {
            ran = true;
            int entry = 0;
            // The helper calls this function for each dialog it needs, and each call builds a new
            // one over the TEACHER row.
            tarlo::test::expectAsksBeforeThrowingAway("user dialog", [&] {
                // This function returns a value, and ASSERT macros only work in functions
                // returning void, so EXPECT is used.
                EXPECT_TRUE(locateUser(users, "TEACHER"));
                struct Open {
                    Open(core::AppContext &ctx, ScriptedUserInterface &ui, core::TableComponent &users)
                        : logic(userAccountParts(ctx), ui, users, "EditUser", {}), dialog(loaded(logic)) {}
                    static UserDlg &loaded(UserDlg &d) {
                        d.loadValues();  // the row's values, as the account list does before it shows the dialog
                        return d;
                    }
                    // The logic must stay declared above the dialog. Members are built in this
                    // order, and the dialog is made from the logic after loadValues has filled it.
                    UserDlg logic;
                    TfmUserDlg dialog;
                };
                auto o = std::make_shared<Open>(ctx, ui, users);
                // A new last digit gives each dialog its own number, so a value stored by an
                // earlier one cannot pass for this one's. With one digit the number has 13
                // characters, exactly what TELEPHONE holds; a tenth entry would make 14 and be
                // refused.
                const std::string phone = "0161 496 000" + std::to_string(++entry);
                tarlo::test::EditedDialog e{&o->dialog, &ui};
                // Real key presses are sent so that the change counts as typed by the user.
                // Selecting the old number first makes the keys replace it instead of adding to
                // it.
                e.enter = [o, phone] {
                    QLineEdit *box = o->dialog.edTelephone;
                    box->setFocus();
                    box->selectAll();
                    QTest::keyClicks(box, QString::fromStdString(phone));
                };
                e.shown = [o, phone] { return o->dialog.edTelephone->text().toStdString() == phone; };
                // This reads the table, not the dialog. The row is located first, and a missing
                // account counts as not stored.
                e.stored = [&users, phone] {
                    return locateUser(users, "TEACHER") && core::trimmedText(users, "TELEPHONE") == phone;
                };
                // EditedDialog holds only a plain pointer to the dialog, so it also has to own the
                // object that contains it.
                e.keep = o;
                return e;
            });
        });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tarlo::users::test
