// The class dialog over the LA demo tree: adding and renaming a school's class, the case rules,
// the pupils moved by a rename (and only they), codes with quotes, and a rename that meets a
// record lock of another user and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/modules/TableComponent.h"
#include "pupils/ClassDlg.h"
#include "settings/ClassList.h"
#include "tests/settings/SettingsFixture.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using settings::test::appendRow;
using settings::test::ScriptedUserInterface;
using settings::test::StartedTree;
using shell::test::column;
using shell::test::number;
using shell::test::text;

// The year's table holds pupils of both schools, so a rename for kOwn that forgot the school would
// show up among kOther's pupils.
constexpr const char *kOwn = "9990009";
constexpr const char *kOther = "9991234";

// The LA tree working as one school with the classes 3a, 4b and 7"B' of 2010/2011, five
// pupils of 3a placed so that they lie apart in the CLASS order, a 3a pupil of another school
// and a 3a pupil of the year before.
struct ClassWorld {
    ClassWorld() : la(mkdemo::InstallType::La, 0), ctx(la.ctx) {
        ctx.installation.SchoolNumber = kOwn;
        ctx.installation.SchoolName = "Oakmere School";
        classes = la.data("Data/PPD/Classes.dbf");
        year = la.data("Data/PPD/2011.dbf");
        earlier = la.data("Data/PPD/2010.dbf");
        // The third code holds both kinds of quote, so it breaks any expression that merely wraps
        // a class code in one or the other.
        for (const char *code : {"3a", "4b", "7\"B'"})
            appendRow(classes, {{"SCHOOL_NUM", text(kOwn)}, {"CLASS", text(code)}, {"YEAR", text("2011")}});
        appendRow(classes, {{"SCHOOL_NUM", text(kOwn)}, {"CLASS", text("3a")}, {"YEAR", text("2010")}});
        int pupil = 900001;
        // The pupils get IDs 900001 to 900009 in this order. The fourth belongs to the other
        // school, the second is stored as 3A, and the last must stay a 3a pupil of this school for
        // the record lock test.
        const std::vector<std::pair<std::string, std::string>> rows = {{kOwn, "3a"},   {kOwn, "3A"}, {kOwn, "3a"},
                                                                       {kOther, "3a"}, {kOwn, "3a"}, {kOwn, "7\"B'"},
                                                                       {kOwn, "3a"},   {kOwn, "4b"}, {kOwn, "3a"}};
        for (const auto &[school, code] : rows)
            appendRow(year, {{"PUPIL_ID", number(pupil++)}, {"SCHOOL_NUM", text(school)}, {"CLASS", text(code)}});
        if (std::filesystem::exists(earlier))
            appendRow(earlier, {{"PUPIL_ID", number(900001)}, {"SCHOOL_NUM", text(kOwn)}, {"CLASS", text("3a")}});
        // The rows are in place before the list is opened, and the code list is then built from
        // the open table.
        settings::openClassList(ctx.dmPupilData, ctx.installation, ctx.years);
        rebuild();
    }
    // A destructor's body runs before the members are destroyed, so the list is closed while la
    // still exists.
    ~ClassWorld() { ctx.dmPupilData.taClassList.close(); }

