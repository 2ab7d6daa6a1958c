// Opening the per-pupil window from the main window: the LA school choice, the tables in their
// order, the access by role, and the clean-up on every way out.

#include <gtest/gtest.h>

#include "core/modules/TableAccess.h"
#include "core/tables/TableUtilities.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "tests/settings/SettingsFixture.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

// Calls ShowPupilDataWindow with a launch from PupilTree that records what it is asked to do. The
// tree's onShow hook runs where the window would be up and checks the state there; the checks
// after the call look at what was put back, with anyTableOpen going through the tables of every
// data module. The recorded lists grow from call to call, so a test clears them before it compares
// a whole list again.
bool anyTableOpen(core::AppContext &ctx) {
    for (core::DataModule *m : ctx.dataModules())
        for (const auto &t : m->tables())
            if (t->isOpen()) return true;
    return false;
}

TEST(ShowPupilDataWindow, AccessByRole) {
    // The last two rows fix the fallback: a role that is neither Administrator nor Teacher, even
    // an empty one, gets View.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Administrator", "Edit"}, {"Teacher", "Teacher"}, {"Guest", "View"}, {"System manager", "View"}, {"", "View"}};
    for (const auto &[role, access] : cases) EXPECT_EQ(pupilDataAccessFor(role), access) << role;
}

