// The per-pupil window's four chart pages on the School demo tree, offscreen: the options the
// pages keep alike, the texts over each chart, the click menus and evidence years, the
// percentile page's print copy, and a picture of each page (test-output/pupils/Graph*.png).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/PGraphUtils.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/model/ChartGeometry.h"
#include "graphs/qt/ChartScene.h"
#include "graphs/qt/ChartView.h"
#include "pupils/graphpages/QtChartPage.h"
#include "tests/graphs/AxisTexts.h"
#include "tests/pupils/DataEntryWorld.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::pupils::test {
namespace {

using tarlo::test::offscreenApp;

// Pictures are written straight into this folder; the save test works in a subfolder of its own,
// which it can clear without touching them.
std::string outputDir() { return tarlo::test::testOutputFolder("pupils"); }

// The four pages are built over one shared object, so an option set through one page reaches the
// others at their next refresh. Member order matters: the application must exist before the
// widgets, and the world and the shared state before the pages that refer to them. Destruction
// runs the other way, pages first.
struct Pages {
    // The comma expression runs offscreenApp() for its effect and stores true. As the first member
    // initialiser it runs before the page widgets are constructed, which Qt requires; the
    // constructor body would be too late.
    bool appMade = (offscreenApp(), true);
    // False gives the view-only world: the host's pupil data access is "View" and not editable.
    // The tables stand on the first pupil.
    World w{false};
    // These two lists take what the pages ask of their services, in order of asking, so that a
    // test can read the requests instead of seeing a window open.
    std::vector<EvidenceRequest> listed;
    std::vector<int> helped;
    // The service callbacks capture this, so a Pages object must stay where it was built; the
    // tests keep it as a local variable and do not copy or move it.
    GraphPagesShared shared{graphs::pupilChartParts(w.t.ctx), w.t.ui,
                            GraphPageServices{[this](int c) { helped.push_back(c); },
                                              [this](const EvidenceRequest &r) { listed.push_back(r); }}};
    graphs::qt::ProgressOptionsDialog customize = graphs::qt::progressOptionsDialog(w.t.ui);
    QtChartPage current{shared, ChartPageKind::CurrentData, customize};
    QtChartPage aspect{shared, ChartPageKind::ProgressByAspect, customize};
    QtChartPage subject{shared, ChartPageKind::ProgressBySubject, customize};
    QtChartPage percentile{shared, ChartPageKind::Percentiles, customize};

