// The basic data dialog over a real data tree: the pupil checks of the save, the UPN and former
// UPN, the roll flag, the earlier years and GCSE row kept in step, the presets of "Add" and the
// locks of each mode.

#include <gtest/gtest.h>

#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/PupilChecks.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "pupils/browser/BasicData.h"
#include "pupils/browser/BrowserContext.h"
#include "tests/pupils/PupilListWorld.h"

namespace tarlo::pupils::test {
namespace {

using core::test::day;

// Drives the basic data dialog against real dbf tables holding two pupils, with the clock fixed at
// 1 March 2011 in the effective year 2011. A test first puts the editing copy on a pupil, then
// builds and starts a dialog, types into its pupil and year fields, and saves or closes. What was
// typed is read back from the dialog, and what was saved is read back from the stored tables. The
// pupil record and the year record are saved together, so several tests check that a refusal in
// one leaves the other unwritten.
class BasicDataWorld : public PupilListWorld {
public:
    BasicDataWorld() {
        ctx.years.EffectiveYear = 2011;
        ctx.years.YearsSince2000 = 11;
        ctx.settings.YearOfFirstUse = 2005;
        now = core::dayNumber(2011, 3, 1);
        add({1, "ADAMS", "Amy", "7B", 7});
        add({2, "BROWN", "Ben", "5A", 5});
        pupil(1, "A123456789012", day(2009, 9, 1));
        pupil(2, "B123456789012", day(2005, 9, 1));
    }

    // Adds the pupil's permanent record beside the year record made by add(). The former UPN is
    // the same F000000000000 for both pupils, so a test can tell a former UPN that was left alone
    // from one the dialog filled in.
    void pupil(double id, const std::string &upn, dbf::Value doa) {
        append(ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(id)},
                                          {"SCHOOL_NUM", txt("9991234")},
                                          {"SURNAME", txt(id == 1 ? "ADAMS" : "BROWN")},
                                          {"FORENAME", txt("X")},
                                          {"UPN", txt(upn)},
                                          {"FORMER_UPN", txt("F000000000000")},
                                          {"SEX", txt("F")},
                                          {"DOB", day(2000, 1, 1)},
                                          {"DOA", doa}});
    }

    // The editing copy on the pupil, as the browser leaves it.
    void openOn(double id) {
        // The order on PUPIL_ID has to be set before the seek, because the key is looked up in the
        // order that is active. The dialog then works on the record where this cursor stands.
        core::TdmPupilData &pd = ctx.dmPupilData;
        pd.taPupils.open();
        pd.taMinus0Edit.open();
        pd.taMinus0Edit.setOrder("PUPIL_ID");
        ASSERT_TRUE(pd.taMinus0Edit.seek(core::pupilKey(id)));
    }

    // Counts a pupil's rows in one year's file through a cursor of its own, so the positions and
    // edits of the dialog's tables play no part. The slot passed in gives just the folder and the
    // naming pattern; the year picks the file, which is why slot 0 can be asked about 2009.
    int rowsOf(core::TableComponent &family, int year, double id) {
        dbf::Cursor c;
        const std::string path = family.module().databasePath() + family.table().fileNameFor(year);
        c.open(path, options());
        int n = 0;
        // Counting to the end instead of stopping at the first match makes a row written twice
        // show up as 2.
        for (c.first(); !c.eof(); c.next()) n += c.field("PUPIL_ID").asNumber() == id ? 1 : 0;
        return n;
    }
};

