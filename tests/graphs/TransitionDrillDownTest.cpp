// The key stage transition window's drill-downs on SYN: the lists behind marks and counts with
// their captions and group filters, a bar's group description (an unknown authority, the lookup
// table put back), the transition matrix a bar opens with its parameters, the rebuild after a
// pupil's data changed, the matrix window drawn offscreen and its printed form read by pdftotext.

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>

#include "analysis/TransitionMatrix.h"
#include "core/AppContext.h"
#include "core/base/Text.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/CompGrphNew2.h"
#include "graphs/kinds/ProgressionGuidance.h"
#include "graphs/page/ChartPageOutput.h"
#include "reports/defs/TfmTransitionMatrixReport.h"
#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/TfmProgressionGuidance.h"
#include "graphs/qt/TfmTransitionMatrix.h"
#include "reports/document/ReportLayout.h"
#include "reports/qt/ReportPrinter.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/graphs/GuidanceChooser.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"
#include "tests/reports/TablePdf.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;
using G = analysis::TransitionMatrix::Grid;

// The year group goes to the lookup as text, so nc(t, 6) asks NcYears for "6" and returns the name
// that table gives it.
std::string nc(SynTree &t, int yearGroup) {
    return core::YearGroupToNcYear(t.ctx.lookups.NcYears, std::to_string(yearGroup));
}

// A ready guidance window over its own SYN tree, with key stage 0 and one subject chosen. Tests
// reach the program's state through `tree`, the logic through `window` and the user's choices
// through `choose`, so separate Window objects share no pupils or tables of the tree.
struct Window {
    // The defaults give the F5 pupils, the subject code NUMBER and a school installation. The
    // order of the steps below matters: the lookups, targets and installation flags are set before
    // ComparisonTables and ProgressionGuidance are built from the tree's parts.
    explicit Window(std::vector<SynPupil> pupils = SynTree::f5(), const std::string &subject = "NUMBER",
                    mkdemo::InstallType type = mkdemo::InstallType::School)
        : tree(std::make_unique<SynTree>(std::move(pupils), analysis::test::SynExtras{}, type)) {
        SynTree &t = *tree;
        t.ui.setAutoOk(true);
        // The two target flags are set by hand so that the charts under test do not depend on
        // whatever the context starts with.
        t.ctx.targets.CurrentTargetsOn = false;
        t.ctx.targets.YearAheadTargetsOn = true;
        // The school's years are narrowed to the one name that stands for year group 6.
        t.ctx.lookups.SchoolNcYears = {nc(t, 6)};
        // An authority or Vorn installation has no school of its own, so both numbers are emptied.
        // LaModule is set for each type but School, while VornModule is set for Vorn alone.
        if (type != mkdemo::InstallType::School) {
            t.ctx.installation.LaModule = true;
            t.ctx.installation.VornModule = type == mkdemo::InstallType::Vorn;
            t.ctx.installation.SchoolNumber.clear();
            t.ctx.installation.LaNumber.clear();
        }
        // No test reads this member. It is kept here so that what it set up lasts as long as the
        // window that is built next.
        tables = std::make_unique<ComparisonTables>(t.parts());
        window = std::make_unique<ProgressionGuidance>(t.parts(), t.ui);
        // The form is created before the chooser touches it, and the key stage is chosen before
        // the subject items are read, because the list is taken as it stands after that choice.
        window->FormCreate();
        choose = std::make_unique<GuidanceChooser>(*window, t.ui);
        choose->keyStage(0);
        const std::vector<std::string> items = choose->options.subjectItems();
        // The items are names, while the tests ask for a code, so each name is translated back and
        // the matching position is chosen. `items` is a copy taken before the loop, so a choice
        // cannot change the list being walked. A code without a match leaves the subject as it
        // was.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (core::SubjectNameToCode(t.ctx.lookups.Subjects, items[i]) == subject)
                choose->subject(static_cast<int>(i));
    }
    // Chooses a group by the caption a user would see. A caption not on the list chooses nothing
    // and is caught by the check at the end. That ASSERT leaves this helper only: the calling test
    // goes on, so later failures may follow from this one.
    void groupBy(const std::string &caption) {
        const std::vector<GroupChoice> items = choose->options.groups();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].caption == caption) choose->group(static_cast<int>(i));
        ASSERT_EQ(window->groupText(), caption);
    }
    // Position of the bar with exactly this group value, or -1. An empty value is a valid search
    // and finds the bar of the pupils without an entry. Callers check for -1 before they use the
    // result as an index, since a cast to std::size_t would turn it into a huge number.
    int barOf(const std::string &value) const {
        for (std::size_t i = 0; i < window->bars().size(); ++i)
            if (window->bars()[i].groupValue == value) return static_cast<int>(i);
        return -1;
    }
    // Gives an empty text when nothing was said, because back() on an empty list is undefined.
    std::string lastMessage() const { return tree->ui.messages().empty() ? "" : tree->ui.messages().back().text; }

    // Members are destroyed in reverse order of declaration: chooser, window, tables, then the
    // tree. The tree must stay first, as the others are built from its parts, its user interface
    // or the window.
    std::unique_ptr<SynTree> tree;
    std::unique_ptr<ComparisonTables> tables;
    std::unique_ptr<ProgressionGuidance> window;
    // What the window's boxes do with a choice.
    std::unique_ptr<GuidanceChooser> choose;
};

