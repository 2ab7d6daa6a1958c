// The comparison-of-progress window on SYN: the year points and their checks, the selection kinds
// of a scope of many schools, the chart drawn from a real build with its marks and drill-downs,
// refreshes only on a user's change, and the window drawn offscreen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QLabel>

#include "analysis/ThresholdDlg.h"
#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/conversions/Subjects.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/kinds/ComparisonRun.h"
#include "graphs/page/ChartPageOutput.h"
#include "core/components/TvtkTeeChartMark.h"
#include "graphs/qt/ChartScene.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/TfmCompGrphNew1.h"
#include "import/common/WorkbookReader.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

std::vector<std::string> texts(const std::vector<analysis::YearChoice> &items) {
    std::vector<std::string> out;
    for (const auto &i : items) out.push_back(i.text);
    return out;
}

std::vector<std::string> texts(const std::vector<GroupChoice> &items) {
    std::vector<std::string> out;
    for (const auto &i : items) out.push_back(i.caption);
    return out;
}

int indexOf(const std::vector<std::string> &items, const std::string &wanted) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == wanted) return static_cast<int>(i);
    return -1;
}

// The subject item whose code is `code`.
int subjectIndex(const analysis::ComparisonOptions &o, SynTree &t, const std::string &code) {
    for (std::size_t i = 0; i < o.subjectItems().size(); ++i)
        if (core::SubjectNameToCode(t.ctx.lookups.Subjects, o.subjectItems()[i]) == code) return static_cast<int>(i);
    return -1;
}

// The window's part, without its controls: it holds the choices (the options), hands them to the
// logic after each one and runs the analysis when the logic asks for the graph again, as these do.
analysis::ComparisonOptions opened(CompGrphNew1 &w) {
    w.FormCreate();
    analysis::ComparisonOptions o(w.optionParts());
    w.selectionChanged(o);
    w.ClearGraph(o);
    return o;
}
void redraw(CompGrphNew1 &w, const analysis::ComparisonOptions &o, bool byUser) {
    if (byUser) drawComparison(w, w.ui(), o);
}
void chooseSelection(CompGrphNew1 &w, analysis::ComparisonOptions &o, int kind, bool byUser) {
    o.chooseFilter(kind);
    w.selectionChanged(o);
    redraw(w, o, byUser);
}
void choosePoint(CompGrphNew1 &w, analysis::ComparisonOptions &o, bool start, int index, bool byUser) {
    o.choosePoint(start, index);
    if (byUser)
        pointChosenByUser(w, w.ui(), o, start, index);
    else
        (void)w.pointChosen(o, start);
}

// A window's logic and choices, for the tests that open two at once.
struct Opened {
    std::unique_ptr<CompGrphNew1> w;
    std::unique_ptr<analysis::ComparisonOptions> o;
    // The graph drawn again on the window's own choices.
    void redraw() { drawComparison(*w, w->ui(), *o); }
};
Opened openWindow(SynTree &t) {
    Opened opened;
    opened.w = std::make_unique<CompGrphNew1>(t.parts(), t.ui);
    opened.o = std::make_unique<analysis::ComparisonOptions>(tarlo::graphs::test::opened(*opened.w));
    return opened;
}

