// The note, qualification-type and qualification editors over the School demo tree: what each
// refuses and with which message, what it writes, and that a rename of a type reaches every
// qualification of it or none.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/dbf/Value.h"
#include "pupils/additional/AddQualsEditor.h"
#include "pupils/additional/NoteEditor.h"
#include "pupils/additional/UserQualTypeDlg.h"
#include "tests/pupils/additional/AdditionalWorld.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using ui::MessageKind;

dbf::Date day(int y, int m, int d) { return dbf::Date::fromYmd(y, m, d); }

bool contains(const std::vector<std::string> &list, const std::string &item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(EditorPlacement, CentresOnTheGridWithHalvesRoundedTowardZero) {
    struct Case {
        ScreenBounds grid;
        int width, height;
        ScreenPoint at;
    };
    // The place is the grid's corner plus half the difference in size: 100 + (600 - 400) / 2 = 200
    // and 200 + (300 - 100) / 2 = 300. In the last case the dialog is larger than the grid, so the
    // halves are negative: -2.5 becomes -2 and gives 98, -25.5 becomes -25 and gives 175. Rounding
    // down would give 97 and 174.
    const std::vector<Case> cases = {
        {{100, 200, 600, 300}, 400, 100, {200, 300}},
        {{100, 200, 601, 301}, 400, 100, {200, 300}},  // 100.5 and 100.5 go down
        {{100, 200, 300, 100}, 305, 151, {98, 175}},   // -2.5 and -25.5 go up
    };
    for (const Case &c : cases)
        EXPECT_EQ(centredOn(c.grid, c.width, c.height), c.at) << c.grid.width << "x" << c.grid.height;
}

// ---- the note editor

TEST(NoteEditor, ABlankNoteIsRefusedAndNothingWritten) {
    AdditionalWorld w;
    // Blanks alone count as no text. Both cases can share one world because a refusal must leave
    // the notes empty, while the message list is new for each.
    for (const std::string blank : {"", "   "}) {
        ScriptedUserInterface ui;
        NoteEditor editor(w.pupilTable(), w.notes(), ui, EditorMode::Add, {}, AdditionalWorld::clockAt(2011, 3, 5));
        EXPECT_FALSE(editor.bbOKClick(blank));
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text,
                  "You cannot save a blank note - please either enter some text, or press Cancel to exit");
        EXPECT_EQ(ui.messages()[0].kind, MessageKind::Error);
        EXPECT_EQ(ui.messages()[0].helpContext, 5330);
        EXPECT_TRUE(w.notes().isEmpty());
    }
}

TEST(NoteEditor, AddDatesTheNoteTodayAndListsItFirst) {
    AdditionalWorld w;
    w.addNote("Older note", day(2010, 11, 1));
    ScriptedUserInterface ui;
    // The clock is fixed at 5 March 2011, so the dates written can be compared exactly on whatever
    // day the test runs.
    NoteEditor editor(w.pupilTable(), w.notes(), ui, EditorMode::Add, {}, AdditionalWorld::clockAt(2011, 3, 5));
    EXPECT_EQ(editor.caption(), "Add note for " + w.forename() + " " + w.surname());
    EXPECT_EQ(editor.initialText(), "");
    ASSERT_TRUE(editor.bbOKClick("Read a whole page aloud"));
    EXPECT_TRUE(ui.messages().empty());

    // The new note was appended last but must come first: it is dated 5 March 2011 and the older
    // one 1 November 2010.
    w.notes().first();
    EXPECT_EQ(core::trimmedText(w.notes(), "NOTE"), "Read a whole page aloud");
    EXPECT_EQ(w.notes().field("CREATED").asDate(), day(2011, 3, 5));
    EXPECT_EQ(w.notes().field("INDEX_DATE").asDate(), day(2011, 3, 5));
    // A new note has no update date. INDEX_DATE holds the creation date until the note is changed.
    EXPECT_TRUE(w.notes().field("UPDATED").asDate().isBlank());
    EXPECT_EQ(w.notes().field("PUPIL_ID").asNumber(), w.pupil);
    w.notes().next();
    EXPECT_EQ(core::trimmedText(w.notes(), "NOTE"), "Older note");
}

