// Evidence kinds, stored names and files, and identifiers from Counter.dbf, over a started demo
// tree. Pictures and videos are prepared by the Qt side (EvidenceMediaTest); here a prepared
// item is given as bytes.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "core/dbf/cursor/Cursor.h"
#include "core/tables/TableUtilities.h"
#include "pupils/evidence/EvidenceStore.h"
#include "tests/shell/StartupTestSupport.h"

namespace tarlo::pupils::evidence {
namespace {

namespace fs = std::filesystem;
using shell::test::StartupTree;
using tarlo::test::ScriptedUserInterface;

// Checks how evidence files are classified, numbered, stored and described, working on a real
// folder tree and real tables. The fixture runs the program's startup once and closes the tables
// again, so each test opens just what it needs and child processes start without open tables. An
// item's path is followed in pieces: an identifier is taken from the counter, the file is stored
// under a name built from it, and a row is filled from facts about the source. Results are read
// back from disk, not from the objects that wrote them. Tests must check started first, because
// the constructor only records whether startup succeeded.
struct EvidenceTree {
    EvidenceTree() : ctx(tree.app()) {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
        core::CloseAllDataModules(core::dataModuleSet(ctx));
        ui.setAutoOk(true);
    }
    ~EvidenceTree() { core::CloseAllDataModules(core::dataModuleSet(ctx)); }

    // Opens its own read-only cursor on the file, so it sees what is on disk, including what other
    // processes wrote, and leaves taCounter closed.
    int nextId() {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = ctx.tablePassword();
        o.readOnly = true;
        c.open(tree.data("Data/SET/Counter.dbf"), o);
        c.first();
        // The field comes back as a double; rounding to nearest avoids losing one when a whole
        // number is held slightly below its value.
        return static_cast<int>(std::lround(c.field("NEXT_ID").asNumber()));
    }
    // Goes through the program's own counter table and closes it again, since later steps expect
    // to find it closed.
    void setNextId(int id) {
        core::TableComponent &counter = ctx.dmSettings.taCounter;
        counter.open();
        counter.first();
        counter.edit();
        counter.setField("NEXT_ID", dbf::Value::number(id));
        counter.post();
        counter.close();
    }
    std::string source(const std::string &name, const std::string &bytes) {
        const std::string path = tree.box.at("sources/" + name);
        shell::test::writeBytes(path, bytes);
        return path;
    }
    // Returns bare names in a set, so comparisons do not depend on the order in which the
    // directory lists them. The folder must exist, or the iterator throws.
    std::set<std::string> filesIn(const std::string &folder) const {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
        return out;
    }

