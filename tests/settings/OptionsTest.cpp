// The options dialog over started demo trees: what OK writes to SiteSettings and LocalSettings
// and refreshes in the context, what Cancel leaves, the target boxes' layout by installation
// switches, and the exclusive opens.
#include <gtest/gtest.h>

#include "core/modules/TableComponent.h"
#include "settings/OptionsDialog.h"
#include "settings/SettingsContext.h"
#include "tests/settings/SettingsFixture.h"

namespace tarlo::settings::test {
namespace {

using shell::test::column;
using shell::test::logical;
using shell::test::setFields;
using Source = OptionsDialog::Source;

// Reads the stored value from the file and not from the context, so a test can tell what was
// written from what was merely refreshed. Logical fields come back as "T" or "F". The settings are
// taken from the first row, and at(0) throws if there is none.
std::string site(const StartedTree &t, const std::string &field) {
    return column(t.data("Data/SET/SiteSettings.dbf"), field).at(0);
}

// Several flags may be set in the file, but the dialog shows one source and OK writes one flag.
// The cases cover a changed choice, an unchanged one, and the LA, where the page with the choice
// is hidden.
TEST(Options, TheSourceChoiceIsWrittenAsOneFlagAndNamedInTheContext) {
    struct Case {
        const char *what;
        mkdemo::InstallType type;
        // Fields set in the file before the dialog opens; the others keep the demo tree's values.
        std::map<std::string, dbf::Value> stored;
        std::optional<Source> choose;  // none: as the dialog opened
        // The source the dialog shows on opening, before a choice is made.
        Source shown;
        std::string manual, bsquared, pivats, bareonline, definitive;
    };
    // With two flags stored, PIVATS goes before B Squared and B Squared before BAREonline. OK
    // clears the flag that lost: the second case stores BSQUARED as true and reads back "F", and
    // the LA case does the same with BAREONLINE. Direct entry sets MANUAL alone and leaves the
    // source name empty.
    const std::vector<Case> cases = {
        {"direct entry chosen",
         mkdemo::InstallType::School,
         {{"PIVATS", logical(true)}, {"MANUAL", logical(false)}},
         Source::NoExternal,
         Source::Pivats,
         "T",
         "F",
         "F",
         "F",
         ""},
        {"PIVATS before B Squared",
         mkdemo::InstallType::School,
         {{"PIVATS", logical(true)}, {"BSQUARED", logical(true)}, {"MANUAL", logical(false)}},
         std::nullopt,
         Source::Pivats,
         "F",
         "F",
         "T",
         "F",
         "PIVATS"},
        {"BAREonline chosen",
         mkdemo::InstallType::School,
         {},
         Source::BareOnline,
         Source::NoExternal,
         "F",
         "F",
         "F",
         "T",
         "BAREonline"},
        {"LA: written back as opened",
         mkdemo::InstallType::La,
         {{"BSQUARED", logical(true)}, {"BAREONLINE", logical(true)}, {"MANUAL", logical(false)}},
         std::nullopt,
         Source::BSquared,
         "F",
         "T",
         "F",
         "F",
         "B Squared"},
    };
    for (const Case &c : cases) {
        StartedTree tree(c.type, 0);
        // Written once the tree has started, so the source shown has to come from the table and
        // not from what the context loaded at the start.
        if (!c.stored.empty()) setFields(tree.data("Data/SET/SiteSettings.dbf"), c.stored);
        ScriptedUserInterface ui;
        // Starts as true, so the LA case passes only if the callback ran and found the page
        // hidden.
        bool pageShown = true;
        // The callback takes the place of showing the dialog. What it returns, here the result of
        // OK, becomes the result of runOptions.
        const bool ok = runOptions(optionsParts(tree.ctx), ui, {}, [&](OptionsDialog &d) {
            pageShown = d.externalPageVisible();
            EXPECT_EQ(d.source(), c.shown) << c.what;
            if (c.choose) d.selectSource(*c.choose);
            return d.bbOKClick();
        });
        EXPECT_TRUE(ok) << c.what;
        // An LA does not see the page, yet its source is written and named below like a school's.
        EXPECT_EQ(pageShown, c.type != mkdemo::InstallType::La) << c.what;
        EXPECT_EQ(site(tree, "MANUAL"), c.manual) << c.what;
        EXPECT_EQ(site(tree, "BSQUARED"), c.bsquared) << c.what;
        EXPECT_EQ(site(tree, "PIVATS"), c.pivats) << c.what;
        EXPECT_EQ(site(tree, "BAREONLINE"), c.bareonline) << c.what;
        EXPECT_EQ(tree.ctx.settings.DefinitiveSourceName, c.definitive) << c.what;
        EXPECT_TRUE(ui.messages().empty()) << c.what;
    }
}

// Two runs over one tree: the first checks caption and state for each source and the click without
// a source, the second passes a callback to see which dialogs open. Both return false, as Cancel
// does.
TEST(Options, TheAspectButtonFollowsTheSource) {
    StartedTree school(mkdemo::InstallType::School, 0);
    ScriptedUserInterface ui;
    runOptions(optionsParts(school.ctx), ui, {}, [&](OptionsDialog &d) {
        const std::vector<std::pair<Source, std::string>> cases = {{Source::NoExternal, ""},
                                                                   {Source::BSquared, " from B Squared"},
                                                                   {Source::Pivats, " from PIVATS"},
                                                                   {Source::BareOnline, " from BAREonline"}};
        for (const auto &[source, suffix] : cases) {
            d.selectSource(source);
            EXPECT_EQ(d.aspectsCaption(), "Select assessment aspects for which to import results" + suffix);
            EXPECT_EQ(d.aspectsEnabled(), source != Source::NoExternal);
        }
        // Without an external source (the button disabled) nothing is chosen and nothing asked.
        const auto before = shell::test::snapshot(school.data("Data"));
        // The loop ended on BAREonline, so the source is put back to none before the click.
        d.selectSource(Source::NoExternal);
        d.btSelectAspectsClick();
        EXPECT_EQ(shell::test::snapshot(school.data("Data")), before);
        EXPECT_TRUE(ui.messages().empty());
        return false;
    });
    // With them, the chosen source's dialog opens.
    std::vector<std::string> opened;
    SettingsRefresh refresh;
    // Notes the source whose aspects are to be chosen, in place of the real dialog.
    refresh.selectAspects = [&opened](const std::string &source) {
        opened.push_back(source);
        return true;
    };
    runOptions(optionsParts(school.ctx), ui, refresh, [&](OptionsDialog &d) {
        // The case without a source stands between two others, so the click must be ignored there
        // and work again for the next one: three clicks, two dialogs.
        for (const Source source : {Source::BSquared, Source::NoExternal, Source::Pivats}) {
            d.selectSource(source);
            d.btSelectAspectsClick();
        }
        return false;
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"B Squared", "PIVATS"}));
}

// Both rounds make the same changes in a new tree and differ only in how the dialog ends, so any
// difference in the files comes from OK.
TEST(Options, OkWritesTheYearFoldersAndTabOrderAndCancelWritesNothing) {
    for (const bool ok : {false, true}) {
        StartedTree school(mkdemo::InstallType::School, 0);
        core::AppContext &ctx = school.ctx;
        const std::string chosen = school.tree.box.at("chosen/inbox");
        std::filesystem::create_directories(chosen);
        // Kept from before the dialog, both to compare after Cancel and to know where the first
        // folder choice should start.
        const std::string storedBefore = site(school, "IMP_DIR");
        const int historyBefore = ctx.years.HistoryYearCount;
        int menus = 0;
        ScriptedUserInterface ui;
        // The first answer is a roundabout path: chosen ends in "inbox", so going up one folder
        // and into "inbox" again leads back to it, and the dialog must show it in its short form
        // without the last slash. The empty second answer means that the choice was cancelled.
        ui.answerFolder(chosen + "/../inbox/").answerFolder("");
        const bool closed = runOptions(optionsParts(ctx), ui, {nullptr, [&] { ++menus; }}, [&](OptionsDialog &d) {
            // The years are offered from the current one downwards, 2011 to 2000.
            EXPECT_EQ(d.earliestYears().front(), "2011");
            EXPECT_EQ(d.earliestYears().back(), "2000");
            d.setEarliestYear("2009");
            d.browse(OptionsDialog::Folder::Inbox);
            EXPECT_EQ(d.folder(OptionsDialog::Folder::Inbox), chosen);
            d.browse(OptionsDialog::Folder::Outbox);  // cancelled: nothing changes
            d.setTabOrder(1);
            // When ok is false, && skips the click, so the round ends with the changes made in the
            // dialog but OK not pressed.
            return ok && d.bbOKClick();
        });
        EXPECT_EQ(closed, ok);
        // Each folder choice with its caption, starting in the data tree's folder when none is stored.
        ASSERT_EQ(ui.asked().size(), 2u);
        EXPECT_EQ(ui.asked()[0].folder.title, "Select default directory in which to look for import files when "
                                              "importing assessment data into TARLO from other systems");
        // The first choice starts in the stored import folder or, if that is empty, in the
        // context's inbox folder.
        EXPECT_EQ(ui.asked()[0].folder.folder, storedBefore.empty() ? ctx.folders.InboxFolder : storedBefore);
        EXPECT_EQ(ui.asked()[1].folder.title, "Select default directory in which to create assessment data export "
                                              "files for transfer to your school MIS.");
        const std::string tabPref = column(school.data("Data/SET/LocalSettings.dbf"), "DE_TABPREF").at(0);
        if (ok) {
            EXPECT_EQ(site(school, "LOWHISTYR"), "2009");
            EXPECT_EQ(site(school, "IMP_DIR"), chosen);
            EXPECT_EQ(ctx.folders.ImportFolder, chosen);
            EXPECT_EQ(ctx.settings.LowHistoryYear, "2009");
            // From 2011 back to 2009 makes two years of history.
            EXPECT_EQ(ctx.years.HistoryYearCount, 2);
            // Makes sure that the count was not already 2, or the check above would prove nothing.
            EXPECT_NE(ctx.years.HistoryYearCount, historyBefore);
            EXPECT_EQ(tabPref, "Horizontal");
            // The tab order is kept in LocalSettings and not with the site's values, and the
            // context must take it over as well.
            EXPECT_EQ(ctx.settings.DataEntryTabPreference, "Horizontal");
            EXPECT_EQ(menus, 1);
        } else {
            EXPECT_EQ(site(school, "IMP_DIR"), storedBefore);
            // Shows also that the demo tree does not start out with 2009, so finding it after OK
            // is the dialog's doing.
            EXPECT_NE(site(school, "LOWHISTYR"), "2009");
            EXPECT_EQ(ctx.years.HistoryYearCount, historyBefore);
            EXPECT_NE(tabPref, "Horizontal");
            EXPECT_EQ(menus, 0);
        }
        // The tables are closed and open shared again afterwards.
        for (core::TableComponent *t : {&ctx.dmSettings.taSiteSettings, &ctx.dmSettings.taExternalData}) {
            EXPECT_FALSE(t->isOpen());
            // The exclusive mode has to be taken back too, or the next open of the table would
            // shut out other users.
            EXPECT_FALSE(t->exclusive());
        }
    }
}

// Hidden boxes leave no gap: those that show move up, and the group and the window shrink with
// them.
TEST(Options, TargetBoxesShowByTheInstallationSwitches) {
    struct Case {
        bool targets1, targets2, autoTarget;
        std::array<bool, 4> visible;
        // Zero for a hidden box is only a filler and is not compared.
        std::array<int, 4> tops;  // of the visible boxes
        int clientHeight;
    };
    const int t = OptionsDialog::kFirstBoxTop;
    // The boxes come in the order of the enum: targets and levels of this year, then the same for
    // the next. A levels box needs both its targets switch and the automatic one. Each box takes
    // 24, so in the second case the box of the next year moves up to t + 24 and the height is 541
    // - 48 = 493. With one box the window is 469 high, and it stays so with none.
    const std::vector<Case> cases = {
        {true, true, true, {true, true, true, true}, {t, t + 24, t + 48, t + 72}, 541},
        {true, true, false, {true, false, true, false}, {t, 0, t + 24, 0}, 493},
        {true, false, true, {true, true, false, false}, {t, t + 24, 0, 0}, 493},
        {false, true, true, {false, false, true, true}, {0, 0, t, t + 24}, 493},
        {false, true, false, {false, false, true, false}, {0, 0, t, 0}, 469},
        {false, false, true, {false, false, false, false}, {0, 0, 0, 0}, 469},
    };
    // One tree is enough, since the switches are changed in the context and each run ends without
    // OK.
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = school.ctx;
    for (const Case &c : cases) {
        ctx.settings.SystemTargets1 = c.targets1;
        ctx.settings.SystemTargets2 = c.targets2;
        ctx.settings.SystemAutoTargets = c.autoTarget;
        ScriptedUserInterface ui;
        runOptions(optionsParts(ctx), ui, {}, [&](OptionsDialog &d) {
            for (int b = 0; b < 4; ++b) {
                const OptionsDialog::Box &box = d.box(static_cast<OptionsDialog::TargetBox>(b));
                EXPECT_EQ(box.visible, c.visible[b]) << b;
                if (box.visible) EXPECT_EQ(box.top, c.tops[b]) << b;
            }
            EXPECT_EQ(d.clientHeight(), c.clientHeight);
            const int hidden = 4 - static_cast<int>(std::count(c.visible.begin(), c.visible.end(), true));
            // This goes on counting when all four boxes are hidden, to 96, although the window
            // height then stops at 469.
            EXPECT_EQ(d.hiddenHeight(), 24 * hidden);
            EXPECT_EQ(d.targetGroupHeight(), OptionsDialog::kTargetGroupHeight - 24 * hidden);
            // The captions are filled in whether or not the box shows; the second pair is named
            // for the year after the system year.
            EXPECT_EQ(d.box(OptionsDialog::Targets1).caption, "Maintain and display targets for 2011");
            EXPECT_EQ(d.box(OptionsDialog::AutoTargets2).caption,
                      "Enable generation of expected outcome levels for 2012");
            return false;
        });
    }
}

TEST(Options, AnUntickedTargetsBoxDisablesItsLevelsBoxWhoseValueIsStillWritten) {
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = school.ctx;
    // All switches on, so that the four boxes show and only the ticks decide which are enabled.
    ctx.settings.SystemTargets1 = ctx.settings.SystemTargets2 = ctx.settings.SystemAutoTargets = true;
    setFields(school.data("Data/SET/SiteSettings.dbf"), {{"TARGETS1", logical(true)},
                                                         {"AUTOTGT1", logical(true)},
                                                         {"TARGETS2", logical(false)},
                                                         {"AUTOTGT2", logical(false)}});
    ScriptedUserInterface ui;
    runOptions(optionsParts(ctx), ui, {}, [&](OptionsDialog &d) {
        EXPECT_TRUE(d.box(OptionsDialog::AutoTargets1).enabled);
        EXPECT_FALSE(d.box(OptionsDialog::AutoTargets2).enabled);
        // Unticking the targets disables the levels box but must not clear its tick, so that the
        // choice is still there when the targets are ticked again.
        d.setChecked(OptionsDialog::Targets1, false);
        EXPECT_FALSE(d.box(OptionsDialog::AutoTargets1).enabled);
        EXPECT_TRUE(d.box(OptionsDialog::AutoTargets1).checked);
        d.setChecked(OptionsDialog::Targets2, true);
        EXPECT_TRUE(d.box(OptionsDialog::AutoTargets2).enabled);
        return d.bbOKClick();
    });
    EXPECT_EQ(site(school, "TARGETS1"), "F");
    // Stored as true although its box was disabled: OK writes the tick, not the enabled state.
    EXPECT_EQ(site(school, "AUTOTGT1"), "T");
    EXPECT_EQ(site(school, "TARGETS2"), "T");
    EXPECT_FALSE(ctx.targets.CurrentTargetsOn);
    EXPECT_TRUE(ctx.targets.YearAheadTargetsOn);
    // The context follows the files in this, so levels may be on while the targets of the same
    // year are off. Code that reads this flag cannot conclude from it that the targets are on.
    EXPECT_TRUE(ctx.targets.AutoTargets1On);
    EXPECT_FALSE(ctx.targets.AutoTargets2On);
}

// OK and Cancel do not come into it: without exclusive use of the tables the dialog is not shown
// at all.
TEST(Options, SettingsTablesHeldByAnotherUserGiveTheMessageAndNoDialog) {
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = school.ctx;
    for (const char *held : {"Data/SET/SiteSettings.dbf", "Data/SET/ExternalData.dbf"}) {
        // No exclusive mode is asked for here, as the options set only the password. An ordinary
        // shared open is enough to refuse the dialog its exclusive one. The cursor lives until the
        // end of the round and so holds the table throughout runOptions.
        dbf::Cursor other;  // an open of its own, as another computer's
        dbf::CursorOptions o;
        o.password = shell::test::kPassword;
        other.open(school.data(held), o);
        ScriptedUserInterface ui;
        int shown = 0;
        // The comma counts the call and then returns false. As Cancel gives false too, the counter
        // is needed to show that the dialog did not open.
        EXPECT_FALSE(runOptions(optionsParts(ctx), ui, {}, [&](OptionsDialog &) { return ++shown, false; })) << held;
        EXPECT_EQ(shown, 0) << held;
        ASSERT_EQ(ui.messages().size(), 1u) << held;
        EXPECT_EQ(ui.messages()[0].text, "Cannot open required tables in exclusive mode - process aborted. Please "
                                         "ensure no other users are running TARLO");
        // All four tables are checked, whichever one was held: those opened before the failure
        // must be closed again and their exclusive mode dropped.
        for (core::TableComponent *t : {&ctx.dmSettings.taSystemSettings, &ctx.dmSettings.taSiteSettings,
                                        &ctx.dmSettings.taLocalSettings, &ctx.dmSettings.taExternalData}) {
            EXPECT_FALSE(t->isOpen()) << t->name();
            EXPECT_FALSE(t->exclusive()) << t->name();
        }
    }
}

}  // namespace
}  // namespace tarlo::settings::test