// Hands out the sexes by position and stops at the shorter list, so surplus pupils keep the sex
// they had. The pupils are taken by value, which leaves the caller's list alone.
std::vector<SynPupil> withSexes(std::vector<SynPupil> pupils, const std::vector<std::string> &sexes) {
    for (std::size_t i = 0; i < pupils.size() && i < sexes.size(); ++i) pupils[i].sex = sexes[i];
    return pupils;
}

TEST(GuidanceDrillDowns, MarksAndCountsAndTheirCaptions) {
    Window g;
    ProgressionGuidance &w = *g.window;
    // Without a grouping the whole cohort is one bar, which is why the calls below use bar 0.
    ASSERT_EQ(w.bars().size(), 1u);
    // The total above the progress bar: the five pupils whose progress is known.
    MarkDrillDown total = w.markDrillDown(ChartProgress, 4, 0);
    EXPECT_EQ(total.bandCaption, "progress comparison possible");
    EXPECT_EQ(total.lines.size(), 5u);
    EXPECT_EQ(total.caption, "All pupils, progress comparison possible");
    EXPECT_EQ(total.fields.CallerName, "ProgressionGuidance");
    EXPECT_TRUE(total.fields.HideTarloPart) << "TARLO is hidden";
    EXPECT_EQ(total.reportAllMenu, "Report for all selected pupils");
    // An ungrouped bar sets no report filter. A grouped one does, even for a blank value, as the
    // test on padded values shows.
    EXPECT_EQ(w.GroupReportFilter, "");
    // The mark of "2 levels" (series 5 + 2) and the hint without the TARLO part.
    std::string band;
    // markList returns the list behind a mark and writes the band's caption into `band`. The
    // series number is an offset: 5 is no levels of progress, so 5 + 2 = 7 is two levels.
    const analysis::PupilList *two = w.markList(ChartProgress, 7, 0, band);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(band, "2 levels of progress");
    // rfind with position 0 can match at the start only, so a result of 0 means "begins with". The
    // pupil lines after the heading are left open.
    const std::string hint = w.markHint(ChartProgress, 4, 0);
    EXPECT_EQ(hint.rfind("Double-click chart mark to drill down to pupil results\r===============================\r", 0),
              0u);
    EXPECT_EQ(hint.find("TARLO"), std::string::npos) << hint;
    // Toggling TARLO changes the choice held by the window, so the same mark asked again now gives
    // a hint with the TARLO part.
    g.choose->toggleTarlo();
    EXPECT_NE(w.markHint(ChartProgress, 4, 0).find("TARLO:"), std::string::npos);
    // Quartile and TARLO marks reach their lists.
    EXPECT_EQ(w.markDrillDown(ChartQuartiles, 3, 0).bandCaption, "quartile comparison possible");
    EXPECT_EQ(w.markDrillDown(ChartTarloPercentiles, 3 + 0, 0).bandCaption, "below expected progress");
    EXPECT_EQ(w.markDrillDown(ChartTarloLevels, 1, 0).bandCaption, "comparison possible");
    EXPECT_EQ(w.markList(ChartProgress, 0, 0, band), nullptr) << "a band without marks has no list";

    // With the Ofsted filter the captions say which prior results count.
    g.choose->ofsted(true);
    // The filter works by tab: progress counts pupils whose prior result is an NC level, quartiles
    // those with a P level. The caption has to be asked for on both tabs to show this.
    EXPECT_EQ(w.markDrillDown(ChartProgress, 4, 0).caption,
              "All pupils, progress comparison possible, prior NC Levels only");
    EXPECT_EQ(w.markDrillDown(ChartQuartiles, 3, 0).caption,
              "All pupils, quartile comparison possible, prior P Levels only");
    // summaryDrillDown returns an empty optional when the count has no pupils, hence the ASSERT
    // before the result is used. Count 2 is a summary mark but not the all-pupils one, while count
    // 0 below is marked as all pupils.
    auto exists = w.summaryDrillDown(2);
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->caption, "All pupils, prior NC Level and end result exist");
    EXPECT_TRUE(exists->fields.IsSummaryMark);
    EXPECT_FALSE(exists->fields.IsAllPupilsMark);
    auto all = w.summaryDrillDown(0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->caption, "All pupils");
    EXPECT_TRUE(all->fields.IsAllPupilsMark);
    EXPECT_EQ(w.summaryHint(1).rfind("Double-click summary mark to drill down to pupil results\r" +
                                         std::string(33, '=') + "\r",
                                     0),
              0u);
}

