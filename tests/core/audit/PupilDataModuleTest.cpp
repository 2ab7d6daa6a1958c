// The pupil data module's own operations: new pupil numbers, the record-lock test before an
// edit, the year tables as a set and their scoping to the current pupil.

#include <filesystem>

#include <gtest/gtest.h>

#include "core/ImportRun.h"
#include "core/audit/ImportLog.h"
#include "core/audit/TargetVerification.h"
#include "core/pupildata/PupilIds.h"
#include "core/pupildata/YearTables.h"
#include "tests/core/audit/PupilDataWorld.h"
#include "core/modules/PupilKey.h"

namespace tarlo::core {
namespace {

using test::num;
using test::txt;

const char *const kCounterLocked =
    "Cannot lock table for generation of new pupil ID value - please try again in a few seconds.";

// Numbers have to stay unique between computers that share the counter table, so an allocation
// works under a lock and fails with a message when it cannot get it.
TEST(AllocatePupilId, GivesTheNextNumberUnderTheCountersLock) {
    test::PupilDataWorld w;
    int id = 0;
    ASSERT_TRUE(AllocatePupilId(w.ctx.dmPupilData, w.ui, id));
    EXPECT_EQ(id, 101);
    ASSERT_TRUE(AllocatePupilId(w.ctx.dmPupilData, w.ui, id));
    EXPECT_EQ(id, 102);
    // The counter is closed after an allocation, so that the lock is not kept from other users.
    EXPECT_FALSE(w.ctx.dmPupilData.taPupilCounter.isOpen());

    // Another computer in the middle of its allocation.
    dbf::Cursor other;
    // A second cursor on the same file plays the other computer; its lock shuts out the allocation
    // just as a separate process would.
    other.open(w.ctx.dmPupilData.taPupilCounter.filePath(), w.options());
    ASSERT_TRUE(other.lockRecord());
    EXPECT_FALSE(AllocatePupilId(w.ctx.dmPupilData, w.ui, id, 0));
    EXPECT_EQ(w.ui.lastMessage().text, kCounterLocked);
    EXPECT_EQ(w.ui.lastMessage().kind, ui::MessageKind::Error);
    other.unlockRecord();
    ASSERT_TRUE(AllocatePupilId(w.ctx.dmPupilData, w.ui, id, 0));
    // The refused attempt used up no number: 102 is followed by 103.
    EXPECT_EQ(id, 103);
    // The field holds the last number given out, not the one to come: it is 102 after 102 was
    // allocated and 103 after 103.
    EXPECT_EQ(other.field("NXTPUPILID").asNumber(), 102);  // as it read it before
    other.refresh();
    EXPECT_EQ(other.field("NXTPUPILID").asNumber(), 103);
}

TEST(AllocatePupilId, ACounterWithoutItsRecordContinuesAfterTheRegister) {
    test::PupilDataWorld w;
    TableComponent &counter = w.ctx.dmPupilData.taPupilCounter;
    // Deleting the file and creating the table again leaves a counter that exists but has no
    // record.
    std::filesystem::remove(counter.filePath());
    counter.createTable();
    // The higher number is added first, so 58 can come from the highest number, 57, but not from
    // the last record, 9.
    w.append(w.ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(57)}});
    w.append(w.ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(9)}});
    int id = 0;
    ASSERT_TRUE(AllocatePupilId(w.ctx.dmPupilData, w.ui, id));
    EXPECT_EQ(id, 58);
    // The register still ends at 57, so 59 shows that the first allocation gave the counter its
    // record and that this one counted on from there.
    ASSERT_TRUE(AllocatePupilId(w.ctx.dmPupilData, w.ui, id));
    EXPECT_EQ(id, 59);
}

TEST(BeginEdit, ARecordAnotherUserHoldsIsNotEdited) {
    test::PupilDataWorld w;
    w.addYearRecord(0, 1);
    TableComponent &year = w.openPupil(0, 1);
    dbf::Cursor other;
    other.open(year.filePath(), w.options());
    ASSERT_TRUE(other.lockRecord(year.recno()));

    // The lock is tested before the edit begins, so the user is warned before typing and the table
    // stays in Browse.
    EXPECT_FALSE(w.handlers->BeginEdit(year));
    EXPECT_EQ(w.ui.lastMessage().text, "Record is locked by another user.");
    EXPECT_EQ(w.ui.lastMessage().kind, ui::MessageKind::Warning);
    EXPECT_EQ(year.state(), dbf::CursorState::Browse);

    other.unlockRecord(year.recno());
    EXPECT_TRUE(w.handlers->BeginEdit(year));
    EXPECT_EQ(year.state(), dbf::CursorState::Edit);
}

TEST(YearTables, YearTableForNamesOnlySelectedYearsInRange) {
    test::PupilDataWorld w;
    ImportRun run;
    SelectImportYear(w.ctx.years, run, "2009");
    run.YearsSelectedForImport[11] = true;  // 2000, the lowest year
    struct Case {
        int year;
        TableComponent *table;
    };
    // The slot is 2011 less the year: 2009 is slot 2 and 2000 is slot 11. 2010 would be slot 1 but
    // is not selected, while 1999 and 2012 lie outside the range; all three give no table.
    const std::vector<Case> cases = {{2009, &w.ctx.dmPupilData.taMinus(2)},
                                     {2000, &w.ctx.dmPupilData.taMinus(11)},
                                     {2010, nullptr},
                                     {1999, nullptr},
                                     {2012, nullptr}};
    for (const Case &c : cases) {
        EXPECT_EQ(YearTableFor(yearTableSet(w.ctx), run, c.year), c.table) << c.year;
        // Both functions have to agree, so that a year reported as available also has a table.
        EXPECT_EQ(IsYearTableAvailable(w.ctx.years, run, c.year), c.table != nullptr) << c.year;
    }
}

