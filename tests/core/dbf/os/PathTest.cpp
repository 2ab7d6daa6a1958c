/*
 * Checks how a path asked for in any letter case is matched to the names on disk. resolveExisting
 * yields the real spelling or nothing, while resolveForCreate always yields a path, falling back
 * to the name given. The tests need a file system that tells upper from lower case, since one of
 * them keeps two names differing only in case.
 */
#include "core/dbf/os/File.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf::os {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

void touch(const std::string &path) { File::create(path).close(); }

TEST(Paths, ResolveExistingIgnoresCase) {
    TempDir dir;
    fs::create_directories(dir.file("Data/PPD"));
    touch(dir.file("Data/PPD/Pupils.dbf"));
    touch(dir.file("Data/PPD/2011.DBF"));

    // Both paths are relative to the temporary folder. Folders are matched as loosely as file
    // names, and the last row asks for a folder itself.
    struct Case {
        const char *asked;
        const char *found;  // nullptr: not found
    } cases[] = {
        {"Data/PPD/Pupils.dbf", "Data/PPD/Pupils.dbf"},
        {"Data/PPD/PUPILS.DBF", "Data/PPD/Pupils.dbf"},
        {"data/ppd/pupils.dbf", "Data/PPD/Pupils.dbf"},
        {"DATA/Ppd/2011.dbf", "Data/PPD/2011.DBF"},
        {"Data/PPD/Pupils.nsx", nullptr},
        {"Data/AUD/Pupils.dbf", nullptr},
        {"data/ppd", "Data/PPD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        auto got = resolveExisting(dir.file(c.asked));
        if (c.found) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, dir.file(c.found));
        } else {
            EXPECT_FALSE(got.has_value());
        }
    }
}

TEST(Paths, AnExactMatchWinsOverOtherSpellings) {
    TempDir dir;
    touch(dir.file("users.dbf"));
    touch(dir.file("USERS.DBF"));
    EXPECT_EQ(*resolveExisting(dir.file("USERS.DBF")), dir.file("USERS.DBF"));
    EXPECT_EQ(*resolveExisting(dir.file("users.dbf")), dir.file("users.dbf"));
    // Neither spelled as asked: the first in byte order, every time.
    EXPECT_EQ(*resolveExisting(dir.file("Users.dbf")), dir.file("USERS.DBF"));
}

TEST(Paths, RelativePathsResolveFromTheWorkingFolder) {
    TempDir dir;
    touch(dir.file("Lck.dbf"));
    auto old = fs::current_path();
    fs::current_path(dir.path());
    auto got = resolveExisting("LCK.DBF");
    // The working folder belongs to the whole process, so it is put back before any check: a
    // failing ASSERT returns at once and would leave later tests in the wrong folder.
    fs::current_path(old);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "Lck.dbf");
}

TEST(Paths, ResolveForCreateKeepsAnExistingSpellingElseTheGivenName) {
    TempDir dir;
    fs::create_directories(dir.file("Data/LCK"));
    touch(dir.file("Data/LCK/Lck.dbf"));
    EXPECT_EQ(resolveForCreate(dir.file("DATA/lck/LCK.DBF")), dir.file("Data/LCK/Lck.dbf"));
    // The folders take their spelling from the disk, while the new file's name stays as asked.
    EXPECT_EQ(resolveForCreate(dir.file("DATA/lck/TARLO.lck")), dir.file("Data/LCK/TARLO.lck"));
    // With no folder of that name in any spelling, the path comes back unchanged and nothing is
    // reported.
    EXPECT_EQ(resolveForCreate(dir.file("Nowhere/New.dbf")), dir.file("Nowhere/New.dbf"));
}

}  // namespace
}  // namespace tarlo::dbf::os