TEST(GuidanceDrillDowns, AnEmptyCountSaysSo) {
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils.erase(pupils.begin() + 2);  // Case, Cy: the one pupil without a start
    Window g(pupils);
    ProgressionGuidance &w = *g.window;
    // Count 1 is the pupils missing a start or end result. With the one such pupil erased it is
    // empty, and the hint carries a plain sentence instead of the double-click heading.
    EXPECT_EQ(w.summaryHint(1), "There is no pupil data to display");
    // The number of messages is taken first, so that anything said while the window was set up
    // does not count. The refused drill-down must add exactly one.
    const std::size_t before = g.tree->ui.messages().size();
    EXPECT_FALSE(w.summaryDrillDown(1));
    ASSERT_EQ(g.tree->ui.messages().size(), before + 1);
    EXPECT_EQ(g.lastMessage(), "There are no pupils for whom to show drill-down data.");
}

TEST(GuidanceDrillDowns, GroupBarsFilterOnTheirPaddedValue) {
    // By position this makes four girls, one boy and one pupil with no sex entered, so both a
    // named and a blank bar exist.
    Window g(withSexes(SynTree::f5(), {"F", "F", "F", "", "M", "F"}));
    g.groupBy("Gender");
    ProgressionGuidance &w = *g.window;
    const int girls = g.barOf("Girls"), blank = g.barOf("");
    ASSERT_GE(girls, 0);
    ASSERT_GE(blank, 0);
    MarkDrillDown d = w.markDrillDown(ChartProgress, 4, girls);
    EXPECT_EQ(w.GroupDescription, "Gender: Girls");
    EXPECT_EQ(d.caption, "Gender: Girls, progress comparison possible");
    // The value is padded to 20 characters: "Girls" is 5 and 15 spaces follow. An unpadded value
    // here would mean the filter no longer has the width this test holds it to.
    EXPECT_EQ(w.GroupReportFilter, "(GROUP_VAL=\"Girls" + std::string(15, ' ') + "\")");
    EXPECT_EQ(d.reportAllMenu, "Report by 'Gender' and...");
    EXPECT_EQ(d.reportGroupMenu, "Report for 'Gender: Girls' only");
    EXPECT_TRUE(d.groupReports);
    // Called for its effect and not its result: markDrillDown also sets GroupDescription and
    // GroupReportFilter on the window. The blank value becomes "Null" in the description but stays
    // 20 spaces in the filter, so it still selects a group.
    w.markDrillDown(ChartProgress, 4, blank);
    EXPECT_EQ(w.GroupDescription, "Gender: Null");
    EXPECT_EQ(w.GroupReportFilter, "(GROUP_VAL=\"" + std::string(20, ' ') + "\")");

    // A bar's double-click: CompData.dbf holds the girls while the matrix is open, then all rows.
    core::TableComponent &data = g.tree->ctx.dmTemporary.taCompData;
    // The row count with no restriction, kept to show afterwards that the table was put back.
    const std::uint32_t rows = data.count();
    int shown = -1;
    analysis::TransitionParams seen;
    // The first callback stands for the matrix window and the second for the spread window. A
    // progress bar opens the matrix, so the second may be null here. The callback's result says
    // whether pupil data changed.
    g.choose->draw(w.BarSeriesDblClick(
        ChartProgress, girls,
        [&](const analysis::TransitionParams &p) {
            // Rows must be counted inside the callback, because the restriction to the group is
            // gone once BarSeriesDblClick has returned.
            shown = static_cast<int>(data.count());
            seen = p;
            analysis::TransitionMatrix m(g.tree->ctx.lookups, p);
            m.LoadData(data);
            EXPECT_EQ(m.total(), p.LearnerCount) << "the matrix counts the bar's pupils";
            return false;
        },
        nullptr));
    // Four rows, for the F entries at positions 0, 1, 2 and 5. One of these girls has no start
    // result, so LearnerCount is compared with the bar's progCount and not with the number of
    // rows.
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(data.count(), rows) << "the group's restriction is lifted";
    EXPECT_EQ(seen.LearnerCount, w.bars()[static_cast<std::size_t>(girls)].progCount);
    EXPECT_EQ(seen.PopupHeading, "Gender: Girls");
    EXPECT_EQ(seen.ScopeText, "Gender: Girls, All pupils");
    EXPECT_EQ(seen.caption, "Transition matrix for Key Stage 1 to Key Stage 2 for " + w.subjectText());
}

TEST(GuidanceDrillDowns, AnUnknownAuthorityAndTheLookupTablePutBack) {
    std::vector<SynPupil> pupils = SynTree::f5();
    for (SynPupil &p : pupils) p.school = "8881234";  // an authority Auths.dbf does not hold
    Window g(pupils, "NUMBER", mkdemo::InstallType::Vorn);
    g.groupBy("Local Authority");
    ProgressionGuidance &w = *g.window;
    core::TableComponent &auths = g.tree->ctx.dmLookup.taAuths;
    // Describing an authority needs the lookup table, which may or may not be in use at that
    // moment. Both cases are run, and the table must be left as it was found.
    for (bool openBefore : {false, true}) {
        SCOPED_TRACE(openBefore);
        if (openBefore && !auths.isOpen()) auths.open();
        // Brings the table into the state this pass needs. The first pass closes it if it is open,
        // and the second opens it again.
        if (!openBefore && auths.isOpen()) auths.close();
        // The order is read while the table is open only. Looking up the authority may need
        // another order, so an open table is checked for its earlier one afterwards.
        const std::string order = auths.isOpen() ? auths.order() : std::string();
        // The bar's value is the first three digits of the school number, 8881234. As no name is
        // found, the description keeps the number and adds the fixed words.
        EXPECT_EQ(w.barGroupDescription(ChartProgress, g.barOf("888")), "Local Authority: 888, Unknown authority");
        EXPECT_EQ(auths.isOpen(), openBefore);
        if (openBefore) EXPECT_EQ(auths.order(), order);
    }
    // Prior attainment on the first two tabs opens the whole cohort.
    g.groupBy("Prior attainment");
    EXPECT_EQ(w.barGroupDescription(ChartProgress, 0), "No grouping specified");
}

