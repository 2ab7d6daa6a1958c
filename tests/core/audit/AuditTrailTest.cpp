// What the audit trail writes for a post of a year record, by the audit method in force: one
// History row per changed (or imported) value, verification rows, NeedsHistory rows of the
// current year, and nothing for a post that does not succeed.

#include <filesystem>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "core/dbf/DbfError.h"
#include "tests/core/audit/PupilDataWorld.h"

namespace tarlo::core {
namespace {

using test::num;
using test::txt;

class AuditTrailTest : public testing::Test {
protected:
    // Edits pupil 1's record of the slot, sets the fields and posts.
    void editAndPost(int slot, const test::Fields &fields) {
        TableComponent &year = w.openPupil(slot, 1);
        ASSERT_TRUE(w.handlers->BeginEdit(year));
        for (const auto &[field, value] : fields) year.setField(field, value);
        year.post();
    }

    test::PupilDataWorld w;
};

TEST_F(AuditTrailTest, ManualEditWritesOneRowPerChangedValue) {
    w.addYearRecord(0, 1, {{"READING", num(5)}, {"WRITING", num(4)}});
    w.useMethod("AUD_ManualEdit");
    editAndPost(0, {{"READING", num(7)}, {"WRITING", num(6)}, {"WRITING", num(4)}});

    const auto rows = w.history(0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pupilId, 1);
    EXPECT_EQ(rows[0].subject, "READING");
    EXPECT_EQ(rows[0].oldValue, 5);
    EXPECT_EQ(rows[0].newValue, 7);
    EXPECT_EQ(rows[0].userId, 7);
    EXPECT_EQ(rows[0].methodId, w.method("AUD_ManualEdit"));
    EXPECT_EQ(rows[0].compId, 3);
    EXPECT_DOUBLE_EQ(rows[0].stamp, dayNumber(2011, 3, 15, 10, 30));
    // The padded key of every lookup by pupil and field finds it.
    EXPECT_EQ(latestHistoryMethod(w.ctx.dmAudit.taHistoryMinus(0), 1, "READING"), w.method("AUD_ManualEdit"));
    EXPECT_EQ(latestHistoryMethod(w.ctx.dmAudit.taHistoryMinus(0), 1, "WRITING"), std::nullopt);

    // Back to the old value before the post: nothing.
    editAndPost(0, {{"READING", num(5)}, {"READING", num(7)}});
    EXPECT_EQ(w.history(0).size(), 1u);

    // A past year's record goes to that year's History.
    w.addYearRecord(1, 1, {{"READ_T1", num(3)}});
    editAndPost(1, {{"READ_T1", num(4)}});
    ASSERT_EQ(w.history(1).size(), 1u);
    EXPECT_EQ(w.history(1)[0].subject, "READ_T1");
    EXPECT_EQ(w.history(0).size(), 1u);
}

// The audit finds a year table's fields once; a table opened again, or another list of aspects,
// must not leave it reading the fields it found before.
TEST_F(AuditTrailTest, FieldsFoundOnceFollowTheTableAndTheAspectList) {
    w.addYearRecord(0, 1, {{"READING", num(5)}, {"WRITING", num(4)}, {"READ_T1", num(2)}});
    w.useMethod("AUD_ManualEdit");
    editAndPost(0, {{"READING", num(6)}});
    w.ctx.dmPupilData.taMinus0.close();
    editAndPost(0, {{"READ_T1", num(3)}});
    // Reading and writing change places in the list: each keeps its own field.
    AspectVocabulary &aspects = w.ctx.aspects;
    ASSERT_EQ(aspects.AspectResultFields[0], "READING");
    std::swap(aspects.AspectResultFields[0], aspects.AspectResultFields[1]);
    std::swap(aspects.AspectTargetPrefixes[0], aspects.AspectTargetPrefixes[1]);
    editAndPost(0, {{"WRITING", num(5)}, {"READ_T1", num(4)}});

    const auto rows = w.history(0);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::tuple<std::string, int, int>> expected = {
        {"READING", 5, 6}, {"READ_T1", 2, 3}, {"WRITING", 4, 5}, {"READ_T1", 3, 4}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].subject, std::get<0>(expected[i])) << i;
        EXPECT_EQ(rows[i].oldValue, std::get<1>(expected[i])) << i;
        EXPECT_EQ(rows[i].newValue, std::get<2>(expected[i])) << i;
    }
}