TEST(CompGrphNew1, YearPointsAndTheirChecks) {
    SynTree t(SynTree::f5());
    t.ctx.years.HistoryYearCount = 2;
    t.ctx.years.EffectiveYear = t.ctx.years.SystemYear;
    t.ctx.targets.CurrentTargetsOn = true;
    t.ctx.targets.YearAheadTargetsOn = true;
    ComparisonTables tables(t.parts());
    CompGrphNew1 w(t.parts(), t.ui);
    analysis::ComparisonOptions o = opened(w);
    const int e = t.ctx.years.EffectiveYear;
    ASSERT_EQ(texts(o.yearItems()),
              (std::vector<std::string>{"Summer " + std::to_string(e - 2) + " (Result)",
                                        "Summer " + std::to_string(e - 1) + " (Result)",
                                        "Current " + std::to_string(e) + " (Result)",
                                        "Summer " + std::to_string(e) + " (Target)",
                                        "Summer " + std::to_string(e + 1) + " (Target)"}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(o.yearItems()[static_cast<std::size_t>(i)].offset, i - 2);
        EXPECT_EQ(o.yearItems()[static_cast<std::size_t>(i)].slot, std::max(0, 2 - i));
    }

    struct Case {
        int start, end;
        const char *message;
    } cases[] = {
        {1, 1, "Start and end year for progress comparison cannot be the same"},
        {3, 1, "Start year for progress comparison cannot be after end year"},
        {2, 3, "Start and end points for comparison cannot be in the same academic year"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        choosePoint(w, o, true, c.start, false);
        const std::size_t before = t.ui.messages().size();
        choosePoint(w, o, false, c.end, true);
        const auto messages = t.ui.messages();
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back().text, c.message);
        EXPECT_EQ(w.focus(), "cbEndYear");
        EXPECT_FALSE(w.outputsEnabled());
        EXPECT_EQ(w.changeCount(), 0);
        EXPECT_EQ(w.chart().at(SeriesAbovePctl).points.size(), 0u);
        choosePoint(w, o, true, -1, false);
        choosePoint(w, o, false, -1, false);
    }

    // With year-ahead targets only, the one target item is the year ahead.
    t.ctx.targets.CurrentTargetsOn = false;
    CompGrphNew1 ahead(t.parts(), t.ui);
    const analysis::ComparisonOptions aheadOptions = opened(ahead);
    ASSERT_EQ(aheadOptions.yearItems().size(), 4u);
    EXPECT_EQ(aheadOptions.yearItems().back().offset, 2);
}

TEST(CompGrphNew1, SelectionKindsOfAllSchools) {
    SynTree t(SynTree::f5(), {}, mkdemo::InstallType::La);
    t.ctx.installation.LaModule = true;
    t.ctx.installation.SchoolNumber.clear();
    t.ctx.analysis.BasisNeedSetting = 1;
    t.ctx.lookups.LearningDifficultyCodes = {"PMLD", "SLD"};
    t.ctx.aspects.OtherNeedCodes = {"ASD", "HI"};
    t.ctx.lookups.SchoolNcYears = {"Y05", "Y06"};
    ComparisonTables tables(t.parts());
    CompGrphNew1 w(t.parts(), t.ui);
    analysis::ComparisonOptions o = opened(w);
    EXPECT_EQ(indexOf(o.filterItems(), "Custom filter..."), -1);
    EXPECT_EQ(indexOf(o.filterItems(), "Class equals"), -1);
    EXPECT_EQ(o.scopeCondition(), "( QKeyVal(\"SCHOOL_NUM\")=\"\" )");

    chooseSelection(w, o, 5, true);
    EXPECT_EQ(o.filterKind(), analysis::CohortFilter::LearnDifficulty);
    EXPECT_EQ(o.basisNeedItems(), (std::vector<std::string>{"PMLD", "Ignore"}));
    EXPECT_EQ(w.SelectionFilter, "( QKeyVal(\"LEARN_DIFF\")=\"PMLD\" ).and.SELECTED");
    chooseSelection(w, o, 6, true);
    EXPECT_EQ(o.filterKind(), analysis::CohortFilter::OtherNeed);
    EXPECT_EQ(o.basisNeedItems(), (std::vector<std::string>{"Default", "ASD", "Ignore"}));

    chooseSelection(w, o, indexOf(o.filterItems(), "NC Year equals"), true);
    EXPECT_EQ(o.filterKind(), analysis::CohortFilter::NcYear);
    EXPECT_EQ(w.FilterCaption, "NC Year equals Y05 for all schools");
    // Nothing to draw yet: no subject or years chosen, so no refresh ran.
    EXPECT_EQ(w.changeCount(), 0);

    t.ctx.analysis.BasisNeedSetting = 0;
    CompGrphNew1 ignoring(t.parts(), t.ui);
    const analysis::ComparisonOptions ignoringOptions = opened(ignoring);
    EXPECT_EQ(ignoringOptions.basisNeedItems(), (std::vector<std::string>{"Ignore"}));
    EXPECT_TRUE(ignoringOptions.basisNeedReadOnly());
}

// A class value with a quote selects exactly its pupils and enters the filter as one literal.
TEST(CompGrphNew1, ClassValuesAreQuoted) {
    SynTree t(SynTree::f5());
    t.ctx.lookups.SchoolClasses = {"4\"B"};
    ComparisonTables tables(t.parts());
    CompGrphNew1 w(t.parts(), t.ui);
    analysis::ComparisonOptions o = opened(w);
    chooseSelection(w, o, indexOf(o.filterItems(), "Class equals"), true);
    EXPECT_EQ(o.filterKind(), analysis::CohortFilter::Class);
    EXPECT_NE(w.SelectionFilter.find("QKeyVal(\"CLASS\")="), std::string::npos);
    EXPECT_EQ(w.SelectionFilter.find("\"4\"B"), std::string::npos) << w.SelectionFilter;
    EXPECT_EQ(w.queryRecCountText(), "0");
    // No pupil in that class, and the years not chosen yet: the selection says so at once.
    EXPECT_EQ(t.ui.messages().back().text,
              "There are no pupils selected for TARLO assessment who match your criteria - please make another choice");
}

struct Built {
    std::unique_ptr<SynTree> tree;
    std::unique_ptr<ComparisonTables> tables;
    std::unique_ptr<CompGrphNew1> window;
    std::unique_ptr<analysis::ComparisonOptions> options;
};

// F5 in class 4B, NUMBER from four years back to now, grouped by Class.
Built byClass(std::vector<SynPupil> pupils, const analysis::test::SynExtras &extras = {}) {
    Built b;
    b.tree = std::make_unique<SynTree>(std::move(pupils), extras);
    SynTree &t = *b.tree;
    t.ui.setAutoOk(true);
    b.tables = std::make_unique<ComparisonTables>(t.parts());
    b.window = std::make_unique<CompGrphNew1>(t.parts(), t.ui);
    CompGrphNew1 &w = *b.window;
    b.options = std::make_unique<analysis::ComparisonOptions>(opened(w));
    analysis::ComparisonOptions &o = *b.options;
    const int history = t.ctx.years.HistoryYearCount;
    o.chooseSubject(subjectIndex(o, t, "NUMBER"));
    choosePoint(w, o, true, history - 4, false);
    choosePoint(w, o, false, history, false);
    std::vector<std::string> groups;
    for (const GroupChoice &g : o.groupItems()) groups.push_back(g.caption);
    o.chooseGroup(indexOf(groups, "Class"));
    redraw(w, o, true);
    return b;
}

TEST(CompGrphNew1, ChartOfAGroupedBuild) {
    std::vector<SynPupil> pupils = SynTree::f5();
    for (SynPupil &p : pupils) p.cls = "4B";
    Built b = byClass(pupils);
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    ASSERT_EQ(w.changeCount(), 1);
    ASSERT_TRUE(w.outputsEnabled());
    const ChartSpec &c = w.chart();
    ASSERT_EQ(c.count(), kComparisonSeriesCount);
    ASSERT_EQ(c.at(SeriesBelowPctl).points.size(), 1u);
    // 1 below, none at, 2 above expected progress: the stack's values, their marks and the count above.
    EXPECT_EQ(c.at(SeriesBelowPctl).points[0].y, 1);
    EXPECT_EQ(c.at(SeriesMeetsPctl).points[0].y, 0);
    EXPECT_EQ(c.at(SeriesAbovePctl).points[0].y, 2);
    EXPECT_EQ(c.at(SeriesBelowPctl).points[0].label, "4B");
    EXPECT_EQ(markText(c.at(SeriesBelowPctlMarks), 0), "1");
    EXPECT_EQ(markText(c.at(SeriesMeetsPctlMarks), 0), "");
    EXPECT_EQ(markText(c.at(SeriesAbovePctlMarks), 0), "2");
    EXPECT_EQ(markText(c.at(SeriesAbovePctl), 0), "3");
    EXPECT_EQ(c.at(SeriesBelowPctl).barLayout, BarLayout::Percent);
    EXPECT_NE(c.at(SeriesBelowPctl).barGroup, c.at(SeriesBelowResult).barGroup);
    EXPECT_EQ(c.axis(AxisSide::Bottom).title, "Class");
    EXPECT_EQ(c.subtitle[1], "Change in TARLO percentile ranking");
    EXPECT_TRUE(c.at(SeriesBelowPctl).active);
    EXPECT_FALSE(c.at(SeriesBelowResult).active);

    // The points view is drawn from the same build.
    o.showPercentiles(false);
    w.showView(o);
    EXPECT_EQ(w.changeCount(), 1);
    EXPECT_FALSE(w.chart().at(SeriesBelowPctl).active);
    EXPECT_TRUE(w.chart().at(SeriesAboveResultMarks).active);
    EXPECT_EQ(w.chart().subtitle[1], "Difference between actual and expected TARLO point scores");
    EXPECT_FALSE(o.thresholdControlsEnabled());
    o.showPercentiles(true);
    w.showView(o);

    const MarkDrillDown below = w.markDrillDown(o, SeriesBelowPctlMarks, 0);
    EXPECT_EQ(below.caption, "Class: 4B, below expected progress");
    ASSERT_EQ(below.lines.size(), 1u);
    EXPECT_EQ(below.groupReportFilter, "(GROUP_VAL=\"4B                  \")");
    // What the pupil list is given: the comparison's own fields and the texts of the per-pupil
    // window's caption; grouped bars bring the group's reports.
    EXPECT_EQ(below.fields.CallerName, "CompGrphNew1");
    EXPECT_EQ(below.fields.PupilLines, below.lines);
    EXPECT_TRUE(below.fields.IsChartMark && !below.fields.IsSummaryMark && !below.fields.IsAllPupilsMark);
    EXPECT_TRUE(below.fields.HidePmPart);
    EXPECT_FALSE(below.fields.HideTarloPart);
    EXPECT_EQ(below.fields.BySections, !o.plotByGroup());
    EXPECT_EQ(below.fields.PupilFilter, w.ComparisonPupilFilter);
    EXPECT_EQ(below.fields.BandCaption, "below expected progress");
    EXPECT_EQ(below.texts.FilterCaption, w.FilterCaption);
    EXPECT_TRUE(below.groupReports);
    {
        const std::optional<MarkDrillDown> all = w.summaryDrillDown(o, 0);
        ASSERT_TRUE(all);
        EXPECT_TRUE(all->fields.IsSummaryMark && all->fields.IsAllPupilsMark && !all->fields.IsChartMark);
        EXPECT_FALSE(all->groupReports);
    }
    EXPECT_EQ(w.markDrillDown(o, SeriesAbovePctl, 0).bandCaption, "comparison possible");
    EXPECT_EQ(w.markDrillDown(o, SeriesAbovePctl, 0).lines.size(), 3u);
    EXPECT_NE(w.markHint(SeriesAbovePctlMarks, 0).find("Double-click chart mark"), std::string::npos);
    // The hint leaves out the progression-materials part that the pupil list shows.
    ASSERT_NE(below.lines[0].find("     PM: "), std::string::npos) << below.lines[0];
    const std::string hint = w.markHint(SeriesBelowPctlMarks, 0);
    EXPECT_EQ(hint.find("PM:"), std::string::npos) << hint;
    EXPECT_EQ(hint.find("TARLO:"), std::string::npos) << hint;
    const std::string value = below.lines[0].substr(below.lines[0].find('=') + 1);
    const std::string pupil = value.substr(0, value.find("     PM: "));
    const std::string measures = value.substr(value.find("TARLO: ") + 7);
    EXPECT_NE(hint.find(pupil + " " + measures), std::string::npos) << hint;

    // Viewing through a drill-down leaves the graph; an edit refreshes it once.
    drawComparison(w, w.ui(), o, w.drillDownClosed(o, false));
    EXPECT_EQ(w.changeCount(), 1);
    drawComparison(w, w.ui(), o, w.drillDownClosed(o, true));
    EXPECT_EQ(w.changeCount(), 2);

    // Summary marks: the six selected pupils and the counts of the build.
    EXPECT_EQ(w.queryRecCountText(), "6");
    EXPECT_EQ(w.missingDataText(), "1");
    EXPECT_EQ(w.outOfRangeText(), "2");
    EXPECT_EQ(w.comparisonPossibleText(), "3");
    EXPECT_EQ(w.summaryDrillDown(o, 1)->caption, "All pupils, missing either start or end result");
}

TEST(CompGrphNew1, EmptyGroupIsNullAndLabelsTurnAtSixBars) {
    std::vector<SynPupil> pupils = SynTree::f5();
    for (SynPupil &p : pupils) p.cls = "4B";
    pupils[0].cls = "";
    Built b = byClass(pupils);
    const ChartSpec &c = b.window->chart();
    ASSERT_GE(c.at(SeriesBelowPctl).points.size(), 2u);
    EXPECT_EQ(c.at(SeriesBelowPctl).points[0].label, "Null");
    EXPECT_EQ(c.axis(AxisSide::Bottom).fixedLabels[0].text, "Null");
    EXPECT_EQ(c.axis(AxisSide::Bottom).labelAngle, 0);

    // One class a pupil: the pupil without data has no bar, so five bars lie flat; a sixth turns them.
    std::vector<SynPupil> five = SynTree::f5();
    for (std::size_t i = 0; i < five.size(); ++i) five[i].cls = "C" + std::to_string(i);
    Built flat = byClass(five);
    EXPECT_EQ(flat.window->chart().at(SeriesBelowPctl).points.size(), 5u);
    EXPECT_EQ(flat.window->chart().axis(AxisSide::Bottom).labelAngle, 0);
    std::vector<SynPupil> six = five;
    six.push_back(five[0]);
    six.back().surname = "Extra";
    six.back().cls = "C9";
    Built turned = byClass(six);
    EXPECT_EQ(turned.window->chart().at(SeriesBelowPctl).points.size(), 6u);
    EXPECT_EQ(turned.window->chart().axis(AxisSide::Bottom).labelAngle, 45);
}

TEST(CompGrphNew1, PossibleResultsByAspect) {
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils.resize(3);
    Built b = byClass(pupils);
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    o.chooseGraphType(1);
    o.plotBy(false);
    drawComparison(w, w.ui(), o);
    EXPECT_EQ(w.totalResultText(o), "out of\r78\rpossible\rresults");
    EXPECT_EQ(w.summaryLabels(o)[0], "Aspects missing either start or end level");
    EXPECT_EQ(w.chart().axis(AxisSide::Bottom).labelAngle, 45);
    EXPECT_EQ(w.reportMenuCaptions(o)[0], "Report by 'Aspect' and comparison band");
}

// A bar plotted by subject or aspect names its subject in full in the spread window, its title,
// its page and its pupil list, never by the abbreviation under the bar.
TEST(CompGrphNew1, SpreadOfASubjectBarNamesItInFull) {
    struct Case {
        const char *type;
        const core::StringList core::LookupLists::*names;
    } cases[] = {{"Subject", &core::LookupLists::SubjectCodes}, {"Aspect", &core::LookupLists::AspectNames}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Built b = byClass(SynTree::f5());
        CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
        o.chooseGraphType(std::string(c.type) == "Aspect" ? 1 : 0);
        o.plotBy(false);
    drawComparison(w, w.ui(), o);
        ASSERT_FALSE(w.bars().empty());
        // Each bar names its own subject (GROUP_KEY is read from its text, never taken as 0).
        if (w.bars().size() > 1) EXPECT_NE(w.spreadParams(o, 0).SpreadSubjectName, w.spreadParams(o, 1).SpreadSubjectName);
        if (std::string(c.type) == "Subject") EXPECT_GT(w.bars().size(), 1u);
        for (std::size_t bar = 0; bar < w.bars().size(); ++bar) {
            const int key = w.bars()[bar].groupKey;
            const std::string full = ((b.tree->ctx.lookups).*(c.names))[static_cast<std::size_t>(key)];
            const SpreadParams p = w.spreadParams(o, static_cast<int>(bar));
            EXPECT_EQ(p.SpreadSubjectName, full);
            EXPECT_EQ(p.SpreadReportTitle, "Comparison of progress vs expectations for '" + full + "'");
            ASSERT_GE(p.title.size(), 2u);
            EXPECT_EQ(p.title[1], "Subject: " + full);
            EXPECT_EQ(p.SpreadPopupDescription.rfind(full + ", ", 0), 0u) << p.SpreadPopupDescription;
        }
    }
}

// Reference data the engine cannot use is reported once per refresh, not again by the window.
TEST(CompGrphNew1, UnusableReferenceDataIsReportedOnce) {
    analysis::test::SynExtras extras;
    extras.withoutXRef = {12};
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils[1].codes[0]["NUMBER"] = 12;
    Built b = byClass(pupils, extras);
    ASSERT_EQ(b.window->changeCount(), 1);
    int warnings = 0;
    for (const ui::Message &m : b.tree->ui.messages())
        if (m.text.find("PgXRef.dbf LEVEL_ID of 12") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST(CompGrphNew1, ThresholdsChangedThroughTheWindow) {
    Built b = byClass(SynTree::f5());
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    b.tree->ctx.user.CurrentUserRole = "Teacher";
    drawComparison(w, w.ui(), o, w.changeThresholds([](analysis::ThresholdDlg &d) {
        d.low = -10;
        d.high = -2;
        return d.bbOKClick();
    }));
    EXPECT_EQ(o.lowThresholdText(), "-10");
    EXPECT_EQ(o.highThresholdText(), "-2");
    EXPECT_EQ(w.changeCount(), 2);
}

// The window runs the analysis with the options it holds; the logic checks the choices, says when
// the graph is wanted again and describes the query and the result it is handed, never running
// the analysis itself.
TEST(CompGrphNew1, DescribesTheResultItIsHandedAndRunsNoAnalysisItself) {
    Built b = byClass(SynTree::f5());
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    SynTree &t = *b.tree;
    ASSERT_TRUE(w.outputsEnabled());
    const int drawn = w.changeCount();
    const std::vector<analysis::CompResultsRow> before = w.bars();
    ASSERT_FALSE(before.empty());

    // Every choice made: the logic asks for a run and draws nothing itself; nor do its calls that
    // may want the graph again, which only say so.
    EXPECT_TRUE(w.readyToDraw(o));
    EXPECT_TRUE(w.drillDownClosed(o, true));
    EXPECT_FALSE(w.drillDownClosed(o, false));
    EXPECT_TRUE(w.changeThresholds([](analysis::ThresholdDlg &) { return false; }));
    EXPECT_TRUE(w.pointChosen(o, false));
    EXPECT_EQ(w.changeCount(), drawn);
    ASSERT_EQ(w.bars().size(), before.size());
    EXPECT_EQ(w.bars().front().groupValue, before.front().groupValue);

    // The options' query run here, the query and its result then marked: what is handed is what
    // is drawn (a run of the logic's own would draw the unmarked ones).
    analysis::CohortQuery asked = o.query();
    analysis::CohortResult own = analysis::runCohortAnalysis(t.parts(), t.ui, asked);
    ASSERT_EQ(own.results.bars.size(), before.size());
    own.results.bars.front().groupValue = "Handed";
    asked.request.points.start.label = "Handed start";
    const std::size_t messages = t.ui.messages().size();
    w.describe(o, asked, own);
    EXPECT_EQ(w.changeCount(), drawn + 1);
    EXPECT_TRUE(w.outputsEnabled());
    ASSERT_EQ(w.bars().size(), own.results.bars.size());
    EXPECT_EQ(w.bars().front().groupValue, "Handed");
    EXPECT_EQ(w.chart().at(SeriesBelowPctl).points.front().label, "Handed");
    ASSERT_FALSE(w.chart().title.empty());
    EXPECT_EQ(w.chart().title[0].rfind("Comparison of progress vs expectations, Handed start to ", 0), 0u)
        << w.chart().title[0];
    EXPECT_EQ(t.ui.messages().size(), messages) << "describing tells nothing";

    // Drawn again through the window's run: the options' own query and a fresh result.
    drawComparison(w, t.ui, o);
    EXPECT_EQ(w.changeCount(), drawn + 2);
    EXPECT_EQ(w.bars().front().groupValue, before.front().groupValue);
    EXPECT_EQ(w.chart().title[0].find("Handed"), std::string::npos) << w.chart().title[0];
}

// The cell text a workbook reader gives for a field's value.
std::string cellTextOf(const dbf::Value &v) {
    if (v.isBlank() && v.type() != dbf::ValueType::Text) return {};
    switch (v.type()) {
    case dbf::ValueType::Number: return imports::shortestNumberText(v.asNumber());
    case dbf::ValueType::Logical: return v.asLogical() ? "True" : "False";
    case dbf::ValueType::Date: {
        int y = 0, m = 0, d = 0;
        v.asDate().toYmd(y, m, d);
        char text[16];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", d, m, y);
        return text;
    }
    case dbf::ValueType::Text: return core::trimmed(v.asText());
    }
    return {};
}

std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The export writes CompData.dbf as it stands, row for row; an existing workbook is replaced only
// after Yes, and one that cannot be replaced is left as it was.
TEST(CompGrphNew1, ExcelWorkbookOfCompData) {
    std::vector<SynPupil> pupils = SynTree::f5();
    for (SynPupil &p : pupils) p.cls = "4B";
    Built b = byClass(pupils);
    SynTree &t = *b.tree;
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    const std::string dir = tarlo::test::testOutputFolder("graphs");
    const std::string path = dir + "/comparison.xlsx";
    std::filesystem::remove(path);

    t.ui.answerFile(dir + "/comparison");
    w.exportWorkbook(o);
    ASSERT_EQ(t.ui.asked().back().kind, tarlo::test::Asked::Kind::Message);
    EXPECT_EQ(t.ui.messages().back().text, "The export has completed successfully.  \r\rThe Excel file: "
                                           "\"comparison.xlsx\" should be found in the \"" + dir + "\" directory.");
    const imports::Workbook book = imports::readWorkbook(path, 50);
    ASSERT_EQ(book.sheets.size(), 3u);
    const imports::WorkbookSheet &sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, "Sheet1");
    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    const auto &fields = data.fields();
    for (std::size_t c = 0; c < fields.size(); ++c) EXPECT_EQ(sheet.cell(0, int(c)), fields[c].name);
    int row = 1;
    for (bool on = data.first(); on && !data.eof(); on = data.next(), ++row)
        for (std::size_t c = 0; c < fields.size(); ++c)
            EXPECT_EQ(sheet.cell(row, int(c)), cellTextOf(data.field(int(c)))) << fields[c].name << " row " << row;
    EXPECT_EQ(row - 1, 6);
    EXPECT_EQ(sheet.rows, row);

    // The bar the graph draws (class 4B), on a sheet of its own as numbers: F5's counts worked out
    // by hand (pupils compared, below and above the expected result, below, meeting and above the
    // expected percentile; with levels of progress and by levels 0 to 4; with quartiles and by
    // quartile).
    const imports::WorkbookSheet &bars = book.sheets[1];
    EXPECT_EQ(bars.name, "Bars");
    ASSERT_EQ(bars.rows, 2);
    ASSERT_EQ(bars.columns, 18);
    EXPECT_EQ(bars.cell(0, 0), "Bar");
    EXPECT_EQ(bars.cell(0, 1), "Pupils");
    EXPECT_EQ(bars.cell(0, 17), "Upper quartile and above");
    EXPECT_EQ(bars.cell(1, 0), "4B");
    const int counts[] = {3, 1, 2, 1, 0, 2, 5, 0, 2, 1, 2, 0, 3, 0, 0, 2, 1};
    for (int c = 1; c < 18; ++c) EXPECT_EQ(bars.cell(1, c), std::to_string(counts[c - 1])) << bars.cell(0, c);
    const std::string xml = ::tarlo::test::runCommand("unzip -p '" + path + "' xl/worksheets/sheet2.xml");
    EXPECT_TRUE(std::regex_search(xml, std::regex("<c r=\"B2\"( s=\"[0-9]+\")?><v>3</v>"))) << xml;

    // The counts the graph shows beside it, as numbers: six pupils, one missing a start result,
    // two out of range, the three compared.
    const imports::WorkbookSheet &countSheet = book.sheets[2];
    EXPECT_EQ(countSheet.name, "Counts");
    ASSERT_GE(countSheet.rows, 5);
    const char *const expected[][2] = {{"Pupils selected", "6"},
                                       {"Missing either start or end result", "1"},
                                       {"One or more results out of range", "2"},
                                       {"Comparison possible", "3"}};
    for (int r = 1; r < 5; ++r) {
        EXPECT_EQ(countSheet.cell(r, 0), expected[r - 1][0]);
        EXPECT_EQ(countSheet.cell(r, 1), expected[r - 1][1]) << expected[r - 1][0];
    }

    // No to replacing it: the workbook stays as it was.
    const std::string before = fileBytes(path);
    t.ui.answerFile(path).answer(ui::Button::No);
    w.exportWorkbook(o);
    EXPECT_EQ(t.ui.messages().back().text, path + " already exists.\rDo you want to replace it?");
    EXPECT_EQ(fileBytes(path), before);

    // A target that cannot be replaced: the failure is told and the target is left alone.
    const std::string locked = dir + "/locked.xlsx";
    std::filesystem::remove_all(locked);
    std::filesystem::create_directories(locked + "/inside");
    t.ui.answerFile(locked).answer(ui::Button::Yes);
    w.exportWorkbook(o);
    EXPECT_EQ(t.ui.messages().back().kind, ui::MessageKind::Error);
    EXPECT_NE(t.ui.messages().back().text.find("A problem has occurred during export."), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(locked + "/inside"));
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("locked") != std::string::npos) left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{locked}) << "no temporary file is left behind";
}