TEST(GuidanceDrillDowns, MatrixParameters) {
    Window g;
    ProgressionGuidance &w = *g.window;
    const analysis::TransitionParams p = w.transitionParams(ChartProgress, 0);
    // The same five pupils as the total mark above the progress bar, since both count those whose
    // progress is known.
    EXPECT_EQ(p.LearnerCount, 5);
    EXPECT_EQ(p.ColourMode, "Progress");
    EXPECT_TRUE(p.quartilesEnabled) << "NUMBER has quartiles";
    const GuidancePeriod *period = w.currentPeriod();
    // The period is a pointer that can be null, so it is checked before its texts are used to
    // build the expected axis captions.
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->endText.rfind("current result for ", 0), 0u) << period->text;
    EXPECT_EQ(p.leftAxisInfo, "Result for Key Stage 1 (" + period->startText + ")");
    EXPECT_EQ(p.topAxisInfo, "Result for Key Stage 2 (" + period->endText + ")");
    EXPECT_NE(p.header.find("Number of pupils: 5"), std::string::npos);

    // The quartiles tab with the Ofsted filter: the quartile count, progress colouring off.
    g.choose->ofsted(true);
    // With the filter on, quartiles rest on prior P levels and progress on prior NC levels, so a
    // matrix opened from one tab cannot be coloured by the other. Each parameter set therefore
    // switches off one colouring and gives the reason in its hint.
    const analysis::TransitionParams q = w.transitionParams(ChartQuartiles, 0);
    EXPECT_EQ(q.LearnerCount, w.bars()[0].qtlCount);
    EXPECT_EQ(q.ColourMode, "Quartiles");
    EXPECT_FALSE(q.progressEnabled);
    EXPECT_EQ(q.progressHint, "Colour-coding by number of levels of progress disabled when displaying quartiles if "
                              "Ofsted filter is active");
    const analysis::TransitionParams l = w.transitionParams(ChartProgress, 0);
    EXPECT_FALSE(l.quartilesEnabled);
    EXPECT_EQ(l.quartilesHint, "Colour-coding by quartile bands disabled when displaying number of levels progress if "
                               "Ofsted filter is active");
    EXPECT_NE(l.header.find("Transitions displayed only where prior attainment is an NC Level\r"), std::string::npos);

    // A subject without quartiles.
    Window speaking(SynTree::f5(), "SPEAKING");
    // The subject is chosen in the Window constructor, hence a second fixture. It has no Ofsted
    // filter, so the quartiles are off for the subject's sake and the hint differs from the one
    // above.
    const analysis::TransitionParams s = speaking.window->transitionParams(ChartProgress, 0);
    EXPECT_FALSE(s.quartilesEnabled);
    EXPECT_EQ(s.quartilesHint, "Progression Materials quartiles are not published for this subject and Key Stage transition");
}

TEST(GuidanceDrillDowns, OnlyAChangeRebuildsTheCharts) {
    Window g;
    ProgressionGuidance &w = *g.window;
    // Setting up the window has already built the charts, so the checks count from here and not
    // from zero.
    const int builds = w.refreshCount();
    for (bool changed : {false, true}) {
        g.choose->draw(w.BarSeriesDblClick(ChartProgress, 0, [changed](const analysis::TransitionParams &) { return changed; }, nullptr));
        // `builds` is not moved on between passes: after the unchanged pass it must still match,
        // after the changed one it is one higher. The checks after the loop go on from that, at
        // builds + 1 and builds + 2.
        EXPECT_EQ(w.refreshCount(), builds + (changed ? 1 : 0)) << changed;
    }
    // A list is opened first, so that drillDownClosed has a drill-down to close.
    w.markDrillDown(ChartProgress, 4, 0);
    g.choose->draw(w.drillDownClosed(false));
    EXPECT_EQ(w.refreshCount(), builds + 1);
    g.choose->draw(w.drillDownClosed(true));
    EXPECT_EQ(w.refreshCount(), builds + 2);
    // After the rebuild the pupil table must be back in this order, whatever order the drill-down
    // and the analysis used.
    EXPECT_EQ(g.tree->ctx.dmPupilData.taMinus0.order(), "SCHNAMEPUP");
}

