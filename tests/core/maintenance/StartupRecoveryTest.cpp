// What the program's start puts right before anyone works on the data: an index out of step with
// its table, however the two parted, and the restore point of a bulk write that was killed on a
// disk it had filled.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/archive/BulkWriteJournal.h"
#include "core/archive/PutBackRestorePoint.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/index/NsxFile.h"
#include "core/dbf/index/NsxIterator.h"
#include "core/dbf/store/Table.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/IndexCheck.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/DataTreeState.h"
#include "tests/support/SmallDisk.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;
using shell::test::StartupTree;

std::string said(const tarlo::test::ScriptedUserInterface &ui) {
    std::string out;
    for (const ui::Message &m : ui.messages()) out += "\n  shown: " + m.text;
    return out;
}

// Starts the program on the tree, as a data manager does; false when it refused.
bool start(const StartupTree &tree, tarlo::test::ScriptedUserInterface &ui) {
    AppContext ctx(tree.app());
    shell::MainFormStartup startup(ctx, ui, tree.startupOptions());
    return startup.FormCreate();
}

std::vector<std::string> faultsOf(const std::string &table) {
    return tarlo::test::tableFaults(table, shell::test::kPassword);
}

using Entry = std::pair<std::string, std::uint32_t>;

// The tag's stored entries, in order.
std::vector<Entry> entriesOf(dbf::index::NsxFile &nsx, const std::string &tag) {
    std::vector<Entry> out;
    dbf::index::NsxIterator it(nsx, tag);
    for (bool on = it.first(); on; on = it.next()) out.emplace_back(std::string(it.key()), it.recno());
    return out;
}

void editIndex(const std::string &nsx, const std::function<void(dbf::index::NsxFile &)> &edit) {
    auto file = dbf::index::NsxFile::open(nsx, {.password = shell::test::kPassword, .exclusive = true});
    edit(*file);
    file->close();
}

// Swaps the LEARN_DIFF entries of the first and last pupils in the tag's order (the counts agree).
void swapTwoEntries(const std::string &nsx) {
    editIndex(nsx, [](dbf::index::NsxFile &f) {
        const std::vector<Entry> all = entriesOf(f, "LEARN_DIFF");
        ASSERT_GE(all.size(), 2u);
        const Entry a = all.front(), b = all.back();
        ASSERT_NE(a.first, b.first) << "the fixture needs two different needs";
        f.remove("LEARN_DIFF", a.first, a.second);
        f.remove("LEARN_DIFF", b.first, b.second);
        f.insert("LEARN_DIFF", a.first, b.second);
        f.insert("LEARN_DIFF", b.first, a.second);
    });
}

// One way a year table and its index part, done to the closed files, with the words the start
// uses for what it found.
struct Parting {
    const char *name;
    std::function<void(const std::string &table, const std::string &nsx)> apply;
    const char *found;  // "" for an index the start finds sound
};

const std::vector<Parting> &partings() {
    static const std::vector<Parting> cases = {
        {"nothing", [](auto &, auto &) {}, ""},
        {"a tag emptied",
         [](auto &, auto &nsx) { editIndex(nsx, [](dbf::index::NsxFile &f) { f.clearTag("LEARN_DIFF"); }); },
         "the tag LEARN_DIFF holds 0 entries for "},
        // The counts agree in each of these: only a walk of the tag against the records sees them.
        {"two records' entries swapped", [](auto &, auto &nsx) { swapTwoEntries(nsx); },
         "the entries of the tag LEARN_DIFF do not match the records"},
        {"a record changed behind the index's back",
         [](auto &table, auto &) {
             dbf::store::Table t =
                 dbf::store::Table::open(table, {.mode = dbf::OpenMode::Exclusive, .password = shell::test::kPassword});
             dbf::store::Record r = t.read(1);
             r.setValue("LEARN_DIFF", dbf::Value::text("ZZZZ"));
             t.write(r);
             t.close();
         },
         "the entries of the tag LEARN_DIFF do not match the records"},
        {"a tag of the older key rule",
         [](auto &, auto &nsx) {
             editIndex(nsx, [](dbf::index::NsxFile &f) {
                 dbf::index::TagSpec spec = *f.tag("SCHNAMEPUP");
                 const std::vector<Entry> all = entriesOf(f, "SCHNAMEPUP");
                 spec.foldLetters = false;
                 f.dropTag("SCHNAMEPUP");
                 f.addTag(spec);
                 for (const auto &[key, recno] : all) f.insert("SCHNAMEPUP", key, recno);
             });
         },
         "the tag SCHNAMEPUP keeps its keys by an older rule"},
    };
    return cases;
}

