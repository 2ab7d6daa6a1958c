// Listing, closing, the exclusive-use test and reindexing of whole data areas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/dbf/index/NsxFile.h"
#include "core/dbf/os/File.h"
#include "core/tables/TableUtilities.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/core/tables/DataTree.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::core {
namespace {

using tarlo::test::ProgressEvent;
using tarlo::test::ScriptedUserInterface;
using test::DataTree;
using test::num;
using ui::Button;

// Writes a single byte, so the file is neither a usable table nor a usable index: good for tests
// of names and counting only. The temporary stream closes at the end of the statement, so the file
// is complete on return.
void touch(const std::string &path) { std::ofstream(path) << "x"; }

TEST(ListFiles, MatchesTheMaskWhateverTheCaseAndSkipsFolders) {
    DataTree tree;
    const std::string folder = tree.root() + "/Data/SET/";
    touch(folder + "Extra.DBF");
    touch(folder + "notes.txt");
    // A folder whose name fits the mask, so the mask alone cannot keep it out of the list.
    std::filesystem::create_directory(folder + "sub.dbf");

    std::vector<std::string> names;
    EXPECT_EQ(ListFiles(folder, "*.dbf", names, false), 2);
    // Comparing whole vectors fixes the order as well as the names, and shows the mask's lower
    // case matching "Extra.DBF". LocalSettings.dbf is not made here; it comes with the tree.
    EXPECT_EQ(names, (std::vector<std::string>{"Extra.DBF", "LocalSettings.dbf"}));

    // The list starts with one entry to show that matches are appended and that the result counts
    // only the new ones: 2 returned, 1 + 2 = 3 held. With true as the last argument each name
    // carries its folder.
    std::vector<std::string> paths{"already here"};
    EXPECT_EQ(ListFiles(folder, "*.DBF", paths, true), 2);
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[1], folder + "Extra.DBF");

    // A folder the test did not make gives 0 rather than an exception.
    EXPECT_EQ(ListFiles(tree.root() + "/Data/NONE/", "*.dbf", names, true), 0);
}

TEST(DataAreas, FoldersBelowTheDataRoot) {
    DataTree tree;
    const auto ctx = tree.context();
    EXPECT_EQ(areaFolder(ctx->folders, daPupilData), tree.root() + "/Data/PPD/");
    EXPECT_EQ(areaFolder(ctx->folders, daSchoolDataReturns), tree.root() + "/Data/SDR/");
    EXPECT_EQ(areaFolder(ctx->folders, daTemporary), tree.root() + "/Data/TMP/");
    EXPECT_TRUE(includesArea(daAll, daImport));
    // A plain number serves as a set of areas just as the named flags do.
    EXPECT_TRUE(includesArea(134, daImport));
    EXPECT_FALSE(includesArea(134, daSettings));
}

TEST(CloseDataModules, ClosesOnlyTheFlaggedAreasAndNeverTheLock) {
    DataTree tree;
    tree.make("taPupils");
    tree.make("taComputers");
    tree.make("taLck");
    const auto ctx = tree.context();
    TableComponent &pupils = ctx->dmPupilData.taPupils, &computers = ctx->dmAudit.taComputers;
    TableComponent &settings = ctx->dmSettings.taLocalSettings, &lck = ctx->dmLck.taLck;
    // Set before opening, so that the check below can tell a close that also drops the exclusive
    // setting from one that only closes the table.
    pupils.setExclusive(true);
    // All four are opened first, so a table found closed later can only have been closed by the
    // calls under test.
    for (TableComponent *t : {&pupils, &computers, &settings, &lck}) t->open();

    CloseDataModules(dataModuleSet(*ctx), daPupilData | daAudit);
    EXPECT_FALSE(pupils.isOpen());
    EXPECT_FALSE(pupils.exclusive());
    EXPECT_FALSE(computers.isOpen());
    EXPECT_TRUE(settings.isOpen());

    // Closing everything takes the settings too, which the flagged close left open, but still
    // passes over taLck.
    CloseAllDataModules(dataModuleSet(*ctx));
    EXPECT_FALSE(settings.isOpen());
    EXPECT_TRUE(lck.isOpen());
}