TEST(GuidanceDrillDowns, TarloTabsOpenTheSpreadOfTheBar) {
    Window g(withSexes(SynTree::f5(), {"F", "F", "F", "", "M", "F"}));
    g.groupBy("Gender");
    ProgressionGuidance &w = *g.window;
    // The TARLO tabs are asked for after TARLO has been switched on, as the window starts with it
    // hidden.
    g.choose->toggleTarlo();
    const int girls = g.barOf("Girls");
    core::TableComponent &data = g.tree->ctx.dmTemporary.taCompData;
    for (int tab : {ChartTarloPercentiles, ChartTarloLevels}) {
        SCOPED_TRACE(tab);
        SpreadParams seen;
        bool matrixShown = false;
        // Starts at -1, so a spread callback that never ran cannot be mistaken for one that saw an
        // empty table.
        int rows = -1;
        g.choose->draw(w.BarSeriesDblClick(
            tab, girls,
            [&](const analysis::TransitionParams &) {
                matrixShown = true;
                return false;
            },
            [&](const SpreadParams &p) {
                seen = p;
                rows = static_cast<int>(data.count());
                // The spread table is open, and held exclusively, for the length of the callback
                // only. Code that needs it has to run in there.
                EXPECT_TRUE(g.tree->ctx.dmTemporary.taSpreadData.isOpen());
                EXPECT_TRUE(g.tree->ctx.dmTemporary.taSpreadData.exclusive());
                return false;
            }));
        EXPECT_FALSE(matrixShown);
        EXPECT_EQ(rows, 4);
        EXPECT_FALSE(g.tree->ctx.dmTemporary.taSpreadData.isOpen()) << "closed again";
        EXPECT_EQ(seen.SpreadMode, tab == ChartTarloLevels ? "Results" : "Percentiles");
        EXPECT_EQ(seen.SpreadSubjectName, w.subjectText());
        // The spread covers the whole group, so its count is groupCount and not the progCount the
        // matrix uses.
        EXPECT_EQ(seen.SpreadGroupCount, w.bars()[static_cast<std::size_t>(girls)].groupCount);
        EXPECT_EQ(seen.SpreadPopupHeading, "Gender: Girls");
        EXPECT_EQ(seen.SpreadReportScope, "Gender: Girls, All pupils");
        // An ASSERT, because the next two lines index positions 5 and 6.
        ASSERT_EQ(seen.title.size(), 7u);
        EXPECT_EQ(seen.title[5], "Gender: Girls");
        EXPECT_EQ(seen.title[6], "Number of pupils: " + std::to_string(seen.SpreadGroupCount));
    }
}

// The window's own wiring: a double-click on a count opens its list, a double-click on an empty one
// says so; a list from which data were saved rebuilds the charts, one closed unchanged does not.
TEST(TfmProgressionGuidance, CountsDrillDownThroughTheWindow) {
    Window g;
    ProgressionGuidance &w = *g.window;
    std::vector<std::string> captions;
    bool changeNext = false;
    qt::GuidanceWindowServices services;
    // Stands in for the pupil list dialog. It notes what would be shown and returns whether data
    // were saved. `changeNext` is captured by reference, so the test can change the answer between
    // two double-clicks.
    services.showPupilList = [&](const MarkDrillDown &d) {
        captions.push_back(d.caption + "|" + std::to_string(d.reports.size()));
        return changeNext;
    };
    qt::TfmProgressionGuidance window(w, g.tree->ui, services);
    window.show();
    QApplication::processEvents();
    // Finds the count by its object name and sends it a real double-click. A renamed widget is
    // reported as a failure and not followed as a null pointer.
    auto doubleClick = [&window](const char *name) {
        QWidget *count = window.findChild<QWidget *>(name);
        if (!count) {
            ADD_FAILURE() << name;
            return;
        }
        const QPointF at(2, 2);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, count->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers at once and returns after the handlers have run, so the captions can
        // be checked straight away and the event may live on the stack.
        QApplication::sendEvent(count, &event);
    };
    const int builds = w.refreshCount();
    doubleClick("lblResultsExistCount");
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0], "All pupils, start and end results exist|3") << "the three reports without TARLO";
    EXPECT_EQ(w.refreshCount(), builds);
    changeNext = true;
    doubleClick("lblMissingDataCount");
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[1], "All pupils, missing either start or end result|3");
    EXPECT_EQ(w.refreshCount(), builds + 1) << "a saved edit rebuilds the charts";
}

// ---- the matrix window and its printed form

struct OpenMatrix {
    // Loads the matrix of bar 0 the way a double-click would, but with no group restriction. The
    // tab decides the parameters. The data must be loaded from the first row before the colours of
    // the two grids are worked out.
    explicit OpenMatrix(Window &g, int tab = ChartProgress) {
        ProgressionGuidance &w = *g.window;
        params = w.transitionParams(tab, 0);
        core::TableComponent &data = g.tree->ctx.dmTemporary.taCompData;
        data.first();
        matrix = std::make_unique<analysis::TransitionMatrix>(g.tree->ctx.lookups, params);
        matrix->LoadData(data);
        matrix->CalculateGridCellColors(G::P, g.tree->ctx.dmLookup.taPgQuartiles);
        matrix->CalculateGridCellColors(G::Nc, g.tree->ctx.dmLookup.taPgQuartiles);
    }
    analysis::TransitionParams params;
    std::unique_ptr<analysis::TransitionMatrix> matrix;
};

