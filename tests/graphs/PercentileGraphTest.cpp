// The percentile graph window on SYN: the school plot's filter, its points counted from the
// plotted pupils with their lists and drill-down captions, the page it prints, the pupil view
// stepping through the current year, both views drawn offscreen, and the window's place on
// screens of common sizes (its frame inside the work area, the panel left uncovered).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "core/base/CursorReading.h"
#include "core/conversions/Subjects.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/PercentileGraph.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/TfmPercentileGraph.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

TEST(PercentileGraph, SchoolResultsFilter) {
    // The inputs are the installation's kind and numbers and the chosen need; the last member is
    // the whole filter text. An empty number adds no condition, and SELECTED closes the filter in
    // each case.
    struct Case {
        const char *what;
        bool la, vorn;
        std::string laNumber, school, need;
        std::string filter;
    } cases[] = {
        {"school, ignoring need", false, false, "", "9991234", "Ignore", "QKeyVal(\"SCHOOL_NUM\")=\"9991234\".and.SELECTED"},
        {"learning difficulty", false, false, "", "9991234", "SLD",
         "QKeyVal(\"SCHOOL_NUM\")=\"9991234\".and.QKeyVal(\"LEARN_DIFF\")=\"SLD\".and.SELECTED"},
        {"other need", false, false, "", "9991234", "ASD",
         "QKeyVal(\"SCHOOL_NUM\")=\"9991234\".and.( (OTHERNEED1=\"ASD\") .or. (OTHERNEED2=\"ASD\") ).and.SELECTED"},
        {"LA, all schools", true, false, "", "", "Ignore", "SELECTED"},
        {"Vorn, one LA chosen", false, true, "998", "", "Ignore", "LEA_NUM=\"998\".and.SELECTED"},
        {"Vorn, all authorities", false, true, "", "", "Ignore", "SELECTED"},
        {"a quote in a value stays one literal", false, false, "", "12\"34", "Ignore",
         "QKeyVal(\"SCHOOL_NUM\")='12\"34'.and.SELECTED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        core::InstallationFlags inst;
        inst.LaModule = c.la;
        inst.VornModule = c.vorn;
        inst.LaNumber = c.laNumber;
        inst.SchoolNumber = c.school;
        // The list given here decides which field is searched: SLD is in it and is looked for in
        // LEARN_DIFF, while ASD is not and may stand in either of the two other need fields.
        EXPECT_EQ(schoolResultsFilter(inst, {"PMLD", "SLD"}, c.need), c.filter);
    }
}

// Able and Bell share a score and so one chart point, Case stands alone with a need of SLD, and
// Dale has no result. The tests below go to pupils by record number, 1 to 4 in this order, so a
// pupil put in between would shift them.
std::vector<SynPupil> yearFiveReading() {
    std::vector<SynPupil> pupils;
    const std::pair<const char *, int> rows[] = {{"Able", 4}, {"Bell", 4}, {"Case", 6}, {"Dale", 0}};
    for (const auto &[surname, code] : rows) {
        SynPupil p;
        p.surname = surname;
        p.forename = "Ann";
        p.yearGroup = 5;
        if (code) p.codes[0]["READING"] = code;
        pupils.push_back(p);
    }
    pupils[2].learnDiff = "SLD";
    return pupils;
}

// The window's choices to begin with, on this tree.
analysis::PercentileOptions optionsOf(SynTree &t) { return percentileOptions(pupilChartParts(t.ctx)); }

// Compares by subject code, as the box holds display names. The result is -1 when READING is not
// offered, and callers that go on to use it as a count or index check for that first.
int readingIndex(const analysis::PercentileOptions &o, SynTree &t) {
    for (std::size_t i = 0; i < o.subjectItems().size(); ++i)
        if (core::SubjectNameToCode(t.ctx.lookups.Subjects, o.subjectItems()[i]) == "READING")
            return static_cast<int>(i);
    return -1;
}

// "Plot current results" ticked or not, the rest of the view as it is.
void showSchool(PercentileGraph &g, bool on) {
    // show takes a complete view, so the present one is read and only the school setting changed;
    // a fresh view would put the other settings back to their defaults.
    analysis::PercentileView view = g.view();
    view.school = on;
    g.show(view);
}

// Reading chosen in the subject box, the need as it begins.
analysis::PercentileChoice reading(SynTree &t) {
    analysis::PercentileOptions o = optionsOf(t);
    o.chooseSubject(readingIndex(o, t));
    return o.choice();
}

// A single school with its current year open, the percentile table ready and the basis need
// setting at 0, under which Ignore is the only need offered. Tests that want another set-up change
// tree.ctx before they make the options and the graph, since both are built from it.
struct SchoolWorld {
    SynTree tree;
    explicit SchoolWorld(std::vector<SynPupil> pupils = yearFiveReading()) : tree(std::move(pupils)) {
        tree.openForAnalysis();
        tree.ctx.installation.SchoolNumber = "9991234";
        tree.ctx.analysis.BasisNeedSetting = 0;
        tree.ctx.dmComparative.taPercentiles.setIndexName("NEEDSUBJYR");
        if (!tree.ctx.dmComparative.taPercentiles.isOpen()) tree.ctx.dmComparative.taPercentiles.open();
    }
};

TEST(PercentileGraph, SchoolPlotCountsPointsAndListsTheirPupils) {
    SchoolWorld w;
    PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, "Standard");
    const analysis::PercentileOptions options = optionsOf(w.tree);
    // The starting choice has no subject, so the window opens with its actions disabled until
    // apply brings one.
    g.FormCreate(options.choice());
    EXPECT_EQ(g.caption(), "Display TARLO percentiles");
    EXPECT_EQ(options.needItems(), std::vector<std::string>{"Ignore"});
    EXPECT_TRUE(options.needReadOnly());
    EXPECT_FALSE(g.actionsEnabled());
    ASSERT_GE(readingIndex(options, w.tree), 0);
    g.apply(reading(w.tree));
    EXPECT_TRUE(g.actionsEnabled());
    showSchool(g, true);

    // Three results make two points, as Able and Bell meet at year 5, score 4. Dale has no result
    // and so no mark.
    ASSERT_EQ(g.schoolMarks().size(), 2u);
    EXPECT_EQ(g.schoolMarks()[0].year, 5);
    EXPECT_EQ(g.schoolMarks()[0].score, 4);
    // Each line starts with the pupil's record number and an equals sign, which leads the
    // drill-down back to the record. The hint checked further down shows the same lines without
    // that number.
    EXPECT_EQ(g.schoolMarks()[0].lines, (std::vector<std::string>{"1=Able, Ann (No needs recorded): P04",
                                                                  "2=Bell, Ann (No needs recorded): P04"}));
    EXPECT_EQ(g.schoolMarks()[1].score, 6);
    EXPECT_EQ(g.schoolMarks()[1].lines, std::vector<std::string>{"3=Case, Ann (SLD): P06"});
    const Series &marks = g.chart().at(pctl::SeriesSchoolMarks);
    ASSERT_EQ(marks.points.size(), 2u);
    // The label on a mark is the number of pupils behind it.
    EXPECT_EQ(marks.points[0].label, "2");
    EXPECT_EQ(marks.points[1].label, "1");
    EXPECT_TRUE(marks.active);

    EXPECT_EQ(g.markHint(0), "Double-click chart mark to drill down to pupil results\r"
                             "===============================\r"
                             "Able, Ann (No needs recorded): P04\rBell, Ann (No needs recorded): P04");
    const PercentileGraph::MarkList list = g.markDrillDown(0);
    EXPECT_EQ(list.caption, "Year 5, results around P04");
    EXPECT_EQ(list.fields.CallerName, "PctlGrph");
    EXPECT_TRUE(list.fields.IsChartMark);
    EXPECT_EQ(list.fields.PupilFilter, "QKeyVal(\"SCHOOL_NUM\")=\"9991234\".and.SELECTED");
    // Only the first 35 characters are compared, up to the blank after Reading.
    EXPECT_EQ(list.fields.DataWindowCaption.substr(0, 35), "Year 5, current result for Reading ");

    const ChartPageRequest page = g.page();
    EXPECT_EQ(page.kind, "PercentileSchool");
    ASSERT_TRUE(page.label("lblPctlTitle"));
    // rfind with position 0 looks at the start of the text only, so this checks a prefix; the same
    // form is used throughout these tests.
    EXPECT_EQ(page.label("lblPctlTitle")->text.rfind("Current TARLO assessment results for '", 0), 0u);
    EXPECT_EQ(page.fileName, "TARLO percentiles graph");

    // A pupil's result changed from the list: the points are counted again, once.
    core::TableComponent &m = w.tree.ctx.dmPupilData.taMinus0;
    // Record 4 is Dale. With code 6 the pupil joins Case, so the second point goes from one line
    // to two while the number of points stays 2. A recount that added to the old lists would show
    // more.
    m.goTo(4);
    m.edit();
    m.setField("READING", dbf::Value::number(6));
    m.post();
    g.drillDownClosed(true);
    ASSERT_EQ(g.schoolMarks().size(), 2u);
    EXPECT_EQ(g.schoolMarks()[1].lines.size(), 2u);
    // The edit and the recount must leave the pupil table in the school plot's order and under its
    // filter, as the next drill-down works on that same table.
    EXPECT_EQ(m.order(), "SCHNAMEPUP");
    EXPECT_EQ(m.filter(), "QKeyVal(\"SCHOOL_NUM\")=\"9991234\".and.SELECTED");

    // Hidden again: no marks, no hints.
    showSchool(g, false);
    EXPECT_FALSE(g.chart().at(pctl::SeriesSchoolMarks).active);
    EXPECT_EQ(g.markHint(0), "");
    EXPECT_EQ(g.page().kind, "Percentile");
}

