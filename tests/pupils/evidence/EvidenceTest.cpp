// The evidence dialog's logic over a started demo tree: captions, the set and clear buttons of the
// subject groups, and Save and Close in each mode, with the counter held by another process.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/tables/TableUtilities.h"
#include "pupils/evidence/Evidence.h"
#include "tests/shell/StartupTestSupport.h"
#include "pupils/evidence/EvidenceContext.h"

namespace tarlo::pupils::evidence {
namespace {

namespace fs = std::filesystem;
using shell::test::StartupTree;
using tarlo::test::ScriptedUserInterface;

// Drives the evidence dialog's logic without a window, over real tables and files. The fixture
// opens the pupil table on its first row, keeps the evidence table open, sets the counter to 41
// and writes a source document, so the first item saved gets 42. A test that adds evidence first
// appends a row, then builds the dialog on that same table, changes it and saves or cancels. The
// dialog and the test thus share one table and its state: a refused save leaves the row in insert
// state for another try. Outcomes are read from disk, where only posted rows show.
struct DialogTree {
    DialogTree() : ctx(tree.app()) {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
        core::CloseAllDataModules(core::dataModuleSet(ctx));
        ui.setAutoOk(true);
        // Stays open on its first row, because pupilId() and pupilName() read whichever pupil is
        // current.
        ctx.dmPupilData.taMinus0.open();
        ctx.dmPupilData.taMinus0.first();
        ctx.dmPupilData.taEvidence.open();
        setNextId(41);
        source = tree.box.at("sources/Trip photo.doc");
        shell::test::writeBytes(source, "a document");
    }
    ~DialogTree() { core::CloseAllDataModules(core::dataModuleSet(ctx)); }

    // Closes the counter afterwards, so that saving finds it unopened and unlocked.
    void setNextId(int id) {
        core::TableComponent &counter = ctx.dmSettings.taCounter;
        counter.open();
        counter.first();
        counter.edit();
        counter.setField("NEXT_ID", dbf::Value::number(id));
        counter.post();
        counter.close();
    }
    // Reads the file by path. An empty table makes at(0) throw, which fails the test instead of
    // giving a false number.
    int nextId() { return std::stoi(shell::test::column(tree.data("Data/SET/Counter.dbf"), "NEXT_ID").at(0)); }
    // Reads the table by path, so a row still being inserted or edited through ctx does not show
    // up here.
    std::vector<std::string> column(const std::string &field) {
        return shell::test::column(tree.data("Data/PPD/EVIDENCE.DBF"), field);
    }
    double pupilId() const { return ctx.dmPupilData.taMinus0.field("PUPIL_ID").asNumber(); }
    std::string pupilName() const {
        const auto &m = ctx.dmPupilData.taMinus0;
        // Both names are trimmed on the right, as table text may be padded and would leave gaps in
        // the expected caption.
        return core::trimmedRight(m.field("FORENAME").asText()) + " " + core::trimmedRight(m.field("SURNAME").asText());
    }
    bool evidenceFolderEmpty() const { return fs::is_empty(ctx.folders.EvidenceFolder); }

