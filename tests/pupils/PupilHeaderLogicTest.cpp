// The pupil header, the needs panel's look, the basis-need rules and the needs history over real
// tables.

#include <gtest/gtest.h>

#include "pupils/PupilHeaderLogic.h"
#include "tests/pupils/PupilListWorld.h"

namespace tarlo::pupils::test {
namespace {

using core::test::day;

// A part that is empty vanishes together with its label and comma. The leaving date follows a
// colon instead, and the school number and name come last. The fields run forename, surname, year
// group, class, leaving date, school number.
TEST(PupilHeaderText, NamesOnlyWhatIsSet) {
    const dbf::Date left = dbf::Date::fromYmd(2016, 7, 21);
    struct Case {
        PupilHeaderFields fields;
        std::optional<std::string> school;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"Amy", "ADAMS", "Y07", "7B", left}, {}, "Amy ADAMS, Year group Y07, Class 7B: Leaver on 21 Jul 2016"},
        {{"Amy", "ADAMS", "", "7B", {}}, {}, "Amy ADAMS, Class 7B"},
        {{"Amy", "ADAMS", "Y07", "", {}}, {}, "Amy ADAMS, Year group Y07"},
        {{"Amy", "ADAMS", "", "", left}, {}, "Amy ADAMS: Leaver on 21 Jul 2016"},
        {{"Amy", "ADAMS", "R", "", {}, "9991234"}, "Brookfield", "Amy ADAMS, Year group R, DfE 9991234, Brookfield"},
    };
    for (const Case &c : cases) EXPECT_EQ(PupilHeaderText(c.fields, c.school), c.text);
}

// One edit of the needs: the state before it, the entry chosen then, and the list, choice and
// position expected after it. The index counts from 0 and has to name the same entry as the
// choice.
struct BasisCase {
    const char *name;
    std::vector<std::string> before;  // the three needs
    std::string chosen;               // chosen before the edit
    std::vector<std::string> after;
    std::vector<std::string> list;
    std::string choice;
    int index;
};

// A chosen need that survives is followed by name, even to a new position. If it is gone and the
// list is as long as before, the entry now in its place is taken: ASD at 1 becomes HI at 1. If the
// list has shrunk, the entry before is taken: HI at 1 in SLD, HI, ASD, Ignore becomes SLD at 0.
TEST(BasisNeed, FollowsTheNeedsAndTheChoice) {
    const std::vector<BasisCase> cases = {
        {"ASD to None", {"SLD", "None", "ASD"}, "ASD", {"SLD", "None", "None"}, {"SLD", "Ignore"}, "SLD", 0},
        {"ASD to HI", {"SLD", "None", "ASD"}, "ASD", {"SLD", "None", "HI"}, {"SLD", "HI", "Ignore"}, "HI", 1},
        {"chosen stays", {"SLD", "HI", "ASD"}, "ASD", {"SLD", "None", "ASD"}, {"SLD", "ASD", "Ignore"}, "ASD", 1},
        {"shrinks before", {"SLD", "HI", "ASD"}, "HI", {"SLD", "None", "VI"}, {"SLD", "VI", "Ignore"}, "SLD", 0},
        {"shrinks by one", {"SLD", "HI", "ASD"}, "HI", {"None", "None", "ASD"}, {"ASD", "Ignore"}, "ASD", 0},
        {"all gone", {"SLD", "HI", "None"}, "HI", {"None", "None", "None"}, {"Ignore"}, "Ignore", 0},
        {"Ignore chosen",
         {"SLD", "None", "None"},
         "Ignore",
         {"SLD", "HI", "None"},
         {"SLD", "HI", "Ignore"},
         "Ignore",
         2},
    };
    for (const BasisCase &c : cases) {
        BasisNeed b;
        // The list is built as for a new pupil, which selects the first entry; the case's own
        // choice is then set by hand.
        RefreshBasisNeed(b, PupilBasisNeeds(c.before[0], c.before[1], c.before[2]), false);
        // The chosen entry must be in the list, or this would give a position past its end.
        // "Ignore" qualifies too, since it closes each list.
        b.index = static_cast<int>(std::find(b.needs.begin(), b.needs.end(), c.chosen) - b.needs.begin());
        b.choice = c.chosen;
        EditBasisNeed(b, PupilBasisNeeds(c.after[0], c.after[1], c.after[2]));
        EXPECT_EQ(b.needs, c.list) << c.name;
        EXPECT_EQ(b.choice, c.choice) << c.name;
        EXPECT_EQ(b.index, c.index) << c.name;
    }
}