TEST(PercentileGraph, OneAuthorityOfAVornTreePlotsOnlyItsPupils) {
    SchoolWorld w;
    core::TableComponent &m = w.tree.ctx.dmPupilData.taMinus0;
    // Able and Case belong to authority 998, Bell to 999.
    for (auto [recno, la] : {std::pair{1u, "998"}, std::pair{2u, "999"}, std::pair{3u, "998"}}) {
        m.goTo(recno);
        m.edit();
        m.setField("LEA_NUM", dbf::Value::text(la));
        m.post();
    }
    core::InstallationFlags &inst = w.tree.ctx.installation;
    // Set before the graph is made. The school number is emptied as well, so that the authority
    // alone limits the pupils.
    inst.VornModule = true;
    inst.LaNumber = "998";
    inst.LaName = "Hill Authority";
    inst.SchoolNumber.clear();
    PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, "Standard");
    g.FormCreate(optionsOf(w.tree).choice());
    EXPECT_EQ(g.caption(), "Display TARLO percentiles for all schools in LA 998, Hill Authority");
    g.apply(reading(w.tree));
    showSchool(g, true);
    // There are still two points, but the first has lost Bell and now holds one pupil.
    ASSERT_EQ(g.schoolMarks().size(), 2u);
    EXPECT_EQ(g.schoolMarks()[0].lines, std::vector<std::string>{"1=Able (No needs recorded): P04"})
        << "a Vorn tree names pupils by surname";
    EXPECT_EQ(g.schoolMarks()[1].lines, std::vector<std::string>{"3=Case (SLD): P06"});
    EXPECT_EQ(g.SchoolResultsFilter(), "LEA_NUM=\"998\".and.SELECTED");
}