// Without grouping the graph draws one bar for the whole selection, named under it by the
// selection ("All pupils", or the class chosen): the Bars sheet names it so, with the same counts
// as the class's bar when the class is everyone.
TEST(CompGrphNew1, ExcelBarOfTheWholeSelection) {
    std::vector<SynPupil> pupils = SynTree::f5();
    for (SynPupil &p : pupils) p.cls = "4B";
    Built b = byClass(pupils);
    SynTree &t = *b.tree;
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    o.chooseGroup(0);
    redraw(w, o, true);
    ASSERT_EQ(w.bars().size(), 1u);
    EXPECT_EQ(w.chart().axis(AxisSide::Bottom).title, "All pupils");
    const std::string path = tarlo::test::testOutputFolder("graphs") + "/comparison-all-pupils.xlsx";
    std::filesystem::remove(path);
    t.ui.answerFile(path);
    w.exportWorkbook(o);
    const imports::Workbook book = imports::readWorkbook(path, 50);
    ASSERT_EQ(book.sheets.size(), 3u);
    const imports::WorkbookSheet &bars = book.sheets[1];
    ASSERT_EQ(bars.rows, 2);
    EXPECT_EQ(bars.cell(1, 0), "All pupils");
    const int counts[] = {3, 1, 2, 1, 0, 2, 5, 0, 2, 1, 2, 0, 3, 0, 0, 2, 1};
    for (int c = 1; c < 18; ++c) EXPECT_EQ(bars.cell(1, c), std::to_string(counts[c - 1])) << bars.cell(0, c);
}

