// The value-added graph on SYN: the cohort's year items, the median through the fitted
// percentile pairs, pupils sharing a point, the axes, an empty cohort, the checks, the printed
// page read back by pdftotext, and the window drawn offscreen.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "core/analysis/AnalysisServices.h"
#include "core/conversions/Subjects.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/kinds/GraphsContext.h"
#include "analysis/OptionNotice.h"
#include "analysis/ValueAddedOptions.h"
#include "graphs/kinds/CompGrphNew3.h"
#include "graphs/page/ChartPageOutput.h"
#include "graphs/qt/ChartScene.h"
#include "graphs/qt/TfmCompGrphNew3.h"
#include "tests/graphs/AxisTexts.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/AccessKeyCheck.h"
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
    std::unique_ptr<analysis::ValueAddedOptions> options;
    analysis::ValueAddedStep lastStep;
    ValueAdded() {
        tree.ui.setAutoOk(true);
        tree.ctx.lookups.SchoolNcYears = {"R", "Y05", "Y06"};
        tree.ctx.analysis.BasisNeedSetting = 0;
        tables = std::make_unique<ComparisonTables>(tree.parts());
        valueAdded = std::make_unique<ValueAddedTables>(tree.parts());
        window = std::make_unique<CompGrphNew3>(tree.parts());
        restart();
    }
    // The window opened again: its choices to begin with, as the tree's settings now offer them.
    void restart() {
        options = std::make_unique<analysis::ValueAddedOptions>(valueAddedOptions(tree.parts()));
        window->FormCreate(options->choice());
    }
    // A choice's step as the window takes it: the notices told, the graph drawn or cleared.
    void take(const analysis::ValueAddedStep &step) {
        lastStep = step;
        analysis::tellNotices(tree.ui, step.notices);
        window->apply(options->choice(), step.draw);
    }
    // Y05, WRITING, "Summer 2010 (Y04) - Result" to "Current 2011 (Y05) - Result".
    void chooseWriting(const std::string &ncYear = "Y05") {
        analysis::ValueAddedOptions &o = *options;
        take(o.chooseNcYear(indexOf(o.ncYearItems(), ncYear)));
        int subject = -1;
        for (std::size_t i = 0; i < o.subjectItems().size(); ++i)
            if (core::SubjectNameToCode(tree.ctx.lookups.Subjects, o.subjectItems()[i]) == "WRITING") subject = int(i);
        ASSERT_GE(subject, 0);
        take(o.chooseSubject(subject));
        const int e = tree.ctx.years.EffectiveYear;
        const std::string prior = ncYear == "Y05" ? "Y04" : "Y05";
        o.chooseStart(itemOf(o.yearItems(), "Summer " + std::to_string(e - 1) + " (" + prior + ") - Result"));
        take(o.chooseEnd(itemOf(o.yearItems(), "Current " + std::to_string(e) + " (" + ncYear + ") - Result")));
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
    analysis::ValueAddedOptions &o = *v.options;
    v.take(o.chooseNcYear(indexOf(o.ncYearItems(), "R")));
    ASSERT_GE(o.yearItems().size(), 2u);
    EXPECT_EQ(o.yearItems()[0].text, "Summer " + std::to_string(e - 2) + " (N1) - Result");
    EXPECT_EQ(o.yearItems()[1].text, "Summer " + std::to_string(e - 1) + " (N2) - Result");
    EXPECT_EQ(o.yearItems()[2].text, "Current " + std::to_string(e) + " (R) - Result");
    o.chooseStart(1);
    v.take(o.chooseEnd(2));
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
    analysis::ValueAddedOptions &o = *v.options;
    const int current = itemOf(o.yearItems(), "Current " + v.tree.ctx.years.yearText() + " (Y05) - Result");
    struct Case {
        int start, end;
        const char *message;
    } cases[] = {{current, current, "Start and end year for progress comparison cannot be the same"},
                 {current, current - 1, "Start year for progress comparison cannot be after end year"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message);
        o.chooseStart(k.start);
        v.take(o.chooseEnd(k.end));
        EXPECT_EQ(v.tree.ui.messages().back().text, k.message);
        EXPECT_FALSE(w.outputsEnabled());
        EXPECT_EQ(w.chart().at(SeriesMarks).points.size(), 0u);
        EXPECT_EQ(v.lastStep.focus, "cbEndTestYear");
    }
    // The window opened again with current targets on: the current-year target offered.
    v.tree.ctx.targets.CurrentTargetsOn = true;
    v.restart();
    v.chooseWriting();
    analysis::ValueAddedOptions &again = *v.options;
    const int currentAgain = itemOf(again.yearItems(), "Current " + v.tree.ctx.years.yearText() + " (Y05) - Result");
    const int target = itemOf(again.yearItems(), "Summer " + v.tree.ctx.years.yearText() + " (Y05) - Target");
    ASSERT_GE(target, 0);
    again.chooseStart(currentAgain);
    v.take(again.chooseEnd(target));
    EXPECT_EQ(v.tree.ui.messages().back().text,
              "Start and end points for comparison cannot be in the same academic year");
}

