/*
 * Runs the pack of deleted records on a started demo installation and checks the tables, evidence
 * files and messages it leaves. The tests that pack build a PackTree, plant deleted records
 * through the table components of dmPupilData, call PackDatabase and then look at the result with
 * separate read-only cursors that also see deleted rows. The counts before and after are therefore
 * physical ones, and a row that is merely marked deleted still shows. Files are judged only by
 * whether they exist afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/maintenance/PackDatabase.h"
#include "core/modules/TableComponent.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/Command.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;
using shell::test::StartupTree;
using tarlo::test::ScriptedUserInterface;

using tarlo::test::runCommand;

// A started School installation on its demo tree.
struct PackTree {
    // The start-up object ends with this constructor and only its result is kept, in `started`. A
    // test asserts that first, before it relies on the context.
    PackTree() : ctx(tree.app()) {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
    }

    // Records of the table, deleted ones included.
    std::uint32_t records(const std::string &relative) {
        // Opened read-only through a cursor of its own, so counting leaves the component's state
        // alone.
        dbf::CursorOptions o;
        o.readOnly = true;
        o.password = ctx.tablePassword();
        dbf::Cursor c;
        c.open(tree.data(relative), o);
        // Without this a deleted record would be missing from the count before the pack too, and
        // the expected drop by one could not be seen.
        c.setShowDeleted(true);
        std::uint32_t n = 0;
        for (bool on = c.first(); on; on = c.next()) ++n;
        return n;
    }

    // Appends a record with these values to the component's table, and marks it deleted when asked.
    void add(TableComponent &table, const std::map<std::string, dbf::Value> &values, bool deleted) {
        // The table is left open or closed as it was found. One that was closed must be closed
        // again, as the pack asks for tables in exclusive mode.
        const bool wasOpen = table.isOpen();
        if (!wasOpen) table.open();
        table.append();
        for (const auto &[name, value] : values) table.setField(name, value);
        table.post();
        // Acts on the current record, which is the one just posted; hence the post comes first.
        if (deleted) table.deleteRecord();
        if (!wasOpen) table.close();
    }

    // Runs the table tool's check and merges its error output into the text returned, so a failed
    // expectation can print the reason. Password and path stand in single quotes, so neither may
    // contain one.
    std::string checkOutput(const std::string &relative) {
        return runCommand(std::string(TARLO_DBF_TOOL) + " check --password '" + ctx.tablePassword() + "' '" +
                          tree.data(relative) + "' 2>&1");
    }

    std::string evidence(const std::string &name) const { return tree.data("Evidence/" + name); }
    // The name is joined as it stands: "../kept_t.jpg" gives a path beside the Thumbnails folder,
    // which one of the cases below needs.
    std::string thumbnail(const std::string &name) const { return tree.data("Thumbnails/" + name); }
    // Creates the file with one byte, or overwrites it. The folder must exist already, as a stream
    // does not create it.
    static void touch(const std::string &path) { std::ofstream(path) << "x"; }

    // Must stay declared before `ctx`, which is initialised from it.
    StartupTree tree;
    AppContext ctx;
    ScriptedUserInterface startupUi;
    // Kept apart from the start-up's interface, so that the messages counted in a test are those
    // of the pack alone.
    ScriptedUserInterface ui;
    bool started = false;
};

dbf::Value txt(const std::string &s) { return dbf::Value::text(s); }
dbf::Value num(double d) { return dbf::Value::number(d); }

// The tables whose count must fall by one. 2010.dbf is not among them, since it is checked for
// staying as it is.
const char *const kPacked[] = {"Data/PPD/2011.dbf",     "Data/PPD/Pupils.dbf",   "Data/PPD/Classes.dbf",
                               "Data/PPD/EVIDENCE.DBF", "Data/PPD/ADDQUALS.DBF", "Data/PPD/NOTES.DBF"};

// One deleted record in every table the pack covers, and in last year's, which it must leave.
void deleteOneEverywhere(PackTree &t) {
    // Four tables get a new record that is deleted at once; the other three lose the first record
    // they already have.
    auto &pd = t.ctx.dmPupilData;
    t.add(pd.taEvidence, {{"PUPIL_ID", num(1)}, {"FILENAME", txt("gone.jpg")}}, true);
    t.add(pd.taAddQuals, {{"PUPIL_ID", num(1)}}, true);
    t.add(pd.taNotes, {{"PUPIL_ID", num(1)}}, true);
    t.add(pd.taClassList, {{"SCHOOL_NUM", txt("9991234")}, {"CLASS", txt("ZZ")}}, true);
    for (TableComponent *table : {&pd.taMinus0, &pd.taMinus(1), &pd.taPupils}) {
        table->open();
        table->setOrder("");
        // A fatal assertion returns from this helper only: the tables after it keep their records
        // and the calling test goes on, marked as failed.
        ASSERT_TRUE(table->first());
        table->deleteRecord();
        table->close();
    }
}

TEST(Pack, RemovesDeletedRecordsOfTheCurrentYearAndThePupilTablesOnly) {
    PackTree t;
    ASSERT_TRUE(t.started);
    deleteOneEverywhere(t);
    // Counted after the deletions but with deleted rows included, so each figure holds exactly one
    // row to remove, as long as the demo tables bring no deleted rows of their own.
    std::map<std::string, std::uint32_t> before;
    for (const char *table : kPacked) before[table] = t.records(table);
    const std::uint32_t lastYear = t.records("Data/PPD/2010.dbf");

    PackDatabase(t.ctx.dmPupilData, t.ctx.folders, t.ui);

    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(t.ui.messages()[0].text, "All deleted records now removed");
    EXPECT_EQ(t.ui.messages()[0].kind, ui::MessageKind::Information);
    for (const char *table : kPacked) {
        EXPECT_EQ(t.records(table), before[table] - 1) << table;
        // Every tag equals a rebuild.
        EXPECT_NE(t.checkOutput(table).find(": sound ("), std::string::npos) << t.checkOutput(table);
    }
    // Last year's table has a deleted record as well, and it must still be counted after the pack.
    EXPECT_EQ(t.records("Data/PPD/2010.dbf"), lastYear);
    EXPECT_FALSE(t.ui.progress().isShown());
    // The pack needs exclusive use for its work; the component must be back in shared mode
    // afterwards.
    EXPECT_FALSE(t.ctx.dmPupilData.taNotes.exclusive());
}

TEST(Pack, EvidenceFilesGoOnlyWithTheirLastDeletedRecord) {
    // One evidence record marked deleted, with the files it names. An empty `thumb` means the
    // record has no thumbnail, and `fileGoes` speaks for the evidence file and the thumbnail
    // together.
    struct Case {
        const char *what;
        std::string fileName;
        std::string thumb;
        bool alsoLive;  // a live record names the same file
        bool makeFile;  // the file is there before the pack
        bool readOnly;
        bool fileGoes;
    };
    const Case cases[] = {
        {"orphan and its thumbnail", "orphan.jpg", "orphan_t.jpg", false, true, false, true},
        {"shared with a live record", "shared.jpg", "shared_t.jpg", true, true, false, false},
        {"read-only orphan", "locked.jpg", "locked_t.jpg", false, true, true, true},
        {"missing file", "missing.jpg", "", false, false, false, true},
        {"name with a quote", "it\"s.jpg", "", false, true, false, true},
        {"thumbnail outside its folder", "kept.jpg", "../kept_t.jpg", false, true, false, false},
    };
    PackTree t;
    ASSERT_TRUE(t.started);
    auto &pd = t.ctx.dmPupilData;
    for (const Case &c : cases) {
        if (c.makeFile) {
            PackTree::touch(t.evidence(c.fileName));
            if (!c.thumb.empty()) PackTree::touch(t.thumbnail(c.thumb));
            // No one may write to the file, and the pack is still expected to remove it.
            if (c.readOnly)
                fs::permissions(t.evidence(c.fileName),
                                fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                                fs::perm_options::replace);
        }
        t.add(pd.taEvidence, {{"PUPIL_ID", num(2)}, {"FILENAME", txt(c.fileName)}, {"THUMBNAIL", txt(c.thumb)}}, true);
        // The live record belongs to another pupil and names no thumbnail. The shared file name
        // alone must keep both the file and the thumbnail of the deleted record.
        if (c.alsoLive) t.add(pd.taEvidence, {{"PUPIL_ID", num(3)}, {"FILENAME", txt(c.fileName)}}, false);
    }
    // Names that would reach outside the evidence folder delete nothing.
    PackTree::touch(t.tree.data("Data/PPD/sentinel.jpg"));
    // An absolute name: a file of our own outside the tree (the field holds 30 characters).
    char outsideName[] = "/tmp/tarlo-pk-XXXXXX.jpg";
    // Fills in the X characters and creates the file, so the name is unused by others; 4 is the
    // length of ".jpg", which must stay at the end. The finished name has 24 characters and fits
    // the field.
    const int fd = mkstemps(outsideName, 4);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string outside = outsideName;
    fs::create_directories(t.evidence("a"));
    PackTree::touch(t.evidence("a/b.jpg"));
    // Each name is put in both fields, so the evidence file and the thumbnail are tested for it at
    // once.
    for (const std::string &name :
         {std::string("../Data/PPD/sentinel.jpg"), outside, std::string("a/b.jpg"), std::string("..")})
        t.add(pd.taEvidence, {{"PUPIL_ID", num(4)}, {"FILENAME", txt(name)}, {"THUMBNAIL", txt(name)}}, true);

    PackDatabase(t.ctx.dmPupilData, t.ctx.folders, t.ui);

    ASSERT_FALSE(t.ui.messages().empty());
    EXPECT_EQ(t.ui.messages().back().text, "All deleted records now removed");
    for (const Case &c : cases) {
        // A file that was never made cannot exist either way: for "missing.jpg" the expectation is
        // false, while "kept.jpg" was made, is not to go, and so must exist.
        EXPECT_EQ(fs::exists(t.evidence(c.fileName)), !c.fileGoes && c.makeFile) << c.what;
        // `makeFile` is not needed here, as each case that has a thumbnail also makes its files.
        if (!c.thumb.empty()) EXPECT_EQ(fs::exists(t.thumbnail(c.thumb)), !c.fileGoes) << c.what;
    }
    EXPECT_TRUE(fs::exists(t.tree.data("Data/PPD/sentinel.jpg")));
    EXPECT_TRUE(fs::exists(outside));
    // Lies outside the tree, so the test removes it itself.
    fs::remove(outside);
    EXPECT_TRUE(fs::exists(t.evidence("a/b.jpg")));
    EXPECT_TRUE(fs::exists(t.evidence("a")));
}

TEST(Pack, ATableHeldElsewhereStopsThePackThereAndKeepsWhatWasPacked) {
    PackTree t;
    ASSERT_TRUE(t.started);
    deleteOneEverywhere(t);
    // Both counts are taken before the other user's open, and include the record just deleted in
    // each table.
    const std::uint32_t pupils = t.records("Data/PPD/Pupils.dbf");
    const std::uint32_t notes = t.records("Data/PPD/NOTES.DBF");
    dbf::Cursor holder;  // another user's shared open
    dbf::CursorOptions o;
    o.password = t.ctx.tablePassword();
    holder.open(t.tree.data("Data/PPD/NOTES.DBF"), o);

    PackDatabase(t.ctx.dmPupilData, t.ctx.folders, t.ui);

    // One message only: the error must not be followed by the report of success.
    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(t.ui.messages()[0].text, "Cannot open NOTES.DBF in exclusive mode - process aborted. Please ensure no "
                                       "other users are running TARLO");
    EXPECT_EQ(t.ui.messages()[0].kind, ui::MessageKind::Error);
    // The pupils table is packed before the notes are reached, and that work stays done; there is
    // no going back to the state before the pack.
    EXPECT_EQ(t.records("Data/PPD/Pupils.dbf"), pupils - 1);
    EXPECT_EQ(t.records("Data/PPD/NOTES.DBF"), notes);
    // After the failed open the component must be neither exclusive nor open, so that it can be
    // opened shared again.
    EXPECT_FALSE(t.ctx.dmPupilData.taNotes.exclusive());
    EXPECT_FALSE(t.ctx.dmPupilData.taNotes.isOpen());
    EXPECT_FALSE(t.ui.progress().isShown());
}

// A quote or a blank is allowed in a bare name. Either kind of slash, an empty name and the two
// dot names are refused, since joined to the folder they would name something other than a file
// directly inside it.
TEST(Pack, OnlyBareNamesAreJoinedToTheEvidenceFolder) {
    const std::pair<const char *, bool> cases[] = {
        {"photo.jpg", true},      {"it\"s one.jpg", true}, {"", false},        {".", false},        {"..", false},
        {"../Pupils.dbf", false}, {"/tmp/x.jpg", false},   {"a/b.jpg", false}, {"a\\b.jpg", false},
    };
    for (const auto &[name, bare] : cases) EXPECT_EQ(isBareFileName(name), bare) << name;
}

}  // namespace
}  // namespace tarlo::core::test