// The last argument tells a re-read of the same pupil (true) from a move to another (false). Only
// a re-read keeps the choice, and only while the need is still listed.
TEST(BasisNeed, ANewPupilTakesTheFirstEntryAReReadKeepsTheChoice) {
    BasisNeed b;
    RefreshBasisNeed(b, PupilBasisNeeds("SLD", "None", "ASD"), false);
    EXPECT_EQ(b.needs, (std::vector<std::string>{"SLD", "ASD", "Ignore"}));
    EXPECT_EQ(b.choice, "SLD");
    b.choice = "ASD";
    b.index = 1;
    RefreshBasisNeed(b, PupilBasisNeeds("SLD", "None", "ASD"), true);
    EXPECT_EQ(b.choice, "ASD");
    // ASD has gone from the needs, so even a re-read falls back to the first entry.
    RefreshBasisNeed(b, PupilBasisNeeds("SLD", "HI", "None"), true);
    EXPECT_EQ(b.choice, "SLD");
    // HI is in the next list as well, yet the move to another pupil resets the choice to SLD: one
    // pupil's choice must not carry over to the next.
    b.choice = "HI";
    RefreshBasisNeed(b, PupilBasisNeeds("SLD", "HI", "None"), false);
    EXPECT_EQ(b.choice, "SLD");
    // Empty and blank needs are skipped just like "None", and "Ignore" remains, so the list is not
    // left empty.
    RefreshBasisNeed(b, PupilBasisNeeds("", "None", "  "), false);
    EXPECT_EQ(b.needs, std::vector<std::string>{"Ignore"});
    EXPECT_EQ(b.choice, "Ignore");
}

TEST(NeedsPanel, ItemsAndLookByModeAndSchoolType) {
    // A special school and a pupil referral unit offer their own type as the single provision; a
    // mainstream school offers three.
    EXPECT_EQ(ProvisionItems("Special school"), std::vector<std::string>{"Special school"});
    EXPECT_EQ(ProvisionItems("Pupil referral unit"), std::vector<std::string>{"Pupil referral unit"});
    EXPECT_EQ(ProvisionItems("Mainstream school"),
              (std::vector<std::string>{"Mainstream school", "Resourced provision", "Special unit"}));
    // The stored form is code=text; the item turns it round and puts a tab between, so "K=SEN
    // Support" becomes "SEN Support", tab, "K".
    EXPECT_EQ(SenStatusItems({"N=No SEN", "K=SEN Support"}), (std::vector<std::string>{"No SEN\tN", "SEN Support\tK"}));

    struct Case {
        std::string access;
        std::string schoolType;
        bool provisionReadOnly, needsReadOnly;
    };
    // Provision is locked for want of editing rights or, as the second case shows, by the school
    // type. The needs depend on the rights alone.
    const std::vector<Case> cases = {
        {"Edit", "Mainstream school", false, false},  {"Edit", "Special school", true, false},
        {"Teacher", "Mainstream school", true, true}, {"View", "Mainstream school", true, true},
        {"View", "Special school", true, true},
    };
    for (const Case &c : cases) {
        PupilWindowModes m;
        m.PupilDataAccess = c.access;
        m.PupilDataEditable = c.access == "Edit";
        const NeedsPanelLook look = NeedsLook(m, c.schoolType, false);
        EXPECT_EQ(look.provisionReadOnly, c.provisionReadOnly) << c.access << c.schoolType;
        EXPECT_EQ(look.needsReadOnly, c.needsReadOnly) << c.access << c.schoolType;
    }
    PupilWindowModes historic;
    historic.HistoricEditMode = true;
    // The captions follow the third argument, while the historic header follows the mode and stays
    // on with that argument false.
    EXPECT_TRUE(NeedsLook(historic, "Special school", true).earlierYearCaptions);
    EXPECT_FALSE(NeedsLook(historic, "Special school", false).earlierYearCaptions);
    EXPECT_TRUE(NeedsLook(historic, "Special school", false).historicEditHeader);
}