// Reads the pupil from the table at the moment of the call, so it also shows that the table is
// already on the new pupil when the window is told.
struct Repaints : PupilWindowObserver {
    std::vector<double> pupils;
    void currentPupilChanged(TableComponent &taMinus0) override {
        pupils.push_back(taMinus0.field("PUPIL_ID").asNumber());
    }
};

TEST(YearTables, EarlierYearsFollowTheCurrentPupil) {
    test::PupilDataWorld w;
    for (double id : {1.0, 2.0, 3.0}) {
        w.addYearRecord(0, id);
        // READING is ten times the pupil number, so a value of 30 can only be pupil 3's record.
        w.addYearRecord(1, id, {{"READING", num(id * 10)}});
    }
    w.useMethod("AUD_ManualEdit");
    w.ctx.years.HistoryYearCount = 1;  // slot 1 only
    TableComponent &current = w.ctx.dmPupilData.taMinus0;
    TableComponent &last = w.ctx.dmPupilData.taMinus(1);
    current.open();
    OpenYearTables(yearTableSet(w.ctx));
    Repaints window;
    w.handlers->setPupilWindow(&window);

    // Linked: the link follows; unlinked: the scroll handler scopes.
    for (bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        if (!linked) UnlinkYearTables(yearTableSet(w.ctx));
        window.pupils.clear();
        // Starts at 2 and ends at 1, so every seek moves to another pupil, in the second round
        // too.
        for (double id : {2.0, 3.0, 1.0}) {
            ASSERT_TRUE(current.seek(core::pupilKey(id)));
            ASSERT_FALSE(last.isEmpty());
            EXPECT_EQ(last.field("READING").asNumber(), id * 10);
            EXPECT_EQ(last.count(), 1u);
        }
        // One repaint for each move, linked or not, with none missed or doubled.
        EXPECT_EQ(window.pupils, (std::vector<double>{2, 3, 1}));
    }

    // With no audit method in force the unlinked tables are read whole.
    w.ctx.audit.CurrentAuditMethod = AUD_Undefined;
    // Removes the scope to pupil 1 left by the loop, which would otherwise hide whether the next
    // seek sets one.
    last.clearScope();
    current.seek(core::pupilKey(2));
    EXPECT_EQ(last.count(), 3u);

    LinkYearTablesToCurrentYear(yearTableSet(w.ctx));
    // Linking scopes the table at once to the pupil the current year is on, without waiting for a
    // move, and does so with no audit method in force.
    EXPECT_EQ(last.count(), 1u);
    CloseYearTables(yearTableSet(w.ctx));
    EXPECT_FALSE(last.isOpen());
    EXPECT_FALSE(w.ctx.dmPupilData.taGcse.isOpen());
    // Closing the current year closes the register too.
    w.ctx.dmPupilData.taPupils.open();
    current.close();
    EXPECT_FALSE(w.ctx.dmPupilData.taPupils.isOpen());
}

TEST(TargetVerification, PupilsWithoutAutomaticTargetsAreVerifiedWithTheirRows) {
    test::PupilDataWorld w;
    w.ctx.targets.AutoTargets1Stamp = "2011-01-10T09:00:00";
    w.addYearRecord(0, 1, {{"READ_T1", num(21)}, {"WRITE_T1", num(18)}});  // set by hand
    w.addYearRecord(0, 2, {{"READ_T1", num(21)}});                         // generated
    // This row is what marks pupil 2's target as generated: it names the subject and the automatic
    // method, on the day of the stamp above. Pupil 1 has no such row, so its targets count as set
    // by hand.
    w.append(w.ctx.dmAudit.taHistoryMinus(0), {{"PUPIL_ID", num(2)},
                                               {"SUBJECT", txt("READ_T1")},
                                               {"NEW_VALUE", num(21)},
                                               {"TIMESTAMP", num(dayNumber(2011, 1, 10))},
                                               {"METHOD_ID", num(w.method("AUD_AutoTargets"))}});
    w.useMethod("AUD_ManualEdit");

    EXPECT_EQ(CheckUnverifiedTargets(targetCheckParts(w.ctx), w.ui, *w.audit, kCurrentYearTargets, "ExportSchool"), 1);
    EXPECT_TRUE(w.ui.messages().empty());
    // The rows are written under AUD_TargetsVerified, so the method in force before has to be put
    // back afterwards.
    EXPECT_EQ(w.ctx.audit.CurrentAuditMethod, w.method("AUD_ManualEdit"));
    TableComponent &year = w.ctx.dmPupilData.taMinus0;
    EXPECT_TRUE(w.stored(year, 1, "TGT1_VERFD").asLogical());
    EXPECT_FALSE(w.stored(year, 2, "TGT1_VERFD").asLogical());
    const auto rows = w.history(0);
    // The row added above and one for each of pupil 1's two targets.
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(rows[i].pupilId, 1);
        // Verifying changes no target, so the old and new values are the same and the method is
        // what tells these rows apart.
        EXPECT_EQ(rows[i].oldValue, rows[i].newValue);
        EXPECT_EQ(rows[i].methodId, w.method("AUD_TargetsVerified"));
    }
    EXPECT_EQ(rows[1].subject, "READ_T1");
    EXPECT_EQ(rows[2].subject, "WRITE_T1");
}

}  // namespace
}  // namespace tarlo::core
