// The per-pupil window's logic over a small data tree: tabs, go-to list and pages with stub
// frames, the Save and Cancel walks over real year tables, the close question, the caption and
// the periodic re-read.

#include <gtest/gtest.h>

#include "core/pupildata/YearTables.h"
#include "pupils/EngineMessage.h"
#include "tests/core/audit/PupilDataWorld.h"
#include "tests/pupils/PupilWindowStubs.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using core::test::num;
using core::test::PupilDataWorld;
using core::test::txt;
using ui::Button;

// A world with three pupils in the current year and the years 1..3 before it (pupil 3 has no
// record two years back), the per-pupil window over it.
struct Window {
    // `frames` from the window's own log; every slot a stub when not given.
    explicit Window(std::function<PupilFrames(CallLog &)> frames = {}, int history = 3) {
        // Slots 2 and 3 get their pupil and history tables here because the record loop below
        // writes into them. The order of the whole constructor matters: tables, then records, then
        // opening, then the window over the open tables.
        core::TdmPupilData &pd = w.ctx.dmPupilData;
        for (int slot : {2, 3}) {
            pd.taMinus(slot).createTable();
            w.ctx.dmAudit.taHistoryMinus(slot).createTable();
        }
        for (double id : {1.0, 2.0, 3.0}) {
            // Pupil 3 alone is in year group 10, the other two are in year 7. The Key Stage 4 page
            // therefore has one pupil it applies to and two it does not.
            w.addYearRecord(0, id, {{"CLASS", txt("7B")}, {"YEAR_GRP", num(id == 3 ? 10 : 7)}});
            // READING is slot * 10 + id, so a stored value tells its table and pupil: pupil 1 has
            // 11 one year back, 21 two years back and 31 three years back. CloseQuestion relies on
            // that 11.
            for (int slot : {1, 2, 3})
                if (!(id == 3 && slot == 2)) w.addYearRecord(slot, id, {{"READING", num(slot * 10 + id)}});
        }
        // This count drives the tabs and captions and may exceed the tables that exist. With 9,
        // the window offers nine earlier years while only slots 1 to 3 can be opened, hence the
        // min with 3 below.
        w.ctx.years.HistoryYearCount = history;
        w.useMethod("AUD_ManualEdit");
        pd.taMinus0.open();
        // Pupils are found with seek(pupilKey(id)) throughout, which needs the table ordered by
        // PUPIL_ID. It also makes pupil 1 the first record, the one the captions name when a test
        // does not seek.
        pd.taMinus0.setOrder("PUPIL_ID");
        core::OpenYearTablesUpTo(core::yearTableSet(w.ctx), std::min(history, 3));
        // A `frames` function gets this window's own log, so the stubs it makes write where the
        // test reads. Returning an empty PupilFrames leaves every slot without a frame, which
        // differs from passing no function at all.
        window = std::make_unique<Data2>(pupilWindowData(w.ctx), w.ui,
                                         stubParts(w.ctx, log, frames ? frames(log) : stubFrames(log)), timer,
                                         w.handlers.get());
        // The modes are set after construction and before FormShow, which hands them to the
        // frames. A test that wants another mode changes openerModes() before it shows the window.
        window->openerModes().PupilDataAccess = "Edit";
    }
    // A test may end with the window still shown. Closing it here, in the destructor body, happens
    // while all the members are still alive.
    ~Window() {
        if (window && window->shown()) window->FormClose();
    }
    // The cast is unchecked and holds because stubParts supplies the header panel.
    StubHeader &header() { return static_cast<StubHeader &>(window->headerPanel()); }

    // Declaration order is part of the design. Members are destroyed in reverse, so the window
    // goes first, while the world, the log and the timer it was built on still exist.
    PupilDataWorld w;
    CallLog log;
    ManualTimer timer;
    std::unique_ptr<Data2> window;
};

// Keeps the list's order, so one comparison checks both which entries are there and where each
// stands.
std::vector<std::string> captions(const std::vector<GoToEntry> &list) {
    std::vector<std::string> out;
    for (const auto &e : list) out.push_back(e.caption);
    return out;
}

// Hidden tabs stay in tabs() with `visible` false, so the size of the list and the number shown
// are different things. Each flag adds 0 or 1.
int visibleTabs(const Data2 &d) {
    int n = 0;
    for (const auto &t : d.tabs()) n += t.visible;
    return n;
}

