// The key stage transition window on SYN: the periods each NC year is offered, the refusals of
// the option chain, the pupil filter and its groupings, the basis need, the custom selection, the
// four charts from a real build, the quartile coverage texts, and the window drawn offscreen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "analysis/AnalysisContext.h"
#include "analysis/CohortAnalysis.h"
#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/ProgressionGuidance.h"
#include "graphs/qt/ChartView.h"
#include "graphs/page/ChartPageOutput.h"
#include "graphs/page/GuidanceReportRun.h"
#include "analysis/CompDataNames.h"
#include "reports/defs/TfmMovementReport.h"
#include "reports/defs/TfmProgressionGuidanceReport.h"
#include "core/analysis/AnalysisServices.h"
#include "import/common/WorkbookReader.h"
#include "graphs/qt/TfmProgressionGuidance.h"
#include "tests/graphs/GuidanceChooser.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/WheelEvents.h"
#include "tests/support/Command.h"
#include "reports/defs/MovementTable.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/CsvExporter.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/XlsxExporter.h"
#include "tests/reports/TablePdf.h"
#include "TarloTestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QAction>
#include "tests/analysis/SynTree.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

// Returns the position of the first item equal to the wanted text, or -1 when none is. The result
// is an int because the tests hand it straight on as a box index, where -1 already stands for
// nothing chosen, and compare it with fixed positions such as 1 for "Custom filter...".
int indexOf(const std::vector<std::string> &items, const std::string &wanted) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == wanted) return static_cast<int>(i);
    return -1;
}

// Keeps the order and the number of the groups, so a position found in the captions with indexOf
// is also the position pick.group takes for that grouping.
std::vector<std::string> captions(const std::vector<GroupChoice> &items) {
    std::vector<std::string> out;
    for (const GroupChoice &g : items) out.push_back(g.caption);
    return out;
}

// The options list subjects by display name while the tests think in codes, so each name is turned
// back into its code through the tree's lookup table and compared. The position returned is the
// one chooseSubject and pick.subject take; -1 means the list offers no subject with that code.
int subjectIndex(const analysis::GuidanceOptions &o, SynTree &t, const std::string &code) {
    const std::vector<std::string> names = o.subjectItems();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (core::SubjectNameToCode(t.ctx.lookups.Subjects, names[i]) == code) return static_cast<int>(i);
    return -1;
}

// Expected NC year names are taken from the tree's own lookup table rather than spelled out, so
// the tests depend on the year group number and not on how the tree writes a year.
std::string nc(SynTree &t, int yearGroup) { return core::YearGroupToNcYear(t.ctx.lookups.NcYears, std::to_string(yearGroup)); }

// ---- periods (no tree)

core::YearGlobals year2013() {
    // Only the effective year is set; the other fields keep their defaults. 2013 stands for the
    // academic year 2012/2013, so "Summer 2013" is the summer that ends the current year and
    // "Summer 2014" is a year ahead.
    core::YearGlobals y;
    y.EffectiveYear = 2013;
    return y;
}

// Exercises the two free functions behind the NC year and period boxes on a hand-made year table:
// first the texts and offsets of each period, then how the target settings and the school's own
// years narrow what is offered.
TEST(ProgressionGuidancePeriods, EachNcYearOfKeyStage1ToKeyStage2) {
    const GuidanceTransition &ks12 = guidanceTransitions()[0];
    core::NcYearTable table;
    // Names run from "Y01" to "Y14", with a zero put before the single digits, so that they match
    // the names the expectations below use. The table stops at 14, which is also the last
    // candidate the final assertion expects.
    for (int y = 1; y <= 14; ++y) table.push_back({"Y" + std::string(y < 10 ? "0" : "") + std::to_string(y), y, ""});
    // Candidates are the years the transition can be shown for, and available are those of them
    // the school has pupils in. Here the school has all three, so the two lists must be equal; the
    // assertions at the end of the test drive them apart.
    const GuidanceNcYears years = guidanceNcYears(ks12, 5, true, {"Y05", "Y06", "Y07"}, table);
    EXPECT_EQ(years.candidates, (std::vector<std::string>{"Y05", "Y06", "Y07"}));
    EXPECT_EQ(years.available, years.candidates);

    // Offsets count from 2013, but not evenly across zero. Below zero the summer is 2013 plus the
    // offset, so -3 is Summer 2010 and -1 is Summer 2012. Zero is the current result. Above zero
    // the targets start with this year's summer, so 1 is Summer 2013 and 2 is Summer 2014.
    struct Case {
        int a;
        std::vector<std::string> texts;
        std::vector<std::pair<int, int>> offsets;
    } cases[] = {
        {0, {"Summer 2010 (Result) to Summer 2014 (Target)"}, {{-3, 2}}},
        {1,
         {"Summer 2009 (Result) to current result for 2012/2013", "Summer 2009 (Result) to Summer 2013 (Target)"},
         {{-4, 0}, {-4, 1}}},
        {2, {"Summer 2008 (Result) to Summer 2012 (Result)"}, {{-5, -1}}},
    };
    // The number passed is the candidate's place in the list above: 0 is Y05, which reaches the
    // end of the key stage next summer; 1 is Y06, which is there now; 2 is Y07, which got there
    // last summer. That is why the end moves from 2014 to 2013 to 2012.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        const std::vector<GuidancePeriod> periods = guidancePeriods(c.a, ks12, year2013(), true);
        // This has to stop the test on failure, since the loop below reads the expected texts and
        // offsets by the index of the returned period and would run past their end if more periods
        // came back.
        ASSERT_EQ(periods.size(), c.texts.size());
        for (std::size_t i = 0; i < periods.size(); ++i) {
            EXPECT_EQ(periods[i].text, c.texts[i]);
            EXPECT_EQ(periods[i].startOffset, c.offsets[i].first);
            EXPECT_EQ(periods[i].endOffset, c.offsets[i].second);
        }
    }
    // The report's start and end texts come from the item, not from character positions.
    const auto current = guidancePeriods(1, ks12, year2013(), true);
    EXPECT_EQ(current[0].startText, "Summer 2009");
    EXPECT_EQ(current[0].endText, "current result for 2012/2013");
    EXPECT_FALSE(current[0].endIsTarget);
    EXPECT_EQ(current[1].endText, "Summer 2013");
    EXPECT_TRUE(current[1].endIsTarget);
    // Without current-year targets the pupils in the end year group have one period.
    EXPECT_EQ(guidancePeriods(1, ks12, year2013(), false).size(), 1u);

    // Without year-ahead targets the year group reaching the end next summer is not offered; nor
    // is an NC year no pupil has now, nor a year group above 14.
    EXPECT_EQ(guidanceNcYears(ks12, 5, false, {"Y05", "Y06", "Y07"}, table).available,
              (std::vector<std::string>{"Y06", "Y07"}));
    // With pupils in Y06 alone, Y05 and Y07 remain candidates but are no longer available, so one
    // year is left to choose from.
    EXPECT_EQ(guidanceNcYears(ks12, 5, true, {"Y06"}, table).available, (std::vector<std::string>{"Y06"}));
    EXPECT_EQ(guidanceNcYears(guidanceTransitions()[3], 16, true, {"Y14"}, table).candidates.back(), "Y14");
}

// ---- the window on SYN

struct Guidance {
    // Leaves the tree null. Whoever uses this form, as f5Window does to pass its own extras, has
    // to fill the tree and its settings before calling open, which dereferences it straight away.
    Guidance() = default;
    // Messages are acknowledged without a user but still recorded, which is what messageCount and
    // lastMessage read. The two target settings are a starting point: a test may change them
    // between construction and open, because the window reads its settings while opening.
    explicit Guidance(std::vector<SynPupil> pupils, mkdemo::InstallType type = mkdemo::InstallType::School)
        : tree(std::make_unique<SynTree>(std::move(pupils), analysis::test::SynExtras{}, type)) {
        tree->ui.setAutoOk(true);
        tree->ctx.targets.CurrentTargetsOn = false;
        tree->ctx.targets.YearAheadTargetsOn = true;
    }
    // Builds a fresh window over the same tree, whose settings and recorded messages carry on.
    // References taken earlier to the window or to the chooser dangle after a second call, so a
    // test that opens twice has to fetch them again.
    ProgressionGuidance &open() {
        // Again: the window before closes first, as the program's run closes it.
        choose.reset();
        // The chooser refers to the window, so it goes first. The window is then closed through
        // FormClose before it is destroyed, and the comparison tables are dropped last, once no
        // window is left that could be using them.
        if (window) window->FormClose();
        window.reset();
        tables.reset();
        // The tables are made before the window and kept beside it, so they are there from
        // FormCreate onwards until the window has gone.
        tables = std::make_unique<ComparisonTables>(tree->parts());
        window = std::make_unique<ProgressionGuidance>(tree->parts(), tree->ui);
        window->FormCreate();
        choose = std::make_unique<GuidanceChooser>(*window, tree->ui);
        return *window;
    }
    // Counts from the creation of the tree, not from the last open. A test that opens the window
    // twice therefore sees the messages of both, as the history test does when it expects 2 after
    // its second attempt.
    std::size_t messageCount() const { return tree->ui.messages().size(); }
    // Gives an empty text when nothing was said, so that a missing message shows up as a failed
    // comparison instead of a read from an empty list.
    std::string lastMessage() const { return tree->ui.messages().empty() ? "" : tree->ui.messages().back().text; }

    // Members are destroyed in reverse order, so the declaration order matters: the chooser goes
    // before the window it refers to, the window before the tables, and the tree that all of them
    // work on goes last.
    std::unique_ptr<SynTree> tree;
    std::unique_ptr<ComparisonTables> tables;
    std::unique_ptr<ProgressionGuidance> window;
    // What the window's boxes do with a choice.
    std::unique_ptr<GuidanceChooser> choose;
};

// F5 (year group 6) plus pupils in year groups 5 and 7.
std::vector<SynPupil> f5AndNeighbours() {
    // The six F5 pupils keep places 0 to 5, then "Year5" follows at 6 and "Year7" at 7. Tests rely
    // on these places when they set a class or a need by index, so new pupils belong at the end.
    std::vector<SynPupil> pupils = SynTree::f5();
    for (int yg : {5, 7}) {
        SynPupil p;
        p.surname = "Year" + std::to_string(yg);
        p.forename = "Ned";
        p.yearGroup = yg;
        pupils.push_back(p);
    }
    return pupils;
}

// Follows the first boxes of the chain: the NC year box is disabled until a transition is chosen,
// several available years leave it open, and a year with two periods leaves the period open too.
// The school's years and the target setting are put in place before the window opens.
TEST(ProgressionGuidance, NcYearsAndPeriodsOfTheTree) {
    Guidance g(f5AndNeighbours());
    SynTree &t = *g.tree;
    t.ctx.lookups.SchoolNcYears = {nc(t, 5), nc(t, 6), nc(t, 7)};
    // Current-year targets give the year 6 pupils their second period. With the fixture's default
    // of off they would have the current result as their one period and it would be taken at once,
    // leaving nothing to test here.
    t.ctx.targets.CurrentTargetsOn = true;
    ProgressionGuidance &w = g.open();
    GuidanceChooser &pick = *g.choose;
    EXPECT_EQ(w.windowCaption(), "Key Stage transitions using Progression Materials");
    EXPECT_FALSE(pick.options.ncYearEnabled());
    pick.keyStage(0);
    EXPECT_EQ(w.StartKeyStage, "KS1");
    EXPECT_EQ(w.EndKeyStage, "KS2");
    EXPECT_EQ(pick.options.ncYearItems(), (std::vector<std::string>{nc(t, 5), nc(t, 6), nc(t, 7)}));
    EXPECT_EQ(pick.options.ncYearIndex(), -1) << "several NC years: none chosen";
    const int y = t.ctx.years.EffectiveYear;
    pick.ncYear(1);
    ASSERT_EQ(pick.options.periods().size(), 2u);
    EXPECT_EQ(pick.options.periods()[0].text, "Summer " + std::to_string(y - 4) + " (Result) to current result for " +
                                           t.ctx.years.academicYearText());
    EXPECT_EQ(pick.options.periodIndex(), -1) << "two periods: the charts wait for the user";
    // The pupils are counted as soon as the NC year is known, before a period or subject is
    // chosen. Six is the F5 cohort without the two neighbours from year groups 5 and 7.
    EXPECT_EQ(w.selectedPupilCountText(), "6");
    pick.period(1);
    EXPECT_EQ(w.comparisonPoints().start.offset, -4);
    EXPECT_EQ(w.comparisonPoints().end.offset, 1);
    EXPECT_EQ(pick.options.ncYearText(), nc(t, 6));
    // Choosing the transition again keeps the NC year chosen before.
    pick.keyStage(-1);
    EXPECT_FALSE(pick.options.ncYearEnabled());
    pick.keyStage(0);
    EXPECT_EQ(pick.options.ncYearIndex(), 1);
    EXPECT_TRUE(g.tree->ui.messages().empty()) << g.lastMessage();
}