// The group reports: a right-click over a bar names its group and filters on its GROUP_VAL;
// CompData.dbf is shared for the report in its order and comes back exclusive in its former
// order, also when the report fails.
TEST(CompGrphNew1, MovementReportOfABarsGroup) {
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"4B", "4B", "4B", "", "5A", "5A"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    Built b = byClass(pupils);
    SynTree &t = *b.tree;
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    data.setOrder("GROUP_KEY");

    EXPECT_FALSE(w.DBChart1MouseUp(o, -1).shown);
    EXPECT_EQ(w.GroupReportFilter, "");
    ASSERT_GE(w.bars().size(), 2u);
    int bar4B = -1, barNull = -1;
    for (std::size_t i = 0; i < w.bars().size(); ++i) {
        if (w.bars()[i].groupValue == "4B") bar4B = int(i);
        if (w.bars()[i].groupValue.empty()) barNull = int(i);
    }
    ASSERT_GE(bar4B, 0);
    const GroupMenuItems items = w.DBChart1MouseUp(o, bar4B);
    ASSERT_TRUE(items.shown);
    EXPECT_EQ(items.byBand, "Report for 'Class: 4B' only, by comparison band");
    EXPECT_EQ(items.byName, "Report for 'Class: 4B' only, by name");

    struct Seen {
        bool exclusive = true;
        std::string order, filter, groupField;
        std::vector<std::string> groups;
        MovementReportInputs inputs;
    };
    auto preview = [&](Seen &seen, bool fail) {
        return [&, fail](const MovementReportInputs &in) {
            seen.exclusive = data.isExclusive();
            seen.order = data.order();
            seen.filter = data.filter();
            seen.groupField = in.ReportGroupField;
            for (bool on = data.first(); on && !data.eof(); on = data.next())
                seen.groups.push_back(core::trimmed(data.field("GROUP_VAL").asText()));
            seen.inputs = in;
            if (fail) throw std::runtime_error("the report failed");
        };
    };
    Seen group;
    EXPECT_THROW(w.DisplayMovementReport(o, MovementReportChoice::GroupByBand, preview(group, true)), std::runtime_error);
    EXPECT_FALSE(group.exclusive);
    EXPECT_EQ(group.order, "GRPPCTLNAM");
    EXPECT_EQ(group.filter, "(GROUP_VAL=\"4B                  \")");
    EXPECT_EQ(group.groups, std::vector<std::string>(3, "4B"));
    EXPECT_EQ(group.groupField, "GROUP_VAL");
    EXPECT_EQ(group.inputs.MovementReportGroupCaption, "Class");
    EXPECT_TRUE(group.inputs.GroupByPercentileBand);
    EXPECT_EQ(group.inputs.MovementReportTitle.rfind("Progress analysis report from ", 0), 0u);
    // Back as it was, although the report threw.
    EXPECT_TRUE(data.isExclusive());
    EXPECT_EQ(data.order(), "GROUP_KEY");
    EXPECT_EQ(data.filter(), "");

    // All pupils by name in the points view; the empty group's bar reads "Null" and filters on
    // an empty GROUP_VAL.
    o.showPercentiles(false);
    w.showView(o);
    Seen all;
    w.DisplayMovementReport(o, MovementReportChoice::AllByName, preview(all, false));
    EXPECT_EQ(all.order, "GROUP_NAME");
    EXPECT_EQ(all.filter, "");
    EXPECT_EQ(all.groups.size(), 6u);
    EXPECT_FALSE(all.inputs.GroupByResultBand);
    ASSERT_GE(barNull, 0);
    EXPECT_EQ(w.DBChart1MouseUp(o, barNull).byName, "Report for 'Class: Null' only, by name");
    Seen empty;
    w.DisplayMovementReport(o, MovementReportChoice::GroupByBand, preview(empty, false));
    EXPECT_EQ(empty.order, "GRPRESNAM");
    EXPECT_EQ(empty.groups, std::vector<std::string>{""});
    EXPECT_TRUE(data.isExclusive());
}

