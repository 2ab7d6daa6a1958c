/*
 * Exercises File against real files in a temporary folder: reads and writes at offsets, the codes
 * and paths carried by errors, and what survives a replace or a move. Each test makes its own
 * folder, so none depends on a file left by another. Error cases go through errorOf, which turns a
 * thrown DbfError into a value to inspect.
 */
#include "core/dbf/os/File.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/dbf/DbfError.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf::os {
namespace {

using test::TempDir;

// Returns a copy of the DbfError thrown by f; any other exception passes through. When nothing is
// thrown it records a failure and still returns an error, so the caller's checks run on.
template <typename F>
DbfError errorOf(F &&f) {
    try {
        f();
    } catch (const DbfError &e) {
        return e;
    }
    ADD_FAILURE() << "no DbfError thrown";
    return DbfError(ErrorCode::State, "");
}

TEST(File, WritesAndReadsAtOffsets) {
    TempDir dir;
    File f = File::create(dir.file("a.bin"));
    f.writeAt("hello", 5, 0);
    f.writeAt("XY", 2, 10);  // leaves a hole of zeros
    EXPECT_EQ(f.size(), 12u);

    char buf[16] = {};
    EXPECT_EQ(f.readAt(buf, 5, 0), 5u);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // Byte 8 is inside the hole: 12 - 8 leaves 4 bytes, two zeros and then XY, although 16 were
    // asked for.
    EXPECT_EQ(f.readAt(buf, 16, 8), 4u) << "short only at the end of the file";
    // The length 4 is needed because the literal starts with a zero byte, where a plain conversion
    // would stop.
    EXPECT_EQ(std::string(buf, 4), std::string("\0\0XY", 4));

    f.truncate(3);
    EXPECT_EQ(f.size(), 3u);
    f.sync();
    f.close();
    EXPECT_FALSE(f.isOpen());
}

TEST(File, ErrorsNameThePath) {
    TempDir dir;
    const std::string missing = dir.file("missing.dbf");
    DbfError e = errorOf([&] { File::open(missing, Access::ReadOnly); });
    EXPECT_EQ(e.code(), ErrorCode::NotFound);
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);

    e = errorOf([&] { File::create(dir.file("no/such/folder/x.dbf")); });
    EXPECT_EQ(e.code(), ErrorCode::NotFound);

    // A folder exists, so opening it must not be reported as NotFound.
    e = errorOf([&] { File::open(dir.path(), Access::ReadOnly); });
    EXPECT_EQ(e.code(), ErrorCode::Io);

    File ro = File::create(dir.file("ro.bin"));
    ro.close();
    ro = File::open(dir.file("ro.bin"), Access::ReadOnly);
    e = errorOf([&] { ro.writeAt("x", 1, 0); });
    EXPECT_EQ(e.code(), ErrorCode::Io);
    EXPECT_NE(std::string(e.what()).find("ro.bin"), std::string::npos);
}

TEST(File, OpenOrCreateNeverTruncates) {
    TempDir dir;
    {
        File f = File::openOrCreate(dir.file("a"));
        f.writeAt("abc", 3, 0);
    }
    File f = File::openOrCreate(dir.file("a"));
    EXPECT_EQ(f.size(), 3u);
}

TEST(File, ReplaceKeepsTheDescriptorAndItsLocks) {
    TempDir dir;
    File old = File::create(dir.file("t.dbf"));
    old.writeAt("old", 3, 0);
    File neu = File::create(dir.file(".t.tmp"));
    neu.writeAt("new", 3, 0);
    // Byte 100 lies past the 3 bytes written; the lock is taken while the file still has its
    // temporary name.
    ASSERT_TRUE(tryLock(neu, 100, 1, LockKind::Exclusive));

    neu.replace(dir.file("t.dbf"));
    EXPECT_EQ(neu.path(), dir.file("t.dbf"));
    EXPECT_FALSE(std::filesystem::exists(dir.file(".t.tmp")));

    File other = File::open(dir.file("t.dbf"), Access::ReadWrite);
    char buf[3];
    other.readAt(buf, 3, 0);
    EXPECT_EQ(std::string(buf, 3), "new");
    // The open by name reaches the new file, where neu still holds byte 100. Had replace closed
    // and reopened the file, the lock would be free here.
    EXPECT_FALSE(tryLock(other, 100, 1, LockKind::Exclusive)) << "the lock moved with the file";
}

TEST(File, MovedFromIsClosed) {
    TempDir dir;
    File a = File::create(dir.file("a"));
    File b = std::move(a);
    EXPECT_FALSE(a.isOpen());
    EXPECT_TRUE(b.isOpen());
}

}  // namespace
}  // namespace tarlo::dbf::os