// Each block builds its own Window, since the tabs and the list depend on settings, history and
// frames. The first two read them before FormShow: construction alone already builds them.
TEST(PupilWindow, TabsAndGoToListFollowHistoryTargetsAndFrames) {
    {
        Window x;
        Data2 &d = *x.window;
        // Three fixed tabs come first, then one for the current year and one for each earlier
        // year: 3 + 1 + 3 = 7. Year tab 3 + n therefore belongs to slot n, which the other tests
        // use when they name tabs by number.
        ASSERT_EQ(d.tabs().size(), 7u);
        EXPECT_EQ(visibleTabs(d), 7);
        EXPECT_EQ(d.tabs()[3].caption, "2010/2011");
        EXPECT_EQ(d.tabs()[6].caption, "2007/2008");
        EXPECT_EQ(
            captions(d.goToList()),
            (std::vector<std::string>{
                "Basic pupil data", "Additional data", "Key Stage 4 data", "2010 / 2011", "2009 / 2010", "2008 / 2009",
                "2007 / 2008", "Multi-media evidence 2010 / 2011", "Multi-media evidence 2009 / 2010",
                "Multi-media evidence 2008 / 2009", "Multi-media evidence 2007 / 2008", "'End of year' progress report",
                "Current-year progress report", "Target vs. actual report", "Current data graph",
                "Progress by aspect graph", "Progress by subject graph", "Progress vs. percentiles"}));
        // Results and evidence use neighbouring formulas. The 2010/2011 results entry gives 2 *
        // 2011 - 3993 = 29, and the 2009/2010 evidence entry gives 2 * 2010 - 3992 = 28. The year
        // put in is the one in which the school year ends.
        EXPECT_EQ(d.goToList()[3].image, 2 * 2011 - 3993);
        EXPECT_EQ(d.goToList()[8].image, 2 * 2010 - 3992);
        EXPECT_TRUE(d.graphsAvailable());
    }
    {
        // Nine years of history make 3 + 1 + 9 = 13 tabs, so the last index is 12 and its year
        // ends in 2011 - 9 = 2002. The captions are in the short form here, unlike the "2010/2011"
        // form with three years.
        Window x({}, 9);
        EXPECT_EQ(x.window->tabs()[3].caption, "10/11");
        EXPECT_EQ(x.window->tabs()[12].caption, "01/02");
    }
    {
        // Current-year targets off: no target report, and "Current data graph" still opens page 3.
        Window x;
        x.w.ctx.targets.CurrentTargetsOn = false;
        x.window->FormShow();  // the changed settings rebuild the tabs and the list
        Data2 &d = *x.window;
        ASSERT_EQ(d.goToList().size(), 17u);
        int reports = 0, graph = -1;
        for (std::size_t i = 0; i < d.goToList().size(); ++i) {
            // Counts reports and graphs together, despite the variable's name. The full list ends
            // with three reports and four graphs; without the target report six are left.
            reports += d.goToList()[i].place >= 37;
            if (d.goToList()[i].caption == "Current data graph") graph = static_cast<int>(i);
        }
        EXPECT_EQ(reports, 6);
        // Before the graph stand 3 fixed entries, HistoryYearCount + 1 results, as many evidence
        // entries and 2 reports. With three years of history that is 3 + 4 + 4 + 2 = 13.
        ASSERT_EQ(graph, 13);  // 2 * HistoryYearCount + 7
        d.StaticListAction1ItemSelected(graph);
        EXPECT_EQ(d.mainPage(), 1);
        EXPECT_EQ(d.graphPage(), 3);
        EXPECT_EQ(d.helpContext(), 5830);
        EXPECT_EQ(d.goToIndex(), graph);
        // The target report's page is hidden, not taken out, so the pages after it keep their
        // numbers. The list does close up, which is why entry 13 leads to page 3 and an index into
        // one cannot be used for the other.
        EXPECT_FALSE(d.graphPageVisible(2));
    }
    {
        // With no frame in any slot there is nothing to go to. The window must still show without
        // failing, and it reports -1 as its index, not 0, which would name an entry.
        Window x([](CallLog &) { return PupilFrames{}; });
        x.window->FormShow();
        EXPECT_EQ(visibleTabs(*x.window), 0);
        EXPECT_FALSE(x.window->graphsAvailable());
        EXPECT_TRUE(x.window->goToList().empty());
        EXPECT_EQ(x.window->goToIndex(), -1);
        EXPECT_EQ(x.window->dataContent(), DataContent::Nothing);
    }
    {
        // Only the basic-data frame: its tab alone, the window starts on it.
        Window x([](CallLog &log) { return stubFrames(log, {FrameSlot::BasicData}); });
        x.window->FormShow();
        EXPECT_EQ(visibleTabs(*x.window), 1);
        // The usual starting tab is 3, the current year's results. Without a year-data frame that
        // tab is hidden, so the window falls back to one that is visible.
        EXPECT_EQ(x.window->currentTab(), 0);
        EXPECT_EQ(captions(x.window->goToList()), (std::vector<std::string>{"Basic pupil data"}));
    }
}