// Each pupil's percentiles and expected score in CompData.dbf as the last analysis left it, by name.
std::map<std::string, std::string> percentilesByName(core::TableComponent &data) {
    std::map<std::string, std::string> out;
    auto number = [&data](const char *field) {
        std::ostringstream text;
        text << data.field(field).asNumber();
        return text.str();
    };
    for (bool on = data.first(); on && !data.eof(); on = data.next())
        out[core::trimmedText(data, "FULLNAME")] =
            number("START_PCTL") + ">" + number("END_PCTL") + " expected " + number("EXPECTED");
    return out;
}

// Two comparison windows open at once with different basis needs: a window's graph is drawn on
// its own choice whichever window chose last, and its movement report and printed page state it.
// The pupils' need (SLD) has percentiles of its own well below everyone's, so "Default" and
// "Ignore" rank them differently.
TEST(CompGrphNew1, EachWindowRunsOnItsOwnBasisNeed) {
    std::vector<SynPupil> pupils = SynTree::f5();
    for (SynPupil &p : pupils) {
        p.cls = "4B";
        p.learnDiff = "SLD";
    }
    analysis::test::SynExtras extras;
    extras.fitted = {{"NUMBER", 2, 1, 2, 3, 4, 5, 3, 1, "SLD"}, {"NUMBER", 6, 3, 5, 7, 9, 11, 7, 2, "SLD"}};
    SynTree t(pupils, extras);
    t.ui.setAutoOk(true);
    t.ctx.analysis.BasisNeedSetting = 1;
    core::SetAnalysisNoteTexts(t.ctx.analysis);
    ComparisonTables tables(t.parts());
    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    const int history = t.ctx.years.HistoryYearCount;
    auto open = [&](const std::string &basis) {
        Opened window = openWindow(t);
        CompGrphNew1 &w = *window.w;
        analysis::ComparisonOptions &o = *window.o;
        o.chooseSubject(subjectIndex(o, t, "NUMBER"));
        choosePoint(w, o, true, history - 4, false);
        choosePoint(w, o, false, history, false);
        o.chooseBasisNeed(indexOf(o.basisNeedItems(), basis));
        redraw(w, o, true);
        EXPECT_EQ(w.changeCount(), 1) << basis;
        return window;
    };

    // The engine's own rows on each basis, for the windows' to be checked against.
    auto engine = [&](const Opened &w, const std::string &basis) {
        analysis::CompDataRequest request;
        request.subject = "NUMBER";
        request.basisNeed = basis;
        analysis::BuildCompData(t.parts(), t.ui, w.o->query().request.points, request);
        return percentilesByName(data);
    };

    Opened first = open("Default");
    const auto firstRows = percentilesByName(data);
    Opened second = open("Ignore");
    const auto secondRows = percentilesByName(data);
    ASSERT_EQ(firstRows.size(), 6u);
    EXPECT_EQ(firstRows, engine(first, "SLD")) << "\"Default\" compares each pupil on its own need";
    EXPECT_EQ(secondRows, engine(second, "Ignore"));
    ASSERT_NE(firstRows, secondRows) << "the fixture ranks the pupils differently on the two bases";

    // The first window draws again after the second chose: on its own basis need.
    first.redraw();
    EXPECT_EQ(first.w->changeCount(), 2);
    EXPECT_EQ(percentilesByName(data), firstRows);
    EXPECT_EQ(first.w->movementReportInputs(*first.o, MovementReportChoice::AllByBand).BasisNeed, "Default");
    EXPECT_EQ(second.w->movementReportInputs(*second.o, MovementReportChoice::AllByBand).BasisNeed, "Ignore");
    EXPECT_EQ(first.w->comp1Page(*first.o).label("lblComp1BasisNeed")->text,
              "Basis need for comparison against expectations: Default");
    EXPECT_EQ(first.w->spreadParams(*first.o, 0).CallerBasisNeed, "Default");
    // And the second's again on its own.
    second.redraw();
    EXPECT_EQ(percentilesByName(data), secondRows);
}

// Each run compares the pupils the window's own boxes chose, whatever filter the current-year
// table was left on by another window or a drill-down: the selection travels with the run.
TEST(CompGrphNew1, EachRunComparesItsOwnSelection) {
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"4B", "4A", "4B", "4A", "4B", "4A"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    SynTree t(pupils);
    t.ui.setAutoOk(true);
    t.ctx.lookups.SchoolClasses = {"4A", "4B"};
    ComparisonTables tables(t.parts());
    core::TableComponent &year = t.ctx.dmPupilData.taMinus0;
    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    const int history = t.ctx.years.HistoryYearCount;
    auto open = [&](const std::string &cls) {
        Opened window = openWindow(t);
        CompGrphNew1 &w = *window.w;
        analysis::ComparisonOptions &o = *window.o;
        o.chooseSubject(subjectIndex(o, t, "NUMBER"));
        choosePoint(w, o, true, history - 4, false);
        choosePoint(w, o, false, history, false);
        chooseSelection(w, o, indexOf(o.filterItems(), "Class equals"), false);
        EXPECT_EQ(o.chooseCondition1(indexOf(o.condition1Items(), cls)), "");
        w.selectionChanged(o);
        redraw(w, o, true);
        return window;
    };
    // The pupils of a class, as the test counts them from the tree.
    auto inClass = [&](const std::string &cls) {
        std::set<std::string> names;
        for (const SynPupil &p : pupils)
            if (p.cls == cls) names.insert(p.surname + ", " + p.forename);
        return names;
    };
    auto compared = [&] {
        std::set<std::string> names;
        for (const auto &[name, row] : percentilesByName(data)) names.insert(name);
        return names;
    };

    Opened first = open("4B");
    EXPECT_EQ(first.o->selection().from, "4B");
    EXPECT_EQ(first.o->query().request.subject, "NUMBER");
    EXPECT_EQ(first.w->result().selected, 3);
    EXPECT_EQ(compared(), inClass("4B"));
    Opened second = open("4A");
    EXPECT_EQ(compared(), inClass("4A"));

    // Whatever the table was left on - the second window's class, then no filter at all - the
    // first window's next run compares its own class.
    first.redraw();
    EXPECT_EQ(first.w->result().selected, 3);
    EXPECT_EQ(compared(), inClass("4B"));
    year.clearFilter();
    ASSERT_EQ(year.count(), 6u);
    first.redraw();
    EXPECT_EQ(first.w->result().selected, 3);
    EXPECT_EQ(compared(), inClass("4B"));
    second.redraw();
    EXPECT_EQ(compared(), inClass("4A"));
}

