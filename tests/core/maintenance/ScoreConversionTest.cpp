/*
 * Converts level codes recorded under scheme 0 to scheme 1 and checks the recoded year tables, the
 * audit rows and the scheme number on record. ConversionTree sets up the state such a school is in
 * before the conversion; the tests then plant codes in the first record of 2010, run the
 * conversion with a scripted answer and read the tables back. For refusals and faults they compare
 * the bytes of all pupil and audit tables with a copy read beforehand.
 */
#include <gtest/gtest.h>

#include "core/maintenance/ScoreConversion.h"
#include "core/pupildata/AuditMethods.h"
#include "tests/core/maintenance/MaintenanceTree.h"

namespace tarlo::core::test {
namespace {

using ui::Button;
using ui::MessageKind;

// A School whose data was recorded under scheme 0 and now runs scheme 1, its
// current year empty.
struct ConversionTree : MaintenanceTree {
    // The start-up has run by now in the base constructor, so the old scheme is set both in the
    // settings table and in the settings the context holds. The current year is emptied because
    // live records in it make the conversion refuse.
    ConversionTree() {
        shell::test::setFields(data("Data/SET/LocalSettings.dbf"), {{"OLD_SCHNUM", shell::test::number(0)}});
        ctx.settings.OldSchemeNumber = "0";
        empty(ppd("2011.dbf"));
    }

    // Reads the table and not the context, so it shows what a later start of the program would
    // find.
    int oldScheme() {
        dbf::Cursor c;
        open(c, data("Data/SET/LocalSettings.dbf"));
        c.first();
        return static_cast<int>(c.field("OLD_SCHNUM").asNumber());
    }

    // Every level code of 2010's first record set to 0, then these.
    double setFirstOf2010(const std::map<std::string, int> &codes) {
        // Returns the pupil's id, by which the tests find the record and its audit rows again.
        dbf::Cursor c;
        open(c, ppd("2010.dbf"));
        c.first();
        c.edit();
        // The two lists run in parallel: entry a of each gives one aspect's result field and the
        // prefix of its two target fields. Since a 0 gets no audit row, clearing all three leaves
        // the planted codes as the only source of rows.
        for (std::size_t a = 0; a < ctx.aspects.AspectResultFields.size(); ++a)
            for (const std::string &f : {ctx.aspects.AspectResultFields[a], ctx.aspects.AspectTargetPrefixes[a] + "_T1",
                                         ctx.aspects.AspectTargetPrefixes[a] + "_T2"})
                c.setField(f, dbf::Value::number(0));
        // Must follow the clearing, which would otherwise wipe the planted codes.
        for (const auto &[field, code] : codes) c.setField(field, dbf::Value::number(code));
        c.post();
        return c.field("PUPIL_ID").asNumber();
    }