TEST(PupilWindow, PagesKeepTheGoToIndexAndHelpInStep) {
    Window x;
    CallLog &log = x.log;
    Data2 &d = *x.window;
    // Frames are initialised once, when the window is built, and prepared at each FormShow.
    // Clearing the log next keeps the two stages apart, so the counts that follow belong to
    // FormShow alone.
    EXPECT_EQ(log.of("year:initialise").size(), 1u);
    log.clear();
    d.FormShow();
    EXPECT_EQ(log.of("basic:prepare Edit").size(), 1u);
    // The current year's results, and only the visible frame is refreshed.
    EXPECT_EQ(d.currentTab(), 3);
    // On a results page the go-to index equals the tab number, because the list starts with the
    // same entries in the same order as the tabs.
    EXPECT_EQ(d.goToIndex(), 3);
    EXPECT_EQ(d.helpContext(), 5630);
    EXPECT_EQ(log.of("year:showTab"), (std::vector<std::string>{"year:showTab 3 results"}));
    EXPECT_TRUE(log.of("basic:refresh").empty());
    EXPECT_TRUE(log.of("current:refresh").empty());

    // `tab` is the data tab the window remembers, even while the graphs are in front. `content` is
    // compared only for the data page, so the values given with the graph cases are not checked.
    struct Case {
        const char *what;
        std::function<void()> act;
        int mainPage, tab, goTo, help;
        DataContent content;
    };
    // The cases are steps of one walk, not independent examples: each starts from the tab, page
    // and pupil the previous one left. An evidence page has index HistoryYearCount + tab + 1, so
    // tab 4 gives 3 + 4 + 1 = 8. The choice of evidence survives a tab change, which is why moving
    // to tab 3 gives 7 and not 3.
    const std::vector<Case> cases = {
        {"tab 4", [&] { d.tcPupilDataChange(4); }, 0, 4, 4, 5660, DataContent::Frame},
        {"evidence of tab 4", [&] { d.showYearPage(YearPage::Evidence); }, 0, 4, 3 + 4 + 1, 5660, DataContent::Frame},
        {"tab 3 evidence", [&] { d.tcPupilDataChange(3); }, 0, 3, 7, 5640, DataContent::Frame},
        {"two years back: pupil 3 too young",
         [&] {
             // Pupil 3 has no record in slot 2, the year of tab 5, so the page shows the too-young
             // notice in place of the frame. The index still moves to 3 + 5 + 1 = 9 and the help
             // follows the tab.
             x.w.ctx.dmPupilData.taMinus0.seek(core::pupilKey(3));
             d.tcPupilDataChange(5);
         },
         0, 5, 9, 5660, DataContent::TooYoung},
        {"Key Stage 4 of a year-10 pupil", [&] { d.tcPupilDataChange(2); }, 0, 2, 2, 5618, DataContent::Frame},
        {"Key Stage 4 of a year-7 pupil", [&] { x.w.ctx.dmPupilData.taMinus0.seek(core::pupilKey(1)); }, 0, 2, 2, 5618,
         DataContent::NotInKeyStage4},
        {"graphs", [&] { d.acShowGraphs(); }, 1, 2, 11, 5810, DataContent::NotInKeyStage4},
        {"graphs page 1", [&] { d.PageControlGraphsChange(1); }, 1, 2, 12, 5870, DataContent::NotInKeyStage4},
        {"go-to: multi-media evidence 2009/2010", [&] { d.StaticListAction1ItemSelected(8); }, 0, 4, 8, 5660,
         DataContent::Frame},
        {"go-to: 2010/2011 results", [&] { d.StaticListAction1ItemSelected(3); }, 0, 3, 3, 5630, DataContent::Frame},
        {"back to data",
         [&] {
             // Going to the graphs and back must lose nothing: the tab, the results page, the
             // go-to index and the help number all return to what they were.
             d.acShowGraphs();
             d.acShowData();
         },
         0, 3, 3, 5630, DataContent::Frame},
    };
    for (const Case &c : cases) {
        c.act();
        EXPECT_EQ(d.mainPage(), c.mainPage) << c.what;
        EXPECT_EQ(d.currentTab(), c.tab) << c.what;
        EXPECT_EQ(d.goToIndex(), c.goTo) << c.what;
        EXPECT_EQ(d.helpContext(), c.help) << c.what;
        // While the graphs are in front the data page is not on display, so its content is no part
        // of what the step promises.
        if (c.mainPage == 0) EXPECT_EQ(d.dataContent(), c.content) << c.what;
    }
    // The walk ended on tab 3, the current year, whose heading is not blue. An earlier year's is,
    // as the move to tab 4 shows.
    EXPECT_EQ(d.yearHeading(), "2010 / 2011");
    EXPECT_FALSE(d.yearHeadingBlue());
    d.tcPupilDataChange(4);
    EXPECT_EQ(d.yearHeading(), "2009 / 2010");
    EXPECT_TRUE(d.yearHeadingBlue());
    EXPECT_EQ(d.tabHint(4), "Results, targets and evidence recorded in 2009/2010");

    // A move repaints the header and the visible frame only.
    log.clear();
    // Nothing calls the window here. The seek alone makes it refresh, so it must be listening to
    // the current-year table.
    x.w.ctx.dmPupilData.taMinus0.seek(core::pupilKey(2));
    EXPECT_EQ(log.of("header:refresh").size(), 1u);
    EXPECT_EQ(log.of("year:refresh").size(), 1u);
    // The log is asked for a bare frame name, which catches any call to that frame and not just a
    // refresh.
    EXPECT_TRUE(log.of("basic:").empty());
    EXPECT_TRUE(log.of("current:").empty());

    // Closing releases the frames and ends the listening. The log is cleared after it, so that the
    // release itself is not taken for a reaction to the seek.
    d.FormClose();
    EXPECT_EQ(log.of("year:release").size(), 1u);
    log.clear();
    x.w.ctx.dmPupilData.taMinus0.seek(core::pupilKey(1));
    EXPECT_TRUE(log.calls.empty()) << "a closed window hears nothing";
}