    // Must stay declared before ctx: ctx is built from tree.app(), and members are destroyed in
    // reverse order, so the tree outlives the context.
    StartupTree tree;
    core::AppContext ctx;
    // Startup gets its own interface, so its messages never add to the counts the tests make on
    // ui.
    ScriptedUserInterface startupUi;
    ScriptedUserInterface ui;
    bool started = false;
};

// The kind follows the extension in any letter case. A dot in a folder name does not count, and a
// leading dot alone, as in ".jpg", makes no extension, so that name falls under Other.
TEST(EvidenceTypesTest, KindsTypeTextsAndNames) {
    EvidenceTree t;
    ASSERT_TRUE(t.started);
    const core::LookupLists &l = t.ctx.lookups;
    const struct {
        const char *name;
        EvidenceKind kind;
        const char *text;
    } cases[] = {{"Trip photo.JPG", EvidenceKind::Picture, "JPEG Image"},
                 {"scan.TiFf", EvidenceKind::Picture, "TIFF Image"},
                 {"song.Wav", EvidenceKind::Sound, "WAV Audio"},
                 {"clip.avi", EvidenceKind::Video, "AVI Video"},
                 {"/a/b.c/report.doc", EvidenceKind::Other, ""},
                 {"noextension", EvidenceKind::Other, ""},
                 {".jpg", EvidenceKind::Other, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evidenceKindOf(l, c.name), c.kind);
        EXPECT_EQ(listedTypeText(l, c.name), c.text);
    }
    EXPECT_EQ(fileStem("/photos/Trip photo.JPG"), "Trip photo");
    // The only dot is in the folder part, so there is no extension; searching the whole path for
    // the last dot would wrongly give ".d/readme".
    EXPECT_EQ(fileExtension("/photos.d/readme"), "");
    EXPECT_EQ(storedEvidenceName("9991234", 42, ".jpg"), "9991234_42.jpg");
}

TEST(EvidenceTypesTest, StoredNamesWithAFolderOrDotDotCountAsMissing) {
    EvidenceTree t;
    ASSERT_TRUE(t.started);
    shell::test::writeBytes(t.tree.data("Evidence/9991234_7.jpg"), "x");
    // This file really exists, so the empty answers for the "../Data/SET" names below come from
    // refusing the name and not from finding nothing there.
    shell::test::writeBytes(t.tree.data("Data/SET/secret.txt"), "x");
    const core::DataFolders &f = t.ctx.folders;
    // Trailing blanks are dropped before the lookup; text from a fixed-width table field can carry
    // such padding.
    EXPECT_EQ(evidenceFilePath(f, "9991234_7.jpg  "), t.tree.data("Evidence/9991234_7.jpg"));
    // The answer carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(evidenceFilePath(f, "9991234_7.JPG"), t.tree.data("Evidence/9991234_7.jpg"));  // any case
    for (const char *name :
         {"", "..", ".", "../Data/SET/secret.txt", "..\\Data\\SET\\secret.txt", "sub/x.jpg", "9991234_8.jpg"})
        EXPECT_EQ(evidenceFilePath(f, name), "") << name;
    // The name points at an existing file, but one reached by leaving the thumbnails folder, so it
    // is refused too.
    EXPECT_EQ(thumbnailFilePath(f, "../Evidence/9991234_7.jpg"), "");
}

TEST(EvidenceStoreTest, IdentifiersComeFromTheCounterUnderItsLock) {
    EvidenceTree t;
    ASSERT_TRUE(t.started);
    t.setNextId(41);
    // The counter holds the last identifier given out: with 41 stored, the call writes 42 and
    // returns 42.
    EXPECT_EQ(AllocateEvidenceId(t.ctx.dmSettings, t.ui), 42);
    EXPECT_EQ(t.nextId(), 42);
    EXPECT_FALSE(t.ctx.dmSettings.taCounter.isOpen());

    // Another process holds the record: the message, nothing taken; once free, a retry works.
    int ready[2];
    // The pipe is made before the fork so both processes share it; the child uses it to report
    // that it has tried the lock.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child locks through a cursor opened after the fork, so the lock belongs to it alone
        // and goes when it ends.
        dbf::Cursor held;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        held.open(t.tree.data("Data/SET/Counter.dbf"), o);
        held.first();
        const char locked = held.lockRecord() ? '1' : '0';
        (void)!::write(ready[1], &locked, 1);
        ::usleep(1500000);
        // Ends the child without returning into the test body, so no fixture destructor runs there
        // and gtest does not report twice. Its files close with it, which frees the record.
        _exit(0);
    }
    char locked = 0;
    // Blocks until the child has tried the lock; without this the parent could reach the counter
    // first and succeed.
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    EXPECT_EQ(locked, '1');
    // The child keeps the record for 1.5 seconds after reporting, so this call has to give up
    // within that time.
    EXPECT_EQ(AllocateEvidenceId(t.ctx.dmSettings, t.ui, 200), std::nullopt);
    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(t.ui.messages()[0].text,
              "Cannot lock table for generation of new evidence ID value - please try again in a few seconds.");
    EXPECT_EQ(t.ui.messages()[0].kind, ui::MessageKind::Error);
    int status = 0;
    // The record is certain to be free only once the child has ended, so the retry must come after
    // this wait.
    waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // 43 follows 42 directly, which shows that the refused attempt used up no number.
    EXPECT_EQ(AllocateEvidenceId(t.ctx.dmSettings, t.ui, 200), 43);
    EXPECT_EQ(t.nextId(), 43);