// Two pupils whose numbers begin with the same digit, 1 and 10, so that a history search comparing
// only the start of the key would mix them up. Amy has a class, a leaving date and two needs; Ben
// has none of these.
class PupilHeader : public ::testing::Test {
protected:
    PupilHeader() {
        world.add({1, "ADAMS", "Amy", "7B", 7, true, "9991234", "SLD", "None", "ASD"});
        world.add({10, "BROWN", "Ben", "", 8, true, "9991234", "None", "None", "None"});
        world.append(world.ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(1)}, {"DOL", day(2016, 7, 21)}});
        auto &needs = world.ctx.dmAudit.taTarloNeedsHistoryMinus(0);
        // Amy's two rows are appended oldest first, so a "newest first" result cannot come from
        // file order by chance. Ben's stamp lies between them and would show up if his row slipped
        // in.
        for (auto [id, need, stamp] : std::vector<std::tuple<double, const char *, double>>{
                 {1, "LEARN_DIFF", 40000}, {1, "LEARN_DIFF", 40100}, {10, "OTHERNEED1", 40050}})
            world.append(needs, {{"PUPIL_ID", num(id)},
                                 {"NEED", txt(need)},
                                 {"OLD_VALUE", txt("MLD")},
                                 {"NEW_VALUE", txt("SLD")},
                                 {"TIMESTAMP", num(stamp)}});
        world.ctx.dmLookup.taSchools.createTable();
        world.append(world.ctx.dmLookup.taSchools, {{"SCHOOL_NUM", txt("9991234")}, {"NAME", txt("Brookfield")}});
        // Any choice of basis need depends on this setting: with 0 the list is locked to "Ignore",
        // as a test below shows.
        world.ctx.analysis.BasisNeedSetting = 1;
        world.openCurrentYear();
        logic.setHost(&host);
    }

    core::TableComponent &current() { return world.ctx.dmPupilData.taMinus0; }

    // The logic is built from the world's tables and settings before the constructor body has
    // filled them, and it sees the values that tests change later. So world must be declared
    // before it, and the tables are read at prepare() and refresh(), not at construction.
    PupilListWorld world;
    RecordingHost host;
    PupilHeaderLogic logic{world.ctx.dmPupilData.taMinus0,
                           world.ctx.dmLookup.taSchools,
                           world.ctx.dmAudit.taTarloNeedsHistoryMinus(0),
                           {world.ctx.lookups, world.ctx.aspects.OtherNeedCodes, world.ctx.installation,
                            world.ctx.years, world.ctx.analysis, world.ctx.settings, world.ctx.user}};
};

// The cursor starts on Amy. After next() the header is Ben's, without class or leaving date, and
// three needs of "None" leave just "Ignore" to choose.
TEST_F(PupilHeader, ReadsThePupilFromTheTables) {
    logic.prepare({});
    logic.refresh(false);
    EXPECT_EQ(logic.headerText(), "Amy ADAMS, Year group Y07, Class 7B: Leaver on 21 Jul 2016");
    EXPECT_EQ(logic.basisNeed().needs, (std::vector<std::string>{"SLD", "ASD", "Ignore"}));
    EXPECT_EQ(logic.basisNeed().choice, "SLD");
    current().next();
    logic.refresh(false);
    EXPECT_EQ(logic.headerText(), "Ben BROWN, Year group Y08");
    EXPECT_EQ(logic.basisNeed().needs, std::vector<std::string>{"Ignore"});
}

TEST_F(PupilHeader, ADrillDownOverSchoolsNamesThePupilsSchool) {
    world.ctx.installation.LaModule = true;
    // With no school number of its own, the installation covers many schools, so the header has to
    // say which one the pupil belongs to.
    world.ctx.installation.SchoolNumber.clear();
    world.ctx.dmLookup.taSchools.open();
    PupilWindowModes m;
    m.ChartDrillDownView = true;
    logic.prepare(m);
    logic.refresh(false);
    EXPECT_EQ(logic.headerText(),
              "Amy ADAMS, Year group Y07, Class 7B: Leaver on 21 Jul 2016, DfE 9991234, Brookfield");
    // The number comes from the pupil's own record and stays in the header; the name needs the
    // schools table, so closing it gives "Unknown school" and not an error.
    world.ctx.dmLookup.taSchools.close();
    logic.refresh(false);
    EXPECT_EQ(logic.headerText(),
              "Amy ADAMS, Year group Y07, Class 7B: Leaver on 21 Jul 2016, DfE 9991234, Unknown school");
}