TEST(NoteEditor, EditWritesOnlyAChangedText) {
    struct Case {
        std::string typed;
        bool written;
    };
    // Trailing blanks are no change: "Likes maths   " is accepted and closes the editor, but
    // leaves the dates as they were. Only the third text is written.
    for (const Case &c : {Case{"Likes maths", false}, Case{"Likes maths   ", false}, Case{"Likes number work", true}}) {
        AdditionalWorld w;
        w.addNote("Likes maths", day(2010, 9, 10), day(2010, 10, 1));
        w.notes().first();
        ScriptedUserInterface ui;
        NoteEditor editor(w.pupilTable(), w.notes(), ui, EditorMode::Edit, {}, AdditionalWorld::clockAt(2011, 3, 5));
        EXPECT_EQ(editor.caption(), "Edit note for " + w.forename() + " " + w.surname());
        EXPECT_EQ(editor.initialText(), "Likes maths");
        ASSERT_TRUE(editor.bbOKClick(c.typed)) << c.typed;
        w.notes().first();
        EXPECT_EQ(w.notes().field("CREATED").asDate(), day(2010, 9, 10));
        // A change moves both UPDATED and INDEX_DATE from 1 October 2010 to today, 5 March 2011,
        // while CREATED keeps 10 September 2010 in each case.
        const dbf::Date expected = c.written ? day(2011, 3, 5) : day(2010, 10, 1);
        EXPECT_EQ(w.notes().field("UPDATED").asDate(), expected) << c.typed;
        EXPECT_EQ(w.notes().field("INDEX_DATE").asDate(), expected) << c.typed;
        EXPECT_EQ(core::trimmedText(w.notes(), "NOTE"), core::trimmedRight(c.typed));
    }
}

// ---- the qualification-type dialog

struct TypeWorld : AdditionalWorld {
    TypeWorld() {
        // The second name holds both kinds of quote mark, so the rename test also shows that
        // neither upsets the search for the qualifications of a type.
        for (const char *type : {"Swimming", "Entry \"Level\" (it's)", "Kept"})
            appendRow(data("Data/PPD/USERQUALTYPES.DBF"), {{"TYPE", text(type)}});
        // The base constructor loaded the list before these rows were written, so it is loaded
        // again to take them in.
        core::LoadQualificationTypes(core::listLoaderParts(t.ctx));
        standard = t.ctx.lookups.QualificationTypes.at(0);  // the standard types come first
    }
    // Reads the column from the file at each call, so the tests see what was stored and not what
    // an open table holds.
    std::vector<std::string> userTypeNames() { return column(data("Data/PPD/USERQUALTYPES.DBF"), "TYPE"); }
    std::string standard;
};

TEST(UserQualTypeDlg, AddRefusesABlankOrTakenNameAndStoresANewOne) {
    TypeWorld w;
    struct Case {
        std::string typed;
        const char *message;  // null: stored
    };
    // The cases run in order on one world. The first three are refused and must leave no row
    // behind; the last one stores its name, which the checks after the loop look for.
    const std::vector<Case> cases = {{"", kBlankQualType},
                                     {"Swimming", kQualTypeExists},
                                     {w.standard, kQualTypeExists},
                                     {"Cycling proficiency", nullptr}};
    for (const Case &c : cases) {
        ScriptedUserInterface ui;
        UserQualTypeDlg dialog(pupilRecordParts(w.t.ctx), ui, EditorMode::Add);
        EXPECT_EQ(dialog.caption(), "Add a school-maintained additional qualification type");
        EXPECT_EQ(dialog.OriginalQualType(), "");
        // Tells the dialog that the text was touched, as typing in the box would.
        dialog.edQualTypeChange();
        EXPECT_EQ(dialog.bbOKClick(c.typed), c.message == nullptr) << c.typed;
        if (c.message) {
            ASSERT_EQ(ui.messages().size(), 1u) << c.typed;
            EXPECT_EQ(ui.messages()[0].text, c.message);
            EXPECT_EQ(ui.messages()[0].helpContext, 5360);
        } else {
            EXPECT_TRUE(ui.messages().empty());
            EXPECT_EQ(dialog.NewQualType(), c.typed);
        }
    }
    const std::vector<std::string> names = w.userTypeNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Swimming"), 1);
    // A standard type is taken although it has no row in the user types' file, so the dialog has
    // to check the full list of types and not that file alone.
    EXPECT_EQ(std::count(names.begin(), names.end(), w.standard), 0);
    EXPECT_EQ(names.back(), "Cycling proficiency");
    // The new name must also reach the list in memory, from which the qualification editor offers
    // its types.
    EXPECT_TRUE(contains(w.t.ctx.lookups.QualificationTypes, "Cycling proficiency"));
}

