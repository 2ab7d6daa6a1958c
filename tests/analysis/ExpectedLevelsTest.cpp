// Expected-level generation on SYN (F7: READING, year group 6, last year's results and this year's
// targets of six pupils), every level worked by hand from the fitted rows; the options, the
// overwrite question, the summary dialog's print estimate; an error part-way puts the restore point
// back; a P-scale aspect gets a code of its own scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/ExpectedLevelDialog.h"
#include "analysis/ExpectedLevels.h"
#include "core/table/ReportTable.h"
#include "core/audit/AuditTrail.h"
#include "core/conversions/LevelTable.h"
#include "core/maintenance/RestorePoint.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "tests/analysis/ExpectedLevelsF7.h"

namespace tarlo::analysis::test {
namespace {

const ExpectedLevelOptions kBoth{true, true, false};

TEST(ExpectedLevels, F7SetsWhatIsReplaceableAndSaysWhyNotElsewhere) {
    F7 f;
    ASSERT_EQ(f.target.empty(), false);
    const std::vector<std::string> rowsBefore = f.autoRows();
    const ExpectedLevelResult r = f.run(kBoth);
    ASSERT_FALSE(r.failed) << (f.t.ui.messages().empty() ? std::string() : f.t.ui.messages().back().text);
    // Codes by pupil: T1 then T2.
    struct Expect {
        int t1, t2;
    };
    const Expect expected[] = {{13, 16}, {12, 15}, {0, 0}, {0, 0}, {13, 16}, {13, 17}};
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(f.code(p, "_T1"), expected[p - 1].t1);
        EXPECT_EQ(f.code(p, "_T2"), expected[p - 1].t2);
    }
    EXPECT_FALSE(f.verified(1, 2));
    EXPECT_FALSE(f.verified(2, 2));
    EXPECT_FALSE(f.verified(5, 2));
    EXPECT_FALSE(f.verified(6, 2));
    EXPECT_TRUE(f.verified(6, 1)) << "F's verified current-year target is kept, and so is its flag";

