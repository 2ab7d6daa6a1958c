/*
 * Runs whole restores over a locked test tree and checks three things after each: the outcome, the
 * message shown, and the bytes of the live data folder. Two helpers have Python build archives
 * that the program itself would not write, with odd names, links or wrong sizes. The usual order
 * in a test is to take a restore point, change the data, snapshot it, then call ReplaceLiveFiles
 * and compare with the snapshot. Hooks in ReplaceOptions stand in for renaming and for the
 * free-space query, so failures come at a chosen moment. The last test checks the path rules
 * alone, without any archive.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TarloTestPaths.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;
using shell::test::readBytes;
using shell::test::snapshot;
using ui::MessageKind;

// The kind decides which entries the archive may hold, so the same archive can pass under one kind
// and be refused under another.
ReplaceRequest request(const std::string &archive, TTarloBackupType kind) {
    ReplaceRequest r;
    r.archivePath = archive;
    r.kind = kind;
    r.verifyCaption = "Verifying " + archive;
    r.verifyStatus = "Please wait while archive is verified ...";
    r.extractCaption = "Restoring from " + archive;
    r.extractStatus = "Please wait while the backup is restored ...";
    return r;
}

// Writes a zip with these entries (name, content; a content starting "->" is a symbolic link to
// the rest) through Python's zipfile.
void craftZip(const std::string &zip, const std::vector<std::pair<std::string, std::string>> &entries) {
    // Names and contents are pasted unescaped into single-quoted Python literals, so they must
    // hold no quote or line break, and Python reads their backslashes once more. A name written
    // with four backslashes in this source has two in the script and one in the zip.
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
    for (const auto &[name, content] : entries) {
        script += "i=zipfile.ZipInfo(" + std::string("'") + name + "')\n";
        // A zip has no entry type for links. System 3 means Unix, and the upper 16 bits of the
        // external attributes then hold the file mode: 0120000 marks a symbolic link, 0777 its
        // permissions. The entry's content is the link's target.
        if (content.rfind("->", 0) == 0)
            script += "i.create_system=3\ni.external_attr=(0o120777<<16)\nz.writestr(i,'" + content.substr(2) + "')\n";
        else
            script += "z.writestr(i,'" + content + "')\n";
    }
    script += "z.comment=b'9991234DataBackup,DS_1.0'\nz.close()\n";
    shell::test::writeBytes(zip + ".py", script);
    // Starts as a failure, so that a status left unset cannot pass for success.
    int status = -1;
    const std::string out =
        run(std::string(TARLO_SYSTEM_PYTHON) + " " + shellQuoted(zip + ".py") + " " + shellQuoted(zip), &status);
    // ASSERT_EQ returns from this helper only, which must therefore be void; the calling test goes
    // on.
    ASSERT_EQ(status, 0) << out;
}

// Writes a zip of one deflated entry of `actual` zero bytes whose headers declare `declared`
// bytes: a bomb when it declares less than it inflates to.
void craftBomb(const std::string &zip, const std::string &name, std::uint64_t declared, std::uint64_t actual) {
    // The uncompressed size stands 22 bytes into the local header and 24 bytes into the central
    // directory's, and both are overwritten so that they agree on the false figure. The CRC and
    // the compressed size stay true. The field has 32 bits, so `declared` must be below 4 GiB:
    // 3072 MiB still fits. Finding the first signature is enough because there is one entry.
    const std::string script = "import struct,sys,zipfile\n"
                               "path,name,declared,actual=sys.argv[1],sys.argv[2],int(sys.argv[3]),int(sys.argv[4])\n"
                               "z=zipfile.ZipFile(path,'w',zipfile.ZIP_DEFLATED)\n"
                               "z.writestr(name,bytes(actual))\n"
                               "z.comment=b'9991234DataBackup,DS_1.0'\n"
                               "z.close()\n"
                               "b=bytearray(open(path,'rb').read())\n"
                               "struct.pack_into('<I',b,b.find(b'PK\\x03\\x04')+22,declared)\n"
                               "struct.pack_into('<I',b,b.find(b'PK\\x01\\x02')+24,declared)\n"
                               "open(path,'wb').write(b)\n";
    shell::test::writeBytes(zip + ".py", script);
    int status = -1;
    const std::string out =
        run(std::string(TARLO_SYSTEM_PYTHON) + " " + shellQuoted(zip + ".py") + " " + shellQuoted(zip) + " " +
                shellQuoted(name) + " " + std::to_string(declared) + " " + std::to_string(actual),
            &status);
    ASSERT_EQ(status, 0) << out;
}

// Changes a result of the first pupil of the current year and deletes the second.
void changeTheData(LockedTree &t) {
    tarlo::test::changeFirstResult(t.tree.data("Data/PPD/2011.dbf"), t.ctx.tablePassword());
    dbf::Cursor c;
    c.open(t.tree.data("Data/PPD/2011.dbf"), {.password = t.ctx.tablePassword(), .naturalOrder = true});
    // The second record is reached by stepping from the first, so a table with fewer than two
    // records fails here before anything is deleted.
    ASSERT_TRUE(c.first() && c.next());
    c.deleteRecord();
    c.close();
}

// The live files the archive holds, each compared with its entry.
void expectLiveEqualsArchive(const LockedTree &t, const std::string &archive) {
    // Unpacks with the system's unzip rather than through ReplaceLiveFiles, so the expected bytes
    // do not depend on the code under test.
    shell::test::Sandbox out;
    int status = -1;
    run("unzip -q -d " + shellQuoted(out.path()) + " " + shellQuoted(archive), &status);
    ASSERT_EQ(status, 0);
    int compared = 0;
    for (const auto &e : fs::recursive_directory_iterator(out.path())) {
        if (!e.is_regular_file()) continue;
        const std::string relative = fs::relative(e.path(), out.path()).string();
        // cmp also exits with an error when the live file is missing. The check runs one way: a
        // live file that the archive does not hold goes unnoticed.
        run("cmp " + shellQuoted(e.path().string()) + " " + shellQuoted(t.tree.data(relative)), &status);
        EXPECT_EQ(status, 0) << relative;
        ++compared;
    }
    // An archive with few or no files would otherwise pass with hardly anything compared.
    EXPECT_GT(compared, 10);
}

TEST(ReplaceLiveFiles, RestoresABackupAndKeepsThePointBeforeIt) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    std::string backup;
    ASSERT_TRUE(CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, "BCK_PIVATS",
                                         TTarloBackupType::BCK_PUPILDATA, &backup, fixedClock()));
    changeTheData(t);
    // Used twice: the restore must move the data away from this state, and restoring the point
    // taken just before it must bring the same bytes back.
    const auto changed = snapshot(t.tree.data("Data"));

    EXPECT_EQ(ReplaceLiveFiles(core::liveFileParts(t.ctx), t.ui, request(backup, TTarloBackupType::BCK_PUPILDATA)),
              ReplaceOutcome::Replaced);
    expectLiveEqualsArchive(t, backup);
    EXPECT_NE(snapshot(t.tree.data("Data")), changed);
    // No staging folder is left in the data root.
    for (const auto &e : fs::directory_iterator(t.tree.root()))
        EXPECT_EQ(e.path().filename().string().rfind(".tarlo-restore", 0), std::string::npos);

    const auto points = t.archives(t.ctx.folders.BackupsFolder);
    // Both size and name are asserted, not just expected, because points[1] becomes the archive of
    // the second restore.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], "TARLO_Backup_2011-03-07 090503_PivatsImport.zip");
    ASSERT_NE(points[1].find("_PreRestoreFull.zip"), std::string::npos);
    const std::string before = t.ctx.folders.BackupsFolder + "/" + points[1];
    // The point before the restore covers the full data, so it is put back as BCK_FULL, not as the
    // pupil data kind of the first restore.
    EXPECT_EQ(ReplaceLiveFiles(core::liveFileParts(t.ctx), t.ui, request(before, TTarloBackupType::BCK_FULL)),
              ReplaceOutcome::Replaced);
    EXPECT_EQ(snapshot(t.tree.data("Data")), changed);
}

TEST(ReplaceLiveFiles, AFailedSwapPutsEveryFileBack) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    const std::string backup = takeRestorePoint(t);
    changeTheData(t);
    const auto changed = snapshot(t.tree.data("Data"));
    ReplaceOptions options;
    int renames = 0;
    options.rename = [&renames](const std::string &from, const std::string &to) {
        // Only the seventh call fails, and it leaves the disk untouched. With `>=` in place of
        // `==` the renames of the roll-back would fail too, and the six files already moved could
        // not return.
        if (++renames == 7) return std::make_error_code(std::errc::io_error);
        std::error_code ec;
        // The overload with an error code hands a real failure back to the caller instead of
        // throwing through it.
        fs::rename(from, to, ec);
        return ec;
    };
    EXPECT_EQ(
        ReplaceLiveFiles(core::liveFileParts(t.ctx), t.ui, request(backup, TTarloBackupType::BCK_PUPILDATA), options),
        ReplaceOutcome::Failed);
    EXPECT_GT(renames, 7);  // the roll-back renamed files back
    EXPECT_EQ(snapshot(t.tree.data("Data")), changed);
    EXPECT_EQ(t.ui.lastMessage().kind, MessageKind::Error);
}

TEST(ReplaceLiveFiles, RefusesAnArchiveWithAnyEntryItMayNotRestore) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    std::string good;
    ASSERT_TRUE(CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, "ManualFull", TTarloBackupType::BCK_PUPILDATA,
                                   &good, fixedClock()));
    const auto live = snapshot(t.tree.data("Data"));
    const std::string crafted = t.tree.box.at("crafted.zip");
    // One bad entry refuses the whole archive, as the first case shows with a good entry before
    // it. The others cover an absolute path, backslashes as separators, a link, two names
    // differing only in case, a file type that is not restored, and folders or tables outside the
    // kind.
    const struct {
        std::vector<std::pair<std::string, std::string>> entries;
        TTarloBackupType kind;
    } cases[] = {
        {{{"Data/PPD/ok.dbf", "x"}, {"../x.dbf", "x"}}, TTarloBackupType::BCK_PUPILDATA},
        {{{"/tmp/x", "x"}}, TTarloBackupType::BCK_FULL},
        {{{"Data/PPD/..\\\\..\\\\x.dbf", "x"}}, TTarloBackupType::BCK_FULL},
        {{{"Data/PPD/link.dbf", "->/etc/passwd"}}, TTarloBackupType::BCK_PUPILDATA},
        {{{"Data/SET/USERS.DBF", "x"}}, TTarloBackupType::BCK_PUPILDATA},
        {{{"Data/PPD/2011.dbf", "x"}, {"data/ppd/2011.DBF", "y"}}, TTarloBackupType::BCK_PUPILDATA},
        {{{"Data/PPD/run.sh", "x"}}, TTarloBackupType::BCK_FULL},
        {{{"Data/SET/USERS.DBF", "x"}}, TTarloBackupType::BCK_GUEST_DATA},
        {{{"Data/AUD/Computers.dbf", "x"}}, TTarloBackupType::BCK_GUEST_DATA},
        {{{"Evidence/a.jpg", "x"}}, TTarloBackupType::BCK_FULL},
    };
    for (const auto &c : cases) {
        // Should craftZip fail, the archive of the previous case must not be tested in its place.
        fs::remove(crafted);
        craftZip(crafted, c.entries);
        // A new interface for each case, so that the count of one message below belongs to this
        // case alone.
        tarlo::test::ScriptedUserInterface ui;
        EXPECT_EQ(ReplaceLiveFiles(core::liveFileParts(t.ctx), ui, request(crafted, c.kind)), ReplaceOutcome::Refused)
            << c.entries.back().first;
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.lastMessage().text,
                  "This archive file contains files that TARLO cannot restore from it.\r\rNo data has been changed.");
        EXPECT_EQ(snapshot(t.tree.data("Data")), live);
    }
    // The one archive is `good`, taken at the start.
    EXPECT_EQ(t.archives(t.ctx.folders.BackupsFolder).size(), 1u);  // no restore point was taken

    // An entry whose CRC no longer matches fails the test; nothing is unpacked.
    damageFirstCrc(good);
    tarlo::test::ScriptedUserInterface ui;
    // The outcome is Failed, not Refused: the entry names are allowed, and the damage shows only
    // when the contents are tested.
    EXPECT_EQ(ReplaceLiveFiles(core::liveFileParts(t.ctx), ui, request(good, TTarloBackupType::BCK_PUPILDATA)),
              ReplaceOutcome::Failed);
    EXPECT_EQ(ui.lastMessage().text.rfind("Error processing file: Data/", 0), 0u);
    EXPECT_EQ(snapshot(t.tree.data("Data")), live);
    EXPECT_EQ(t.archives(t.ctx.folders.BackupsFolder).size(), 1u);
}

// Declared sizes are weighed before a byte is unpacked, and an entry inflating beyond its declared
// size stops there: a bomb never reaches the data folder's disk.
TEST(ReplaceLiveFiles, RefusesOrStopsAZipBombBeforeItFillsTheDisk) {
    constexpr std::uint64_t MiB = std::uint64_t(1) << 20;
    struct Case {
        const char *name;
        const char *entry;
        TTarloBackupType kind;
        std::uint64_t declared, actual;
        std::uint64_t freeBytes;  // on the data folder's disk
        ReplaceOutcome outcome;
        std::string message;  // the last message, or its start for a failure of the archiver
    };
    // The first two cases really hold 1 MiB, so the declared size alone refuses them. In the
    // third, 8 MiB declared gives 72 MB needed, 64 MB above the content, so 70 MB free falls
    // short. The last declares 1 MiB and inflates to 64 MiB; with 2^40 bytes free, space cannot be
    // what stops it.
    const Case cases[] = {
        {"TableDeclaringThreeGigabytes", "Data/PPD/2011.dbf", TTarloBackupType::BCK_PUPILDATA, 3072 * MiB, MiB,
         std::uint64_t(1) << 40, ReplaceOutcome::Refused,
         "This archive file contains the file Data/PPD/2011.dbf of 3072 MB, larger than any file TARLO restores."
         "\r\rNo data has been changed."},
        {"ThumbnailDeclaringTooMuch", "Thumbnails/1.jpg", TTarloBackupType::BCK_EVIDENCE, 17 * MiB, MiB,
         std::uint64_t(1) << 40, ReplaceOutcome::Refused,
         "This archive file contains the file Thumbnails/1.jpg of 17 MB, larger than any file TARLO restores."
         "\r\rNo data has been changed."},
        {"MoreThanTheFreeSpace", "Data/PPD/2011.dbf", TTarloBackupType::BCK_PUPILDATA, 8 * MiB, 8 * MiB, 70 * MiB,
         ReplaceOutcome::Refused,
         "There is not enough free space in the TARLO data folder to restore from this archive file: it needs 72 MB, "
         "70 MB are free.\r\rNo data has been changed."},
        {"InflatingBeyondItsDeclaredSize", "Data/PPD/2011.dbf", TTarloBackupType::BCK_PUPILDATA, MiB, 64 * MiB,
         std::uint64_t(1) << 40, ReplaceOutcome::Failed,
         "Error processing file: Data/PPD/2011.dbf\r\rThe entry inflates beyond the size its header declares"},
    };
    LockedTree t;
    ASSERT_TRUE(t.locked);
    const auto live = snapshot(t.tree.data("Data"));
    const std::string bomb = t.tree.box.at("bomb.zip");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(bomb);
        craftBomb(bomb, c.entry, c.declared, c.actual);
        // Even 64 MiB of zeros deflates to well under 1 MiB, at roughly a thousand to one.
        ASSERT_LT(fs::file_size(bomb), 1 * MiB) << "the bomb itself is small";
        ReplaceOptions options;
        std::string askedFolder;
        // Answers with the case's figure, so the result does not hang on the disk of the machine
        // running the test.
        options.freeSpace = [&](const std::string &folder) {
            askedFolder = folder;
            return c.freeBytes;
        };
        tarlo::test::ScriptedUserInterface ui;
        EXPECT_EQ(ReplaceLiveFiles(core::liveFileParts(t.ctx), ui, request(bomb, c.kind), options), c.outcome);
        ASSERT_FALSE(ui.messages().empty());
        EXPECT_EQ(ui.lastMessage().kind, MessageKind::Error);
        EXPECT_EQ(ui.lastMessage().text, c.message);
        // The folder is checked just for the case that free space decides, picked out by its 70
        // MiB.
        if (c.freeBytes == 70 * MiB) EXPECT_EQ(askedFolder, t.tree.root()) << "the data folder's disk is weighed";
        EXPECT_EQ(snapshot(t.tree.data("Data")), live);
        for (const auto &e : fs::directory_iterator(t.tree.root()))
            EXPECT_EQ(e.path().filename().string().rfind(".tarlo-restore", 0), std::string::npos)
                << "nothing was unpacked into a staging folder";
        // This test takes no restore point itself, so the folder may not exist; it is listed only
        // when it does.
        EXPECT_FALSE(fs::exists(t.ctx.folders.BackupsFolder) && !t.archives(t.ctx.folders.BackupsFolder).empty())
            << "no restore point was taken";
    }
}

TEST(ArchiveEntryAllowed, TheFoldersAndFileKindsOfEachKind) {
    using K = TTarloBackupType;
    // Matching ignores case, and a file must lie directly in its folder: Data/PPD/sub is refused
    // even for a full backup, as is Data/LCK. Guest data is chosen by table, not by folder alone:
    // Pupils passes while Notes beside it does not.
    const struct {
        K kind;
        const char *path;
        bool allowed;
    } cases[] = {
        {K::BCK_PUPILDATA, "Data/PPD/2011.dbf", true},
        {K::BCK_PUPILDATA, "data/aud/HISTORY2011.NSX", true},
        {K::BCK_PUPILDATA, "Data/CMP/Pctl.dbf", false},
        {K::BCK_FULL, "Data/LKP/PData.dbf", true},
        {K::BCK_FULL, "Data/LCK/Lck.dbf", false},
        {K::BCK_FULL, "Data/PPD/sub/x.dbf", false},
        {K::BCK_EVIDENCE, "Evidence/photo.jpg", true},
        {K::BCK_EVIDENCE, "Thumbnails/photo.jpg", true},
        {K::BCK_GUEST_DATA, "Data/SET/SiteSettings.dbf", true},
        {K::BCK_GUEST_DATA, "Data/SET/LocalSettings.dbf", false},
        {K::BCK_GUEST_DATA, "Data/PPD/Notes.dbf", false},
        {K::BCK_GUEST_DATA, "Data/PPD/Pupils.dbf", true},
        {K::BCK_GUEST_DATA, "Data/AUD/History2011.dbf", true},
        {K::BCK_GUEST_DATA, "Data/IMP/x.dbf", false},
    };
    for (const auto &c : cases) EXPECT_EQ(archiveEntryAllowed(c.kind, c.path), c.allowed) << c.path;
    // Backslashes become slashes before a path is judged. Empty parts, dot parts, a leading or
    // trailing slash and a drive letter are turned down rather than repaired.
    EXPECT_EQ(safeEntryPath("Data\\PPD\\2011.dbf"), "Data/PPD/2011.dbf");
    for (const char *bad : {"", "/etc/x", "C:/x", "a//b", "./a", "a/../b", "a/"})
        EXPECT_EQ(safeEntryPath(bad), "") << bad;
}

}  // namespace
}  // namespace tarlo::core::test