    Pages() {
        offscreenApp();
        // The headers take their notes from the analysis settings, so the texts are set before the
        // first refresh.
        core::SetAnalysisNoteTexts(w.t.ctx.analysis);
        // The same order as World uses for its entry frame: initialise with the host, prepare with
        // its model, then refresh.
        for (QtChartPage *p : all()) {
            p->initialise(w.host);
            p->prepare(w.host.m);
            p->resize(1100, 640);
            p->refresh();
        }
    }
    std::vector<QtChartPage *> all() { return {&current, &aspect, &subject, &percentile}; }
    // Read from the table's current record at the time of the call, so the name follows the cursor
    // if a test moves to another pupil.
    std::string name() {
        return core::fieldText(w.current(), "FORENAME") + " " + core::fieldText(w.current(), "SURNAME");
    }
    static bool checked(QtChartPage &p, const char *action) { return p.action(action)->isChecked(); }
    static bool enabled(QtChartPage &p, const char *action) { return p.action(action)->isEnabled(); }
};

TEST(GraphPages, ComparisonDisablesFixedScaledAndShowTargetsAndResultsRestoresTheTick) {
    Pages p;
    // Targets are switched on before Comparison, so that the true expected after Results shows a
    // remembered tick and not a reset.
    p.current.action("acShowTargetsPGraph2")->trigger();
    EXPECT_TRUE(p.shared.options.showTargets());
    p.percentile.refresh();  // the other action follows when its page shows
    EXPECT_TRUE(Pages::checked(p.percentile, "acShowTargetsPercentileGraph"));

    // Comparison disables the three actions and also clears the shared option itself, so code
    // reading showTargets() sees false, not just a greyed tick.
    p.current.action("acComparison")->trigger();
    for (const char *a : {"acFixed", "acScaled", "acShowTargetsPGraph2"})
        EXPECT_FALSE(Pages::enabled(p.current, a)) << a;
    EXPECT_FALSE(p.shared.options.showTargets());
    EXPECT_EQ(p.current.titleLabel()->text().toStdString(),
              "TARLO current results compared to average attainment values for " + p.name());
    EXPECT_EQ(p.current.basisLabel()->text().toStdString(), "Average attainment values ignore category of need");

    // Going back to Results enables the actions and brings the earlier tick back, which is why the
    // title ends up with "and targets" in it.
    p.current.action("acResults")->trigger();
    for (const char *a : {"acFixed", "acScaled", "acShowTargetsPGraph2"})
        EXPECT_TRUE(Pages::enabled(p.current, a)) << a;
    EXPECT_TRUE(p.shared.options.showTargets());
    EXPECT_EQ(p.current.titleLabel()->text().toStdString(), "TARLO current results and targets graph for " + p.name());
}

TEST(GraphPages, FixedTicksEveryPageAndTheDialogAndCoreShowsOnBothProgressPages) {
    Pages p;
    p.current.action("acFixed")->trigger();
    // The choice is made on one page; the refresh is where a page takes over the shared state and
    // corrects its own ticks.
    for (QtChartPage *page : p.all()) {
        page->refresh();
        EXPECT_TRUE(Pages::checked(*page, "acFixed")) << page->objectName().toStdString();
        EXPECT_FALSE(Pages::checked(*page, "acScaled"));
    }
    EXPECT_FALSE(p.shared.progressOptions().scaled);  // the dialog's "Fixed" radio button

    // Chosen on the aspect page and read back on the subject page, after a refresh there, to show
    // that the display choice is shared as well.
    p.aspect.displayCombo()->setCurrentIndex(1);  // "Core"
    p.subject.refresh();
    EXPECT_EQ(p.subject.displayCombo()->currentText().toStdString(), "Core");
    // The aspect chart draws the twelve core aspects.
    EXPECT_EQ(p.aspect.logic().chart().axis(graphs::AxisSide::Bottom).fixedLabels.size(), 12u);

    // The next showing starts from the defaults again.
    for (QtChartPage *page : p.all()) page->prepare(p.w.host.m);
    // The controls are read after a refresh, as prepare alone is not relied on to update them.
    // Index 0 and the scaled tick undo the "Core" and "Fixed" choices made above.
    p.aspect.refresh();
    EXPECT_EQ(p.aspect.displayCombo()->currentIndex(), 0);
    EXPECT_TRUE(Pages::checked(p.aspect, "acScaled"));
}

// The header functions take plain inputs and return texts, so this test needs no window, pupil or
// demo tree.
TEST(GraphPages, HeaderTexts) {
    core::AnalysisSettings analysis;
    core::SetAnalysisNoteTexts(analysis);
    // The three flags are showTargets and the switches for current and year-ahead targets. 2011 is
    // the current year, with diamonds, and 2012 the year ahead, with circles.
    CurrentDataHeaderInput in{"Amy Brown", "Results", true, true, true, "2011", "2012", "Ignore"};
    // The four combinations of the two target switches. Each ending starts with two spaces because
    // it is appended directly to the note's first sentence.
    struct Case {
        bool t1, t2;
        std::string noteEnd;
    } cases[] = {
        {true, true,
         "  Targets for 2011, where set, are shown as diamonds and targets for 2012, where set, are shown as circles."},
        {true, false, "  Targets for 2011, where set, are shown as diamonds."},
        {false, true, "  Targets for 2012, where set, are shown as circles."},
        {false, false, ""},
    };
    for (const Case &c : cases) {
        in.currentTargetsOn = c.t1;
        in.yearAheadTargetsOn = c.t2;
        const PageHeader h = currentDataHeader(in, analysis);
        // The title says "and targets" even in the case where both switches are off: it follows
        // showTargets, while the note follows the switches.
        EXPECT_EQ(h.title, "TARLO current results and targets graph for Amy Brown");
        EXPECT_EQ(h.note, "Current results for each aspect are represented by bars on this chart." + c.noteEnd);
        // In Results mode nothing is compared with averages, so there is no basis to state.
        EXPECT_TRUE(h.basis.empty());
    }
    // Both target switches are already false after the last case, so the shorter title comes from
    // showTargets alone.
    in.showTargets = false;
    EXPECT_EQ(currentDataHeader(in, analysis).title, "TARLO current results graph for Amy Brown");
    in.mode = "Comparison";
    in.basisChoice = "MLD";
    // In Comparison mode the category chosen appears in the basis line, and the note is the
    // average attainment text from the settings instead of the bar description.
    PageHeader h = currentDataHeader(in, analysis);
    EXPECT_EQ(h.basis, "Average attainment values are based on category of need MLD");
    EXPECT_EQ(h.note, core::AnalysisNoteText(analysis, core::AnalysisNote::AverageAttainment, true));

    // The first argument picks the subject or the aspect wording; the later flag adds the
    // comparison with expected progress. The choice "Ignore" gives a sentence of its own instead
    // of being named as a category.
    h = progressHeader(true, "Amy Brown", false, "MLD", analysis);
    EXPECT_EQ(h.title, "TARLO progress by subject graph for Amy Brown");
    EXPECT_EQ(h.note, "This graph shows progress over time for each of the selected subjects; each selected academic "
                      "year is represented by a bar on this chart.");
    h = progressHeader(false, "Amy Brown", true, "Ignore", analysis);
    EXPECT_EQ(h.title, "TARLO progress by aspect graph for Amy Brown compared to expected progress");
    EXPECT_EQ(h.basis, "Expected progress values ignore category of need");

    h = percentileHeader("Amy Brown", "Reading", true, "MLD", true, analysis);
    EXPECT_EQ(h.title, "TARLO results and targets for 'Reading' for Amy Brown compared to percentiles");
    EXPECT_EQ(h.basis, "Percentiles for 'Reading' are based on category of need MLD");
    EXPECT_FALSE(h.basisRed);
    // Both flags are turned off together here: the title loses "and targets", and the basis line
    // says that the category has no percentiles and is marked red.
    h = percentileHeader("Amy Brown", "Reading", false, "MLD", false, analysis);
    EXPECT_EQ(h.title, "TARLO results for 'Reading' for Amy Brown compared to percentiles");
    EXPECT_EQ(h.basis, "Percentiles for 'Reading' are not available for category of need 'MLD'");
    EXPECT_TRUE(h.basisRed);
}

// Separators become "-", so one comparison checks the captions, their order and their grouping.
std::vector<std::string> captions(QMenu *m) {
    std::vector<std::string> out;
    for (QAction *a : m->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
}

TEST(GraphPages, ClickMenusNameTheYearAndTheAspectOrGroup) {
    Pages p;
    const std::string year = p.w.t.ctx.years.yearText();
    QMenu *m = p.current.clickMenu(graphs::results::Bars, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(captions(m),
              (std::vector<std::string>{"Evidence for " + year + " for 'Reading'", "-", "Help for 'Reading'", "-",
                                        "Exemplars for Early Development", "Exemplars for 'Reading'"}));
    // Positions count the separators: 0 is evidence, 1 a separator, 2 help, 3 a separator, 4 and 5
    // the exemplars. Adding a menu entry shifts these numbers.
    m->actions().at(2)->trigger();
    m->actions().at(4)->trigger();
    m->actions().at(5)->trigger();
    // The help numbers must arrive in the order in which the entries were triggered.
    EXPECT_EQ(p.helped, (std::vector<int>{6010, 7110, 7210}));
    m->actions().at(0)->trigger();
    ASSERT_EQ(p.listed.size(), 1u);
    EXPECT_EQ(p.listed[0].aspectIndex, 0);
    EXPECT_EQ(p.listed[0].year, p.w.t.ctx.years.EffectiveYear);
    // The marks of the current-year targets open no menu, although the bar at the same position
    // does.
    EXPECT_FALSE(p.current.clickMenu(graphs::results::Targets1, 0));

    // Progress by aspect, the default years: the oldest bar is four years back.
    const auto &entries = p.aspect.logic().chart().series;
    // The click below needs a chart with more than one series, so that its first series belongs to
    // an earlier year than the current one.
    ASSERT_GT(entries.size(), 1u);
    auto click = p.aspect.logic().clickAt(graphs::progress::Results1, 1);
    // Both the click and its evidence may be absent, so they are checked before being
    // dereferenced.
    ASSERT_TRUE(click && click->evidence);
    EXPECT_EQ(click->subject.caption, "Writing");
    EXPECT_LT(click->evidence->year, p.w.t.ctx.years.EffectiveYear);

    // A year-ahead target bar offers help and exemplars but no evidence; a double click lists nothing.
    graphs::ProgressGraphOptions &o = p.shared.progressOptions();
    // With the earlier years and the next year off, two series remain: Results1 is this year and
    // Results1 + 1 is the row two years ahead. The positions used below depend on exactly this
    // choice.
    o.customGraph = true;
    for (auto &row : o.minus) row.active = false;
    o.thisYear.active = true;
    o.plus1.active = false;
    o.plus2.active = true;
    // The options were written directly, without an action, so both pages have to be refreshed
    // before their charts show the new series.
    p.aspect.refresh();
    p.subject.refresh();
    click = p.aspect.logic().clickAt(graphs::progress::Results1 + 1, 0);
    ASSERT_TRUE(click);
    EXPECT_FALSE(click->evidence);
    // Help standing first shows that the evidence entry and the separator after it are left out,
    // not merely disabled.
    EXPECT_EQ(captions(p.aspect.clickMenu(graphs::progress::Results1 + 1, 0)).front(), "Help for 'Reading'");
    // The evidence entry triggered earlier left a request in the list, which would otherwise hide
    // the result of the double clicks.
    p.listed.clear();
    p.aspect.logic().doubleClick(graphs::progress::Results1 + 1, 0);
    p.subject.logic().doubleClick(graphs::progress::Results1 + 1, 0);
    EXPECT_TRUE(p.listed.empty());
    // The subject chart gives such a bar the next year, and names the subject group.
    click = p.subject.logic().clickAt(graphs::progress::Results1 + 1, 0);
    ASSERT_TRUE(click && click->evidence);
    EXPECT_EQ(click->evidence->year, p.w.t.ctx.years.EffectiveYear + 1);
    EXPECT_EQ(click->subject.caption, "Lang & Lit");
    EXPECT_EQ(click->subject.groupIndex, 0);
    // A double click on the current year's bar does list evidence, so the empty list above comes
    // from the series clicked and not from a dead handler.
    p.subject.logic().doubleClick(graphs::progress::Results1, 0);
    ASSERT_EQ(p.listed.size(), 1u);
    EXPECT_EQ(p.listed[0].year, p.w.t.ctx.years.EffectiveYear);
}

TEST(GraphPages, OverallAverageListsAllOfTheYearsEvidence) {
    Pages p;
    // The test chooses no subject and relies on the page opening on this node; what follows would
    // mean something else on another one.
    ASSERT_EQ(p.percentile.logic().subjectNode(), "Overall average");
    const auto &c = p.percentile.logic().chart();
    ASSERT_FALSE(c.at(graphs::pctl::SeriesCurrentPupil).points.empty());
    const auto click = p.percentile.logic().clickAt(graphs::pctl::SeriesCurrentPupil, 0);
    ASSERT_TRUE(click && click->evidence);
    EXPECT_EQ(click->subject.caption, "Overall");
    // The request names a group and gives -1 for the aspect, where the click on the Reading bar
    // gave aspect 0.
    EXPECT_EQ(click->evidence->groupIndex, 6);
    EXPECT_EQ(click->evidence->aspectIndex, -1);
    // A pupil may have no earlier points, in which case this part is skipped. Where there are
    // some, the request must carry the same year text as the label of the point clicked.
    if (!c.at(graphs::pctl::SeriesPupil).points.empty()) {
        const auto earlier = p.percentile.logic().clickAt(graphs::pctl::SeriesPupil, 0);
        ASSERT_TRUE(earlier && earlier->evidence);
        EXPECT_EQ(earlier->evidence->yearText, c.at(graphs::pctl::SeriesPupil).points[0].label);
    }
}

TEST(GraphPages, PercentileSaveWritesThePageAndLeavesTheScreenChartAsItWas) {
    Pages p;
    ChartPage &page = p.percentile.logic();
    // One aspect is chosen so that the printed title can be looked for by name.
    page.chooseSubject("Reading", true);
    // This is a copy of the chart. The reference called after, below, reads the live chart, so
    // taking this one by reference too would compare the chart with itself.
    const graphs::ChartSpec before = page.chart();
    const std::string dir = outputDir() + "/graph-save";
    // A PDF left from an earlier run would satisfy the existence check, so the folder starts
    // empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    p.w.t.ctx.folders.SavedReportsFolder = dir;
    const std::string file = dir + "/TARLO progress vs percentiles graph for " + p.name() + ".pdf";
    // The answer has to be waiting before the action is triggered, because the save asks for its
    // file name during the trigger.
    p.w.t.ui.answerFile(ui::FileAnswer{file, 1});
    p.percentile.action("acSave")->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The name offered in the dialog has neither folder nor extension; the full path comes from
    // the test's answer.
    EXPECT_EQ(p.w.t.ui.asked().back().file.fileName, "TARLO progress vs percentiles graph for " + p.name());
    const graphs::ChartSpec &after = page.chart();
    // Equal counts are asserted first, since the loop uses one index for both charts.
    ASSERT_EQ(after.count(), before.count());
    for (int i = 0; i < before.count(); ++i) {
        // Points, active flag, function and source are compared for each series, so a printed form
        // that leaked into the screen chart would show in one of them.
        EXPECT_EQ(after.at(i).points.size(), before.at(i).points.size()) << i;
        EXPECT_EQ(after.at(i).active, before.at(i).active) << i;
        EXPECT_EQ(after.at(i).function, before.at(i).function) << i;
        EXPECT_EQ(after.at(i).source, before.at(i).source) << i;
    }
    EXPECT_EQ(after.at(graphs::pctl::SeriesXLabels).pointer.visible,
              before.at(graphs::pctl::SeriesXLabels).pointer.visible);
    EXPECT_EQ(page.scaleName(), "NC Levels");
    const std::string text = tarlo::test::pdfText(file);
    // Targets were not switched on in this test, so the title reads "results for" without "and
    // targets".
    EXPECT_NE(text.find("TARLO results for 'Reading' for " + p.name()), std::string::npos) << text;
    EXPECT_NE(text.find("TARLO categories of need for analysis"), std::string::npos);

    // The current results page saves its printed form for the pupil on screen and changes no data.
    const auto beforeSave = shell::test::snapshot(p.w.t.tree.data("Data"));
    const std::string current = dir + "/TARLO current results and targets graph for " + p.name() + ".pdf";
    p.w.t.ui.answerFile(ui::FileAnswer{current, 1});
    p.current.action("acSave")->trigger();
    ASSERT_TRUE(std::filesystem::exists(current));
    EXPECT_EQ(tarlo::test::pdfPages(current), 1);
    // The printed title has no "and targets" for the same reason. The longer wording in the file
    // name is the test's own answer.
    EXPECT_NE(tarlo::test::pdfText(current).find("TARLO current results graph for " + p.name()), std::string::npos);
    EXPECT_EQ(shell::test::snapshot(p.w.t.tree.data("Data")), beforeSave);
    // Reached when no assertion has ended the test early; otherwise the removal at the start of
    // the next run clears the folder.
    std::filesystem::remove_all(dir);
}

// What keeps a page from being read whole: a control reaching outside the page, a tool bar
// item pushed behind the overflow button (which shows nothing outside a main window), a
// one-line label whose text is wider than the label.
std::vector<std::string> layoutFaults(QWidget &page) {
    std::vector<std::string> out;
    // Faults are reported by object name, or by class name for widgets that have none, so a
    // failure message can be traced to a control.
    auto name = [](const QObject *o) {
        return o->objectName().isEmpty() ? std::string(o->metaObject()->className()) : o->objectName().toStdString();
    };
    for (QWidget *w : page.findChildren<QWidget *>()) {
        // Widgets that are windows of their own, such as popups, are not laid out in the page.
        // Visibility is asked relative to the page, so this also works while the page itself is
        // not shown.
        if (w->isWindow() || !w->isVisibleTo(&page)) continue;
        // The widget's corner is mapped to page coordinates first, because its own position is
        // relative to its direct parent.
        if (!page.rect().contains(QRect(w->mapTo(&page, QPoint(0, 0)), w->size())))
            out.push_back("outside the page: " + name(w));
    }
    for (QToolBar *bar : page.findChildren<QToolBar *>()) {
        for (QAction *a : bar->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            const QWidget *w = bar->widgetForAction(a);
            // An action that does not fit has its widget hidden by the tool bar while the action
            // stays visible, so the widget is what has to be asked.
            if (!w || !w->isVisibleTo(bar))
                out.push_back("in the overflow: " + name(a) + " " + a->text().toStdString());
        }
        // This is the object name Qt itself gives the tool bar's extension button.
        for (QToolButton *b : bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            if (b->isVisibleTo(bar)) out.push_back("overflow button shown");
    }
    for (QLabel *l : page.findChildren<QLabel *>()) {
        // Labels with word wrap are left out because they may break a long text over several
        // lines.
        if (!l->isVisibleTo(&page) || l->wordWrap() || l->text().isEmpty()) continue;
        if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
            out.push_back("cut: " + l->text().toStdString());
    }
    return out;
}

// Marks of a chart laid out at a size that cover one another or a bar.
std::vector<std::string> coveredByMarks(const graphs::qt::ChartScene &scene) {
    std::vector<std::string> out;
    // Edges that touch do not count. With a right edge at 100, a neighbour starting at 100 or
    // 99.995 is clear, since neither is below 99.99, while one starting at 99.9 overlaps.
    auto overlap = [](const graphs::Rect &a, const graphs::Rect &b) {
        return a.left < b.right() - 0.01 && b.left < a.right() - 0.01 && a.top < b.bottom() - 0.01 &&
               b.top < a.bottom() - 0.01;
    };
    const auto &marks = scene.marks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const std::string what = "mark " + marks[i].text + " of series " + std::to_string(marks[i].series) + "/" +
                                 std::to_string(marks[i].index);
        // Starting at i + 1 keeps a mark from being compared with itself and reports a pair once.
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            if (overlap(marks[i].rect, marks[j].rect)) out.push_back(what + " over mark " + marks[j].text);
        for (const graphs::BarShape &b : scene.bars())
            if (overlap(marks[i].rect, b.rect))
                out.push_back(what + " over bar " + std::to_string(b.series) + "/" + std::to_string(b.index));
        // The top of the chart is 0 and values grow downwards, so a negative top means that the
        // mark is partly cut off.
        if (marks[i].rect.top < 0) out.push_back(what + " above the chart");
    }
    return out;
}

// The four pages as a person sees them in the window on a 1366 x 768 screen (the page is then
// 862 x 530): every control inside the page and none in the tool bars' overflow, no label cut,
// the pupil's series on each chart, and no count mark over another or over a bar.
TEST(GraphPages, PicturesOfTheFourPagesOnADemoPupil) {
    Pages p;
    // A pupil with several years behind them.
    for (bool more = p.w.current().first(); more && !p.w.current().eof(); more = p.w.current().next())
        if (p.w.current().field("YEAR_GRP").asNumber() >= 6) break;
    // Without this the target series need have no points, and the check on them below would fail.
    p.current.action("acShowTargetsPGraph2")->trigger();
    for (auto [page, file] :
         {std::pair{&p.current, "GraphCurrentData"}, std::pair{&p.aspect, "GraphProgressByAspect"},
          std::pair{&p.subject, "GraphProgressBySubject"}, std::pair{&p.percentile, "GraphPercentiles"}}) {
        SCOPED_TRACE(file);
        page->resize(862, 530);
        // The page is shown and the events processed before anything is measured, so that the
        // layout for the new size has been applied to the controls and tool bars.
        page->show();
        page->refresh();
        QApplication::processEvents();
        EXPECT_TRUE(page->grab().save(QString::fromStdString(outputDir() + "/" + file + ".png")));
        EXPECT_FALSE(page->titleLabel()->text().isEmpty());
        // Comparing with an empty list, instead of testing for emptiness, makes a failure print
        // the faults themselves.
        EXPECT_EQ(layoutFaults(*page), std::vector<std::string>{});
        EXPECT_TRUE(page->findChild<QComboBox *>(QStringLiteral("cbBasisNeed"))->isVisible());
        const graphs::ChartSpec &spec = page->logic().chart();
        // A series that is switched off counts as having no points, even if it still holds some.
        auto points = [&](int series) { return spec.at(series).active ? spec.at(series).points.size() : 0u; };
        switch (page->logic().kind()) {
        case ChartPageKind::CurrentData:
            EXPECT_EQ(points(graphs::results::Bars), 26u);
            // The two target series are added together because the pupil need have targets for
            // just one of the years.
            EXPECT_GT(points(graphs::results::Targets1) + points(graphs::results::Targets2), 0u);
            break;
        case ChartPageKind::ProgressByAspect:
        case ChartPageKind::ProgressBySubject: {
            const std::size_t categories = page->logic().kind() == ChartPageKind::ProgressByAspect ? 26u : 18u;
            // This year and at least one year before, a bar a category each.
            EXPECT_EQ(points(graphs::progress::Results1), categories);
            EXPECT_EQ(points(graphs::progress::Results1 + 1), categories);
            break;
        }
        case ChartPageKind::Percentiles:
            EXPECT_GT(points(graphs::pctl::SeriesPupil), 1u);
            EXPECT_GT(points(graphs::pctl::SeriesLineFitted05 + 2), 1u);
            break;
        }
        const graphs::qt::ChartView &view = *page->chartView();
        // The chart is laid out again at the size of the view's viewport, so the marks and bars
        // measured match the space the chart has on screen.
        const graphs::qt::ChartScene scene(spec, QSizeF(view.viewport()->size()));
        // The percentile page is exempt from having bars. On the others, an empty scene would let
        // the overlap check pass without testing anything.
        EXPECT_FALSE(page->logic().kind() != ChartPageKind::Percentiles && scene.bars().empty());
        EXPECT_EQ(coveredByMarks(scene), std::vector<std::string>{});
    }
}

// The count marks of the progress-by-subject chart, where subject groups are partly assessed
// in every year: each clear of the others and of the bars on screen, in the printed page's
// rectangle and on a shorter screen, on both scales.
TEST(GraphPages, SubjectCountMarksStayClearOfEachOtherAndTheBars) {
    Pages p;
    for (const char *scale : {"acScaled", "acFixed"}) {
        p.subject.action(scale)->trigger();
        // A mark on every bar: every group partly assessed in every year.
        graphs::ProgressChartInput in;
        in.bySubject = true;
        in.yearSlots = graphs::chooseYearSeries(p.shared.progressOptions(), 4);
        const std::size_t slotCount = in.yearSlots.entries.size();
        // With three or more bars in a group the marks stand close together, which is the crowding
        // this test is about.
        ASSERT_GE(slotCount, 3u);
        for (int c = 0; c < 18; ++c) {
            graphs::ProgressRow r;
            r.label = "G" + std::to_string(c);
            r.groupSize = 6;
            for (std::size_t s = 0; s < slotCount; ++s) {
                // Values run from 8 to 11, so neighbouring bars differ in height. For c = 2 and s
                // = 1 the value is 8 + 3 = 11.
                r.values.push_back(8 + static_cast<double>((c + s) % 4));
                // Counts run from 1 to 5 and stay below the group size of 6, which keeps each
                // group partly assessed. For c = 2 and s = 1 the count is 1 + 7 % 5 = 3.
                r.counts.push_back(1 + static_cast<int>((c * 3 + s) % 5));
            }
            in.rows.push_back(r);
        }
        const graphs::ChartSpec spec = graphs::buildProgressChart(in, p.w.t.ctx.lookups.Levels);
        for (QSize size : {QSize(854, 430), QSize(850, 380), QSize(1047, 539)}) {
            SCOPED_TRACE(std::string(scale) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
            const graphs::qt::ChartScene scene(spec, QSizeF(size));
            // At least one mark for each bar, so 54 with three years. This keeps the overlap check
            // from passing on a chart that dropped its marks.
            EXPECT_GE(scene.marks().size(), 18 * slotCount);
            EXPECT_EQ(coveredByMarks(scene), std::vector<std::string>{});
            // The picture is named by scale and width alone, which is enough because the three
            // widths differ.
            EXPECT_TRUE(graphs::qt::saveChartPng(spec,
                                                 QString::fromStdString(outputDir() + "/subject-marks-" + scale + "-" +
                                                                        std::to_string(size.width()) + ".png"),
                                                 size));
        }
    }
}

// Every page's chart at its size in the window on a 1366 x 768 screen (and a shorter one) and at
// the printed page's size, on both scales: no axis text shortened, none over another, and every
// aspect, subject or year along the bottom named in full.
TEST(GraphPages, AxisLabelsReadWholeOnScreenAndInPrint) {
    Pages p;
    for (bool more = p.w.current().first(); more && !p.w.current().eof(); more = p.w.current().next())
        if (p.w.current().field("YEAR_GRP").asNumber() >= 6) break;
    for (const char *scale : {"acScaled", "acFixed"}) {
        // Set once through the current results page; the other pages take the scale over in the
        // refresh inside the loop.
        p.current.action(scale)->trigger();
        for (auto [page, name] : {std::pair{&p.current, "current"}, std::pair{&p.aspect, "aspect"},
                                  std::pair{&p.subject, "subject"}, std::pair{&p.percentile, "percentile"}}) {
            page->refresh();
            const graphs::ChartSpec &spec = page->logic().chart();
            const graphs::Axis &bottom = spec.axis(graphs::AxisSide::Bottom);
            const graphs::AxisRange range = graphs::resolvedRange(spec, graphs::AxisSide::Bottom);
            std::vector<std::string> named;
            // The expected texts are the labels that fall inside the range actually drawn and are
            // not empty, as those outside it have no place on the axis.
            for (const graphs::AxisLabel &l : bottom.fixedLabels)
                if (l.value >= range.minimum && l.value <= range.maximum && !l.text.empty()) named.push_back(l.text);
            // The axis title is among the texts read from the bottom of the scene, so it belongs
            // in the expected list too.
            if (!bottom.title.empty()) named.push_back(bottom.title);
            std::sort(named.begin(), named.end());
            // Guards against a chart without labels, where two nearly empty lists would agree.
            ASSERT_GT(named.size(), 5u) << name;
            for (QSize size : {QSize(854, 430), QSize(850, 380), QSize(1047, 539)}) {
                const std::string what = std::string(name) + " " + scale + " " + std::to_string(size.width()) + "x" +
                                         std::to_string(size.height());
                SCOPED_TRACE(what);
                graphs::qt::ChartScene scene(spec, QSizeF(size));
                const graphs::test::AxisTexts texts = graphs::test::axisTexts(scene.scene());
                EXPECT_EQ(graphs::test::unreadable(texts.left), std::vector<std::string>{});
                EXPECT_EQ(graphs::test::unreadable(texts.right), std::vector<std::string>{});
                EXPECT_EQ(graphs::test::unreadable(texts.bottom), std::vector<std::string>{});
                // The title and at least two levels on the left.
                EXPECT_GE(texts.left.size(), 3u);
                std::vector<std::string> shown = graphs::test::textsOf(texts.bottom);
                std::sort(shown.begin(), shown.end());
                // Both lists are sorted, so drawing order does not matter; a missing, shortened,
                // repeated or extra text makes them differ.
                EXPECT_EQ(shown, named);
                std::string file = what;
                // "current acScaled 854x430" becomes "axes-current-acScaled-854x430.png", one
                // picture for each page, scale and size.
                std::replace(file.begin(), file.end(), ' ', '-');
                EXPECT_TRUE(graphs::qt::saveChartPng(
                    spec, QString::fromStdString(outputDir() + "/axes-" + file + ".png"), size));
            }
        }
    }
}

}  // namespace
}  // namespace tarlo::pupils::test