// Two refusals of the same transition. First the history is too short and year-ahead targets are
// off, so no year can be a candidate; then the targets make the history sufficient, but the school
// has no pupils in the years concerned.
TEST(ProgressionGuidance, TooLittleHistoryForTheTransition) {
    Guidance g(SynTree::f5());
    SynTree &t = *g.tree;
    t.ctx.years.HistoryYearCount = 4;
    t.ctx.targets.YearAheadTargetsOn = false;
    t.ctx.settings.LowHistoryYear = "2007";
    g.open();
    g.choose->keyStage(3);
    ASSERT_EQ(g.messageCount(), 1u);
    const std::string text = g.lastMessage();
    // Searching backwards from position 0 can match at position 0 only, so a result of 0 means the
    // message starts with this text. The same form is used for the second message below.
    EXPECT_EQ(text.rfind("Insufficient data years visible in TARLO to display progress for Key Stage 2 to Key Stage 4", 0),
              0u);
    EXPECT_NE(text.find("show historic data from Summer 2007 onwards only, and the display of targets for Summer " +
                        t.ctx.years.yearText(1) + " is currently disabled"),
              std::string::npos);
    // Compares the tail of the message. The advice about enabling targets has to come last, and it
    // names next year's summer through yearText(1), the same year the earlier part says is
    // disabled.
    const std::string end = ", or to enable targets for Summer " + t.ctx.years.yearText(1) + ".";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_FALSE(g.choose->options.ncYearEnabled());
    // Year-ahead targets make four years enough (the settings are read as the window opens).
    t.ctx.targets.YearAheadTargetsOn = true;
    // Year 6 has not yet passed the end of Key Stage 2, so it is no candidate for a transition
    // that starts there. The school therefore has nobody to show although the history is now long
    // enough.
    t.ctx.lookups.SchoolNcYears = {nc(t, 6)};
    g.open();
    g.choose->keyStage(3);
    // The count is 2 because the message list belongs to the tree and survived the second open:
    // one refusal for the history and one for the missing pupils.
    EXPECT_EQ(g.messageCount(), 2u) << "no NC year of the school is a candidate";
    EXPECT_EQ(g.lastMessage().rfind("No pupils for whom progress from Key Stage 2 to Key Stage 4 can be displayed\r\r"
                                    "There are no pupils in any of the current National Curriculm year groups",
                                    0),
              0u);
    // Year-ahead targets are already on by now, so the message must not go on to advise enabling
    // them.
    EXPECT_EQ(g.lastMessage().find("targets for Summer"), std::string::npos);
}

// When each step of the chain has a single possibility the user is not asked: the NC year is
// filled in and made read-only, the one period is taken, and with a subject already set the charts
// follow from the choice of the transition alone.
TEST(ProgressionGuidance, OneCandidateIsChosenAtOnce) {
    std::vector<SynPupil> pupils = SynTree::f5();
    for (SynPupil &p : pupils) p.yearGroup = 10;
    Guidance g(pupils);
    SynTree &t = *g.tree;
    // One year of history leaves just the year group that started a year ago and ends next summer,
    // which is year 10 here. Year 6, also in the school's list, is no candidate for this
    // transition and must not appear in the box.
    t.ctx.years.HistoryYearCount = 1;
    t.ctx.lookups.SchoolNcYears = {nc(t, 10), nc(t, 6)};
    ProgressionGuidance &w = g.open();
    GuidanceChooser &pick = *g.choose;
    // The subject is chosen before the transition on purpose. The transition is then the last
    // choice outstanding, so the single refresh counted at the end shows that the filled-in year
    // and period were enough to set off the drawing.
    pick.subject(subjectIndex(pick.options, t, "NUMBER"));
    pick.keyStage(2);
    EXPECT_EQ(pick.options.ncYearItems(), std::vector<std::string>{nc(t, 10)});
    EXPECT_TRUE(pick.options.ncYearReadOnly());
    EXPECT_EQ(pick.options.ncYearIndex(), 0);
    ASSERT_EQ(pick.options.periods().size(), 1u);
    EXPECT_EQ(pick.options.periodIndex(), 0);
    // The span runs from last summer's result to next summer's target, two years apart in summers
    // though the pupils are between them now. yearText(1) is the year after the effective one.
    EXPECT_EQ(pick.options.periods()[0].text, "Summer " + std::to_string(t.ctx.years.EffectiveYear - 1) +
                                           " (Result) to Summer " + t.ctx.years.yearText(1) + " (Target)");
    EXPECT_EQ(w.refreshCount(), 1) << "the charts are drawn as soon as everything is chosen";
    EXPECT_TRUE(w.outputsEnabled());
}

// The window runs the analysis with the options it holds; the logic only describes the query and
// the result it is handed.
TEST(ProgressionGuidance, DescribesTheResultItIsHandedAndRunsNoAnalysisItself) {
    // Separates asking for an analysis from describing one. update only reports whether a run is
    // needed and clears what was shown; describe takes a query with its result and draws. The test
    // stands between the two and supplies a result of its own.
    Guidance g(f5AndNeighbours());
    SynTree &t = *g.tree;
    t.ctx.lookups.SchoolNcYears = {nc(t, 6)};
    ProgressionGuidance &w = g.open();
    GuidanceChooser &pick = *g.choose;
    const analysis::GuidanceStep redraw{{}, false, true};
    EXPECT_FALSE(w.update(pick.options, redraw)) << "nothing chosen yet: no run asked for";
    pick.keyStage(0);
    // The period is chosen by hand only if it was not taken at once, so the test does not depend
    // on how many periods the target settings happen to give year 6.
    if (pick.options.periodIndex() < 0) pick.period(0);
    const int number = subjectIndex(pick.options, t, "NUMBER");
    ASSERT_GE(number, 0);
    pick.subject(number);
    ASSERT_TRUE(w.outputsEnabled());
    const int drawn = w.refreshCount();
    // Makes sure that there is something on show first. Without pupils in the result, the later
    // checks that the bars are cleared and come back would hold trivially.
    ASSERT_GT(w.result().results.counters.CountProgress, 0);

    // Handed over alone, the options clear the charts and ask for a run; nothing is drawn until
    // a result comes back.
    EXPECT_TRUE(w.update(pick.options, redraw));
    // A stale chart must not be printed or exported while a new result is awaited, so the outputs
    // go off and the bars go away together, yet the refresh count stands still because nothing was
    // drawn.
    EXPECT_FALSE(w.outputsEnabled());
    EXPECT_TRUE(w.bars().empty());
    EXPECT_EQ(w.refreshCount(), drawn);

    // Another subject's query, run here: its result is what gets described.
    analysis::GuidanceOptions reading = pick.options;
    const int readingItem = subjectIndex(reading, t, "READING");
    ASSERT_GE(readingItem, 0);
    reading.chooseSubject(readingItem);
    ASSERT_NE(reading.query().request.subject, pick.options.query().request.subject);
    // Run by the test directly over the same tree, outside the window. The window can know these
    // figures only through the result passed to describe, so matching counters and bars show that
    // it uses what it is given.
    const analysis::CohortResult own = analysis::runCohortAnalysis(t.parts(), t.ui, reading.query());
    w.describe(reading.query(), own);
    EXPECT_TRUE(w.outputsEnabled());
    EXPECT_EQ(w.refreshCount(), drawn + 1);
    EXPECT_EQ(w.query().request.subject, reading.query().request.subject);
    EXPECT_EQ(w.result().results.counters.CountProgress, own.results.counters.CountProgress);
    EXPECT_EQ(w.bars().size(), own.results.bars.size());
}

// Two ways to end with nobody. Pupils exist in the NC year but none is selected for assessment,
// which closes the boxes that follow; or a filter leaves the cohort empty, which keeps the choice
// and puts the focus on the value to change.
TEST(ProgressionGuidance, NoSelectedPupilAndEmptyCohort) {
    std::vector<SynPupil> pupils = f5AndNeighbours();
    // Place 6 is the year-5 neighbour. Giving him SLD keeps that need out of year 6, and PMLD, the
    // first code listed below, belongs to nobody.
    pupils[6].learnDiff = "SLD";
    Guidance g(pupils);
    SynTree &t = *g.tree;
    t.ctx.lookups.SchoolNcYears = {nc(t, 5), nc(t, 6), nc(t, 7)};
    t.ctx.lookups.LearningDifficultyCodes = {"PMLD", "SLD"};
    ProgressionGuidance &w = g.open();
    GuidanceChooser &pick = *g.choose;
    // The year-5 pupil is not selected for assessment.
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    // The test stops if the pupil is not found, because the edit that follows works on the record
    // the cursor is on and would otherwise deselect somebody else.
    ASSERT_TRUE(m.locate("SURNAME", dbf::Value::text("Year5")));
    m.edit();
    m.setField("SELECTED", dbf::Value::logical(false));
    m.post();

    pick.keyStage(0);
    pick.ncYear(0);
    // With the one year-5 pupil deselected, choosing the year gives this message at once, and both
    // the selection and the period boxes stay disabled, as there is nobody to apply them to.
    ASSERT_EQ(g.messageCount(), 1u);
    EXPECT_EQ(g.lastMessage(), "There are no pupils currently in NC year " + nc(t, 5) +
                                   " who are selected for Tarlo assessment\r\rPlease either select a different current "
                                   "NC Year group, or close this form and run the menu option 'Data | Setup | Select "
                                   "pupils for TARLO assessment' to select one or more pupils in current NC year " +
                                   nc(t, 5) + " for TARLO assessment.");
    EXPECT_FALSE(pick.options.selectionEnabled());
    EXPECT_FALSE(pick.options.periodEnabled());

    // An empty cohort is told once, whether or not every option is chosen; nothing is built.
    pick.ncYear(1);
    const int pmld = indexOf(pick.options.filterItems(), "Degree of learning difficulty is");
    // First without a subject, so the chain is incomplete, then with one, so that the charts would
    // be drawn if there were pupils. Both rounds have to give one message and no new build.
    for (bool subjectChosen : {false, true}) {
        SCOPED_TRACE(subjectChosen);
        // Back to all pupils before each round, so that choosing the need below is a real change.
        // The counts are read after this step, which may itself draw the charts.
        pick.filter(0);
        // The subject goes into the options directly instead of through the chooser's own subject
        // step, so that setting it does not count as a separate choice in the window.
        if (subjectChosen) pick.options.chooseSubject(subjectIndex(pick.options, t, "NUMBER"));
        const int builds = w.refreshCount();
        const std::size_t before = g.messageCount();
        pick.filter(pmld);
        // Choosing the filter also takes the first value of its condition box, PMLD, with no
        // further step. This is what makes the cohort empty straight away.
        EXPECT_EQ(pick.options.conditionItems()[static_cast<std::size_t>(pick.options.conditionIndex())], "PMLD");
        ASSERT_EQ(g.messageCount(), before + 1);
        EXPECT_EQ(g.lastMessage(), ProgressionGuidance::kNoPupilsMessage);
        EXPECT_EQ(w.refreshCount(), builds);
        EXPECT_FALSE(w.outputsEnabled());
        EXPECT_EQ(w.selectedPupilCountText(), "0");
        EXPECT_EQ(pick.options.filterIndex(), pmld) << "the choice stays";
    }
    EXPECT_EQ(w.focus(), "cbCondition1");
}

// A learning difficulty nobody of the next NC year has: that NC year's one period is taken at once
// and the charts wait for pupils; the user is told once, not once for the selection and again for
// the charts.
TEST(ProgressionGuidance, AnEmptyCohortOfAnotherNcYearIsToldOnce) {
    // Starts from a complete set of choices with charts on show, narrows it to a need some year-6
    // pupils have, and then moves to a year where nobody has it. Year, period and count all change
    // in that one step, which is where a second message could slip in.
    std::vector<SynPupil> pupils = f5AndNeighbours();
    pupils[0].learnDiff = pupils[3].learnDiff = "SLD";
    Guidance g(pupils);
    SynTree &t = *g.tree;
    t.ctx.lookups.SchoolNcYears = {nc(t, 5), nc(t, 6), nc(t, 7)};
    t.ctx.lookups.LearningDifficultyCodes = {"PMLD", "SLD"};
    g.open();
    GuidanceChooser &pick = *g.choose;
    ProgressionGuidance &w = *g.window;
    pick.keyStage(0);
    pick.ncYear(1);
    pick.period(0);
    pick.subject(subjectIndex(pick.options, t, "NUMBER"));
    ASSERT_TRUE(w.outputsEnabled());
    // SLD: the year-6 pupils with it are drawn.
    pick.filter(indexOf(pick.options.filterItems(), "Degree of learning difficulty is"));
    pick.condition(indexOf(pick.options.conditionItems(), "SLD"));
    // Counts from the test's own pupil list, independent of the window. The two assertions below
    // secure the setting: some SLD pupils in year 6 so the first choice draws, and none in year 5
    // so that the second is empty.
    const auto sldIn = [&pupils](int yg) {
        return std::count_if(pupils.begin(), pupils.end(),
                             [yg](const SynPupil &p) { return p.yearGroup == yg && p.learnDiff == "SLD"; });
    };
    ASSERT_GT(sldIn(6), 0);
    ASSERT_EQ(sldIn(5), 0);
    EXPECT_EQ(w.selectedPupilCountText(), std::to_string(sldIn(6)));
    // Taken after the first filter and condition, since passing through PMLD, which nobody has,
    // may already have produced a message. What counts is the one message added by the change of
    // year.
    const std::size_t told = g.messageCount();
    // Year 5 reaches Key Stage 2 next summer: one period, taken at once; nobody with SLD.
    pick.ncYear(0);
    EXPECT_EQ(pick.options.periodIndex(), 0);
    EXPECT_EQ(pick.options.filterKind(), analysis::CohortFilter::LearnDifficulty) << "the need is kept";
    EXPECT_EQ(w.selectedPupilCountText(), "0");
    EXPECT_EQ(g.messageCount(), told + 1);
    EXPECT_EQ(g.lastMessage(), ProgressionGuidance::kNoPupilsMessage);
    EXPECT_FALSE(w.outputsEnabled());
}