TEST(PercentileGraph, EarlierYearCaptions) {
    SchoolWorld w;
    // One year behind the system's year, so captions name the summer of that year where they would
    // otherwise speak of current results.
    w.tree.ctx.years.EffectiveYear = w.tree.ctx.years.SystemYear - 1;
    PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, "Standard");
    g.FormCreate(optionsOf(w.tree).choice());
    EXPECT_EQ(g.showSchoolCaption(), "Plot Summer " + w.tree.ctx.years.yearText() + " results");
    g.apply(reading(w.tree));
    showSchool(g, true);
    ASSERT_FALSE(g.schoolMarks().empty());
    // The text is looked for in the middle of the caption, so the parts around it are left open.
    EXPECT_NE(g.markDrillDown(0).fields.DataWindowCaption.find(", Summer " + w.tree.ctx.years.yearText() +
                                                               " result for Reading around "),
              std::string::npos);
}

TEST(PercentileGraph, PupilViewStepsThroughTheCurrentYear) {
    SchoolWorld w;
    // The pupil view begins with the pupil the table stands on, so the position is set before the
    // graph is created.
    w.tree.ctx.dmPupilData.taMinus0.first();
    PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, "MultiPupil");
    g.FormCreate(optionsOf(w.tree).choice());
    EXPECT_EQ(g.caption(), "Display progress against TARLO percentiles for selected pupils");
    EXPECT_TRUE(g.navigationEnabled());
    EXPECT_EQ(g.pupilSummary().rfind("Able, Ann, NC Year ", 0), 0u) << g.pupilSummary();
    g.apply(reading(w.tree));
    // The subject is applied once and stays in force while next and last move to other pupils,
    // redrawing the chart for the new one.
    EXPECT_EQ(g.chart().at(pctl::SeriesCurrentPupil).points.size(), 1u);
    g.next();
    EXPECT_EQ(g.pupilSummary().rfind("Bell, Ann", 0), 0u);
    g.last();
    EXPECT_EQ(g.pupilSummary().rfind("Dale, Ann", 0), 0u);
    EXPECT_TRUE(g.chart().at(pctl::SeriesCurrentPupil).points.empty()) << "no result, no point";
    // Dale is the last pupil, so a further step must neither wrap round to Able nor leave the view
    // without a pupil.
    g.next();
    EXPECT_EQ(g.pupilSummary().rfind("Dale, Ann", 0), 0u) << "stays on the last pupil";
    EXPECT_EQ(g.page().kind, "PercentilePupil");
    // The file name has the forename first, unlike the summary line.
    EXPECT_EQ(g.page().fileName, "TARLO progress vs percentiles graph for Ann Dale");

    PercentileGraph single(pupilChartParts(w.tree.ctx), w.tree.ui, "SinglePupil");
    single.FormCreate(optionsOf(w.tree).choice());
    EXPECT_FALSE(single.navigationEnabled());
}

