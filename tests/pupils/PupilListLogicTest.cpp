// The pupil list over a real current-year table: filters, range checks, saving first, the
// paging keys, the navigator and what the panel shows in each mode.

#include <gtest/gtest.h>

#include "pupils/PupilListLogic.h"
#include "tests/pupils/PupilListWorld.h"

namespace tarlo::pupils::test {
namespace {

// Pupils 1, 2, 3, 4 and 7 are selected pupils of school 9991234 and make up the full list; 5 and 6
// are there to be left out. The constructor stops after prepare, so a test can still change the
// world or the modes before it calls start.
class PupilList : public ::testing::Test {
protected:
    PupilList() {
        world.add({1, "ADAMS", "Amy", "7B", 7});
        // The class name holds a quotation mark, so a class filter has to cope with the delimiter
        // of its own text. With 7B and 7BX beside it, an inexact match would show up as an extra
        // id.
        world.add({2, "BROWN", "Ben", "7\"B", 7, true, "9991234", "PMLD", "HI", "None", 2});
        world.add({3, "CLARK", "Cy", "7BX", 8, true, "9991234", "MLD", "None", "HI"});
        world.add({4, "DAVIS", "Di", "7\"B", 10, true, "9991234", "SLD", "ASD", "None", 1});
        world.add({5, "EVANS", "Ed", "7B", 7, false});             // not selected
        world.add({6, "FROST", "Flo", "7B", 7, true, "9990001"});  // another school
        world.add({7, "GREEN", "Gil", "5A", 5});
        world.openCurrentYear();
        host.windowModes.PupilDataAccess = "Edit";
        host.windowModes.PupilDataEditable = true;
        logic.setHost(&host);
        logic.prepare(host.windowModes);
    }

    // Gives the item count when the caption is missing, since std::find then returns end(), so a
    // usable index must be below filterItems().size().
    int filterOf(const std::string &caption) const {
        const auto &items = logic.filterItems();
        return static_cast<int>(std::find(items.begin(), items.end(), caption) - items.begin());
    }
    // Searches the items of the filter now in force, so call it after filterChanged; an index
    // found under one filter means nothing under another.
    int conditionOf(const std::string &text) const {
        const auto &items = logic.condition1Items();
        return static_cast<int>(std::find(items.begin(), items.end(), text) - items.begin());
    }

