// The school choice of an LA installation over the LA demo tree: what typing a number, opening
// the list and choosing from it show, and what OK and Cancel leave in the installation globals.
#include <gtest/gtest.h>

#include <variant>

#include "core/dbf/cursor/Cursor.h"
#include "settings/GetSchoolNum.h"
#include "tests/settings/SettingsFixture.h"

namespace tarlo::settings::test {
namespace {

// One step of a case is a Type, a Pick or a CloseWithoutChoice. The text here is the whole content
// of the box after the edit, not the added characters, so deleting a digit of 9991001 is written
// as a second Type holding 999100.
struct Type {
    std::string text;
};
struct Pick {
    std::string name;  // chosen in the open list
};
struct CloseWithoutChoice {};
using Step = std::variant<Type, Pick, CloseWithoutChoice>;

// The record of a school in the table, by name.
std::uint32_t recnoOf(dbf::Cursor &schools, const std::string &name) {
    // The search moves the shared cursor, so the record it stood on is kept and put back at the
    // end. A name that is not in the table gives 0.
    const std::uint32_t keep = schools.recno();
    std::uint32_t found = 0;
    // A match ends the loop only after one more next(), so the result comes from the record number
    // kept in found and not from where the cursor stops.
    for (schools.first(); !schools.eof() && !found; schools.next())
        if (core::trimmedText(schools, "NAME") == name) found = schools.recno();
    if (keep) schools.goTo(keep);
    return found;
}

// Each case runs its steps on a new dialog with empty globals. The fields are compared before OK
// is pressed, and the globals after it.
TEST(SchoolChoice, TypingAndChoosingFillTheDialog) {
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::string number, name, type;
        bool ok;
        bool comboFocus;
    };
    // Six digits are an unfinished number: they stay in the box and no school is shown. Seven
    // characters are looked up, and when no school has them the box is emptied and the focus goes
    // to the list. So 999100 stays, while 9990000 is cleared.
    const std::vector<Case> cases = {
        {"known number", {Type{"9991001"}}, "9991001", "Hollins Lane Primary School", "Mainstream school", true, false},
        {"six digits", {Type{"999100"}}, "999100", "", "", false, false},
        {"a digit deleted", {Type{"9991001"}, Type{"999100"}}, "999100", "", "", false, false},
        {"unknown number", {Type{"9990000"}}, "", "", "", false, true},
        {"unknown after known", {Type{"9997004"}, Type{"9997005"}}, "", "", "", false, true},
        // What is typed is a value to look for, never part of an expression.
        {"quote typed", {Type{"99\"1001"}}, "", "", "", false, true},
        {"picked from the list", {Pick{"Oakmere School"}}, "9997004", "Oakmere School", "Special school", true, false},
        {"picked after an unknown number",
         {Type{"1234567"}, Pick{"Riverside Pupil Referral Unit"}},
         "9997003",
         "Riverside Pupil Referral Unit",
         "Pupil referral unit",
         true,
         false},
        {"list closed without a choice after a known number",
         {Type{"9994002"}, CloseWithoutChoice{}},
         "9994002",
         "Ashdown Academy",
         "Mainstream school",
         true,
         false},
        {"list closed without a choice, nothing shown", {CloseWithoutChoice{}}, "", "", "", false, false},
    };
    StartedTree la(mkdemo::InstallType::La);
    core::TableComponent &schools = la.ctx.dmLookup.taSchools;
    for (const Case &c : cases) {
        schools.open();
        schools.setOrder("NAME");
        schools.first();
        core::InstallationFlags globals;
        GetSchoolNum dialog(schools, globals, kShowDataSchoolCaption);
        EXPECT_FALSE(dialog.okEnabled()) << c.what;
        // Overwritten after each step, so only the request left by the last step counts. After
        // 1234567 the list is asked for, but the pick that follows must leave no request, hence
        // false in that row.
        bool comboFocus = false;
        for (const Step &step : c.steps) {
            if (const auto *type = std::get_if<Type>(&step)) {
                dialog.edSchoolNumChange(type->text);
            } else if (const auto *pick = std::get_if<Pick>(&step)) {
                dialog.cbSchoolEnter();
                dialog.cbSchoolDropDown();
                // The list has to open in name order whatever the steps before it did to the
                // table.
                EXPECT_EQ(schools.order(), "NAME") << c.what;
                dialog.cbSchoolCloseUp(recnoOf(schools, pick->name));
            } else {
                dialog.cbSchoolDropDown();
                dialog.cbSchoolCloseUp(std::nullopt);
            }
            comboFocus = dialog.takeComboFocus();
        }
        EXPECT_EQ(dialog.schoolNumber(), c.number) << c.what;
        EXPECT_EQ(dialog.schoolName(), c.name) << c.what;
        EXPECT_EQ(dialog.schoolType(), c.type) << c.what;
        EXPECT_EQ(dialog.okEnabled(), c.ok) << c.what;
        EXPECT_EQ(comboFocus, c.comboFocus) << c.what;
        if (c.comboFocus) {
            // Sent back to the list at its first school by name.
            EXPECT_EQ(schools.order(), "NAME") << c.what;
            EXPECT_EQ(core::trimmedText(schools, "NAME"), "Ashdown Academy") << c.what;
        }
        // OK reports whether it accepted. Without a school it must return false and leave the new
        // globals empty, which the three lines after it check.
        EXPECT_EQ(dialog.bbOKClick(), c.ok) << c.what;
        EXPECT_EQ(globals.SchoolNumber, c.ok ? c.number : "") << c.what;
        EXPECT_EQ(globals.SchoolName, c.ok ? c.name : "") << c.what;
        EXPECT_EQ(globals.SchoolType, c.ok ? c.type : "") << c.what;
        schools.close();
    }
}

// Runs the whole chooseSchool call, with a callback in place of the window. The callback's result
// decides whether a school counts as chosen.
TEST(SchoolChoice, OkSetsTheSchoolAndCancelLeavesItAndTheTableIsClosedEitherWay) {
    StartedTree la(mkdemo::InstallType::La);
    core::AppContext &ctx = la.ctx;
    ctx.installation.SchoolNumber = "before";
    ctx.installation.SchoolName = "before";
    ctx.installation.SchoolType = "before";
    // Cancel goes first, because the globals must still read "before" for that pass. After the OK
    // pass they hold the new school.
    for (const bool ok : {false, true}) {
        std::string seenOrder, seenFirst, seenCaption;
        const bool chosen =
            chooseSchool(ctx.dmLookup, ctx.installation, kClassCodesSchoolCaption, [&](GetSchoolNum &dialog) {
                // Noted inside the callback, while the table is still open. Once chooseSchool has
                // returned, the table is closed and its index name is empty.
                seenOrder = dialog.schools().order();
                seenFirst = core::trimmedText(dialog.schools(), "NAME");
                seenCaption = dialog.caption();
                dialog.edSchoolNumChange("9998001");
                // With ok false the right-hand side is not run, so a school is found in the dialog
                // but OK is never pressed, as with Cancel.
                return ok && dialog.bbOKClick();
            });
        EXPECT_EQ(chosen, ok);
        EXPECT_EQ(seenOrder, "NAME");
        EXPECT_EQ(seenFirst, "Ashdown Academy");
        EXPECT_EQ(seenCaption, "Select school for which to maintain class codes");
        EXPECT_EQ(ctx.installation.SchoolNumber, ok ? "9998001" : "before");
        EXPECT_EQ(ctx.installation.SchoolName, ok ? "Tarlo Virtual School" : "before");
        EXPECT_EQ(ctx.installation.SchoolType, ok ? "Virtual special" : "before");
        EXPECT_FALSE(ctx.dmLookup.taSchools.isOpen());
        EXPECT_EQ(ctx.dmLookup.taSchools.indexName(), "");
    }
}

}  // namespace
}  // namespace tarlo::settings::test