// The printed page of the graph, saved as PDF and read back by pdftotext.
TEST(CompGrphNew1, Comp1PageSavedAsPdf) {
    std::vector<SynPupil> pupils = SynTree::f5();
    for (SynPupil &p : pupils) p.cls = "4B";
    Built b = byClass(pupils);
    SynTree &t = *b.tree;
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    core::SetAnalysisNoteTexts(t.ctx.analysis);
    o.chooseBasisNeed(indexOf(o.basisNeedItems(), "Ignore"));
    const ChartPageRequest request = w.comp1Page(o);
    EXPECT_EQ(request.kind, "Comp1");
    EXPECT_EQ(request.fileName, "TARLO comparison of progress vs expectations");
    const std::string subject = o.subjectItems()[std::size_t(o.subjectIndex())];
    EXPECT_EQ(request.label("lblComp1Title")->text, "Comparison of progress vs expectations for '" + subject + "'");
    EXPECT_TRUE(request.label("lblHighThresholdVal")->enabled);
    EXPECT_EQ(request.label("lblHighThresholdVal")->text, "5");
    EXPECT_FALSE(request.label("lblTotalResultCountComp1")->enabled);
    // The counts beside the chart, F5's hand-worked figures: six pupils, one without a start
    // result, two out of range, three compared.
    const std::pair<const char *, const char *> counts[] = {{"lblTotalCount", "6"},
                                                            {"lblMissingCount", "1"},
                                                            {"lblResultOutOfRangeCount", "2"},
                                                            {"lblComparisonCount", "3"}};
    for (const auto &[label, count] : counts) EXPECT_EQ(request.label(label)->text, count) << label;
    EXPECT_EQ(request.chart.title[0], "Change in TARLO percentile ranking");
    EXPECT_EQ(request.chart.title[1], subject);

    const std::string dir = tarlo::test::testOutputFolder("graphs");
    const std::string pdf = dir + "/comparison-page.pdf";
    std::filesystem::remove(pdf);
    t.ui.answerFile(pdf);
    outputChartPage(chartPageParts(t.ctx), t.ui, request, PageOutput::Save, nullptr);
    const std::string text = tarlo::test::pdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext reads " << pdf;
    EXPECT_NE(text.find("Comparison of progress vs expectations for '" + subject + "'"), std::string::npos) << text;
    EXPECT_NE(text.find("Comparison against expectations ignores category of need"), std::string::npos) << text;
    EXPECT_NE(text.find("High percentile movement threshold"), std::string::npos);
    EXPECT_NE(text.find("Change in TARLO percentile ranking"), std::string::npos);
    EXPECT_NE(text.find("Pupils for whom comparison possible"), std::string::npos);
    tarlo::test::runCommand("pdftoppm -png -r 60 -singlefile '" + pdf + "' '" + dir + "/comparison-page'");

    // The points view has no threshold items.
    o.showPercentiles(false);
    w.showView(o);
    EXPECT_FALSE(w.comp1Page(o).label("lblHighThresholdVal")->enabled);
}

// A bar's spread on an LA tree grouped by school: the texts the spread window is given, the bar's
// rows while it is open, and a pupil edited meanwhile refreshing the graph once.
TEST(CompGrphNew1, SpreadOfABarGroupedBySchool) {
    SynTree t(SynTree::f5(), {}, mkdemo::InstallType::La);
    t.ui.setAutoOk(true);
    t.ctx.installation.LaModule = true;
    t.ctx.installation.SchoolNumber.clear();
    ComparisonTables tables(t.parts());
    CompGrphNew1 w(t.parts(), t.ui);
    analysis::ComparisonOptions o = opened(w);
    const int history = t.ctx.years.HistoryYearCount;
    o.chooseSubject(subjectIndex(o, t, "NUMBER"));
    choosePoint(w, o, true, history - 4, false);
    choosePoint(w, o, false, history, false);
    std::vector<std::string> groups;
    for (const GroupChoice &g : o.groupItems()) groups.push_back(g.caption);
    ASSERT_GE(indexOf(groups, "School"), 0);
    o.chooseGroup(indexOf(groups, "School"));
    redraw(w, o, true);
    ASSERT_EQ(w.bars().size(), 1u);
    const int before = w.changeCount();

    const SpreadParams p = w.spreadParams(o, 0);
    EXPECT_EQ(p.SpreadMode, "Percentiles");
    EXPECT_EQ(p.SpreadGroupCount, w.bars()[0].groupCount);
    ASSERT_EQ(p.title.size(), 7u);
    EXPECT_EQ(p.title[5].rfind("School: 9991234, ", 0), 0u) << p.title[5];
    EXPECT_EQ(p.title[5].find("Unknown school"), std::string::npos) << p.title[5];
    EXPECT_EQ(p.SpreadPopupHeading, p.title[5]);
    EXPECT_EQ(p.SpreadReportTitle, "Comparison of progress vs expectations for '" + o.subjectItems()[std::size_t(o.subjectIndex())] + "'");

    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    std::uint32_t rows = 0;
    bool exclusive = false;
    drawComparison(w, w.ui(), o, w.BarSeriesDblClick(o, 0, [&](const SpreadParams &) {
        rows = data.count();
        exclusive = t.ctx.dmTemporary.taSpreadData.isExclusive();
        return true;
    }));
    EXPECT_EQ(rows, 6u);
    EXPECT_TRUE(exclusive);
    EXPECT_EQ(data.filter(), "");
    EXPECT_FALSE(t.ctx.dmTemporary.taSpreadData.isOpen());
    EXPECT_EQ(w.changeCount(), before + 1);
}

// CompData.dbf held by another window of the same user: the opening says so and leaves every table
// as it was; once it is free the window opens.
TEST(CompGrphNew1, WorkingTableHeldElsewhere) {
    SynTree t(SynTree::f5());
    {
        dbf::Cursor other;
        dbf::CursorOptions exclusive;
        exclusive.mode = dbf::OpenMode::Exclusive;
        other.open(t.compDataPath(), exclusive);
        try {
            ComparisonTables tables(t.parts());
            ADD_FAILURE() << "the tables opened while CompData.dbf was held";
        } catch (const WorkingTableInUse &e) {
            EXPECT_STREQ(e.what(), "Cannot open COMPDATA.DBF in exclusive mode. It is in use by another TARLO window or "
                                   "program on this computer - please close it and try again.");
        }
        EXPECT_FALSE(t.ctx.dmTemporary.taCompData.exclusive());
        EXPECT_FALSE(t.ctx.dmTemporary.taCompData.isOpen());
    }
    ComparisonTables tables(t.parts());
    EXPECT_TRUE(t.ctx.dmTemporary.taCompData.isOpen());
}

// The window at the laptop size the schools use, for a person to look at.
TEST(TfmCompGrphNew1, DrawsOffscreen) {
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"4B", "4B", "5A", "5A", "", "6C"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    Built b = byClass(pupils);
    qt::TfmCompGrphNew1 window(*b.window, *b.options, b.tree->ui, {});
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.lblLowThreshold()->text(), "-5");
    EXPECT_EQ(window.sbChangeThresholds()->text(), "C&hange");
    const QString dir = QDir::current().absoluteFilePath("test-output/graphs");
    QDir().mkpath(dir);
    QImage image(window.size(), QImage::Format_ARGB32);
    window.render(&image);
    EXPECT_TRUE(image.save(dir + "/comparison-of-progress.png"));
}

// A point chosen with the keys: the window has the logic check it, tells the caution on a current
// result, then draws the graph again; an earlier result is drawn without a word.
TEST(TfmCompGrphNew1, CurrentResultChosenWithTheKeysIsCautionedThenDrawn) {
    Built b = byClass(SynTree::f5());
    SynTree &t = *b.tree;
    ASSERT_EQ(t.ctx.years.EffectiveYear, t.ctx.years.SystemYear);
    const int history = t.ctx.years.HistoryYearCount;
    CompGrphNew1 &w = *b.window;
    qt::TfmCompGrphNew1 window(w, *b.options, t.ui, {});
    const analysis::ComparisonOptions &o = window.options();
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(o.endIndex(), history) << "drawn to the current result";
    QComboBox *to = window.cbEndYear();
    to->setFocus();
    const int drawn = w.changeCount();
    const std::size_t before = t.ui.messages().size();

    QTest::keyClick(to, Qt::Key_Up);
    EXPECT_EQ(o.endIndex(), history - 1);
    EXPECT_EQ(t.ui.messages().size(), before) << "an earlier result: no caution";
    EXPECT_EQ(w.changeCount(), drawn + 1);

    QTest::keyClick(to, Qt::Key_Down);
    EXPECT_EQ(o.endIndex(), history);
    ASSERT_EQ(t.ui.messages().size(), before + 1);
    EXPECT_EQ(t.ui.messages().back().kind, ui::MessageKind::Warning);
    EXPECT_EQ(t.ui.messages().back().text.rfind("When using the current result as the end point for a comparison", 0),
              0u)
        << t.ui.messages().back().text;
    EXPECT_EQ(w.changeCount(), drawn + 2);
    EXPECT_TRUE(w.outputsEnabled());
    EXPECT_EQ(to->currentText().toStdString().rfind("Current ", 0), 0u) << to->currentText().toStdString();
}