// Save has two passes: every table in edit is checked first, and posting starts only when all have
// passed. Without the first pass a refusal in one table could come after another had already been
// written.
TEST(PupilWindow, SaveChecksEveryTableBeforePostingAny) {
    Window x;
    Data2 &d = *x.window;
    d.FormShow();
    core::TdmPupilData &pd = x.w.ctx.dmPupilData;
    ASSERT_TRUE(pd.taMinus0.seek(core::pupilKey(1)));
    // Only the current-year table was moved. That slot 2 has a record now shows the year tables
    // follow it to the same pupil.
    core::TableComponent &two = pd.taMinus(2);
    ASSERT_FALSE(two.isEmpty());

    // Only taMinus2 in edit: Save posts it alone.
    two.edit();
    two.setField("READING", num(99));
    // The edits are made straight on the tables, so the window is told to look at their states
    // again. Save and Cancel go on together and Close goes off, and after a save all three swap
    // back.
    d.UpdateSaveState();
    EXPECT_TRUE(d.saveEnabled());
    EXPECT_TRUE(d.cancelEnabled());
    EXPECT_FALSE(d.closeEnabled());
    // The message is streamed only if there is one, since a failure without any message would
    // leave lastMessage nothing to return.
    EXPECT_TRUE(d.acPupilsPost()) << (x.w.ui.messages().empty() ? "" : x.w.ui.lastMessage().text);
    EXPECT_EQ(x.w.stored(two, 1, "READING").asNumber(), 99);
    EXPECT_EQ(pd.taMinus0.state(), dbf::CursorState::Browse);
    EXPECT_FALSE(d.saveEnabled());
    EXPECT_FALSE(d.cancelEnabled());
    EXPECT_TRUE(d.closeEnabled());

    // taMinus0 refused (no provision) with taMinus2 in edit: neither is posted.
    pd.taMinus0.edit();
    // The refusal is placed in the current-year table while the valid change is in slot 2, so a
    // save that posted tables as it went could be caught by the unchanged slot 2.
    pd.taMinus0.setField("PROVISION", txt(""));
    two.edit();
    two.setField("READING", num(55));
    d.UpdateSaveState();
    EXPECT_FALSE(d.acPupilsPost());
    EXPECT_EQ(x.w.ui.lastMessage().text, "Every pupil must be assigned a type of provision");
    // stored() gives the saved value, not the one being edited: slot 2 holds 55 in its edit, but
    // 99 from the first save is still on record.
    EXPECT_EQ(x.w.stored(two, 1, "READING").asNumber(), 99);
    EXPECT_EQ(x.w.stored(pd.taMinus0, 1, "PROVISION").asText().substr(0, 7), "Special");
    // A refused save leaves both tables in edit with their values, so the user can correct the
    // fault and save again.
    EXPECT_EQ(pd.taMinus0.state(), dbf::CursorState::Edit);
    EXPECT_EQ(two.state(), dbf::CursorState::Edit);
    EXPECT_TRUE(d.saveEnabled());

    // Corrected, both go.
    pd.taMinus0.setField("PROVISION", txt("Special school"));
    // READING is not set again before this second try. The 55 that gets stored is the value kept
    // through the refusal.
    EXPECT_TRUE(d.acPupilsPost());
    EXPECT_EQ(x.w.stored(two, 1, "READING").asNumber(), 55);
    EXPECT_FALSE(d.saveEnabled());
}