// The pupil view compares each pupil with the percentiles of the basis chosen for the report:
// under "Default" that is the pupil's own need, under "Ignore" none.
TEST(PercentileGraph, PupilViewUsesTheChosenBasisNeed) {
    // Record 3 is Case with a need of SLD, record 1 is Able with none. Between them the cases show
    // that a named choice wins over the pupil's own need, and that Default without a need falls
    // back to ignoring it.
    struct Case {
        const char *choice;
        int recno;
        std::string needLine;
    } cases[] = {
        {"Default", 3, "Basis need: SLD"},
        {"Default", 1, "Percentiles ignore category of need"},
        {"SLD", 1, "Basis need: SLD"},
        {"Ignore", 3, "Percentiles ignore category of need"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.choice) + " " + std::to_string(c.recno));
        // A new world for each case, so that neither the table's position nor the basis need
        // setting carries over.
        SchoolWorld w;
        w.tree.ctx.analysis.BasisNeedSetting = 1;
        w.tree.ctx.dmPupilData.taMinus0.goTo(static_cast<std::uint32_t>(c.recno));
        PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, "SinglePupil", c.choice);
        g.FormCreate(optionsOf(w.tree).choice());
        g.apply(reading(w.tree));
        const std::vector<std::string> &title = g.chart().title;
        ASSERT_GE(title.size(), 3u);
        EXPECT_EQ(title[2], c.needLine);
        // Filling the chart must not move the pupil table, or the report would go on with a
        // different pupil.
        EXPECT_EQ(w.tree.ctx.dmPupilData.taMinus0.recno(), static_cast<std::uint32_t>(c.recno));
    }
}

