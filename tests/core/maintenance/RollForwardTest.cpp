/*
 * Rolls a demo school's pupils from 2010 into an emptied 2011 and compares the new year table, the
 * register and the audit rows with what stood there before. The tests gather last year's pupils
 * and values first, because the run changes the register, then script the leavers and the answer,
 * run the roll forward and read the tables again with fresh cursors. Interrupted runs are provoked
 * by a step that throws at a chosen record, after which the tables are compared byte for byte.
 * Most tests use the recording steps of the maintenance tree, and the last one the program's own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/Text.h"
#include "core/maintenance/RollForward.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/AuditMethods.h"
#include "tests/core/maintenance/MaintenanceTree.h"

namespace tarlo::core::test {
namespace {

using ui::Button;
using ui::MessageKind;

// A School rolling 2010 forward into an emptied 2011.
struct RollTree : MaintenanceTree {
    // The start-up has already run in the base constructor. The table must have no live record, as
    // the roll forward refuses a new year that has one.
    RollTree() { empty(ppd("2011.dbf")); }

    // Last year's pupils in table order.
    std::vector<double> lastYearPupils() {
        // Index i of the result is record i + 1 of the table, as the cursor runs without an index
        // order and the demo table has no deleted rows in between. The tests pair pupils[0] with
        // record 1 on that ground.
        std::vector<double> out;
        dbf::Cursor c;
        open(c, ppd("2010.dbf"));
        for (bool on = c.first(); on; on = c.next()) out.push_back(c.field("PUPIL_ID").asNumber());
        return out;
    }
    // The fields of the record of `pupil` in a year table or the register; empty
    // when none.
    std::map<std::string, dbf::Value> recordOf(const std::string &file, double pupil) {
        // Values are copied out, so they outlive the cursor. Callers test the map for being empty
        // before they use at(), which throws on a missing field.
        std::map<std::string, dbf::Value> out;
        dbf::Cursor c;
        open(c, ppd(file));
        for (bool on = c.first(); on; on = c.next())
            if (c.field("PUPIL_ID").asNumber() == pupil) {
                for (const dbf::FieldDef &f : c.fields()) out[f.name] = c.field(f.name);
                break;
            }
        return out;
    }
    // `recno` counts from 1, so the pupil at index i of lastYearPupils() is changed with i + 1.
    void setLastYear(std::uint32_t recno, const std::map<std::string, dbf::Value> &values) {
        shell::test::setFields(ppd("2010.dbf"), values, recno);
    }
    // Adds an audit row for a change from 0 to 15, the target most cases below use. The method is
    // given by name and stored as its id, and `stamp` sets which of a pupil's rows is the later
    // one.
    void addHistory2010(double pupil, const std::string &subject, const std::string &method, double stamp) {
        dbf::Cursor c;
        open(c, aud("History_2010.dbf"));
        c.append();
        c.setField("PUPIL_ID", dbf::Value::number(pupil));
        c.setField("SUBJECT", dbf::Value::text(subject));
        c.setField("OLD_VALUE", dbf::Value::number(0));
        c.setField("NEW_VALUE", dbf::Value::number(15));
        c.setField("TIMESTAMP", dbf::Value::number(stamp));
        c.setField("METHOD_ID", dbf::Value::number(auditMethodId(ctx.audit, method)));
        c.post();
    }
    // The Yes is queued beforehand because the scripted interface cannot wait for one. A run
    // expected to stop before the question calls RollForwardPupilData directly.
    void run(ScriptedLeavers &leavers) {
        ui.answer(Button::Yes);
        RollForwardPupilData(rollForwardParts(ctx), ui, leavers, steps());
    }
};

// Compares day numbers, so only the calendar day counts.
bool sameDate(const dbf::Value &v, int y, int m, int d) {
    return v.asDate().julian == dbf::Date::fromYmd(y, m, d).julian;
}
// Character fields are padded with blanks to their width; without the trim a comparison with a
// plain literal would fail.
std::string textOf(const dbf::Value &v) { return trimmedRight(v.asText()); }

TEST(RollForward, LeaversAreMarkedAndEveryOtherPupilMovesUpAYearWithLastYearsData) {
    RollTree t;
    ASSERT_TRUE(t.started);
    // The code to be replaced is planted in the first column for one pupil and in the third for
    // another, with a different code beside it that has to come through unchanged.
    t.setLastYear(1, {{"PLASCNEED1", dbf::Value::text("BESD")}});
    t.setLastYear(2, {{"PLASCNEED3", dbf::Value::text("BESD")}, {"PLASCNEED2", dbf::Value::text("ASD")}});
    const std::vector<double> pupils = t.lastYearPupils();
    // Guards the fixed indexes below and leaves enough pupils who do move up.
    ASSERT_GT(pupils.size(), 12u);
    // Read after the needs were planted and before the run, so `last` is the full state the new
    // year is derived from.
    std::map<double, std::map<std::string, dbf::Value>> last;
    for (double p : pupils) last[p] = t.recordOf("2010.dbf", p);
    ScriptedLeavers leavers(t.ctx);
    // Not the first two pupils: they carry the planted needs and must move up.
    leavers.ticked = {pupils[3], pupils[4], pupils[5]};
    // Serves below as the highest old record number, which is right as long as the audit table has
    // no deleted rows.
    const std::uint32_t historyBefore = t.records(t.aud("History_2011.dbf"));

    t.run(leavers);

    EXPECT_EQ(leavers.shown, 1);
    ASSERT_EQ(t.ui.lastMessage().kind, MessageKind::Information) << t.ui.lastMessage().text;
    // rfind with position 0 looks at the start of the text only, so a result of 0 means that the
    // message begins with these words.
    EXPECT_EQ(t.ui.lastMessage().text.rfind("Pupil data in TARLO has been successfully rolled forward to the "
                                            "academic year 2010/2011\r\rFor pupils who were on roll in 2009/2010",
                                            0),
              0u);
    EXPECT_EQ(t.restorePointTypes, std::vector<std::string>{"BCK_MANUAL_ROLLFWD"});
    EXPECT_EQ(t.putBacks, 0);
    EXPECT_TRUE(t.lockFree());
    std::size_t rolled = 0;
    for (double p : pupils) {
        const auto reg = t.recordOf("Pupils.dbf", p);
        ASSERT_FALSE(reg.empty()) << p;
        const auto now = t.recordOf("2011.dbf", p);
        const auto &before = last[p];
        if (leavers.ticked.count(p)) {
            // The last day of July closes the year 2009/2010. The scripted leavers write it into
            // the register when Next is pressed, before any pupil is moved.
            EXPECT_TRUE(sameDate(reg.at("DOL"), 2010, 7, 31)) << p;
            EXPECT_TRUE(now.empty()) << p;
            continue;
        }
        EXPECT_TRUE(reg.at("DOL").asDate().isBlank()) << p;
        ASSERT_FALSE(now.empty()) << p;
        ++rolled;
        // A pupil in year 3 must now be in year 4. The class is not carried but left blank, as
        // last year's class no longer applies.
        EXPECT_EQ(now.at("YEAR_GRP").asNumber(), before.at("YEAR_GRP").asNumber() + 1) << p;
        EXPECT_EQ(textOf(now.at("CLASS")), "") << p;
        EXPECT_TRUE(now.at("ON_ROLL").asLogical());
        EXPECT_TRUE(now.at("TGT1_VERFD").asLogical());
        EXPECT_TRUE(now.at("TGT2_VERFD").asLogical());
        EXPECT_TRUE(sameDate(now.at("ASSESSED"), 2011, 6, 1)) << p;
        EXPECT_EQ(textOf(now.at("SCHOOL_NUM")), "9991234");
        for (const char *need : {"PLASCNEED1", "PLASCNEED2", "PLASCNEED3"}) {
            const std::string was = textOf(before.at(need));
            // BESD turns into SEMH in whichever of the three columns it stands; any other code, or
            // none, is carried as it is.
            EXPECT_EQ(textOf(now.at(need)), was == "BESD" ? "SEMH" : was) << p << need;
        }
        for (const char *f : {"SURNAME", "FORENAME", "SEN_STATUS", "LEARN_DIFF", "OTHERNEED1", "PROVISION"})
            EXPECT_EQ(textOf(now.at(f)), textOf(before.at(f))) << p << f;
        for (const std::string &f : t.ctx.aspects.AspectResultFields)
            EXPECT_EQ(now.at(f).asNumber(), before.at(f).asNumber()) << p << f;
    }
    // All but the three ticked pupils. Without this count the loop could pass with too few of them
    // moved.
    EXPECT_EQ(rolled, pupils.size() - 3);
    // The loop derives its expectation from last year's record; these two lines state the planted
    // outcome outright and so also show that the planting worked.
    EXPECT_EQ(textOf(t.recordOf("2011.dbf", pupils[0]).at("PLASCNEED1")), "SEMH");
    EXPECT_EQ(textOf(t.recordOf("2011.dbf", pupils[1]).at("PLASCNEED3")), "SEMH");

    // The audit of the new year holds every carried value under the roll
    // forward's method.
    const int method = auditMethodId(t.ctx.audit, "AUD_RollForward");
    std::map<std::string, int> subjects;
    dbf::Cursor history;
    t.open(history, t.aud("History_2011.dbf"));
    // Rows up to `historyBefore` were there before the run. Only later ones are looked at, and for
    // the first pupil each of them must bear the roll forward's method.
    for (bool on = history.first(); on; on = history.next())
        if (history.recno() > historyBefore && history.field("PUPIL_ID").asNumber() == pupils[0]) {
            EXPECT_EQ(history.field("METHOD_ID").asNumber(), method);
            subjects[textOf(history.field("SUBJECT"))] = static_cast<int>(history.field("NEW_VALUE").asNumber());
        }
    for (const std::string &f : t.ctx.aspects.AspectResultFields) {
        const int result = static_cast<int>(last[pupils[0]].at(f).asNumber());
        // No row is demanded for a result of 0 or below. A subject without a row reads as 0 here,
        // so the failure shows 0 against the result expected.
        if (result > 0) EXPECT_EQ(subjects[f], result) << f;
    }
    EXPECT_FALSE(subjects.empty());
}

TEST(RollForward, VerifiedYearAheadTargetsAndOnesEverSetByHandAreCarried) {
    // A null method means that no such history row is written. `carried` says whether the target
    // for the year ahead is expected in the new year.
    struct Case {
        const char *what;
        bool verified;
        int target;
        const char *earlier;  // the methods of History_2010 rows for READ_T2, oldest first
        const char *latest;
        bool carried;
    };
    // Verification is enough by itself; otherwise one manual row anywhere in the history decides,
    // not the latest row. In the third case the manual row is older than the generated one, and
    // the 15 is still carried.
    const Case cases[] = {
        {"verified", true, 15, nullptr, nullptr, true},
        {"typed by hand", false, 15, "AUD_AutoTargets", "AUD_ManualEdit", true},
        {"typed by hand, generated again", false, 15, "AUD_ManualEdit", "AUD_AutoTargets", true},
        {"generated twice", false, 15, "AUD_AutoTargets", "AUD_AutoTargets", false},
        {"generated, then restated by a scheme conversion", false, 15, "AUD_AutoTargets", "AUD_ScoreConversion", false},
        {"no history", false, 15, nullptr, nullptr, false},
        {"target 0", false, 0, "AUD_ManualEdit", "AUD_ManualEdit", false},
    };
    RollTree t;
    ASSERT_TRUE(t.started);
    const std::vector<double> pupils = t.lastYearPupils();
    {
        // Only the rows below speak for these pupils' year-ahead reading targets.
        dbf::Cursor c;
        t.open(c, t.aud("History_2010.dbf"));
        // Found first, then deleted: a deletion moves the cursor on.
        std::vector<std::uint32_t> rows;
        // Takes the rows of all pupils for this subject, not just of those in the cases.
        for (bool on = c.first(); on; on = c.next())
            if (trimmedRight(c.field("SUBJECT").asText()) == "READ_T2") rows.push_back(c.recno());
        for (const std::uint32_t row : rows) {
            // Record numbers stay valid while deleting, since a deletion only marks the row.
            c.goTo(row);
            c.deleteRecord();
        }
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        // Case i uses the pupil at index i, whose record number is i + 1.
        t.setLastYear(static_cast<std::uint32_t>(i + 1),
                      {{"TGT2_VERFD", dbf::Value::logical(c.verified)}, {"READ_T2", dbf::Value::number(c.target)}});
        // The lower stamp makes this the older of the two rows.
        if (c.earlier) t.addHistory2010(pupils[i], "READ_T2", c.earlier, 500000.0);
        if (c.latest) t.addHistory2010(pupils[i], "READ_T2", c.latest, 500001.0);
    }
    // Rows of other pupils' history must not count for these.
    t.addHistory2010(pupils[std::size(cases)], "READ_T2", "AUD_ManualEdit", 500002.0);
    // Nobody is ticked, so each pupil used in a case must have a record in the new year.
    ScriptedLeavers leavers(t.ctx);

    t.run(leavers);

    ASSERT_EQ(t.ui.lastMessage().kind, MessageKind::Information) << t.ui.lastMessage().text;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto now = t.recordOf("2011.dbf", pupils[i]);
        ASSERT_FALSE(now.empty()) << cases[i].what;
        // Last year's year-ahead target READ_T2 is looked for in READ_T1, as the year ahead has
        // become the current one. When it is not carried, a blank and a 0 are both accepted.
        if (cases[i].carried)
            EXPECT_EQ(now.at("READ_T1").asNumber(), 15) << cases[i].what;
        else
            EXPECT_TRUE(now.at("READ_T1").isBlank() || now.at("READ_T1").asNumber() == 0) << cases[i].what;
    }
}

TEST(RollForward, CancelRefusalAndFaultLeaveTheDataAsItWas) {
    {
        SCOPED_TRACE("Cancel at the leavers");
        RollTree t;
        ASSERT_TRUE(t.started);
        // The whole file is kept, so that a leaving date written in spite of the cancel would
        // show.
        const auto register_ = shell::test::readBytes(t.ppd("Pupils.dbf"));
        ScriptedLeavers leavers(t.ctx);
        leavers.next = false;
        t.run(leavers);
        EXPECT_EQ(t.records(t.ppd("2011.dbf")), 0u);
        EXPECT_EQ(shell::test::readBytes(t.ppd("Pupils.dbf")), register_);
        // The restore point is taken before the leavers are shown, because Next already writes to
        // the register. After a cancel nothing has been written, so the copy stays where it is and
        // is not put back.
        EXPECT_EQ(t.restorePointTypes.size(), 1u);
        EXPECT_TRUE(fs::exists(t.tree.box.at("restore-1/Data/PPD")));
        EXPECT_EQ(t.putBacks, 0);
        EXPECT_TRUE(t.lockFree());
        EXPECT_FALSE(t.ui.progress().isShown());
    }
    {
        SCOPED_TRACE("2011 with a row");
        RollTree t;
        ASSERT_TRUE(t.started);
        {
            // The inner block closes this cursor before the table bytes are read and the run
            // begins.
            dbf::Cursor c;
            t.open(c, t.ppd("2011.dbf"));
            c.append();
            c.setField("PUPIL_ID", dbf::Value::number(1));
            c.post();
        }
        // Taken after the extra row, which therefore belongs to the state that must survive.
        const auto before = t.tables();
        ScriptedLeavers leavers(t.ctx);
        // No answer is queued: the refusal has to come before the question, the leavers and the
        // restore point.
        RollForwardPupilData(rollForwardParts(t.ctx), t.ui, leavers, t.steps());
        EXPECT_EQ(t.ui.lastMessage().text, "Records found in table 2011.dbf prior to roll "
                                           "forward.\r\rPlease contact "
                                           "your TARLO support provider for assistance.");
        EXPECT_EQ(leavers.shown, 0);
        EXPECT_TRUE(t.restorePointTypes.empty());
        EXPECT_TRUE(t.tables() == before);
        EXPECT_TRUE(t.lockFree());
    }
    {
        SCOPED_TRACE("a fault at the tenth pupil");
        RollTree t;
        ASSERT_TRUE(t.started);
        const std::vector<double> pupils = t.lastYearPupils();
        const auto before = t.tables();
        ScriptedLeavers leavers(t.ctx);
        // Two leavers make the run write to the register before the fault, so the comparison of
        // Pupils.dbf below tests a real putting back.
        leavers.ticked = {pupils[0], pupils[1]};
        t.failAtRecord = 10;
        t.run(leavers);
        EXPECT_EQ(t.ui.lastMessage().text, "Disk full while writing record 10\r\rThe pupil data have been put back as "
                                           "they were before the roll forward.");
        EXPECT_EQ(t.putBacks, 1);
        // These are the new year, the register and the new year's audit. The map's keys are full
        // paths, hence the lookup through data().
        for (const char *file : {"Data/PPD/2011.dbf", "Data/PPD/Pupils.dbf", "Data/AUD/History_2011.dbf"})
            EXPECT_TRUE(t.tables().at(t.data(file)) == before.at(t.data(file))) << file;
        EXPECT_TRUE(t.lockFree());
    }
}

TEST(RollForward, LeavingDatesFollowTheTicks) {
    RollTree t;
    ASSERT_TRUE(t.started);
    const std::vector<double> pupils = t.lastYearPupils();
    // Reads the register afresh at each call, so it shows what is on disk and not an earlier copy.
    const auto dol = [&](double p) { return t.recordOf("Pupils.dbf", p).at("DOL"); };
    // Ticked with a date of its own, ticked without, unticked with a date,
    // unticked without.
    auto setDol = [&](double p, dbf::Date d) {
        // Writes a leaving date straight into the register; an empty date makes the field blank.
        dbf::Cursor c;
        t.open(c, t.ppd("Pupils.dbf"));
        for (bool on = c.first(); on; on = c.next())
            if (c.field("PUPIL_ID").asNumber() == p) {
                c.edit();
                c.setField("DOL", dbf::Value::date(d));
                c.post();
            }
    };
    setDol(pupils[0], dbf::Date::fromYmd(2010, 3, 15));
    setDol(pupils[1], {});
    setDol(pupils[2], dbf::Date::fromYmd(2010, 3, 15));
    setDol(pupils[3], {});

    WriteLeavingDates(t.ctx.dmPupilData, t.ctx.years, {pupils[0], pupils[1]});

    // A ticked pupil's own earlier date is kept, and the end of the school year is filled in only
    // where there was none. An unticked pupil's date is cleared, as that pupil stays.
    EXPECT_TRUE(sameDate(dol(pupils[0]), 2010, 3, 15));
    EXPECT_TRUE(sameDate(dol(pupils[1]), 2010, 7, 31));
    EXPECT_TRUE(dol(pupils[2]).asDate().isBlank());
    EXPECT_TRUE(dol(pupils[3]).asDate().isBlank());
}

}  // namespace
}  // namespace tarlo::core::test

namespace tarlo::core::test {
namespace {

// The program's own restore point: made before the roll forward and put back after a fault.
TEST(RollForward, TheProgramsRestorePointPutsEverythingBackAfterAFault) {
    // Follows the fault case above, but with the restore point the program makes for itself in
    // place of the plain folder copy.
    RollTree t;
    ASSERT_TRUE(t.started);
    const std::vector<double> pupils = t.lastYearPupils();
    const auto before = t.tables();
    ScriptedLeavers leavers(t.ctx);
    leavers.ticked = {pupils[0], pupils[1]};
    BulkWriteSteps steps = standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, [] { return true; });
    // Only the hook before each record is replaced, to bring about the fault; the other steps
    // remain the program's own.
    steps.beforeRecord = [](int record) {
        if (record == 10) throw std::runtime_error("Disk full while writing record 10");
    };
    t.ui.answer(Button::Yes);

    RollForwardPupilData(rollForwardParts(t.ctx), t.ui, leavers, steps);

    std::vector<std::string> archives;
    // Searches the whole tree, so the test does not depend on the folder the archive is put in.
    // One must be there after the putting back: it is used but not removed.
    for (const auto &e : fs::recursive_directory_iterator(t.tree.root()))
        if (e.path().filename().string().find("_RollForward.zip") != std::string::npos)
            archives.push_back(e.path().string());
    EXPECT_EQ(archives.size(), 1u);
    for (const char *file : {"Data/PPD/2011.dbf", "Data/PPD/Pupils.dbf", "Data/AUD/History_2011.dbf"})
        EXPECT_TRUE(t.tables().at(t.data(file)) == before.at(t.data(file))) << file;
    EXPECT_TRUE(t.lockFree());
}

}  // namespace
}  // namespace tarlo::core::test