    PupilListWorld world;
    RecordingHost host;
    PupilListLogic logic{world.ctx.dmPupilData.taMinus0,
                         world.ui,
                         {world.ctx.lookups, world.ctx.aspects.OtherNeedCodes, world.ctx.installation, world.ctx.years,
                          world.ctx.settings}};
};

// host.listed gets one entry for each call, so comparing it with a single true also proves that
// start reports the list just once.
TEST_F(PupilList, StartsWithTheSchoolsSelectedPupils) {
    logic.start();
    EXPECT_EQ(logic.filterIndex(), 0);
    EXPECT_EQ(world.listedIds(), (std::vector<int>{1, 2, 3, 4, 7}));
    EXPECT_EQ(host.listed, std::vector<bool>{true});
    EXPECT_FALSE(logic.condition1Enabled());
    EXPECT_FALSE(logic.condition2Visible());
    EXPECT_EQ(host.rules.back().filter, 0);
    EXPECT_EQ(host.saves, 1);
}

struct ListCase {
    std::string filter;
    std::string condition1;  // empty: the first item
    std::vector<int> ids;
};

// The cases run on one logic object without a restart, so every filter has to replace the one
// before it. All pupils at the end shows that no earlier condition is left in force.
TEST_F(PupilList, EachFilterListsExactlyItsPupils) {
    logic.start();
    // SLD finds 4, which names it, and 1 and 7, which get it from the default in Pupil. HI finds 2
    // through its first other need and 3 through its second. Y07 leaves out 5 and 6 although both
    // are in year 7, as the school and selection conditions still apply.
    const std::vector<ListCase> cases = {
        {"Class equals", "7B", {1}},
        {"Class equals", "7\"B", {2, 4}},
        {"Class equals", "7BX", {3}},
        {"Key Stage equals", "KS3", {1, 2, 3}},
        {"NC Year equals", "Y07", {1, 2}},
        {"Degree of learning difficulty is", "SLD", {1, 4, 7}},
        {"Other categories of need include", "HI", {2, 3}},
        {"Pupils eligible in 2010/2011 for", "Service child", {2}},
        {"All pupils", "", {1, 2, 3, 4, 7}},
    };
    for (const ListCase &c : cases) {
        const int f = filterOf(c.filter);
        ASSERT_LT(f, static_cast<int>(logic.filterItems().size())) << c.filter;
        logic.filterChanged(f);
        if (!c.condition1.empty()) {
            const int i = conditionOf(c.condition1);
            ASSERT_LT(i, static_cast<int>(logic.condition1Items().size())) << c.condition1;
            logic.condition1Changed(i);
        }
        EXPECT_EQ(world.listedIds(), c.ids) << c.filter << " " << c.condition1;
    }
    EXPECT_TRUE(world.ui.messages().empty());
}

TEST_F(PupilList, TheClassFilterIsTheTablesQuery) {
    logic.start();
    logic.filterChanged(filterOf("Class equals"));
    logic.condition1Changed(conditionOf("7B"));
    // The class is padded with blanks to ten characters. Without them 7B would be a leading part
    // of 7BX, and a comparison that stops at the shorter text would take both.
    EXPECT_EQ(world.ctx.dmPupilData.taMinus0.filter(),
              "SELECTED.and.( QKeyVal(\"SCHOOL_NUM\")=\"9991234\".and.QKeyVal(\"CLASS\")=\"7B        \" )");
}

TEST_F(PupilList, RangesStartAtTheFirstItemAndEndAtTheLast) {
    logic.start();
    logic.filterChanged(filterOf("Key Stage in the range"));
    EXPECT_TRUE(logic.condition2Visible());
    EXPECT_EQ(logic.condition1Index(), 0);
    EXPECT_EQ(logic.condition2Index(), 2);
    EXPECT_EQ(world.listedIds(), (std::vector<int>{1, 2, 3, 4, 7}));
    EXPECT_EQ(host.rules.back().yearGroupReadOnly, true);
}

// The items are Y05, Y07, Y08 and Y10 at indexes 0 to 3. After a reversed choice the box just
// changed takes the index of the other box, which leaves a range of one year.
TEST_F(PupilList, AReversedRangeIsToldAndReset) {
    logic.start();
    logic.filterChanged(filterOf("NC Year in the range"));  // Y05 .. Y10
    logic.condition2Changed(1);                             // .. Y07
    EXPECT_EQ(world.listedIds(), (std::vector<int>{1, 2, 7}));
    // Index 3 lies beyond the end at 1, so the start is reset to 1 and not to its earlier 0. The
    // range is now Y07 to Y07, which drops pupil 7 of year 5.
    logic.condition1Changed(3);  // Y10 .. Y07
    EXPECT_EQ(world.ui.lastMessage().text, "Start point for range cannot be greater than end point for range");
    EXPECT_EQ(world.ui.lastMessage().kind, ui::MessageKind::Error);
    EXPECT_EQ(logic.condition1Index(), 1);
    EXPECT_EQ(world.listedIds(), (std::vector<int>{1, 2}));

    logic.condition2Changed(0);  // Y07 .. Y05
    EXPECT_EQ(world.ui.lastMessage().text, "End point for range cannot be lower than start point for range");
    EXPECT_EQ(logic.condition2Index(), 1);
    EXPECT_EQ(world.listedIds(), (std::vector<int>{1, 2}));
}

TEST_F(PupilList, NoMatchTellsTheUserAndClosesThePages) {
    logic.start();
    logic.filterChanged(filterOf("Class equals"));
    // 8C is among the fixed classes of PupilListWorld, but no pupil here is in it, so it can be
    // chosen and empties the list.
    logic.condition1Changed(conditionOf("8C"));
    EXPECT_EQ(world.ui.lastMessage().text,
              "There are no pupils selected for TARLO assessment who match your criteria - please make another choice");
    EXPECT_EQ(world.ui.lastMessage().kind, ui::MessageKind::Information);
    EXPECT_FALSE(host.listed.back());
    EXPECT_FALSE(logic.pupilsListed());
    logic.condition1Changed(conditionOf("5A"));
    EXPECT_TRUE(host.listed.back());
    EXPECT_EQ(world.listedIds(), std::vector<int>{7});
}

TEST_F(PupilList, ARefusedSaveKeepsTheFilterInForce) {
    logic.start();
    // Switched only after start, which asks for a save of its own. The refusal has to leave both
    // the index and the listed ids as they were.
    host.saveSucceeds = false;
    EXPECT_FALSE(logic.filterChanged(filterOf("Class equals")));
    EXPECT_EQ(logic.filterIndex(), 0);
    EXPECT_EQ(world.listedIds(), (std::vector<int>{1, 2, 3, 4, 7}));
}

// readOnlyPremium follows the index of the first condition while the premium filter is on, and
// goes to -1 under another filter. back() reads the newest rules, as each change adds an entry.
TEST_F(PupilList, PremiumFilterLocksItsBox) {
    logic.start();
    logic.filterChanged(filterOf("Pupils eligible in 2010/2011 for"));
    EXPECT_EQ(host.rules.back().readOnlyPremium, 0);
    logic.condition1Changed(1);
    EXPECT_EQ(host.rules.back().readOnlyPremium, 1);
    logic.filterChanged(filterOf("Class equals"));
    EXPECT_EQ(host.rules.back().readOnlyPremium, -1);
    EXPECT_TRUE(host.rules.back().classReadOnly);
}

TEST_F(PupilList, PagingKeysAndNavigatorMoveThroughTheList) {
    logic.start();
    core::TableComponent &t = world.ctx.dmPupilData.taMinus0;
    auto id = [&] { return static_cast<int>(t.field("PUPIL_ID").asNumber()); };
    EXPECT_EQ(id(), 1);
    NavigatorState nav = logic.navigatorState();
    EXPECT_FALSE(nav.first);
    EXPECT_TRUE(nav.next);
    // The listed ids run 1, 2, 3, 4, 7, so Prior from 7 gives 4. The last move asks for Prior on
    // the first pupil and has to stay there.
    const std::vector<std::pair<PagingKey, int>> moves = {{PagingKey::Next, 2},  {PagingKey::Next, 3},
                                                          {PagingKey::Last, 7},  {PagingKey::Prior, 4},
                                                          {PagingKey::First, 1}, {PagingKey::Prior, 1}};
    for (auto [key, expected] : moves) {
        logic.page(key);
        EXPECT_EQ(id(), expected);
    }
    logic.page(PagingKey::Last);
    logic.page(PagingKey::Next);
    nav = logic.navigatorState();
    EXPECT_TRUE(nav.prior);
    EXPECT_FALSE(nav.last);

    // Every move saves the pending changes first; a refused save keeps the pupil.
    const int saves = host.saves;
    host.saveSucceeds = false;
    logic.page(PagingKey::First);
    EXPECT_EQ(id(), 7);
    EXPECT_EQ(host.saves, saves + 1);
    host.saveSucceeds = true;
    logic.page(PagingKey::First);
    EXPECT_EQ(id(), 1);
}

// The module flags and the school go into the installation, the other three flags into the window
// modes. findLabel is whether the label shows, label is its text, and filter is checked against
// the surname search too.
struct LookCase {
    const char *name;
    bool laModule, vornModule, vornIdLookup, drillView, drillEdit;
    std::string school;
    PupilNodeStyle style;
    bool panel, filter, findLabel;
    std::string label, hint;
};

// Only prepare is called, as the look does not need a started list. Each case sets all its inputs
// anew, so none leans on the one before.
TEST_F(PupilList, ThePanelFollowsTheMode) {
    const std::string find = "Find surname beginning", vorn = "Select via Vorn Module Pupil ID";
    const std::string nameHint = "Click a pupil's name to display their data";
    const std::string idHint = "Click a Vorn Module Pupil Id to display pupil's data";
    const std::vector<LookCase> cases = {
        {"school", false, false, false, false, false, "9991234", PupilNodeStyle::FullName, true, true, true, find,
         nameHint},
        {"LA school", true, false, false, false, false, "9991234", PupilNodeStyle::FullName, true, true, true, find,
         nameHint},
        {"LA no school", true, false, false, true, false, "", PupilNodeStyle::SchoolAndFullName, true, false, false,
         find, nameHint},
        {"Vorn-id look-up", true, false, true, false, false, "", PupilNodeStyle::LaAndPupilId, true, false, true, vorn,
         idHint},
        {"Vorn module", false, true, false, false, false, "", PupilNodeStyle::FullName, true, true, true, find, idHint},
        {"drill-down edit", false, false, false, false, true, "9991234", PupilNodeStyle::FullName, false, true, true,
         find, nameHint},
    };
    for (const LookCase &c : cases) {
        world.ctx.installation.LaModule = c.laModule;
        world.ctx.installation.VornModule = c.vornModule;
        world.ctx.installation.SchoolNumber = c.school;
        PupilWindowModes m;
        m.VornIdLookup = c.vornIdLookup;
        m.ChartDrillDownView = c.drillView;
        m.ChartDrillDownEdit = c.drillEdit;
        logic.prepare(m);
        const PupilListLook &l = logic.look();
        EXPECT_EQ(l.nodeStyle, c.style) << c.name;
        EXPECT_EQ(l.panelVisible, c.panel) << c.name;
        EXPECT_EQ(l.filterVisible, c.filter) << c.name;
        EXPECT_EQ(l.surnameVisible, c.filter) << c.name;
        EXPECT_EQ(l.findLabelVisible, c.findLabel) << c.name;
        EXPECT_EQ(l.findLabel, c.label) << c.name;
        EXPECT_EQ(l.treeHint, c.hint) << c.name;
    }
}

// nodeText reads the current record, so start has to put the table on Amy first; each later
// prepare changes only the style. The last text joins the LA number 999 and pupil id 1.
TEST_F(PupilList, NodesReadNameSchoolOrVornId) {
    logic.start();
    EXPECT_EQ(logic.nodeText(), "ADAMS, Amy");
    world.ctx.installation.LaModule = true;
    world.ctx.installation.SchoolNumber.clear();
    PupilWindowModes m;
    m.ChartDrillDownView = true;
    logic.prepare(m);
    EXPECT_EQ(logic.nodeText(), "9991234 ADAMS, Amy");
    m = {};
    m.VornIdLookup = true;
    logic.prepare(m);
    EXPECT_EQ(logic.nodeText(), "999-1");
}

TEST_F(PupilList, TheVornIdLookUpListsEverySchool) {
    world.ctx.installation.LaModule = true;  // a school chosen earlier stays in SchoolNumber
    PupilWindowModes m;
    m.VornIdLookup = true;
    logic.prepare(m);
    logic.start();
    // School 9990001 sorts before 9991234, so pupil 6 comes first although ADAMS is the first
    // surname. Pupil 5 is still missing, since the look-up drops the school condition but not the
    // selection.
    EXPECT_EQ(world.listedIds(), (std::vector<int>{6, 1, 2, 3, 4, 7}));
}

TEST_F(PupilList, DrillDownsKeepTheOpenersQuery) {
    // Set before start, which must list under this query and neither replace it nor ask for a
    // save.
    world.ctx.dmPupilData.taMinus0.setFilter("PUPIL_ID=3");
    PupilWindowModes m;
    m.PupilDataAccess = "View";
    m.ChartDrillDownView = true;
    logic.prepare(m);
    logic.start();
    EXPECT_EQ(world.listedIds(), std::vector<int>{3});
    EXPECT_EQ(host.listed, std::vector<bool>{true});
    ASSERT_EQ(host.rules.size(), 1u);
    EXPECT_TRUE(host.rules[0].classReadOnly);  // nothing editable in a view
    EXPECT_EQ(host.saves, 0);
}

}  // namespace
}  // namespace tarlo::pupils::test