TEST(UserQualTypeDlg, EditClosesSilentlyUntouchedAndSaysWhenTypedBackUnchanged) {
    TypeWorld w;
    ASSERT_TRUE(w.onUserType("Kept"));
    {
        ScriptedUserInterface ui;
        UserQualTypeDlg dialog(pupilRecordParts(w.t.ctx), ui, EditorMode::Edit);
        EXPECT_EQ(dialog.caption(), "Edit a school-maintained additional qualification type");
        EXPECT_EQ(dialog.OriginalQualType(), "Kept");
        // No change was reported to the dialog, so OK closes it without a message. Below, the same
        // text after edQualTypeChange() closes it too, but with the information that nothing was
        // changed.
        EXPECT_TRUE(dialog.bbOKClick("Kept"));
        EXPECT_TRUE(ui.messages().empty());
    }
    ScriptedUserInterface ui;
    UserQualTypeDlg dialog(pupilRecordParts(w.t.ctx), ui, EditorMode::Edit);
    dialog.edQualTypeChange();
    EXPECT_TRUE(dialog.bbOKClick("Kept"));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, "Qualification type data was unchanged");
    EXPECT_EQ(ui.messages()[0].kind, MessageKind::Information);
}

TEST(UserQualTypeDlg, ARenameReachesEveryQualificationOfTheTypeInEveryYear) {
    for (const std::string from : {"Swimming", "Entry \"Level\" (it's)"}) {
        TypeWorld w;
        w.addQual(w.pupil, "2010/2011", from);
        w.addQual(w.pupil, "2006/2007", from);
        // The type is used by another pupil and in three different years, so a rename limited to
        // the pupil or the year shown would miss rows. The row of type "Kept" shows that other
        // types are left alone.
        w.addQual(w.pupil + 1, "2009/2010", from);
        w.addQual(w.pupil + 2, "2010/2011", "Kept");
        // The dialog takes its original name from the current record of the user types' table, so
        // the table must be on that type before the dialog is made.
        ASSERT_TRUE(w.onUserType(from));
        ScriptedUserInterface ui;
        UserQualTypeDlg dialog(pupilRecordParts(w.t.ctx), ui, EditorMode::Edit);
        dialog.edQualTypeChange();
        ASSERT_TRUE(dialog.bbOKClick("Water safety")) << from;
        EXPECT_TRUE(ui.messages().empty());
        // Read from the file for all pupils, since two of the four rows belong to others: three
        // must now carry the new name and one must still be "Kept".
        const std::vector<std::string> types = column(w.data("Data/PPD/ADDQUALS.DBF"), "QUAL_TYPE");
        EXPECT_EQ(std::count(types.begin(), types.end(), "Water safety"), 3) << from;
        EXPECT_EQ(std::count(types.begin(), types.end(), from), 0) << from;
        EXPECT_EQ(std::count(types.begin(), types.end(), "Kept"), 1);
        EXPECT_TRUE(contains(w.userTypeNames(), "Water safety"));
        EXPECT_FALSE(contains(w.userTypeNames(), from));
        EXPECT_TRUE(contains(w.t.ctx.lookups.QualificationTypes, "Water safety"));
        EXPECT_FALSE(contains(w.t.ctx.lookups.QualificationTypes, from));
    }
}

