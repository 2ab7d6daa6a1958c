/*
 * Makes restore points of a data tree and checks the zip left in the backups folder, the messages
 * shown and the flags set. Each test builds its own LockedTree and hands the parts of its context,
 * with a recording ui, to the call. The new archive's path comes back through an optional out
 * parameter. Where the contents matter, the unzip and 7z command line tools read the archive, so
 * both must be installed. File names carry the time to the second, so tests that expect a certain
 * name pass fixedClock().
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;
using shell::test::readBytes;
using ui::MessageKind;

// Sorted, so that a listing can be compared with tableFiles() whatever order the archive stores
// its entries in. "b\na\n" gives {"a", "b"}: the final newline adds no empty line.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

// The tables and indexes of some data folders, relative to the data root.
std::vector<std::string> tableFiles(const std::string &root, std::initializer_list<const char *> folders) {
    std::vector<std::string> out;
    for (const char *folder : folders)
        for (const auto &e : fs::directory_iterator(root + "/" + folder)) {
            std::string ext = e.path().extension().string();
            // Only this copy is lowered, so "X.DBF" is accepted but keeps its case in the result.
            // The cast is needed because tolower is undefined for a negative char.
            for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (e.is_regular_file() && (ext == ".dbf" || ext == ".nsx"))
                out.push_back(std::string(folder) + "/" + e.path().filename().string());
        }
    // directory_iterator promises no order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CreateRestorePoint, RefusedWithoutTheLock) {
    LockedTree t;
    ASSERT_TRUE(t.started);
    t.ctx.flags.SystemLockFlag = false;
    EXPECT_FALSE(CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, "ManualFull", TTarloBackupType::BCK_FULL));
    EXPECT_EQ(t.ui.lastMessage().kind, MessageKind::Error);
    EXPECT_EQ(t.ui.lastMessage().text,
              "An error occurred while backing up TARLO data:\r\rTARLO must be locked before backing up data.");
    EXPECT_TRUE(t.archives(t.ctx.folders.BackupsFolder).empty());
    // Set again before the LockedTree goes out of scope, so that its cleanup runs with the flag
    // up. The checks above are EXPECTs, so a failed one does not skip this line.
    t.ctx.flags.SystemLockFlag = true;
}

TEST(CreateRestorePoint, PupilDataPointHoldsThePupilAndAuditTablesNamedByTheClock) {
    for (auto type : {mkdemo::InstallType::School, mkdemo::InstallType::La}) {
        LockedTree t(type);
        ASSERT_TRUE(t.locked);
        std::string archive;
        ASSERT_TRUE(CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, "BCK_PIVATS",
                                             TTarloBackupType::BCK_PUPILDATA, &archive, fixedClock()));
        EXPECT_EQ(fs::path(archive).filename(), "TARLO_Backup_2011-03-07 090503_PivatsImport.zip");
        EXPECT_EQ(t.archives(t.ctx.folders.BackupsFolder),
                  std::vector<std::string>{"TARLO_Backup_2011-03-07 090503_PivatsImport.zip"});
        // Both sides are whole sorted lists, so a missing table fails the test just as an extra
        // entry does.
        EXPECT_EQ(lines(run("unzip -Z1 " + shellQuoted(archive))), tableFiles(t.tree.root(), {"Data/PPD", "Data/AUD"}));
        const std::string comment =
            type == mkdemo::InstallType::School ? "9991234DataBackup,DS_1.0" : "999DataBackup,DS_1.0";
        EXPECT_EQ(backupComment(t.ctx.installation), comment);
        // A search rather than a comparison, because unzip -z prints the archive's name as well as
        // its comment.
        EXPECT_NE(run("unzip -z " + shellQuoted(archive)).find(comment), std::string::npos);
        // The progress form showed the restore point's caption and went away.
        ASSERT_FALSE(t.ui.progressEvents().empty());
        EXPECT_EQ(t.ui.progressEvents().front().state.caption, "Create TARLO system restore point");
        EXPECT_FALSE(t.ui.progress().isShown());
    }
}

TEST(CreateRestorePoint, TwoPointsInOneSecondKeepBoth) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    std::string first, second;
    ASSERT_TRUE(CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, "ManualFull", TTarloBackupType::BCK_PUPILDATA,
                                   &first, fixedClock()));
    // Read before the second call, to show afterwards that the first archive was not rewritten.
    const std::string bytes = readBytes(first);
    ASSERT_TRUE(CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, "ManualFull", TTarloBackupType::BCK_PUPILDATA,
                                   &second, fixedClock()));
    // The numbered name comes first because a space sorts before a dot. The extra parentheses keep
    // the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(t.archives(t.ctx.folders.BackupsFolder),
              (std::vector<std::string>{"TARLO_Backup_2011-03-07 090503_ManualFull (2).zip",
                                        "TARLO_Backup_2011-03-07 090503_ManualFull.zip"}));
    EXPECT_EQ(readBytes(first), bytes);
}

TEST(CreateRestorePoint, AFileFailingWhileReadLeavesNoArchive) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    RestorePointOptions options = fixedClock();
    // Stands in for opening the source files: one table fails as open(2) would, with -1 and errno
    // set, and the others open normally. The "Permission denied" expected below is the text of
    // this EACCES.
    options.opener = [](const std::string &path) {
        if (fs::path(path).filename() == "Pupils.dbf") {
            errno = EACCES;
            return -1;
        }
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    };
    EXPECT_FALSE(CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, "ManualFull", TTarloBackupType::BCK_PUPILDATA,
                                    nullptr, options));
    EXPECT_TRUE(t.ctx.flags.ZipFailureFlag);
    const auto messages = t.ui.messages();
    // An ASSERT, since the lines below index both messages.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Error processing file: Data/PPD/Pupils.dbf\r\rPermission denied");
    EXPECT_EQ(messages[1].text, "An error occurred while backing up TARLO data:\r\rCannot create archive file\r");
    EXPECT_TRUE(t.archives(t.ctx.folders.BackupsFolder).empty());
    EXPECT_FALSE(t.ui.progress().isShown());
}

TEST(CreateRestorePoint, GuestDataIsEncryptedAndLeavesOutPrivateTables) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    t.ctx.archivePassword = "from the ini";
    std::string archive;
    ASSERT_TRUE(CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, "GUEST_DATA", TTarloBackupType::BCK_GUEST_DATA,
                                   &archive, fixedClock()));
    const std::string listing = run("7z l -slt " + shellQuoted(archive));
    std::vector<std::string> paths;
    int encrypted = 0;
    std::istringstream in(listing);
    bool inEntries = false;
    for (std::string line; std::getline(in, line);) {
        // 7z prints a "Path = " line for the archive itself above the dashes. Without this switch
        // the archive would count as one of its own entries.
        if (line.rfind("----------", 0) == 0) inEntries = true;
        if (inEntries && line.rfind("Path = ", 0) == 0) paths.push_back(line.substr(7));
        if (line.rfind("Method = AES-256 ", 0) == 0) ++encrypted;
    }
    // With no entries the count below would compare 0 with 0 and the loop would check nothing.
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(encrypted, static_cast<int>(paths.size())) << listing;
    for (const std::string &p : paths) {
        // The slash and the dot tie the match to the whole base name: "/Notes." is found in
        // "Data/PPD/Notes.dbf" but not in "Data/PPD/OldNotes.dbf".
        for (const char *gone : {"AddQuals", "Evidence", "Notes", "UserQualTypes", "Computers"})
            EXPECT_EQ(p.find(std::string("/") + gone + "."), std::string::npos) << p;
        if (p.rfind("Data/SET/", 0) == 0) EXPECT_EQ(p.rfind("Data/SET/SiteSettings.", 0), 0u) << p;
        EXPECT_TRUE(p.rfind("Data/PPD/", 0) == 0 || p.rfind("Data/SET/", 0) == 0 || p.rfind("Data/CMP/", 0) == 0 ||
                    p.rfind("Data/AUD/", 0) == 0)
            << p;
    }
    // Starts as a failure, so the first check passes only if run() reports success. The second run
    // uses another password and must fail, which shows that the one set in the context is the one
    // applied.
    int status = -1;
    run("7z t -p" + shellQuoted("from the ini") + " " + shellQuoted(archive), &status);
    EXPECT_EQ(status, 0);
    run("7z t -p" + shellQuoted("k#r#vbo4817") + " " + shellQuoted(archive), &status);
    EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace tarlo::core::test
