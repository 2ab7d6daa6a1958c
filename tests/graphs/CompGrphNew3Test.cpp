// The value-added graph on SYN: the cohort's year items, the median through the fitted
// percentile pairs, pupils sharing a point, the axes, an empty cohort, the checks, the printed
// page read back by pdftotext, and the window drawn offscreen.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QLabel>

#include "core/analysis/AnalysisServices.h"
#include "core/conversions/Subjects.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/CompGrphNew3.h"
#include "graphs/page/ChartPageOutput.h"
#include "graphs/qt/ChartScene.h"
#include "graphs/qt/TfmCompGrphNew3.h"
#include "tests/graphs/AxisTexts.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynExtras;
using analysis::test::SynPupil;
using analysis::test::SynTree;

// WRITING, fitted for year groups 4 (2, 4, 6, 8, 10) and 5 (3, 5, 7, 9, 11): the median is y = x + 1.
SynExtras writingFitted() {
    SynExtras e;
    e.fitted.push_back({"WRITING", 4, 2, 4, 6, 8, 10, 6, 2});
    e.fitted.push_back({"WRITING", 5, 3, 5, 7, 9, 11, 7, 2});
    return e;
}

// A Y05 cohort: two pupils from P04 last summer to P06 now, one from P05 to nothing; one Y06 pupil.
std::vector<SynPupil> cohort() {
    std::vector<SynPupil> pupils(4);
    const char *names[] = {"Bell", "Able", "Case", "Dunn"};
    for (std::size_t i = 0; i < pupils.size(); ++i) {
        pupils[i].surname = names[i];
        pupils[i].forename = "Kim";
        pupils[i].yearGroup = 5;
    }
    pupils[0].codes[1]["WRITING"] = 4;
    pupils[0].codes[0]["WRITING"] = 6;
    pupils[1].codes[1]["WRITING"] = 4;
    pupils[1].codes[0]["WRITING"] = 6;
    pupils[2].codes[1]["WRITING"] = 5;
    pupils[3].yearGroup = 6;
    pupils[3].codes[1]["WRITING"] = 7;
    pupils[3].codes[0]["WRITING"] = 9;
    return pupils;
}

int itemOf(const std::vector<CohortYearItem> &items, const std::string &text) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text) return static_cast<int>(i);
    return -1;
}

int indexOf(const std::vector<std::string> &items, const std::string &wanted) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == wanted) return static_cast<int>(i);
    return -1;
}

struct ValueAdded {
    SynTree tree{cohort(), writingFitted()};
    std::unique_ptr<ComparisonTables> tables;
    std::unique_ptr<ValueAddedTables> valueAdded;
    std::unique_ptr<CompGrphNew3> window;
    ValueAdded() {
        tree.ui.setAutoOk(true);
        tree.ctx.lookups.SchoolNcYears = {"R", "Y05", "Y06"};
        tree.ctx.analysis.BasisNeedSetting = 0;
        tables = std::make_unique<ComparisonTables>(tree.parts());
        valueAdded = std::make_unique<ValueAddedTables>(tree.parts());
        window = std::make_unique<CompGrphNew3>(tree.parts(), tree.ui);
        window->FormCreate();
    }
    // Y05, WRITING, "Summer 2010 (Y04) - Result" to "Current 2011 (Y05) - Result".
    void chooseWriting(const std::string &ncYear = "Y05") {
        CompGrphNew3 &w = *window;
        w.cbNcYearChange(indexOf(w.ncYearItems(), ncYear));
        int subject = -1;
        for (std::size_t i = 0; i < w.subjectItems().size(); ++i)
            if (core::SubjectNameToCode(tree.ctx.lookups.Subjects, w.subjectItems()[i]) == "WRITING") subject = int(i);
        ASSERT_GE(subject, 0);
        w.cbSubjectSelectionChange(subject);
        const int e = tree.ctx.years.EffectiveYear;
        const std::string prior = ncYear == "Y05" ? "Y04" : "Y05";
        w.TestYearComboChange(true, itemOf(w.yearItems(), "Summer " + std::to_string(e - 1) + " (" + prior + ") - Result"),
                              false);
        w.TestYearComboChange(false, itemOf(w.yearItems(), "Current " + std::to_string(e) + " (" + ncYear + ") - Result"),
                              true);
    }
};