TEST(UserQualTypeDlg, ARenameToATakenNameOrOverALockedRowChangesNothing) {
    struct Case {
        std::string to;
        bool lockOne;
        const char *message;
    };
    // Serves only to give the name of a standard type for the case table; every case below builds
    // a world of its own.
    TypeWorld probe;
    const std::vector<Case> cases = {{"Kept", false, kQualTypeExists},
                                     {probe.standard, false, kQualTypeExists},
                                     {"Water safety", true, kRecordLocked}};
    for (const Case &c : cases) {
        TypeWorld w;
        w.addQual(w.pupil, "2010/2011", "Swimming");
        w.addQual(w.pupil + 1, "2009/2010", "Swimming");
        ASSERT_TRUE(w.onUserType("Swimming"));
        // Another user editing the second qualification.
        dbf::Cursor other;
        if (c.lockOne) {
            dbf::CursorOptions o;
            o.password = shell::test::kPassword;
            other.open(w.data("Data/PPD/ADDQUALS.DBF"), o);
            other.setOrder("");
            other.last();
            // The lock is held by a second cursor until close(), so the dialog meets it while it
            // is renaming the qualifications.
            ASSERT_TRUE(other.lockRecord());
        }
        ScriptedUserInterface ui;
        UserQualTypeDlg dialog(pupilRecordParts(w.t.ctx), ui, EditorMode::Edit);
        dialog.edQualTypeChange();
        EXPECT_FALSE(dialog.bbOKClick(c.to)) << c.to;
        ASSERT_EQ(ui.messages().size(), 1u) << c.to;
        EXPECT_EQ(ui.messages()[0].text, c.message);
        other.close();
        const std::vector<std::string> types = column(w.data("Data/PPD/ADDQUALS.DBF"), "QUAL_TYPE");
        // The first qualification was not locked, yet it must keep the old name as well: a rename
        // that cannot reach every row leaves them all, and the type itself, as they were.
        EXPECT_EQ(std::count(types.begin(), types.end(), "Swimming"), 2) << c.to;
        EXPECT_TRUE(contains(w.userTypeNames(), "Swimming")) << c.to;
    }
}

TEST(UserQualTypeDlg, ATypeMayChangeTheCaseOfItsOwnName) {
    TypeWorld w;
    ASSERT_TRUE(w.onUserType("Kept"));
    ScriptedUserInterface ui;
    UserQualTypeDlg dialog(pupilRecordParts(w.t.ctx), ui, EditorMode::Edit);
    dialog.edQualTypeChange();
    // The new name differs from the old one only in case. A check for taken names that ignores
    // case must therefore leave out the record being renamed, or it would refuse the name as its
    // own duplicate.
    EXPECT_TRUE(dialog.bbOKClick("KEPT"));
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(contains(w.userTypeNames(), "KEPT"));
}

// ---- the qualification editor

TEST(AddQualsEditor, OffersTheYearsFromThePupilsFirstNurseryYear) {
    AdditionalWorld w;
    std::vector<std::string> years;
    // Runs from 2011 down to 2002 and gives "2010/2011" first and "2001/2002" last, the newest
    // year first.
    for (int e = 2011; e > 2001; --e) years.push_back(std::to_string(e - 1) + "/" + std::to_string(e));
    w.t.ctx.years.AcademicYearList = years;  // ten years
    struct Case {
        int yearGroup;
        std::size_t offered;
    };
    // Year group -2 is the first nursery year, so the years offered are the year group plus 3: -2
    // gives 1, 0 gives 3 and 2 gives 5. Year group 10 would give 13 but is held to the ten years
    // in the list.
    for (const Case &c : {Case{-2, 1}, Case{0, 3}, Case{2, 5}, Case{10, 10}}) {
        // Set before the editor is made, since the years it offers are checked straight after its
        // construction.
        w.setYearGroup(c.yearGroup);
        ScriptedUserInterface ui;
        AddQualsEditor editor(pupilRecordParts(w.t.ctx), ui, EditorMode::Add, {});
        EXPECT_EQ(editor.academicYears().size(), c.offered) << c.yearGroup;
        EXPECT_EQ(editor.academicYears().front(), "2010/2011");
    }
}