class BasicDataDialog : public ::testing::Test {
protected:
    // `filter`: the browser's, under which the dialog opens.
    std::unique_ptr<BasicData> open(BasicDataMode mode, double id = 1, BrowseFilterChoice filter = {}) {
        // The editing copy must stand on the pupil before the dialog is built. Add mode goes
        // through the same step, although its new record is not this pupil's.
        w.openOn(id);
        // The clock is handed in as a function reading w.now, so whether a pupil is on roll is
        // judged at the world's date and not on the day the tests run.
        auto b = std::make_unique<BasicData>(browserParts(w.ctx), w.ui, w.handlers.get(), mode, std::move(filter),
                                             [this] { return w.now; });
        b->start();
        return b;
    }
    // The dialog keeps using this world through its clock, so the world has to outlive it. It
    // does, because a test's local pointer is destroyed before the fixture.
    BasicDataWorld w;
};

TEST_F(BasicDataDialog, AShortUpnIsRefusedAndBothTablesStayInEdit) {
    auto b = open(BasicDataMode::Edit);
    // Twelve characters, one short of the required 13. The field accepts the value; the length is
    // checked at the save.
    ASSERT_TRUE(b->setPupilField("UPN", dbf::Value::text("A12345678901")));
    // A valid change waiting in the year record shows that the refusal of the pupil record holds
    // this one back too.
    ASSERT_TRUE(b->setYearField("CLASS", dbf::Value::text("7C")));
    EXPECT_EQ(b->saveButton(), BasicDataOutcome::Stay);
    EXPECT_EQ(w.ui.messages().back().text, "Every pupil must have a 13 character unique pupil number");
    // Both cursors stay in Edit after the refusal, so the typed values are still there to be
    // corrected and saved again.
    EXPECT_EQ(b->pupils().state(), dbf::CursorState::Edit);
    EXPECT_EQ(b->year().state(), dbf::CursorState::Edit);
    EXPECT_EQ(core::test::trimmed(w.stored(w.ctx.dmPupilData.taMinus(0), 1, "CLASS")), "7B");
}