TEST(CompGrphNew3, MedianPointsAndAxes) {
    ValueAdded v;
    v.chooseWriting();
    CompGrphNew3 &w = *v.window;
    ASSERT_TRUE(w.outputsEnabled());
    EXPECT_TRUE(w.percentilesFound());
    const ChartSpec &c = w.chart();
    ASSERT_EQ(c.at(SeriesValueAddedPoints).points.size(), 5u);
    const Series &median = c.at(SeriesMedian);
    ASSERT_GE(median.points.size(), 2u);
    for (const ChartPoint &p : median.points) EXPECT_NEAR(p.y, p.x + 1, 1e-9);
    EXPECT_EQ(median.title, "Value Added Median");

    // Two pupils at (4, 6) share one mark that lists both, in name order; the third has no end.
    const Series &marks = c.at(SeriesMarks);
    ASSERT_EQ(marks.points.size(), 1u);
    EXPECT_EQ(marks.points[0].x, 4);
    EXPECT_EQ(marks.points[0].y, 6);
    EXPECT_EQ(markText(marks, 0), "2");
    EXPECT_EQ(w.ChartTool1GetText(0), "Able, Kim (No needs recorded): P04 to P06\rBell, Kim (No needs recorded): P04 to P06");
    EXPECT_EQ(w.ChartTool1GetText(1), "");
    EXPECT_EQ(w.pupilCountText(), "3");
    EXPECT_EQ(w.dataCountText(), "2");

    EXPECT_EQ(c.axis(AxisSide::Left).minimum, 2);
    EXPECT_EQ(c.axis(AxisSide::Left).maximum, 12);
    EXPECT_EQ(c.axis(AxisSide::Right).maximum, 12);
    EXPECT_EQ(c.axis(AxisSide::Bottom).minimum, 1);
    EXPECT_EQ(c.axis(AxisSide::Bottom).maximum, 11);
    const int e = v.tree.ctx.years.EffectiveYear;
    EXPECT_EQ(c.axis(AxisSide::Bottom).title, "Result for Summer " + std::to_string(e - 1) + " (Y04) - Result");
    EXPECT_EQ(c.title[0], "Comparison of progress vs value added median");
    EXPECT_EQ(w.cohortText(), "Cohort: NC Year Y05 [" + std::to_string(e - 1) + "/" + std::to_string(e) + "]");

    // Every pupil of the cohort has a row in ValueAddedData.dbf, with or without data.
    core::TableComponent &data = v.tree.ctx.dmTemporary.taValueAddedData;
    EXPECT_EQ(data.count(), 3u);

    // An empty cohort: every axis 0..33, no marks.
    v.tree.ctx.lookups.SchoolNcYears = {"R", "Y05", "Y06"};
    CompGrphNew3 &same = w;
    same.cbNcYearChange(indexOf(same.ncYearItems(), "R"));
    ASSERT_GE(same.yearItems().size(), 2u);
    EXPECT_EQ(same.yearItems()[0].text, "Summer " + std::to_string(e - 2) + " (N1) - Result");
    EXPECT_EQ(same.yearItems()[1].text, "Summer " + std::to_string(e - 1) + " (N2) - Result");
    EXPECT_EQ(same.yearItems()[2].text, "Current " + std::to_string(e) + " (R) - Result");
    same.TestYearComboChange(true, 1, false);
    same.TestYearComboChange(false, 2, true);
    ASSERT_TRUE(same.outputsEnabled());
    EXPECT_EQ(same.chart().at(SeriesMarks).points.size(), 0u);
    for (AxisSide side : {AxisSide::Left, AxisSide::Bottom}) {
        EXPECT_EQ(same.chart().axis(side).minimum, 0);
        EXPECT_EQ(same.chart().axis(side).maximum, 33);
    }
    EXPECT_NE(same.medianNote(), "");
}