TEST(StartupRecovery, AnIndexOutOfStepWithItsTableIsMendedAtStartAndTheUserTold) {
    for (const Parting &p : partings()) {
        SCOPED_TRACE(p.name);
        StartupTree tree;
        const std::string table = tree.data("Data/PPD/2011.dbf"), nsx = tree.data("Data/PPD/2011.nsx");
        ASSERT_TRUE(fs::exists(table) && fs::exists(nsx));
        p.apply(table, nsx);
        const bool sound = std::string(p.found).empty();
        EXPECT_EQ(faultsOf(table).empty(), sound) << "the engine's own check agrees";
        const std::string nsxBefore = shell::test::readBytes(nsx);

        tarlo::test::ScriptedUserInterface ui;
        ASSERT_TRUE(start(tree, ui)) << said(ui);
        if (sound) {
            EXPECT_EQ(said(ui).find("index"), std::string::npos) << said(ui);
            EXPECT_EQ(shell::test::readBytes(nsx), nsxBefore) << "a sound index is only read";
            continue;
        }
        const std::string want = "The index of the table 2011.dbf did not match the table (" + std::string(p.found);
        EXPECT_NE(said(ui).find(want), std::string::npos) << said(ui);
        EXPECT_NE(said(ui).find("TARLO has rebuilt it."), std::string::npos) << said(ui);
        EXPECT_EQ(faultsOf(table), std::vector<std::string>{});

        // Put right once, the next start says nothing.
        tarlo::test::ScriptedUserInterface again;
        ASSERT_TRUE(start(tree, again)) << said(again);
        EXPECT_EQ(said(again).find("index"), std::string::npos) << said(again);
    }
}

// The start walks the tags of a table only when something has written to it or its index since the
// last start found them sound; the rest have only their entry counts compared, which keeps the
// start quick on an LA's data.
TEST(StartupRecovery, OnlyTablesWrittenSinceTheLastCheckAreWalkedAgain) {
    StartupTree tree;
    const std::string table = tree.data("Data/PPD/2011.dbf"), nsx = tree.data("Data/PPD/2011.nsx");
    // A tree nobody has written to for an hour: a file written within the file system's time grain
    // of the check is not recorded (it could be written again unseen under the same time and size).
    const auto writtenAgo = [](const std::string &path, std::chrono::minutes ago) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - ago);
    };
    for (const auto &e : fs::recursive_directory_iterator(tree.data("Data")))
        if (e.is_regular_file()) writtenAgo(e.path().string(), std::chrono::minutes(60));
    tarlo::test::ScriptedUserInterface first;
    ASSERT_TRUE(start(tree, first)) << said(first);
    const SoundIndexes recorded = readSoundIndexes(tree.root());
    ASSERT_TRUE(recorded.count("Data/PPD/2011.dbf")) << "the first start records what it found sound";
    EXPECT_TRUE(recorded.count("Data/AUD/ImportLog.dbf"));

    // Entries swapped behind the program's back, the index's size and time kept: not walked again.
    const auto stamp = fs::last_write_time(nsx);
    swapTwoEntries(nsx);
    fs::last_write_time(nsx, stamp);
    ASSERT_EQ(fs::file_size(nsx), recorded.at("Data/PPD/2011.dbf").index.size);
    tarlo::test::ScriptedUserInterface atRest;
    ASSERT_TRUE(start(tree, atRest)) << said(atRest);
    EXPECT_EQ(said(atRest).find("index"), std::string::npos) << said(atRest);

    // Once the table is written to, the next start walks it and finds them.
    tarlo::test::changeFirstResult(table, shell::test::kPassword);
    tarlo::test::ScriptedUserInterface written;
    ASSERT_TRUE(start(tree, written)) << said(written);
    EXPECT_NE(said(written).find("The index of the table 2011.dbf did not match the table (the entries of the tag "
                                 "LEARN_DIFF do not match the records). TARLO has rebuilt it."),
              std::string::npos)
        << said(written);
    EXPECT_EQ(faultsOf(table), std::vector<std::string>{});
    EXPECT_EQ(readSoundIndexes(tree.root()).count("Data/PPD/2011.dbf"), 0u)
        << "mended just now: not recorded while its time is within the grain";

    // Left alone since, the next start walks it once more and records it as mended.
    for (const std::string &path : {table, nsx}) writtenAgo(path, std::chrono::minutes(30));
    tarlo::test::ScriptedUserInterface later;
    ASSERT_TRUE(start(tree, later)) << said(later);
    EXPECT_EQ(said(later).find("index"), std::string::npos) << said(later);
    EXPECT_EQ(readSoundIndexes(tree.root()).at("Data/PPD/2011.dbf"), checkedFilesOf(table, nsx))
        << "recorded as mended";
}