    core::TableComponent &list() { return ctx.dmPupilData.taClassList; }
    void rebuild() { settings::rebuildClassCodeList(list(), ctx.lookups.ClassCodeList); }
    // Leaves the list on the matching row, from which a dialog in Edit mode takes the class to
    // rename. The match counts case; without one the list ends at eof and the result is false.
    bool positionOn(const std::string &code) {
        for (list().first(); !list().eof(); list().next())
            if (core::trimmedText(list(), "CLASS") == code) return true;
        return false;
    }
    // The classes of this test's pupils of the year at a school, in record order.
    std::vector<std::string> classesAt(const char *school) const {
        // Only this school's IDs are tested against 900001, to leave out pupils the demo tree may
        // already hold there. The other school's are returned unfiltered, and otherClasses narrows
        // them to 3a.
        const auto schools = column(year, "SCHOOL_NUM");
        const auto codes = column(year, "CLASS");
        const auto ids = column(year, "PUPIL_ID");
        std::vector<std::string> out;
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (schools[i] == school && (school == kOther || std::stod(ids[i]) >= 900001)) out.push_back(codes[i]);
        return out;
    }
    std::vector<std::string> ownClasses() const { return classesAt(kOwn); }
    // The other school's pupils in a class 3a, in any case.
    std::vector<std::string> otherClasses() const {
        // Ignoring case keeps a pupil wrongly changed from 3a to 3A in the result, where the
        // comparison with 3a then fails.
        std::vector<std::string> out;
        for (const std::string &c : classesAt(kOther))
            if (core::equalsIgnoringCase(c, "3a")) out.push_back(c);
        return out;
    }
    // Classes.dbf's codes of the school for a year.
    std::vector<std::string> classRows(const char *year) const {
        // The parameter year hides the member of the same name; the rows come from classes.
        const auto schools = column(classes, "SCHOOL_NUM");
        const auto codes = column(classes, "CLASS");
        const auto years = column(classes, "YEAR");
        std::vector<std::string> out;
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (schools[i] == kOwn && years[i] == year) out.push_back(codes[i]);
        return out;
    }

    // la comes first because ctx refers into it and members are constructed in the order of their
    // declaration.
    StartedTree la;
    core::AppContext &ctx;
    std::string classes, year, earlier;
};

TEST(ClassDlg, TextsAndTheSaveButtonFollowTheBox) {
    ClassWorld w;
    ScriptedUserInterface ui;
    for (ClassDialogMode mode : {ClassDialogMode::Add, ClassDialogMode::Edit}) {
        // The list stands on 4b in both modes, which shows that Add starts with an empty box
        // whatever the current row is.
        ASSERT_TRUE(w.positionOn("4b"));
        ClassDlg dlg(pupilRecordParts(w.ctx), ui, mode);
        const bool add = mode == ClassDialogMode::Add;
        EXPECT_EQ(dlg.caption(),
                  std::string(add ? "Add" : "Edit") + " a class for 2010/2011 for DfE 9990009, Oakmere School");
        EXPECT_EQ(dlg.label(), "Class (registration group) code for the academic year 2010/2011");
        EXPECT_EQ(dlg.text(), add ? "" : "4b");
        EXPECT_EQ(dlg.originalClassCode(), add ? "" : "4b");
        EXPECT_FALSE(dlg.saveEnabled()) << "Save waits for a character typed";
        // edClassChange is passed the whole text of the box, not the key typed.
        dlg.edClassChange("4");
        EXPECT_TRUE(dlg.saveEnabled());
        dlg.edClassChange("");
        EXPECT_FALSE(dlg.saveEnabled()) << "and is disabled again when the box is emptied";
        // At most the field's ten bytes, never cut inside a character.
        dlg.edClassChange("ABCDEFGHIJKL");
        EXPECT_EQ(dlg.text(), "ABCDEFGHIJ");
        // Ł takes two bytes in UTF-8, so six of them make 12 bytes and the ten allowed hold five.
        dlg.edClassChange("ŁŁŁŁŁŁ");
        EXPECT_EQ(dlg.text(), "ŁŁŁŁŁ");
        dlg.bbCancelClick();
    }
    EXPECT_EQ(ClassDlg::helpContext(), 5060);
}