// The check before saving cannot foresee a failure during a post, and posts already made are not
// undone. The message must therefore name the years on each side of the failure.
TEST(PupilWindow, APostThatFailsSaysWhatWasSaved) {
    Window x;
    Data2 &d = *x.window;
    d.FormShow();
    core::TdmPupilData &pd = x.w.ctx.dmPupilData;
    ASSERT_TRUE(pd.taMinus0.seek(core::pupilKey(1)));
    // Slots 1 and 3 are used so that the failure falls between two posts. The nearer year goes
    // first: slot 1 is 2009/2010 and is saved, slot 3 is 2007/2008 and is not.
    pd.taMinus(1).edit();
    pd.taMinus(1).setField("READING", num(42));
    pd.taMinus(3).edit();
    pd.taMinus(3).setField("READING", num(43));
    // The audit of the older year fails after the first post.
    pd.taMinus(3).events().beforePost = [](dbf::Cursor &) { throw std::runtime_error("The disk is full"); };
    d.UpdateSaveState();
    EXPECT_FALSE(d.acPupilsPost());
    EXPECT_EQ(x.w.ui.lastMessage().text,
              "The disk is full\r\rThe changes to 2009/2010 were saved. The changes to 2007/2008 were not saved and "
              "can still be corrected or cancelled.");
    EXPECT_EQ(pd.taMinus(1).state(), dbf::CursorState::Browse);
    EXPECT_EQ(pd.taMinus(3).state(), dbf::CursorState::Edit);
    EXPECT_TRUE(d.saveEnabled());
    // Cancel has only slot 3 left to drop; slot 1 is back in browse with its new value saved.
    d.acPupilsCancel();
    EXPECT_FALSE(d.saveEnabled());
}

TEST(PupilWindow, CloseQuestion) {
    // `stored` is slot 1's READING on record afterwards: 11 is the value the world was seeded
    // with, 77 the edited one. Cancel keeps the window and both edits, No drops them, Yes posts
    // them.
    struct Case {
        Button answer;
        bool closes;
        double stored;
        dbf::CursorState after;
    };
    for (const Case &c :
         {Case{Button::Cancel, false, 11, dbf::CursorState::Edit}, Case{Button::No, true, 11, dbf::CursorState::Browse},
          Case{Button::Yes, true, 77, dbf::CursorState::Browse}}) {
        Window x;
        Data2 &d = *x.window;
        d.FormShow();
        core::TdmPupilData &pd = x.w.ctx.dmPupilData;
        ASSERT_TRUE(pd.taMinus0.seek(core::pupilKey(1)));
        pd.taMinus(1).edit();
        pd.taMinus(1).setField("READING", num(77));
        // This table is put in edit without changing a field. It must still end in the same state
        // as the changed one, so the answer is applied to both tables.
        pd.taMinus0.edit();
        d.UpdateSaveState();
        // The answer has to be set before FormCloseQuery, which asks and acts on the reply within
        // the one call.
        x.w.ui.answer(c.answer);
        EXPECT_EQ(d.FormCloseQuery(), c.closes);
        EXPECT_EQ(x.w.ui.lastMessage().text, "Save changes before closing?");
        EXPECT_EQ(x.w.stored(pd.taMinus(1), 1, "READING").asNumber(), c.stored);
        EXPECT_EQ(pd.taMinus(1).state(), c.after);
        EXPECT_EQ(pd.taMinus0.state(), c.after);
    }
    Window x;
    x.window->FormShow();
    EXPECT_TRUE(x.window->FormCloseQuery()) << "nothing edited: no question";
    EXPECT_TRUE(x.w.ui.messages().empty());
}

