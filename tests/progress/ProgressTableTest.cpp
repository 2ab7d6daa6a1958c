// The progress table against values worked out by hand, on the shipped level, aspect and
// subject tables and a few fitted percentile rows written for the purpose.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/conversions/LookupLoad.h"
#include "core/dbf/cursor/Cursor.h"
#include "progress/ProgressTable.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/progress/ProgressFixture.h"

namespace tarlo::progress::test {
namespace {

using core::LevelTable;
using core::SubjectTable;

std::string text(const ProgressTable &t, const char *label) {
    const ProgressCell *c = t.cell(label);
    EXPECT_NE(c, nullptr) << label;
    return c ? c->text : "<none>";
}

TEST_F(ProgressFixture, EndOfYearViewMatchesTheHandWorkedReference) {
    const ProgressTable t = buildProgressTable(sources(), pupil(), ProgressView::Results);
    const char *reading[] = {"P4", "+1.00", "+1.00", "P5", "+1.00", "+1.00", "P6", "+1.00", "+1.50", "P7"};
    const ProgressRow *r = t.row("reading");
    ASSERT_NE(r, nullptr);
    for (int c = 1; c <= 10; ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        EXPECT_EQ(r->cells[c].text, reading[c - 1]);
        EXPECT_EQ(r->cells[c].colour, c == 7 ? CellColour::Red : CellColour::Normal);
    }
    // The same cells by their label names, in any case.
    EXPECT_EQ(text(t, "lblPRepREADINGMinus2"), "P4");
    EXPECT_EQ(text(t, "LBLPREPCAREADING2"), "+1.00");
    EXPECT_EQ(text(t, "lblPRepCaREADING"), "+1.50");
    EXPECT_EQ(text(t, "lblPRepREADINGPlus1"), "P7");

    EXPECT_EQ(text(t, "lblPRepWRITINGDiffMinus1"), "0.00");
    EXPECT_EQ(t.cell("lblPRepWRITING")->colour, CellColour::Normal);
    EXPECT_EQ(text(t, "lblPRepWRITING"), "P6");

    // 4.5 lies half-way and goes to the higher point; there are no fitted rows for the group.
    EXPECT_EQ(text(t, "lblPRepLLAvgMinus2"), "P5");
    EXPECT_EQ(text(t, "lblPRepLLAvgDiffMinus2"), "+1.00");
    EXPECT_EQ(text(t, "lblPRepLLAvgMinus1"), "P6");
    for (const char *expected : {"lblPRepCaLLAvg2", "lblPRepCaLLAvg1", "lblPRepCaLLAvg"})
        EXPECT_EQ(text(t, expected), "") << expected;

    EXPECT_EQ(t.title, "TARLO 'end of year' progress report for Ann Example");
    EXPECT_EQ(t.basisLine, "Expected progress values ignore category of need");
    EXPECT_TRUE(t.unverifiedNote);
    EXPECT_EQ(t.rows.size(), 33u);
    EXPECT_EQ(t.headings[1].caption, "Result for Summer 2009");
    EXPECT_EQ(t.headings[8].span, "Progress Summer 2011 to Summer 2012");
}

TEST_F(ProgressFixture, CurrentYearAndTargetViewsMatchTheReference) {
    const ProgressTable c = buildProgressTable(sources(), pupil(), ProgressView::CurrentYear);
    EXPECT_EQ(text(c, "lblPrgRepREADINGPrgToDate"), "+1.00");
    EXPECT_EQ(text(c, "lblPrgRepREADINGProgressToTarget"), "0.00");
    EXPECT_EQ(text(c, "lblPrgRepREADINGTarget"), "P6");
    EXPECT_EQ(c.cell("lblPrgRepREADINGTarget")->colour, CellColour::Red);
    EXPECT_EQ(text(c, "lblPrgRepCaREADING1"), "+1.00");
    EXPECT_EQ(c.title, "TARLO current-year progress report for Ann Example");

    const ProgressTable t = buildProgressTable(sources(), pupil(), ProgressView::Targets);
    const ProgressCell *tick = t.cell("imgTgtRepREADING");
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(tick->shown);
    EXPECT_TRUE(tick->tick);
    EXPECT_EQ(t.cell("lblTgtRepREADINGOutcome"), tick);
    // Writing has no result this year: neither tick nor outcome.
    EXPECT_FALSE(t.cell("imgTgtRepWRITING")->shown);
    // The target view marks nothing red.
    EXPECT_EQ(t.cell("lblTgtRepREADINGTarget")->colour, CellColour::Normal);
    EXPECT_FALSE(t.unverifiedNote);
}

TEST_F(ProgressFixture, ExpectedProgressOutOfRangeAndMissingResults) {
    // A result at the top of its scale has no expected score (-1).
    const std::string field = "READING";
    codes2[field] = 49;
    PupilProgressRecord p = pupil();
    EXPECT_EQ(buildProgressTable(sources(), p, ProgressView::Results).cell("lblPRepCa" + field + "2")->text, "OOR");
    // Code 0 (no result) leaves every cell from it empty.
    codes2[field] = 0;
    const ProgressTable t = buildProgressTable(sources(), pupil(), ProgressView::Results);
    for (const std::string suffix : {"Minus2", "DiffMinus2"})
        EXPECT_EQ(t.cell("lblPRep" + field + suffix)->text, "") << suffix;
    EXPECT_EQ(t.cell("lblPRepCa" + field + "2")->text, "");
}

TEST_F(ProgressFixture, TargetViewColoursFollowTheComparisons) {
    // Expected one year on from P5 in year group 4 is P6 (6.00).
    struct Case {
        int thisYear;
        CellColour colour;
        const char *text;
    } cases[] = {{10, CellColour::Green, "+1.00"}, {9, CellColour::Normal, "0.00"}, {8, CellColour::Red, "-1.00"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        codes0["READING"] = c.thisYear;
        const ProgressTable t = buildProgressTable(sources(), pupil(), ProgressView::Targets);
        EXPECT_EQ(t.cell("lblTgtRepREADINGDiff")->text, c.text);
        EXPECT_EQ(t.cell("lblTgtRepREADINGDiff")->colour, c.colour);
        // Against the target P6: a tick when equal, else the difference green above and red below.
        const ProgressCell *outcome = t.cell("lblTgtRepREADINGOutcome");
        EXPECT_EQ(outcome->tick, c.thisYear == 9);
        if (c.thisYear != 9) {
            EXPECT_EQ(outcome->text, c.text);
            EXPECT_EQ(outcome->colour, c.colour);
        }
    }
}

TEST_F(ProgressFixture, UnverifiedNoteFollowsTheVerifiedFlags) {
    struct Case {
        bool v1, v2, results, currentYear;
    } cases[] = {
        {false, false, true, true}, {true, false, true, false}, {false, true, true, true}, {true, true, false, false}};
    for (const Case &c : cases) {
        PupilProgressRecord p = pupil();
        p.target1Verified = c.v1;
        p.target2Verified = c.v2;
        EXPECT_EQ(buildProgressTable(sources(), p, ProgressView::Results).unverifiedNote, c.results);
        EXPECT_EQ(buildProgressTable(sources(), p, ProgressView::CurrentYear).unverifiedNote, c.currentYear);
    }
}

// Columns 8 and 9 over the year ahead, with and without the current-year target shown. Without
// it the target progress runs from last year's result (P5), and the expected progress is taken
// one year on from the stored current-year target P6 in year group 5 (7.50) and measured from
// this year's result.
TEST_F(ProgressFixture, YearAheadColumnsWithAndWithoutTheCurrentYearTarget) {
    struct Case {
        bool currentTargetsOn;
        int thisYear;
        const char *targetProgress, *expected;
    } cases[] = {
        {true, kP6, "+1.00", "+1.50"},          // from T1 P6 to T2 P7; 6.00 to 7.50
        {false, kP6, "+2.00", "+1.50"},         // from P5 last year; 6.00 this year to 7.50
        {false, kP7, "+2.00", "+0.50"},         // this year already P7
        {false, 0, "+2.00", ""},                // no result this year: nothing to measure from
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.currentTargetsOn) + " " + std::to_string(c.thisYear));
        ProgressSources s = sources();
        s.currentTargetsOn = c.currentTargetsOn;
        codes0["READING"] = c.thisYear;
        const ProgressTable t = buildProgressTable(s, pupil(), ProgressView::Results);
        EXPECT_EQ(t.cell("lblPRepREADINGDiff")->text, c.targetProgress);
        EXPECT_EQ(t.cell("lblPRepCaREADING")->text, c.expected);
        EXPECT_EQ(t.cell("lblPRepREADING")->shown, c.currentTargetsOn);
        EXPECT_EQ(t.headings[8].span, "Progress Summer 2011 to Summer 2012");
        EXPECT_EQ(t.headings[9].span, "Progress Summer 2011 to Summer 2012");
    }
}

TEST_F(ProgressFixture, NcYearHeadingsStayInsideTheList) {
    ProgressSources s = sources();
    s.ncYears = {"N1", "N2", "R", "Y1", "Y2"};  // year groups -2 .. 2
    struct Case {
        int yearGroup;
        const char *col1, *col4, *col7, *col10;
    } cases[] = {{-1, "", "N1", "N2", "R"}, {2, "R", "Y1", "Y2", ""}, {-3, "", "", "", "N1"}, {5, "", "", "", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.yearGroup);
        const auto h = progressHeadings(s, ProgressView::Results, c.yearGroup);
        EXPECT_EQ(h[1].ncYear, c.col1);
        EXPECT_EQ(h[4].ncYear, c.col4);
        EXPECT_EQ(h[7].ncYear, c.col7);
        EXPECT_EQ(h[10].ncYear, c.col10);
    }
}

TEST(ProgressLayout, ColumnsStandAtTheirPlacePlusTheShiftOfTheTargetSettings) {
    struct Case {
        bool ct, ya;
        double d, c;
    } cases[] = {{true, true, 0, 0}, {true, false, 45, 45}, {false, true, 70, -70}, {false, false, 75, 0}};
    const double header[] = {0, 224, 282, 330, 370, 428, 476, 518, 572, 622, 665};
    const double cells[] = {0, 232, 282, 330, 378, 428, 476, 524, 574, 622, 670};
    for (const Case &c : cases) {
        for (int col = 1; col <= 10; ++col) {
            SCOPED_TRACE(std::to_string(c.ct) + std::to_string(c.ya) + " column " + std::to_string(col));
            const double shift = col <= 4 ? c.d : c.c;
            EXPECT_EQ(columnLeft(ProgressView::Results, col, true, c.ct, c.ya), header[col] + shift);
            EXPECT_EQ(columnLeft(ProgressView::Results, col, false, c.ct, c.ya), cells[col] + shift);
            const bool shown = col <= 4 || (col <= 7 ? c.ct : c.ya);
            EXPECT_EQ(columnShown(ProgressView::Results, col, c.ct, c.ya), shown);
        }
    }
    // The current-year panel closes up to 324, 419, 516, 615 (header) without current targets.
    const int kept[] = {1, 2, 3, 7};
    const double off[] = {324, 419, 516, 615}, offCells[] = {332, 431, 524, 627};
    const double on[] = {258, 320, 384, 648};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(columnLeft(ProgressView::CurrentYear, kept[i], true, false, true), off[i]);
        EXPECT_EQ(columnLeft(ProgressView::CurrentYear, kept[i], false, false, false), offCells[i]);
        EXPECT_EQ(columnLeft(ProgressView::CurrentYear, kept[i], true, true, false), on[i]);
    }
    for (int col = 4; col <= 6; ++col) EXPECT_FALSE(columnShown(ProgressView::CurrentYear, col, false, true));
    // The printed current-year report moves by its own amounts.
    const double shifts[] = {0, 66, 99, 132, 0, 0, 0, -39};
    for (int col = 1; col <= 7; ++col) {
        EXPECT_EQ(currentYearReportShift(col, false), shifts[col]);
        EXPECT_EQ(currentYearReportShift(col, true), 0);
    }
}

}  // namespace
}  // namespace tarlo::progress::test