TEST(ClassDlg, AddRefusesAnEmptyCodeAndOneThatExistsInAnyCase) {
    ClassWorld w;
    // Counted before the dialogs open, to show that neither the refused codes nor the cancelled
    // one left a row.
    const std::size_t rows = column(w.classes, "CLASS").size();
    struct Case {
        std::string typed;
        std::string message;
    };
    // Spaces alone count as no code. The last three differ from stored codes only in case.
    const std::vector<Case> cases = {{"", kClassCodeMissing},
                                     {"   ", kClassCodeMissing},
                                     {"3A", kClassCodeExists},
                                     {"4B", kClassCodeExists},
                                     {"7\"b'", kClassCodeExists}};
    for (const Case &c : cases) {
        // A new interface for each case, so that its message count starts at zero.
        ScriptedUserInterface ui;
        ClassDlg dlg(pupilRecordParts(w.ctx), ui, ClassDialogMode::Add);
        dlg.edClassChange(c.typed);
        EXPECT_FALSE(dlg.bbOKClick()) << c.typed;
        ASSERT_EQ(ui.messages().size(), 1u) << c.typed;
        EXPECT_EQ(ui.messages()[0].text, c.message) << c.typed;
        EXPECT_EQ(ui.messages()[0].kind, ui::MessageKind::Error);
        EXPECT_EQ(ui.messages()[0].helpContext, 5060);
        // A refused save leaves the dialog open, so it is cancelled before the next one is made.
        dlg.bbCancelClick();
    }
    {
        // Cancel of "Add" after typing leaves no row behind.
        ScriptedUserInterface ui;
        ClassDlg dlg(pupilRecordParts(w.ctx), ui, ClassDialogMode::Add);
        dlg.edClassChange("9Z");
        dlg.bbCancelClick();
    }
    EXPECT_EQ(column(w.classes, "CLASS").size(), rows);

    ScriptedUserInterface ui;
    ClassDlg dlg(pupilRecordParts(w.ctx), ui, ClassDialogMode::Add);
    dlg.edClassChange("5C");
    ASSERT_TRUE(dlg.bbOKClick());
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(dlg.savedCode(), "5C");
    // The new class is the list's current row, of the school and year.
    EXPECT_EQ(core::trimmedText(w.list(), "CLASS"), "5C");
    EXPECT_EQ(core::trimmedText(w.list(), "SCHOOL_NUM"), kOwn);
    EXPECT_EQ(core::trimmedText(w.list(), "YEAR"), "2011");
    EXPECT_EQ(column(w.classes, "CLASS").size(), rows + 1);
}

TEST(ClassDlg, ARenameMovesEveryPupilOfTheClassAtThisSchoolThisYear) {
    ClassWorld w;
    ASSERT_TRUE(w.positionOn("3a"));
    ScriptedUserInterface ui;
    ClassDlg dlg(pupilRecordParts(w.ctx), ui, ClassDialogMode::Edit);
    dlg.edClassChange("3A");  // the class's own code in another case
    // The check for an existing class must not count the class being renamed, or 3A would be
    // refused because of 3a.
    ASSERT_TRUE(dlg.bbOKClick());
    EXPECT_TRUE(ui.messages().empty());
    // Eight entries for nine pupils, since 900004 is the other school's. The second was 3A before
    // the rename.
    EXPECT_EQ(w.ownClasses(), (std::vector<std::string>{"3A", "3A", "3A", "3A", "7\"B'", "3A", "4b", "3A"}));
    EXPECT_EQ(w.otherClasses(), (std::vector<std::string>{"3a"})) << "another school keeps its class";
    if (std::filesystem::exists(w.earlier))
        EXPECT_EQ(column(w.earlier, "CLASS").back(), "3a") << "an earlier year keeps its class";
    w.list().close();
    EXPECT_EQ(w.classRows("2011"), (std::vector<std::string>{"3A", "4b", "7\"B'"}));
    EXPECT_EQ(w.classRows("2010"), (std::vector<std::string>{"3a"}));
}

TEST(ClassDlg, ACodeWithQuotesRenamesItsPupils) {
    ClassWorld w;
    ASSERT_TRUE(w.positionOn("7\"B'"));
    ScriptedUserInterface ui;
    ClassDlg dlg(pupilRecordParts(w.ctx), ui, ClassDialogMode::Edit);
    // The old and the new code both hold the two kinds of quote, so the search for the pupils and
    // the value written are both tried.
    dlg.edClassChange("8'C\"");
    ASSERT_TRUE(dlg.bbOKClick());
    EXPECT_EQ(w.ownClasses(), (std::vector<std::string>{"3a", "3A", "3a", "3a", "8'C\"", "3a", "4b", "3a"}));
}