// Each start or end item stands for the year its text names; the years chosen are found again
// by year when another NC year is chosen (the cohort a year older: Y05 last summer, Y06 now).
TEST(CompGrphNew3, ChosenYearsAreKeptAcrossNcYears) {
    ValueAdded v;
    v.tree.ctx.targets.CurrentTargetsOn = true;
    v.restart();
    v.chooseWriting();
    analysis::ValueAddedOptions &o = *v.options;
    const int e = v.tree.ctx.years.EffectiveYear;
    for (const CohortYearItem &item : o.yearItems()) {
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
        v.take(o.chooseNcYear(indexOf(o.ncYearItems(), c.ncYear)));
        ASSERT_GE(o.startIndex(), 0);
        ASSERT_GE(o.endIndex(), 0);
        EXPECT_EQ(o.yearItems()[std::size_t(o.startIndex())].text, c.start);
        EXPECT_EQ(o.yearItems()[std::size_t(o.endIndex())].text, c.end);
        EXPECT_EQ(v.window->choice().end.text, c.end) << "the graph draws the years found again";
    }
    // The current-year target stands for this year too: the current result is found first.
    const int target = itemOf(o.yearItems(), "Summer " + std::to_string(e) + " (Y05) - Target");
    ASSERT_GE(target, 0);
    EXPECT_EQ(o.yearItems()[std::size_t(target)].year, e);
    o.chooseEnd(target);
    v.take(o.chooseNcYear(indexOf(o.ncYearItems(), "Y05")));
    EXPECT_EQ(o.yearItems()[std::size_t(o.endIndex())].text, "Current " + std::to_string(e) + " (Y05) - Result");
}

TEST(CompGrphNew3, Comp3PageSavedAsPdf) {
    ValueAdded v;
    v.chooseWriting();
    core::SetAnalysisNoteTexts(v.tree.ctx.analysis);
    const ChartPageRequest page = v.window->comp3Page();
    const int e = v.tree.ctx.years.EffectiveYear;
    const std::string abbreviation =
        core::SubjectNameToAbbreviation(v.tree.ctx.lookups.Subjects, v.options->subjectItems()[std::size_t(v.options->subjectIndex())]);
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
    CompGrphNew3 first(v.tree.parts()), second(v.tree.parts());
    analysis::ValueAddedOptions firstOptions = valueAddedOptions(v.tree.parts());
    analysis::ValueAddedOptions secondOptions = valueAddedOptions(v.tree.parts());
    first.FormCreate(firstOptions.choice());
    second.FormCreate(secondOptions.choice());
    auto choose = [](CompGrphNew3 &graph, analysis::ValueAddedOptions &options, const std::string &need) {
        const analysis::ValueAddedStep step = options.chooseBasisNeed(indexOf(options.basisNeedItems(), need));
        graph.apply(options.choice(), step.draw);
    };
    choose(first, firstOptions, "SLD");
    choose(second, secondOptions, "Ignore");
    EXPECT_EQ(first.comp3Page().label("lblComp3BasisNeed")->text, "Basis need for comparison against expectations: SLD");
    EXPECT_EQ(second.comp3Page().label("lblComp3BasisNeed")->text,
              "Comparison against expectations ignores category of need");
    choose(first, firstOptions, "Default");
    EXPECT_EQ(second.comp3Page().label("lblComp3BasisNeed")->text,
              "Comparison against expectations ignores category of need");
    EXPECT_EQ(first.comp3Page().label("lblComp3BasisNeed")->text,
              "Basis need for comparison against expectations: Default");
}