    // Declared before ctx, which is built from it and so must be destroyed first.
    StartupTree tree;
    core::AppContext ctx;
    ScriptedUserInterface startupUi;
    ScriptedUserInterface ui;
    bool started = false;
    std::string source;
};

// The year "2011" stands for the school year that ends in it, shown as 2010/2011. Adding for
// several pupils names neither a year nor a pupil.
TEST(EvidenceDialogTest, CaptionsByMode) {
    DialogTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    const struct {
        EvidenceMode mode;
        std::string caption;
    } cases[] = {
        {EvidenceMode::Add, "Add an item of supporting evidence for 2010/2011 for " + t.pupilName()},
        {EvidenceMode::Edit, "Edit details for an item of supporting evidence for 2010/2011 for " + t.pupilName()},
        {EvidenceMode::Display,
         "Display details for an item of supporting evidence for 2010/2011 for " + t.pupilName()},
        {EvidenceMode::AddMultiple, "Add this item of supporting evidence for each selected pupil"}};
    for (const auto &c : cases)
        EXPECT_EQ(Evidence(evidenceParts(t.ctx), t.ui, c.mode, "2011", ev).caption(), c.caption);
    // Mode names match in any letter case; an unknown one gives no mode instead of a default.
    EXPECT_EQ(evidenceModeFromText("addmultiple"), EvidenceMode::AddMultiple);
    EXPECT_EQ(evidenceModeFromText("Display"), EvidenceMode::Display);
    EXPECT_EQ(evidenceModeFromText("Show"), std::nullopt);
}

// A set button is on while some aspect in its range is clear, a clear button while some aspect is
// ticked. The ranges overlap, so ticking one group also changes the buttons of the groups around
// it.
TEST(EvidenceDialogTest, SetAndClearButtonsFollowTheGroupRanges) {
    DialogTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    // Ticks are written to the table's current row, so a row in insert state has to exist before
    // any group is set.
    ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), t.source));
    Evidence e(evidenceParts(t.ctx), t.ui, EvidenceMode::Add, "2011", ev, t.source);
    ASSERT_EQ(e.aspectCount(), 26);
    const struct {
        EvidenceGroup group;
        // Both ends are included. Core (0 to 11) is exactly LL, MA and SCI together, and PS (23 to
        // 25) is the tail of Other.
        int low, high;
    } ranges[] = {{EvidenceGroup::All, 0, 25},    {EvidenceGroup::Core, 0, 11}, {EvidenceGroup::LL, 0, 3},
                  {EvidenceGroup::MA, 4, 7},      {EvidenceGroup::SCI, 8, 11},  {EvidenceGroup::Foundation, 12, 20},
                  {EvidenceGroup::Other, 21, 25}, {EvidenceGroup::PS, 23, 25}};
    for (const auto &r : ranges)
        EXPECT_EQ(e.groupRange(r.group), std::make_pair(r.low, r.high)) << Evidence::groupCaption(r.group);
    EXPECT_EQ(e.aspectField(7), "DATA");  // Handling data is part of mathematics

    // Nothing ticked: every set button on, every clear button off.
    for (const auto &r : ranges) {
        EXPECT_TRUE(e.setEnabled(r.group));
        EXPECT_FALSE(e.clearEnabled(r.group));
    }
    e.setGroup(EvidenceGroup::MA);
    // Checks all 26 aspects, so a range one too long or too short at either end shows up: only 4,
    // 5, 6 and 7 may be ticked.
    for (int a = 0; a < 26; ++a) EXPECT_EQ(e.aspectTicked(a), a >= 4 && a <= 7) << a;
    EXPECT_FALSE(e.setEnabled(EvidenceGroup::MA));
    EXPECT_TRUE(e.clearEnabled(EvidenceGroup::MA));
    EXPECT_TRUE(e.setEnabled(EvidenceGroup::Core));  // LL and Science are still clear
    // Core is partly ticked, 4 of its 12 aspects, so both its buttons are on at once.
    EXPECT_TRUE(e.clearEnabled(EvidenceGroup::Core));
    EXPECT_TRUE(e.clearEnabled(EvidenceGroup::All));
    // Ticks elsewhere in Core do not count for LL, whose own range 0 to 3 is still clear.
    EXPECT_FALSE(e.clearEnabled(EvidenceGroup::LL));

    e.setGroup(EvidenceGroup::PS);
    EXPECT_TRUE(e.setEnabled(EvidenceGroup::Other));  // PSHE and RE are still clear
    EXPECT_TRUE(e.clearEnabled(EvidenceGroup::Other));
    e.setGroup(EvidenceGroup::Other);
    // PS lies inside Other, so it has nothing left to set either.
    EXPECT_FALSE(e.setEnabled(EvidenceGroup::PS));
    e.setGroup(EvidenceGroup::All);
    EXPECT_FALSE(e.setEnabled(EvidenceGroup::All));
    // Starting from everything ticked, this clears 0 to 11 and must leave 12 to 25 alone.
    e.clearGroup(EvidenceGroup::Core);
    for (int a = 0; a < 26; ++a) EXPECT_EQ(e.aspectTicked(a), a >= 12) << a;
    EXPECT_TRUE(e.setEnabled(EvidenceGroup::All));
    // Drops the appended row, so the table is out of insert state before the next dialog is built
    // on it.
    e.cancel();

    // Display: nothing can be pressed.
    ev.first();
    Evidence shown(evidenceParts(t.ctx), t.ui, EvidenceMode::Display, "2011", ev);
    for (const auto &r : ranges) EXPECT_FALSE(shown.setEnabled(r.group) || shown.clearEnabled(r.group));
}

