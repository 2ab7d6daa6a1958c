// Putting a restore point back after a bulk write failed or was stopped: the pupil data and audit
// tables become the restore point's again, whatever the write had changed, made or spoilt, and a
// put back stopped at any file and run again ends the same.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/archive/PutBackRestorePoint.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;
using shell::test::readBytes;
using shell::test::writeBytes;

// The tables and indexes of the restore point's folders, by path relative to the data root.
std::map<std::string, std::string> tables(const LockedTree &t) { return tarlo::test::folderFiles(t.tree.root()); }

// What a failed write leaves: a record changed, a table it made, an index cut short.
void spoil(LockedTree &t) {
    tarlo::test::changeFirstResult(t.tree.data("Data/PPD/2011.dbf"), t.ctx.tablePassword());
    fs::copy_file(t.tree.data("Data/PPD/2011.dbf"), t.tree.data("Data/PPD/2012.dbf"));
    const std::string index = LockedTree::livePath(t, "Data/AUD/ImportLog.nsx");
    writeBytes(index, readBytes(index).substr(0, 512));
}

struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("stopped") {}
};

TEST(PutBackRestorePoint, StoppedBeforeAnyFileAndRunAgainGivesTheRestorePoint) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    std::string archive;
    ASSERT_TRUE(CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, "BCK_CSV_PUPIL",
                                         TTarloBackupType::BCK_PUPILDATA, &archive, fixedClock()));
    const auto before = tables(t);
    const int files = static_cast<int>(before.size());
    ASSERT_GT(files, 10);
    // 0: not stopped; else stopped before the k-th file of the archive, as a kill there would.
    for (const int stopAt : {0, 1, 2, files / 2, files}) {
        SCOPED_TRACE(stopAt);
        spoil(t);
        ASSERT_NE(tables(t), before);
        std::string error;
        if (stopAt) {
            PutBackOptions options;
            int file = 0;
            options.beforeFile = [&](const std::string &) {
                if (++file == stopAt) throw Stopped();
            };
            EXPECT_THROW(PutBackRestorePoint(t.tree.root(), archive, TTarloBackupType::BCK_PUPILDATA, error, options),
                         Stopped);
        }
        ASSERT_TRUE(PutBackRestorePoint(t.tree.root(), archive, TTarloBackupType::BCK_PUPILDATA, error)) << error;
        EXPECT_EQ(tables(t), before);
        EXPECT_EQ(tarlo::test::unsoundTables(t.tree.root(), t.ctx.tablePassword()),
                  (std::map<std::string, std::vector<std::string>>{}));
        for (const auto &e : fs::recursive_directory_iterator(t.tree.root()))
            EXPECT_EQ(e.path().string().find(kPutBackSuffix), std::string::npos) << e.path();
    }
}

// A table the failed write still holds open writes, when it is closed at last, into its own old
// file, never into the table put back.
TEST(PutBackRestorePoint, ATableStillOpenCannotWriteIntoWhatWasPutBack) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    std::string archive;
    ASSERT_TRUE(CreateRestorePointOfType(core::restorePointParts(t.ctx), t.ui, "BCK_CSV_PUPIL",
                                         TTarloBackupType::BCK_PUPILDATA, &archive, fixedClock()));
    const auto before = tables(t);
    dbf::Cursor held;
    dbf::CursorOptions o;
    o.password = t.ctx.tablePassword();
    o.commit = dbf::CommitLevel::AtClose;
    held.open(t.tree.data("Data/PPD/2011.dbf"), o);
    held.setOrder("");
    ASSERT_TRUE(held.first());
    held.edit();
    held.setField("READING", dbf::Value::number(held.field("READING").asNumber() + 7));
    held.post();

    std::string error;
    ASSERT_TRUE(PutBackRestorePoint(t.tree.root(), archive, TTarloBackupType::BCK_PUPILDATA, error)) << error;
    held.close();
    EXPECT_EQ(tables(t), before);
}

TEST(PutBackRestorePoint, AnArchiveWithAFileOfAnotherFolderChangesNothing) {
    LockedTree t;
    ASSERT_TRUE(t.locked);
    const std::string archive = takeRestorePoint(t, "ManualFull", TTarloBackupType::BCK_FULL);
    spoil(t);
    const auto spoilt = tables(t);
    std::string error;
    EXPECT_FALSE(PutBackRestorePoint(t.tree.root(), archive, TTarloBackupType::BCK_PUPILDATA, error));
    EXPECT_NE(error.find("which is no file of it"), std::string::npos) << error;
    EXPECT_EQ(tables(t), spoilt);
}

}  // namespace
}  // namespace tarlo::core::test