// An action that read the earlier years whole, or changed the per-pupil tables' links, leaves
// them following the current pupil again once it closes the modules; the register reopens in
// PUPIL_ID order.
TEST(CloseDataModules, PupilTablesFollowTheCurrentPupilAgain) {
    DataTree tree;
    const auto ctx = tree.context();
    // Sets how many year slots are linked again: with 11, slots 1 to 11.
    ctx->years.YearsSince2000 = 11;
    TdmPupilData &pd = ctx->dmPupilData;
    // Puts the module in the state such an action leaves behind: no detail table has a master and
    // the register is in another order. No table is opened in this test, so the links must come
    // back with the closing of the area itself, not only for tables that were open.
    auto unlinkAll = [&] {
        for (int slot = 1; slot <= 11; ++slot) pd.taMinus(slot).clearMaster();
        for (TableComponent *t : {&pd.taGcse, &pd.taNotes, &pd.taEvidence, &pd.taEvidence2, &pd.taAddQuals})
            t->clearMaster();
        pd.taPupils.setIndexName("UPN");
    };
    // The label names the call just made, so a failure in this shared check shows which close it
    // followed.
    auto expectLinked = [&](const char *after) {
        SCOPED_TRACE(after);
        for (int slot = 1; slot <= 11; ++slot) EXPECT_EQ(pd.taMinus(slot).master(), &pd.taMinus0) << "slot " << slot;
        for (TableComponent *t : {&pd.taGcse, &pd.taNotes, &pd.taEvidence, &pd.taEvidence2, &pd.taAddQuals})
            EXPECT_EQ(t->master(), &pd.taMinus0) << t->name();
        EXPECT_EQ(pd.taPupils.indexName(), "PUPIL_ID");
    };
    unlinkAll();
    CloseAllDataModules(dataModuleSet(*ctx));
    expectLinked("CloseAllDataModules");
    unlinkAll();
    // Closing an area other than the pupil data must leave the cut links alone; taGcse stands for
    // the rest.
    CloseDataModules(dataModuleSet(*ctx), daAudit);
    EXPECT_EQ(pd.taGcse.master(), nullptr) << "the pupil data area was not closed";
    // 6 is a set that takes in the pupil data, so the same links, cut since the last check, must
    // be back.
    CloseDataModules(dataModuleSet(*ctx), 6);
    expectLinked("CloseDataModules 6");
}

TEST(CloseDataModules, AnImportedReturnsYearTablesFollowItsCurrentPupilAgain) {
    DataTree tree;
    const std::string current = tree.makeIn("taMinus0", DataModuleId::SchoolDataReturns, 2011);
    const std::string last = tree.makeIn("taMinus1", DataModuleId::SchoolDataReturns, 2010);
    // The two years hold the same pupils in opposite order: 5 then 7 here, 7 then 5 in the year
    // before. Matching by row position would give pupil 5 a reading of 12 instead of 3, so only a
    // link by PUPIL_ID passes.
    tree.append(current, {{{"PUPIL_ID", num(5)}}, {{"PUPIL_ID", num(7)}}});
    tree.append(last, {{{"PUPIL_ID", num(7)}, {"READING", num(12)}}, {{"PUPIL_ID", num(5)}, {"READING", num(3)}}});
    const auto ctx = tree.context();
    ctx->years.YearsSince2000 = 11;
    TdmSchoolDataReturns &r = ctx->dmSchoolDataReturns;
    // The years must agree with those given to makeIn above, so that the slots open the files just
    // filled.
    r.taMinus0.setYear(2011);
    r.taMinus(1).setYear(2010);
    for (int slot = 1; slot <= 11; ++slot) r.taMinus(slot).clearMaster();

    CloseAllDataModules(dataModuleSet(*ctx));

    for (int slot = 1; slot <= 11; ++slot) EXPECT_EQ(r.taMinus(slot).master(), &r.taMinus0) << "slot " << slot;
    // Slot 12 was outside the loop that cleared the masters, so it had none to begin with and must
    // not gain one.
    EXPECT_EQ(r.taMinus(12).master(), nullptr) << "slots past YearsSince2000 stay as they are";
    // A detail row after a move to another pupil.
    r.taMinus0.open();
    r.taMinus(1).open();
    // Pupil 5 is visited again after 7, so the detail table has to follow a move back as well as a
    // move forward.
    for (const auto &[pupil, reading] : {std::pair{5.0, 3.0}, std::pair{7.0, 12.0}, std::pair{5.0, 3.0}}) {
        // Ends either on the wanted pupil or with `on` false at the end of the table, which the
        // assertion below turns into a failure.
        bool on = r.taMinus0.first();
        while (on && r.taMinus0.field("PUPIL_ID").asNumber() != pupil) on = r.taMinus0.next();
        ASSERT_TRUE(on) << pupil;
        ASSERT_FALSE(r.taMinus(1).isEmpty()) << pupil;
        EXPECT_EQ(r.taMinus(1).field("READING").asNumber(), reading) << pupil;
        // The file holds two records, so a count of 1 shows that the link limits the table to the
        // current pupil.
        EXPECT_EQ(r.taMinus(1).count(), 1u) << pupil;
    }
    CloseAllDataModules(dataModuleSet(*ctx));
}

