// The effective-year choice over the demo school (system year 2011, pupils back to 2006): the
// list and texts by year of first use, and what OK does with each year.
#include <gtest/gtest.h>

#include "core/conversions/EffectiveYear.h"
#include "settings/SetTarloYr.h"
#include "settings/SettingsContext.h"
#include "tests/settings/SettingsFixture.h"

namespace tarlo::settings::test {
namespace {

using shell::test::logical;
using shell::test::writeBytes;

// What the main window would show of the year.
struct RecordedView : core::YearView {
    // Keeps the latest call only, so a test reads the state the banners were left in.
    void setYearBanners(bool visible, const std::string &text) override {
        bannersVisible = visible;
        bannerText = text;
    }
    void LoadSchoolGroupLists(bool, bool, bool) override {}
    void UpdateApplicationTitle() override { ++titles; }
    void recreateProgressGraphOptions() override {}
    // False from the start, so the check after the refused choices fails if one of them left the
    // banners showing.
    bool bannersVisible = false;
    std::string bannerText;
    int titles = 0;
};

// The list runs from 2011 back to the year of first use, but no further than 2008. First use in
// 2005 therefore gives four years and a text that ends at "2008."; first use in 2008 gives the
// same four, but the text adds that this was the first year; 2010 leaves two.
TEST(EffectiveYear, TheListAndTheFirstTextFollowTheYearOfFirstUse) {
    const std::string from = "This release of TARLO allows you to view data exactly as if you were using any of the "
                             "previous annual releases of TARLO back to TARLO ";
    struct Case {
        int firstUse;
        std::vector<std::string> years;
        std::string intro1;
    };
    const std::vector<Case> cases = {
        {2005, {"TARLO 2011", "TARLO 2010", "TARLO 2009", "TARLO 2008"}, from + "2008."},
        {2008,
         {"TARLO 2011", "TARLO 2010", "TARLO 2009", "TARLO 2008"},
         from + "2008, the year in which you first used TARLO."},
        {2010, {"TARLO 2011", "TARLO 2010"}, from + "2010, the year in which you first used TARLO."},
    };
    StartedTree school;
    ScriptedUserInterface ui;
    for (const Case &c : cases) {
        // Set before the dialog is built, and each case builds a new one, so its list and text
        // come from this value.
        school.ctx.settings.YearOfFirstUse = c.firstUse;
        SetTarloYr dialog(setTarloYrParts(school.ctx), ui, {});
        EXPECT_EQ(dialog.years(), c.years) << c.firstUse;
        EXPECT_EQ(dialog.intro1(), c.intro1) << c.firstUse;
    }
    // The year of first use is still 2010 here, from the last case.
    SetTarloYr dialog(setTarloYrParts(school.ctx), ui, {});
    EXPECT_EQ(dialog.intro2(),
              "When running as TARLO 2010, for example, you will be able to view and report on assessment histories "
              "for all pupils on roll at Summer 2010, whereas running as TARLO 2011 will allow you to maintain, view "
              "and report on assessment histories for all pupils on roll in the current academic year.");
}

// The steps share one context and build on each other: the refusals must leave it at 2011, then
// 2010 is taken, and only from there is 2011 a change again.
TEST(EffectiveYear, OkKeepsTheDialogOpenUntilAYearWithPupilsIsChosen) {
    StartedTree school;
    core::AppContext &ctx = school.ctx;
    // Early enough for the full list, so the indexes 0 to 3 passed to OK mean 2011, 2010, 2009 and
    // 2008.
    ctx.settings.YearOfFirstUse = 2006;
    const std::string own = ctx.installation.SchoolNumber;
    // Selects the rows of the installation's own school. The number is captured by value, and the
    // same test serves both the 2009 and the 2011 update.
    auto ofSchool = [own](const dbf::Cursor &c) { return core::trimmedText(c, "SCHOOL_NUM") == own; };
    // 2009 has its pupils, none of them on roll; 2008 was never installed.
    updateRows(school.data("Data/PPD/2009.dbf"), ofSchool, {{"ON_ROLL", logical(false)}});
    // Table and index go together, so that nothing of 2008 is left on disk.
    std::filesystem::remove(school.data("Data/PPD/2008.dbf"));
    std::filesystem::remove(school.data("Data/PPD/2008.nsx"));

    const std::string unchanged = "Effective year selection has not been changed - please either make a new "
                                  "selection, or click 'Cancel' to retain your current selection.";
    // The same message answers two causes: a year whose pupils are all off roll and a year without
    // a table. The academic year is named by both its calendar years, so 2009 goes with
    // "2008/2009".
    auto never = [](const std::string &year, const std::string &range) {
        return "TARLO cannot be run as TARLO " + year + " because data for pupils on roll in the academic year " +
               range + " was never imported into TARLO " + year +
               ".\r\rPlease make a different year selection, or press Cancel to exit.";
    };
    struct Case {
        int index;
        std::string message;  // empty: none, the dialog closes
        ui::MessageKind kind;
    };
    const std::vector<Case> refused = {
        {0, unchanged, ui::MessageKind::Information},
        {2, never("2009", "2008/2009"), ui::MessageKind::Error},
        {3, never("2008", "2007/2008"), ui::MessageKind::Error},
    };
    // The view and the menu counter serve every dialog of this test, so the counts below add up
    // over the steps.
    RecordedView view;
    int menus = 0;
    for (const Case &c : refused) {
        // A new interface for each case, so the one message counted is its own.
        ScriptedUserInterface ui;
        SetTarloYr dialog(setTarloYrParts(ctx), ui, {&view, [&] { ++menus; }});
        EXPECT_FALSE(dialog.bbOKClick(c.index)) << c.index;
        ASSERT_EQ(ui.messages().size(), 1u) << c.index;
        EXPECT_EQ(ui.messages()[0].text, c.message);
        EXPECT_EQ(ui.messages()[0].kind, c.kind);
        // A refused choice must leave the effective year as it was; a change here would also spoil
        // the "unchanged" case and the steps after it.
        EXPECT_EQ(ctx.years.EffectiveYear, 2011);
    }
    {
        // Any other fault of the table names it, and the user may choose again.
        writeBytes(school.data("Data/PPD/2008.dbf"), "not a table at all");
        ScriptedUserInterface ui;
        SetTarloYr dialog(setTarloYrParts(ctx), ui, {&view, [&] { ++menus; }});
        // Index 3 is 2008 once more, but now its file exists and cannot be read as a table. The
        // message has to name that file and must not claim that the data was never imported.
        EXPECT_FALSE(dialog.bbOKClick(3));
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].kind, ui::MessageKind::Error);
        EXPECT_NE(ui.messages()[0].text.find("2008.dbf"), std::string::npos) << ui.messages()[0].text;
        EXPECT_EQ(ui.messages()[0].text.find("never imported"), std::string::npos);
    }
    EXPECT_EQ(menus, 0);
    EXPECT_FALSE(view.bannersVisible);