// Follows a class filter through the condition text, the caption, the count and the pupil list,
// with class names that contain a quote, are shorter than the field or are blank. It ends by
// showing that a class does not carry over to another NC year.
TEST(ProgressionGuidance, ClassFilterIsQuotedAndCounted) {
    std::vector<SynPupil> pupils = f5AndNeighbours();
    // By place: within year 6, Able and Dale are in 7A, Bell, Case and Eyre in 7"B, and Ford has
    // no class, which gives the counts 2, 3 and 1 checked below. The last two entries belong to
    // the neighbours from year groups 5 and 7 and must not be counted with them.
    const char *classes[] = {"7A", "7\"B", "7\"B", "7A", "7\"B", "", "7\"B", "7A"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    Guidance g(pupils);
    SynTree &t = *g.tree;
    t.ctx.lookups.SchoolNcYears = {nc(t, 5), nc(t, 6), nc(t, 7)};
    ProgressionGuidance &w = g.open();
    GuidanceChooser &pick = *g.choose;
    pick.keyStage(0);
    pick.ncYear(1);
    // Sorted by character, blank first, then 7"B before 7A because a quote sorts before a letter.
    // The condition indexes used below follow from this order: 0 is blank, 1 is 7"B and 2 is 7A.
    EXPECT_EQ(pick.options.classChoices(), (std::vector<std::string>{"", "7\"B", "7A"}));
    const int classEquals = indexOf(pick.options.filterItems(), "Class equals");
    // "All pupils" and "Custom filter..." come before it in a school's installation, hence place
    // 2.
    ASSERT_EQ(classEquals, 2);
    pick.filter(classEquals);
    pick.condition(2);
    // The class is padded with blanks to ten characters to match the width of the field, while the
    // caption shows it without them. The part after the condition keeps out pupils who are not
    // selected for assessment.
    EXPECT_EQ(w.SelectionFilter, "( QKeyVal(\"CLASS\")=\"7A        \" ).and.SELECTED");
    EXPECT_EQ(w.FilterCaption, "Class equals 7A");
    EXPECT_EQ(w.selectedPupilCountText(), "2");
    pick.condition(1);
    EXPECT_EQ(w.selectedPupilCountText(), "3");
    // Another reader of the year table agrees.
    const auto rows = analysis::test::readRowsWithPythonDbf(t.ctx.dmPupilData.taMinus0.filePath());
    const auto inClass = std::count_if(rows.begin(), rows.end(), [](const analysis::test::Row &r) {
        return r.at("CLASS").rfind("7\"B", 0) == 0 && r.at("YEAR_GRP") == "6" && r.at("SELECTED") == "True";
    });
    EXPECT_EQ(std::to_string(inClass), w.selectedPupilCountText());
    ASSERT_EQ(w.SelectedPupilsList.size(), 3u);
    // The number in front is Bell's place in the table, the second pupil written, and not his
    // place in this list, where he comes first.
    EXPECT_EQ(w.SelectedPupilsList[0], "2=Bell, Bo (No needs recorded)");
    // A blank class: ten blanks, and " Null" in the caption.
    pick.condition(0);
    EXPECT_EQ(w.SelectionFilter, "( QKeyVal(\"CLASS\")=\"          \" ).and.SELECTED");
    EXPECT_EQ(w.FilterCaption, "Class equals Null");
    EXPECT_EQ(w.selectedPupilCountText(), "1");
    // Another NC year gives up the class.
    pick.ncYear(2);
    EXPECT_EQ(pick.options.filterIndex(), 0);
    EXPECT_EQ(w.FilterCaption, "All pupils");
    EXPECT_EQ(w.selectedPupilCountText(), "1");
    // A school's installation has no scope of its own: every record is the school's.
    EXPECT_EQ(w.GuidancePupilFilter, "(QKeyVal(\"YEAR_GRP\")=\" 7\").and.SELECTED");
}

// Installations that serve many schools offer different filters and groupings from those of a
// single school: no class or custom filter among the first three entries, and groupings by
// authority or school placed ahead of the class.
TEST(ProgressionGuidance, ScopesOfManySchools) {
    struct Case {
        mkdemo::InstallType type;
        bool vorn;
        std::vector<std::string> groupsBeforeClass;
        std::string caption;
    } cases[] = {
        {mkdemo::InstallType::La, false, {"No grouping required", "School"}, " for all schools"},
        {mkdemo::InstallType::Vorn, true, {"No grouping required", "Local Authority", "School"},
         " for all Local Authorities"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        Guidance g(SynTree::f5(), c.type);
        SynTree &t = *g.tree;
        // The module flags are set to fit the installation type, and school and authority numbers
        // are cleared so that no single one is in scope. All of it has to be in place before the
        // window opens and works out its scope caption and filter.
        t.ctx.installation.LaModule = true;
        t.ctx.installation.VornModule = c.vorn;
        t.ctx.installation.SchoolNumber.clear();
        t.ctx.installation.LaNumber.clear();
        t.ctx.lookups.SchoolNcYears = {nc(t, 6)};
        ProgressionGuidance &w = g.open();
        GuidanceChooser &pick = *g.choose;
        EXPECT_EQ(w.ScopeCaption, c.caption);
        EXPECT_EQ(w.ScopeFilter, "( QKeyVal(\"SCHOOL_NUM\")=\"\" )");
        std::vector<std::string> items = pick.options.filterItems();
        // Just the first three entries are of interest, as the needs that follow depend on the
        // lookups. A list shorter than three would be filled up with empty texts and so fail the
        // comparison.
        items.resize(3);
        EXPECT_EQ(items, (std::vector<std::string>{"All pupils", "Degree of learning difficulty is",
                                                   "Other categories of need include"}));
        pick.keyStage(0);
        ASSERT_EQ(pick.options.ncYearIndex(), 0);
        pick.filter(1);
        EXPECT_EQ(w.FilterKind(), analysis::CohortFilter::LearnDifficulty);
        // The need filter is taken off again before the groupings are read, because a chosen need
        // removes its own grouping from the list.
        pick.filter(0);
        std::vector<std::string> groups = captions(pick.options.groups());
        // Cut to the groupings expected before the class plus the class itself, so whatever comes
        // after "Class" is left out of the comparison.
        groups.resize(c.groupsBeforeClass.size() + 1);
        std::vector<std::string> expected = c.groupsBeforeClass;
        expected.push_back("Class");
        EXPECT_EQ(groups, expected);
        EXPECT_EQ(w.selectedPupilCountText(), "6") << "every record passes the scope of all schools";
    }
}

// The basis need box changes with the filter. A filter on a need offers the filter's own value as
// the basis, a choice made earlier is kept as long as the new list still contains it, and turning
// the setting off leaves "Ignore" alone.
TEST(ProgressionGuidance, BasisNeedChoices) {
    Guidance g(SynTree::f5());
    SynTree &t = *g.tree;
    t.ctx.analysis.BasisNeedSetting = 1;
    t.ctx.lookups.LearningDifficultyCodes = {"PMLD", "SLD"};
    t.ctx.aspects.OtherNeedCodes = {"ASD", "HI"};
    t.ctx.lookups.SchoolNcYears = {nc(t, 6)};
    ProgressionGuidance &w = g.open();
    GuidanceChooser &pick = *g.choose;
    pick.keyStage(0);
    EXPECT_EQ(pick.options.basisNeedItems(), (std::vector<std::string>{"Default", "Ignore"}));
    EXPECT_EQ(w.basisNeedText(), "Ignore") << "a new window starts ignoring need";
    // "Default" is chosen here so that the next step has something to lose: filtering by learning
    // difficulty no longer offers it, and the basis moves on to the filter's own value, PMLD.
    pick.basisNeed(0);
    EXPECT_EQ(w.basisNeedText(), "Default");

    pick.filter(indexOf(pick.options.filterItems(), "Degree of learning difficulty is"));
    EXPECT_EQ(pick.options.basisNeedItems(), (std::vector<std::string>{"PMLD", "Ignore"}));
    EXPECT_EQ(w.basisNeedText(), "PMLD");
    // With pupils filtered to a single degree of difficulty, grouping by that degree would give
    // one bar, so the grouping is withdrawn while the filter stands.
    EXPECT_EQ(indexOf(captions(pick.options.groups()), "Degree of learning difficulty"), -1);
    pick.filter(indexOf(pick.options.filterItems(), "Other categories of need include"));
    // Unlike the filter by degree, a filter on another category keeps "Default" in the list, with
    // the category's first code, ASD, placed between it and "Ignore".
    EXPECT_EQ(pick.options.basisNeedItems(), (std::vector<std::string>{"Default", "ASD", "Ignore"}));
    // A chosen "Default" survives a change of filter while it is offered.
    pick.basisNeed(0);
    pick.filter(0);
    EXPECT_EQ(w.basisNeedText(), "Default");

    t.ctx.analysis.BasisNeedSetting = 0;
    // A second window over the same tree, because the setting is read when a window is created;
    // the one already open would keep its list. With one item left to choose, the box becomes
    // read-only.
    ProgressionGuidance ignoring(t.parts(), t.ui);
    ignoring.FormCreate();
    EXPECT_EQ(ignoring.options().basisNeedItems(), std::vector<std::string>{"Ignore"});
    EXPECT_TRUE(ignoring.options().basisNeedReadOnly());
}

// The custom filter hands the choice of pupils to a browse window. The test covers a cancelled
// browse, a selection of two records that is drawn, and the two occasions on which a selection has
// to be given up: another NC year and closing the window.
TEST(ProgressionGuidance, CustomSelection) {
    Guidance g(f5AndNeighbours());
    SynTree &t = *g.tree;
    t.ctx.lookups.SchoolNcYears = {nc(t, 5), nc(t, 6), nc(t, 7)};
    ProgressionGuidance &w = g.open();
    GuidanceChooser &pick = *g.choose;
    pick.keyStage(0);
    pick.ncYear(1);
    pick.subject(subjectIndex(pick.options, t, "NUMBER"));
    ASSERT_EQ(w.refreshCount(), 1);
    const int custom = indexOf(pick.options.filterItems(), "Custom filter...");
    ASSERT_EQ(custom, 1);
    pick.filter(custom);
    EXPECT_TRUE(pick.options.selectButtonVisible());
    // A selection made by hand is not grouped: the box is disabled and falls back to the first
    // entry, no grouping.
    EXPECT_FALSE(w.groupingEnabled());
    EXPECT_EQ(w.groupIndex(), 0);

    // Cancelled: back to "All pupils", whose charts are drawn at once (the titles no longer name
    // the custom filter).
    std::string base;
    const int drawnBefore = w.refreshCount();
    // The callback takes the place of the user in the browse window. It receives the condition the
    // browse starts from and here records it without selecting anybody, which the window treats as
    // cancelled.
    pick.browse([&base](const std::string &condition) { base = condition; });
    EXPECT_EQ(base, "(QKeyVal(\"YEAR_GRP\")=\" 6\").and.(QKeyVal(\"SELECTED\")=\"A\")");
    EXPECT_EQ(pick.options.filterIndex(), 0);
    EXPECT_EQ(w.selectedPupilCountText(), "6");
    EXPECT_EQ(w.refreshCount(), drawnBefore + 1);
    const std::vector<std::string> &title = w.chart(ChartProgress).title;
    EXPECT_NE(std::find(title.begin(), title.end(), "All pupils"), title.end());
    EXPECT_EQ(std::find(title.begin(), title.end(), "Custom filter..."), title.end());

    pick.filter(custom);
    const int builds = w.refreshCount();
    // This time the callback selects records 2 and 5, Bell and Eyre. Both have a start and an end
    // level, so the number with progress is 2 as well as the number selected. Case at record 3
    // would have been selected but not counted.
    pick.browse([&t](const std::string &) { t.ctx.pupilSelection.CustomSelection = dbf::RecordSet({2, 5}); });
    EXPECT_EQ(w.selectedPupilCountText(), "2");
    EXPECT_EQ(w.refreshCount(), builds + 1);
    EXPECT_EQ(w.result().results.counters.CountProgress, 2);
    // Another NC year gives the selection up.
    pick.ncYear(2);
    EXPECT_EQ(pick.options.filterIndex(), 0);
    EXPECT_FALSE(t.ctx.pupilSelection.CustomSelection.has_value());

    pick.ncYear(1);
    pick.filter(custom);
    // A new selection is made so that FormClose has something to clear. Both places are checked
    // afterwards, the shared context and the year table itself, since a selection left behind in
    // either would narrow whatever reads it next.
    pick.browse([&t](const std::string &) { t.ctx.pupilSelection.CustomSelection = dbf::RecordSet({1}); });
    EXPECT_EQ(w.selectedPupilCountText(), "1");
    w.FormClose();
    EXPECT_FALSE(t.ctx.pupilSelection.CustomSelection.has_value());
    EXPECT_FALSE(t.ctx.dmPupilData.taMinus0.selection().has_value());
}


// ---- charts and counts of F5

// F5 (year group 6), Key Stage 1 to Key Stage 2, from four years back to the current result,
// the subject plotted by group.
std::unique_ptr<Guidance> f5Window(std::vector<SynPupil> pupils = SynTree::f5(),
                                   const analysis::test::SynExtras &extras = {}, const std::string &subject = "NUMBER") {
    // Starts from the empty fixture because the other constructor offers no way to pass the
    // extras, and so repeats its settings. They and the school's years have to be set before open.
    auto g = std::make_unique<Guidance>();
    g->tree = std::make_unique<SynTree>(std::move(pupils), extras);
    SynTree &t = *g->tree;
    t.ui.setAutoOk(true);
    t.ctx.targets.CurrentTargetsOn = false;
    t.ctx.targets.YearAheadTargetsOn = true;
    t.ctx.lookups.SchoolNcYears = {nc(t, 6)};
    g->open();
    GuidanceChooser &pick = *g->choose;
    pick.keyStage(0);
    // Year 6 is the school's one NC year and current targets are off, so year and period were both
    // filled in with the transition. The subject is the last choice missing, and it draws the
    // charts: callers can count on a refresh count of 1.
    pick.subject(subjectIndex(pick.options, t, subject));
    return g;
}

// Follows the five counts beside the charts and their captions through three switches: showing the
// TARLO comparison, plotting by subject instead of by group, and the Ofsted wording.
TEST(ProgressionGuidance, CountsOfF5) {
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    GuidanceChooser &pick = *g->choose;
    ASSERT_EQ(w.refreshCount(), 1);
    // In order: Case has no start level; the other five have progress; Able, Bell and Eyre have
    // quartiles. The last two counts stay blank until the TARLO comparison is shown, and then give
    // two pupils out of range, Bell and Dale, and three compared, Able, Eyre and Ford.
    EXPECT_EQ(w.countTexts(), (std::array<std::string, 5>{"1", "5", "3", "", ""}));
    EXPECT_FALSE(w.tabVisible(ChartTarloPercentiles));
    // "Show TARLO": the two tabs and counts without a new build.
    pick.toggleTarlo();
    EXPECT_EQ(w.showTarloCaption(), "Hide TARLO");
    EXPECT_EQ(w.countTexts(), (std::array<std::string, 5>{"1", "5", "3", "2", "3"}));
    EXPECT_TRUE(w.tabVisible(ChartTarloPercentiles));
    EXPECT_TRUE(w.tabVisible(ChartTarloLevels));
    // The comparison is part of the result from the start, so showing it changes what is visible
    // without another analysis.
    EXPECT_EQ(w.refreshCount(), 1);
    EXPECT_EQ(w.totalResultText(), "") << "plotting by group";
    EXPECT_EQ(w.summaryLabels()[0], "Pupils missing either start or end level");
    EXPECT_EQ(w.SetReportMenuCaptions()[0], "Report for all selected pupils, by name");

    pick.plotBy(false);
    EXPECT_EQ(w.refreshCount(), 2);
    // With plotting by subject a pupil has 18 possible results, so six pupils give 6 x 18 = 108.
    // Each line break is part of the text, to stack the words in the narrow space beside the
    // chart.
    EXPECT_EQ(w.totalResultText(), "out of\r108\rpossible\rresults");
    EXPECT_EQ(w.summaryLabels()[1], "Subjects for which progress can be calculated");
    EXPECT_EQ(w.SetReportMenuCaptions()[2], "Report by Subject and quartile comparison band");
    EXPECT_EQ(w.chart(ChartProgress).axis(AxisSide::Bottom).labelAngle, 45);
    pick.ofsted(true);
    EXPECT_EQ(w.summaryLabels()[2], "Prior P Levels for which PM quartiles exist");
}

// Reference data the engine cannot use is reported once per refresh, not again by the window.
TEST(ProgressionGuidance, UnusableReferenceDataIsReportedOnce) {
    analysis::test::SynExtras extras;
    // Level 12 is left out of the cross-reference table and then given to the second pupil as a
    // NUMBER result, so that the analysis is certain to meet a level it cannot look up.
    extras.withoutXRef = {12};
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils[1].codes[0]["NUMBER"] = 12;
    auto g = f5Window(pupils, extras);
    ASSERT_EQ(g->window->refreshCount(), 1);
    // Counts only the messages that name this level, so other messages of the refresh do not
    // disturb the result. A second hit would mean that the window repeats what the engine has
    // already reported.
    int warnings = 0;
    for (const ui::Message &m : g->tree->ui.messages())
        if (m.text.find("PgXRef.dbf LEVEL_ID of 12") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

// Checks the chart series against the F5 figures. Each chart stacks one bar series per band as
// percentages and adds as many series again that draw no band but carry the counts at the height
// where each band has its middle.
TEST(ProgressionGuidance, ChartsOfF5) {
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    const ChartSpec &progress = w.chart(ChartProgress);
    ASSERT_EQ(progress.count(), 10);
    // The bands hold 0, 2, 1, 2 and 0 of five pupils, that is 0, 40, 20, 40 and 0 percent.
    // Stacked, the second reaches from 0 to 40 with its middle at 20, the third from 40 to 60 with
    // 50, the fourth from 60 to 100 with 80, and the empty bands sit at 0 and 100.
    const double values[] = {0, 2, 1, 2, 0}, marks[] = {0, 20, 50, 80, 100};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(progress.at(i).points.size(), 1u);
        EXPECT_EQ(progress.at(i).points[0].y, values[i]);
        EXPECT_EQ(progress.at(i).barLayout, BarLayout::Percent);
        EXPECT_EQ(progress.at(5 + i).points[0].y, marks[i]);
        // A band without pupils carries no count; the others their count.
        EXPECT_EQ(markText(progress.at(5 + i), 0), values[i] == 0 ? "" : std::to_string(int(values[i])));
    }
    // The last bar series has no pupils of its own before Key Stage 4, but it ends at the top of
    // the stack, so its mark is used for the total of five. It is the one of these two series with
    // its marks visible.
    EXPECT_EQ(markText(progress.at(4), 0), "5") << "the total above the bar";
    EXPECT_TRUE(progress.at(4).marks.visible);
    EXPECT_FALSE(progress.at(3).marks.visible);
    EXPECT_EQ(progress.at(3).title, "3 or more levels");
    EXPECT_FALSE(progress.at(4).inLegend) << "no fourth band before Key Stage 4";

    const ChartSpec &quartiles = w.chart(ChartQuartiles);
    // Four bands, so the count series start at 4. Two of three pupils are in the median band,
    // filling 0 to 66.67 with the middle at 33.33, and one is in the upper band, from 66.67 to 100
    // with the middle at 83.33.
    EXPECT_EQ(quartiles.at(2).points[0].y, 2);
    EXPECT_EQ(quartiles.at(3).points[0].y, 1);
    EXPECT_EQ(quartiles.at(4 + 2).points[0].y, 33.33);
    EXPECT_EQ(quartiles.at(4 + 3).points[0].y, 83.33);
    EXPECT_EQ(markText(quartiles.at(3), 0), "3");

    const ChartSpec &pctl = w.chart(ChartTarloPercentiles);
    // Three bands, so the count series start at 3: one pupil below the low threshold, none within,
    // two above the high one. The empty middle band lies at 33.33, exactly where the first band
    // ends, and carries no text there.
    EXPECT_EQ(pctl.at(0).points[0].y, 1);
    EXPECT_EQ(pctl.at(2).points[0].y, 2);
    EXPECT_EQ(pctl.at(3 + 1).points[0].y, 33.33);
    EXPECT_EQ(markText(pctl.at(3 + 1), 0), "");
    // The title has eight lines and the blank ones belong to it, as the vectors are compared
    // whole. An added or dropped line fails even when the visible text is the same.
    const std::vector<std::string> title = {
        "Key Stage 1 to Key Stage 2 for current NC Year " + nc(*g->tree, 6) + " - " + w.periodText(),
        "Basis need for comparison: Ignore",
        "Subject: " + w.subjectText(),
        "All pupils",
        "",
        "Change in TARLO percentile ranking",
        "",
        ""};
    EXPECT_EQ(pctl.title, title);
    EXPECT_EQ(w.chart(ChartTarloLevels).at(1).points[0].y, 2);
    EXPECT_EQ(pctl.axis(AxisSide::Bottom).title, "All pupils");
    ASSERT_EQ(pctl.axis(AxisSide::Bottom).fixedLabels.size(), 1u);
    EXPECT_EQ(pctl.axis(AxisSide::Bottom).fixedLabels[0].text, "") << "one unlabelled bar";
}

// Five groups fit with level labels and six turn them by 45 degrees. Both sides of the limit are
// built from the same seven pupils, with the class letters alone deciding the number of bars.
TEST(ProgressionGuidance, LabelsTurnFromSixGroups) {
    // Case, Cy (the third pupil) has nothing to draw: the class is shared so that it keeps a bar.
    for (int groups : {5, 6}) {
        SCOPED_TRACE(groups);
        std::vector<SynPupil> pupils = SynTree::f5();
        // A seventh pupil, a copy of the first under another surname, so that six classes remain
        // possible with Case sharing his. "ABBCDEF" gives six classes and "ABBCDEE" puts the last
        // two pupils together to make five.
        pupils.push_back(pupils[0]);
        pupils.back().surname = "Gray";
        const std::string classes = groups == 6 ? "ABBCDEF" : "ABBCDEE";
        for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = std::string(1, classes[i]);
        auto g = f5Window(pupils);
        ProgressionGuidance &w = *g->window;
        GuidanceChooser &pick = *g->choose;
        pick.group(indexOf(captions(pick.options.groups()), "Class"));
        ASSERT_EQ(w.bars().size(), static_cast<std::size_t>(groups));
        EXPECT_EQ(w.chart(ChartProgress).axis(AxisSide::Bottom).labelAngle, groups == 6 ? 45 : 0);
        EXPECT_TRUE(w.chart(ChartProgress).axis(AxisSide::Bottom).labelsVisible);
        EXPECT_EQ(w.chart(ChartProgress).axis(AxisSide::Bottom).title, "Class");
    }
}

// The text beside the quartile chart says how far the published quartiles reach: blank when all
// start levels are covered, a range when some are, and none published when there are no rows or
// when a row names an unknown start, which is also reported in a message.
TEST(ProgressionGuidance, QuartileCoverage) {
    analysis::test::SynExtras extras;
    // READING has quartiles for all 17 starts of Key Stage 1; WRITING names a start that does not exist.
    for (int code = 1; code <= 17; ++code)
        extras.quartiles.push_back({"KS1", "KS2", "READING", analysis::test::synLevelName(code), "P05", "P07", "P09"});
    // One good row and one with the unknown start 99. The good row must not rescue the subject:
    // the text still says that nothing is published.
    extras.quartiles.push_back({"KS1", "KS2", "WRITING", "P05", "P06", "P07", "P08"});
    extras.quartiles.push_back({"KS1", "KS2", "WRITING", "99", "P06", "P07", "P08"});
    struct Case {
        const char *subject;
        const char *text;
        const char *message;
    } cases[] = {
        {"NUMBER", "PM quartiles published only for KS1 results between P03 and L13", nullptr},
        {"READING", "", nullptr},
        {"SPEAKING", "No PM quartiles published for KS1 to KS2", nullptr},
        {"WRITING", "No PM quartiles published for KS1 to KS2",
         "Start result 99 not found in list for KS1\r\rPlease make a note of this message and contact your support "
         "provider for assistance."},
    };
    // A new tree and window for each subject, so the message list holds just what that subject
    // caused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        auto g = f5Window(SynTree::f5(), extras, c.subject);
        ProgressionGuidance &w = *g->window;
        ASSERT_EQ(w.refreshCount(), 1);
        EXPECT_EQ(w.quartileWarning(), c.text);
        const auto messages = g->tree->ui.messages();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_FALSE(w.coverage().QuartilesPublished[0]);
        } else {
            // The text after << is evaluated only when the assertion fails, so front() is not
            // called on the empty list of a passing run.
            EXPECT_TRUE(messages.empty()) << messages.front().text;
        }
    }

    // By subject (the bars Maths, Core and Overall of F5): every bar checked, one message for
    // the refresh, and the overall extremes only from the subjects that passed (Core's "12" is
    // read before its unknown start and does not count).
    analysis::test::SynExtras bySubject;
    // Codes 3 to 9 are P03 to P09, seven of the seventeen starts. The subject is therefore covered
    // in part and has to be given as a range instead of a blank text.
    for (int code = 3; code <= 9; ++code)
        bySubject.quartiles.push_back({"KS1", "KS2", "MA", analysis::test::synLevelName(code), "P05", "P07", "P09"});
    // One known start followed by two unknown ones. The message has to name 98, the first that
    // fails, and 99 must not produce a message of its own.
    for (const char *start : {"12", "98", "99"})
        bySubject.quartiles.push_back({"KS1", "KS2", "COR", start, "P05", "P07", "P09"});
    auto g = f5Window(SynTree::f5(), bySubject);
    ProgressionGuidance &w = *g->window;
    GuidanceChooser &pick = *g->choose;
    // Taken after the window was first drawn by group, so that only the messages of the change to
    // subjects are counted.
    const std::size_t before = g->tree->ui.messages().size();
    pick.plotBy(false);
    ASSERT_EQ(g->tree->ui.messages().size(), before + 1);
    EXPECT_EQ(g->tree->ui.messages().back().text,
              "Start result 98 not found in list for KS1\r\rPlease make a note of this message and contact your "
              "support provider for assistance.");
    ASSERT_EQ(w.bars().size(), 3u);
    // One entry per bar in the order Maths, Core and Overall. Only Maths passes, which is why the
    // text says "some subjects" and its range, P03 to P09, is that of Maths alone.
    EXPECT_EQ(w.coverage().QuartilesPublished, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(w.coverage().LowestStartResults[0], "P03");
    EXPECT_EQ(w.quartileWarning(), "PM quartiles published for some subjects for KS1 results between P03 and P09");
}

// The window drawn offscreen, one picture per tab, for a person to look at.
TEST(TfmProgressionGuidance, DrawsItsFourTabs) {
    // Draws the real widgets over logic that has already been set up, saves the pictures, and then
    // checks that hiding the TARLO comparison from the keyboard reaches the window, its tabs and
    // the logic alike.
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"6A", "6A", "6B", "6B", "6C", "6C"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    auto g = f5Window(pupils);
    ProgressionGuidance &w = *g->window;
    GuidanceChooser &pick = *g->choose;
    pick.group(indexOf(captions(pick.options.groups()), "Class"));
    pick.toggleTarlo();
    {
        // Ungrouped: one unlabelled bar under the filter's text.
        auto ungrouped = f5Window();
        // Made in a block of its own, so that this window and the logic it refers to are gone
        // before the main one is shown. The logic is declared first and therefore outlives the
        // window.
        qt::TfmProgressionGuidance one(*ungrouped->window, ungrouped->tree->ui, {});
        one.resize(1366, 768);
        one.show();
        ::tarlo::test::saveShot(one, "graphs", "progression-guidance-ungrouped");
    }
    qt::TfmProgressionGuidance window(w, g->tree->ui, {});
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.cbNcYear()->currentText().toStdString(), nc(*g->tree, 6));
    EXPECT_EQ(window.cbNcYear()->count(), 1) << "one NC year";
    // Blue marks a choice the program made because there was no other, which is the case here with
    // one NC year in the box.
    EXPECT_EQ(window.cbNcYear()->styleSheet().toStdString(), "color: blue");
    const char *names[] = {"progression-guidance-progress", "progression-guidance-quartiles",
                           "progression-guidance-percentiles", "progression-guidance-points"};
    // The names follow the order of the tabs. The last two tabs are the TARLO views, visible
    // because the comparison was switched on before the window was built. The loop ends on the
    // fourth tab, which matters for the check of the current tab below.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(window.pageControl()->isTabVisible(i));
        window.pageControl()->setCurrentIndex(i);
        ::tarlo::test::saveShot(window, "graphs", names[i]);
    }
    // Hiding TARLO (Ctrl+T, as the tool bar's button has no mnemonic) hides the two tabs again.
    window.activateWindow();
    // The key is sent to the window as a whole, since the shortcut belongs to its action and not
    // to one of the boxes.
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(window.options().tarloShown());
    EXPECT_FALSE(w.options().tarloShown()) << "the logic is handed the window's options";
    EXPECT_EQ(window.action("acShowTarlo")->text().toStdString(), "Show TARLO");
    EXPECT_FALSE(window.pageControl()->isTabVisible(2));
    // The fourth tab was the current one and is now hidden, so the window has to have moved to one
    // of the two that remain.
    EXPECT_LT(window.pageControl()->currentIndex(), 2);
}