TEST_F(AuditTrailTest, NewRecordsAndUndefinedMethodWriteNothing) {
    w.useMethod("AUD_ManualEdit");
    TableComponent &year = w.ctx.dmPupilData.taMinus0;
    year.open();
    year.append();
    year.setField("PUPIL_ID", num(9));
    year.setField("READING", num(8));
    year.post();
    EXPECT_TRUE(w.history(0).empty());

    // With no method in force the History file is not even opened.
    w.ctx.dmAudit.taHistoryMinus(0).close();
    std::filesystem::remove(w.ctx.dmAudit.taHistoryMinus(0).filePath());
    w.ctx.audit.CurrentAuditMethod = AUD_Undefined;
    year.edit();
    year.setField("READING", num(2));
    year.post();
    EXPECT_FALSE(w.ctx.dmAudit.taHistoryMinus(0).isOpen());
    EXPECT_EQ(w.stored(year, 9, "READING").asNumber(), 2);
}

TEST_F(AuditTrailTest, ImportWithLogImportWritesEverySuppliedAspect) {
    w.addYearRecord(0, 1, {{"READING", num(3)}, {"WRITING", num(6)}, {"NUMBER", num(2)}, {"READ_T1", num(5)}});
    w.useMethod("AUD_ImportExcel");
    w.audit->editCapture().ImportedResultAspects[0] = true;   // READING
    w.audit->editCapture().ImportedResultAspects[1] = true;   // WRITING
    w.audit->editCapture().ImportedTarget1Aspects[0] = true;  // READ_T1
    editAndPost(0, {{"READING", num(4)}, {"NUMBER", num(9)}});

    const auto rows = w.history(0);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::tuple<std::string, int, int>> expected = {
        {"READING", 3, 4}, {"READ_T1", 5, 5}, {"WRITING", 6, 6}, {"NUMBER", 2, 9}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(std::make_tuple(rows[i].subject, rows[i].oldValue, rows[i].newValue), expected[i]) << i;
        EXPECT_EQ(rows[i].methodId, w.method("AUD_ImportExcel"));
    }
}

TEST_F(AuditTrailTest, VerifyingTheLastUnverifiedTargetSetsTheVerifiedFlag) {
    w.addYearRecord(0, 1, {{"READ_T1", num(21)}, {"WRITE_T1", num(18)}});
    w.useMethod("AUD_ManualEdit");
    TargetEditSession &session = w.audit->targetSession();
    PerAspect<bool> unverified{};
    unverified[0] = unverified[1] = true;
    session.showPupil(1, unverified, {});
    EXPECT_EQ(session.mark(1, 0), TargetMark::Unverified);

    // Verifying one of two leaves the record unverified.
    EXPECT_TRUE(session.verify(1, 0));
    EXPECT_EQ(session.mark(1, 0), TargetMark::VerificationPending);
    editAndPost(0, {{"READ_T1", num(21)}});
    auto rows = w.history(0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].subject, "READ_T1");
    EXPECT_EQ(rows[0].oldValue, 21);
    EXPECT_EQ(rows[0].newValue, 21);
    EXPECT_EQ(rows[0].methodId, w.method("AUD_TargetsVerified"));
    EXPECT_FALSE(w.stored(w.ctx.dmPupilData.taMinus0, 1, "TGT1_VERFD").asLogical());
    EXPECT_EQ(session.mark(1, 0), TargetMark::None);
    EXPECT_EQ(session.mark(1, 1), TargetMark::Unverified);

    // The last one: its row, and the record is verified by the same post.
    EXPECT_TRUE(session.verify(1, 1));
    editAndPost(0, {});
    rows = w.history(0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].subject, "WRITE_T1");
    EXPECT_EQ(rows[1].methodId, w.method("AUD_TargetsVerified"));
    EXPECT_TRUE(w.stored(w.ctx.dmPupilData.taMinus0, 1, "TGT1_VERFD").asLogical());
    EXPECT_FALSE(w.audit->editCapture().AutoTargetFlags1[1]);
}