TEST(ShowPupilDataWindow, SchoolOpensTheWindowOnItsTablesAndClosesThemAfter) {
    PupilTree t;
    ASSERT_TRUE(t.started);
    t.ctx.years.HistoryYearCount = 3;
    t.ctx.audit.CurrentAuditMethod = 1;  // AUD_ManualEdit, as the action's frame sets it
    core::TdmPupilData &pd = t.ctx.dmPupilData;
    // Runs during the ShowPupilDataWindow call below, so these checks see the tables as the window
    // would find them.
    t.onShow = [&] {
        EXPECT_FALSE(t.busy) << "no hourglass over the window";
        EXPECT_TRUE(pd.taMinus0.isOpen());
        EXPECT_EQ(pd.taMinus0.order(), "SCHNAMEPUP");
        EXPECT_FALSE(pd.taMinus0.isEmpty());
        // Three earlier years were set above, so slots 1 to 3 are open and slot 4 must stay shut.
        for (int slot = 1; slot <= 3; ++slot) EXPECT_TRUE(pd.taMinus(slot).isOpen()) << slot;
        EXPECT_FALSE(pd.taMinus(4).isOpen());
        EXPECT_EQ(pd.taMinus(1).order(), "PUPIL_ID");
        EXPECT_EQ(pd.taMinus(1).master(), nullptr) << "the earlier years are scoped, not linked";
        for (core::TableComponent *c : {&pd.taGcse, &pd.taClassList, &pd.taNotes, &pd.taAddQuals, &pd.taEvidence,
                                        &pd.taEvidence2, &pd.taLookupLists, &pd.taUserQualTypes,
                                        &t.ctx.dmComparative.taPercentiles, &t.ctx.dmComparative.taAverages})
            EXPECT_TRUE(c->isOpen()) << c->name();
        EXPECT_EQ(pd.taNotes.order(), "PUP_DATE");
        // A school's own installation has no school to look up here; the Vorn-id look-up at the
        // end of the LA test expects this table open.
        EXPECT_FALSE(t.ctx.dmLookup.taSchools.isOpen());
        // A failing ASSERT leaves only this lambda, not the whole test, but that is enough to keep
        // the next two lines from reading a list that may be empty.
        ASSERT_TRUE(t.ui.waitNoticeShowing()) << "the window hides it when it is shown";
        EXPECT_EQ(t.ui.waitNotices().back().caption, "Maintain TARLO assessment data");
        EXPECT_EQ(t.ui.waitNotices().back().label, "Configuring form - please wait");
    };
    // The two flags are historic edit and Vorn-id look-up, in that order; they reach the window as
    // HistoricEditMode and VornIdLookup.
    ShowPupilDataWindow(pupilWindowTables(t.ctx), t.ui, t.launch(), false, false);
    ASSERT_EQ(t.modes.size(), 1u);
    EXPECT_EQ(t.modes[0].PupilDataAccess, "Edit");
    EXPECT_FALSE(t.modes[0].HistoricEditMode);
    // The list holds each change in turn: off before the window and on again after it.
    EXPECT_EQ(t.enabled, (std::vector<bool>{false, true}));
    // The pause is set to 5000 first and to 2500 last; the error case below checks that the
    // closing 2500 still comes.
    EXPECT_EQ(t.hintPauses, (std::vector<int>{5000, 2500}));
    t.hintPauses.clear();
    EXPECT_EQ(t.mainFocused, 1);
    EXPECT_FALSE(anyTableOpen(t.ctx));
    EXPECT_FALSE(t.busy);
    EXPECT_TRUE(t.ui.messages().empty());
    EXPECT_FALSE(t.ui.waitNoticeShowing());

    // A viewer's notice says "Display".
    t.ctx.user.CurrentUserRole = "Guest";
    // The earlier hook expects the "Maintain" caption and would fail for a viewer.
    t.onShow = {};
    ShowPupilDataWindow(pupilWindowTables(t.ctx), t.ui, t.launch(), false, false);
    EXPECT_EQ(t.modes.back().PupilDataAccess, "View");
    EXPECT_EQ(t.ui.waitNotices().back().caption, "Display TARLO assessment data");

    // An error inside the window still closes every table and gives the actions back.
    t.enabled.clear();
    t.hintPauses.clear();
    // Thrown from where the window would be running, so the checks below hold only if the clean-up
    // also happens while an exception passes through.
    t.onShow = [] { throw std::runtime_error("inside the window"); };
    t.ctx.user.CurrentUserRole = "Teacher";
    EXPECT_THROW(ShowPupilDataWindow(pupilWindowTables(t.ctx), t.ui, t.launch(), true, false), std::runtime_error);
    // The modes are recorded before the hook throws, so the last entry belongs to the failed call.
    EXPECT_EQ(t.modes.back().PupilDataAccess, "Teacher");
    EXPECT_TRUE(t.modes.back().HistoricEditMode);
    EXPECT_EQ(t.enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(t.hintPauses.back(), 2500);
    EXPECT_FALSE(anyTableOpen(t.ctx));
    EXPECT_FALSE(t.busy);
    EXPECT_FALSE(t.ui.waitNoticeShowing());
}

TEST(ShowPupilDataWindow, LaChoosesTheSchoolFirst) {
    PupilTree t(mkdemo::InstallType::La, 40);
    ASSERT_TRUE(t.started);
    ASSERT_TRUE(t.ctx.installation.LaModule);
    t.ctx.audit.CurrentAuditMethod = 1;  // AUD_ManualEdit, as the action's frame sets it

    // Cancel: nothing shown, every table closed, both actions enabled again.
    ShowPupilDataWindow(pupilWindowTables(t.ctx), t.ui, t.launch(), false, false);
    EXPECT_TRUE(t.modes.empty());
    EXPECT_EQ(t.enabled, (std::vector<bool>{false, true}));
    EXPECT_FALSE(anyTableOpen(t.ctx));
    // Cancelling is silent, unlike choosing a school without pupils, which brings up a warning.
    EXPECT_TRUE(t.ui.messages().empty());

    // A school without pupil rows.
    settings::test::appendRow(t.tree.data("Data/LKP/Schools.dbf"), {{"SCHOOL_NUM", dbf::Value::text("9990001")},
                                                                    {"NAME", dbf::Value::text("Orchard Lane School")},
                                                                    {"TYPE", dbf::Value::text("Special school")}});
    // This is the school that the tree's launch gives as chosen; it has just been added to the
    // schools table, and no pupil refers to it.
    t.chosenSchool = "9990001";
    t.enabled.clear();
    ShowPupilDataWindow(pupilWindowTables(t.ctx), t.ui, t.launch(), false, false);
    EXPECT_TRUE(t.modes.empty());
    // Both the number and the name come from the row added above, so the text also shows that the
    // new school was found.
    EXPECT_EQ(t.ui.lastMessage().text, "There are no records for DfE 9990001, Orchard Lane School");
    EXPECT_EQ(t.ui.lastMessage().kind, ui::MessageKind::Warning);
    EXPECT_EQ(t.enabled, (std::vector<bool>{false, true}));
    EXPECT_FALSE(anyTableOpen(t.ctx));

    // A school with pupils: the window opens on it.
    t.chosenSchool = "";
    {
        // The school number is taken from a pupil's own record, so the school is sure to have at
        // least one pupil. The block ends the use of the table before the window's tables are
        // opened.
        core::OpenedTable current(t.ctx.dmPupilData.taMinus0);
        current->first();
        t.chosenSchool = core::fieldText(*current, "SCHOOL_NUM");
    }
    ShowPupilDataWindow(pupilWindowTables(t.ctx), t.ui, t.launch(), false, false);
    // Still the first entry, because neither the cancelled call nor the one for the school without
    // pupils got as far as the window.
    ASSERT_EQ(t.modes.size(), 1u);
    EXPECT_EQ(t.ctx.installation.SchoolNumber, t.chosenSchool);

    // The Vorn-id look-up asks for no school and lists every pupil by id.
    t.chosenSchool = "";
    // The order by id, where the school test found SCHNAMEPUP, shows that the look-up flag alone
    // changes how the same table is opened.
    t.onShow = [&] {
        EXPECT_EQ(t.ctx.dmPupilData.taMinus0.order(), "PUPIL_ID");
        EXPECT_TRUE(t.ctx.dmLookup.taSchools.isOpen());
        EXPECT_EQ(t.ctx.dmLookup.taSchools.order(), "SCHOOL_NUM");
    };
    ShowPupilDataWindow(pupilWindowTables(t.ctx), t.ui, t.launch(), false, true);
    ASSERT_EQ(t.modes.size(), 2u);
    EXPECT_TRUE(t.modes[1].VornIdLookup);
    EXPECT_FALSE(anyTableOpen(t.ctx));
}

TEST(ShowPupilDataWindow, HistoricEditNeedsEarlierYears) {
    PupilTree t;
    t.ctx.years.HistoryYearCount = 0;
    // Returning false is what stops the action; the message only tells the user why.
    EXPECT_FALSE(confirmHistoricEdit(t.ctx.years, t.ui));
    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(
        t.ui.lastMessage().text,
        "In order to edit historic data, you must first specify the earliest year for which you wish to edit or "
        "display "
        "data by selecting the menu option 'Options | TARLO configuration options' and selecting the appropriate value "
        "for the item 'Earliest year for which assessment data is available for use in TARLO'");
    EXPECT_EQ(t.ui.lastMessage().kind, ui::MessageKind::Information);
    t.ctx.years.HistoryYearCount = 2;
    EXPECT_TRUE(confirmHistoricEdit(t.ctx.years, t.ui));
    // With earlier years present the user is still warned, but the answer is true and the edit can
    // go ahead.
    EXPECT_EQ(t.ui.lastMessage().kind, ui::MessageKind::Warning);
    // Compares just the first 60 characters, which is why the expected text breaks off inside a
    // word; the rest of the message is not checked.
    EXPECT_EQ(t.ui.lastMessage().text.substr(0, 60), "This menu option allows results and targets to be added, edi");
}

}  // namespace
}  // namespace tarlo::pupils::test