    const std::string y = f.t.ctx.years.yearText(), n = f.t.ctx.years.yearText(1), p = f.t.ctx.years.yearText(-1);
    const std::vector<std::string> reading = F7::messages(r, "READING");
    ASSERT_EQ(reading.size(), 12u);
    const std::vector<std::string> want = {
        "Expected level for " + y + " set as 13",
        "Expected level for " + n + " set as 16",
        "Expected level for " + y + " not set - manually-set target not overwritten",
        "Expected level for " + n + " set as 15",
        "Expected level for " + y + " not set - result for Summer " + p + " out of range",
        "Expected level for " + n + " not set - result for Summer " + p + " out of range",
        "Expected level for " + y + " not set - no result for Summer " + p,
        "Expected level for " + n + " not set - no target for Summer " + y + " or result for Summer " + p,
        "Expected level for " + y + " set as 13",
        "Expected level for " + n + " set as 16",
        "Expected level for " + y + " not set - manually-set target not overwritten",
        "Expected level for " + n + " set as 17",
    };
    EXPECT_EQ(reading, want);
    EXPECT_EQ(r.ExpectedLevelLog.front(), "\"Avon, Al  (Basis need: ANY, NC Year: Y06)");
    EXPECT_EQ(r.ExpectedLevelSummary,
              (std::vector<std::string>{"Number of pupils selected for setting of expected levels: 6",
                                        "Number of pupils for whom one or more expected levels set: 4",
                                        "Number of expected levels for Summer " + y + " set: 2",
                                        "Number of expected levels for Summer " + n + " set: 4"}));
    // A row for each target written, E's regenerated one included; none for F's verified generated
    // target, which the run passes over unchanged although its newest History row is the generation's.
    const std::vector<std::string> rows = F7::added(rowsBefore, f.autoRows());
    for (const char *row : {"1 _T1 0>13", "1 _T2 0>16", "2 _T2 0>15", "5 _T1 13>13", "5 _T2 0>16", "6 _T2 0>17"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    for (const std::string &row : rows) {
        EXPECT_NE(row.rfind("2 _T1", 0), 0u) << "B's hand-set target is not touched";
        EXPECT_NE(row.rfind("6 _T1", 0), 0u) << "F's verified target is not touched: " << row;
        EXPECT_TRUE(row[0] != '3' && row[0] != '4') << row;
    }
    EXPECT_EQ(rows.size(), 6u);
    EXPECT_EQ(f.t.ctx.targets.AutoTargets1Stamp, "2011-10-03T14:05:09");
    core::TableComponent &site = f.t.ctx.dmSettings.taSiteSettings;
    site.first();
    EXPECT_EQ(core::trimmedRight(site.field("ATGT2_STMP").asText()), "2011-10-03T14:05:09");
}

// The log table holds what the log says, typed: a group per pupil headed by the pupil's line, a row
// per aspect, and per summer generated the level set as a level cell or why none was as a text.
TEST(ExpectedLevels, TheLogTableHoldsEveryOutcomeTyped) {
    using table::CellType;
    using table::RowKind;
    struct Case {
        const char *what;
        ExpectedLevelOptions options;
    };
    const Case cases[] = {
        {"both summers", kBoth}, {"this summer only", {true, false, false}}, {"next summer only", {false, true, false}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        F7 f;
        std::vector<std::string> summers;
        if (c.options.GenerateCurrentTargets) summers.push_back(f.t.ctx.years.yearText());
        if (c.options.GenerateYearAheadTargets) summers.push_back(f.t.ctx.years.yearText(1));
        const ExpectedLevelResult r = f.run(c.options);
        ASSERT_FALSE(r.failed);
        const table::ReportTable t = expectedLevelLogTable(r);
        std::vector<std::string> headings{"Aspect"};
        for (const std::string &summer : summers) {
            headings.push_back("Summer " + summer + ": expected level");
            headings.push_back("Summer " + summer + ": not set because");
        }
        std::vector<std::string> got;
        for (const table::Column &col : t.columns) got.push_back(col.heading);
        EXPECT_EQ(got, headings);
        EXPECT_EQ(t.columns[1].type, CellType::Level);

        // Walk the table beside the log's lines: the same pupils, aspects and outcomes in order.
        std::size_t line = 0;
        int pupils = 0, levelsSet = 0;
        for (const table::TableRow &row : t.rows()) {
            ASSERT_LT(line, r.ExpectedLevelLog.size());
            if (row.kind == RowKind::GroupHeader) {
                ++pupils;
                EXPECT_EQ("\"" + row.caption, r.ExpectedLevelLog[line++]);
                continue;
            }
            ASSERT_EQ(row.kind, RowKind::Detail);
            for (std::size_t s = 0; s < summers.size(); ++s) {
                const table::Cell &level = row.cell(1 + 2 * s), &reason = row.cell(2 + 2 * s);
                std::string message = "Expected level for " + summers[s];
                if (!level.isEmpty()) {
                    ++levelsSet;
                    EXPECT_EQ(level.type(), CellType::Level);
                    EXPECT_TRUE(reason.isEmpty());
                    message += " set as " + level.display();
                } else {
                    EXPECT_EQ(reason.type(), CellType::Text);
                    // A level not set for no reason the run can name reads "not set" in the table.
                    message += " not set - " + (reason.display() == "not set" ? std::string() : reason.display());
                }
                EXPECT_EQ(r.ExpectedLevelLog[line++],
                          "\"\"|\"" + row.cell(0).textValue() + "\"|\"" + message + "\"");
            }
        }
        EXPECT_EQ(line, r.ExpectedLevelLog.size());
        EXPECT_EQ(pupils, r.pupils);
        EXPECT_EQ(levelsSet, r.currentLevels + r.yearAheadLevels);
        EXPECT_EQ(t.detailCount(), std::size_t(r.pupils * core::kAspectCount));
    }

    // The first pupil's reading, as the report shows it.
    F7 f;
    const table::ReportTable t = expectedLevelLogTable(f.run(kBoth));
    ASSERT_GE(t.rows().size(), 2u);
    EXPECT_EQ(t.rows()[0].caption, "Avon, Al  (Basis need: ANY, NC Year: Y06)");
    const table::TableRow &reading = t.rows()[1];
    EXPECT_EQ(reading.cell(0).textValue(), "READING");
    EXPECT_EQ(reading.cell(1).number(), 13);
    EXPECT_EQ(reading.cell(3).number(), 16);
    // The second pupil: a hand-set target kept this summer, a level next summer.
    const auto second = std::find_if(t.rows().begin() + 1, t.rows().end(),
                                     [](const table::TableRow &row) { return row.kind == RowKind::GroupHeader; });
    ASSERT_NE(second, t.rows().end());
    const table::TableRow &kept = *(second + 1);
    EXPECT_TRUE(kept.cell(1).isEmpty());
    EXPECT_EQ(kept.cell(2).textValue(), "manually-set target not overwritten");
    EXPECT_EQ(kept.cell(3).number(), 15);
}

TEST(ExpectedLevels, OverwritingAllReplacesHandSetAndVerifiedTargets) {
    F7 f;
    const std::vector<std::string> rowsBefore = f.autoRows();
    const ExpectedLevelResult r = f.run({true, true, true});
    EXPECT_EQ(f.code(2, "_T1"), 13) << "B's hand-set target replaced";
    EXPECT_EQ(f.code(6, "_T1"), 13);
    EXPECT_FALSE(f.verified(6, 1)) << "a replaced verified target is unverified now";
    // F's target, replaced by the same code, is the generation's again: its row says so.
    const std::vector<std::string> rows = F7::added(rowsBefore, f.autoRows());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "6 _T1 13>13"), rows.end());
    EXPECT_EQ(r.currentLevels, 4);
}

// F7's READING rows of the fitted percentiles are one shape moved and stretched (year group 5:
// 10 + 2k, 6: 14 + 3k, 7: 18 + 4k for k = -2 .. 2 at the 5th to 95th percentile), so a score
// keeping its percentile position from year group a to b is mean(b) + (score - mean(a)) x
// sd(b) / sd(a); at or above the top row it is out of range (no level). The level set is the
// nearest whole score, a half going up.
int keptPosition(double score, int from, int to) {
    const auto mean = [](int yg) { return 10.0 + 4 * (yg - 5); };
    const auto sd = [](int yg) { return 2.0 + (yg - 5); };
    if (score <= 0 || score >= mean(from) + 2 * sd(from)) return 0;
    return int(std::floor(mean(to) + (score - mean(from)) * sd(to) / sd(from) + 0.5));
}

// Overwriting all targets replaces every target a level can be worked for, and works the year
// ahead from the current-year target as it stood before the run wrote it: one year on from it
// when it was set, two years on from last year's result when it was empty.
TEST(ExpectedLevels, OverwritingAllWorksTheYearAheadFromTheTargetAsItStood) {
    const int last[] = {9, 9, 14, 0, 9, 9};  // F7's last year's results
    const int before[] = {0, 12, 0, 0, 13, 13};  // and current-year targets
    struct Case {
        const char *what;
        ExpectedLevelOptions options;
    };
    const Case cases[] = {{"both summers", {true, true, true}}, {"next summer only", {false, true, true}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        F7 f;
        const ExpectedLevelResult r = f.run(c.options);
        ASSERT_FALSE(r.failed);
        for (int p = 1; p <= 6; ++p) {
            SCOPED_TRACE(p);
            // Year group 6 now: last year's result was taken in year group 5.
            const int t1 = c.options.GenerateCurrentTargets ? keptPosition(last[p - 1], 5, 6) : 0;
            const int wantT1 = t1 ? t1 : before[p - 1];
            const int t2 = before[p - 1] ? keptPosition(before[p - 1], 6, 7) : keptPosition(last[p - 1], 5, 7);
            EXPECT_EQ(f.code(p, "_T1"), wantT1);
            EXPECT_EQ(f.code(p, "_T2"), t2);
        }
    }
    // As worked by hand: B's hand-set 12 gives 15 next summer, E's and F's 13 give 17.
    F7 f;
    f.run({true, true, true});
    EXPECT_EQ(f.code(2, "_T2"), 15);
    EXPECT_EQ(f.code(5, "_T2"), 17);
    EXPECT_EQ(f.code(6, "_T2"), 17);
}

TEST(ExpectedLevels, WithoutStampsNothingIsReplaceable) {
    F7 f;
    f.t.ctx.targets.AutoTargets1Stamp.clear();
    f.t.ctx.targets.AutoTargets2Stamp.clear();
    const ExpectedLevelResult r = f.run(kBoth);
    EXPECT_EQ(f.code(5, "_T1"), 13) << "E's target is kept: it counts as set by hand";
    EXPECT_EQ(F7::messages(r, "READING")[8],
              "Expected level for " + f.t.ctx.years.yearText() + " not set - manually-set target not overwritten");
}

TEST(ExpectedLevels, AnErrorPartWayPutsTheRestorePointBackAndNamesThePupil) {
    F7 f;
    core::AppContext &ctx = f.t.ctx;
    const std::vector<std::string> rowsBefore = f.autoRows();
    ctx.flags.SystemLockFlag = true;  // as the action's exclusive frame holds it
    core::BulkWriteSteps steps = core::standardBulkWriteSteps(core::liveFileParts(ctx), f.t.ui, {});
    bool putBack = false;
    const auto put = steps.putBackRestorePoint;
    steps.putBackRestorePoint = [&](const std::string &archive) { return putBack = put(archive); };
    core::RestorePoint restorePoint(steps, [&] { core::CloseAllDataModules(core::dataModuleSet(ctx)); });
    ASSERT_TRUE(restorePoint.take("BCK_EXPECTEDLEVELS"))
        << (f.t.ui.messages().empty() ? std::string() : f.t.ui.messages().back().text);
    // The restore point closed the pupil tables; the action opens them afterwards.
    core::OpenYearTablesUpTo(core::yearTableSet(ctx), 1);
    if (!f.year().isOpen()) f.year().open();
    f.year().setOrder("PUPIL_ID");
    ExpectedLevelServices s;
    s.beforePupil = [](int n) {
        if (n == 4) throw std::runtime_error("disk full");
    };
    s.restorePoint = &restorePoint;
    const ExpectedLevelResult r = f.run(kBoth, s);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(putBack);
    EXPECT_EQ(f.t.ui.messages().back().kind, ui::MessageKind::Error);
    EXPECT_NE(f.t.ui.messages().back().text.find("Dee, Al"), std::string::npos) << f.t.ui.messages().back().text;
    EXPECT_FALSE(r.ExpectedLevelLog.empty()) << "the log so far is kept";
    // Tables as before the run: A's targets empty, no new History row.
    core::OpenYearTablesUpTo(core::yearTableSet(ctx), 1);
    core::TableComponent &m = f.year();
    if (!m.isOpen()) m.open();
    m.setOrder("PUPIL_ID");
    EXPECT_EQ(f.code(1, "_T1"), 0);
    EXPECT_EQ(f.code(1, "_T2"), 0);
    EXPECT_EQ(f.autoRows(), rowsBefore);
}

TEST(ExpectedLevels, OnlyAnAdministratorWrites) {
    F7 f;
    f.t.ctx.user.CurrentUserRole = "Teacher";
    const ExpectedLevelResult r = f.run(kBoth);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(f.code(1, "_T1"), 0);
}

TEST(ExpectedLevels, LevelsGoOnTheAspectsOwnScale) {
    // SYN's codes 1-11 are P levels; a P-scale aspect takes only those.
    core::LevelTable levels({{1, "P01", 1, true, false, true},
                             {2, "P02", 2, true, false, true},
                             {3, "P03", 3, true, false, true},
                             {12, "12", 12, true, true, false},
                             {13, "13", 13, true, true, false}});
    struct Case {
        core::LevelType scale;
        double score;
        int code;
    };
    const Case cases[] = {
        {core::LevelType::Full, 12.5, 13},  // a tie goes to the higher point
        {core::LevelType::Full, 12.49, 12},
        {core::LevelType::Psd, 12.5, 3},    // nearest full point 13 is off the P scale: its top
        {core::LevelType::Psd, 1.4, 1},
        {core::LevelType::NcOnly, 2.2, 12},  // below the NC-only scale: its lowest
        {core::LevelType::Full, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(nearestCodeOnScale(levels, c.scale, c.score), c.code);
    }
}

TEST(ExpectedLevelDialog, YearsByTheTargetKindsOnAndTheOverwriteQuestion) {
    struct Case {
        bool auto1, auto2;
        bool both, current, ahead;
        int chosen;  // -1 none
    };
    const Case cases[] = {
        {true, true, true, true, true, 0},
        {true, false, false, true, false, 1},
        {false, true, false, false, true, 2},
        {false, false, false, false, false, -1},
    };
    core::YearGlobals years;
    years.EffectiveYear = 2011;
    for (const Case &c : cases) {
        ::tarlo::test::ScriptedUserInterface ui;
        core::TargetFlags t;
        t.AutoTargets1On = c.auto1;
        t.AutoTargets2On = c.auto2;
        ExpectedLevelDialog d(ui, years, t);
        using Y = ExpectedLevelDialog::Years;
        EXPECT_EQ(d.enabled(Y::Both), c.both);
        EXPECT_EQ(d.enabled(Y::CurrentOnly), c.current);
        EXPECT_EQ(d.enabled(Y::YearAheadOnly), c.ahead);
        EXPECT_EQ(d.hasChoice() ? static_cast<int>(d.years()) : -1, c.chosen);
    }
    ::tarlo::test::ScriptedUserInterface ui;
    core::TargetFlags t;
    t.AutoTargets1On = t.AutoTargets2On = true;
    ExpectedLevelDialog d(ui, years, t);
    EXPECT_EQ(d.caption(ExpectedLevelDialog::Years::Both), "Summer 2011 and Summer 2012");
    d.setOverwriteAll(true);
    ui.answer(ui::Button::No);
    EXPECT_FALSE(d.bbNextClick()) << "No returns to the dialog";
    EXPECT_EQ(
        ui.messages().back().text,
        "You have selected to overwrite all existing target\r\rPlease note that every existing target value for the "
        "selected years for the selected pupils will be over-written with a TARLO-generated expected outcome level "
        "(where one can be generated), including any targets you have entered by hand, any targets you have imported "
        "from another system, or any TARLO-generated expected outcome levels that you have already verified as being "
        "appropriate target levels.\r\rAre you sure you wish to proceed?");
    ui.answer(ui::Button::Yes);
    EXPECT_TRUE(d.bbNextClick());
    EXPECT_TRUE(d.options().OverwriteAllTargets && d.options().GenerateCurrentTargets &&
                d.options().GenerateYearAheadTargets);
}

TEST(ExpectedLevelsReportDlg, APrintOfMoreThan25PagesIsAskedFirst) {
    // A pupil a page (the log report keeps each pupil's aspects on one page); a log of lines alone at
    // 52 a page.
    struct Case {
        int lines;
        int pupils;
        int pages;
        bool asked;
        ui::Button answer;
        bool printed;
    };
    const Case cases[] = {{52, 0, 1, false, ui::Button::None, true},
                          {25 * 52, 0, 25, false, ui::Button::None, true},
                          {25 * 52 + 1, 0, 26, true, ui::Button::No, false},
                          {25 * 52 + 1, 0, 26, true, ui::Button::Yes, true},
                          {25 * 27, 25, 25, false, ui::Button::None, true},
                          {26 * 27, 26, 26, true, ui::Button::Yes, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.pupils) + " pupils");
        ::tarlo::test::ScriptedUserInterface ui;
        if (c.asked) ui.answer(c.answer);
        ExpectedLevelResult r;
        r.ExpectedLevelLog.assign(static_cast<std::size_t>(c.lines), "x");
        r.pupilLogs.resize(static_cast<std::size_t>(c.pupils));
        std::string printed;
        ExpectedLevelsReportDlg d(ui, r, [&](const std::string &mode) { printed = mode; });
        EXPECT_EQ(d.estimatedPages(), c.pages);
        d.btPrintLogClick();
        EXPECT_EQ(printed, c.printed ? "Print" : "");
        if (c.asked) {
            EXPECT_EQ(ui.messages().front().text,
                      "The estimated length of this report is 26\r\rAre you sure you wish to proceed?");
        }
    }
}

}  // namespace
}  // namespace tarlo::analysis::test
