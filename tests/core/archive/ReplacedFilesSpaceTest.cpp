// Putting a restore point back and restoring a backup replace the live tables right after the
// program has read them, and a closed table's mapping may be kept for the next open of its file:
// the old files' space must still come back to the disk, or a put-back on the disk the failed
// write filled finds no room for the tables it puts back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/PutBackRestorePoint.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/dbf/store/Table.h"
#include "tests/core/archive/ArchiveTestSupport.h"
#include "tests/support/SmallDisk.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;

// Files under `folder` that the process still maps although they were deleted or replaced.
std::vector<std::string> deletedFilesMappedUnder(const std::string &folder) {
    std::vector<std::string> out;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find(folder + "/");
        if (at != std::string::npos && line.ends_with(" (deleted)")) out.push_back(line.substr(at));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Reads every record of the pupil data and audit tables many times over in a shared open, as
// lookups do (enough reads for the engine to map the file), and closes each table again.
void readPupilTables(const LockedTree &t) {
    for (const char *folder : {"Data/PPD", "Data/AUD"})
        for (const auto &e : fs::directory_iterator(t.tree.data(folder))) {
            std::string ext = e.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (ext != ".dbf") continue;
            dbf::store::Table table = dbf::store::Table::open(e.path().string(), {.password = t.ctx.tablePassword()});
            const std::uint32_t count = table.recordCount();
            for (std::uint32_t i = 0; count > 0 && i < 2000; ++i) table.read(1 + (i * 7919) % count);
        }
}

std::map<std::string, std::string> pupilTables(const LockedTree &t) {
    std::map<std::string, std::string> out;
    for (const char *folder : {"Data/PPD", "Data/AUD"})
        for (const auto &[f, bytes] : shell::test::snapshot(t.tree.data(folder))) out[f] = bytes;
    return out;
}

ReplaceRequest restoreOf(const std::string &archive) {
    ReplaceRequest r;
    r.archivePath = archive;
    r.kind = TTarloBackupType::BCK_PUPILDATA;
    r.verifyCaption = r.extractCaption = "Restoring from " + archive;
    return r;
}

// The files whose bytes differ between two states, or that only one has.
std::vector<std::string> changedFiles(const std::map<std::string, std::string> &a,
                                      const std::map<std::string, std::string> &b) {
    std::vector<std::string> out;
    for (const auto &[f, bytes] : a)
        if (!b.count(f) || b.at(f) != bytes) out.push_back(f);
    for (const auto &[f, bytes] : b)
        if (!a.count(f)) out.push_back(f);
    return out;
}

// A tree, with its data folder on a small disk of its own when asked for.
struct Tree {
    explicit Tree(bool smallDisk)
        : t(mkdemo::InstallType::School, [this, smallDisk](shell::test::StartupTree &tree) {
              if (smallDisk) disk = std::make_unique<tarlo::test::SmallDisk>(tree.data("Data"), std::uint64_t(24) << 20);
          }) {}
    // The small disk goes first: the tree's folder is removed once nothing is mounted in it.
    ~Tree() { disk.reset(); }

    std::unique_ptr<tarlo::test::SmallDisk> disk;
    LockedTree t;
};

// A restore point put back on the disk the failed write filled (the restore point's files have
// no room but that of the files they replace), and a backup restored (its staging folder, with
// the files that stepped aside, removed at the end).
TEST(ReplacedFiles, TheirSpaceComesBackRightAfterTheProgramReadThem) {
    enum class Work { PutBackOnAFullDisk, RestoreFromBackup };
    for (const Work work : {Work::PutBackOnAFullDisk, Work::RestoreFromBackup}) {
        const bool putBack = work == Work::PutBackOnAFullDisk;
        SCOPED_TRACE(putBack ? "a restore point put back on a full disk" : "a backup restored");
        Tree tree(putBack);
        LockedTree &t = tree.t;
        if (putBack && !tree.disk->usable()) GTEST_SKIP() << "no small disk for a full-disk run: " << tree.disk->why();
        ASSERT_TRUE(t.locked);
        std::string archive;
        ASSERT_TRUE(CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, "BCK_CSV_PUPIL",
                                             TTarloBackupType::BCK_PUPILDATA, &archive, fixedClock()));
        const auto atRestorePoint = pupilTables(t);
        tarlo::test::changeFirstResult(t.tree.data("Data/PPD/2011.dbf"), t.ctx.tablePassword());
        readPupilTables(t);

        if (putBack) {
            tree.disk->fillLeaving(0);
            std::string error;
            EXPECT_TRUE(PutBackRestorePoint(t.tree.root(), archive, TTarloBackupType::BCK_PUPILDATA, error)) << error;
        } else {
            EXPECT_EQ(ReplaceLiveFiles(core::liveFileParts(t.ctx), t.ui, restoreOf(archive)), ReplaceOutcome::Replaced)
                << t.ui.lastMessage().text;
        }
        EXPECT_EQ(changedFiles(pupilTables(t), atRestorePoint), std::vector<std::string>{});
        EXPECT_EQ(deletedFilesMappedUnder(t.tree.root()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tarlo::core::test
