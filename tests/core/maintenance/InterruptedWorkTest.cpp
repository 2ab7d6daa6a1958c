/*
 * Checks what the next start makes of work that a killed program left behind. File swaps are cut
 * short in a forked child that exits straight after a chosen rename; the parent then runs the
 * recovery on the same tree and compares snapshots of the data. The journal record is the link
 * between the two: it must exist after the kill and be gone after a successful recovery. Leftover
 * files and interrupted bulk writes are tried on a bare folder tree, with callbacks in place of
 * the real restoring and reindexing.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/archive/BulkWriteJournal.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/maintenance/InterruptedWork.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;
using shell::test::snapshot;

// A request to put the pupil data back from the given archive; the archive's path also serves as
// both captions.
ReplaceRequest restoreRequest(const std::string &archive) {
    ReplaceRequest r;
    r.archivePath = archive;
    r.kind = TTarloBackupType::BCK_PUPILDATA;
    r.verifyCaption = r.extractCaption = archive;
    return r;
}

// What the program leaves in the data folder while it works.
std::vector<std::string> leftovers(const std::string &root) {
    // Gathers restore folders at the root and everything in the journal folder, so an empty result
    // also means that no record is left. Both folders must exist, as the iterator throws
    // otherwise.
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(root))
        if (e.path().filename().string().rfind(".tarlo-restore", 0) == 0) out.push_back(e.path().string());
    for (const auto &e : fs::directory_iterator(journalFolder(root))) out.push_back(e.path().string());
    return out;
}

// Changes a result of the first pupil of the current year.
void changeAResult(LockedTree &t) {
    tarlo::test::changeFirstResult(t.tree.data("Data/PPD/2011.dbf"), t.ctx.tablePassword());
}

// A restore killed after any rename of its swap (the process ends there, as under kill -9): the
// next start sees the data as they were before it, or, once every file had moved in, as the
// backup holds them; every table passes the engine's check and nothing is left over.
TEST(InterruptedWork, ARestoreKilledInsideItsSwapIsUndoneOrFinishedAtTheNextStart) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    // The backup is taken before the result is changed, so the two outcomes differ: an undone
    // restore leaves the changed data, a finished one brings back the earlier data.
    const std::string backup = takeRestorePoint(t);
    const auto before = snapshot(t.tree.data("Data"));
    changeAResult(t);
    const auto changed = snapshot(t.tree.data("Data"));
    ASSERT_NE(changed, before);

    int status = -1;
    // Lists one archive entry a line, so the line breaks count the files. Twelve files would mean
    // 24 renames: each live file steps aside and its replacement moves in.
    const std::string names = run("unzip -Z1 " + shellQuoted(backup), &status);
    ASSERT_EQ(status, 0);
    // Every file of the restore point has its live namesake: two renames each.
    const int renames = 2 * static_cast<int>(std::count(names.begin(), names.end(), '\n'));
    // Keeps the chosen kill points apart: with more than 20 renames, the halfway point lies beyond
    // the third and before the last but one.
    ASSERT_GT(renames, 20);

    struct Case {
        int killedAfter;  // the rename after which the program dies
        bool finished;    // every file had moved in
    };
    // The cases share one tree, so their order matters. The undone ones each end in the changed
    // state that the next one starts from; the finished one alters the data and must come last.
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {renames / 2, false}, {renames - 1, false},
                          {renames, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE("killed after rename " + std::to_string(c.killedAfter) + " of " + std::to_string(renames));
        // The child works on its own copy of the program's memory, so the parent's context is
        // untouched and only the files on disk show the interruption.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReplaceOptions options;
            int done = 0;
            options.rename = [&done, &c](const std::string &from, const std::string &to) {
                std::error_code ec;
                fs::rename(from, to, ec);
                // Exits straight after the rename has taken effect, with no destructors run, so no
                // clean-up code can tidy the half-done swap.
                if (++done == c.killedAfter) ::_exit(0);
                return ec;
            };
            ReplaceLiveFiles(core::liveFileParts(t.ctx), t.ui, restoreRequest(backup), options);
            ::_exit(3);  // never reached the kill
        }
        int childStatus = -1;
        ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
        // Status 0 comes only from the chosen rename. A 3 would mean that the replacement returned
        // before reaching it, and the case would prove nothing.
        ASSERT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << childStatus;
        // One record must have survived the kill, as the recovery has nothing else to tell it
        // about the swap.
        ASSERT_EQ(interruptedWork(t.tree.root()).size(), 1u);

        RecoveryNotes notes;
        RecoverInterruptedSwaps(t.tree.root(), notes);
        EXPECT_FALSE(notes.problem) << notes.message();
        ASSERT_EQ(notes.paragraphs.size(), 1u);
        EXPECT_NE(notes.paragraphs[0].find("the restore from " + fs::path(backup).filename().string()),
                  std::string::npos)
            << notes.message();
        EXPECT_NE(notes.paragraphs[0].find(c.finished ? "completed" : "undone"), std::string::npos)
            << notes.message();
        // Compares the whole data folder, so a mixture of old and new files fails as well as a
        // wrong outcome.
        EXPECT_EQ(snapshot(t.tree.data("Data")), c.finished ? before : changed);
        EXPECT_TRUE(tarlo::test::unsoundTables(t.tree.root(), t.ctx.tablePassword()).empty());
        EXPECT_TRUE(leftovers(t.tree.root()).empty());
        EXPECT_TRUE(interruptedWork(t.tree.root()).empty());
    }
}

// The recovery is itself killed part-way through its undo: run again, it ends the same.
TEST(InterruptedWork, AnUndoStoppedPartWayEndsTheSameWhenRunAgain) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    const std::string backup = takeRestorePoint(t);
    changeAResult(t);
    const auto changed = snapshot(t.tree.data("Data"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplaceOptions options;
        int done = 0;
        options.rename = [&done](const std::string &from, const std::string &to) {
            std::error_code ec;
            fs::rename(from, to, ec);
            // Nine renames is well short of the whole swap, so the recovery has to undo it, not
            // finish it.
            if (++done == 9) ::_exit(0);
            return ec;
        };
        ReplaceLiveFiles(core::liveFileParts(t.ctx), t.ui, restoreRequest(backup), options);
        ::_exit(3);
    }
    int childStatus = -1;
    ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0);

    // Half of an undo by hand: the last two files that stepped aside are back in place.
    const JournalEntry entry = interruptedWork(t.tree.root()).at(0);
    int putBack = 0;
    // Goes through the recorded renames from the last to the first. Entries with nothing at their
    // aside path are skipped, so two files that really moved are put back.
    for (auto it = entry.renames.rbegin(); it != entry.renames.rend() && putBack < 2; ++it)
        if (fs::exists(it->aside)) {
            fs::rename(it->aside, it->live);
            ++putBack;
        }
    ASSERT_EQ(putBack, 2);

    RecoveryNotes notes;
    // The recovery now meets files that are already home although the record still lists them. It
    // must accept those and undo the rest.
    RecoverInterruptedSwaps(t.tree.root(), notes);
    EXPECT_FALSE(notes.problem) << notes.message();
    EXPECT_EQ(snapshot(t.tree.data("Data")), changed);
    EXPECT_TRUE(leftovers(t.tree.root()).empty());
}

// A bare folder without real tables, enough for tests that look only at names and at whether files
// exist.
struct Tree {
    shell::test::Sandbox box;
    // Creates the parent folders as a side effect, so a path can be written to at once even if it
    // was only asked for by name.
    std::string at(const std::string &relative) const {
        const fs::path p = fs::path(box.path()) / relative;
        fs::create_directories(p.parent_path());
        return p.string();
    }
    void file(const std::string &relative, const std::string &bytes = "x") const {
        shell::test::writeBytes(at(relative), bytes);
    }
    // Builds the path itself instead of calling at(), so that looking for a file never creates its
    // folder.
    bool has(const std::string &relative) const { return fs::exists(fs::path(box.path()) / relative); }
};

// What the program leaves in the data folder when killed goes at the next start; what is the
// school's own, and what a running writer outside the system lock may be writing, stays.
TEST(InterruptedWork, TheProgramsLeftoversGoAndNothingElse) {
    Tree t;
    // Temporary names end in a dot and six letters or digits, pack files in a number. Folder names
    // count in either case, hence SDR beside sdr and Backups beside backups.
    const std::vector<std::string> gone = {
        ".tarlo-restore-Ab12Cd/new/Data/PPD/Pupils.dbf",
        ".tarlo-restore-Zz99zz/old/0",
        "Data/SDR/return-Qw12Er/Data/PPD/Pupils.dbf",
        "Data/sdr/return-aaaaaa/x.csv",
        "Backups/TARLO_Backup_2026-12-16 150000_PupilImport.zip.Ab12Cd",
        "backups/TARLO_Backup_2026-12-16 150000_Manual.zip.000001",
        "Data/PPD/.2011.dbf.Ab12Cd",
        "Data/SET/.SiteSettings.dbf.q1w2e3",
        "Data/LCK/.TARLO.lck.Ab12Cd",
        "Data/LCK/Journal/.000001.journal.Ab12Cd",
        "Data/PPD/2011.dbf.tarlo-putback",
        "Data/AUD/.History_2011.dbf.pack-4242",
    };
    // Near misses of the patterns above: a suffix of eight characters instead of six, a pack name
    // with no number or with a letter in it, the putback word in the middle, and matching names in
    // folders that are not the program's to tidy.
    const std::vector<std::string> stay = {
        "Data/PPD/2011.dbf",
        "Data/PPD/.hidden",
        "Data/PPD/.2011.dbf.toolong1",
        "Data/SDR/Returns.dbf",
        "Data/SDR/returned.txt",
        "Backups/TARLO_Backup_2026-12-16 150000_PupilImport.zip",
        "Backups/notes.zip.txt",
        "Evidence/.photo.jpg.Ab12Cd",
        "Saved reports/.report.pdf.Ab12Cd",
        ".tarlo-restore-Kept00/old/0",
        "Data/LCK/Journal/000001.journal",
        "Data/PPD/.2011.dbf.pack-",
        "Data/PPD/.2011.dbf.pack-12a",
        "Data/PPD/2011.tarlo-putback.dbf",
    };
    for (const std::string &f : gone) t.file(f);
    for (const std::string &f : stay) t.file(f);

    // The second argument names what to spare. Kept00 looks just like the two restore folders that
    // go and survives only because it is listed.
    std::vector<std::string> removed = RemoveLeftovers(t.box.path(), {t.at(".tarlo-restore-Kept00")});
    // Sorted so that the test does not depend on the order in which folders are read. Capitals
    // sort before small letters, so Backups comes near the start and backups last.
    std::sort(removed.begin(), removed.end());
    // A leftover folder is reported once by its own name, not file by file, and paths are relative
    // to the tree.
    EXPECT_EQ(removed, (std::vector<std::string>{".tarlo-restore-Ab12Cd", ".tarlo-restore-Zz99zz",
                                                 "Backups/TARLO_Backup_2026-12-16 150000_PupilImport.zip.Ab12Cd",
                                                 "Data/AUD/.History_2011.dbf.pack-4242",
                                                 "Data/LCK/.TARLO.lck.Ab12Cd", "Data/LCK/Journal/.000001.journal.Ab12Cd",
                                                 "Data/PPD/.2011.dbf.Ab12Cd", "Data/PPD/2011.dbf.tarlo-putback",
                                                 "Data/SDR/return-Qw12Er",
                                                 "Data/SET/.SiteSettings.dbf.q1w2e3", "Data/sdr/return-aaaaaa",
                                                 "backups/TARLO_Backup_2026-12-16 150000_Manual.zip.000001"}));
    for (const std::string &f : gone) EXPECT_FALSE(t.has(f)) << f;
    for (const std::string &f : stay) EXPECT_TRUE(t.has(f)) << f;
}

// The second step over records of bulk writes: the restore point put back and the areas
// reindexed, or, when that cannot be done, said so and kept (or dropped when nothing can ever
// put it back).
TEST(InterruptedWork, BulkWritesArePutBackOrReported) {
    struct Case {
        const char *name;
        bool archiveThere;
        bool putBackWorks;
        bool withRestorePoint;
        // The record stays only where another try could succeed. While it stays, nothing is
        // reindexed and the unpacked folder is kept too.
        bool recordKept;
        bool problem;
        const char *says;
    };
    // A refused put-back may work next time, so its record is kept. A missing archive can never be
    // put back, so that record is dropped but still counts as a problem. With no restore point
    // named, reindexing alone settles the matter.
    const Case cases[] = {
        {"put back", true, true, true, false, false, "has been put back: the data are as they were before it"},
        {"put back refused", true, false, true, true, true,
         "could not be put back, so the data may be partly changed. The disk is full. TARLO will try again"},
        {"archive gone", false, true, true, false, true, "cannot be found"},
        {"nothing to put back", true, true, false, false, false,
         "The indexes of the tables it wrote have been checked, and any out of step rebuilt."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        const std::string archive = t.at("Backups/TARLO_Backup_2026-12-16 150000_PupilImport.zip");
        if (c.archiveThere) t.file("Backups/TARLO_Backup_2026-12-16 150000_PupilImport.zip");
        t.file("Data/SDR/unpacked/Pupils.dbf");
        BulkWriteJournal journal(t.box.path());
        JournalEntry e;
        e.kind = "Import";
        e.description = "the import of pupil records from pupils.csv";
        e.computer = "OFFICE-2";
        e.user = "JSMITH";
        e.started = "2026-12-16T15:00:00";
        // Left empty, it means that there is no restore point, and the put-back step must not be
        // called.
        if (c.withRestorePoint) e.restorePoint = archive;
        e.leftovers = {t.at("Data/SDR/unpacked")};
        e.areas = daPupilData | daAudit;
        std::string error;
        ASSERT_TRUE(journal.begin(e, error)) << error;

        std::vector<std::string> putBack;
        std::vector<TDataAreas> reindexed;
        BulkWriteRecoverySteps steps;
        // Stands in for the real restore: it notes which archive was asked for and succeeds or
        // fails as the case says. The reason given in why must turn up in the message.
        steps.putBack = [&](const JournalEntry &entry, std::string &why) {
            putBack.push_back(entry.restorePoint);
            if (!c.putBackWorks) why = "The disk is full";
            return c.putBackWorks;
        };
        // Notes the areas asked for, so the test can tell one call for both areas from two
        // separate calls.
        steps.reindex = [&](TDataAreas areas) {
            reindexed.push_back(areas);
            return true;
        };
        RecoveryNotes notes;
        RecoverInterruptedBulkWrites(t.box.path(), steps, notes);

        ASSERT_EQ(notes.paragraphs.size(), 1u);
        EXPECT_NE(notes.message().find("TARLO was stopped during the import of pupil records from pupils.csv on "
                                       "OFFICE-2 by JSMITH, started 16/12/2026 15:00:00."),
                  std::string::npos)
            << notes.message();
        EXPECT_NE(notes.message().find(c.says), std::string::npos) << notes.message();
        EXPECT_EQ(notes.problem, c.problem);
        EXPECT_EQ(interruptedWork(t.box.path()).size(), c.recordKept ? 1u : 0u);
        // The put-back is tried only when a restore point is named and its archive exists; with
        // the archive gone, the step is not called at all.
        EXPECT_EQ(putBack, c.withRestorePoint && c.archiveThere ? std::vector<std::string>{archive}
                                                                 : std::vector<std::string>{});
        // Both areas arrive together in a single call, and only once the record is done with.
        EXPECT_EQ(reindexed,
                  c.recordKept ? std::vector<TDataAreas>{} : std::vector<TDataAreas>{daPupilData | daAudit});
        EXPECT_EQ(t.has("Data/SDR/unpacked"), c.recordKept) << "leftover";
    }
}

}  // namespace
}  // namespace tarlo::core::test