// A save checks the aspects before it touches the counter or the folder, so a refusal costs no
// identifier and leaves no file behind.
TEST(EvidenceDialogTest, AddStoresTheFileUnderTheNextIdentifier) {
    DialogTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), t.source));
    Evidence e(evidenceParts(t.ctx), t.ui, EvidenceMode::Add, "2011", ev, t.source);
    // The summary starts as the source's name without its extension.
    EXPECT_EQ(e.summary(), "Trip photo");
    EXPECT_EQ(e.sourceFileName(), "Trip photo.doc");
    EXPECT_EQ(e.detailsCaption(), "Source file details for 'Trip photo'");

    // No aspect ticked: the message, nothing written, the dialog stays.
    EXPECT_FALSE(e.saveAndClose());
    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(t.ui.messages()[0].text,
              "Every item of evidence must apply to at least one aspect - please make a selection.");
    EXPECT_EQ(t.ui.messages()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(t.nextId(), 41);
    EXPECT_TRUE(t.evidenceFolderEmpty());
    // The row is still pending, so the same dialog can be corrected and saved again without a new
    // append.
    EXPECT_EQ(ev.state(), dbf::CursorState::Insert);

    // Aspect 7 is the DATA field, as the range test shows; that field becomes T below while the
    // unticked READING stays F.
    e.setAspectTicked(7, true);
    e.setDetails("At the farm");
    ASSERT_TRUE(e.saveAndClose());
    EXPECT_EQ(e.storedId(), 42);
    EXPECT_EQ(t.nextId(), 42);
    // The name joins the prefix 9991234, the new identifier 42 and the source's extension.
    EXPECT_EQ(t.column("FILENAME"), std::vector<std::string>{"9991234_42.doc"});
    // A document is copied as it is and gets no thumbnail, so the field stays empty.
    EXPECT_EQ(t.column("THUMBNAIL"), std::vector<std::string>{""});
    EXPECT_EQ(t.column("DATA"), std::vector<std::string>{"T"});
    EXPECT_EQ(t.column("READING"), std::vector<std::string>{"F"});
    EXPECT_EQ(t.column("DETAILS"), std::vector<std::string>{"At the farm"});
    EXPECT_EQ(shell::test::readBytes(t.ctx.folders.EvidenceFolder + "/9991234_42.doc"), "a document");
}

TEST(EvidenceDialogTest, ALockedCounterKeepsTheDialogOpenUntilARetrySucceeds) {
    DialogTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), t.source));
    Evidence e(evidenceParts(t.ctx), t.ui, EvidenceMode::Add, "2011", ev, t.source);
    // Without a tick the save would stop at the aspect check and never reach the locked counter.
    e.setAspectTicked(0, true);

    // Two pipes, one for each direction: the child reports that it holds the lock, and the parent
    // tells it when to let go. The lock thus lasts exactly as long as the checks need, with no
    // timed sleep.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Opened after the fork, so the lock is the child's own and ends with it.
        dbf::Cursor held;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        held.open(t.tree.data("Data/SET/Counter.dbf"), o);
        held.first();
        const char locked = held.lockRecord() ? '1' : '0';
        (void)!::write(fromChild[1], &locked, 1);
        char go = 0;
        (void)!::read(toChild[0], &go, 1);  // holds the lock until told
        // Leaves without running the fixture's destructor, which would act on the tree the parent
        // still uses.
        _exit(0);
    }
    char locked = 0;
    // Waits for the child's report; saving earlier might find the counter still free.
    ASSERT_EQ(::read(fromChild[0], &locked, 1), 1);
    ASSERT_EQ(locked, '1');
    EXPECT_FALSE(e.saveAndClose());
    ASSERT_FALSE(t.ui.messages().empty());
    EXPECT_EQ(t.ui.messages().back().text,
              "Cannot lock table for generation of new evidence ID value - please try again in a few seconds.");
    // The failed save keeps the row in insert state, with no file stored and nothing posted, so
    // only the lock stands between the user and a retry.
    EXPECT_EQ(ev.state(), dbf::CursorState::Insert);
    EXPECT_TRUE(t.evidenceFolderEmpty());
    EXPECT_TRUE(t.column("FILENAME").empty());

    (void)!::write(toChild[1], "g", 1);
    int status = 0;
    // The go byte only wakes the child; the record is surely free once the process has ended.
    waitpid(child, &status, 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    ASSERT_TRUE(e.saveAndClose());
    // Still 42, so the refused attempt took nothing from the counter.
    EXPECT_EQ(t.column("FILENAME"), std::vector<std::string>{"9991234_42.doc"});
}