TEST(CompGrphNew3, YearChecks) {
    ValueAdded v;
    v.chooseWriting();
    CompGrphNew3 &w = *v.window;
    const int current = itemOf(w.yearItems(), "Current " + v.tree.ctx.years.yearText() + " (Y05) - Result");
    struct Case {
        int start, end;
        const char *message;
    } cases[] = {{current, current, "Start and end year for progress comparison cannot be the same"},
                 {current, current - 1, "Start year for progress comparison cannot be after end year"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message);
        w.TestYearComboChange(true, k.start, false);
        w.TestYearComboChange(false, k.end, true);
        EXPECT_EQ(v.tree.ui.messages().back().text, k.message);
        EXPECT_FALSE(w.outputsEnabled());
        EXPECT_EQ(w.chart().at(SeriesMarks).points.size(), 0u);
        EXPECT_EQ(w.focus(), "cbEndTestYear");
    }
    v.tree.ctx.targets.CurrentTargetsOn = true;
    w.cbNcYearChange(w.ncYearIndex());
    const int target = itemOf(w.yearItems(), "Summer " + v.tree.ctx.years.yearText() + " (Y05) - Target");
    ASSERT_GE(target, 0);
    w.TestYearComboChange(true, current, false);
    w.TestYearComboChange(false, target, true);
    EXPECT_EQ(v.tree.ui.messages().back().text,
              "Start and end points for comparison cannot be in the same academic year");
}

// Each start or end item stands for the year its text names; the years chosen are found again
// by year when another NC year is chosen (the cohort a year older: Y05 last summer, Y06 now).
TEST(CompGrphNew3, ChosenYearsAreKeptAcrossNcYears) {
    ValueAdded v;
    v.tree.ctx.targets.CurrentTargetsOn = true;
    v.chooseWriting();
    CompGrphNew3 &w = *v.window;
    const int e = v.tree.ctx.years.EffectiveYear;
    for (const CohortYearItem &item : w.yearItems()) {
        SCOPED_TRACE(item.text);
        EXPECT_NE(item.text.find(" " + std::to_string(item.year) + " ("), std::string::npos);
    }
    const struct {
        const char *ncYear;
        std::string start, end;
    } cases[] = {{"Y06", "Summer " + std::to_string(e - 1) + " (Y05) - Result", "Current " + std::to_string(e) + " (Y06) - Result"},
                 {"Y05", "Summer " + std::to_string(e - 1) + " (Y04) - Result", "Current " + std::to_string(e) + " (Y05) - Result"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ncYear);
        w.cbNcYearChange(indexOf(w.ncYearItems(), c.ncYear));
        ASSERT_GE(w.startIndex(), 0);
        ASSERT_GE(w.endIndex(), 0);
        EXPECT_EQ(w.yearItems()[std::size_t(w.startIndex())].text, c.start);
        EXPECT_EQ(w.yearItems()[std::size_t(w.endIndex())].text, c.end);
    }
    // The current-year target stands for this year too: the current result is found first.
    const int target = itemOf(w.yearItems(), "Summer " + std::to_string(e) + " (Y05) - Target");
    ASSERT_GE(target, 0);
    EXPECT_EQ(w.yearItems()[std::size_t(target)].year, e);
    w.TestYearComboChange(false, target, false);
    w.cbNcYearChange(indexOf(w.ncYearItems(), "Y05"));
    EXPECT_EQ(w.yearItems()[std::size_t(w.endIndex())].text, "Current " + std::to_string(e) + " (Y05) - Result");
}

TEST(CompGrphNew3, Comp3PageSavedAsPdf) {
    ValueAdded v;
    v.chooseWriting();
    core::SetAnalysisNoteTexts(v.tree.ctx.analysis);
    const ChartPageRequest page = v.window->comp3Page();
    const int e = v.tree.ctx.years.EffectiveYear;
    const std::string abbreviation =
        core::SubjectNameToAbbreviation(v.tree.ctx.lookups.Subjects, v.window->subjectItems()[std::size_t(v.window->subjectIndex())]);
    const std::string title = "Comparison of progress vs value added median from Summer " + std::to_string(e - 1) +
                              " (Y04) - Result to Current " + std::to_string(e) + " (Y05) - Result for '" +
                              abbreviation + "'";
    EXPECT_EQ(page.label("lblComp3Title")->text, title);
    EXPECT_EQ(page.label("lblComp3TotalCount")->text, "3");
    EXPECT_EQ(page.label("lblComp3DataCount")->text, "2");
    const std::string dir = tarlo::test::testOutputFolder("graphs");
    const std::string pdf = dir + "/value-added-page.pdf";
    std::filesystem::remove(pdf);
    v.tree.ui.answerFile(pdf);
    outputChartPage(chartPageParts(v.tree.ctx), v.tree.ui, page, PageOutput::Save, nullptr);
    const std::string text = tarlo::test::pdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext reads " << pdf;
    EXPECT_NE(text.find("Comparison of progress vs value added median from"), std::string::npos) << text;
    EXPECT_NE(text.find("Pupils with results in both start and end year"), std::string::npos);
    EXPECT_NE(text.find("Value added medians for each subject are based on percentile data"), std::string::npos);
    tarlo::test::runCommand("pdftoppm -png -r 60 -singlefile '" + pdf + "' '" + dir + "/value-added-page'");
}

