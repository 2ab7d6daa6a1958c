// The class-code, qualification-type and no-data lists over the LA demo tree: which deletions
// are refused, which are asked and done, codes with quotes and full-width codes found exactly,
// and the schools without pupil records.
#include <gtest/gtest.h>

#include "core/modules/TableComponent.h"
#include "settings/ClassList.h"
#include "settings/SettingsContext.h"
#include "settings/NoDataList.h"
#include "settings/UserQualTypeList.h"
#include "tests/settings/SettingsFixture.h"

namespace tarlo::settings::test {
namespace {

using shell::test::column;
using shell::test::number;
using shell::test::text;
using ui::Button;

constexpr const char *kOther = "9991234";  // Brookfield Special School
constexpr const char *kOwn = "9990009";    // a school of its own classes only

// Leaves the table on the first row whose trimmed field equals the value, which is the row the
// dialogs then act on; when none matches, the table ends up past its last row. The rows are
// compared one by one, so quotes in a value need no escaping and "8" does not match "8C".
bool positionOn(core::TableComponent &table, const std::string &field, const std::string &value) {
    for (table.first(); !table.eof(); table.next())
        if (core::trimmedText(table, field) == value) return true;
    return false;
}

// The demo tree is made to stand for another school of the LA, with classes and pupils added
// straight to the files. One list table then serves all the cases, each with a dialog of its own.
TEST(ClassList, DeletionIsRefusedOnlyWhileAPupilOfThisSchoolAndYearIsInTheClass) {
    StartedTree la(mkdemo::InstallType::La, 0);
    core::AppContext &ctx = la.ctx;
    // Changed before the list is opened, so the rows listed and the label are those of this
    // school.
    ctx.installation.SchoolNumber = kOwn;
    ctx.installation.SchoolName = "Oakmere School";
    const std::string classes = la.data("Data/PPD/Classes.dbf");
    const std::string year = la.data("Data/PPD/2011.dbf");
    for (const char *code : {"7B", "ABCDEFGHIJ", "7\"B", "8C", "FREE"})
        appendRow(classes, {{"SCHOOL_NUM", text(kOwn)}, {"CLASS", text(code)}, {"YEAR", text("2011")}});
    // The same code a year earlier is another class.
    appendRow(classes, {{"SCHOOL_NUM", text(kOwn)}, {"CLASS", text("OLD")}, {"YEAR", text("2010")}});
    // Counted up for each row added, so that no two pupils share an ID.
    int pupil = 900001;
    // Each pupil tests one limit of the search: 7B is used by the other school only, ABCDEFGHIJ
    // has ten characters, and 7"B has a quote in it. The pupil in "8" must not be taken for one in
    // 8C, while "8C " with its trailing blank does count for 8C. FREE has no pupil.
    for (const auto &[school, code] : std::vector<std::pair<std::string, std::string>>{
             {kOther, "7B"}, {kOwn, "ABCDEFGHIJ"}, {kOwn, "7\"B"}, {kOwn, "8"}, {kOwn, "8C "}})
        appendRow(year, {{"PUPIL_ID", number(pupil++)}, {"SCHOOL_NUM", text(school)}, {"CLASS", text(code)}});

    struct Case {
        std::string code;
        Button answer;  // None: refused without a question
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"7B", Button::Yes, true},            // used only by another school of the LA
        {"ABCDEFGHIJ", Button::None, false},  // ten characters, sought as they stand
        {"7\"B", Button::None, false},        // a quote is part of the code
        {"8C", Button::None, false},         {"FREE", Button::No, false},
    };
    const std::string inUse = "You cannot delete a class code for an academic year whilst there are pupils assigned "
                              "to that class for the same academic year";
    openClassList(ctx.dmPupilData, ctx.installation, ctx.years);
    core::TableComponent &list = ctx.dmPupilData.taClassList;
    ClassList logic(classListParts(ctx), la.startupUi, list, {});
    // The year 2011 is shown as the academic year that ends in it, 2010/2011.
    EXPECT_EQ(logic.label(), "Maintain class codes for the academic year 2010/2011 for DfE 9990009, Oakmere School");
    logic.rebuildClassCodeList();
    // Sorted by code, with the quote coming before the letters, so 7"B stands ahead of 7B. OLD is
    // absent because its row belongs to 2010.
    EXPECT_EQ(ctx.lookups.ClassCodeList, (core::StringList{"7\"B", "7B", "8C", "ABCDEFGHIJ", "FREE"}));
    for (const Case &c : cases) {
        ScriptedUserInterface ui;
        ClassList dialog(classListParts(ctx), ui, list, {});
        // Deletion takes the row the list stands on, so a case that cannot find its code stops the
        // test before another class is deleted.
        ASSERT_TRUE(positionOn(list, "CLASS", c.code)) << c.code;
        // An answer is prepared only where a question is expected; a refusal asks for none.
        if (c.answer != Button::None) ui.answer(c.answer);
        dialog.sbDeleteClick();
        ASSERT_EQ(ui.messages().size(), 1u) << c.code;
        const ui::Message m = ui.messages()[0];
        if (c.answer == Button::None) {
            EXPECT_EQ(m.kind, ui::MessageKind::Warning) << c.code;
            EXPECT_EQ(m.text, inUse) << c.code;
        } else {
            EXPECT_EQ(m.kind, ui::MessageKind::Confirmation) << c.code;
            EXPECT_EQ(m.text,
                      "Are you sure you wish to delete class code " + c.code + " for the academic year 2010/2011?");
            EXPECT_EQ(m.buttons, Button::Yes | Button::No);
        }
        EXPECT_EQ(m.helpContext, 5050);
        const std::vector<std::string> codes = ctx.lookups.ClassCodeList;
        // The test rebuilds the code list only once, before the loop, so a count of 0 here shows
        // that the deletion itself refreshed the list. After a refusal or a No the code is still
        // there once.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.code), c.deleted ? 0 : 1) << c.code;
        // The search for assigned pupils must leave the year's pupil table closed, whichever way
        // it ends.
        EXPECT_FALSE(ctx.dmPupilData.taMinus0.isOpen()) << c.code;
    }
    // The list is closed before its file is read back, so the result is what was stored.
    list.close();
    // Read back from the file: only this school's 7B is gone (deleted rows are not read back).
    const std::vector<std::string> schools = column(classes, "SCHOOL_NUM");
    // The two columns are read separately and paired by position; this works because both reads go
    // over the same rows.
    const std::vector<std::string> codes = column(classes, "CLASS");
    std::vector<std::string> own;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (schools[i] == kOwn) own.push_back(codes[i]);
    // These are in the order they were appended, not sorted as in the code list above. OLD appears
    // because the rows are picked by school and not by year.
    EXPECT_EQ(own, (std::vector<std::string>{"ABCDEFGHIJ", "7\"B", "8C", "FREE", "OLD"}));
}

// With no row to stand on, Edit and Delete must do nothing at all: no callback and no message.
TEST(ClassList, AnEmptyListOffersOnlyAdd) {
    StartedTree la(mkdemo::InstallType::La, 0);
    core::AppContext &ctx = la.ctx;
    ctx.installation.SchoolNumber = "9990000";  // a school without classes
    openClassList(ctx.dmPupilData, ctx.installation, ctx.years);
    ScriptedUserInterface ui;
    std::vector<std::string> modes;
    // Stands in for the edit dialog: it notes the mode it was called with and reports success.
    ClassList dialog(classListParts(ctx), ui, ctx.dmPupilData.taClassList, [&](const std::string &mode) {
        modes.push_back(mode);
        return true;
    });
    EXPECT_FALSE(dialog.editEnabled());
    dialog.sbEditClick();
    dialog.sbDeleteClick();
    dialog.sbAddClick();
    // Three buttons were clicked, but only Add came through to the callback.
    EXPECT_EQ(modes, std::vector<std::string>{"Add"});
    EXPECT_TRUE(ui.messages().empty());
}

// Unlike a class code, a qualification type is not tied to a year, so one use in any year is
// enough to keep it.
TEST(UserQualTypeList, ATypeUsedInAnyYearIsKeptAndAnUnusedOneDeletedOnYes) {
    StartedTree la(mkdemo::InstallType::La, 0);
    core::AppContext &ctx = la.ctx;
    ctx.installation.SchoolNumber = kOwn;
    ctx.installation.SchoolName = "Oakmere School";
    const std::string types = la.data("Data/PPD/USERQUALTYPES.DBF");
    const std::string quals = la.data("Data/PPD/ADDQUALS.DBF");
    for (const char *type : {"Used long ago", "Unused", "Entry \"Level\" (1)", "Kept"})
        appendRow(types, {{"TYPE", text(type)}});
    // The use lies in 2006/2007 while the system year is 2011, so a search limited to the current
    // year would miss it and allow the deletion.
    appendRow(quals,
              {{"PUPIL_ID", number(900001)}, {"ACAD_YEAR", text("2006/2007")}, {"QUAL_TYPE", text("Used long ago")}});
    // Quotes and brackets in a type have to be matched as plain characters, or this use would be
    // overlooked.
    appendRow(
        quals,
        {{"PUPIL_ID", number(900002)}, {"ACAD_YEAR", text("2010/2011")}, {"QUAL_TYPE", text("Entry \"Level\" (1)")}});
    struct Case {
        std::string type;
        Button answer;  // None: refused
        bool deleted;
    };
    const std::vector<Case> cases = {{"Used long ago", Button::None, false},
                                     {"Entry \"Level\" (1)", Button::None, false},
                                     {"Kept", Button::No, false},
                                     {"Unused", Button::Yes, true}};
    core::TableComponent &list = ctx.dmPupilData.taUserQualTypes;
    // The list is opened in the order of TYPE, so the index is named before the open.
    list.setIndexName("TYPE");
    list.open();
    for (const Case &c : cases) {
        ScriptedUserInterface ui;
        UserQualTypeList dialog(ctx.dmPupilData, ctx.installation, ui, list, {});
        EXPECT_EQ(dialog.label(), "Maintain additonal qualification types for DfE 9990009, Oakmere School");
        ASSERT_TRUE(positionOn(list, "TYPE", c.type)) << c.type;
        if (c.answer != Button::None) ui.answer(c.answer);
        dialog.sbDeleteClick();
        ASSERT_EQ(ui.messages().size(), 1u) << c.type;
        if (c.answer == Button::None)
            EXPECT_EQ(ui.messages()[0].text,
                      "You cannot delete a school-maintained additional qualification type whilst there are pupils "
                      "with additional qualifications assigned to that qualification type");
        else
            EXPECT_EQ(ui.messages()[0].text,
                      "Are you sure you wish to delete school-maintained additional qualification type '" + c.type +
                          "'?");
        // Searched again from the first row: the type must be gone after Yes and still present
        // after a refusal or a No. Moving the table does no harm, as each case positions it anew.
        EXPECT_EQ(positionOn(list, "TYPE", c.type), !c.deleted) << c.type;
        EXPECT_FALSE(ctx.dmPupilData.taAddQuals.isOpen());
    }
    list.close();
    // The file holds exactly the added types less the deleted one, so the demo tree brings no
    // types of its own.
    EXPECT_EQ(column(types, "TYPE"), (std::vector<std::string>{"Used long ago", "Entry \"Level\" (1)", "Kept"}));
}

TEST(NoDataList, ListsTheSchoolsWithoutACurrentYearRow) {
    StartedTree la(mkdemo::InstallType::La, 0);
    core::AppContext &ctx = la.ctx;
    // Every school of the tree gets a row of 2011; two new schools have none.
    const std::string schools = la.data("Data/LKP/Schools.dbf");
    int pupil = 900001;
    // The school numbers are read once, before the two new schools are added, so those two get no
    // pupil row.
    for (const std::string &school : column(schools, "SCHOOL_NUM"))
        appendRow(la.data("Data/PPD/2011.dbf"), {{"PUPIL_ID", number(pupil++)}, {"SCHOOL_NUM", text(school)}});
    // Added with the higher number first and with names that sort the other way round from the
    // numbers. Neither the file's order nor the order of names would give the expected list, only
    // the order of numbers.
    appendRow(schools, {{"SCHOOL_NUM", text("9990002")}, {"NAME", text("Alpha \"New\" School")}});
    appendRow(schools, {{"SCHOOL_NUM", text("9990001")}, {"NAME", text("Zeta School")}});
    const NoDataList list = findSchoolsWithoutData(ctx.years, ctx.dmLookup, ctx.dmPupilData);
    EXPECT_EQ(list.caption, "Schools for whom there are no pupil records for 2011");
    EXPECT_EQ(list.lblIntroText, "There are no pupil records for 2011 for the following schools:");
    // A line is the school number, a tab and the name, with the quotes in the name kept as they
    // are.
    EXPECT_EQ(list.lines, (std::vector<std::string>{"9990001\tZeta School", "9990002\tAlpha \"New\" School"}));
    // Both tables used by the search must be closed again when it returns.
    EXPECT_FALSE(ctx.dmLookup.taSchools.isOpen());
    EXPECT_FALSE(ctx.dmPupilData.taLookupLists.isOpen());
}

}  // namespace
}  // namespace tarlo::settings::test