// All selected pupils share one stored file and one identifier, and each gets a row of their own
// with the same details.
TEST(EvidenceDialogTest, AddMultipleWritesARowPerSelectedPupilForOneFile) {
    DialogTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    std::vector<std::uint32_t> records;
    std::set<std::string> ids;
    // Stops after three pupils or at the end of the table, whichever comes first; the size check
    // below catches a table that is too short.
    for (bool on = m.first(); on && records.size() < 3; on = m.next()) {
        records.push_back(m.recno());
        // Converted to a whole number first, as to_string on a double would give "17.000000" and
        // never match the column's text.
        ids.insert(std::to_string(static_cast<long long>(m.field("PUPIL_ID").asNumber())));
    }
    ASSERT_EQ(records.size(), 3u);
    m.setSelection(dbf::RecordSet(records));
    // The loop has moved past the collected rows, and pupilId() below reads the current one, so
    // the cursor goes back to the start.
    m.first();

    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, t.ctx.years.yearText(), t.pupilId(), t.source));
    Evidence e(evidenceParts(t.ctx), t.ui, EvidenceMode::AddMultiple, t.ctx.years.yearText(), ev, t.source);
    e.setGroup(EvidenceGroup::LL);
    e.setSummary("Farm visit");
    ASSERT_TRUE(e.saveAndClose());
    // Three rows but a single step from 41 to 42.
    EXPECT_EQ(t.nextId(), 42);
    EXPECT_EQ(t.column("FILENAME"), std::vector<std::string>(3, "9991234_42.doc"));
    EXPECT_EQ(t.column("SUMMARY"), std::vector<std::string>(3, "Farm visit"));
    EXPECT_EQ(t.column("WRITING"), std::vector<std::string>(3, "T"));
    EXPECT_EQ(t.column("YEAR"), std::vector<std::string>(3, t.ctx.years.yearText()));
    const std::vector<std::string> pupils = t.column("PUPIL_ID");
    // Compared as sets because the order in which the rows are written does not matter, only that
    // the selected pupils are the ones covered.
    EXPECT_EQ(std::set<std::string>(pupils.begin(), pupils.end()), ids);
    EXPECT_EQ(fs::directory_iterator(t.ctx.folders.EvidenceFolder)->path().filename(), "9991234_42.doc");
}

TEST(EvidenceDialogTest, EditPostsTheChangesAndCancelLeavesTheRow) {
    DialogTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), t.source));
    {
        // Creates the stored item that the rest of the test edits; the block ends this dialog
        // before another is built on the same table.
        Evidence add(evidenceParts(t.ctx), t.ui, EvidenceMode::Add, "2011", ev, t.source);
        add.setAspectTicked(3, true);
        ASSERT_TRUE(add.saveAndClose());
    }
    ev.first();
    // The caller puts the row into edit state before building the dialog, just as a new row is
    // appended first when adding.
    ev.edit();
    Evidence edit(evidenceParts(t.ctx), t.ui, EvidenceMode::Edit, "2011", ev);
    EXPECT_EQ(edit.shownFile(), t.ctx.folders.EvidenceFolder + "/9991234_42.doc");
    edit.setSummary("Changed");
    edit.cancel();
    // The cancelled summary never reached the file, which still has the text taken from the
    // source's name.
    EXPECT_EQ(t.column("SUMMARY"), std::vector<std::string>{"Trip photo"});
    // Cancelling ended the edit state, so the row must be put back into it before the same dialog
    // can change it again.
    ev.edit();
    edit.setSummary("Changed");
    // Aspect 3 was the only one ticked, so the rule of at least one aspect now refuses the save
    // here as it does when adding.
    edit.setAspectTicked(3, false);
    EXPECT_FALSE(edit.saveAndClose());  // no aspect left
    edit.setAspectTicked(4, true);
    ASSERT_TRUE(edit.saveAndClose());
    EXPECT_EQ(t.column("SUMMARY"), std::vector<std::string>{"Changed"});
    EXPECT_EQ(t.nextId(), 42);  // editing takes no identifier

    // A stored name that leaves its folder counts as missing.
    ev.edit();
    // The target is a real file in the tree, so an empty answer can only come from refusing the
    // name.
    ev.setField("FILENAME", dbf::Value::text("../Data/SET/Counter.dbf"));
    ev.post();
    EXPECT_EQ(Evidence(evidenceParts(t.ctx), t.ui, EvidenceMode::Display, "2011", ev).shownFile(), "");
}

TEST(EvidenceDialogTest, ASourceThatCannotBeReadAddsNoRow) {
    DialogTree t;
    ASSERT_TRUE(t.started);
    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    // The source is examined before a row is begun: on failure one message is shown and the table
    // stays in browse state.
    EXPECT_FALSE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), t.tree.box.at("gone.doc")));
    EXPECT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(ev.state(), dbf::CursorState::Browse);

    // The source goes away between choosing and saving: an error, no file, no row.
    ASSERT_TRUE(appendNewEvidenceRow(evidenceParts(t.ctx), t.ui, ev, "2011", t.pupilId(), t.source));
    Evidence e(evidenceParts(t.ctx), t.ui, EvidenceMode::Add, "2011", ev, t.source);
    e.setAspectTicked(0, true);
    // Removed after the row and the dialog took their facts from it, so the first to notice is the
    // copy made while saving.
    fs::remove(t.source);
    EXPECT_FALSE(e.saveAndClose());
    // One message from the refused append and one from the failed save.
    EXPECT_EQ(t.ui.messages().size(), 2u);
    EXPECT_TRUE(t.evidenceFolderEmpty());
    // Discards the pending row; the column read afterwards confirms that neither failure left
    // anything in the table.
    e.cancel();
    EXPECT_TRUE(t.column("FILENAME").empty());
}

}  // namespace
}  // namespace tarlo::pupils::evidence