    // For runs that get as far as the question and are answered with OK; the refusals queue their
    // own answers.
    bool run() {
        ui.answer(Button::Ok);
        return ConvertToNewScoringScheme(ctx, ui, steps());
    }
};

struct HistoryLine {
    std::string subject;
    int oldValue, newValue, method, user, computer;
    // Orders by subject alone, which is enough for sorting as a converted pupil has one row per
    // subject. Equality compares all the members.
    bool operator<(const HistoryLine &o) const { return subject < o.subject; }
    bool operator==(const HistoryLine &o) const = default;
};

// The History rows of the pupil written by the conversion.
std::vector<HistoryLine> historyOf(MaintenanceTree &t, const std::string &file, double pupilId) {
    std::vector<HistoryLine> out;
    dbf::Cursor c;
    t.open(c, t.aud(file));
    for (bool on = c.first(); on; on = c.next())
        if (c.field("PUPIL_ID").asNumber() == pupilId && c.field("METHOD_ID").asNumber() == 6)
            out.push_back(
                {trimmedRight(c.field("SUBJECT").asText()), static_cast<int>(c.field("OLD_VALUE").asNumber()),
                 static_cast<int>(c.field("NEW_VALUE").asNumber()), static_cast<int>(c.field("METHOD_ID").asNumber()),
                 static_cast<int>(c.field("USER_ID").asNumber()), static_cast<int>(c.field("COMP_ID").asNumber())});
    // Sorted so that the expected list does not depend on the order in which the conversion goes
    // through the fields.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives -1 when the pupil has no live record in the table, which cannot be mistaken for one of the
// codes expected here.
int fieldOf(MaintenanceTree &t, const std::string &file, double pupilId, const std::string &field) {
    dbf::Cursor c;
    t.open(c, t.ppd(file));
    for (bool on = c.first(); on; on = c.next())
        if (c.field("PUPIL_ID").asNumber() == pupilId) return static_cast<int>(c.field(field).asNumber());
    return -1;
}

TEST(ScoreConversion, RecodesEveryEarlierYearWithOneHistoryRowPerCodeChangedOrNot) {
    ConversionTree t;
    ASSERT_TRUE(t.started);
    // A writing code the new scheme keeps as it is: stored and audited all the same.
    ASSERT_EQ(t.ctx.aspects.AspectResultFields.at(1), "WRITING");
    // 0 means none found yet, so the search begins at 1 and stops at the first code that converts
    // to itself. Aspect 1 is the writing aspect asserted above.
    int same = 0;
    for (int c = 1; c < 100 && !same; ++c)
        if (convertedLevelCode(t.ctx.lookups, 1, c) == c) same = c;
    ASSERT_GT(same, 0);
    const double pupil =
        t.setFirstOf2010({{"READING", 1}, {"READ_T1", 21}, {"INTERACT", 2}, {"DATA", 9}, {"WRITING", same}});
    // With no rows of the conversion's method beforehand, all those found later stem from this
    // run.
    const std::size_t historyBefore = historyOf(t, "History_2010.dbf", pupil).size();
    ASSERT_EQ(historyBefore, 0u);

    EXPECT_TRUE(t.run());

    EXPECT_EQ(fieldOf(t, "2010.dbf", pupil, "READING"), 2);   // P1 -> P1ii
    EXPECT_EQ(fieldOf(t, "2010.dbf", pupil, "READ_T1"), 38);  // 5 -> 5b
    EXPECT_EQ(fieldOf(t, "2010.dbf", pupil, "INTERACT"),
              4);                                            // P2 -> P2ii, on the P scale
    // 21 is the outcome here but the starting code of READ_T1, where it becomes 38. A stored
    // number alone does not tell whether it has been converted.
    EXPECT_EQ(fieldOf(t, "2010.dbf", pupil, "DATA"), 21);    // 1c
    EXPECT_EQ(fieldOf(t, "2010.dbf", pupil, "WRITING"), same);
    EXPECT_EQ(fieldOf(t, "2010.dbf", pupil, "SPEAKING"), 0);  // 0 untouched, no History row
    const int method = auditMethodId(t.ctx.audit, "AUD_ScoreConversion");
    // Ties the bare 6 that historyOf filters by to the method's name.
    EXPECT_EQ(method, 6);
    const int computer = t.ctx.computer.ComputerId;
    // In sorted order: READING comes before READ_T1, as "I" sorts before the underscore. WRITING
    // has a row although its old and new codes are equal, and the fields at 0 have none.
    const std::vector<HistoryLine> expected = {{"DATA", 9, 21, 6, 1, computer},
                                               {"INTERACT", 2, 4, 6, 1, computer},
                                               {"READING", 1, 2, 6, 1, computer},
                                               {"READ_T1", 21, 38, 6, 1, computer},
                                               {"WRITING", same, same, 6, 1, computer}};
    EXPECT_EQ(historyOf(t, "History_2010.dbf", pupil), expected);
    // The new scheme number must reach both the table and the running program's settings.
    EXPECT_EQ(t.oldScheme(), 1);
    EXPECT_EQ(t.ctx.settings.OldSchemeNumber, "1");
    EXPECT_EQ(t.restorePointTypes, std::vector<std::string>{"BCK_SCORECONV"});
    EXPECT_EQ(t.ui.lastMessage().text, "All existing TARLO data has been converted to your new scoring "
                                       "scheme and audit records have been "
                                       "written for each item to show the values before and after "
                                       "conversion.\r\rPlease follow all further "
                                       "on-screen prompts to fully enable TARLO 2011.");
    EXPECT_TRUE(t.lockFree());
    EXPECT_FALSE(t.ui.progress().isShown());
}

TEST(ScoreConversion, RefusalsLeaveTheSchemeTheLockAndTheTablesAsTheyWere) {
    // `arrange` brings about the reason for the refusal and `answers` are the buttons pressed on
    // the way to it.
    struct Case {
        const char *what;
        std::function<void(ConversionTree &)> arrange;
        std::vector<Button> answers;
        std::string message;  // the start of the last message; empty: none after the
                              // question
    };
    const std::string privileges = "This action must be carried out by a user with System Manager or "
                                   "Administrator privileges for TARLO, which "
                                   "you do not have.\r\rPlease ask a TARLO user with System Manager or "
                                   "Administrator privileges to log in to "
                                   "TARLO so that the score conversion can be run.";
    const Case cases[] = {
        {"a Teacher",
         [](ConversionTree &t) {
             t.ctx.user.IsSystemManager = false;
             t.ctx.user.CurrentUserRole = "Teacher";
         },
         {},
         "As part of your upgrade to TARLO 2011"},
        {"Cancel", [](ConversionTree &) {}, {Button::Cancel}, ""},
        {"No to exclusive use", [](ConversionTree &t) { t.confirmYes = false; }, {Button::Ok}, ""},
        {"a current year with records",
         [](ConversionTree &t) {
             dbf::Cursor c;
             t.open(c, t.ppd("2011.dbf"));
             c.append();
             c.setField("PUPIL_ID", dbf::Value::number(1));
             c.post();
         },
         {Button::Ok},
         "Records found in table 2011.dbf prior to score conversion.\r\rPlease "
         "contact your TARLO support provider "
         "for assistance."},
        {"a conversion already recorded",
         [](ConversionTree &t) {
             // An audit row in any earlier year's table is enough for a refusal; this one is two
             // years before the year the other tests look at.
             dbf::Cursor c;
             t.open(c, t.aud("History_2008.dbf"));
             c.append();
             c.setField("PUPIL_ID", dbf::Value::number(1));
             c.setField("METHOD_ID", dbf::Value::number(6));
             c.post();
         },
         {Button::Ok},
         "Audit records with MethodId 6 found prior to score "
         "conversion.\r\rPlease contact your TARLO support "
         "provider for assistance."},
        {"no restore point", [](ConversionTree &t) { t.restorePointMade = false; }, {Button::Ok}, ""},
    };
    // A new tree for each case, so that no arrangement carries over to the next.
    for (const Case &c : cases) {
        ConversionTree t;
        ASSERT_TRUE(t.started) << c.what;
        c.arrange(t);
        // Read after the arrangement, so the rows planted there count as part of the state to be
        // kept.
        const auto before = t.tables();
        for (Button b : c.answers) t.ui.answer(b);

        EXPECT_FALSE(ConvertToNewScoringScheme(t.ctx, t.ui, t.steps())) << c.what;

        // Each queued answer must have been used, which shows that the run got as far as intended.
        // The Teacher has none queued, being refused before any question.
        EXPECT_EQ(t.ui.answersLeft(), 0u) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(t.ui.lastMessage().kind, MessageKind::Error) << c.what;
            EXPECT_EQ(t.ui.lastMessage().text.rfind(c.message, 0), 0u) << c.what << ": " << t.ui.lastMessage().text;
        }
        // Selected by the case's name, so renaming the case would silently drop this check.
        if (std::string(c.what) == "a Teacher") EXPECT_NE(t.ui.lastMessage().text.find(privileges), std::string::npos);
        EXPECT_EQ(t.oldScheme(), 0) << c.what;
        EXPECT_EQ(t.putBacks, 0) << c.what;
        EXPECT_TRUE(t.lockFree()) << c.what;
        // The case without a restore point is left out of this comparison; for it the scheme, the
        // lock and the absence of a putting back are what is checked.
        if (std::string(c.what) != "no restore point") EXPECT_TRUE(t.tables() == before) << c.what;
    }
}

TEST(ScoreConversion, AFaultWhileConvertingPutsTheRestorePointBackAndARerunSucceeds) {
    ConversionTree t;
    ASSERT_TRUE(t.started);
    t.setFirstOf2010({{"READING", 1}});
    t.failAtRecord = 40;  // well into the second year
    // Holds the planted code too, which the putting back must restore to 1.
    const auto before = t.tables();

    t.ui.answer(Button::Ok);
    const BulkWriteSteps steps = t.steps();
    EXPECT_FALSE(ConvertToNewScoringScheme(t.ctx, t.ui, steps));

    EXPECT_EQ(t.ui.lastMessage().kind, MessageKind::Error);
    EXPECT_EQ(t.ui.lastMessage().text, "Disk full while writing record 40\r\rThe pupil data have been put back as they "
                                       "were before the conversion.");
    EXPECT_EQ(t.putBacks, 1);
    EXPECT_TRUE(t.tables() == before);
    // The scheme number is not moved on by a run that failed, so the conversion remains due.
    EXPECT_EQ(t.oldScheme(), 0);
    EXPECT_TRUE(t.lockFree());

    // Back to the tree's starting value, with which no fault is raised.
    t.failAtRecord = 0;
    // Also shows that the failed run left no audit rows behind, as rows of the conversion's method
    // would make this one refuse.
    EXPECT_TRUE(t.run());
    EXPECT_EQ(t.oldScheme(), 1);
}

TEST(ScoreConversion, CodesTheOldSchemeDoesNotKnowAreKept) {
    ConversionTree t;
    ASSERT_TRUE(t.started);
    // Code 1 becoming 2 shows that the lookup is filled for this aspect, so the unchanged 9999
    // below comes from an unknown code and not from an empty lookup.
    EXPECT_EQ(convertedLevelCode(t.ctx.lookups, 0, 1), 2);
    EXPECT_EQ(convertedLevelCode(t.ctx.lookups, 0, 9999), 9999);
}

}  // namespace
}  // namespace tarlo::core::test