TEST(PupilWindow, CaptionByMode) {
    struct Case {
        const char *what;
        std::string access;
        bool historic, la, vorn;
        int effective;
        std::string caption;
    };
    // Each row changes as little as possible from the first, so that one part of the caption
    // answers to one setting. An effective year before 2011 puts the year in the text, and the LA
    // module replaces the pupil by a school. With the look-up on as well, the school comes from
    // the pupil's record and not from the installation.
    const std::vector<Case> cases = {
        {"edit", "Edit", false, false, false, 2011, "Maintain Tarlo data for Pupil 1, Class 7B"},
        {"teacher", "Teacher", false, false, false, 2011, "Maintain Tarlo data for Pupil 1, Class 7B"},
        {"view", "View", false, false, false, 2011, "View Tarlo data for Pupil 1, Class 7B"},
        {"historic", "Edit", true, false, false, 2011, "Maintain all historic Tarlo data for Pupil 1, Class 7B"},
        {"earlier year", "Edit", false, false, false, 2010, "Maintain Tarlo 2010 data for Pupil 1, Class 7B"},
        {"LA", "Edit", false, true, false, 2011, "Maintain Tarlo data for DfE 9991234, Brookfield"},
        {"Vorn-id look-up", "View", false, true, true, 2011,
         "View Tarlo data for 999-1, DfE 8881234, Unknown school"},
    };
    for (const Case &c : cases) {
        Window x;
        // The settings and modes must all be in place before FormShow, where the caption is made.
        x.w.ctx.years.EffectiveYear = c.effective;
        x.w.ctx.installation.LaModule = c.la;
        x.w.ctx.installation.LaNumber = "999";
        x.w.ctx.installation.SchoolNumber = "9991234";
        x.w.ctx.installation.SchoolName = "Brookfield";
        PupilWindowModes &m = x.window->openerModes();
        m.PupilDataAccess = c.access;
        m.HistoricEditMode = c.historic;
        m.VornIdLookup = c.vorn;
        core::TableComponent &t = x.w.ctx.dmPupilData.taMinus0;
        if (c.vorn) {
            t.first();
            t.edit();
            // The number differs from the installation's 9991234 on purpose: seeing 8881234 in the
            // caption proves it was read from the record. It also has no name to go with it, hence
            // "Unknown school".
            t.setField("SCHOOL_NUM", txt("8881234"));
            t.post();
        }
        x.window->FormShow();
        EXPECT_EQ(x.window->caption(), c.caption) << c.what;
        EXPECT_EQ(x.header().hint, c.caption) << c.what;
        // Red marks historic editing alone; no other mode in the table turns it on.
        EXPECT_EQ(x.window->headerRed(), c.historic) << c.what;
    }
}

