// The pupil list behind a chart mark: the parts of a line it hides, the menu's pupil name, where
// the list goes on the screen, the current-year table restricted to the listed pupils (or to the
// chosen section), the per-pupil window opened to view or edit with its captions and rights, and
// the list drawn offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QMenu>

#include "graphs/kinds/ChartMarksPopup.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/qt/TfmChartMarksPopup.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynTree;

// Holds both parts a listed line can have. The exact spacing counts: five spaces stand before each
// marker, and the expected texts below show how many are left after a cut.
const std::string kAnn =
    "Able, Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ     TARLO: P03 to 14, Pctl +43, Pts +6.00";

// Hiding the first part takes out everything from its marker through "TARLO:", so the second part
// follows the name directly. Hiding the second cuts from its marker to the end and leaves one of
// the five spaces, which is why two of the expected texts end in a blank.
TEST(ChartMarksPopup, HidesOnePartOfALine) {
    struct Case {
        std::string value;
        bool hidePm, hideTarlo;
        std::string shown;
    } cases[] = {
        {kAnn, true, false, "Able, Ann (No needs recorded): P03 to 14, Pctl +43, Pts +6.00"},
        {kAnn, false, true, "Able, Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ "},
        // Both flags: only the progression-materials part goes.
        {kAnn, true, true, "Able, Ann (No needs recorded): P03 to 14, Pctl +43, Pts +6.00"},
        {kAnn, false, false, kAnn},
        // A line without the marker is shown as it is.
        {"Bell, Bo (No needs recorded): P4 to P5, 20 to 40", true, false,
         "Bell, Bo (No needs recorded): P4 to P5, 20 to 40"},
        {"Bell, Bo (No needs recorded): no start level, no end level", false, true,
         "Bell, Bo (No needs recorded): no start level, no end level"},
        {"Case, Cy (SLD):     TARLO: start level OOR", false, true, "Case, Cy (SLD): "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(hideLinePart(c.value, c.hidePm, c.hideTarlo), c.shown);
    }
}

// A stored line is split at its first "=", so "5=a=b (c)" keeps "a=b (c)" as its value. Without a
// separator the whole line is the name and the value is empty.
TEST(ChartMarksPopup, SplitsLinesAndNamesPupils) {
    struct Case {
        std::string line;
        std::string name, value;
        std::uint32_t recno;
    } cases[] = {
        {"12=" + kAnn, "12", kAnn, 12},
        {"Heading=READING", "Heading", "READING", 0},
        {"GroupName=Class: 4B", "GroupName", "Class: 4B", 0},
        {"0=Nobody (x)", "0", "Nobody (x)", 0},
        {"-3=Nobody (x)", "-3", "Nobody (x)", 0},
        {"7a=Nobody (x)", "7a", "Nobody (x)", 0},
        {"5=a=b (c)", "5", "a=b (c)", 5},
        {"no separator", "no separator", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const PupilListLine l = splitPupilLine(c.line);
        EXPECT_EQ(l.name, c.name);
        EXPECT_EQ(l.value, c.value);
        // The record number is 0, meaning no pupil, unless the whole name is a positive number:
        // "0", "-3" and "7a" all give 0, as headings do.
        EXPECT_EQ(l.recno(), c.recno);
    }
    struct Name {
        std::string shown, name;
    } names[] = {
        {"    Able, Ann (No needs recorded): P03", "Able, Ann"},
        {"9991234, Bell, Bo (SLD): P4", "9991234, Bell, Bo"},
        {"READING", ""},
        // A heading with a bracket names itself; display and edit then refuse it.
        {"Prior attainment (whole levels only): 2", "Prior attainment"},
    };
    // The menu's name is what stands before the bracket, without the leading spaces. A number in
    // front stays part of it, and a line with no bracket gives an empty name.
    for (const Name &n : names) EXPECT_EQ(menuPupilName(n.shown), n.name) << n.shown;
}

TEST(ChartMarksPopup, Placement) {
    // The first case traced: 10 lines of 16 plus 4 make a list 164 high, and the frame's 30 makes
    // the window 194. The text's 300 plus 8 makes the list 308 wide, and the frame's 8 makes the
    // window 316.
    PopupPlacementInput base;
    base.workArea = {0, 0, 1280, 1000};
    base.left = 600;
    base.top = 300;
    base.textWidth = 300;
    base.itemHeight = 16;
    base.frameWidth = 8;
    base.frameHeight = 30;
    base.menuBarHeight = 22;
    base.toolBarHeight = 40;
    base.captionWidth = 200;
    base.markWidth = 10;
    // The expected values are the window's rectangle, the list's width and height, and a flag that
    // is true only for the list too tall for the work area. Moving up gives top 806 (1000 - 194),
    // and the flush right edge gives left 964 (1280 - 316). When the window is both too low and
    // too far right, it ends at 1086, left of the mark at 1100, so that moving it up does not
    // cover the mark.
    struct Case {
        const char *what;
        int left, top, lines, captionWidth;
        PopupPlacement placed;
    } cases[] = {
        {"fits where it is", 600, 300, 10, 200, {{600, 300, 316, 194}, 308, 164, false}},
        {"moved up to end at the bottom", 600, 900, 10, 200, {{600, 806, 316, 194}, 308, 164, false}},
        {"taller than the work area: under the tool bar, 25 wider", 600, 300, 80, 200,
         {{600, 82, 333, 918}, 325, 888, true}},
        {"caption wider than the lines", 600, 300, 10, 500, {{600, 300, 508, 194}, 500, 164, false}},
        {"right edge, not moved: flush with the edge", 1100, 300, 10, 200, {{964, 300, 316, 194}, 308, 164, false}},
        {"right edge, moved up: left of the mark", 1100, 900, 10, 200, {{770, 806, 316, 194}, 308, 164, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PopupPlacementInput in = base;
        in.left = c.left;
        in.top = c.top;
        in.lineCount = c.lines;
        in.captionWidth = c.captionWidth;
        EXPECT_EQ(placeChartMarksPopup(in), c.placed);
    }
}

// SYN's six pupils (record n is pupil n), taMinus0 open on all of them.
struct World {
    SynTree tree{SynTree::f5()};
    std::vector<std::vector<std::uint32_t>> visited;  // what each opened window could step through
    std::vector<PupilDrillDown> opened;
    std::uint32_t endOn = 0;  // the record the window is left on (0: where it opened)
    bool saves = false;

    // Sets the two things editing depends on, a main installation and an Administrator. Tests of
    // refusal change them afterwards.
    World() {
        tree.openForAnalysis();
        tree.ctx.settings.MainInstallation = true;
        tree.ctx.user.CurrentUserRole = "Administrator";
    }
    core::TableComponent &m() { return tree.ctx.dmPupilData.taMinus0; }
    // Lists the records that can be reached under whatever restriction the table has at the
    // moment, in table order. The cursor is put back at the end, so that looking does not change
    // the record the popup reads next.
    std::vector<std::uint32_t> walk() {
        std::vector<std::uint32_t> out;
        const std::uint32_t at = m().recno();
        for (bool ok = m().first(); ok && !m().eof(); ok = m().next()) out.push_back(m().recno());
        m().goTo(at);
        return out;
    }
    // Stands in for the per-pupil window. It notes the request and the records open to it at that
    // moment, then moves the cursor as a user stepping through would, which is how the popup
    // learns where the window was left. Only an edit with saves set reports a change. The function
    // holds this, so the World must outlive any popup made from it.
    PupilDataOpener opener() {
        return [this](const PupilDrillDown &d) {
            opened.push_back(d);
            visited.push_back(walk());
            if (endOn) m().goTo(endOn);
            return d.edit && saves;
        };
    }
    ChartMarksPopup popup(ChartMarksFields f, DrillDownCallerTexts t = {}) {
        return ChartMarksPopup(chartMarksParts(tree.ctx), tree.ui, std::move(f), opener(), std::move(t));
    }
};

// Describes a click on an ordinary chart mark. Section, summary and all-pupils flags keep their
// defaults, so a test that needs one sets it before making the popup.
ChartMarksFields listOf(std::vector<std::string> lines, std::string caller = "PctlGrph") {
    ChartMarksFields f;
    f.PupilLines = std::move(lines);
    f.CallerName = std::move(caller);
    f.IsChartMark = true;
    return f;
}

TEST(ChartMarksPopup, RestrictsTheCurrentYearToTheListedPupils) {
    World w;
    ChartMarksFields f = listOf({"5=Eyre, Ed (No needs recorded): P4", "1=Able, Ann (No needs recorded): P4",
                                 "5=Eyre, Ed (No needs recorded): P4"});
    f.DataWindowCaption = "Year 5, results around P4";
    ChartMarksPopup p = w.popup(f);
    // An unsectioned list restricts the table as soon as the form is shown, before anything is
    // selected.
    p.FormShow();
    EXPECT_EQ(p.ShownRecords(), (std::vector<std::uint32_t>{1, 5}));
    EXPECT_EQ(w.walk(), (std::vector<std::uint32_t>{1, 5}));
    p.select(0);
    p.miDisplayClick();
    ASSERT_EQ(w.opened.size(), 1u);
    EXPECT_FALSE(w.opened[0].edit);
    EXPECT_EQ(w.opened[0].caption, "Year 5, results around P4");
    EXPECT_EQ(w.tree.ui.waitNotices().back().caption, "Display TARLO assessment data");
    // The notice was put up while the window was being opened and has been taken down again by the
    // time the click returns.
    EXPECT_FALSE(w.tree.ui.waitNoticeShowing());
    EXPECT_FALSE(p.PupilDataChanged());
}

TEST(ChartMarksPopup, AHeadingIsRefused) {
    World w;
    ChartMarksPopup p =
        w.popup(listOf({"Heading=READING", "GroupName=Prior attainment (whole levels only): 2", "2=Bell, Bo (x): P4"}));
    p.FormShow();
    // Neither name before the "=" is a number, so both lines have record number 0 and are refused
    // for display and for edit. The opener must not be reached at all.
    for (int line : {0, 1}) {
        p.select(line);
        p.miDisplayClick();
        EXPECT_EQ(w.tree.ui.lastMessage().text, kHeadingSelected);
        EXPECT_FALSE(p.miEditHistoricClick());
        EXPECT_EQ(w.tree.ui.lastMessage().text, kHeadingSelected);
    }
    EXPECT_TRUE(w.opened.empty());
    // The group heading with a bracket enables the items, which then refuse it (above).
    EXPECT_TRUE(p.menuFor(1).enabled);
    EXPECT_EQ(p.menuFor(1).display, "Display TARLO assessment data for Prior attainment");
    EXPECT_FALSE(p.menuFor(0).enabled);
    EXPECT_EQ(p.menuFor(0).edit, "Edit TARLO assessment data");
}

TEST(ChartMarksPopup, SteppingStaysInTheChosenSection) {
    World w;
    ChartMarksFields f = listOf({"Heading=READING", "1=    Able, Ann (x): a", "2=    Bell, Bo (x): b",
                                 "Heading=WRITING", "3=    Case, Cy (x): c", "1=    Able, Ann (x): d",
                                 "4=    Dale, Di (x): e"},
                                "CompGrphNew1");
    // With this flag the table is narrowed when a pupil is opened, to the section that pupil's
    // line belongs to, and not when the form is shown.
    f.BySections = true;
    f.HidePmPart = true;
    DrillDownCallerTexts t;
    t.FilterCaption = "All pupils";
    t.startItem = "Summer 2010 (Result)";
    t.endItem = "Current 2011 (Result)";
    t.basisNeedText = "Ignore";
    ChartMarksPopup p = w.popup(f, t);
    p.caption = "Class: 4B, above expected progress";
    p.FormShow();
    // A sectioned list leaves the table alone until a section is chosen.
    EXPECT_EQ(w.walk().size(), 6u);
    p.select(4);
    w.endOn = 4;
    p.miDisplayClick();
    ASSERT_EQ(w.visited.size(), 1u);
    EXPECT_EQ(w.visited[0], (std::vector<std::uint32_t>{1, 3, 4}));
    // The last pupil shown is selected, within the section (Ann is listed twice).
    EXPECT_EQ(p.selectedLine(), 6);
    w.endOn = 1;
    p.miDisplayClick();
    EXPECT_EQ(p.selectedLine(), 5);
    // The popup's own caption leads, followed by the filter, the two compared items and the basis
    // need. No subject is given in this sectioned list.
    EXPECT_EQ(w.opened[0].caption, "Class: 4B, above expected progress: All pupils, Summer 2010 (Result) to Current "
                                   "2011 (Result), Basis need: Ignore");
}

TEST(ChartMarksPopup, ViewCaptionsPerCaller) {
    World w;
    auto &inst = w.tree.ctx.installation;
    DrillDownCallerTexts t;
    t.FilterCaption = "Class equals 4B";
    t.subjectText = "Reading";
    t.startItem = "Summer 2010 (Result)";
    t.endItem = "Current 2011 (Result)";
    t.basisNeedText = "SLD";
    t.keyStageText = "Key Stage 2";
    t.ncYearText = "Year 5";
    t.analyzeProgressText = "Progress from last summer";
    // Each row picks one wording by caller and flags. "Cap" is the popup's own caption; a summary
    // mark in a sectioned list puts the section heading and the band caption in its place. The
    // basis need appears for the guidance caller only when the Tarlo page is shown. The school is
    // added for CompGrphNew2 on an LA, while PctlGrph on an LA keeps its caption unchanged.
    struct Case {
        const char *what;
        std::string caller;
        bool heading, chartMark, allPupils, grouped, tarloPage, la;
        std::string school;
        std::string caption;
    } cases[] = {
        {"comparison, all pupils", "CompGrphNew1", false, false, true, false, false, false, "",
         "Display TARLO assessment data for Class equals 4B"},
        {"comparison, sections, chart mark", "CompGrphNew1", true, true, false, false, false, false, "",
         "Cap: Class equals 4B, Summer 2010 (Result) to Current 2011 (Result), Basis need: SLD"},
        {"comparison, sections, summary mark", "CompGrphNew1", true, false, false, false, false, false, "",
         "READING, comparison possible: Class equals 4B, Summer 2010 (Result) to Current 2011 (Result), Basis "
         "need: SLD"},
        {"comparison, grouped bars", "CompGrphNew1", false, true, false, true, false, false, "",
         "Cap: Class equals 4B, Reading, Summer 2010 (Result) to Current 2011 (Result), Basis need: SLD"},
        {"comparison, plain", "CompGrphNew1", false, true, false, false, false, false, "",
         "Cap: Reading, Summer 2010 (Result) to Current 2011 (Result), Basis need: SLD"},
        {"guidance, all pupils", "ProgressionGuidance", false, false, true, false, false, false, "",
         "Display TARLO assessment data for Class equals 4B for current NC Year Year 5"},
        {"guidance, Tarlo page", "ProgressionGuidance", false, true, false, false, true, false, "",
         "Cap: Reading, Key Stage 2 for current NC Year Year 5, Progress from last summer, Basis need: SLD"},
        {"guidance, no Tarlo page", "ProgressionGuidance", false, true, false, false, false, false, "",
         "Cap: Reading, Key Stage 2 for current NC Year Year 5, Progress from last summer"},
        {"spread on a school", "CompGrphNew2", false, true, false, false, false, false, "", "Spread words"},
        {"spread on an LA, all schools", "CompGrphNew2", false, true, false, false, false, true, "",
         "Spread words, All schools"},
        {"spread on an LA, one school", "CompGrphNew2", false, true, false, false, false, true, "9991234",
         "Spread words, DfE 9991234, Hill School"},
        {"percentile graph", "PctlGrph", false, true, false, false, false, true, "", "Spread words"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one World, so the installation fields are set afresh on every pass;
        // otherwise an LA row would leak into the next.
        inst.LaModule = c.la;
        inst.SchoolNumber = c.school;
        inst.SchoolName = c.school.empty() ? "" : "Hill School";
        ChartMarksFields f = listOf({}, c.caller);
        if (c.heading) f.PupilLines = {"Heading=READING", "1=Able, Ann (x): a"};
        else f.PupilLines = {"1=Able, Ann (x): a"};
        f.IsChartMark = c.chartMark;
        // The all-pupils rows therefore have the summary flag set as well, and the all-pupils
        // wording has to win over it.
        f.IsSummaryMark = !c.chartMark;
        f.IsAllPupilsMark = c.allPupils;
        f.BandCaption = "comparison possible";
        f.DataWindowCaption = "Spread words";
        DrillDownCallerTexts texts = t;
        texts.groupedBars = c.grouped;
        texts.tarloPageShown = c.tarloPage;
        ChartMarksPopup p = w.popup(f, texts);
        p.caption = "Cap";
        p.FormShow();
        p.select(static_cast<int>(f.PupilLines.size()) - 1);
        EXPECT_EQ(p.viewCaption(), c.caption);
    }
}

TEST(ChartMarksPopup, EditsWithTheRightAndTellsOfChanges) {
    World w;
    ChartMarksPopup p = w.popup(listOf({"1=Able, Ann (No needs recorded): P4", "2=Bell, Bo (x): P6"}));
    p.FormShow();
    p.select(0);
    // Nothing saved: no message, the list stays.
    EXPECT_FALSE(p.miEditHistoricClick());
    ASSERT_EQ(w.opened.size(), 1u);
    EXPECT_TRUE(w.opened[0].edit);
    // The caption turns the listed "Able, Ann" round to "Ann Able", and so do the messages below.
    EXPECT_EQ(w.opened[0].caption, "Maintain current and historic TARLO data for Ann Able");
    EXPECT_EQ(w.tree.ui.waitNotices().back().caption, "Maintain TARLO assessment data");
    EXPECT_TRUE(w.tree.ui.messages().empty());

    // From here the window reports saved changes. The click then returns true, the popup remembers
    // the change, and the user is told what will be refreshed.
    w.saves = true;
    EXPECT_TRUE(p.miEditHistoricClick());
    EXPECT_TRUE(p.PupilDataChanged());
    EXPECT_EQ(w.tree.ui.lastMessage().text,
              "Changes have been made in TARLO to the data recorded for Ann Able that may affect the data presented on "
              "this graph.\r\rWhen you click 'OK', the graph will be refreshed to take account of any changes you may "
              "have made.");

    // The same change made from this caller needs another message, because its own graph is closed
    // and a different one is refreshed.
    ChartMarksFields spread = listOf({"2=Bell, Bo (x): P6"}, "CompGrphNew2");
    ChartMarksPopup s = w.popup(spread);
    s.FormShow();
    EXPECT_TRUE(s.miEditHistoricClick());
    EXPECT_EQ(w.tree.ui.lastMessage().text,
              "Changes have been made in TARLO to the data recorded for Bo Bell that may affect the data presented on "
              "this graph.\r\rWhen you click 'OK', the 'spread of differences' graph will be closed and the 'progress "
              "vs expectations' graph will be refreshed to take account of any changes you may have made.");

    // A Teacher (and a guest installation) may not edit, whatever the menu shows.
    const std::size_t before = w.opened.size();
    // Each pair fails just one of the two conditions, so both are shown to be needed. The popup
    // was made while editing was allowed, which means the right is looked up at each call and not
    // kept from the start; the list's hint follows it too.
    for (auto [main, role] : {std::pair{true, "Teacher"}, std::pair{false, "Administrator"}}) {
        w.tree.ctx.settings.MainInstallation = main;
        w.tree.ctx.user.CurrentUserRole = role;
        EXPECT_FALSE(s.editAllowed());
        EXPECT_FALSE(s.miEditHistoricClick());
        EXPECT_EQ(s.listHint(), "Double-click to view TARLO data");
    }
    EXPECT_EQ(w.opened.size(), before);
}

TEST(ChartMarksPopup, EditCaptionNamesThePupilsSchoolWithoutChangingTheScope) {
    SynTree tree(SynTree::f5(), {}, mkdemo::InstallType::La);
    tree.openForAnalysis();
    tree.ctx.settings.MainInstallation = true;
    tree.ctx.user.CurrentUserRole = "Administrator";
    auto &inst = tree.ctx.installation;
    inst.LaModule = true;
    // An empty number stands for all schools. The caption then takes the pupil's school from the
    // number that leads the listed line, 9991234.
    inst.SchoolNumber.clear();
    inst.SchoolName = "All schools";
    std::vector<std::string> captions;
    // Keeps only the captions and reports nothing saved, so no message about changes comes into
    // play.
    ChartMarksPopup p(chartMarksParts(tree.ctx), tree.ui, listOf({"1=9991234, Able, Ann (x): a"}), [&](const PupilDrillDown &d) {
        captions.push_back(d.caption);
        return false;
    });
    p.FormShow();
    p.miEditHistoricClick();
    inst.SchoolNumber = "9990001";
    inst.SchoolName = "Chosen School";
    p.miEditHistoricClick();
    ASSERT_EQ(captions.size(), 2u);
    // Finding the text at position 0 makes this a test of the beginning only; the school's name
    // that follows comes from the data and is not fixed here.
    EXPECT_EQ(captions[0].rfind("Maintain current and historic TARLO data for Ann Able, DfE 9991234, ", 0), 0u)
        << captions[0];
    // Once a school is chosen, its number and name are used, although the line still begins with
    // 9991234.
    EXPECT_EQ(captions[1], "Maintain current and historic TARLO data for Ann Able, DfE 9990001, Chosen School");
    inst.SchoolNumber.clear();
    EXPECT_EQ(inst.SchoolName, "Chosen School");
}

TEST(ChartMarksPopup, ListDrawnOffscreen) {
    World w;
    std::vector<std::string> lines = {"Heading=READING"};
    const char *names[] = {"Able, Ann", "Bell, Bo", "Case, Cy", "Dale, Di"};
    // The heading takes row 0, so row n of the list is also record n.
    for (int i = 0; i < 4; ++i)
        lines.push_back(std::to_string(i + 1) + "=    " + names[i] +
                        " (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ     TARLO: P03 to 14, Pctl +43, Pts "
                        "+6.00");
    ChartMarksFields f = listOf(lines, "CompGrphNew1");
    f.HidePmPart = true;
    ChartMarksPopup logic(chartMarksParts(w.tree.ctx), w.tree.ui, f, w.opener());
    logic.caption = "Class: 4B, above expected progress";
    bool ran = false;
    // Added before the window is made, so that it is there when the menu is built. The callback
    // only shows that the item was run.
    logic.reportItems.push_back({{}, "Report for all selected pupils, by comparison band", [&] { ran = true; }});
    qt::TfmChartMarksPopup window(logic);
    // Fills the list and places the window without showing it; the checks up to show() rely on
    // that.
    window.prepare(QPoint(40, 40));
    ASSERT_EQ(window.listBox()->count(), 5);
    // The first part is hidden, but the four leading spaces that set pupils in under their heading
    // are kept.
    EXPECT_EQ(window.listBox()->item(1)->text().toStdString(),
              "    Able, Ann (No needs recorded): P03 to 14, Pctl +43, Pts +6.00");
    EXPECT_EQ(window.listBox()->toolTip().toStdString(),
              "Double-click to view TARLO data, right-click for more options");
    // Asking for a row's menu is what sets the action texts for that pupil, so it has to come
    // before they are read. Row 2 is Bo.
    QMenu *menu = window.menuFor(2);
    EXPECT_EQ(window.displayAction()->text().toStdString(), "Display TARLO assessment data for Bell, Bo");
    EXPECT_TRUE(window.editAction()->isVisible());
    // The report item stands last in the menu. Triggering it directly runs its callback without
    // opening the menu on the screen.
    menu->actions().back()->trigger();
    EXPECT_TRUE(ran);
    window.show();
    tarlo::test::saveShot(window, "graphs", "chart-marks-popup");
    // The window must be at least as wide as a pupil's line, measured in its own font, so that the
    // line can be read whole.
    EXPECT_GE(window.width(), window.fontMetrics().horizontalAdvance(window.listBox()->item(1)->text()));
}

}  // namespace
}  // namespace tarlo::graphs::test