TEST(PercentileGraph, WindowDrawnOffscreenInBothViews) {
    SchoolWorld w;
    for (const char *mode : {"Standard", "MultiPupil"}) {
        SCOPED_TRACE(mode);
        w.tree.ctx.dmPupilData.taMinus0.first();
        PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, mode);
        g.FormCreate(optionsOf(w.tree).choice());
        qt::TfmPercentileGraph window(g, optionsOf(w.tree), {});
        // Choosing in the box is enough: the window passes the choice on to the graph, and no call
        // to apply is needed here.
        window.cbSubject()->setCurrentIndex(readingIndex(window.options(), w.tree));
        if (g.schoolView()) window.action("acShowSchool")->setChecked(true);
        EXPECT_EQ(window.action("acShowSchool")->isVisible(), g.schoolView());
        // The window is not shown yet, so isVisible would be false for the box in both modes.
        // isVisibleTo asks whether it would appear once the window does.
        EXPECT_EQ(window.cbNeed()->isVisibleTo(&window), g.schoolView());
        // Basis needs not used: the need is fixed (blue), the subject still free.
        EXPECT_FALSE(window.cbNeed()->isEnabled());
        EXPECT_TRUE(window.cbNeed()->styleSheet().contains("blue"));
        EXPECT_TRUE(window.cbSubject()->isEnabled());
        EXPECT_FALSE(window.cbSubject()->styleSheet().contains("blue"));
        window.resize(1000, 700);
        window.show();
        tarlo::test::saveShot(window, "graphs", std::string("percentile-graph-") + mode);
        // Closes this mode's form before the loop makes the next graph on the same tree.
        g.FormClose();
    }
}

// The school view at 1366x768 driven by keys: Alt+U and the arrow keys choose the subject, Alt+N
// and the arrow keys the basis need; the window's options hold each choice and the curves' titles
// name it.
TEST(TfmPercentileGraph, KeysChooseTheSubjectAndTheNeed) {
    SchoolWorld w;
    // Setting and list of needs are changed before optionsOf reads them; with the setting at 0 the
    // need box would be disabled and the keys could not be tried.
    w.tree.ctx.analysis.BasisNeedSetting = 1;
    w.tree.ctx.lookups.BasisNeedChoices = {"Default", "MLD", "SLD", "Ignore"};
    PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, "Standard");
    g.FormCreate(optionsOf(w.tree).choice());
    qt::TfmPercentileGraph window(g, optionsOf(w.tree), {});
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    // focusWidget gives a result only for an active window, so the window is activated and the
    // events worked off before the first key.
    window.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(window.cbNeed()->currentText(), "MLD");
    EXPECT_TRUE(window.cbNeed()->isEnabled());
    EXPECT_FALSE(g.actionsEnabled()) << "no subject chosen yet";

    QTest::keyClick(&window, Qt::Key_U, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.cbSubject());
    const int reading = readingIndex(window.options(), w.tree);
    ASSERT_GE(reading, 0);
    // Nothing is selected at first, so reaching index i takes i + 1 presses: index 0 needs one,
    // index 2 needs three.
    for (int i = 0; i <= reading; ++i) QTest::keyClick(window.cbSubject(), Qt::Key_Down);
    EXPECT_EQ(window.options().choice().subject, window.options().subjectItems()[std::size_t(reading)]);
    // The choice is held in the window's options, in the graph and in the box, and the three have
    // to agree after a key as they would after a click.
    EXPECT_EQ(g.choice().subject, window.options().choice().subject);
    EXPECT_EQ(window.cbSubject()->currentIndex(), reading);
    EXPECT_TRUE(g.actionsEnabled());

    QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.cbNeed());
    struct Case {
        Qt::Key key;
        const char *need;
    };
    // The keys build on one another, starting from MLD: Down to SLD, End to Ignore, then Up twice
    // through SLD back to MLD. Taking one out changes what the following ones should give.
    for (const Case &c : {Case{Qt::Key_Down, "SLD"}, Case{Qt::Key_End, "Ignore"}, Case{Qt::Key_Up, "SLD"},
                          Case{Qt::Key_Up, "MLD"}}) {
        SCOPED_TRACE(c.need);
        QTest::keyClick(window.cbNeed(), c.key);
        EXPECT_EQ(window.cbNeed()->currentText(), c.need);
        EXPECT_EQ(window.options().choice().need, c.need);
        EXPECT_EQ(g.choice().need, c.need);
        const std::vector<std::string> &title = g.chart().title;
        ASSERT_GE(title.size(), 3u);
        EXPECT_EQ(title[2], c.need == std::string("Ignore") ? std::string("Percentiles ignore category of need")
                                                            : "Basis need: " + std::string(c.need));
        EXPECT_EQ(window.options().choice().subject, window.options().subjectItems()[std::size_t(reading)])
            << "the subject stays";
    }
    tarlo::test::saveShot(window, "graphs", "percentile-graph-keys");
    g.FormClose();
}