TEST(PupilWindow, Timer1ShowsOtherUsersChangesWhileNothingIsEdited) {
    Window x;
    Data2 &d = *x.window;
    d.FormShow();
    EXPECT_TRUE(x.timer.on);
    EXPECT_EQ(x.timer.interval, 1'000'000);
    core::TableComponent &mine = x.w.ctx.dmPupilData.taMinus0;
    ASSERT_TRUE(mine.seek(core::pupilKey(2)));

    // Another computer changes pupil 2's class.
    PupilDataWorld other(2011, 2011, x.w.app());
    // The second world is given the first one's app(), so both work on the same tables through
    // cursors of their own. That is how another computer looks to this window.
    auto changeClass = [&](const char *cls) {
        core::TableComponent &theirs = other.openAt(other.ctx.dmPupilData.taMinus0, 2);
        theirs.edit();
        theirs.setField("CLASS", txt(cls));
        theirs.post();
    };
    changeClass("8C");
    // The other world's post is on record, but this cursor still holds the row as it read it.
    // Without the timer's re-read the window would go on showing 7B.
    EXPECT_EQ(core::fieldText(mine.field("CLASS")), "7B");
    x.log.clear();
    // The test timer does not fire by itself, so the tick is called directly.
    d.Timer1Timer();
    EXPECT_EQ(core::fieldText(mine.field("CLASS")), "8C");
    // The refresh carries the word resync, which lets the header tell a re-read from a move to
    // another pupil.
    EXPECT_EQ(x.log.of("header:refresh"), (std::vector<std::string>{"header:refresh resync"}));
    EXPECT_TRUE(x.timer.on);
    // The flag is up only during the re-read. Left set, it would make later refreshes look like
    // part of one.
    EXPECT_FALSE(d.timerResyncActive());

    // While a year table is in edit the tick reads nothing.
    x.w.ctx.dmPupilData.taMinus(1).edit();
    d.UpdateSaveState();
    changeClass("9D");
    x.log.clear();
    d.Timer1Timer();
    EXPECT_EQ(core::fieldText(mine.field("CLASS")), "8C");
    EXPECT_TRUE(x.log.of("header:refresh").empty());
    // The edit is cancelled first, so that the window closes with nothing pending; closing then
    // stops the timer.
    d.acPupilsCancel();
    d.FormClose();
    EXPECT_FALSE(x.timer.on);
}

TEST(PupilWindow, FramesHearFilterEvidenceAndBasisNeed) {
    Window x;
    Data2 &d = *x.window;
    d.FormShow();
    auto *list = static_cast<StubList *>(&d.listPanel());
    x.log.clear();
    // The call goes through the host the list was given, the same way the real list would report
    // it. The basic-data frame must receive the filter number unchanged.
    list->host()->filterChanged({.filter = 5, .classReadOnly = true});
    EXPECT_EQ(x.log.of("basic:filterChanged 5").size(), 1u);
    d.evidenceChanged();
    EXPECT_EQ(x.log.of("year:evidenceChanged").size(), 1u);
    list->host()->setPupilsListed(false);
    EXPECT_FALSE(d.pupilsListed());

    // A basis-need choice redraws the graphs page shown, not a data tab.
    x.log.clear();
    // The year tab is in front at this point, and it must not be redrawn. Once the graphs page is
    // shown, the same kind of choice refreshes it exactly once.
    d.chooseBasisNeed(1);
    EXPECT_TRUE(x.log.of("year:refresh").empty());
    d.acShowGraphs();
    // Showing the graphs page may refresh it too. Clearing here leaves only what the choice itself
    // causes.
    x.log.clear();
    d.chooseBasisNeed(0);
    EXPECT_EQ(x.log.of("results:refresh").size(), 1u);
}

// Engine errors reach the user naming tables by file, never by the folders they lie in.
TEST(PupilWindow, EngineMessagesNameTablesByFileName) {
    struct Case {
        std::string engine, shown;
    };
    // The folder part goes even when it contains spaces, stands first in the message, or leads to
    // an upper-case extension or an index file. A slash alone is not taken for a path: "2009/2010"
    // names a school year and must come through whole, or the save messages would be spoilt.
    for (const Case &c : std::vector<Case>{
             {"Field SURNAME (C35) of table /srv/tarlo/Data/PPD/Pupils.dbf cannot hold a value of 36 bytes",
              "Field SURNAME (C35) of table Pupils.dbf cannot hold a value of 36 bytes"},
             {"Cannot edit table /home/a b/Tarlo Data/Data/PPD/2011.DBF: there is no current record",
              "Cannot edit table 2011.DBF: there is no current record"},
             {"/d/PPD/2010.dbf is locked", "2010.dbf is locked"},
             {"The index /d/PPD/2010.nsx is damaged", "The index 2010.nsx is damaged"},
             {"The changes to 2009/2010 were saved.", "The changes to 2009/2010 were saved."},
             {"The disk is full", "The disk is full"}})
        EXPECT_EQ(userMessage(c.engine), c.shown) << c.engine;
}

}  // namespace
}  // namespace tarlo::pupils::test
