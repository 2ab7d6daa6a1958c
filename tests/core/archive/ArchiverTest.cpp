/*
 * Checks how the archiver matches names, picks files, and writes and reads zip archives, using
 * real files in a sandbox folder. Masks choose relative paths, `ZipWriter` packs them in the order
 * create, addFile, close, and `ZipReader` opens the result and tests its entries. What was written
 * is also read back with the `unzip` command, which must be installed, so the writer isn't judged
 * by its own reader alone. Progress and failures arrive through the callbacks of `ArchiveEvents`.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/archive/Archiver.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;
using shell::test::readBytes;
using shell::test::Sandbox;
using shell::test::writeBytes;

// A pattern has to cover the whole name, so "a.dbf.bak" fails "*.dbf", and "?" needs exactly one
// character. "*.*" is special: it also takes "README", which has no dot.
TEST(MatchesMask, WildcardsWithoutRegardToCase) {
    const struct {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"2011.DBF", "*.dbf", true},
        {"Pupils.nsx", "*.NSX", true},
        {"Pupils.nsx", "*.dbf", false},
        {"SiteSettings.dbf", "SiteSettings.*", true},
        {"SITESETTINGS.NSX", "sitesettings.*", true},
        {"LocalSettings.dbf", "SiteSettings.*", false},
        {"README", "*.*", true},
        {"TARLO_Backup_2011-03-07 090503_ManualFull.zip", "*ManualFull*.zip", true},
        {"TARLO_Backup_x_GUEST_DATA.zip", "*GUEST_DATA*", true},
        {"a.dbf.bak", "*.dbf", false},
        {"ab", "a?", true},
        {"a", "a?", false},
    };
    for (const auto &c : cases) EXPECT_EQ(matchesMask(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(SelectArchiveFiles, FoldersAndNamesWithoutRegardToCaseHiddenAndReadOnlyIncluded) {
    Sandbox box;
    for (const char *f : {"Data/PPD/2011.DBF", "Data/PPD/Pupils.dbf", "Data/PPD/.hidden.dbf", "Data/PPD/Notes.dbf",
                          "Data/PPD/Pupils.nsx", "Data/PPD/sub/deep.dbf", "Data/SET/USERS.DBF", "Evidence/a.jpg"})
        writeBytes(box.at(f), "x");
    fs::permissions(box.at("Data/PPD/Pupils.dbf"), fs::perms::owner_read, fs::perm_options::replace);
    // The repeated mask adds no file twice, the missing folder is skipped without an error, and
    // "sub/deep.dbf" stays out because a mask doesn't descend into subfolders. Paths come back
    // spelled as on the disk, not as in the mask.
    const auto files = selectArchiveFiles(
        box.path(), {"data/ppd/*.dbf", "Data/PPD/*.nsx", "Data/PPD/*.nsx", "Missing/*.*"}, {"Data/PPD/Notes.*"});
    EXPECT_EQ(files, (std::vector<std::string>{"Data/PPD/.hidden.dbf", "Data/PPD/2011.DBF", "Data/PPD/Pupils.dbf",
                                               "Data/PPD/Pupils.nsx"}));
}

TEST(ZipWriter, WritesATestableArchiveWhoseCommentChangesInPlace) {
    Sandbox box;
    writeBytes(box.at("in/Data/PPD/2011.dbf"), std::string(100000, 'a'));
    writeBytes(box.at("in/Data/PPD/Łucja.dbf"), "name outside ASCII");
    const std::string zip = box.at("out.zip");
    std::string error;
    ZipWriter w;
    ASSERT_TRUE(w.create(zip, error)) << error;
    w.setComment("TARLO backup file may be corrupted.");
    ASSERT_TRUE(w.addFile(box.at("in"), "Data/PPD/2011.dbf", error));
    ASSERT_TRUE(w.addFile(box.at("in"), "Data/PPD/Łucja.dbf", error));
    std::vector<double> progress;
    ArchiveEvents events;
    events.progress = [&](double p) { progress.push_back(p); };
    ASSERT_TRUE(w.close(events, error)) << error;
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 100.0);

    EXPECT_NE(run("unzip -z " + shellQuoted(zip)).find("TARLO backup file may be corrupted."), std::string::npos);
    const auto before = fs::file_size(zip);
    ASSERT_TRUE(setArchiveCommentInPlace(zip, "9991234DataBackup,DS_1.0", error)) << error;
    // The old comment has 35 characters and the new one 24, so the file must shrink by exactly 11
    // bytes. The comment sits at the very end of a zip, so the entries needn't be rewritten.
    EXPECT_EQ(fs::file_size(zip), before - 35 + 24);
    int status = -1;
    const std::string listing = run("unzip -Z1 " + shellQuoted(zip), &status);
    EXPECT_EQ(listing, "Data/PPD/2011.dbf\nData/PPD/Łucja.dbf\n");
    EXPECT_NE(run("unzip -z " + shellQuoted(zip)).find("9991234DataBackup,DS_1.0"), std::string::npos);
    run("unzip -t " + shellQuoted(zip), &status);
    EXPECT_EQ(status, 0);

    ZipReader r;
    ASSERT_TRUE(r.open(zip, error)) << error;
    EXPECT_EQ(r.comment(), "9991234DataBackup,DS_1.0");
    EXPECT_TRUE(r.testAll({}));
}

TEST(ZipWriter, RefusesToReplaceAnArchiveThatExists) {
    Sandbox box;
    writeBytes(box.at("taken.zip"), "keep");
    ZipWriter w;
    std::string error;
    EXPECT_FALSE(w.create(box.at("taken.zip"), error));
    EXPECT_EQ(readBytes(box.at("taken.zip")), "keep");
}

TEST(ZipReader, ReportsADamagedEntryAndTestsTheOthers) {
    Sandbox box;
    writeBytes(box.at("in/a.dbf"), std::string(5000, 'a'));
    writeBytes(box.at("in/b.dbf"), std::string(5000, 'b'));
    const std::string zip = box.at("damaged.zip");
    std::string error;
    {
        // The inner scope ends the writer's life before the finished file is altered below.
        ZipWriter w;
        ASSERT_TRUE(w.create(zip, error));
        ASSERT_TRUE(w.addFile(box.at("in"), "a.dbf", error));
        ASSERT_TRUE(w.addFile(box.at("in"), "b.dbf", error));
        ASSERT_TRUE(w.close({}, error));
    }
    damageFirstCrc(zip);
    ZipReader r;
    // Opening still succeeds, because both headers carry the same wrong CRC; the damage shows only
    // when the entry's data is read.
    ASSERT_TRUE(r.open(zip, error)) << error;
    std::vector<std::string> failed;
    ArchiveEvents events;
    events.fileFailure = [&](const std::string &f, const std::string &) { failed.push_back(f); };
    EXPECT_FALSE(r.testAll(events));
    // The result is false for the whole archive, yet the test goes on past the bad entry: "b.dbf"
    // is read too and not reported.
    EXPECT_EQ(failed, std::vector<std::string>{"a.dbf"});
}

}  // namespace
}  // namespace tarlo::core::test