// One scripted run of the exclusive-use test: how the probe behaves, what the user answers, and
// what must come of it.
struct ExclusiveCase {
    const char *name;
    int busyTries;  // the probe fails this many times, then succeeds
    // Used up in order, one for each question, so there are as many answers as `questions`.
    std::vector<Button> answers;
    bool result;
    // Calls of the probe over all rounds together, not in the last round only.
    int tries;
    int questions;
};

// A round is five tries of the file, and a question comes only after a whole round has failed.
// With 4 busy tries the fifth succeeds and nothing is asked. With 5, the first round fails, Retry
// starts another and the sixth try succeeds. With 99, two rounds fail, giving 10 tries and 2
// questions, and Abort ends it.
TEST(TestExclusiveUse, FiveTriesAFileThenRetryOrAbort) {
    DataTree tree;
    const std::string file = tree.make("taPupils");
    const ExclusiveCase cases[] = {
        {"free at the fifth try", 4, {}, true, 5, 0},
        {"retry after five busy tries", 5, {Button::Retry}, true, 6, 1},
        {"still busy after a retry, then abort", 99, {Button::Retry, Button::Abort}, false, 10, 2},
    };
    for (const auto &c : cases) {
        ScriptedUserInterface ui;
        for (Button b : c.answers) ui.answer(b);
        int tries = 0;
        // Stands in for really opening the file, so the number of busy tries is exact. The count
        // goes up before the comparison: with busyTries 4, calls 1 to 4 return false and call 5
        // returns true.
        const bool result = TestExclusiveUse(ui, {file}, [&](const std::string &path) {
            EXPECT_EQ(path, file);
            return ++tries > c.busyTries;
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(tries, c.tries) << c.name;
        const auto messages = ui.messages();
        int questions = 0;
        for (const auto &m : messages)
            if (m.buttons == (Button::Abort | Button::Retry)) {
                ++questions;
                EXPECT_EQ(m.kind, ui::MessageKind::Confirmation);
                // rfind from position 0 can match only at the start, so this compares the opening
                // of the text and leaves the remainder open.
                EXPECT_EQ(m.text.rfind("Cannot open required tables in exclusive mode. Please ensure no other users "
                                       "are running TARLO.\r\r  - if other users were running TARLO",
                                       0),
                          0u);
            }
        EXPECT_EQ(questions, c.questions) << c.name;
        // Giving up adds one more message after the last question, an error that names the file.
        if (!c.result) {
            EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
            EXPECT_EQ(ui.lastMessage().text,
                      "TARLO cannot gain exclusive use of the following file because it is reported as already being "
                      "in use:\r    " +
                          file +
                          "\rAs a result, the requested operation cannot be completed.\r\rIf you are certain that "
                          "there are no other users logged on to TARLO, then please make a note of\rthis message and "
                          "contact your support provider for assistance.");
        }
    }
}

// The file that exists comes first and must pass in silence. The missing one is reported at once,
// with no Abort or Retry question, so no answer is scripted. No probe is passed here, so the
// function's own test of a file is used.
TEST(TestExclusiveUse, MissingFileIsNamed) {
    DataTree tree;
    const std::string present = tree.make("taPupils");
    const std::string missing = tree.root() + "/Data/PPD/Gone.dbf";
    ScriptedUserInterface ui;
    EXPECT_FALSE(TestExclusiveUse(ui, {present, missing}));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.lastMessage().text, "Cannot find file for exclusive use test:\r    " + missing +
                                         "\rAs a result, the requested operation cannot be completed.\r\rPlease make "
                                         "a note of this message and contact your support provider for assistance.");
}

TEST(TestExclusiveUse, AnyOtherOpenOfTheFileCounts) {
    DataTree tree;
    const std::string file = tree.make("taPupils");
    dbf::Cursor other;  // another open file description, as another program would have
    dbf::CursorOptions o;
    o.password = tree.password();
    other.open(file, o);
    ScriptedUserInterface ui;
    // One answer is enough, since the question comes once after the whole round of tries.
    ui.answer(Button::Abort);
    EXPECT_FALSE(TestExclusiveUse(ui, {file}));
    other.close();
    // Run again with no answer left in the script: once the other cursor is closed the test must
    // pass without asking.
    EXPECT_TRUE(TestExclusiveUse(ui, {file}));
}

// The structural index of a table, whatever the case of its extension.
std::string nsxOf(const std::string &table) {
    // Cuts four characters, so the table's path must end in a dot and three letters: "Pupils.dbf"
    // becomes "Pupils.nsx". The result is dereferenced, so the index has to exist when this is
    // called.
    return *dbf::os::resolveExisting(table.substr(0, table.size() - 4) + ".nsx");
}
// An index file made unreadable; the reindex must make it anew.
void damage(const std::string &table) {
    // Truncating first leaves nothing of the old index, yet the file still exists, which keeps
    // this case apart from a missing index.
    std::ofstream(nsxOf(table), std::ios::binary | std::ios::trunc) << std::string(600, 'Z');
}
// Tells whether the table can be opened and put in the order of its first tag, which needs a
// readable index. Only a DbfError counts as a no; any other exception fails the calling test.
bool opens(const std::string &table, const std::string &password) {
    try {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = password;
        c.open(table, o);
        c.setOrder(c.tags().front().name);
        return true;
    } catch (const dbf::DbfError &) {
        return false;
    }
}

TEST(ReindexDatabase, RebuildsTheFlaggedAreasOnly) {
    DataTree tree;
    const std::string pupils = tree.make("taPupils");
    const std::string history = tree.make("taHistoryMinus0", 2025);
    const std::string returned = tree.makeIn("taNotes", DataModuleId::SchoolDataReturns);
    damage(pupils);
    damage(history);
    // Damaged like the others, so its index being unreadable afterwards proves that the run passed
    // it over.
    damage(returned);
    const auto ctx = tree.context();

    ScriptedUserInterface ui;
    ASSERT_TRUE(ReindexDatabase(tableMaintenanceParts(*ctx), ui, daPupilData | daAudit, ""));
    EXPECT_TRUE(opens(pupils, tree.password()));
    EXPECT_TRUE(opens(history, tree.password()));
    EXPECT_FALSE(opens(returned, tree.password()));  // the returns are never reindexed

    const auto &events = ui.progressEvents();
    ASSERT_FALSE(events.empty());
    // An empty caption in the call gives this default one.
    EXPECT_EQ(events.front().state.caption, "Reindexing database files");
    EXPECT_EQ(events.front().state.status, "Please wait, reindexing in progress  ...");
    EXPECT_EQ(events.back().kind, ProgressEvent::Kind::Close);
    // Guards the index arithmetic below. The last event closes the window, so the one before it
    // must show the work complete at 100.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].state.position, 100);
}

TEST(ReindexDatabase, AnIndexWithoutItsTableIsCountedAndSkipped) {
    DataTree tree;
    tree.make("taPupils");
    // An index with no table beside it, and not a real index either: trying to rebuild or open it
    // would fail.
    touch(tree.root() + "/Data/PPD/Orphan.nsx");
    const auto ctx = tree.context();
    ScriptedUserInterface ui;
    ASSERT_TRUE(ReindexDatabase(tableMaintenanceParts(*ctx), ui, daPupilData, "Reindex"));
    std::vector<int> positions;
    for (const auto &e : ui.progressEvents())
        if (e.kind == ProgressEvent::Kind::Refresh) positions.push_back(e.state.position);
    // Two index files make steps of one half: 1 of 2 is 50 and 2 of 2 is 100. The skipped orphan
    // still moves the bar, so it ends at 100.
    EXPECT_EQ(positions, (std::vector<int>{50, 100}));  // Orphan.nsx, then Pupils.nsx
}

TEST(ReindexDatabase, ATableInUseStopsItWithItsName) {
    DataTree tree;
    const std::string pupils = tree.make("taPupils");
    const std::string history = tree.make("taHistoryMinus0", 2025);
    // Damaged so that its opening afterwards can only mean it was rebuilt before the run stopped
    // at the table in use.
    damage(pupils);
    const auto ctx = tree.context();
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = tree.password();
    other.open(history, o);

    ScriptedUserInterface ui;
    EXPECT_FALSE(ReindexDatabase(tableMaintenanceParts(*ctx), ui, daPupilData | daAudit, ""));
    EXPECT_EQ(ui.lastMessage().text,
              "Cannot open HISTORY_2025.DBF in exclusive mode while attempting to reindex - process aborted. \r\r"
              "Please ensure no other users are running TARLO.");
    EXPECT_TRUE(opens(pupils, tree.password()));  // the pupil data came first
    // The progress window must be closed on the failing way out too.
    EXPECT_FALSE(ui.progress().isShown());
}

// The pupil register with a few pupils, to damage and mend.
std::string registerOfPupils(const DataTree &tree) {
    const std::string pupils = tree.make("taPupils");
    // Forty pupils whose UPNs end in id % 10, so each UPN is shared by four of them and the index
    // holds duplicate keys. Every third surname, 13 in all, has a letter outside ASCII.
    for (int id = 1; id <= 40; ++id)
        tree.append(pupils, {{{"PUPIL_ID", num(id)}, {"UPN", test::txt("A12345678901" + std::to_string(id % 10))},
                              {"SURNAME", test::txt(id % 3 ? "Smith" : "Łucja")}}});
    return pupils;
}

// The faults the engine's own check finds, none for a sound index. It serves as a second opinion
// on a repair, apart from what RepairTableIndex reports. The cursor is local, so the table is free
// again for the next exclusive use.
std::vector<std::string> engineCheck(const std::string &table, const std::string &password) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = password;
    c.open(table, o);
    return c.check();
}

