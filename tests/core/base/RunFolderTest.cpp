/*
 * Makes working folders inside a temporary one and checks their name, their mode and their removal
 * when the RunFolder object goes out of scope. A folder that cannot be made is reported by an
 * exception from the constructor, and nothing may be left on disk then either.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/base/RunFolder.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::core {
namespace {

namespace fs = std::filesystem;

TEST(RunFolder, IsPrivateAndGoesWithEverythingInIt) {
    dbf::test::TempDir temp;
    std::string path;
    {
        RunFolder run(temp.path(), "export");
        path = run.path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(temp.path()));
        EXPECT_EQ(fs::path(path).filename().string().rfind("export-", 0), 0u) << path;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "for this user alone";
        fs::create_directory(run.file("sub"));
        // The stream does not create folders, so "sub" has to exist first. A file one level down
        // shows that the removal goes through subfolders.
        std::ofstream(run.file("sub/table.dbf")) << "rows";
        RunFolder other(temp.path(), "export");
        EXPECT_NE(other.path(), path) << "two runs never share a folder";
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(RunFolder, SaysWhyItCannotBeMade) {
    dbf::test::TempDir temp;
    struct Case {
        std::string tempFolder;
        std::string message;
    };
    const Case cases[] = {
        {"", "This computer has no working folder for the import"},
        {temp.file("missing"), "Cannot create a working folder in " + temp.file("missing") + ": "},
    };
    for (const Case &c : cases) {
        try {
            RunFolder run(c.tempFolder, "import");
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "made " << run.path();
        } catch (const std::runtime_error &e) {
            // Compares the start of the message only, because the system's own reason follows the
            // colon.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

}  // namespace
}  // namespace tarlo::core