// A school without an information system types its UPNs in, and the register holds what is
// typed to the UPN's mask; where an information system supplies them only their length is
// checked. A UPN stored before is not typed: the pupil's other details can still be saved, and the
// former UPN a new UPN leaves behind is the stored one.
TEST(BasicDataUpnMask, OnlyWhatASchoolWithoutAnInformationSystemTypesIsHeldToIt) {
    struct Case {
        const char *what;
        bool misNone;
        const char *storedUpn;
        std::vector<std::pair<const char *, const char *>> typed;  // field, value
        const char *refusal;                                         // nullptr: saved
    };
    // The accepted values show the mask: H801200001001 is a letter and 12 digits, and
    // H80120000100A ends in a letter instead. The stored 12345678901AB breaks it by starting with
    // a digit, yet a change of surname still saves because no UPN was typed.
    const std::vector<Case> cases = {
        {"no MIS, a UPN of digits only", true, "A123456789012", {{"UPN", "1234567890123"}}, core::kUpnMaskText},
        {"no MIS, a letter inside", true, "A123456789012", {{"UPN", "A1234B6789012"}}, core::kUpnMaskText},
        {"no MIS, a permanent UPN", true, "A123456789012", {{"UPN", "H801200001001"}}, nullptr},
        {"no MIS, a temporary UPN", true, "A123456789012", {{"UPN", "H80120000100A"}}, nullptr},
        {"no MIS, a stored UPN breaking the mask, the surname changed", true, "12345678901AB",
         {{"SURNAME", "ADAMSON"}}, nullptr},
        {"no MIS, a stored UPN breaking the mask replaced", true, "12345678901AB", {{"UPN", "H801200001001"}},
         nullptr},
        {"SIMS, a UPN of digits only", false, "A123456789012", {{"UPN", "1234567890123"}}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, because the cases overwrite the stored UPN and a successful
        // save moves the class to 7C.
        BasicDataWorld w;
        w.ctx.settings.MisNone = c.misNone;
        w.ctx.settings.MisSims = !c.misNone;
        {
            // The stored UPN is written straight into the table, past the dialog's checks, since
            // some cases need a value that the dialog would refuse. The block ends the life of
            // this OpenedTable before openOn opens the table again.
            core::OpenedTable pupils(w.ctx.dmPupilData.taPupils);
            pupils->setOrder("PUPIL_ID");
            ASSERT_TRUE(pupils->seek(core::pupilKey(1)));
            pupils->edit();
            pupils->setField("UPN", dbf::Value::text(c.storedUpn));
            pupils->post();
        }
        w.openOn(1);
        BasicData b(browserParts(w.ctx), w.ui, w.handlers.get(), BasicDataMode::Edit, {}, [&w] { return w.now; });
        b.start();
        // Typing succeeds even for a UPN that breaks the mask. The refusal is expected from save()
        // below.
        for (const auto &[field, value] : c.typed) ASSERT_TRUE(b.setPupilField(field, dbf::Value::text(value)));
        // The class changes in each case, so the year record shows whether the save went through:
        // 7C when saved, still 7B when refused.
        ASSERT_TRUE(b.setYearField("CLASS", dbf::Value::text("7C")));
        EXPECT_EQ(b.save(), c.refusal == nullptr);
        const std::string className = core::test::trimmed(w.stored(w.ctx.dmPupilData.taMinus(0), 1, "CLASS"));
        const std::string field = c.typed.front().first;
        // Looks up whichever field the case typed first, so the surname case is checked on SURNAME
        // and the others on UPN.
        const std::string stored = core::test::trimmed(w.stored(w.ctx.dmPupilData.taPupils, 1, field));
        if (c.refusal) {
            EXPECT_EQ(w.ui.messages().back().text, c.refusal);
            EXPECT_EQ(className, "7B");
            EXPECT_NE(stored, c.typed.front().second);
        } else {
            EXPECT_EQ(className, "7C");
            EXPECT_EQ(stored, c.typed.front().second);
        }
    }
}

TEST_F(BasicDataDialog, ANewUpnKeepsTheOldAsFormerUntilTypedBack) {
    auto b = open(BasicDataMode::Edit);
    // A 12 character value on the way to the full one. The former UPN must come from the stored
    // A123456789012 and not from this half-typed step.
    b->setPupilField("UPN", dbf::Value::text("A99999999999"));
    b->setPupilField("UPN", dbf::Value::text("A999999999999"));
    EXPECT_EQ(core::test::trimmed(b->pupilField("FORMER_UPN")), "A123456789012");
    // Typing the stored UPN again means nothing has changed, so the former UPN returns to the
    // F000000000000 it held before the edit.
    b->setPupilField("UPN", dbf::Value::text("A123456789012"));
    EXPECT_EQ(core::test::trimmed(b->pupilField("FORMER_UPN")), "F000000000000");
    b->setPupilField("UPN", dbf::Value::text("A999999999999"));
    EXPECT_TRUE(b->save());
    EXPECT_EQ(core::test::trimmed(w.stored(w.ctx.dmPupilData.taPupils, 1, "FORMER_UPN")), "A123456789012");
}

TEST_F(BasicDataDialog, SavingBackFillsEarlierYearsAndTheGcseRow) {
    // Pupil 1 arrived on 1 September 2009: rows in 2010 (slot 1) and 2009 appear, while the year
    // group stays at least -2 back then; years without a table end the walk.
    core::TableComponent &family = w.ctx.dmPupilData.taMinus(0);
    core::TableComponent &y2009 = w.ctx.dmPupilData.taMinus(2);
    // The 2009 table has to exist before the save, because the walk back through the years stops
    // at the first year without one.
    y2009.createTable();
    auto b = open(BasicDataMode::Edit);
    // Year 2009 stands for 2008/2009, so an arrival on 1 September 2008 covers both 2009 and 2010.
    // The stored date, a year later, would reach back to 2010 alone.
    b->setPupilField("DOA", day(2008, 9, 1));
    ASSERT_TRUE(b->save());
    EXPECT_EQ(w.rowsOf(family, 2010, 1), 1);
    EXPECT_EQ(w.rowsOf(family, 2009, 1), 1);
    EXPECT_TRUE(w.stored(w.ctx.dmPupilData.taMinus(0), 1, "ON_ROLL").asLogical());
    // Pupil 2 arrived in 2005 and has no 2010 row either, but the back-fill is for the pupil being
    // saved.
    EXPECT_EQ(w.rowsOf(family, 2010, 2), 0);
    EXPECT_FALSE(w.stored(w.ctx.dmPupilData.taGcse, 1, "PUPIL_ID").isBlank());
    // The row made for 2010 carries the surname as well as the pupil number.
    EXPECT_EQ(core::test::trimmed(w.stored(w.ctx.dmPupilData.taMinus(1), 1, "SURNAME")), "ADAMS");
}

TEST_F(BasicDataDialog, APupilWhoLeftLastJulyIsOffRollWithNoGcseRow) {
    auto b = open(BasicDataMode::Edit, 2);
    // The leaving date falls before the 2010/2011 year began and before the world's date of 1
    // March 2011, so the save must clear ON_ROLL.
    b->setPupilField("DOL", day(2010, 7, 31));
    ASSERT_TRUE(b->save());
    EXPECT_FALSE(w.stored(w.ctx.dmPupilData.taMinus(0), 2, "ON_ROLL").asLogical());
    // stored() gives a blank value when the pupil has no row, so a blank PUPIL_ID means that no
    // GCSE row was made.
    EXPECT_TRUE(w.stored(w.ctx.dmPupilData.taGcse, 2, "PUPIL_ID").isBlank());
}

TEST_F(BasicDataDialog, AddingUnderAClassSelectionPresetsAndLocksTheClass) {
    // The filter's value supplies the preset class and its text completes the caption. Pupil 1 is
    // merely where the cursor stands.
    auto b = open(BasicDataMode::Add, 1, {.text = "for Class 5A", .caption = "Class equals", .value = "5A"});
    EXPECT_EQ(b->caption(), "Add a new pupil for Class 5A");
    EXPECT_EQ(core::test::trimmed(b->yearField("CLASS")), "5A");
    EXPECT_TRUE(b->yearField("SELECTED").asLogical());
    EXPECT_TRUE(b->readOnly(BasicDataControl::Class));
    EXPECT_TRUE(b->readOnly(BasicDataControl::NewClass));
    // A class selection says nothing about the year group, so that control stays open and the test
    // has to fill it in before saving.
    EXPECT_FALSE(b->readOnly(BasicDataControl::NcYear));
    EXPECT_FALSE(b->closeVisible());
    for (auto [f, v] : std::vector<std::pair<std::string, dbf::Value>>{{"SURNAME", dbf::Value::text("NEWTON")},
                                                                       {"FORENAME", dbf::Value::text("Nia")},
                                                                       {"UPN", dbf::Value::text("N123456789012")},
                                                                       {"SEX", dbf::Value::text("F")},
                                                                       {"DOB", day(2004, 2, 2)},
                                                                       {"DOA", day(2010, 9, 1)}})
        ASSERT_TRUE(b->setPupilField(f, v)) << f;
    ASSERT_TRUE(b->setNcYear("Y07"));
    EXPECT_EQ(b->saveButton(), BasicDataOutcome::CloseOk);
    // After the save the pupil cursor still stands on the new record, which is how the test learns
    // the number it was given.
    const double id = b->pupils().field("PUPIL_ID").asNumber();
    EXPECT_GE(id, 100);  // a new pupil number from the counter
    EXPECT_EQ(core::test::trimmed(w.stored(w.ctx.dmPupilData.taMinus(0), id, "CLASS")), "5A");
    // The surname was typed into the pupil record alone; the save copies it to the year record.
    EXPECT_EQ(core::test::trimmed(w.stored(w.ctx.dmPupilData.taMinus(0), id, "SURNAME")), "NEWTON");
}

TEST_F(BasicDataDialog, ARefusedYearRecordLeavesNoNewPupilRow) {
    auto b = open(BasicDataMode::Add);
    for (auto [f, v] : std::vector<std::pair<std::string, dbf::Value>>{{"SURNAME", dbf::Value::text("NEWTON")},
                                                                       {"FORENAME", dbf::Value::text("Nia")},
                                                                       {"UPN", dbf::Value::text("N123456789012")},
                                                                       {"SEX", dbf::Value::text("F")},
                                                                       {"DOB", day(2004, 2, 2)},
                                                                       {"DOA", day(2010, 9, 1)}})
        b->setPupilField(f, v);
    // No NC year: the year record is refused, and with it the new pupil.
    EXPECT_EQ(b->saveButton(), BasicDataOutcome::Stay);
    EXPECT_EQ(w.ui.messages().back().text, "Every pupil must be assigned to a National Curriculum year group");
    int rows = 0;
    dbf::Cursor c;
    // The rows are counted in the file through a separate cursor. The two expected are the pupils
    // added by the world's constructor.
    c.open(w.ctx.dmPupilData.taPupils.filePath(), w.options());
    for (c.first(); !c.eof(); c.next()) ++rows;
    EXPECT_EQ(rows, 2);
}

TEST_F(BasicDataDialog, EachModeLocksWhatItMayNotChange) {
    struct Case {
        BasicDataMode mode;
        bool save, close, navigator, surnameLocked, upnLocked, formerUpnLocked, fsmLocked;
    };
    // EditUpn is the reverse of Edit: both UPN fields are open while the surname and FSM are
    // locked. It is also the one mode in which the former UPN can be typed.
    for (const Case &c : std::vector<Case>{{BasicDataMode::Add, true, false, false, false, false, true, false},
                                           {BasicDataMode::Edit, true, true, true, false, false, true, false},
                                           {BasicDataMode::Display, false, true, true, true, true, true, true},
                                           {BasicDataMode::EditUpn, true, true, false, true, false, false, true}}) {
        SCOPED_TRACE(std::string(basicDataModeName(c.mode)));
        // start() is not called and no pupil is opened here, so buttons and locks must already
        // follow the mode once the dialog is constructed.
        BasicData b(browserParts(w.ctx), w.ui, w.handlers.get(), c.mode);
        EXPECT_EQ(b.saveVisible(), c.save);
        EXPECT_EQ(b.closeVisible(), c.close);
        EXPECT_EQ(b.navigatorVisible(), c.navigator);
        EXPECT_EQ(b.readOnly(BasicDataControl::Surname), c.surnameLocked);
        EXPECT_EQ(b.readOnly(BasicDataControl::Upn), c.upnLocked);
        EXPECT_EQ(b.readOnly(BasicDataControl::FormerUpn), c.formerUpnLocked);
        EXPECT_EQ(b.readOnly(BasicDataControl::Fsm), c.fsmLocked);
    }
}

TEST_F(BasicDataDialog, ClosingWithChangesAsksFirst) {
    auto b = open(BasicDataMode::Edit);
    b->setYearField("CLASS", dbf::Value::text("7C"));
    // The answer is queued before closeQuery() because the question is asked inside that call.
    // Cancel keeps the dialog open with the class change pending, and the later Yes saves that
    // same change.
    w.ui.answer(ui::Button::Cancel);
    EXPECT_FALSE(b->closeQuery());
    EXPECT_EQ(w.ui.asked().back().message.text, "Save changes before closing?");
    w.ui.answer(ui::Button::Yes);
    EXPECT_TRUE(b->closeQuery());
    EXPECT_EQ(core::test::trimmed(w.stored(w.ctx.dmPupilData.taMinus(0), 1, "CLASS")), "7C");
}

}  // namespace
}  // namespace tarlo::pupils::test