// CompData.dbf keeps "SURNAME, FORENAME" cut to its 50 characters (its rows sort by it); the lists
// behind the marks and counts, the matrix cells and the spread bands name each pupil whole.
TEST(GuidanceDrillDowns, ListsNameLongNamedPupilsWhole) {
    // Both names run well past 50 characters: the first is 35 + 2 + 35 = 72. Their letters take
    // more than one byte in UTF-8, so a cut by bytes would show as well.
    const std::pair<std::string, std::string> longNames[] = {
        {"KARAAĞAÇLI-IŞIKLAR-ŞAHİNBAŞIOĞULLAR", "Işıl-Gülşen-Çiğdem-Ayşegül-İpekçiğe"},
        {"ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ", "Maria-Joanna Kowalska-Wiśniewska-Ż"},
    };
    std::vector<SynPupil> pupils = SynTree::f5();
    std::vector<std::string> whole, cut;
    for (std::size_t i = 0; i < std::size(longNames); ++i) {
        pupils[i].surname = longNames[i].first;
        pupils[i].forename = longNames[i].second;
        whole.push_back(longNames[i].first + ", " + longNames[i].second);
        // The name as the table would keep it. For the second pupil the 50th character is the
        // space after "Maria-Joanna" (35 + 2 + 13), so the cut is trimmed. With that space left
        // on, a line ending in the trimmed name would be missed.
        cut.push_back(core::trimmed(core::cutCharacters(whole.back(), 50)));
    }
    Window g(pupils);
    ProgressionGuidance &w = *g.window;
    // How many lines name a long-named pupil; each must name them whole.
    auto named = [&](const std::vector<std::string> &lines, const char *what) {
        // Lines are found by the cut name, which is the beginning of the whole one, so both forms
        // are counted. The whole name is then demanded, and a line that holds just the cut form
        // fails.
        int n = 0;
        for (const std::string &line : lines)
            for (std::size_t i = 0; i < whole.size(); ++i)
                if (line.find(cut[i]) != std::string::npos) {
                    ++n;
                    EXPECT_NE(line.find(whole[i]), std::string::npos) << what << ": " << line;
                }
        return n;
    };

    const analysis::CompResults &r = w.result().results;
    int inWhole = 0;
    for (const analysis::PupilList *l : {&r.MissingDataPupilList, &r.OutOfRangePupilList, &r.ComparablePupilList,
                                         &r.ProgressPupilList, &r.QuartilePupilList})
        inWhole += named(l->lines(), "analysis list");
    // Without a hit the check inside `named` never runs, so a count above zero is what gives the
    // loop its meaning. The same holds for the bars, cells and bands below.
    EXPECT_GT(inWhole, 0);
    ASSERT_FALSE(r.ComparisonBarPupilLists.empty());
    int inBars = 0;
    for (const analysis::PupilList &l : r.ComparisonBarPupilLists[0]) inBars += named(l.lines(), "bar list");
    EXPECT_GT(inBars, 0);

    OpenMatrix open(g);
    const analysis::TransitionMatrix &m = *open.matrix;
    std::optional<std::array<int, 3>> longCell;  // grid, column, row
    for (G grid : {G::P, G::Nc})
        for (int c = 1; c < m.columnCount(grid); ++c)
            for (int row = 1; row < m.rowCount(grid); ++row) {
                // `named` stands before the test of longCell on purpose: turned round, the cells
                // after the first hit would no longer be checked.
                if (named(m.pupilLines(grid, c, row), "matrix cell") > 0 && !longCell)
                    longCell = std::array<int, 3>{grid == G::P ? 0 : 1, c, row};
            }
    ASSERT_TRUE(longCell);
    // The hover hint over that cell, where a person sees it.
    qt::TfmTransitionMatrix matrixWindow(*open.matrix, {});
    matrixWindow.resize(900, 640);
    matrixWindow.show();
    QApplication::processEvents();
    const auto [gi, column, row] = *longCell;
    // Either name will do, since the search kept the first cell that held one of the two pupils.
    const QString hint = matrixWindow.hintFor(gi, column, row);
    EXPECT_TRUE(hint.contains(QString::fromStdString(whole[0])) || hint.contains(QString::fromStdString(whole[1])))
        << hint.toStdString();
    const QRect cell = matrixWindow.grid(gi)->cellRect(column, row);
    // cellRect is in the grid's own coordinates, while the hint is placed on the screen, so the
    // corner is mapped and the size kept.
    matrixWindow.hintWindow()->showForMark(hint, QRect(matrixWindow.grid(gi)->mapToGlobal(cell.topLeft()), cell.size()));
    ::tarlo::test::saveShot(*matrixWindow.hintWindow(), "graphs", "transition-matrix-long-name-hint");
    matrixWindow.hintWindow()->release();

    g.choose->toggleTarlo();
    int inBands = 0;
    g.choose->draw(w.BarSeriesDblClick(
        ChartTarloLevels, 0, [](const analysis::TransitionParams &) { return false; },
        [&](const SpreadParams &p) {
            // The spread is built inside the callback, while its table is open and CompData.dbf
            // holds the bar's pupils.
            CompGrphNew2 spread(spreadParts(g.tree->parts()), p);
            spread.FormCreate();
            for (const analysis::SpreadBand &b : spread.bands()) inBands += named(b.lines, "spread band");
            return false;
        }));
    EXPECT_GT(inBands, 0);
}

