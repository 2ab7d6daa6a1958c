// The Report button of the group report window over fixture Y: which pupils each record
// test lets through and in which order the report form reads them, the messages of the stops,
// and that the index file never outlives the run.

#include <gtest/gtest.h>

#include <filesystem>

#include "reports/groupreport/RecordTests.h"
#include "tests/reports/groupreport/RepSpecWorld.h"

namespace tarlo::reports::groupreport::test {
namespace {

struct Opened {
    RepSpecWorld w;
    // Built from references into the world, so the world has to be declared first; it is then also
    // destroyed last.
    RepSpec window{groupReportParts(w.ctx), w.ui, w.choices, w.services()};
    explicit Opened(int kind = 1) {
        window.FormCreate("");
        window.FormShow();
        // The handler takes a position in the shown list, not a kind, so the kind is looked up
        // first. Kind 1 stays with what showing the form selected.
        if (kind != 1) window.cbReportSelectionChange(RepSpecWorld::shownIndexOf(window, kind));
    }
};

// The pupils are ids in the order the form must read them, so a right set in a wrong order fails
// as well.
struct IndexCase {
    const char *report;
    int kind;
    std::vector<int> pupils;
};

class RecordTestsOfY : public testing::TestWithParam<IndexCase> {};

TEST_P(RecordTestsOfY, ListPupilsInIndexOrder) {
    const IndexCase &c = GetParam();
    Opened o(c.kind);
    // Checked before the click, so that a wrong selection is not mistaken for a wrong record test.
    ASSERT_EQ(o.w.choices.SelectedReportName, c.report);
    o.window.bbReportClick();
    // If nothing was reported, the window's last message says why; the empty check avoids asking
    // for a message when there is none.
    ASSERT_EQ(o.w.reports, 1) << (o.w.ui.messages().empty() ? "" : o.w.ui.lastMessage().text);
    EXPECT_EQ(o.w.reported, c.pupils);
    EXPECT_TRUE(o.w.indexFileWhileReporting);
    EXPECT_FALSE(std::filesystem::exists(o.w.indexPath()));
    EXPECT_EQ(o.w.ctx.dmPupilData.taMinus0.order(), "") << "the report leaves natural order";
}

// The ranking row follows from keys of 999 less the code: 988 for pupil 3, 989 for pupils 1 and 4,
// 991 for pupil 2. Ascending keys therefore give the highest code first.
INSTANTIATE_TEST_SUITE_P(Y, RecordTestsOfY,
                         testing::Values(IndexCase{"PositiveMovement", 13, {1}}, IndexCase{"NegativeMovement", 12, {4}},
                                         // 1 and 4 equal PCT_95 exactly: not above it.
                                         IndexCase{"95thPercentileReport", 9, {3}},
                                         // Reading codes 11, 10, 10, 8: equal codes by name, then pupil id.
                                         IndexCase{"CurrentRankingReport", 8, {3, 1, 4, 2}}),
                         [](const testing::TestParamInfo<IndexCase> &info) {
                             return std::string("kind") + std::to_string(info.param.kind);
                         });

// Two group report windows, each with its own basis need for the 95th percentile report: Cole Cy
// (P8, above PCT_95 of ANY) has a learning difficulty of SLD, for which there is no percentile
// row. Each window's report tests the pupils on the basis need chosen in that window, whichever
// window chose last.
TEST(GroupReportIndex, EachWindowsReportComparesOnItsOwnBasisNeed) {
    RepSpecWorld w;
    w.ctx.analysis.BasisNeedSetting = 1;
    {
        // The changed record is posted and the cursor closed before either window is created, so
        // both read the same data.
        dbf::Cursor c;
        c.open(w.ctx.dmPupilData.taMinus0.filePath(), w.options());
        for (c.first(); !c.eof(); c.next())
            if (c.field("PUPIL_ID").asNumber() == 3) {
                c.edit();
                c.setField("LEARN_DIFF", txt("SLD"));
                c.post();
            }
        c.close();
    }
    // Context, messages and services are shared by the two windows; only the choices are separate,
    // so only they can keep the basis needs apart.
    RepSpecChoices otherChoices;
    RepSpec first(groupReportParts(w.ctx), w.ui, w.choices, w.services());
    RepSpec second(groupReportParts(w.ctx), w.ui, otherChoices, w.services());
    for (RepSpec *window : {&first, &second}) {
        window->FormCreate("");
        window->FormShow();
        window->cbReportSelectionChange(RepSpecWorld::shownIndexOf(*window, 9));
        ASSERT_EQ(window->basisNeedItems(), (std::vector<std::string>{"Default", "Ignore"}));
    }
    // The cases alternate windows and values. Under Ignore pupil 3 is listed; under Default the
    // SLD need finds no percentile row, and nobody passes.
    const struct {
        RepSpec *window;
        const char *chosen;  // by the other window just before the report
        const char *other;
        std::vector<int> pupils;
    } cases[] = {
        {&first, "Ignore", "Default", {3}},
        {&second, "Default", "Ignore", {}},
        {&second, "Ignore", "Default", {3}},
        {&first, "Default", "Ignore", {}},
    };
    for (const auto &c : cases) {
        RepSpec &other = c.window == &first ? second : first;
        SCOPED_TRACE(std::string(c.window == &first ? "first" : "second") + " on " + c.chosen);
        c.window->cbBasisNeedChange(RepSpecWorld::indexOf(c.window->basisNeedItems(), c.chosen));
        // The other window chooses last, and chooses the opposite. If the choice were kept in
        // shared state, this call would overwrite it and the pupils below would come out wrong.
        other.cbBasisNeedChange(RepSpecWorld::indexOf(other.basisNeedItems(), c.other));
        const int before = w.reports;
        // Both windows report into the same world. Without clearing, a case that expects no pupils
        // would still see those of the run before.
        w.reported.clear();
        c.window->bbReportClick();
        EXPECT_EQ(w.reported, c.pupils);
        if (c.pupils.empty()) {
            EXPECT_EQ(w.reports, before) << "no pupil passes: nothing is reported";
        } else {
            ASSERT_EQ(w.reports, before + 1);
            EXPECT_EQ(w.reportRequest.basisNeed, c.chosen) << "the report form compares on the window's own choice";
        }
    }
}

TEST(GroupReportIndex, BasicReportGroupsBoysAndGirlsThenClassesSelectedFirst) {
    Opened o;
    RepSpec &s = o.window;
    ASSERT_EQ(s.selectedIndex(), 1) << "the basic report includes unselected pupils";
    s.chkGroupBySexClick(true);
    s.cbGroupConditionChange(RepSpecWorld::indexOf(s.groupItems(), "Class"));
    ASSERT_EQ(s.orderItems()[static_cast<std::size_t>(s.orderIndex())], "Name");
    s.bbReportClick();
    // Sex is the outer grouping, class the inner one, and name orders the pupils within a class.
    // Pupil 5 appears because unselected pupils are included; reports on selected pupils list only
    // 1 to 4.
    EXPECT_EQ(o.w.reported, (std::vector<int>{4, 1, 3, 2, 5}));
    const GroupReportRequest &r = o.w.reportRequest;
    EXPECT_TRUE(r.groupBySex);
    EXPECT_TRUE(r.includesUnselected);
    EXPECT_EQ(r.groupIndex, s.groupIndex());
    EXPECT_EQ(r.groupCaption, "Class");
    EXPECT_EQ(r.groupField, "CLASS");
    EXPECT_EQ(r.filterText, "for all pupils");
    EXPECT_FALSE(r.pageBreakPerGroup);
}

TEST(GroupReportIndex, RankingReportGroupsByTheAspectOnlyWhileItRuns) {
    Opened o(8);
    // Set to a value the ranking report must replace in the request it hands over but leave alone
    // in the stored choices.
    o.w.choices.request.groupField = "CLASS";
    o.window.bbReportClick();
    EXPECT_EQ(o.w.reportSubject, "READING");
    EXPECT_EQ(o.w.reportRequest.groupField, "READING");
    EXPECT_EQ(o.w.choices.request.groupField, "CLASS") << "the window's own choice stays";
}

TEST(GroupReportIndex, NoPupilPassingTheTestTellsTheKindsMessageAndLeavesNoIndex) {
    Opened o(10);
    o.window.bbReportClick();
    EXPECT_EQ(o.w.reports, 0);
    EXPECT_EQ(o.w.ui.lastMessage().text,
              "None of the pupils matching the criteria you have selected have current results that are below the "
              "5th percentile for the subject for pupils of the same age and basis category of need.");
    EXPECT_EQ(o.w.ui.lastMessage().kind, ui::MessageKind::Information);
    EXPECT_FALSE(std::filesystem::exists(o.w.indexPath()));
    EXPECT_FALSE(o.w.ui.windowsDisabled()) << "the progress form is closed";
}

TEST(GroupReportIndex, AFailingReportFormStillDropsTheIndexAndTheLock) {
    Opened o(9);
    o.w.reportThrows = true;
    // The exception has to reach the caller, with the clean-up done on the way out; the checks
    // below look at what is left behind.
    EXPECT_THROW(o.window.bbReportClick(), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(o.w.indexPath()));
    // A separate cursor on the same table can take the lock only if the failed run has let go of
    // it.
    dbf::Cursor other;
    other.open(o.w.ctx.dmPupilData.taMinus0.filePath(), o.w.options());
    EXPECT_TRUE(other.lockTable()) << "the table lock was released";
}

TEST(GroupReportIndex, StopsBeforeAnyIndex) {
    {
        SCOPED_TRACE("no pupil under the filter");
        Opened o;
        o.w.ctx.lookups.SchoolClasses = {"", "4A", "4B"};
        o.window.cbFilterDescriptionChange(kFilterClassEquals);
        // Confirms that the filter matches nobody, so the stop below comes from the empty
        // selection.
        ASSERT_EQ(o.window.recordCountText(), "0 records selected");
        o.window.bbReportClick();
        EXPECT_EQ(o.w.reports, 0);
        EXPECT_EQ(o.w.ui.lastMessage().text,
                  "There are no pupil records matching the criteria you have selected - please try again");
    }
    {
        SCOPED_TRACE("movement without history years");
        Opened o(12);
        // Cleared after the window is open, so the click itself has to notice that there is no
        // history.
        o.w.ctx.years.HistoryYearCount = 0;
        o.window.bbReportClick();
        EXPECT_EQ(o.w.reports, 0);
        EXPECT_EQ(o.w.ui.lastMessage().text, "Movements cannot be calculated as no historic data is available");
    }
    {
        SCOPED_TRACE("validation refused");
        Opened o;
        o.w.validates = false;
        // Both settings are needed: the window must ask for validation, and the world must refuse
        // it.
        o.window.validate = true;
        o.window.chkGroupBySexClick(true);
        o.window.bbReportClick();
        EXPECT_EQ(o.w.reports, 0);
        // The validation's error reports name and group the pupils as the report would.
        EXPECT_EQ(o.w.validatedRequest.filterText, "for all pupils");
        EXPECT_TRUE(o.w.validatedRequest.groupBySex);
    }
}

TEST(GroupReportIndex, ATableLockedElsewhereRunsNoReport) {
    Opened o(13);
    dbf::Cursor other;  // a second process's open of the current year
    other.open(o.w.ctx.dmPupilData.taMinus0.filePath(), o.w.options());
    // Taken after the window has opened and held throughout the click, so only the creation of the
    // index meets the lock.
    ASSERT_TRUE(other.lockTable());
    o.window.bbReportClick();
    EXPECT_EQ(o.w.reports, 0);
    EXPECT_EQ(o.w.ui.lastMessage().text, "Failed to lock MINUS0.DBF for index creation");
    EXPECT_EQ(o.w.ui.lastMessage().kind, ui::MessageKind::Error);
    EXPECT_FALSE(std::filesystem::exists(o.w.indexPath()));
}

TEST(GroupReportIndex, RefusedKeysAreReportedOnceAndNoReportRuns) {
    Opened o;
    // Keys longer than the index takes: every pupil's is refused.
    RepSpecChoices choices = o.w.choices;
    // Changed on a copy and passed straight to the run below, so the window's own choices stay as
    // they were.
    choices.OrderKeyExpression = "SURNAME+FORENAME+SURNAME";
    GroupReportRun run;
    run.reportText = "Basic pupil data report";
    run.runReport = [&](const std::string &, const std::string &, const GroupReportRequest &) { ++o.w.reports; };
    const std::size_t before = o.w.ui.messages().size();
    RunGroupReport(groupReportParts(o.w.ctx), o.w.ui, choices, run);
    EXPECT_EQ(o.w.reports, 0);
    // All five refusals have to end in a single message that carries their count, not one message
    // per pupil.
    ASSERT_EQ(o.w.ui.messages().size(), before + 1);
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(o.w.ui.lastMessage().text.rfind("Key add failed, length =421", 0), 0u) << o.w.ui.lastMessage().text;
    EXPECT_NE(o.w.ui.lastMessage().text.find("5 pupil records could not be indexed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(o.w.indexPath()));
}

TEST(GroupReportIndex, ProgressNamesTheReportAndTheWork) {
    Opened o(13);
    o.window.bbReportClick();
    const auto &events = o.w.ui.progressEvents();
    // Stops here on an empty list, since the first and last events are read next.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().state.caption, "Generating Current result >3 levels above Summer 2010 result");
    EXPECT_EQ(events.front().state.status, "Analysing data");
    // The progress form must be closed as the last event, or the windows would stay disabled after
    // the run.
    EXPECT_EQ(events.back().kind, decltype(events.back().kind)::Close);
}

TEST(GroupReportIndex, MovementAndKeyStageSummaryKeepNaturalOrderWithoutIndex) {
    Opened o(26);
    o.window.bbReportClick();
    ASSERT_EQ(o.w.reports, 1);
    // The report did run, so the false flag means that no index file existed while the form was
    // reading.
    EXPECT_FALSE(o.w.indexFileWhileReporting);
    EXPECT_EQ(o.w.reported, (std::vector<int>{1, 2, 3, 4}));
}

TEST(GroupReportIndex, TargetAnalysisOfEverySubjectGroupRunsTheSubjectReport) {
    Opened o(22);
    o.window.bbReportClick();
    EXPECT_EQ(o.w.reportName, "SubjectTargetReport");
    EXPECT_EQ(o.w.reportSubject, "ALL");
    EXPECT_EQ(o.w.reported, (std::vector<int>{1, 2, 3, 4})) << "every selected pupil, by name";
}

// The key starts with 999 less the code, held between 0 and 999 and padded with blanks to three
// places: 999 - 995 gives two blanks and a 4, while -5 would give 1004 and is cut to 999. The
// fixed width makes text order agree with number order, as a blank sorts before a digit.
TEST(RankingKey, KeepsThreeDigitsWhateverTheCode) {
    EXPECT_EQ(rankingKey(11, "X"), "988X");
    EXPECT_EQ(rankingKey(995, "X"), "  4X");
    EXPECT_EQ(rankingKey(-5, "X"), "999X");
    EXPECT_EQ(rankingKey(1200, "X"), "  0X");
}

// ---- the tests as functions

RecordTestServices scores() {
    RecordTestServices s;
    // Codes 1..11 score 1..6 in half steps up to P3ii, then whole P levels (the shipped table's).
    s.scoreOfCode = [](int code) {
        // The position is the code. Steps are half a point up to code 7, which scores 4; code 8
        // scores 5, code 13 scores 10 and code 14 only 10.9. Codes outside the table score 0.
        static const double table[] = {0, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 8, 9, 10, 10.9};
        return code >= 0 && code < 15 ? table[code] : 0.0;
    };
    s.percentile = [](int aspect) -> std::optional<PercentileRow> {
        // Only aspect 0 has percentiles, so no other aspect can decide a percentile test here.
        if (aspect != 0) return std::nullopt;
        return PercentileRow{2.0, 7.0};
    };
    return s;
}

struct TestCase {
    const char *what;
    RecordTest test;
    // Which fields the two codes fill depends on the test; the loop below sorts that out.
    int earlier, later;  // codes of aspect 0 (Reading)
    bool passes;
};

TEST(RecordTests, ComparePairsOfCodes) {
    // A rise is measured in points of score, not in steps of code. From 4 to 8 is four codes but
    // only 2.5 points and fails; from 7 to 10 is three codes and exactly 3 points, which passes.
    // An earlier code of 0 means there is nothing to compare with.
    const TestCase cases[] = {
        {"a fall in code", IsNegativeMovement, 13, 12, true},
        {"no fall", IsNegativeMovement, 12, 12, false},
        {"no earlier value", IsNegativeMovement, 0, 5, false},
        {"a rise of exactly 3", IsPositiveMovement, 7, 10, true},  // 4.0 -> 7.0
        {"a rise of 2.5", IsPositiveMovement, 4, 8, false},        // 2.5 -> 5.0
        {"a rise of 2.9", IsPositiveMovement, 13, 14, false},      // 10.0 -> 10.9
        {"target below last year", IsNegativeTargetThisYear, 9, 8, true},
        {"target 3 above last year", IsPositiveTargetThisYear, 7, 10, true},
        {"next target below this target", IsNegativeTargetYearPlus2, 9, 8, true},
        {"next target 3 above", IsPositiveTargetYearPlus2, 7, 10, true},
        {"next target without this target", IsPositiveTargetYearPlus2, 0, 10, false},
    };
    for (const TestCase &c : cases) {
        PupilCodes p;
        p.previous.emplace();
        // With the other aspects at 0, aspect 0 alone decides the result.
        p.previous->fill(0);
        // Movement compares last year with the current result, this year's target tests compare
        // last year with the first target, and the remaining ones compare the first target with
        // the second.
        if (c.test == IsNegativeMovement || c.test == IsPositiveMovement) {
            (*p.previous)[0] = c.earlier;
            p.current[0] = c.later;
        } else if (c.test == IsNegativeTargetThisYear || c.test == IsPositiveTargetThisYear) {
            (*p.previous)[0] = c.earlier;
            p.target1[0] = c.later;
        } else {
            p.target1[0] = c.earlier;
            p.target2[0] = c.later;
        }
        EXPECT_EQ(c.test(p, scores()), c.passes) << c.what;
    }
}

TEST(RecordTests, WithoutLastYearsRecordNoMovementTestPasses) {
    PupilCodes p;
    // Code 14 scores 10.9, so a test that read the missing record as zeros would see a rise of
    // well over 3 and wrongly pass.
    p.current[0] = 14;
    p.target1[0] = 14;
    for (RecordTest t : {IsNegativeMovement, IsPositiveMovement, IsNegativeTargetThisYear, IsPositiveTargetThisYear})
        EXPECT_FALSE(t(p, scores()));
}

TEST(RecordTests, PercentilesCompareScoresStrictly) {
    const struct {
        int code;
        bool above, below;
    } cases[] = {{10, false, false}, {11, true, false}, {3, false, false}, {2, false, true}, {0, false, false}};
    // The limits are 2.0 and 7.0. Codes 3 and 10 score exactly those and pass neither test; code 2
    // scores 1.5 and is below, code 11 scores 8 and is above. Code 0 would score 0 but counts as
    // no result, so it is not below either.
    for (const auto &c : cases) {
        PupilCodes p;
        p.current[0] = c.code;
        EXPECT_EQ(IsAbove95thPercentile(p, scores()), c.above) << c.code;
        EXPECT_EQ(IsBelow5thPercentile(p, scores()), c.below) << c.code;
    }
}

TEST(RecordTests, KindsWithoutATestAcceptEveryRecord) {
    // Null stands for having no test, so a caller must check the pointer before calling through
    // it.
    for (int kind : {1, 5, 6, 8, 19, 22, 24, 25}) EXPECT_EQ(recordTestOfKind(kind), nullptr) << kind;
    EXPECT_EQ(recordTestOfKind(13), &IsPositiveMovement);
    EXPECT_EQ(recordTestOfKind(9), &IsAbove95thPercentile);
}

}  // namespace
}  // namespace tarlo::reports::groupreport::test