    // A counter that cannot be opened.
    fs::remove(t.tree.data("Data/SET/Counter.dbf"));
    EXPECT_EQ(AllocateEvidenceId(t.ctx.dmSettings, t.ui, 200), std::nullopt);
    // Messages pile up over the test, and the lock message is still in the list, so only the last
    // one is looked at.
    EXPECT_EQ(t.ui.messages().back().text, "Cannot open sequence for generation of new evidence ID");
}

TEST(EvidenceStoreTest, FilesAreStoredReadOnlyUnderTheirNames) {
    EvidenceTree t;
    ASSERT_TRUE(t.started);
    const core::DataFolders &f = t.ctx.folders;
    // The explicit length of 9 (3 + 1 + 5) keeps the zero byte and what follows; a plain literal
    // would stop at "DOC". It shows that copying does not treat the file as text.
    const std::string doc = t.source("Report.DOC", std::string("DOC\0bytes", 9));

    // Copied as it is, keeping its extension, no thumbnail.
    StoredEvidence s = storeEvidenceFiles(f, "9991234", 42, doc, {EvidenceKind::Other, {}, {}});
    // A copied file keeps the extension as the source spelled it, capitals included.
    EXPECT_EQ(s.fileName, "9991234_42.DOC");
    EXPECT_EQ(s.thumbnail, "");
    EXPECT_EQ(shell::test::readBytes(f.EvidenceFolder + "/9991234_42.DOC"), std::string("DOC\0bytes", 9));
    struct stat st {};
    ASSERT_EQ(::stat((f.EvidenceFolder + "/9991234_42.DOC").c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions: readable for all, writable
    // for none.
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // A prepared picture: the JPEG and the thumbnail.
    s = storeEvidenceFiles(f, "9991234", 43, t.source("p.PNG", "png"), {EvidenceKind::Picture, "jpeg", "bmp"});
    // The prepared bytes are stored instead of the source, so the name ends in .jpg although the
    // source was p.PNG.
    EXPECT_EQ(s.fileName, "9991234_43.jpg");
    EXPECT_EQ(s.thumbnail, "9991234_43.bmp");
    EXPECT_EQ(shell::test::readBytes(f.EvidenceFolder + "/9991234_43.jpg"), "jpeg");
    EXPECT_EQ(shell::test::readBytes(f.ThumbnailsFolder + "/9991234_43.bmp"), "bmp");
    ASSERT_EQ(::stat((f.ThumbnailsFolder + "/9991234_43.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(t.filesIn(f.EvidenceFolder), (std::set<std::string>{"9991234_42.DOC", "9991234_43.jpg"}));

    // By now s describes only item 43, so its picture and thumbnail go while item 42 stays. The
    // files being read-only does not prevent this, as deleting depends on the folder's
    // permissions.
    removeStoredEvidence(f, s);
    EXPECT_EQ(t.filesIn(f.EvidenceFolder), (std::set<std::string>{"9991234_42.DOC"}));
    EXPECT_TRUE(t.filesIn(f.ThumbnailsFolder).empty());
}

TEST(EvidenceStoreTest, AFailedStoreLeavesNoFile) {
    EvidenceTree t;
    ASSERT_TRUE(t.started);
    const core::DataFolders &f = t.ctx.folders;
    // An unreadable source.
    EXPECT_THROW(storeEvidenceFiles(f, "9991234", 1, t.tree.box.at("nothing.doc"), {}), EvidenceStoreError);
    // A name taken already (in any case) is never replaced.
    shell::test::writeBytes(f.EvidenceFolder + "/9991234_2.Doc", "earlier");
    // The new name would be 9991234_2.doc, which differs from the existing file only in case. A
    // case-sensitive file system would accept both, so the store has to look for such a match
    // itself.
    EXPECT_THROW(storeEvidenceFiles(f, "9991234", 2, t.source("a.doc", "new"), {}), EvidenceStoreError);
    EXPECT_EQ(shell::test::readBytes(f.EvidenceFolder + "/9991234_2.Doc"), "earlier");
    // The thumbnail cannot be written: the stored file goes again.
    fs::remove_all(f.ThumbnailsFolder);
    // A plain file in the folder's place makes every write below it fail, even for root, which a
    // permission change would not do.
    shell::test::writeBytes(f.ThumbnailsFolder, "a file where the folder should be");
    EXPECT_THROW(storeEvidenceFiles(f, "9991234", 3, t.source("b.png", "png"), {EvidenceKind::Picture, "jpeg", "bmp"}),
                 EvidenceStoreError);
    // Only the file from the earlier case remains; nothing numbered 3 was left behind by the
    // failed thumbnail.
    EXPECT_EQ(t.filesIn(f.EvidenceFolder), (std::set<std::string>{"9991234_2.Doc"}));
    // A folder that cannot be written.
    ::chmod(f.EvidenceFolder.c_str(), 0555);
    if (::access(f.EvidenceFolder.c_str(), W_OK) != 0) {  // root may write anyway
        EXPECT_THROW(storeEvidenceFiles(f, "9991234", 4, t.source("c.doc", "c"), {}), EvidenceStoreError);
    }
    ::chmod(f.EvidenceFolder.c_str(), 0755);
    EXPECT_EQ(t.filesIn(f.EvidenceFolder), (std::set<std::string>{"9991234_2.Doc"}));
}

TEST(EvidenceStoreTest, NewRowsDescribeTheirSourceFile) {
    EvidenceTree t;
    ASSERT_TRUE(t.started);
    const std::string photo = t.source("Trip photo.JPG", "x");
    // The first entry is the access time, left as it is; the second sets the modification time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1300000000, 0}};  // 13/03/2011 07:06:40 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
    const SourceFileFacts facts = sourceFileFacts(photo);
    EXPECT_EQ(facts.name, "Trip photo.JPG");
    EXPECT_EQ(facts.folder, t.tree.box.at("sources"));
    EXPECT_EQ(facts.stamp.size(), 19u);
    // The check stops at the month so that it holds in any time zone: 07:06 UTC on the 13th is the
    // 12th or 13th of March everywhere.
    EXPECT_EQ(facts.stamp.substr(0, 8), "2011-03-");
    // Ten characters of date come first, so index 10 is the separator; with eight for the time
    // that makes the 19 above.
    EXPECT_EQ(facts.stamp[10], 'T');
    EXPECT_THROW(sourceFileFacts(t.tree.box.at("none.jpg")), EvidenceStoreError);

    core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
    ev.open();
    ev.append();
    // Needs a row already in insert state; it only sets fields, and the post afterwards writes
    // them. The import date is passed in, which keeps the expected value fixed.
    fillNewEvidenceRow(ev, t.ctx.aspects.AspectResultFields, "2011", 17, facts, dbf::Date::fromYmd(2011, 4, 1));
    ev.post();
    ev.close();
    const std::string table = t.tree.data("Data/PPD/EVIDENCE.DBF");
    EXPECT_EQ(shell::test::column(table, "SUMMARY"), std::vector<std::string>{"Trip photo"});
    EXPECT_EQ(shell::test::column(table, "SRC_FPATH"), std::vector<std::string>{facts.folder});
    EXPECT_EQ(shell::test::column(table, "IMPORTED"), std::vector<std::string>{"20110401"});
    // The evidence date comes from the source file's own time, unlike IMPORTED, which holds the
    // date passed in.
    EXPECT_EQ(shell::test::column(table, "EVID_DATE"), std::vector<std::string>{facts.date.toDtos()});
    EXPECT_EQ(shell::test::column(table, "DATA"), std::vector<std::string>{"F"});
    EXPECT_EQ(shell::test::column(table, "PUPIL_ID"), std::vector<std::string>{"17"});
}

// Two processes adding 50 items each at the same time get 100 distinct identifiers and files.
TEST(EvidenceStoreTest, TwoProcessesAddingAtOnceNeverShareAnIdentifier) {
    EvidenceTree t;
    ASSERT_TRUE(t.started);
    const std::string doc = t.source("notes.doc", "notes");
    // Runs only in the children, each working on its own copy of the context. It returns the
    // number of items that got no identifier.
    auto addItems = [&] {
        tarlo::test::ScriptedUserInterface quiet;
        quiet.setAutoOk(true);
        int failures = 0;
        for (int i = 0; i < 50; ++i) {
            // Allows a much longer wait than the 200 of the earlier test, as both processes
            // contend for the same record all the time.
            const std::optional<int> id = AllocateEvidenceId(t.ctx.dmSettings, quiet, 10000);
            if (!id) {
                ++failures;
                continue;
            }
            const StoredEvidence s = storeEvidenceFiles(t.ctx.folders, "9991234", *id, doc, {});
            core::TableComponent &ev = t.ctx.dmPupilData.taEvidence;
            // The table is opened and closed around every row, so the two processes' appends can
            // interleave.
            ev.open();
            ev.append();
            fillNewEvidenceRow(ev, t.ctx.aspects.AspectResultFields, "2011", 1, sourceFileFacts(doc), {});
            ev.setField("FILENAME", dbf::Value::text(s.fileName));
            ev.post();
            ev.close();
        }
        return failures;
    };
    pid_t children[2];
    // The fixture has closed all tables by now, so each child opens its own and shares no file
    // position with the other.
    for (pid_t &child : children) {
        child = fork();
        if (child == 0) {
            // Starts as a failure, so an exception out of addItems still ends the child with
            // status 1.
            int failures = 1;
            try {
                failures = addItems();
            } catch (...) {}
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        // The exit status is meaningful only after a normal exit, so a child killed by a signal
        // also fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> names = shell::test::column(t.tree.data("Data/PPD/EVIDENCE.DBF"), "FILENAME");
    EXPECT_EQ(names.size(), 100u);
    // The row count alone would miss a repeated name, while the set drops repeats; both at 100
    // mean no row was lost and no identifier was given twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 100u);
    EXPECT_EQ(t.filesIn(t.ctx.folders.EvidenceFolder).size(), 100u);
    // Two children times 50 items, with no number skipped.
    EXPECT_EQ(t.nextId(), 100);
}

}  // namespace
}  // namespace tarlo::pupils::evidence