TEST(RepairTableIndex, MendsWhatIsWrongAndLeavesASoundIndexUnwritten) {
    struct Case {
        const char *name;
        std::function<void(const std::string &table, const std::string &password)> damage;
        // Looked for in the first fault only.
        const char *found;  // in the faults; empty: none reported
    };
    const std::vector<Case> cases = {
        {"sound", [](const std::string &, const std::string &) {}, ""},
        {"index missing", [](const std::string &t, const std::string &) { std::filesystem::remove(nsxOf(t)); },
         "was missing"},
        {"index unreadable", [](const std::string &t, const std::string &) { damage(t); }, "made anew"},
        {"a tag emptied",
         [](const std::string &t, const std::string &password) {
             // Empties one tag through the index's own interface, so the file stays readable and
             // only a comparison with the table's 40 records can show the loss.
             auto nsx = dbf::index::NsxFile::open(nsxOf(t), {.password = password, .exclusive = true});
             nsx->clearTag(nsx->tags().front().name);
             nsx->close();
         },
         "holds 0 entries"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, so no damage or repair carries over to the next.
        DataTree tree;
        const std::string pupils = registerOfPupils(tree);
        c.damage(pupils, tree.password());
        const bool sound = std::string(c.found).empty();
        std::vector<unsigned char> before;
        std::filesystem::file_time_type stamp;
        if (sound) {
            // Both bytes and time are kept, because an index rewritten with the same content would
            // show only in its time.
            before = dbf::test::readBytes(nsxOf(pupils));
            stamp = std::filesystem::last_write_time(nsxOf(pupils));
        }
        const std::vector<std::string> faults = RepairTableIndex(pupils, tree.password());
        if (sound) {
            EXPECT_EQ(faults, std::vector<std::string>{});
            EXPECT_EQ(dbf::test::readBytes(nsxOf(pupils)), before);
            EXPECT_EQ(std::filesystem::last_write_time(nsxOf(pupils)), stamp);
        } else {
            // Must stop the case here if the list is empty, since front() below needs an element.
            ASSERT_FALSE(faults.empty());
            EXPECT_NE(faults.front().find(c.found), std::string::npos) << faults.front();
        }
        // Checked for the sound case as well: whatever the start, the index ends up agreeing with
        // its table.
        EXPECT_EQ(engineCheck(pupils, tree.password()), std::vector<std::string>{});
        EXPECT_TRUE(opens(pupils, tree.password()));
    }
}

TEST(RepairTableIndex, ATableInUseIsRefusedUntouched) {
    DataTree tree;
    const std::string pupils = registerOfPupils(tree);
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = tree.password();
    other.open(pupils, o);
    // The refusal comes as an exception, not as an entry in the returned faults. The other cursor
    // stays open throughout the call.
    EXPECT_THROW(RepairTableIndex(pupils, tree.password()), dbf::DbfError);
}

// The integrity checks' reindex reads a sound index and writes only a wrong one; the user's own
// reindex still makes every index anew.
TEST(ReindexDatabase, RepairingRewritesOnlyTheWrongIndex) {
    DataTree tree;
    const std::string pupils = registerOfPupils(tree);
    const std::string year = tree.make("taMinus0", 2025);
    damage(pupils);
    // Taken before either run: the repair must leave this time as it is, and the full reindex must
    // change it.
    const auto soundStamp = std::filesystem::last_write_time(nsxOf(year));
    const auto ctx = tree.context();
    ScriptedUserInterface ui;
    ASSERT_TRUE(ReindexDatabase(tableMaintenanceParts(*ctx), ui, daPupilData, "", IndexWork::RepairWrong));
    EXPECT_TRUE(opens(pupils, tree.password()));
    EXPECT_EQ(engineCheck(pupils, tree.password()), std::vector<std::string>{});
    EXPECT_EQ(std::filesystem::last_write_time(nsxOf(year)), soundStamp);

    // Without the last argument the work is a full rebuild, so even the sound index gets a new
    // time.
    ASSERT_TRUE(ReindexDatabase(tableMaintenanceParts(*ctx), ui, daPupilData, ""));
    EXPECT_NE(std::filesystem::last_write_time(nsxOf(year)), soundStamp);
    EXPECT_EQ(engineCheck(year, tree.password()), std::vector<std::string>{});
}

// The check's reindex of many tables compares them on helper threads, yet mends and tells in
// the list's order: each wrong index among many is mended and each sound one left unwritten;
// of two tables in use the first in the list is named, and nothing after it is mended.
TEST(ReindexDatabase, RepairingManyTablesMendsEachWrongOneAndStopsAtTheFirstInUse) {
    DataTree tree;
    const std::string pupils = registerOfPupils(tree);
    std::map<int, std::string> years;
    for (int year = 2012; year <= 2025; ++year) {
        years[year] = tree.make("taMinus0", year);
        // Identifiers are made from the year, such as 201601 to 201630 for 2016, so no two year
        // tables share one and an index compared with the wrong table would not match.
        for (int id = 1; id <= 30; ++id)
            tree.append(years[year], {{{"PUPIL_ID", num(year * 100 + id)}, {"SURNAME", test::txt("Łucja")}}});
    }
    const std::string history = tree.make("taHistoryMinus0", 2025);
    damage(pupils);
    {
        // The last tag is emptied here, so a comparison that stopped after the first tag would
        // miss it.
        auto nsx = dbf::index::NsxFile::open(nsxOf(years[2016]), {.password = tree.password(), .exclusive = true});
        nsx->clearTag(nsx->tags().back().name);
        nsx->close();
    }
    std::filesystem::remove(nsxOf(years[2021]));
    const std::set<int> wrong = {2016, 2021};
    std::map<int, std::filesystem::file_time_type> stamps;
    std::map<int, std::vector<unsigned char>> bytes;
    // The wrong years are skipped because their indexes are meant to change, and 2021 has no index
    // left for nsxOf to find. That leaves 12 of the 14 years to compare.
    for (const auto &[year, path] : years) {
        if (wrong.contains(year)) continue;
        stamps[year] = std::filesystem::last_write_time(nsxOf(path));
        bytes[year] = dbf::test::readBytes(nsxOf(path));
    }
    const auto ctx = tree.context();
    ScriptedUserInterface ui;
    ASSERT_TRUE(ReindexDatabase(tableMaintenanceParts(*ctx), ui, daPupilData | daAudit, "", IndexWork::RepairWrong));
    EXPECT_EQ(engineCheck(pupils, tree.password()), std::vector<std::string>{});
    for (const auto &[year, path] : years) {
        SCOPED_TRACE(year);
        EXPECT_EQ(engineCheck(path, tree.password()), std::vector<std::string>{});
        // No time or bytes were kept for these; looking them up would add empty entries to the
        // maps and compare against those.
        if (wrong.contains(year)) continue;
        EXPECT_EQ(std::filesystem::last_write_time(nsxOf(path)), stamps[year]);
        EXPECT_EQ(dbf::test::readBytes(nsxOf(path)), bytes[year]);
    }
    EXPECT_FALSE(ui.progress().isShown());

    // A year table and the audit's history in use: the pupil data comes first.
    damage(years[2013]);
    damage(history);
    dbf::Cursor year;
    dbf::CursorOptions o;
    o.password = tree.password();
    year.open(years[2019], o);
    // A new interface, so the last message and the progress window belong to this run alone.
    ScriptedUserInterface again;
    EXPECT_FALSE(
        ReindexDatabase(tableMaintenanceParts(*ctx), again, daPupilData | daAudit, "", IndexWork::RepairWrong));
    EXPECT_EQ(again.lastMessage().text,
              "Cannot open 2019.DBF in exclusive mode while attempting to reindex - process aborted. \r\r"
              "Please ensure no other users are running TARLO.");
    EXPECT_TRUE(opens(years[2013], tree.password()));  // before it in the list: mended
    EXPECT_FALSE(opens(history, tree.password()));     // after it: left as it was
    EXPECT_FALSE(again.progress().isShown());
}

TEST(ReindexAllTables, ClosesEveryModuleAfterwards) {
    DataTree tree;
    tree.make("taPupils");
    tree.makeIn("taNotes", DataModuleId::SchoolDataReturns);
    const auto ctx = tree.context();
    TableComponent &returnedNotes = ctx->dmSchoolDataReturns.taNotes;  // a folder never reindexed
    // Opened so that there is something to close in an area the reindexing itself passes over; it
    // can only be closed by the closing of all modules at the end.
    returnedNotes.open();
    ScriptedUserInterface ui;
    EXPECT_TRUE(ReindexAllTables(tableMaintenanceParts(*ctx), ui));
    EXPECT_FALSE(returnedNotes.isOpen());
    EXPECT_EQ(ui.progressEvents().front().state.caption, "Reindexing database files");
}

}  // namespace
}  // namespace tarlo::core