// Chosen with the keys as a person does: the kind of selection, its class and the grouping go into
// the window's query, the boxes show them, and each run compares that class's pupils.
TEST(TfmCompGrphNew1, KeysChooseWhatTheRunCompares) {
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"4A", "4B", "4B", "4A", "4B", "4B"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    auto inClass = [&](const std::string &cls) {
        return static_cast<int>(std::count(std::begin(classes), std::end(classes), cls));
    };
    Built b = byClass(pupils);
    b.tree->ctx.lookups.SchoolClasses = {"4A", "4B"};
    CompGrphNew1 &w = *b.window;
    qt::TfmCompGrphNew1 window(w, *b.options, b.tree->ui, {});
    // What the window's boxes chose.
    const analysis::ComparisonOptions &o = window.options();
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    auto *filter = window.findChild<QComboBox *>("cbFilterDescription");
    auto *condition = window.findChild<QComboBox *>("cbCondition1");
    auto *group = window.findChild<QComboBox *>("cbGroupCondition");
    ASSERT_TRUE(filter && condition && group);

    filter->setFocus();
    const int classEquals = indexOf(o.filterItems(), "Class equals");
    ASSERT_GT(classEquals, 0);
    for (int i = 0; i < classEquals; ++i) QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(o.filterKind(), analysis::CohortFilter::Class);
    EXPECT_EQ(o.selection().from, "4A");
    EXPECT_EQ(condition->currentText(), "4A");
    EXPECT_EQ(w.result().selected, inClass("4A"));

    condition->setFocus();
    QTest::keyClick(condition, Qt::Key_Down);
    EXPECT_EQ(o.selection().from, "4B");
    EXPECT_EQ(condition->currentText(), "4B");
    EXPECT_EQ(w.result().selected, inClass("4B"));
    EXPECT_EQ(w.FilterCaption, "Class equals 4B");

    // A class is not offered as a grouping within a class; the next grouping down is chosen.
    group->setFocus();
    ASSERT_EQ(o.groupIndex(), 0);
    QTest::keyClick(group, Qt::Key_Down);
    ASSERT_GT(o.groupItems().size(), 1u);
    EXPECT_EQ(group->currentText().toStdString(), o.groupItems()[1].caption);
    EXPECT_EQ(o.query().request.groupField, o.groupItems()[1].field);
    EXPECT_TRUE(o.query().request.grouped);
    EXPECT_EQ(w.result().selected, inClass("4B"));
    QTest::keyClick(group, Qt::Key_Up);
    EXPECT_EQ(o.query().request.groupField, "");
    EXPECT_FALSE(o.query().request.grouped);
}

// At the laptop size, with the keyboard alone: each caption's access key reaches its box, no two
// of the window's keys are the same letter, Tab goes down the options line by line, and a grouping
// chosen after Alt+G with the arrow key is the one the run draws.
TEST(TfmCompGrphNew1, AccessKeysReachEveryBox) {
    Built b = byClass(SynTree::f5());
    CompGrphNew1 &w = *b.window;
    qt::TfmCompGrphNew1 window(w, *b.options, b.tree->ui, {});
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    window.activateWindow();
    QApplication::processEvents();

    struct Key {
        Qt::Key key;
        const char *box;
        const char *caption;
    };
    const Key keys[] = {{Qt::Key_P, "cbFilterDescription", "Select &pupils"},
                        {Qt::Key_G, "cbGroupCondition", "&Group pupils by"},
                        {Qt::Key_N, "cbBasisNeed", "Basis &need"},
                        {Qt::Key_U, "cbSubject", "S&ubject"},
                        {Qt::Key_F, "cbStartYear", "Analyse progress &from"},
                        {Qt::Key_O, "cbEndYear", "t&o"}};
    for (const Key &k : keys) {
        SCOPED_TRACE(k.box);
        QWidget *target = window.findChild<QWidget *>(k.box);
        ASSERT_NE(target, nullptr);
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        const auto caption = std::find_if(labels.begin(), labels.end(), [target](QLabel *l) { return l->buddy() == target; });
        ASSERT_NE(caption, labels.end());
        EXPECT_EQ((*caption)->text().toStdString(), k.caption);
        EXPECT_TRUE((*caption)->isVisible());
        // From another box, so that the key has somewhere to go.
        window.findChild<QWidget *>(k.box == std::string("cbEndYear") ? "cbStartYear" : "cbEndYear")->setFocus();
        QTest::keyClick(&window, k.key, Qt::AltModifier);
        QApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), target) << QApplication::focusWidget()->objectName().toStdString();
    }

    // Every access key of the window is its own: the captions' and the buttons' letters.
    std::map<QChar, std::vector<std::string>> letters;
    auto keyOf = [&letters](const QString &text, const std::string &where) {
        const int amp = text.indexOf('&');
        if (amp >= 0 && amp + 1 < text.size()) letters[text.at(amp + 1).toLower()].push_back(where);
    };
    for (QLabel *l : window.findChildren<QLabel *>()) keyOf(l->text(), l->text().toStdString());
    for (QPushButton *b : window.findChildren<QPushButton *>()) keyOf(b->text(), b->text().toStdString());
    for (const auto &[letter, users] : letters) EXPECT_EQ(users.size(), 1u) << "Alt+" << QString(letter).toStdString();
    EXPECT_EQ(letters.size(), 7u) << "p, g, n, u, f, o and the thresholds' h";

    // Tab from the selection down the shown lines: the hidden value boxes are passed over.
    const std::vector<std::string> order{"cbFilterDescription", "cbGroupCondition", "cbBasisNeed", "cbSubject",
                                         "cbStartYear", "cbEndYear", "sbChangeThresholds"};
    window.findChild<QWidget *>(order[0].c_str())->setFocus();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), order[i]) << "after " << order[i - 1];
    }

    // Alt+G, then the arrow key: the grouping below "Class" is drawn.
    const analysis::ComparisonOptions &o = window.options();
    const int before = w.changeCount();
    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    const int chosen = indexOf(texts(o.groupItems()), "Class") + 1;
    EXPECT_EQ(o.groupIndex(), chosen);
    EXPECT_EQ(o.query().request.groupField, o.groupItems().at(static_cast<std::size_t>(chosen)).field);
    EXPECT_EQ(w.changeCount(), before + 1);
    EXPECT_EQ(w.chart().axis(AxisSide::Bottom).title, o.groupItems().at(static_cast<std::size_t>(chosen)).caption);

    // A range of key stages: its two value boxes on the line under the selection, "to" between them.
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(o.filterKind(), analysis::CohortFilter::KeyStageRange);
    QComboBox *from = window.cbCondition1(), *to = window.cbCondition2();
    ASSERT_TRUE(from->isVisible() && to->isVisible());
    EXPECT_EQ(from->currentText().toStdString(), o.selection().from);
    EXPECT_EQ(to->currentText().toStdString(), o.selection().to);
    EXPECT_LT(from->geometry().right(), to->geometry().left());
    EXPECT_GT(from->geometry().top(), window.cbFilterDescription()->geometry().bottom());
    EXPECT_LT(from->geometry().bottom(), window.cbGroupCondition()->geometry().top());
    tarlo::test::saveShot(window, "graphs", "comparison-key-stage-range-1366");
}