TEST_F(AuditTrailTest, GeneratedTargetsStayUnverifiedAndImportsReadHistoryForOtherPupils) {
    // Pupil 1 is not the one the data-entry frame shows.
    w.addYearRecord(0, 1);
    w.useMethod("AUD_AutoTargets");
    editAndPost(0, {{"READ_T1", num(21)}, {"WRITE_T1", num(18)}});
    for (const auto &row : w.history(0)) EXPECT_EQ(row.methodId, w.method("AUD_AutoTargets"));
    EXPECT_FALSE(w.stored(w.ctx.dmPupilData.taMinus0, 1, "TGT1_VERFD").asLogical());

    // An import replacing one automatic target leaves the other unverified ...
    w.now += 1;
    w.useMethod("AUD_ImportExcel");
    editAndPost(0, {{"READ_T1", num(22)}});
    EXPECT_FALSE(w.stored(w.ctx.dmPupilData.taMinus0, 1, "TGT1_VERFD").asLogical());
    // ... and replacing the last one verifies the record.
    w.now += 1;
    editAndPost(0, {{"WRITE_T1", num(19)}});
    EXPECT_TRUE(w.stored(w.ctx.dmPupilData.taMinus0, 1, "TGT1_VERFD").asLogical());
}

TEST_F(AuditTrailTest, NeedsAreAuditedForTheCurrentYearOnly) {
    w.addYearRecord(0, 1, {{"LEARN_DIFF", txt("MLD")}});
    w.addYearRecord(1, 1, {{"LEARN_DIFF", txt("MLD")}});
    w.useMethod("AUD_ManualEdit");
    editAndPost(1, {{"LEARN_DIFF", txt("SLD")}, {"OTHERNEED1", txt("HI")}});
    EXPECT_TRUE(w.needsHistory(1).empty());
    EXPECT_TRUE(w.needsHistory(0).empty());

    editAndPost(0, {{"LEARN_DIFF", txt("SLD")}, {"OTHERNEED2", txt("VI")}});
    const auto rows = w.needsHistory(0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].need, "LEARN_DIFF");
    EXPECT_EQ(rows[0].oldValue, "MLD");
    EXPECT_EQ(rows[0].newValue, "SLD");
    EXPECT_EQ(rows[1].need, "OTHERNEED2");
    EXPECT_EQ(rows[1].oldValue, "None");
    EXPECT_EQ(rows[1].newValue, "VI");
}

TEST_F(AuditTrailTest, APostThatFailsAfterItsRowsWerePreparedLeavesNoRows) {
    w.addYearRecord(0, 1, {{"READING", num(5)}});
    w.useMethod("AUD_ManualEdit");
    TableComponent &year = w.openAt(w.ctx.dmPupilData.taMinus0, 1);
    // The write fails after every handler has run: the disk is full.
    auto handlers = year.events().beforePost.handler();
    year.events().beforePost = [handlers](dbf::Cursor &c) {
        handlers(c);
        throw dbf::DbfError(dbf::ErrorCode::Io, "Writing 2011.dbf failed: no space left on device");
    };
    year.edit();
    year.setField("READING", num(7));
    EXPECT_THROW(year.post(), dbf::DbfError);
    EXPECT_EQ(w.audit->preparedHistory(year).size(), 1u);
    EXPECT_TRUE(w.history(0).empty());
    EXPECT_EQ(year.state(), dbf::CursorState::Edit);
    EXPECT_EQ(w.stored(year, 1, "READING").asNumber(), 5);

    // Once the disk has room again the same post writes its row once.
    year.events().beforePost = handlers;
    year.post();
    ASSERT_EQ(w.history(0).size(), 1u);
    EXPECT_EQ(w.history(0)[0].oldValue, 5);

    // A cancelled edit forgets what it prepared.
    year.events().beforePost = [handlers](dbf::Cursor &c) {
        handlers(c);
        throw dbf::DbfError(dbf::ErrorCode::Io, "no space left on device");
    };
    year.edit();
    year.setField("READING", num(9));
    EXPECT_THROW(year.post(), dbf::DbfError);
    year.cancel();
    EXPECT_TRUE(w.audit->preparedHistory(year).empty());
    year.events().beforePost = handlers;
    year.edit();
    year.post();
    EXPECT_EQ(w.history(0).size(), 1u);
}