TEST(TfmTransitionMatrix, DrawsBothModesAndDrillsDown) {
    Window g;
    OpenMatrix m(g);
    std::vector<std::string> lists;
    qt::MatrixWindowServices services;
    bool changeNext = false;
    services.showPupilList = [&](const ChartMarksFields &f, const std::string &caption) {
        lists.push_back(caption + "|" + f.CallerName + "|" + f.DataWindowCaption + "|" +
                        std::to_string(f.PupilLines.size()));
        return changeNext;
    };
    qt::TfmTransitionMatrix window(*m.matrix, services);
    window.resize(900, 640);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.action("acProgress")->isChecked());
    EXPECT_EQ(window.property("helpContext").toInt(), 3650);
    EXPECT_EQ(window.windowTitle().toStdString(), "Transition matrix for Key Stage 1 to Key Stage 2 for " +
                                                      g.window->subjectText());
    // Every cell of both grids shows the matrix's table of the colouring shown: a caption or a
    // count (nothing for none) on the colour the matrix gives it.
    auto cellsNotAsTheMatrixHasThem = [&](bool quartiles) {
        // Collects the wrong cells instead of failing on each, so one message lists them all as
        // grid:column,row and text, for example "0:14,3 1".
        std::vector<std::string> wrong;
        for (int gi = 0; gi < 2; ++gi) {
            const G grid = gi == 0 ? G::P : G::Nc;
            for (int r = 0; r < m.matrix->rowCount(grid); ++r)
                for (int c = 0; c < m.matrix->columnCount(grid); ++c) {
                    const table::Cell &cell = window.grid(gi)->cell(c, r);
                    const auto bg = cell.style.background;
                    // Packs the cell's colour as 0xRRGGBB to compare it with the matrix: F4, 93,
                    // A4 gives 0xF493A4. A cell without a background counts as white.
                    const analysis::Rgb24 shown =
                        bg ? analysis::Rgb24(bg->r) << 16 | analysis::Rgb24(bg->g) << 8 | bg->b : 0xFFFFFFu;
                    if (cell.display() != m.matrix->cellText(grid, c, r) ||
                        shown != m.matrix->colour(grid, c, r, quartiles) ||
                        cell.style.bold != m.matrix->isCaption(c, r))
                        wrong.push_back(std::to_string(gi) + ":" + std::to_string(c) + "," + std::to_string(r) + " " +
                                        cell.display());
                }
        }
        return wrong;
    };
    EXPECT_EQ(cellsNotAsTheMatrixHasThem(false), std::vector<std::string>{});
    EXPECT_EQ(window.grid(1)->cell(12, 0).span(), 3) << "NC level 1 spans the three sub-levels above it";
    ::tarlo::test::saveShot(window, "graphs", "transition-matrix-progress");
    window.acQuartilesExecute();
    EXPECT_TRUE(window.action("acQuartiles")->isChecked());
    EXPECT_EQ(cellsNotAsTheMatrixHasThem(true), std::vector<std::string>{});
    ::tarlo::test::saveShot(window, "graphs", "transition-matrix-quartiles");

    // Empty cells: no selection, no hint, no drill-down.
    EXPECT_FALSE(window.grid(0)->selectCell(13, 3));
    EXPECT_TRUE(window.hintFor(0, 13, 3).isEmpty());
    EXPECT_FALSE(window.cellDblClick(0, 13, 3));
    EXPECT_TRUE(lists.empty());
    // The neighbour of the empty cell holds one pupil, so the two together show that the count
    // decides whether a cell can be selected.
    EXPECT_TRUE(window.grid(0)->selectCell(14, 3));
    EXPECT_TRUE(window.hintFor(0, 14, 3).startsWith("Double-click chart mark to drill down to pupil results"));
    // The hint over a cell, shown where a person would see it.
    const QRect cell = window.grid(0)->cellRect(14, 3);
    window.hintWindow()->showForMark(window.hintFor(0, 14, 3),
                                     QRect(window.grid(0)->mapToGlobal(cell.topLeft()), cell.size()));
    ::tarlo::test::saveShot(*window.hintWindow(), "graphs", "transition-matrix-hint");
    window.hintWindow()->release();

    EXPECT_FALSE(window.cellDblClick(0, 14, 3));
    ASSERT_EQ(lists.size(), 1u);
    // The parts are the caption, the caller, the data window's caption and the number of pupil
    // lines, here one.
    EXPECT_EQ(lists[0], "P03 to 14|TransitionMatrix|All pupils, P03 to 14: " + m.params.PopupDescription + "|1");
    EXPECT_TRUE(window.isVisible()) << "nothing changed: the matrix stays";
    changeNext = true;
    // cellDblClick passes on the service's answer. True also marks the data as changed and closes
    // the window, so this has to be the last step of the test.
    EXPECT_TRUE(window.cellDblClick(1, 4, 2));
    EXPECT_TRUE(window.pupilDataChanged());
    EXPECT_FALSE(window.isVisible()) << "a change closes the matrix";
}

