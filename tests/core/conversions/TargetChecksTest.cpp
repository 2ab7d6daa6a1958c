// Unverified automatic targets, on a real year table and its History table: the latest History
// row of a target field decides whether the target was written by automatic target generation.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/pupildata/TargetChecks.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::core {
namespace {

constexpr int kManualEdit = 1;
constexpr int kAutoTargets = 2;  // METHOD_ID of AUD_AutoTargets in Methods.dbf

// Builds a year table row for a pupil who is on roll and has neither kind of target verified. The
// given fields are applied last, so they can also replace a default.
test::CsvRow pupil(const char *id, std::vector<std::pair<const char *, const char *>> fields, bool selected = true) {
    test::CsvRow row{{"PUPIL_ID", id},
                     {"ON_ROLL", "T"},
                     {"SELECTED", selected ? "T" : "F"},
                     {"TGT1_VERFD", "F"},
                     {"TGT2_VERFD", "F"}};
    for (const auto &[name, value] : fields) row[name] = value;
    return row;
}

// Only the pupil, field, method and time differ between rows. The new value is the same in each,
// as the tests turn on who wrote last and not on what was written.
test::CsvRow history(const char *id, const char *field, int method, const char *timestamp) {
    return {{"PUPIL_ID", id},
            {"SUBJECT", field},
            {"METHOD_ID", std::to_string(method)},
            {"TIMESTAMP", timestamp},
            {"NEW_VALUE", "21"}};
}

// Six pupils share one year table, and each stands for one way a target can or cannot count as
// automatic. Of the current-year targets, only those of 1234 and 500 have an automatic row as
// their latest.
class UnverifiedTargets : public testing::Test {
protected:
    void SetUp() override {
        test::writeTable(yearPath_, "2011.dbf",
                         {
                             pupil("1234", {{"READ_T1", "21"}, {"WRITE_T1", "22"}}),
                             // Its latest READ_T1 row is a manual edit over an automatic one.
                             pupil("7", {{"READ_T1", "21"}}),
                             pupil("99", {}),
                             pupil("500", {{"READ_T1", "21"}}, false),
                             // An automatic target in another pupil's History rows only.
                             pupil("12", {{"READ_T1", "21"}}),
                             // Year-ahead targets only.
                             pupil("45", {{"READ_T2", "23"}}),
                         });
        // The rows test the lookup from several sides. The manual WRITE_T1 row of 1234 is later
        // than its automatic READ_T1 row but concerns another field, so it doesn't outweigh it.
        // For pupil 7 the manual row at 40001.75 follows the automatic one at 40000.25 and wins.
        // Pupil 123 is not in the year table; its row must not be taken for one of pupil 12.
        test::writeTable(historyPath_, "History_2011.dbf",
                         {
                             history("1234", "WRITE_T1", kManualEdit, "40000.5"),
                             history("1234", "READ_T1", kAutoTargets, "40000.25"),
                             history("7", "READ_T1", kAutoTargets, "40000.25"),
                             history("7", "READ_T1", kManualEdit, "40001.75"),
                             history("500", "READ_T1", kAutoTargets, "40000.25"),
                             history("123", "READ_T1", kAutoTargets, "40000.25"),
                             history("45", "READ_T2", kAutoTargets, "40000.25"),
                         });
        // Both kinds are switched on, but only the first has a stamp, so only current-year targets
        // are active unless a test changes this.
        context_.settings = {true, true, "2011-03-01 10:00", ""};
        context_.aspectTargetPrefixes = {"READ", "WRITE", "SPEAK"};
        context_.autoTargetsMethodId = kAutoTargets;
    }

    // Pairs the cursor with the way to open it, so the check can open a table that is closed. The
    // path is read when the callback runs.
    TableComponentRef yearRef() {
        return {year_, [this](dbf::Cursor &c) { c.open(yearPath_); }};
    }
    TableComponentRef historyRef() {
        return {history_, [this](dbf::Cursor &c) { c.open(historyPath_); }};
    }

    // With the default, empty mark function no pupil is marked as verified. Errors are collected
    // with their help number instead of being shown.
    int check(int kind, std::string_view mode, const MarkTargetsVerified &mark = {}) {
        return CheckUnverifiedTargets(context_, yearRef(), historyRef(), kind, mode, mark,
                                      [this](const std::string &m, int help) { errors_.emplace_back(m, help); });
    }