// The rows of one change go in together: a row that cannot be written (the disk fills after
// the first) leaves none of them, so that no later lookup finds half of the change.
TEST_F(AuditTrailTest, AHistoryRowThatFailsLeavesNoneOfItsChangesRows) {
    w.addYearRecord(0, 1, {{"READING", num(5)}, {"WRITING", num(4)}});
    w.useMethod("AUD_ManualEdit");
    TableComponent &history = w.ctx.dmAudit.taHistoryMinus(0);
    openHistory(history, "PUPSUBDATM");
    int posts = 0;
    history.events().beforePost = [&posts](dbf::Cursor &) {
        if (++posts == 2) throw dbf::DbfError(dbf::ErrorCode::Io, "Writing History_2011.dbf failed: no space left on device");
    };
    TableComponent &year = w.openPupil(0, 1);
    ASSERT_TRUE(w.handlers->BeginEdit(year));
    year.setField("READING", num(7));
    year.setField("WRITING", num(6));
    EXPECT_THROW(year.post(), dbf::DbfError);
    EXPECT_EQ(posts, 2);
    EXPECT_TRUE(w.history(0).empty());
    for (const char *field : {"READING", "WRITING"})
        EXPECT_EQ(latestHistoryMethod(history, 1, field), std::nullopt) << field;

    EXPECT_EQ(history.state(), dbf::CursorState::Browse) << "the failed row is not left in the component";

    // Once the disk has room again, the next change's rows are all written.
    history.events().beforePost = dbf::Event::Handler();
    editAndPost(0, {{"READING", num(8)}, {"WRITING", num(2)}});
    ASSERT_EQ(w.history(0).size(), 2u);
    EXPECT_EQ(latestHistoryMethod(history, 1, "WRITING"), w.method("AUD_ManualEdit"));
}

TEST_F(AuditTrailTest, AMissingHistoryFileFailsThePostBeforeAnythingIsWritten) {
    w.addYearRecord(0, 1, {{"READING", num(5)}});
    w.useMethod("AUD_ManualEdit");
    std::filesystem::remove(w.ctx.dmAudit.taHistoryMinus(0).filePath());
    TableComponent &year = w.openAt(w.ctx.dmPupilData.taMinus0, 1);
    year.edit();
    year.setField("READING", num(7));
    EXPECT_THROW(year.post(), dbf::DbfError);
    EXPECT_EQ(w.stored(year, 1, "READING").asNumber(), 5);
}

}  // namespace
}  // namespace tarlo::core

namespace tarlo::core {
namespace {

// Who set last year's year-ahead target, as the roll forwards carry it: the newest History row,
// or the one before it when the newest is a scoring-scheme conversion (stepped over once only).
TEST(SettingHistoryMethod, StepsOverOneScoreConversion) {
    test::PupilDataWorld w;
    TableComponent &history = w.ctx.dmAudit.taHistoryMinus(1);
    const int conversion = w.method("AUD_ScoreConversion");
    double stamp = dayNumber(2010, 5, 1);
    // Rows as the writers leave them, oldest first; pupil 2's rows lie between pupil 1's keys.
    const auto row = [&](double pupil, const char *method) {
        stamp += 1;
        w.append(history, {{"PUPIL_ID", test::num(pupil)},
                           {"SUBJECT", test::txt("READ_T2")},
                           {"TIMESTAMP", test::num(stamp)},
                           {"METHOD_ID", test::num(w.method(method))}});
    };
    const auto setting = [&](double pupil) {
        if (history.isOpen()) history.close();
        history.open();
        history.setOrder("PUPSUBDATM");
        return settingHistoryMethod(history, pupil, "READ_T2", conversion);
    };
    row(1, "AUD_ScoreConversion");
    EXPECT_EQ(setting(1), std::nullopt) << "a conversion with nothing before it of the pupil";
    row(2, "AUD_ManualEdit");
    EXPECT_EQ(setting(1), std::nullopt) << "another pupil's row is not the pupil's";
    row(1, "AUD_ManualEdit");
    EXPECT_EQ(setting(1), w.method("AUD_ManualEdit"));
    row(1, "AUD_ScoreConversion");
    EXPECT_EQ(setting(1), w.method("AUD_ManualEdit"));
    row(1, "AUD_AutoTargets");
    row(1, "AUD_ScoreConversion");
    EXPECT_EQ(setting(1), w.method("AUD_AutoTargets"));
    row(1, "AUD_ScoreConversion");
    EXPECT_EQ(setting(1), conversion) << "only one conversion is stepped over";
}

}  // namespace
}  // namespace tarlo::core