TEST(TfmTransitionMatrix, ATallHintSaysTooManyPupils) {
    QWidget host;
    qt::ChartHintWindow hint(&host);
    QString many;
    // 400 lines are far taller than a screen. The text is then replaced as a whole and not
    // shortened, as the exact comparison below shows.
    for (int i = 0; i < 400; ++i) many += QString("Pupil %1 (No needs recorded):     PM: P03 to 14, +11 Lvls\r").arg(i);
    hint.showForMark(many, QRect(10, 10, 20, 16));
    EXPECT_EQ(hint.text().toStdString(),
              "Too many pupils to display popup hint - double-click chart mark to display a scrollable window listing "
              "pupils");
}

TEST(TfmTransitionMatrixReport, KeyStage1To2OnOnePage) {
    Window g;
    for (int tab : {ChartProgress, ChartQuartiles}) {
        SCOPED_TRACE(tab);
        // A new matrix for each tab, since the colouring to print comes from the parameters of the
        // tab it was opened from.
        OpenMatrix m(g, tab);
        auto form = makeTransitionMatrixReport(chartPageParts(g.tree->ctx), *m.matrix);
        reports::Report &r = form->report();
        EXPECT_TRUE(r.page.landscape);
        // The report prints the matrix's own table in the colouring shown.
        const table::ReportTable &t = form->table();
        EXPECT_EQ(t.columns.size(), 21u) << "the key stage 1 to 2 grids print 21 columns, not 26";
        // The report stacks both grids in one table, so its rows are the sum of the two.
        EXPECT_EQ(t.rows().size(), std::size_t(m.matrix->rowCount(analysis::TransitionMatrix::P) +
                                               m.matrix->rowCount(analysis::TransitionMatrix::Nc)));
        // Row 3, column 14 of the first grid is the cell the window test drills into, with one
        // pupil. The two tabs must print the same number on different colours.
        const table::Cell &cell = t.rows().at(3).cell(14);
        EXPECT_EQ(cell.number(), 1);
        EXPECT_EQ(cell.style.background, tab == ChartProgress ? (table::Rgb{0xF4, 0x93, 0xA4}) : (table::Rgb{0x8A, 0xB5, 0xB4}));
        const std::string pdf = ::tarlo::test::testOutputFolder("graphs") + "/transition-matrix-" +
                                (tab == ChartProgress ? "progress" : "quartiles") + ".pdf";
        // An earlier run's file is removed first, so that it cannot pass for this run's output.
        // Removing a file that is not there is no error.
        std::filesystem::remove(pdf);
        reports::ReportLayout layout(r, reports::RenderTarget::File);
        ASSERT_TRUE(layout.start());
        reports::PdfExporter().write(layout, pdf, {r.title, {}});
        EXPECT_EQ(::tarlo::test::pdfPages(pdf), 1);
        const std::string text = ::tarlo::test::pdfText(pdf);
        EXPECT_EQ(reports::test::rowsMissingFromPdf(t, text), std::vector<std::string>{}) << text;
        // The drawing beside the table: the legend of the colouring shown, the count and the axes.
        const std::string legend = tab == ChartProgress ? "1 levels" : "Lower quartile";
        for (const std::string &s : {std::string("Number of learners"), std::string("Page 1"), legend,
                                     m.params.leftAxisInfo, m.params.topAxisInfo,
                                     std::string("Pupils for whom progress can be calculated")})
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        // The page as a person sees it.
        ::tarlo::test::runCommand("pdftoppm -png -r 80 -f 1 -l 1 " + ::tarlo::test::shellQuoted(pdf) + " " +
                                  ::tarlo::test::shellQuoted(pdf.substr(0, pdf.size() - 4)));
    }
}

TEST(TfmTransitionMatrixReport, ACancelledPrinterSetUpPrintsNothing) {
    Window g;
    OpenMatrix m(g);
    auto form = makeTransitionMatrixReport(chartPageParts(g.tree->ctx), *m.matrix);
    int renderings = 0;
    auto before = form->report().beforePrint;
    // Wraps the report's own handler to count its calls and then passes the event on, so the
    // report would still print as usual if it got that far.
    form->report().beforePrint = [&](reports::ReportEvent &e) {
        ++renderings;
        return before(e);
    };
    // The printer set-up is cancelled as soon as it is up.
    QTimer cancel;
    // The set-up dialog blocks the test in its own event loop, so a timer has to cancel it. It
    // repeats every 50 ms: ticks before the dialog is up find no modal widget, the cast gives null
    // and nothing happens.
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dialog->reject();
    });
    cancel.start(50);
    // Cancelling makes the call return false, and the count of zero shows that the layout was not
    // even begun.
    EXPECT_FALSE(reports::printReportWithDialog(form->report(), nullptr, g.tree->ui));
    EXPECT_EQ(renderings, 0);
}

}  // namespace
}  // namespace tarlo::graphs::test