TEST_F(PupilHeader, BasisNeedSettingZeroLocksIgnore) {
    world.ctx.analysis.BasisNeedSetting = 0;
    logic.prepare({});
    logic.refresh(false);
    EXPECT_TRUE(logic.basisNeed().readOnly);
    EXPECT_EQ(logic.basisNeed().needs, std::vector<std::string>{"Ignore"});
    // Even picking the one entry there is must not reach the window, or it would react to a change
    // that did not take place.
    logic.chooseBasisNeed(0);
    EXPECT_EQ(host.basisChanges, 0);
    logic.needsEdited("SLD", "HI", "None");
    EXPECT_EQ(logic.basisNeed().needs, std::vector<std::string>{"Ignore"});
}

TEST_F(PupilHeader, ChoicesAndEditsTellTheWindow) {
    logic.prepare({});
    logic.refresh(false);
    // Entry 1 of SLD, ASD, Ignore is ASD, and the window is told once.
    logic.chooseBasisNeed(1);
    EXPECT_EQ(logic.basisNeed().choice, "ASD");
    EXPECT_EQ(host.basisChanges, 1);
    // Only an edit in progress changes the list.
    logic.needsEdited("SLD", "None", "None");
    EXPECT_EQ(logic.basisNeed().needs.size(), 3u);
    // With the record in edit the same call takes effect: ASD goes, the list shrinks and the
    // choice falls back to SLD. The count rises from 1 to 2 over both calls, so the ignored one
    // told the window nothing.
    current().edit();
    logic.needsEdited("SLD", "None", "None");
    EXPECT_EQ(logic.basisNeed().needs, (std::vector<std::string>{"SLD", "Ignore"}));
    EXPECT_EQ(logic.basisNeed().choice, "SLD");
    EXPECT_EQ(host.basisChanges, 2);
    current().cancel();
}

// The argument is the need's position: 0 is LEARN_DIFF, 1 and 2 the other needs. The summary is
// enabled when the current pupil has history rows for that very need, so pupil and need both count
// in the search.
TEST_F(PupilHeader, NeedsHistorySeeksThePupilsRowsOfTheNeed) {
    logic.prepare({});
    auto menu = logic.needsHistoryMenu(0);
    EXPECT_EQ(menu.summaryCaption, "View summary audit history for DEGREE OF LEARNING DIFFICULTY");
    EXPECT_EQ(menu.detailCaption, "View detailed audit history for DEGREE OF LEARNING DIFFICULTY");
    EXPECT_TRUE(menu.summaryEnabled);
    EXPECT_FALSE(menu.detailVisible);
    EXPECT_FALSE(logic.needsHistoryMenu(1).summaryEnabled);  // pupil 10's row is not pupil 1's
    EXPECT_EQ(logic.needsHistoryMenu(2).summaryCaption, "View summary audit history for OTHER CATEGORY OF NEED 2");

    // The detailed history was hidden above; with both of these set it is visible and, as there
    // are rows, enabled.
    world.ctx.user.IsSystemManager = true;
    world.ctx.settings.MainInstallation = true;
    EXPECT_TRUE(logic.needsHistoryMenu(0).detailVisible);
    EXPECT_TRUE(logic.needsHistoryMenu(0).detailEnabled);

    {
        // While the view lives, its table is narrowed to Amy's LEARN_DIFF rows. The block ends its
        // life before the check below that the shared history table has no scope left; a scope
        // left on would hide other pupils' rows from later searches.
        auto view = logic.needsHistoryView(0);
        ASSERT_TRUE(view);
        std::vector<double> stamps;
        for (view->table().first(); !view->table().eof(); view->table().next())
            stamps.push_back(view->table().field("TIMESTAMP").asNumber());
        EXPECT_EQ(stamps, (std::vector<double>{40100, 40000}));  // newest first
    }
    EXPECT_FALSE(world.ctx.dmAudit.taTarloNeedsHistoryMinus(0).hasScope());

    current().next();
    // On Ben the answers swap: he has a row for OTHERNEED1 and none for LEARN_DIFF, so the menu
    // follows the table's current record without a refresh.
    EXPECT_TRUE(logic.needsHistoryMenu(1).summaryEnabled);
    EXPECT_FALSE(logic.needsHistoryMenu(0).summaryEnabled);
    // The flag adds the words "History for" in front; the need and the year are the same in both
    // forms.
    EXPECT_EQ(logic.needsHistoryCaption(1, true), "History for OTHERNEED1 for 2010/2011");
    EXPECT_EQ(logic.needsHistoryCaption(1, false), "OTHERNEED1 for 2010/2011");
}

}  // namespace
}  // namespace tarlo::pupils::test