    // 2010: the year tables and globals are bound to it, the banners show, the menus follow.
    {
        ScriptedUserInterface ui;
        SetTarloYr dialog(setTarloYrParts(ctx), ui, {&view, [&] { ++menus; }});
        // 2010 is the one earlier year left untouched above, so its pupils on roll let OK close
        // the dialog.
        EXPECT_TRUE(dialog.bbOKClick(1));
        EXPECT_TRUE(ui.messages().empty());
    }
    EXPECT_EQ(ctx.years.EffectiveYear, 2010);
    EXPECT_TRUE(ctx.years.RunningAsEarlierYear);
    // The tables are bound relative to the effective year: minus 0 is 2010 itself and minus 1 the
    // year before it, 2009.
    EXPECT_EQ(ctx.dmPupilData.taMinus0.fileName(), "2010.dbf");
    EXPECT_EQ(ctx.dmPupilData.taMinus(1).fileName(), "2009.dbf");
    EXPECT_TRUE(view.bannersVisible);
    EXPECT_EQ(view.bannerText, "Currently running as TARLO 2010");
    EXPECT_EQ(menus, 1);

    // Back to the system year: the list still starts there, and it needs no pupils on roll.
    updateRows(school.data("Data/PPD/2011.dbf"), ofSchool, {{"ON_ROLL", logical(false)}});
    {
        ScriptedUserInterface ui;
        SetTarloYr dialog(setTarloYrParts(ctx), ui, {&view, [&] { ++menus; }});
        // The list begins at the system year even while running as 2010; without that entry there
        // would be no way back.
        EXPECT_EQ(dialog.years().front(), "TARLO 2011");
        // Index 0 was refused as unchanged before, but the effective year is now 2010, so it is a
        // real change. It succeeds although the school's 2011 pupils have just been taken off
        // roll.
        EXPECT_TRUE(dialog.bbOKClick(0));
        EXPECT_TRUE(ui.messages().empty());
    }
    EXPECT_EQ(ctx.years.EffectiveYear, 2011);
    EXPECT_FALSE(ctx.years.RunningAsEarlierYear);
    EXPECT_EQ(ctx.dmPupilData.taMinus0.fileName(), "2011.dbf");
    EXPECT_FALSE(view.bannersVisible);
    // The second accepted choice raises the count from 1 to 2: the menus follow the way back as
    // well.
    EXPECT_EQ(menus, 2);
}

}  // namespace
}  // namespace tarlo::settings::test