// The option chain walked with the keyboard at 1366x768 as a person does: each box reached by its
// label's access key and moved with the arrow keys; the window's options, its boxes and what the
// logic counted and drew agree at each step; Escape closes the window.
TEST(TfmProgressionGuidance, KeysWalkTheOptionChain) {
    // The widget and the logic each hold options, so each step compares the box, window.options()
    // and what the logic counted or drew. Current targets are switched on to give year 6 two
    // periods, which leaves something to choose with the arrow keys.
    Guidance g(f5AndNeighbours());
    SynTree &t = *g.tree;
    t.ctx.lookups.SchoolNcYears = {nc(t, 5), nc(t, 6), nc(t, 7)};
    t.ctx.targets.CurrentTargetsOn = true;
    ProgressionGuidance &w = g.open();
    // The pupils of each year group as the test's own list has them.
    const std::vector<SynPupil> pupils = f5AndNeighbours();
    // Counts from a separate copy of the pupil list, so that the expected numbers do not come from
    // the window under test.
    auto inYearGroup = [&pupils](int yg) {
        return std::to_string(std::count_if(pupils.begin(), pupils.end(), [yg](const SynPupil &p) { return p.yearGroup == yg; }));
    };
    qt::TfmProgressionGuidance window(w, t.ui, {});
    window.resize(1366, 768);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    // Access keys are sent to the window, because they belong to the labels and have to move the
    // focus from wherever it is. Other keys go to the widget with the focus, or to the window if
    // none has it. Events are processed each time, so the checks see the finished state.
    auto key = [&window](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(m & Qt::AltModifier ? static_cast<QWidget *>(&window) : to, k, m);
        QApplication::processEvents();
    };
    const int y = t.ctx.years.EffectiveYear;

    key(Qt::Key_K, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.cbKeyStage());
    key(Qt::Key_Down);
    EXPECT_EQ(window.cbKeyStage()->currentText().toStdString(), "Key Stage 1 to Key Stage 2");
    EXPECT_EQ(window.options().transitionIndex(), 0);
    EXPECT_TRUE(window.cbNcYear()->isEnabled());
    EXPECT_EQ(window.cbNcYear()->count(), 3);
    // An index of -1 is an empty box, so the first press of Down in it moves to entry 0. The steps
    // through the NC years, periods and subjects below are counted on that basis.
    EXPECT_EQ(window.cbNcYear()->currentIndex(), -1) << "several NC years: none chosen";
    EXPECT_FALSE(window.cbAnalyzeProgress()->isEnabled());

    // The first NC year reaches Key Stage 2 next summer: its one period is taken at once.
    key(Qt::Key_Y, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.cbNcYear());
    key(Qt::Key_Down);
    EXPECT_EQ(window.cbNcYear()->currentText().toStdString(), nc(t, 5));
    EXPECT_EQ(window.cbAnalyzeProgress()->count(), 1);
    EXPECT_EQ(window.cbAnalyzeProgress()->currentText().toStdString(),
              "Summer " + std::to_string(y - 3) + " (Result) to Summer " + std::to_string(y + 1) + " (Target)");
    EXPECT_EQ(window.cbAnalyzeProgress()->styleSheet().toStdString(), "color: blue");
    EXPECT_EQ(w.selectedPupilCountText(), inYearGroup(5));
    EXPECT_FALSE(w.outputsEnabled()) << "no subject yet";

    // The next NC year is in Key Stage 2's year group now: two periods, the charts wait.
    key(Qt::Key_Down);
    EXPECT_EQ(window.cbNcYear()->currentText().toStdString(), nc(t, 6));
    EXPECT_EQ(window.cbAnalyzeProgress()->count(), 2);
    EXPECT_EQ(window.cbAnalyzeProgress()->currentIndex(), -1);
    EXPECT_EQ(w.selectedPupilCountText(), inYearGroup(6));
    EXPECT_EQ(window.cbFilterDescription()->currentText().toStdString(), "All pupils");

    key(Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.cbAnalyzeProgress());
    // From the empty box the first press gives the period to the current result and the second the
    // one to the target. Going back up afterwards leaves the current result chosen, the period on
    // which the F5 counts further down are based.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(window.options().periodIndex(), 1);
    EXPECT_EQ(w.comparisonPoints().start.offset, -4);
    EXPECT_EQ(w.comparisonPoints().end.offset, 1) << "the current year's target";
    key(Qt::Key_Up);
    EXPECT_EQ(window.cbAnalyzeProgress()->currentText().toStdString(),
              "Summer " + std::to_string(y - 4) + " (Result) to current result for " + t.ctx.years.academicYearText());
    EXPECT_EQ(w.comparisonPoints().end.offset, 0) << "the current result";

    // A subject: everything is chosen and the charts are drawn from the window's options.
    key(Qt::Key_U, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.cbSubject());
    key(Qt::Key_Down);
    EXPECT_EQ(window.cbSubject()->currentIndex(), 0);
    EXPECT_EQ(w.refreshCount(), 1);
    // On down the list to Number, each subject passed drawn in turn.
    const int number = subjectIndex(window.options(), t, "NUMBER");
    // The loop below has to make at least one step. Were NUMBER missing from the list, -1 would
    // end the test here instead of leaving the first subject chosen.
    ASSERT_GT(number, 0);
    // The first subject was drawn once already and each further press draws the subject it lands
    // on, so the refresh count ends at 1 plus the index of NUMBER.
    for (int i = 0; i < number; ++i) key(Qt::Key_Down);
    EXPECT_EQ(window.cbSubject()->currentText().toStdString(), "Number");
    EXPECT_EQ(w.refreshCount(), 1 + number);
    EXPECT_EQ(w.result().results.counters.CountProgress, 5) << "as the charts of F5 count it";
    EXPECT_TRUE(w.outputsEnabled());
    EXPECT_TRUE(window.action("acReport")->isEnabled());
    EXPECT_EQ(w.query().request.subject, window.options().query().request.subject);
    EXPECT_EQ(w.result().selected, std::stoi(inYearGroup(6)));

    // Learning difficulty chosen from the selection box: no pupil of Y06 has one, so the window
    // says so once and draws nothing; the box keeps the choice.
    key(Qt::Key_P, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.cbFilterDescription());
    // Taken before the arrow keys, so the three presses together may add one message. They pass
    // "Custom filter..." and "Class equals" before reaching the need, and neither of those is
    // allowed to say anything on the way.
    const std::size_t told = t.ui.messages().size();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(window.options().filterKind(), analysis::CohortFilter::LearnDifficulty);
    EXPECT_TRUE(window.cbCondition1()->isVisible());
    EXPECT_EQ(w.FilterCaption, "Degree of learning difficulty is " + window.cbCondition1()->currentText().toStdString());
    EXPECT_EQ(w.selectedPupilCountText(), "0");
    EXPECT_EQ(t.ui.messages().size(), told + 1);
    EXPECT_FALSE(w.outputsEnabled());
    EXPECT_EQ(QApplication::focusWidget(), window.cbCondition1()) << "the value to change next has the focus";
    // Back up to all pupils: drawn again.
    key(Qt::Key_P, Qt::AltModifier);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(window.options().filterKind(), analysis::CohortFilter::All);
    EXPECT_TRUE(w.outputsEnabled());
    ::tarlo::test::saveShot(window, "graphs", "progression-guidance-keys");

    // The wheel over the grouping box (reached by its access key) moves it down one grouping and back.
    key(Qt::Key_G, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.cbGroupCondition());
    auto wheel = [](QWidget *box, int notches) { ::tarlo::test::turnWheel(*box, notches); };
    const int drawn = w.refreshCount();
    // A negative notch turns the wheel towards the user, which moves one entry down the list. The
    // change has to take the same path as a choice by key: options, query and one new drawing.
    wheel(window.cbGroupCondition(), -1);
    EXPECT_EQ(window.options().groupIndex(), 1);
    EXPECT_EQ(window.cbGroupCondition()->currentText().toStdString(), window.options().groupText());
    EXPECT_TRUE(w.query().request.grouped);
    EXPECT_EQ(w.refreshCount(), drawn + 1);
    wheel(window.cbGroupCondition(), 1);
    EXPECT_EQ(window.options().groupIndex(), 0);
    EXPECT_FALSE(w.query().request.grouped);

    // Tab goes through the boxes top to bottom, the left side first.
    window.cbKeyStage()->setFocus();
    QApplication::processEvents();
    for (QComboBox *next : {window.cbNcYear(), window.cbAnalyzeProgress(), window.cbFilterDescription(),
                            window.cbGroupCondition(), window.cbSubject()}) {
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }

    key(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// Across, the window is centred: (1366 - 1010) / 2 = 178 and (1280 - 1010) / 2 = 135. Down, the
// small screen leaves 738 - 720 = 18 and the window takes half, 9. On the taller screens the top
// is not that half, which would be 135 and 75, but 101 and 88.
TEST(TfmProgressionGuidance, Position) {
    const QSize size(1010, 720);
    EXPECT_EQ(qt::guidanceWindowPosition(QRect(0, 0, 1366, 738), 768, size), QPoint(178, 9));
    EXPECT_EQ(qt::guidanceWindowPosition(QRect(0, 0, 1280, 990), 1024, size), QPoint(135, 101));
    EXPECT_EQ(qt::guidanceWindowPosition(QRect(0, 0, 1280, 870), 900, size), QPoint(135, 88));
}

// ---- the report

// The report over CompData.dbf as the window hands it over, written to PDF and read by pdftotext.
std::string reportText(ProgressionGuidance &w, SynTree &t, int order, const std::string &name, int *pages = nullptr) {
    // Runs the report through the same function the window uses, with a callback in place of the
    // preview. Inputs and the exclusive state of the table hold only inside the callback, so the
    // PDF is written and read there and just its text is carried out.
    std::string text;
    displayProgressionGuidanceReport(w, order, false, [&](const reports::GuidanceReportInputs &in) {
        EXPECT_FALSE(t.ctx.dmTemporary.taCompData.exclusive()) << "shared while the report runs";
        reports::TfmProgressionGuidanceReport form(in, t.ctx.dmTemporary.taCompData);
        const std::string pdf = ::tarlo::test::testOutputFolder("graphs") + "/" + name + ".pdf";
        // Removes the file of an earlier run, so that a report that fails to write cannot be
        // mistaken for a good one by reading the old text.
        std::filesystem::remove(pdf);
        reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
        EXPECT_TRUE(layout.start());
        reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
        text = ::tarlo::test::pdfText(pdf);
        if (pages) *pages = ::tarlo::test::pdfPages(pdf);
    });
    // The table is opened exclusively again once the report has ended, as later analyses write to
    // it.
    EXPECT_TRUE(t.ctx.dmTemporary.taCompData.exclusive());
    return text;
}

bool has(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

// The printed text of the ungrouped report with the comparison switched on. Since Key Stage 1 to 2
// has no band of four or more levels, its caption has to be absent and not merely show a zero.
TEST(TfmProgressionGuidanceReport, F5WithTarlo) {
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    GuidanceChooser &pick = *g->choose;
    pick.toggleTarlo();
    const std::string text = reportText(w, *g->tree, 0, "progression-guidance-report");
    EXPECT_TRUE(has(text, "Key Stage 1 to Key Stage 2 for 'Number' for current NC Year " + nc(*g->tree, 6))) << text;
    EXPECT_TRUE(has(text, "Summary for All pupils"));
    EXPECT_FALSE(has(text, "4 or more levels"));
    EXPECT_TRUE(has(text, "3 or more levels"));
    // Progress 40 / 20 / 40 / 0 of 5; quartiles 33 / 67 / 0 / 0 of 3; TARLO 67, 33, 67, 0, 33 of 3.
    for (const char *p : {"40%", "20%", "0%", "33%", "67%"}) EXPECT_TRUE(has(text, p)) << p;
    EXPECT_TRUE(has(text, "Actual progress matches or exceeds expectations"));
}

// The report's table of the F5 cohort with the TARLO comparison: each pupil's values as typed
// cells on their colours, the summary's counts and shares beside their captions; the saved PDF
// shows every row of it, the workbook holds the numbers as numbers and the CSV gives the values
// back.
TEST(TfmProgressionGuidanceReport, TheTableHoldsEachPupilAndTheSummary) {
    // One cohort checked in four forms: the table in memory, the PDF, the workbook and the CSV.
    // All of it happens inside the callback, because the form and its table exist only for as long
    // as the report runs.
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    GuidanceChooser &pick = *g->choose;
    pick.toggleTarlo();
    using namespace reports;
    using table::Cell;
    using table::CellType;
    using table::RowKind;
    namespace mc = analysis::matrix_colours;
    // Splits a colour written as 0xRRGGBB into its three bytes. The casts drop the higher bits, so
    // 0x123456 shifted right by 8 is 0x1234 and leaves 0x34 for green.
    const auto rgb = [](analysis::Rgb24 c) { return table::Rgb{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)}; };
    displayProgressionGuidanceReport(w, 0, false, [&](const GuidanceReportInputs &in) {
        TfmProgressionGuidanceReport form(in, g->tree->ctx.dmTemporary.taCompData);
        const table::ReportTable &t = form.table();
        // The percentile change is the last column, so its number plus one is the count of
        // columns. A column added behind it would escape the joined values below and is caught
        // here instead.
        ASSERT_EQ(t.columns.size(), std::size_t(gcPercentileChange + 1));
        std::vector<const table::TableRow *> pupils, summary;
        for (const table::TableRow &r : t.rows()) {
            if (r.kind == RowKind::Detail) pupils.push_back(&r);
            if (r.kind == RowKind::Summary) summary.push_back(&r);
        }
        // From the start level on: whole levels, quartiles and band, then the TARLO columns.
        struct Pupil {
            // Values are the texts from the start level to the percentile change, joined by bars,
            // with nothing between two bars for an empty cell. An absent colour means the cell has
            // none of its own. Names are red for the two pupils with a result out of range and
            // blue for the one without a start level.
            const char *name;
            const char *values;
            std::optional<table::Rgb> nameColour, levelsFill, bandFill, differenceColour, changeColour;
        } expected[] = {
            {"Able, Ann", "P03|14|+11|P05|P07|P09|UQ|P03|14|+11.00|+5.00|+6.00|7|50|+43", {}, rgb(mc::kLevel3),
             rgb(mc::kUq), table::kGreen, table::kGreen},
            {"Bell, Bo", "13|15|+2|14|15|17|MED|13|15|+2.00|||OOR|60|", table::kRed, rgb(mc::kLevel2), rgb(mc::kMed), {}, {}},
            {"Case, Cy", "|15|||||||15|||||60|", reports::kMovementBlue, {}, {}, {}, {}},
            {"Dale, Di", "P05|P06|+1|||||P05|P06|+1.00|||31|OOR|", table::kRed, rgb(mc::kLevel1), {}, {}, {}},
            {"Eyre, Ed", "P04|12|+8|P08|P10|13|MED|P04|12|+8.00|+6.00|+2.00|16|31|+15", {}, rgb(mc::kLevel3),
             rgb(mc::kMed), table::kGreen, table::kGreen},
            {"Ford, Fay", "P06|P07|+1|||||P06|P07|+1.00|+8.00|-7.00|50|4|-46", {}, rgb(mc::kLevel1), {},
             table::kRed, table::kRed},
        };
        ASSERT_EQ(pupils.size(), std::size(expected));
        for (std::size_t i = 0; i < pupils.size(); ++i) {
            const table::TableRow &r = *pupils[i];
            const Pupil &e = expected[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(r.cell(gcName).display(), e.name);
            // For Ford the actual change of +1.00 less the expected +8.00 gives -7.00, and from
            // percentile 50 to 4 is -46. For Able 11 less 5 is +6.00, and from 7 to 50 is +43.
            // Joining the cells lets one comparison show the whole row when it fails.
            std::string values;
            for (std::size_t c = gcStartLevel; c <= gcPercentileChange; ++c)
                values += (c > gcStartLevel ? "|" : "") + r.cell(c).display();
            EXPECT_EQ(values, e.values);
            EXPECT_EQ(r.cell(gcName).style.colour, e.nameColour);
            EXPECT_EQ(r.cell(gcLevelsProgress).style.background, e.levelsFill);
            EXPECT_EQ(r.cell(gcQuartileBand).style.background, e.bandFill);
            EXPECT_EQ(r.cell(gcDifference).style.colour, e.differenceColour);
            EXPECT_EQ(r.cell(gcPercentileChange).style.colour, e.changeColour);
            EXPECT_EQ(r.cell(gcNcYear).display(), nc(*g->tree, 6));
            // Numbers stay numbers; "OOR" is a text.
            for (std::size_t c : {gcLevelsProgress, gcActual, gcExpected, gcDifference, gcStartPercentile,
                                  gcEndPercentile, gcPercentileChange})
                if (const Cell &cell = r.cell(c); !cell.isEmpty() && cell.display() != "OOR")
                    EXPECT_TRUE(cell.isNumber()) << c << " " << cell.display();
        }
        // The points are decimals even when whole, which is why they read "+11.00" beside the
        // "+11" of the levels. Bell's start percentile is a text because it holds "OOR" in a
        // column that otherwise has numbers.
        EXPECT_EQ(pupils[0]->cell(gcActual).type(), CellType::Decimal);
        EXPECT_DOUBLE_EQ(pupils[5]->cell(gcDifference).number(), -7);
        EXPECT_EQ(pupils[1]->cell(gcStartPercentile).type(), CellType::Text);

        // Each summary line: caption, count and share at the left, the TARLO line at the right.
        std::map<std::string, std::string> lines;
        for (const table::TableRow *r : summary)
            for (std::size_t side : {std::size_t(gcName), std::size_t(gcMedian)}) {
                // A summary row can hold two lines side by side, one starting at the name column
                // and one at the median column. The caption spans several columns, so the count is
                // found at its start plus its span, with the share in the next column.
                const Cell &caption = r->cell(side);
                if (caption.isEmpty()) continue;
                const std::size_t count = side + std::size_t(caption.span());
                // Keyed by caption, so the checks do not depend on which row or side a line is on.
                // Headings have neither count nor share and are stored as a lone bar.
                lines[caption.display()] = r->cell(count).display() + "|" + r->cell(count + 1).display();
                if (!r->cell(count).isEmpty()) EXPECT_EQ(r->cell(count).type(), CellType::Integer) << caption.display();
            }
        const std::pair<const char *, const char *> counts[] = {
            {"Summary for All pupils", "|"},
            {"Number of pupils in group", "6|"},
            {"Pupils missing specific start and/or end result", "1|"},
            {"Pupils for whom progress can be calculated", "5|"},
            {"Pupils for whom PM quartiles exist", "3|"},
            {"Pupils with one or more results out of range", "2|"},
            {"Pupils for whom TARLO comparison possible", "3|"},
            {"Number of levels of progress", "|"},
            {"3 or more levels", "2|40%"},
            {"2 levels", "1|20%"},
            {"1 levels", "2|40%"},
            {"less than 1 levels", "0|0%"},
            {"Progression Materials quartiles", "|"},
            {"Upper quartile", "1|33%"},
            {"Median", "2|67%"},
            {"Lower quartile", "0|0%"},
            {"Below lower quartile", "0|0%"},
            {"TARLO points and percentiles", "|"},
            {"Actual progress matches or exceeds expectations", "2|67%"},
            {"Actual progress is below expectations", "1|33%"},
            {"Percentile change above high threshold", "2|67%"},
            {"Percentile change within thresholds", "0|0%"},
            {"Percentile change below low threshold", "1|33%"},
        };
        // The number of lines is compared before the loop, because looking up a missing caption in
        // the map adds it and would change the size. A line the report has but the list lacks is
        // found here, and the reverse is found by the loop.
        EXPECT_EQ(lines.size(), std::size(counts));
        for (const auto &[caption, value] : counts) EXPECT_EQ(lines[caption], value) << caption;
        EXPECT_EQ(lines.count("4 or more levels"), 0u) << "Key Stage 1 to 2 has no fourth band";

        // The saved PDF shows every row of the table, cells apart and in order.
        const std::string dir = ::tarlo::test::testOutputFolder("graphs");
        // One routine for the three formats, as the exporters share a base class. The table is
        // passed along with the pages, so an exporter can work from the cells and their types
        // instead of the drawn text.
        auto save = [&form](ReportExporter &e, const std::string &path) {
            std::filesystem::remove(path);
            ReportPages pages(form.report(), RenderTarget::File);
            e.write(pages, path, {form.report().title, {}, form.report().table.get()});
        };
        PdfExporter pdf;
        save(pdf, dir + "/progression-guidance-report-table.pdf");
        const std::string text = ::tarlo::test::pdfText(dir + "/progression-guidance-report-table.pdf");
        // The helper returns the rows it could not find in the PDF's text. Comparing with an empty
        // list makes a failure name the missing rows instead of saying just that there are some.
        EXPECT_EQ(reports::test::rowsMissingFromPdf(t, text), std::vector<std::string>{}) << text;
        for (const char *heading : {"Whole levels", "PM Quartiles", "TARLO points and percentiles", "Levels progress",
                                    "High percentile movement threshold", "All pupils"})
            EXPECT_TRUE(has(text, heading)) << heading;

        // The workbook: Able's whole levels, progress and change as numbers (columns I, P, U), the
        // share of the upper quartile as the fraction Excel computes with.
        XlsxExporter xlsx;
        save(xlsx, dir + "/progression-guidance-report.xlsx");
        // The sheet is read as raw XML, since reading it through the program's own importer could
        // hide whether a cell was stored as a number or as text.
        const std::string sheet =
            ::tarlo::test::runCommand("unzip -p '" + dir + "/progression-guidance-report.xlsx' xl/worksheets/sheet1.xml");
        std::smatch row;
        // Finds Able's row by his name in column A and keeps the row number, so the cell
        // references below do not depend on how many heading rows the sheet has.
        ASSERT_TRUE(std::regex_search(sheet, row, std::regex(R"re(<c r="A(\d+)"[^>]*><is><t>Able, Ann</t>)re"))) << sheet;
        // In a sheet's XML a cell without a type attribute is a number, so the absence of " t=" is
        // what gives "number". A cell that is not there gives an empty text, which differs from
        // both kinds and fails the comparison.
        auto value = [&sheet](const std::string &ref) {
            std::smatch m;
            return std::regex_search(sheet, m, std::regex("<c r=\"" + ref + "\"([^>]*)>(.*?)</c>"))
                       ? (m[1].str().find(" t=") == std::string::npos ? "number " : "text ") + m[2].str()
                       : std::string();
        };
        EXPECT_EQ(value("I" + row[1].str()), "number <v>11</v>");
        EXPECT_EQ(value("P" + row[1].str()), "number <v>11</v>");
        EXPECT_EQ(value("U" + row[1].str()), "number <v>43</v>");
        EXPECT_EQ(value("G" + row[1].str()), "text <is><t>P03</t></is>");
        // The summary line is looked up the same way and replaces the row found before. Its
        // caption covers columns A to D, so the count is in E and the share in F, stored as a
        // third and not as the text "33%".
        ASSERT_TRUE(std::regex_search(sheet, row, std::regex(R"re(<c r="A(\d+)"[^>]*><is><t>Upper quartile</t>)re")));
        EXPECT_EQ(value("E" + row[1].str()), "number <v>1</v>");
        EXPECT_TRUE(value("F" + row[1].str()).starts_with("number <v>0.333")) << value("F" + row[1].str());

        // The CSV read back by Python's csv module: Ford's row as the table holds it.
        CsvExporter csv;
        save(csv, dir + "/progression-guidance-report.csv");
        // The stream is a temporary that is destroyed at the end of this statement, so the script
        // is written out and closed before Python is started on it. The encoding named in the
        // script strips a byte order mark, which would otherwise stick to the first field.
        std::ofstream(dir + "/read-guidance.py") << "import csv,sys\n"
                                                    "for r in csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')):\n"
                                                    "    print('|'.join(r))\n";
        const std::string parsed = ::tarlo::test::runCommand(std::string(TARLO_SYSTEM_PYTHON) + " '" + dir +
                                                             "/read-guidance.py' '" + dir + "/progression-guidance-report.csv'");
        std::istringstream lines2(parsed);
        std::string ford;
        for (std::string l; std::getline(lines2, l);)
            if (l.starts_with("Ford, Fay|")) ford = l;
        // The CSV gives the plain values, without the plus signs of the printed report: "1" for
        // "+1" and "8.00" for "+8.00". Minus signs stay. Empty cells keep their place between the
        // bars, so a shifted column would show.
        EXPECT_TRUE(ford.ends_with("|P06|P07|1|||||P06|P07|1.00|8.00|-7.00|50|4|-46")) << ford;
    });
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa". Used where a text has to appear several times in a report, such as once for each
// group.
int occurrences(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Without the comparison the report loses its TARLO columns and summary lines, and the narrower
// table is printed upright.
TEST(TfmProgressionGuidanceReport, PortraitWithoutTarlo) {
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    const std::string text = reportText(w, *g->tree, 0, "progression-guidance-report-portrait");
    EXPECT_FALSE(has(text, "TARLO points and percentiles"));
    EXPECT_FALSE(has(text, "Pupils for whom TARLO comparison possible"));
    EXPECT_FALSE(has(text, "Basis need for TARLO comparison"));
    EXPECT_TRUE(has(text, "Pupils for whom PM quartiles exist"));
    const std::string info = ::tarlo::test::runCommand(
        "pdfinfo " + ::tarlo::test::shellQuoted(::tarlo::test::testOutputFolder("graphs") +
                                                "/progression-guidance-report-portrait.pdf"));
    // pdfinfo prints the width before the height, so the first number has to be the smaller one
    // for a portrait page.
    const std::regex size("Page size: +([0-9.]+) x ([0-9.]+)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, size)) << info;
    EXPECT_LT(std::stod(m[1]), std::stod(m[2])) << "portrait";
}

// Two classes: the second starts on a page numbered 1; Case, Cy alone in his class has no
// progress base, so its percentages read "N/A".
TEST(TfmProgressionGuidanceReport, GroupsStartTheirOwnPages) {
    // Only Case is in 6B, and he has no start level, so that class has pupils but none to reckon
    // percentages from. The other five share 6A and give a normal group to compare with.
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"6A", "6A", "6B", "6A", "6A", "6A"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    auto g = f5Window(pupils);
    ProgressionGuidance &w = *g->window;
    GuidanceChooser &pick = *g->choose;
    pick.group(indexOf(captions(pick.options.groups()), "Class"));
    int pages = 0;
    const std::string text = reportText(w, *g->tree, 0, "progression-guidance-report-groups", &pages);
    EXPECT_TRUE(has(text, "Summary for Class: 6A"));
    EXPECT_TRUE(has(text, "Summary for Class: 6B"));
    // Two pages with the number 1 show that the numbering starts again with the second class. "At
    // least" is used here and for the pages, since the length of a group may change with the
    // layout.
    EXPECT_GE(occurrences(text, "Page 1"), 2) << text;
    EXPECT_GE(pages, 2);
    EXPECT_GE(occurrences(text, "N/A"), 4) << "the progress and quartile percentages of class 6B";
}

// The report changes the sort order of the shared table and opens it for sharing while it runs. An
// exception from the preview has to pass through to the caller, and the table has to come out in
// its former state all the same.
TEST(TfmProgressionGuidanceReport, AFailingReportPutsEverythingBack) {
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    SynTree &t = *g->tree;
    // Set to an order other than the one the report chooses, so that its return afterwards can be
    // told apart from an order that was merely left standing.
    t.ctx.dmTemporary.taCompData.setOrder("GROUP_NAME");
    EXPECT_THROW(displayProgressionGuidanceReport(w, 1, false,
                                                     [&t](const reports::GuidanceReportInputs &in) {
                                                         // Checked inside the callback to show that the order
                                                         // really was changed by the time the exception is
                                                         // thrown. Report order 1 sorts by progress and makes
                                                         // progress the band of the inputs.
                                                         EXPECT_EQ(t.ctx.dmTemporary.taCompData.order(), "GRPPROGNAM");
                                                         EXPECT_EQ(in.band, reports::GuidanceBand::Progress);
                                                         throw std::runtime_error("the preview failed");
                                                     }),
                 std::runtime_error);
    EXPECT_TRUE(t.ctx.dmTemporary.taCompData.exclusive());
    EXPECT_TRUE(t.ctx.dmTemporary.taCompData.isOpen());
    EXPECT_EQ(t.ctx.dmTemporary.taCompData.order(), "GROUP_NAME");
}

// The texts the report is given, checked without running it. The title comes in two parts, so the
// subject can be placed between the quotes that end the one and begin the other.
TEST(TfmProgressionGuidanceReport, TextsOfTheInputs) {
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    // Order 3 makes the percentile change the band, as order 1 in the test above gives progress.
    // The group field stays empty because the window is not grouped.
    const reports::GuidanceReportInputs in = guidanceReportInputs(w, 3);
    EXPECT_EQ(in.titlePrefix, "Key Stage 1 to Key Stage 2 for '");
    EXPECT_EQ(in.titleSuffix, "' for current NC Year " + nc(*g->tree, 6));
    EXPECT_EQ(in.startText, "result for Key Stage 1 (Summer " + std::to_string(g->tree->ctx.years.EffectiveYear - 4) + ")");
    EXPECT_EQ(in.endText, "result for Key Stage 2 (current result for " + g->tree->ctx.years.yearText(-1) + "/" +
                              g->tree->ctx.years.yearText() + ")");
    EXPECT_EQ(in.band, reports::GuidanceBand::Percentile);
    EXPECT_EQ(in.reportGroupField, "");
    EXPECT_EQ(in.quartileWarning, "PM quartiles published only for KS1 results between P03 and L13");
    EXPECT_EQ(reports::guidanceBandCaption(reports::GuidanceBand::Progress, 'B', false, "KS1"),
              "Three or more whole levels of progress");
    EXPECT_EQ(reports::guidanceBandCaption(reports::GuidanceBand::Quartile, 'X', false, "KS2"),
              "Pupils for whose attainment at KS2 Progression Materials quartiles are not published");
}

// A right-click on a class's bar: the report of that class only.
TEST(TfmProgressionGuidanceReport, OneGroupFromItsBar) {
    // Three classes, one of them blank: Able, Bell and Case in 6A, Dale with none, Eyre and Ford
    // in 6B. The bars are sorted with the blank first, so bar 0 is the blank class and bar 2 is
    // 6B.
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"6A", "6A", "6A", "", "6B", "6B"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    auto g = f5Window(pupils);
    ProgressionGuidance &w = *g->window;
    GuidanceChooser &pick = *g->choose;
    EXPECT_EQ(w.DBChartMouseUp(0), "") << "one bar of all pupils is no group";
    pick.group(indexOf(captions(pick.options.groups()), "Class"));
    ASSERT_EQ(w.bars().size(), 3u);
    EXPECT_EQ(w.DBChartMouseUp(0), "Report for 'Class: Null' only");
    // The blank class is shown as "Null" in the menu but filtered by a run of blanks, the way the
    // group value is stored in the table.
    EXPECT_EQ(w.GroupReportFilter, "(GROUP_VAL=\"                    \")");
    // Each call replaces the filter that the one before it set, and the report below uses
    // whichever came last. The click on 6B therefore has to come directly before it.
    EXPECT_EQ(w.DBChartMouseUp(2), "Report for 'Class: 6B' only");
    std::string text;
    displayProgressionGuidanceReport(w, 0, true, [&](const reports::GuidanceReportInputs &in) {
        reports::TfmProgressionGuidanceReport form(in, g->tree->ctx.dmTemporary.taCompData);
        const std::string pdf = ::tarlo::test::testOutputFolder("graphs") + "/progression-guidance-report-6B.pdf";
        std::filesystem::remove(pdf);
        reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
        // On failure this leaves the callback and not the test. The text then stays empty, and the
        // first check after the report fails as well.
        ASSERT_TRUE(layout.start());
        reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
        text = ::tarlo::test::pdfText(pdf);
    });
    EXPECT_TRUE(has(text, "Summary for Class: 6B")) << text;
    EXPECT_FALSE(has(text, "6A"));
    EXPECT_TRUE(has(text, "Eyre, Ed"));
    EXPECT_FALSE(has(text, "Able, Ann"));
    // A click that hits no bar gives no menu text and clears the filter, so a group chosen before
    // does not linger.
    EXPECT_EQ(w.DBChartMouseUp(-1), "");
    EXPECT_EQ(w.GroupReportFilter, "");
}

// Export: CompData.dbf as a workbook, read back row for row.
TEST(ProgressionGuidance, ExportsCompDataToExcel) {
    // Reads the exported workbook back through the importer to compare rows, names and counts, and
    // then looks into the sheet's XML for the cell types.
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    SynTree &t = *g->tree;
    const std::string dir = ::tarlo::test::testOutputFolder("graphs");
    const std::string path = dir + "/progression-guidance.xlsx";
    std::filesystem::remove(path);
    // Queues the answer to the file dialog, which has to happen before the export asks for a name.
    // The old file is removed first, so whatever is read afterwards was written by this run.
    t.ui.answerFile(path);
    w.acExportExecute();
    EXPECT_EQ(t.ui.messages().back().text, "The export has completed successfully.  \r\rThe Excel file: "
                                           "\"progression-guidance.xlsx\" should be found in the \"" + dir + "\" directory.");
    const imports::Workbook book = imports::readWorkbook(path, 50);
    // The pupils' rows, then the bars the graphs draw and their quartile coverage: a row a bar;
    // then the counts beside the charts (F5: six pupils, one missing a start result, two out of
    // range, three compared, five with levels of progress, three with quartiles).
    ASSERT_EQ(book.sheets.size(), 4u);
    EXPECT_EQ(book.sheets[1].name, "Bars");
    EXPECT_EQ(book.sheets[2].name, "Progression materials quartiles");
    EXPECT_EQ(book.sheets[1].rows, int(w.bars().size()) + 1);
    EXPECT_EQ(book.sheets[2].rows, int(w.bars().size()) + 1);
    // Without grouping the one bar is the whole selection: both sheets name it as the graph does
    // under its bar.
    ASSERT_EQ(w.bars().size(), 1u);
    EXPECT_EQ(w.chart(ChartProgress).axis(AxisSide::Bottom).title, "All pupils");
    EXPECT_EQ(book.sheets[1].cell(1, 0), "All pupils");
    EXPECT_EQ(book.sheets[2].cell(1, 0), "All pupils");
    const imports::WorkbookSheet &counts = book.sheets[3];
    EXPECT_EQ(counts.name, "Counts");
    ASSERT_EQ(counts.rows, 7);
    const char *const expected[][2] = {{"Pupils selected", "6"},
                                       {"Missing either start or end result", "1"},
                                       {"One or more results out of range", "2"},
                                       {"Comparison possible", "3"},
                                       {"Levels of progress", "5"},
                                       {"Quartiles", "3"}};
    // Row 0 is the heading, so row r of the sheet belongs to entry r - 1 of the expected list.
    // Seven rows are the heading and the six counts.
    for (int r = 1; r < 7; ++r) {
        EXPECT_EQ(counts.cell(r, 0), expected[r - 1][0]);
        EXPECT_EQ(counts.cell(r, 1), expected[r - 1][1]) << expected[r - 1][0];
    }
    const imports::WorkbookSheet &sheet = book.sheets[0];
    EXPECT_EQ(sheet.rows, 7) << "the heading row and F5's six pupils";
    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    // The sheet has its columns in the order of the table's fields, so the field's position serves
    // as the column number. The heading checked below confirms that the two do agree.
    int fullName = -1;
    for (std::size_t c = 0; c < data.fields().size(); ++c)
        if (data.fields()[c].name == "FULLNAME") fullName = static_cast<int>(c);
    ASSERT_GE(fullName, 0);
    EXPECT_EQ(sheet.cell(0, fullName), "FULLNAME");
    std::vector<std::string> names;
    for (int r = 1; r < sheet.rows; ++r) names.push_back(sheet.cell(r, fullName));
    // Sorted before the comparison, as the order of the exported rows follows the table's current
    // order and is not what is tested here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Able, Ann", "Bell, Bo", "Case, Cy", "Dale, Di", "Eyre, Ed", "Ford, Fay"}));

    // Typed cells: a percentile is a number cell, a name a text cell (the sheet's own XML).
    auto column = [&data](const char *name) {
        for (std::size_t c = 0; c < data.fields().size(); ++c)
            if (data.fields()[c].name == name) return static_cast<int>(c);
        return -1;
    };
    // Turns a column number counted from 0 into the sheet's letters. It goes to counting from 1
    // because the letters have no zero: 0 gives A and 25 gives Z, while 26 becomes 27, which gives
    // A, leaves 1 and gives another A, so AA.
    auto letters = [](int c) {
        std::string out;
        for (++c; c > 0; c = (c - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
        return out;
    };
    const std::string xml =
        ::tarlo::test::runCommand("unzip -p " + ::tarlo::test::shellQuoted(path) + " xl/worksheets/sheet1.xml");
    int numbers = 0;
    for (int r = 2; r <= 7; ++r) {
        const std::regex cell("<c r=\"" + letters(column("START_PCTL")) + std::to_string(r) + "\"([^>]*)>");
        std::smatch m;
        // A row whose percentile is empty may have no cell at all and is passed over. The count
        // kept below then makes sure that the loop looked at some cells and did not pass by
        // finding none.
        if (!std::regex_search(xml, m, cell)) continue;
        const std::string attributes = m[1].str();
        // A number cell either has no type attribute or has the type n. Any other type means the
        // percentile was stored as text.
        EXPECT_TRUE(attributes.find("t=\"") == std::string::npos || attributes.find("t=\"n\"") != std::string::npos)
            << "row " << r << " holds its percentile as text: " << attributes;
        ++numbers;
    }
    EXPECT_GT(numbers, 0) << "no percentile written";
    const std::regex nameCell("<c r=\"" + letters(fullName) + "2\"([^>]*)>");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, nameCell));
    EXPECT_NE(m[1].str().find("t=\""), std::string::npos);
}

// ---- names whole

// Surnames and forenames of the full 35 characters: "SURNAME, FORENAME" takes 72, CompData.dbf
// keeps 50 of them. The second is cut just after a blank, so its kept name is 49 characters.
const std::pair<std::string, std::string> kLongNames[] = {
    {"KARAAĞAÇLI-IŞIKLAR-ŞAHİNBAŞIOĞULLAR", "Işıl-Gülşen-Çiğdem-Ayşegül-İpekçiğe"},
    {"ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ", "Maria-Joanna Kowalska-Wiśniewska-Ż"},
};

std::unique_ptr<Guidance> longNamesWindow() {
    // Only the names of the first two pupils change. Their levels stay as they were, so the cohort
    // gives the same figures as F5.
    std::vector<SynPupil> pupils = SynTree::f5();
    for (std::size_t i = 0; i < std::size(kLongNames); ++i) {
        pupils[i].surname = kLongNames[i].first;
        pupils[i].forename = kLongNames[i].second;
    }
    return f5Window(pupils);
}

// Builds the name in the form the reports show it, surname, comma and blank, forename, so that
// expectations and cut names start from the same text.
std::string wholeName(std::size_t i) { return kLongNames[i].first + ", " + kLongNames[i].second; }

// The parameter is an unsigned char because isspace is undefined for negative values, and the
// bytes of the accented and Greek letters in these names would be negative where char is signed.
std::string withoutBlanks(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
    return s;
}

// CompData.dbf keeps its names cut (they sort its rows), while the report, the progress analysis
// report over the same rows and the window's Excel export show each pupil's name whole.
TEST(TfmProgressionGuidanceReport, LongNamesAreShownWholeInTheReportsAndTheExport) {
    auto g = longNamesWindow();
    ProgressionGuidance &w = *g->window;
    SynTree &t = *g->tree;
    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    std::vector<std::string> kept;
    // Reads what the table itself holds. This first step secures the premise: if the names were
    // already stored whole, finding them whole in the reports would prove nothing.
    for (bool on = data.first(); on && !data.eof(); on = data.next()) kept.push_back(core::trimmedText(data, "FULLNAME"));
    EXPECT_NE(std::find(kept.begin(), kept.end(), core::cutCharacters(wholeName(0), 50)), kept.end());
    // The surname takes 35 characters, the comma and blank 2, and "Maria-Joanna " 13, which is 50
    // with a blank at the end. Reading the field trims that blank, so the expected text has to be
    // trimmed as well.
    EXPECT_NE(std::find(kept.begin(), kept.end(), core::trimmed(core::cutCharacters(wholeName(1), 50))), kept.end());

    const std::vector<std::string> wanted = {wholeName(0), wholeName(1), "Case, Cy", "Dale, Di", "Eyre, Ed", "Ford, Fay"};
    // Takes the detail rows alone, leaving out headings and summaries, and sorts the names. Both
    // reports can then be compared with one list although they order their rows in their own way.
    auto names = [](const table::ReportTable &table, std::size_t column) {
        std::vector<std::string> out;
        for (const table::TableRow &r : table.rows())
            if (r.kind == table::RowKind::Detail) out.push_back(r.cell(column).display());
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    displayProgressionGuidanceReport(w, 0, false, [&](const reports::GuidanceReportInputs &in) {
        reports::TfmProgressionGuidanceReport form(in, data);
        EXPECT_EQ(names(form.table(), reports::gcName), sorted);
        const std::string pdf = ::tarlo::test::testOutputFolder("graphs") + "/progression-guidance-long-names.pdf";
        std::filesystem::remove(pdf);
        reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
        ASSERT_TRUE(layout.start());
        reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
        // A long name wraps in its cell: read in drawing order, blanks aside.
        const std::string text = withoutBlanks(::tarlo::test::runCommand("pdftotext -raw " + ::tarlo::test::shellQuoted(pdf) + " -"));
        // Blanks and line breaks are removed from both sides, since a name wrapped within its cell
        // is broken at a place that depends on the column width.
        for (std::size_t i = 0; i < std::size(kLongNames); ++i) EXPECT_TRUE(has(text, withoutBlanks(wholeName(i)))) << text;

        // A second report over the same rows, with its own column for the name. It has to look the
        // whole names up as well, since the table gives it the cut ones.
        reports::MovementReportRequest request;
        request.title = "Progress analysis report";
        request.scope = "All pupils";
        reports::TfmMovementReport movement(reports::movementReportInputs(analysis::compDataParts(t.ctx), w.basisNeedText(), request), data);
        EXPECT_EQ(names(movement.table(), reports::mcName), sorted);
    });

    const std::string path = ::tarlo::test::testOutputFolder("graphs") + "/progression-guidance-long-names.xlsx";
    std::filesystem::remove(path);
    t.ui.answerFile(path);
    w.acExportExecute();
    const imports::Workbook book = imports::readWorkbook(path, 50);
    ASSERT_EQ(book.sheets.size(), 4u);  // the rows, bars, quartiles and counts
    const imports::WorkbookSheet &sheet = book.sheets[0];
    int fullName = -1;
    // The column is found by its heading, looking through the first 40. The index stays -1 if it
    // is not there, and the assertion below stops before it is used.
    for (int c = 0; c < 40; ++c)
        if (sheet.cell(0, c) == "FULLNAME") fullName = c;
    ASSERT_GE(fullName, 0);
    std::vector<std::string> exported;
    for (int r = 1; r < sheet.rows; ++r) exported.push_back(sheet.cell(r, fullName));
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, sorted);
}

// A row keeps its own name whenever its pupil's record cannot be read, is being edited or is no
// longer its pupil's; the year table is left on its record.
TEST(CompDataNames, TheRowsOwnNameWhenTheYearTableCannotGiveIt) {
    // The first long name is put through each case in turn: found, no year table, record of
    // another pupil, record past the end, record being edited. Except for the first, the answer
    // has to be the cut name of the row itself.
    auto g = longNamesWindow();
    SynTree &t = *g->tree;
    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    core::TableComponent &year = t.ctx.dmPupilData.taMinus0;
    const std::string cut = core::cutCharacters(wholeName(0), 50);
    // Returns 0 when no row has the name, which no record can have as its number because they
    // count from 1. The search moves the table's cursor, so the row is gone to again before use.
    auto rowOf = [&data](const std::string &name) {
        for (bool on = data.first(); on && !data.eof(); on = data.next())
            if (core::trimmedText(data, "FULLNAME") == name) return data.recno();
        return std::uint32_t(0);
    };
    const std::uint32_t row = rowOf(cut);
    ASSERT_NE(row, 0u);
    data.goTo(row);
    // Each analysis row remembers in RECNO which record of the year table its pupil came from. The
    // whole name is found through this number, and the cases below break the link in different
    // ways.
    const std::uint32_t pupil = static_cast<std::uint32_t>(core::numberField(data, "RECNO"));
    const std::uint32_t yearAt = year.recno();
    {
        // The block ends the life of the names object before the position of the year table is
        // checked, so it does not matter whether the cursor is put back after each lookup or at
        // the end.
        analysis::CompDataNames names({&year, false});
        EXPECT_EQ(names.of(data), wholeName(0));
    }
    EXPECT_EQ(year.recno(), yearAt) << "the year table is back on its record";
    {
        analysis::CompDataNames none;
        EXPECT_EQ(none.of(data), cut) << "no year table";
    }
    // The record now holds another pupil (a pack since the analysis), or lies past the table's end.
    year.goTo(pupil);
    year.edit();
    // With another surname the record no longer fits the start of the name kept in the row. The
    // lookup has to notice this, or the row would be shown under the name of a different pupil.
    year.setField("SURNAME", dbf::Value::text("OTHER"));
    year.post();
    {
        analysis::CompDataNames names({&year, false});
        EXPECT_EQ(names.of(data), cut);
    }
    data.edit();
    // One past the last record, as when the table has become shorter since the analysis. The
    // record cannot be read, and the row's own name is used.
    data.setField("RECNO", dbf::Value::number(year.recordCount() + 1));
    data.post();
    {
        analysis::CompDataNames names({&year, false});
        EXPECT_EQ(names.of(data), cut);
    }
    // A year record being edited is left in its edit, unposted.
    data.edit();
    // The link is mended and the right surname put back, though not posted. Nothing but the edit
    // in progress is then left as a reason to fall back on the cut name.
    data.setField("RECNO", dbf::Value::number(pupil));
    data.post();
    year.edit();
    year.setField("SURNAME", dbf::Value::text(kLongNames[0].first));
    {
        analysis::CompDataNames names({&year, false});
        EXPECT_EQ(names.of(data), cut);
    }
    // Moving a cursor off a record would end its edit, so the state being unchanged shows that the
    // lookup did not touch the table. The edit is then cancelled by the test itself.
    EXPECT_EQ(year.state(), dbf::CursorState::Edit);
    year.cancel();
}

// The printable pages of the tabs: "PG" for levels and quartiles, "Comp1" for the TARLO views.
TEST(ProgressionGuidance, ChartPages) {
    // Compares the labels of the printable pages with the F5 figures, by group and then by
    // subject, and ends by saving one page as a PDF and reading its text.
    auto g = f5Window();
    ProgressionGuidance &w = *g->window;
    GuidanceChooser &pick = *g->choose;
    SynTree &t = *g->tree;
    core::SetAnalysisNoteTexts(t.ctx.analysis);
    const std::string nc6 = nc(t, 6);
    const ChartPageRequest levels = w.chartPage(ChartProgress);
    EXPECT_EQ(levels.kind, "PG");
    EXPECT_EQ(levels.fileName, "Key Stage 1 to Key Stage 2 for current " + nc6 + " - progress");
    EXPECT_EQ(levels.label("lblPGTitle")->text,
              "Key Stage 1 to Key Stage 2 for '" + w.subjectText() + "' for current NC Year " + nc6);
    EXPECT_EQ(levels.label("lblPgDataExistsCount")->text, "5");
    // The same label is used on both pages of this kind, but holds the count that belongs to the
    // chart: five pupils with levels of progress, three with quartiles.
    EXPECT_EQ(w.chartPage(ChartQuartiles).label("lblPgDataExistsCount")->text, "3");
    EXPECT_FALSE(levels.label("lblTotalResultCountPG")->enabled);
    EXPECT_EQ(levels.chart.title[0], "Number of levels progress");
    const ChartPageRequest points = w.chartPage(ChartTarloLevels);
    EXPECT_EQ(points.kind, "Comp1");
    // The thresholds apply to the change in percentile, so they are enabled on the percentiles
    // page and not on the points page, although both are pages of the same kind.
    EXPECT_FALSE(points.label("lblHighThresholdVal")->enabled);
    EXPECT_TRUE(w.chartPage(ChartTarloPercentiles).label("lblHighThresholdVal")->enabled);
    EXPECT_EQ(points.label("lblComparisonCount")->text, "3");
    // Every count a page prints, against F5's hand-worked figures: six pupils, one without a start
    // result, two out of range.
    const struct {
        ChartPageRequest page;
        const char *label, *count;
    } counts[] = {{levels, "lblPgTotalCount", "6"},      {levels, "lblPgMissingDataCount", "1"},
                  {points, "lblTotalCount", "6"},        {points, "lblMissingCount", "1"},
                  {points, "lblResultOutOfRangeCount", "2"}};
    for (const auto &c : counts) EXPECT_EQ(c.page.label(c.label)->text, c.count) << c.label;

    // By subject: the quartiles page proposes a name ending in "quartiles" and counts 18 results a pupil.
    pick.plotBy(false);
    const ChartPageRequest quartiles = w.chartPage(ChartQuartiles);
    // Compares the last nine characters, the length of "quartiles", since the first part of the
    // name depends on the transition and the NC year.
    EXPECT_EQ(quartiles.fileName.substr(quartiles.fileName.size() - 9), "quartiles");
    EXPECT_TRUE(quartiles.label("lblTotalResultCountPG")->enabled);
    // Six pupils with 18 results each make 108. The label is enabled now because the total has a
    // meaning only when plotting by subject; by group it was disabled above.
    EXPECT_EQ(quartiles.label("lblTotalResultCountPG")->text, "out of 108\rpossible results");

    const std::string pdf = ::tarlo::test::testOutputFolder("graphs") + "/progression-guidance-page.pdf";
    std::filesystem::remove(pdf);
    // The answer to the file dialog is given in advance. The page asked for was made after the
    // change to subjects, so the printed title names no subject and the count is labelled in
    // subjects.
    t.ui.answerFile(pdf);
    outputChartPage(chartPageParts(t.ctx), t.ui, quartiles, PageOutput::Save, nullptr);
    const std::string text = ::tarlo::test::pdfText(pdf);
    EXPECT_TRUE(has(text, "Key Stage 1 to Key Stage 2 for current NC Year " + nc6)) << text;
    EXPECT_TRUE(has(text, "Progression Materials quartile bands"));
    EXPECT_TRUE(has(text, "Subjects for which PM quartiles exist"));
    ::tarlo::test::runCommand("pdftoppm -png -r 60 -singlefile '" + pdf + "' '" +
                              ::tarlo::test::testOutputFolder("graphs") + "/progression-guidance-page'");
}

}  // namespace
}  // namespace tarlo::graphs::test