    // Pupils whose TGT1_VERFD is still false, read back from the file.
    std::vector<int> unverifiedPupils() {
        // Uses its own cursor, so reading the result back doesn't move or open year_.
        dbf::Cursor c;
        c.open(yearPath_);
        std::vector<int> ids;
        for (c.first(); !c.eof(); c.next())
            if (!c.field("TGT1_VERFD").asLogical()) ids.push_back(static_cast<int>(c.field("PUPIL_ID").asNumber()));
        // Sorted so that the expectations don't depend on the order of the records.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Has to come before the two paths, whose initialisers call it. Being declared first, it is
    // also destroyed after the cursors on its files.
    dbf::test::TempDir dir_;
    std::string yearPath_ = dir_.file("2011.dbf");
    std::string historyPath_ = dir_.file("History_2011.dbf");
    dbf::Cursor year_{"taMinus0"};
    dbf::Cursor history_{"taHistoryMinus0"};
    TargetCheckContext context_;
    std::vector<std::pair<std::string, int>> errors_;
};

TEST_F(UnverifiedTargets, AutomaticTargetKeepsThePupilUnverified) {
    std::vector<int> marked;
    // The check calls this with the cursor on the pupil's row, so the edit goes to that row.
    const MarkTargetsVerified mark = [&](dbf::Cursor &c, int kind) {
        EXPECT_EQ(kind, kCurrentYearTargets);
        marked.push_back(static_cast<int>(c.field("PUPIL_ID").asNumber()));
        c.edit();
        c.setField("TGT1_VERFD", dbf::Value::logical(true));
        c.post();
    };
    // 1234 and 500 have automatic READ_T1 targets; 500 is not selected.
    EXPECT_EQ(check(kCurrentYearTargets, "ExportSchool", mark), 2);
    // The order in which the check visits the pupils is not part of what is tested.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<int>{7, 12, 45, 99}));
    EXPECT_EQ(unverifiedPupils(), (std::vector<int>{500, 1234}));
    EXPECT_TRUE(errors_.empty());
    EXPECT_FALSE(year_.isOpen());
    EXPECT_FALSE(history_.isOpen());
}

TEST_F(UnverifiedTargets, LaExportCountsOnlyPupilsOnRollAndSelected) {
    const MarkTargetsVerified mark = [](dbf::Cursor &c, int) {
        c.edit();
        c.setField("TGT1_VERFD", dbf::Value::logical(true));
        c.post();
    };
    // The marking is the same as in the school export, which gives 2. Pupil 500 is not selected
    // and drops out here, which leaves 1234.
    EXPECT_EQ(check(kCurrentYearTargets, "ExportLea", mark), 1);
}

TEST_F(UnverifiedTargets, WithoutTheAuditWriteNothingIsMarked) {
    // The result counts the pupils whose flag is still false, not the automatic targets found. As
    // nothing was marked, all six remain, although only two have automatic targets.
    EXPECT_EQ(check(kCurrentYearTargets, "ExportSchool"), 6);
    EXPECT_EQ(unverifiedPupils(), (std::vector<int>{7, 12, 45, 99, 500, 1234}));
}

TEST_F(UnverifiedTargets, InactiveKindsCountNothing) {
    int calls = 0;
    const MarkTargetsVerified mark = [&](dbf::Cursor &, int) { ++calls; };
    // An empty stamp makes a kind inactive even while its setting is on.
    context_.settings.autoTargets1Stamp.clear();
    EXPECT_EQ(check(kCurrentYearTargets, "ExportSchool", mark), 0);
    // The reverse case: the year-ahead kind has a stamp but is switched off, so it counts nothing
    // either.
    context_.settings = {true, false, "2011-03-01", "2011-03-01"};
    EXPECT_EQ(check(kYearAheadTargets, "ExportSchool", mark), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(UnverifiedTargets, TablesOpenBeforeStayOpenWithoutTheFilter) {
    // Tables the caller had open must still be open afterwards, and the year table must have no
    // filter left on it. The History table does keep the order the check needs.
    year_.open(yearPath_);
    history_.open(historyPath_);
    EXPECT_EQ(check(kCurrentYearTargets, "ExportSchool"), 6);
    EXPECT_TRUE(year_.isOpen());
    EXPECT_TRUE(history_.isOpen());
    EXPECT_EQ(year_.filter(), "");
    EXPECT_EQ(history_.order(), "PUPSUBDATM");
}

TEST_F(UnverifiedTargets, DataEngineErrorReportsAndGivesMinusOne) {
    // The year file is still there, so the failure comes from the History table alone. The year
    // table must be closed all the same when the check gives up.
    std::filesystem::remove(historyPath_);
    EXPECT_EQ(check(kCurrentYearTargets, "ExportSchool"), -1);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].first, "A problem occurred checking verified targets  - process aborted.");
    EXPECT_EQ(errors_[0].second, 4415);
    EXPECT_FALSE(year_.isOpen());
}

TEST_F(UnverifiedTargets, CountOfPupilsWithAutomaticTargets) {
    year_.open(yearPath_);
    history_.open(historyPath_);
    // The count is called directly here, on tables the test has opened, so the test also sets the
    // History order.
    history_.setOrder("PUPSUBDATM");
    EXPECT_EQ(CountUnverifiedAutoTargets(context_, year_, history_), 2);  // 1234 and 500
    context_.settings.yearAheadTargetsOn = true;
    // Once the second kind has its stamp, the automatic READ_T2 target of pupil 45 counts too: 2 +
    // 1 = 3. Clearing the first stamp then leaves 45 alone, and switching the year-ahead kind off
    // leaves nobody.
    context_.settings.autoTargets2Stamp = "2011-03-02";
    EXPECT_EQ(CountUnverifiedAutoTargets(context_, year_, history_), 3);  // and 45
    context_.settings.autoTargets1Stamp.clear();
    EXPECT_EQ(CountUnverifiedAutoTargets(context_, year_, history_), 1);
    context_.settings.yearAheadTargetsOn = false;
    EXPECT_EQ(CountUnverifiedAutoTargets(context_, year_, history_), 0);
}

}  // namespace
}  // namespace tarlo::core