// The browser's pupils chosen with the keys: "Custom filter..." with the arrow key, the Select
// pupils button with the space bar. The ticked pupils are drawn; none ticked goes back to all
// pupils and draws them at once (the graph of the pupils ticked before stayed up under "All
// pupils").
TEST(TfmCompGrphNew1, BrowserPupilsAndNoneTicked) {
    Built b = byClass(SynTree::f5());
    CompGrphNew1 &w = *b.window;
    SynTree &t = *b.tree;
    std::optional<dbf::RecordSet> ticks;
    qt::ComparisonWindowServices services;
    services.selectPupils = [&t, &ticks] { t.ctx.pupilSelection.CustomSelection = ticks; };
    qt::TfmCompGrphNew1 window(w, *b.options, t.ui, std::move(services));
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    window.activateWindow();
    QApplication::processEvents();
    const analysis::ComparisonOptions &o = window.options();
    const int everyone = static_cast<int>(SynTree::f5().size());

    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(o.filterKind(), analysis::CohortFilter::Custom);
    QPushButton *select = window.findChild<QPushButton *>("sbSelect");
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(select->isVisible());
    EXPECT_FALSE(window.cbGroupCondition()->isEnabled()) << "the browser's pupils are one bar";

    struct Case {
        const char *name;
        std::optional<dbf::RecordSet> ticked;
        analysis::CohortFilter kind;
        int drawn;
        const char *caption;
    } cases[] = {
        {"two ticked", dbf::RecordSet({2, 5}), analysis::CohortFilter::Custom, 2, "Custom filter..."},
        {"none ticked", dbf::RecordSet(), analysis::CohortFilter::All, everyone, "All pupils"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (o.filterKind() != analysis::CohortFilter::Custom) {
            window.cbFilterDescription()->setFocus();
            QTest::keyClick(window.cbFilterDescription(), Qt::Key_Down);
        }
        ticks = c.ticked;
        select->setFocus();
        QTest::keyClick(select, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_EQ(o.filterKind(), c.kind);
        EXPECT_EQ(window.cbFilterDescription()->currentText().toStdString(), c.caption);
        EXPECT_EQ(w.result().selected, c.drawn);
        EXPECT_EQ(w.queryRecCountText(), std::to_string(c.drawn));
        EXPECT_TRUE(w.outputsEnabled());
        EXPECT_EQ(w.chart().title.at(3), c.caption) << "the title names the pupils drawn";
    }
}

// The "to" box lists only the years after the "from" year: going down it with the arrow keys, as
// a person looks through it, never says mid-choice that the start is after the end.
TEST(TfmCompGrphNew1, ToBoxListsOnlyYearsAfterTheFromYear) {
    Built b = byClass(SynTree::f5());
    CompGrphNew1 &w = *b.window;
    const std::vector<std::string> all = texts(b.options->yearItems());
    ASSERT_GE(all.size(), 4u);
    const auto refusals = [&] {
        int n = 0;
        for (const auto &m : b.tree->ui.messages())
            n += m.text.rfind("Start year for progress comparison", 0) == 0 ||
                 m.text.rfind("Start and end year for progress comparison", 0) == 0;
        return n;
    };
    for (int start = 0; start + 1 < static_cast<int>(all.size()); ++start) {
        SCOPED_TRACE(all[static_cast<std::size_t>(start)]);
        // A window whose "to" point is not chosen yet.
        analysis::ComparisonOptions noEnd = *b.options;
        noEnd.choosePoint(false, -1);
        qt::TfmCompGrphNew1 window(w, noEnd, b.tree->ui, {});
        window.show();
        QApplication::processEvents();
        const analysis::ComparisonOptions &o = window.options();
        auto *from = window.findChild<QComboBox *>("cbStartYear");
        auto *to = window.findChild<QComboBox *>("cbEndYear");
        ASSERT_TRUE(from && to);
        from->setFocus();
        from->setCurrentIndex(start);  // as chosen from its list
        std::vector<std::string> listed;
        for (int i = 0; i < to->count(); ++i) listed.push_back(to->itemText(i).toStdString());
        EXPECT_EQ(listed, std::vector<std::string>(all.begin() + start + 1, all.end()));
        const int before = refusals();
        to->setFocus();
        for (int i = 0; i < to->count(); ++i) {
            QTest::keyClick(to, Qt::Key_Down);
            EXPECT_GT(o.endIndex(), start) << "the row chosen is the item after the start it names";
            EXPECT_EQ(all.at(static_cast<std::size_t>(o.endIndex())), to->currentText().toStdString());
        }
        EXPECT_EQ(refusals(), before);
    }
}

// What a person reads on the chart: its texts, the lines of the title that carry text, and the
// boxes of the marks, in scene coordinates.
struct ChartTexts {
    std::vector<std::string> texts;
    std::vector<QRectF> titleLines, marks;
};

ChartTexts chartTexts(QGraphicsScene &scene) {
    ChartTexts out;
    for (QGraphicsItem *item : scene.items()) {
        if (!item->isVisible()) continue;
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item)) {
            QString plain = t->toPlainText();
            plain.replace(QChar(0x2028), ' ').replace('\n', ' ');
            out.texts.push_back(plain.simplified().toStdString());
            const QTextDocument *doc = t->document();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                const QTextLayout *layout = b.layout();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    if (b.text().mid(line.textStart(), line.textLength()).trimmed().isEmpty()) continue;
                    // As wide as its text: a mark beside a short line is clear of it.
                    const QRectF r(line.x(), line.y(), line.naturalTextWidth(), line.height());
                    out.titleLines.push_back(t->mapRectToScene(r.translated(layout->position())));
                }
            }
        } else if (auto *m = dynamic_cast<QGraphicsSimpleTextItem *>(item)) {
            out.texts.push_back(m->text().toStdString());
            if (dynamic_cast<QGraphicsRectItem *>(m->parentItem())) out.marks.push_back(m->sceneBoundingRect());
        }
    }
    return out;
}

// A title too long for the chart and no blank lines under it: at every size, on screen and on the
// page, the title reads whole and the count over the bar stays clear of its lines.
TEST(ChartScene, LongTitleWrapsAndMarksKeepClearOfIt) {
    analysis::CompResultsRow bar;
    bar.groupCount = 23;
    bar.belowPct = 5;
    bar.meetsPct = 8;
    bar.abovePct = 10;
    bar.belowPctMark = 10;
    bar.meetsPctMark = 40;
    bar.abovePctMark = 80;
    ComparisonChartTexts texts;
    const std::string first = "Comparison of progress vs expectations, Summer 2007 (Result) to Current 2011 (Result)";
    texts.title = {first, "Subject: Language and Literacy", "Basis need for comparison against expectations: Default",
                   "All pupils"};
    texts.bottomTitle = "All pupils";
    texts.bottomLabels = false;
    ChartSpec spec = comparisonChart({bar}, texts, true);
    spec.subtitle.clear();
    for (const QSizeF size : {QSizeF(640, 480), QSizeF(700, 500), QSizeF(936, 700)}) {
        SCOPED_TRACE(size.width());
        qt::ChartScene scene(spec, size);
        const ChartTexts t = chartTexts(scene.scene());
        std::string joined;
        for (const std::string &s : t.texts) joined += s + "|";
        EXPECT_NE(joined.find(first), std::string::npos) << joined;
        EXPECT_EQ(joined.find("..."), std::string::npos) << joined;
        ASSERT_FALSE(t.marks.empty());
        for (const QRectF &m : t.marks)
            for (const QRectF &line : t.titleLines)
                EXPECT_FALSE(m.intersects(line)) << "a mark over the title: " << m.top() << "-" << m.bottom() << " "
                                                 << m.left() << " over " << line.top() << "-" << line.bottom() << " "
                                                 << line.left() << "-" << line.right();
    }
}

// Ungrouped, at the laptop size: the title whole, the bar under "All pupils", every count mark
// clear of the title's text, and the count boxes as wide after a drill-down as before it.
TEST(TfmCompGrphNew1, TitleLabelAndMarksReadWhole) {
    Built b = byClass(SynTree::f5());
    CompGrphNew1 &w = *b.window;
    analysis::ComparisonOptions &o = *b.options;
    o.chooseGroup(0);
    redraw(w, o, true);
    ASSERT_EQ(w.bars().size(), 1u);
    EXPECT_TRUE(w.chart().axis(AxisSide::Bottom).labelsVisible);
    EXPECT_EQ(w.chart().axis(AxisSide::Bottom).fixedLabels.at(0).text, "");
    EXPECT_EQ(w.chart().axis(AxisSide::Bottom).title, "All pupils");
    // The pupil list behind a mark, which the double-click below opens, changes nothing here.
    qt::ComparisonWindowServices services;
    services.showPupilList = [](const MarkDrillDown &) { return false; };
    qt::TfmCompGrphNew1 window(w, o, b.tree->ui, std::move(services));
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    tarlo::test::saveShot(window, "graphs", "comparison-ungrouped-1366");

    const ChartTexts t = chartTexts(*window.chart()->scene());
    const std::string title = w.chart().title.at(0);
    ASSERT_NE(title.find(" to "), std::string::npos);
    EXPECT_NE(std::find_if(t.texts.begin(), t.texts.end(),
                           [&](const std::string &s) { return s.find(title) != std::string::npos; }),
              t.texts.end())
        << "the title is cut";
    EXPECT_NE(std::find(t.texts.begin(), t.texts.end(), "All pupils"), t.texts.end());
    for (const std::string &s : t.texts) {
        EXPECT_EQ(s.find("..."), std::string::npos) << s;
        EXPECT_EQ(s.find("\u2026"), std::string::npos) << s;
    }
    ASSERT_FALSE(t.marks.empty());
    for (const QRectF &m : t.marks)
        for (const QRectF &line : t.titleLines) EXPECT_FALSE(m.intersects(line)) << "a mark over the title";

    std::vector<int> widths;
    for (auto *mark : window.findChildren<components::TvtkTeeChartMark *>()) widths.push_back(mark->width());
    ASSERT_EQ(widths.size(), 4u);
    window.chartMarkDblClick(SeriesAbovePctlMarks, 0);
    QApplication::processEvents();
    std::vector<int> after;
    for (auto *mark : window.findChildren<components::TvtkTeeChartMark *>()) after.push_back(mark->width());
    EXPECT_EQ(after, widths) << "the count boxes keep their width";
}

}  // namespace
}  // namespace tarlo::graphs::test