// The tables the restore point holds (their indexes are checked by the engine instead: the start
// may rebuild one).
std::map<std::string, std::string> tablesOf(const StartupTree &tree) {
    return tarlo::test::folderFiles(tree.root(), tarlo::test::pupilDataFolders(), true);
}

// A bulk write killed part-way on the disk it had filled: the next start has no room for a
// staging copy of the restore point or for a restore point of the half-written tables, and must
// put it back all the same.
TEST(StartupRecovery, TheRestorePointOfAWriteKilledOnAFullDiskIsPutBack) {
    StartupTree tree;
    tarlo::test::SmallDisk disk(tree.root(), std::uint64_t(48) << 20);
    if (!disk.usable()) GTEST_SKIP() << "no small disk for a full-disk run: " << disk.why();

    std::map<std::string, std::string> before;
    {
        AppContext ctx(tree.app());
        tarlo::test::ScriptedUserInterface ui;
        shell::MainFormStartup startup(ctx, ui, tree.startupOptions());
        ASSERT_TRUE(startup.FormCreate()) << said(ui);
        ASSERT_TRUE(TarloLockExclusive(systemLockParts(ctx), ui, "Tests")) << said(ui);
        BulkWriteSteps steps = standardBulkWriteSteps(liveFileParts(ctx), ui, {});
        std::string archive;
        ASSERT_TRUE(steps.createRestorePoint("BCK_SCORECONV", archive)) << said(ui);
        before = tablesOf(tree);
        std::unique_ptr<UndoRecord> undo = steps.recordUndo("BCK_SCORECONV", archive, {});
        ASSERT_TRUE(undo);
        CloseAllDataModules(liveFileParts(ctx).restorePoint.modules);

        // Half the write: a result changed, a table made; then the disk is full and the program
        // is killed (the record is never cleared).
        shell::test::setFields(tree.data("Data/PPD/2011.dbf"), {{"READING", shell::test::number(7)}});
        fs::copy_file(tree.data("Data/PPD/2011.dbf"), tree.data("Data/PPD/2031.dbf"));
        // A killed program's hold on the system lock goes with it.
        TarloUnlockExclusive(systemLockParts(ctx), ui);
        disk.fillLeaving(0);
        undo.reset();
    }
    ASSERT_NE(tablesOf(tree), before);
    ASSERT_EQ(interruptedWork(tree.root()).size(), 1u);

    tarlo::test::ScriptedUserInterface ui;
    ASSERT_TRUE(start(tree, ui)) << said(ui);
    EXPECT_NE(said(ui).find("The restore point made just before it has been put back: the data are as they were "
                            "before it started."),
              std::string::npos)
        << said(ui);
    EXPECT_EQ(tablesOf(tree), before);
    EXPECT_EQ(tarlo::test::unsoundTables(tree.root(), shell::test::kPassword),
              (std::map<std::string, std::vector<std::string>>{}));
    EXPECT_TRUE(interruptedWork(tree.root()).empty());
    for (const auto &e : fs::recursive_directory_iterator(tree.data("Data")))
        EXPECT_EQ(e.path().string().find(kPutBackSuffix), std::string::npos) << e.path();
}

}  // namespace
}  // namespace tarlo::core::test