// The tool bar's toggles in the school view: the window's view and the graph's follow each one,
// the chart too (the axes' scaling, the school's marks shown and hidden).
TEST(TfmPercentileGraph, ToolBarTogglesSetTheView) {
    SchoolWorld w;
    PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, "Standard");
    analysis::PercentileOptions options = optionsOf(w.tree);
    options.chooseSubject(readingIndex(options, w.tree));
    g.FormCreate(options.choice());
    // The subject is applied before the window exists, so that the school's marks have results to
    // count when they are switched on.
    g.apply(options.choice());
    qt::TfmPercentileGraph window(g, options, {});
    window.show();
    QApplication::processEvents();
    struct Case {
        const char *action;
        bool scaled, trend, points, school;
    };
    // A row gives the whole view after its action, on top of the actions before it, so the order
    // matters. The scaled and trend settings have one action for each state, whereas acShowSchool
    // appears twice because it switches on and then off again.
    const Case cases[] = {
        {"acFixedPercentileGraph", false, true, false, false}, {"acSmoothedLines", false, false, false, false},
        {"acShowPoints", false, false, true, false},           {"acShowSchool", false, false, true, true},
        {"acScaledPercentileGraph", true, false, true, true},  {"acTrendLines", true, true, true, true},
        {"acShowSchool", true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        window.action(c.action)->trigger();
        // Window and graph each hold a view; checking both catches an action that changes one and
        // not the other.
        for (const analysis::PercentileView &v : {window.view(), g.view()}) {
            EXPECT_EQ(v.scaled, c.scaled);
            EXPECT_EQ(v.trend, c.trend);
            EXPECT_EQ(v.points, c.points);
            EXPECT_EQ(v.school, c.school);
        }
        EXPECT_EQ(g.percentiles().ScaledPercentileAxes, c.scaled);
        if (c.school) {
            EXPECT_TRUE(g.chart().at(pctl::SeriesSchoolMarks).active);
            EXPECT_EQ(g.schoolMarks().size(), 2u) << "the Reading results' two points";
        }
    }
    EXPECT_FALSE(g.chart().at(pctl::SeriesSchoolMarks).active) << "hidden again";
    g.FormClose();
}

// A pupil whose surname and forename take their fields' full 35 characters is named whole in the
// pupil view's caption and summary line (the window drawn offscreen to be looked at).
TEST(PercentileGraph, PupilViewNamesAFullWidthNameWhole) {
    // The names are changed before the tree is built from the pupils. Their letters take more than
    // one byte in UTF-8, so a cut by bytes instead of characters would shorten them.
    std::vector<SynPupil> pupils = yearFiveReading();
    pupils[0].surname = "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ";
    pupils[0].forename = "Işıl-Gülşen-Çiğdem-Ayşegül-İpekçiğe";
    const std::string whole = pupils[0].surname + ", " + pupils[0].forename;
    SchoolWorld w(pupils);
    core::TableComponent &m = w.tree.ctx.dmPupilData.taMinus0;
    bool found = false;
    for (bool on = m.first(); on && !m.eof() && !found; on = m.next())
        found = core::trimmedText(m, "SURNAME") == pupils[0].surname;
    ASSERT_TRUE(found);
    PercentileGraph single(pupilChartParts(w.tree.ctx), w.tree.ui, "SinglePupil");
    single.FormCreate(optionsOf(w.tree).choice());
    EXPECT_EQ(single.caption(), "Display progress against TARLO percentiles for " + whole);
    // The text that follows the name is part of the comparison, so a forename cut short at its end
    // would fail too.
    EXPECT_EQ(single.pupilSummary().rfind(whole + ", NC Year ", 0), 0u) << single.pupilSummary();
    analysis::PercentileOptions options = optionsOf(w.tree);
    options.chooseSubject(readingIndex(options, w.tree));
    single.apply(options.choice());
    qt::TfmPercentileGraph window(single, options, {});
    EXPECT_EQ(window.cbSubject()->currentText().toStdString(), options.choice().subject);
    window.resize(1000, 700);
    window.show();
    tarlo::test::saveShot(window, "graphs", "percentile-graph-full-width-name");
    single.FormClose();
}