TEST(AddQualsEditor, TheYearChosenGivesTheNcYearWhenAchieved) {
    AdditionalWorld w;
    w.setYearGroup(2);
    w.t.ctx.years.AcademicYearList = {"2010/2011", "2009/2010", "2008/2009", "2007/2008", "2006/2007", "2005/2006"};
    ScriptedUserInterface ui;
    AddQualsEditor editor(pupilRecordParts(w.t.ctx), ui, EditorMode::Add, {});
    EXPECT_EQ(editor.caption(), "Add additional qualification for " + w.forename() + " " + w.surname());
    struct Case {
        int index;
        const char *ncYear;
    };
    // The NC year is the pupil's year group less the index of the year, as index 0 is the newest.
    // For year group 2, index 4 gives -2, which is N1; index 3 gives -1, N2; index 2 gives 0, R;
    // and index 0 gives Y02.
    for (const Case &c : {Case{4, "N1"}, Case{3, "N2"}, Case{2, "R"}, Case{1, "Y01"}, Case{0, "Y02"}}) {
        editor.cbAcadYearChange(c.index);
        EXPECT_EQ(editor.ncYear(), c.ncYear) << c.index;
    }
    // Here the index field carries the year group itself. Texts exist from -2 to 14, and a value
    // on either side, -3 or 15, gives an empty text.
    for (const Case &c :
         {Case{-2, "N1"}, Case{0, "R"}, Case{9, "Y09"}, Case{10, "Y10"}, Case{14, "Y14"}, Case{15, ""}, Case{-3, ""}})
        EXPECT_EQ(ncYearText(c.index), c.ncYear) << c.index;
}

TEST(AddQualsEditor, SaveNamesWhatIsMissingInOrderThenWritesTheQualification) {
    AdditionalWorld w;
    w.setYearGroup(5);
    ScriptedUserInterface ui;
    AddQualsEditor editor(pupilRecordParts(w.t.ctx), ui, EditorMode::Add, {});
    ASSERT_FALSE(editor.qualificationTypes().empty());
    ASSERT_FALSE(editor.nqfLevels().empty());
    using Control = AddQualsEditor::Control;
    struct Step {
        std::function<void()> fill;  // what the user sets after the refusal
        const char *message;
        Control focus;
    };
    // The order is the rule under test. Each step names the message and focus expected first, and
    // then the entry that settles it, so the next OK must complain about the next control.
    const std::vector<Step> steps = {
        {[&] { editor.cbAcadYearChange(1); }, kNoYearAchieved, Control::AcadYear},
        {[&] { editor.setQualType(editor.qualificationTypes().front()); }, kNoQualType, Control::QualType},
        {[&] { editor.setNqfLevel(editor.nqfLevels().front()); }, kNoNqfLevel, Control::NqfLevel},
        {[&] { editor.setNote("25 metres unaided"); }, kNoQualDetails, Control::Note},
    };
    for (const Step &s : steps) {
        EXPECT_FALSE(editor.bbOKClick());
        EXPECT_EQ(ui.lastMessage().text, s.message);
        EXPECT_EQ(ui.lastMessage().helpContext, 5340);
        EXPECT_EQ(editor.focusControl(), s.focus);
        // A partly filled editor must write nothing, so the list is checked for being empty after
        // each refusal and not only at the end.
        EXPECT_TRUE(w.quals().isEmpty());
        s.fill();
    }
    ASSERT_TRUE(editor.bbOKClick());
    // Four refusals made four messages; the successful save adds none.
    EXPECT_EQ(ui.messages().size(), 4u);
    w.quals().first();
    ASSERT_FALSE(w.quals().isEmpty());
    EXPECT_EQ(w.quals().field("PUPIL_ID").asNumber(), w.pupil);
    EXPECT_EQ(core::trimmedText(w.quals(), "ACAD_YEAR"), w.t.ctx.years.AcademicYearList.at(1));
    // Year group 5 and index 1, one year back, give 5 - 1 = 4, stored as "Y04".
    EXPECT_EQ(core::trimmedText(w.quals(), "QUAL_NCYR"), "Y04");
    EXPECT_EQ(core::trimmedText(w.quals(), "QUAL_TYPE"), editor.qualificationTypes().front());
    EXPECT_EQ(core::trimmedText(w.quals(), "QUAL_NOTE"), "25 metres unaided");
}