TEST(TfmCompGrphNew3, DrawsOffscreen) {
    ValueAdded v;
    v.chooseWriting();
    qt::TfmCompGrphNew3 window(*v.window, *v.options, v.tree.ui, {});
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.lblPupilCount()->text(), "3");
    EXPECT_EQ(window.lblDataCount()->text(), "2");
    EXPECT_TRUE(window.action("acPrint")->isEnabled());
    tarlo::test::saveShot(window, "graphs", "value-added");
}

// The window at 1366x768 driven by keys as a person does: Alt+Y, Alt+U, Alt+F and Alt+O reach the
// boxes and the arrow keys choose; the counts follow the cohort (three Y05 pupils, two with both
// results), and an end point equal to the start is refused with the focus left on it. Alt+N and
// Alt+C reach the category of need and the filter, and no two captions share a key.
TEST(TfmCompGrphNew3, KeysChooseTheCohortAndItsYears) {
    ValueAdded v;
    qt::TfmCompGrphNew3 window(*v.window, *v.options, v.tree.ui, {});
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    window.activateWindow();
    QApplication::processEvents();
    const int e = v.tree.ctx.years.EffectiveYear;
    // Down in the box reached by `key` until its text begins with `wanted`.
    auto downTo = [&](Qt::Key key, QComboBox *box, const std::string &wanted) {
        QTest::keyClick(&window, key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), box);
        for (int i = 0; i < 20 && box->currentText().toStdString().rfind(wanted, 0) != 0; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentText().toStdString().rfind(wanted, 0), 0u) << box->currentText().toStdString();
    };
    downTo(Qt::Key_Y, window.cbNcYear(), "Y05");
    std::string writing;
    for (const std::string &name : window.options().subjectItems())
        if (core::SubjectNameToCode(v.tree.ctx.lookups.Subjects, name) == "WRITING") writing = name;
    ASSERT_FALSE(writing.empty());
    downTo(Qt::Key_U, window.cbSubject(), writing);
    EXPECT_FALSE(window.action("acPrint")->isEnabled()) << "no years chosen yet";
    downTo(Qt::Key_F, window.cbStartTestYear(), "Summer " + std::to_string(e - 1) + " (Y04)");
    downTo(Qt::Key_O, window.cbEndTestYear(), "Current " + std::to_string(e) + " (Y05)");
    EXPECT_EQ(window.options().choice().ncYear, "Y05");
    EXPECT_EQ(window.options().choice().subject, writing);
    EXPECT_EQ(v.window->choice().end.text, window.cbEndTestYear()->currentText().toStdString());
    EXPECT_EQ(window.lblPupilCount()->text(), "3");
    EXPECT_EQ(window.lblDataCount()->text(), "2");
    EXPECT_TRUE(window.action("acPrint")->isEnabled());
    EXPECT_EQ(v.window->chart().at(SeriesMarks).points.size(), 1u);

    // Up in the end box to the start's own point: refused, nothing drawn, the focus kept there.
    QTest::keyClick(window.cbEndTestYear(), Qt::Key_Up);
    EXPECT_EQ(window.cbEndTestYear()->currentText(), window.cbStartTestYear()->currentText());
    EXPECT_EQ(v.tree.ui.messages().back().text, "Start and end year for progress comparison cannot be the same");
    EXPECT_FALSE(window.action("acPrint")->isEnabled());
    EXPECT_EQ(window.lblDataCount()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), window.cbEndTestYear());
    tarlo::test::saveShot(window, "graphs", "value-added-keys");

    EXPECT_EQ(tarlo::test::sharedAccessKeys(window), "");
    // The category of need is fixed here (one choice: the box is disabled and its key rests), so
    // only its caption is checked; the filter is reached by its key.
    EXPECT_EQ(tarlo::test::shownAccessKeys(window).count(u'n'), 1u);
    auto *filter = window.findChild<QComboBox *>("cbFilterDescription");
    ASSERT_NE(filter, nullptr);
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), filter);
}

// A cohort without results spans every level on both axes: the thirty-odd level names under the plot
// read whole, upright, at the window's size and at a printed page's.
TEST(CompGrphNew3, EveryLevelNameUnderThePlotReadsWhole) {
    ValueAdded v;
    v.chooseWriting();
    CompGrphNew3 &w = *v.window;
    v.tree.ctx.lookups.SchoolNcYears = {"R", "Y05", "Y06"};
    analysis::ValueAddedOptions &o = *v.options;
    v.take(o.chooseNcYear(indexOf(o.ncYearItems(), "R")));
    o.chooseStart(1);
    v.take(o.chooseEnd(2));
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