TEST(PercentileGraph, WindowAndItsFrameFitTheWorkArea) {
    // The wanted size gives way first. Below the minimum the window shrinks only when the work
    // area itself is too small.
    const QSize wanted(1000, 700), minimum(800, 638);
    // In the order left, top, right, bottom: the title bar makes the top margin the large one.
    const QMargins framed(4, 30, 4, 4);
    struct Case {
        const char *what;
        QRect area;
        QMargins frame;
        QRect expected;  // the window inside its frame
    };
    // In the first case the lowest place for the minimum height is 728 - 4 - 638 = 86. Without a
    // frame 90 pixels from the top leave 768 - 90 = 678. On 800x600 the frame takes 8 of the width
    // and 34 of the height, which leaves 792 by 566. Where the width of 1000 fits, the window is
    // centred: (1366 - 1000) / 2 = 183.
    const Case cases[] = {
        // 1366x768 with a 40-pixel panel below: 90 down would put the bottom edge over the panel.
        {"1366x768, panel below", {0, 0, 1366, 728}, framed, {183, 86, 1000, 638}},
        {"1366x768, panel above", {0, 32, 1366, 736}, framed, {183, 126, 1000, 638}},
        {"1366x768 unframed, no panel", {0, 0, 1366, 768}, {}, {183, 90, 1000, 678}},
        {"1920x1080, panel below", {0, 0, 1920, 1040}, framed, {460, 132, 1000, 700}},
        // Too small for the minimum: the window shrinks rather than leave the work area.
        {"1024x600", {0, 0, 1024, 576}, framed, {12, 30, 1000, 542}},
        {"800x600", {0, 0, 800, 600}, framed, {4, 30, 792, 566}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = qt::percentileWindowGeometry(c.area, wanted, minimum, c.frame);
        EXPECT_EQ(placed, c.expected);
        // The frame is added before the test, as a window that fits by itself can still have its
        // title bar outside the area.
        EXPECT_TRUE(c.area.contains(placed.marginsAdded(c.frame)));
    }

    // The window itself on this screen, and a picture of it placed on a 1366x768 desktop whose
    // panel takes the bottom 40 pixels.
    SchoolWorld w;
    PercentileGraph g(pupilChartParts(w.tree.ctx), w.tree.ui, "Standard");
    g.FormCreate(optionsOf(w.tree).choice());
    qt::TfmPercentileGraph window(g, optionsOf(w.tree), {});
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.geometry())) << area.width() << "x" << area.height();
    const QRect desk(0, 0, 1366, 768), panel(0, 728, 1366, 40);
    const QRect placed = qt::percentileWindowGeometry({0, 0, 1366, 728}, wanted, minimum, framed);
    // The minimum goes first, since resize does not take a window below its minimum size.
    window.setMinimumSize(placed.size());
    window.resize(placed.size());
    window.cbSubject()->setCurrentIndex(readingIndex(window.options(), w.tree));
    window.show();
    QImage screen(desk.size(), QImage::Format_RGB32);
    screen.fill(QColor(58, 110, 165));
    {
        // The inner block ends the painter before the picture is saved.
        QPainter p(&screen);
        p.fillRect(panel, QColor(40, 40, 40));
        // Drawn before the window, which then covers the middle and leaves the margins showing as
        // a frame, with the title in the 30 pixels at the top.
        p.fillRect(placed.marginsAdded(framed), QColor(200, 200, 210));
        p.setPen(Qt::black);
        p.drawText(placed.left() + 8, placed.top() - 10, window.windowTitle());
        p.drawPixmap(placed.topLeft(), window.grab());
    }
    EXPECT_FALSE(placed.marginsAdded(framed).intersects(panel));
    screen.save(QString::fromStdString(tarlo::test::testOutputFolder("graphs") + "/percentile-graph-1366x768.png"));
    g.FormClose();
}

}  // namespace
}  // namespace tarlo::graphs::test