TEST(AddQualsEditor, NewTypeSelectsTheTypeMade) {
    AdditionalWorld w;
    ScriptedUserInterface ui;
    int shown = 0;
    // This function takes the place of showing the type dialog: it types a name and presses OK,
    // and its result tells the editor whether a type was made.
    AddQualsEditor editor(pupilRecordParts(w.t.ctx), ui, EditorMode::Add, {}, [&](UserQualTypeDlg &dialog) {
        ++shown;
        EXPECT_EQ(dialog.mode(), EditorMode::Add);
        dialog.edQualTypeChange();
        return dialog.bbOKClick("Bikeability level 1");
    });
    EXPECT_FALSE(contains(editor.qualificationTypes(), "Bikeability level 1"));
    ASSERT_TRUE(editor.sbNewUserQualTypeClick());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(contains(editor.qualificationTypes(), "Bikeability level 1"));
    // The new type must be both in the list offered and already chosen, so the user need not look
    // for it after closing the dialog.
    EXPECT_EQ(editor.qualType(), "Bikeability level 1");
}

TEST(AddQualsEditor, EditShowsTheQualificationAndKeepsItsNcYearWhenNoYearIsChosen) {
    AdditionalWorld w;
    w.setYearGroup(6);
    w.addQual(w.pupil, "2009/2010", w.t.ctx.lookups.QualificationTypes.front(), "Y05");
    // An older year than the years kept is still shown and kept.
    w.addQual(w.pupil, "1999/2000", w.t.ctx.lookups.QualificationTypes.front(), "N2");
    // "1999/2000" is left out on purpose; the editor must add it to its own list when it opens
    // such a qualification, or the year could not be shown.
    w.t.ctx.years.AcademicYearList = {"2010/2011", "2009/2010", "2008/2009"};
    for (const char *year : {"2009/2010", "1999/2000"}) {
        // Walks to the qualification of the wanted year. The check in the body ends the test if
        // the rows run out, where the loop would otherwise not stop.
        for (w.quals().first(); core::trimmedText(w.quals(), "ACAD_YEAR") != year; w.quals().next())
            ASSERT_FALSE(w.quals().eof());
        // The stored NC year is the one to keep. For "1999/2000", eleven years before the newest,
        // working it out again would give 6 - 11 = -5, which lies below the first nursery year,
        // and the stored "N2" would be lost.
        const std::string ncYear = core::trimmedText(w.quals(), "QUAL_NCYR");
        ScriptedUserInterface ui;
        AddQualsEditor editor(pupilRecordParts(w.t.ctx), ui, EditorMode::Edit, {});
        EXPECT_EQ(editor.acadYear(), year);
        EXPECT_EQ(editor.ncYear(), ncYear);
        EXPECT_TRUE(contains(editor.academicYears(), year));
        // Only the details change. No year is chosen, so the year and the NC year must be written
        // back as they were read.
        editor.setNote("Changed details");
        ASSERT_TRUE(editor.bbOKClick()) << year;
        EXPECT_EQ(core::trimmedText(w.quals(), "QUAL_NCYR"), ncYear);
        EXPECT_EQ(core::trimmedText(w.quals(), "ACAD_YEAR"), year);
        EXPECT_EQ(core::trimmedText(w.quals(), "QUAL_NOTE"), "Changed details");
    }
    // Both saves must have rewritten the row they opened; an edit that appended would leave more
    // than two.
    EXPECT_EQ(w.quals().count(), 2u);
}

}  // namespace
}  // namespace tarlo::pupils::test