TEST(ClassDlg, ARenameIsRefusedOntoAnotherClassOrWhenUnchanged) {
    ClassWorld w;
    const std::vector<std::string> before = w.ownClasses();
    struct Case {
        std::string typed;
        ui::MessageKind kind;
        std::string message;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"4b", ui::MessageKind::Error, kClassCodeRenameExists, false},
        {"4B", ui::MessageKind::Error, kClassCodeRenameExists, false},  // another class in another case
        {"", ui::MessageKind::Error, kClassCodeMissing, false},
        {"3a", ui::MessageKind::Information, kClassCodeUnchanged, true},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(w.positionOn("3a"));
        ScriptedUserInterface ui;
        ClassDlg dlg(pupilRecordParts(w.ctx), ui, ClassDialogMode::Edit);
        // The first change makes the box differ from the original, so the 3a case is a return to
        // the old code and the outcome rests on the final text.
        dlg.edClassChange(c.typed + "x");
        dlg.edClassChange(c.typed);
        EXPECT_EQ(dlg.bbOKClick(), c.closes) << c.typed;
        ASSERT_EQ(ui.messages().size(), 1u) << c.typed;
        EXPECT_EQ(ui.messages()[0].kind, c.kind) << c.typed;
        EXPECT_EQ(ui.messages()[0].text, c.message) << c.typed;
        // The unchanged code closes the dialog with a note, while the errors keep it open.
        if (!c.closes) dlg.bbCancelClick();
    }
    EXPECT_EQ(w.ownClasses(), before);
    EXPECT_EQ(w.classRows("2011"), (std::vector<std::string>{"3a", "4b", "7\"B'"}));
}

TEST(ClassDlg, ARowLockedByAnotherUserStopsTheRenameBeforeAnythingIsWritten) {
    ClassWorld w;
    const std::vector<std::string> before = w.ownClasses();
    // Another user edits the last 3a pupil of the school.
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = shell::test::kPassword;
    other.open(w.year, o);
    // With no order set, the last record is the row ClassWorld appended last, pupil 900009.
    other.setOrder("");
    other.goTo(other.recordCount());
    ASSERT_EQ(core::trimmedText(other, "CLASS"), "3a");
    // The edit holds the record until the cancel below. It is the last of the five 3a pupils, so a
    // rename that wrote as it went would already have changed 900001, 900003, 900005 and 900007
    // before meeting the lock.
    other.edit();

    ASSERT_TRUE(w.positionOn("3a"));
    {
        ScriptedUserInterface ui;
        ClassDlg dlg(pupilRecordParts(w.ctx), ui, ClassDialogMode::Edit);
        dlg.edClassChange("3Z");
        EXPECT_FALSE(dlg.bbOKClick());
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, "Record is locked by another user.");
        dlg.bbCancelClick();
    }
    EXPECT_EQ(w.ownClasses(), before);
    EXPECT_EQ(core::trimmedText(w.list(), "CLASS"), "3a");

    // Once the other user is done the same rename goes through.
    other.cancel();
    other.close();
    ASSERT_TRUE(w.positionOn("3a"));
    ScriptedUserInterface ui;
    ClassDlg dlg(pupilRecordParts(w.ctx), ui, ClassDialogMode::Edit);
    dlg.edClassChange("3Z");
    EXPECT_TRUE(dlg.bbOKClick());
    // 900002 keeps 3A: the rename takes pupils whose stored code equals the old one with case
    // counted, while the check for an existing class ignores case.
    EXPECT_EQ(w.ownClasses(), (std::vector<std::string>{"3Z", "3A", "3Z", "3Z", "7\"B'", "3Z", "4b", "3Z"}));
}

}  // namespace
}  // namespace tarlo::pupils::test