// Two value added windows open at once with different basis needs: each one's printed page states
// its own, whichever window chose last.
TEST(CompGrphNew3, EachWindowsPageStatesItsOwnBasisNeed) {
    ValueAdded v;
    v.tree.ctx.analysis.BasisNeedSetting = 1;
    v.tree.ctx.lookups.BasisNeedChoices = {"Default", "MLD", "SLD", "Ignore"};
    CompGrphNew3 first(v.tree.parts(), v.tree.ui), second(v.tree.parts(), v.tree.ui);
    first.FormCreate();
    second.FormCreate();
    first.cbBasisNeedChange(indexOf(first.basisNeedItems(), "SLD"), true);
    second.cbBasisNeedChange(indexOf(second.basisNeedItems(), "Ignore"), true);
    EXPECT_EQ(first.comp3Page().label("lblComp3BasisNeed")->text, "Basis need for comparison against expectations: SLD");
    EXPECT_EQ(second.comp3Page().label("lblComp3BasisNeed")->text,
              "Comparison against expectations ignores category of need");
    first.cbBasisNeedChange(indexOf(first.basisNeedItems(), "Default"), true);
    EXPECT_EQ(second.comp3Page().label("lblComp3BasisNeed")->text,
              "Comparison against expectations ignores category of need");
    EXPECT_EQ(first.comp3Page().label("lblComp3BasisNeed")->text,
              "Basis need for comparison against expectations: Default");
}

TEST(TfmCompGrphNew3, DrawsOffscreen) {
    ValueAdded v;
    v.chooseWriting();
    qt::TfmCompGrphNew3 window(*v.window, {});
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.lblPupilCount()->text(), "3");
    EXPECT_EQ(window.lblDataCount()->text(), "2");
    EXPECT_TRUE(window.action("acPrint")->isEnabled());
    tarlo::test::saveShot(window, "graphs", "value-added");
}

// A cohort without results spans every level on both axes: the thirty-odd level names under the plot
// read whole, upright, at the window's size and at a printed page's.
TEST(CompGrphNew3, EveryLevelNameUnderThePlotReadsWhole) {
    ValueAdded v;
    v.chooseWriting();
    CompGrphNew3 &w = *v.window;
    v.tree.ctx.lookups.SchoolNcYears = {"R", "Y05", "Y06"};
    w.cbNcYearChange(indexOf(w.ncYearItems(), "R"));
    w.TestYearComboChange(true, 1, false);
    w.TestYearComboChange(false, 2, true);
    ASSERT_EQ(w.chart().axis(AxisSide::Bottom).maximum, 33);
    for (const QSize size : {QSize(424, 630), QSize(1047, 651)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        qt::ChartScene scene(w.chart(), QSizeF(size));
        const test::AxisTexts texts = test::axisTexts(scene.scene());
        EXPECT_EQ(test::unreadable(texts.bottom), std::vector<std::string>{});
        // Every level where there is room for each, every other where there is not; the same ends.
        const std::vector<std::string> bottom = test::textsOf(texts.bottom);
        const bool wide = size.width() > 1000;
        for (const char *level : {"P01", "P02", "P11", "12", "32", "33"}) {
            const bool odd = std::string(level) == "P01" || std::string(level) == "P11" || std::string(level) == "33";
            EXPECT_EQ(std::find(bottom.begin(), bottom.end(), level) != bottom.end(), wide || !odd) << level;
        }
    }
}

}  // namespace
}  // namespace tarlo::graphs::test
