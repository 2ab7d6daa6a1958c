/*
 * Follows a file that is written under a temporary name beside its target and takes the target's
 * place only at commit. The usual path is create, write, an optional finish with a mode, then
 * commit; reserve replaces create when another writer makes the file. Each way of ending without a
 * successful commit must leave the folder without the temporary file. The helpers look at the disk
 * directly, so the checks do not rest on what PendingFile reports about itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/PendingFile.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::core {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that bytes compare unchanged. A file that cannot be opened gives "", the same
// as an empty one, so existence has to be checked through names().
std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is on file before
// the next line runs. An existing file is emptied first.
void put(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Directory order is unspecified, hence the sort. Names that start with a dot are listed too, so a
// temporary file left behind makes the comparison fail.
std::vector<std::string> names(const std::string &folder) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The mask 07777 drops the file type and keeps the permission bits with setuid, setgid and sticky.
// If stat fails, the zeroed struct gives 0 besides the reported failure.
unsigned modeOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
struct Umask {
    // The umask belongs to the whole process, so without putting this value back later tests would
    // create files under the wrong mask.
    mode_t old;
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
};

TEST(PendingFile, TheTargetChangesOnlyAtTheCommitAndWhole) {
    dbf::test::TempDir temp;
    const std::string target = temp.file("report.txt");
    put(target, "earlier run");
    PendingFile out(target);
    std::string error;
    ASSERT_TRUE(out.create(error)) << error;
    // rename() replaces a file in one step only within one file system, so the temporary file has
    // to live in the target's own folder.
    EXPECT_EQ(fs::path(out.tempPath()).parent_path(), fs::path(temp.path())) << "a rename on one disk";
    EXPECT_EQ(fs::path(out.tempPath()).filename().string().rfind(".report.txt.", 0), 0u) << out.tempPath();
    ASSERT_TRUE(out.write("first part, ", error)) << error;
    ASSERT_TRUE(out.write(std::string(100000, 'x'), error)) << error;
    EXPECT_EQ(contents(target), "earlier run");
    ASSERT_TRUE(out.commit(error)) << error;
    EXPECT_EQ(contents(target), "first part, " + std::string(100000, 'x'));
    // An empty path after the commit means that no temporary file is held any more.
    EXPECT_EQ(out.tempPath(), "");
    EXPECT_EQ(names(temp.path()), std::vector<std::string>{"report.txt"});
}

TEST(PendingFile, AFileNotCommittedGoesAndTheEarlierOneStays) {
    struct Case {
        const char *name;
        // What happens to the half-written file before its PendingFile leaves scope. "dropped"
        // does nothing, which leaves the whole clean-up to the destructor.
        std::function<void(PendingFile &, const std::string &target)> end;
    };
    const Case cases[] = {
        {"dropped", [](PendingFile &, const std::string &) {}},
        {"discarded", [](PendingFile &f, const std::string &) { f.discard(); }},
        {"move refused",
         [](PendingFile &f, const std::string &target) {
             // A folder in the target's place cannot be replaced by a file.
             fs::remove(target);
             // Renaming a file onto a folder fails with EISDIR, and the error expected below is
             // the system's text for it.
             fs::create_directory(target);
             std::string error;
             EXPECT_FALSE(f.commit(error));
             EXPECT_EQ(error, "Is a directory");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dbf::test::TempDir temp;
        const std::string target = temp.file("data.xml");
        put(target, "earlier run");
        {
            // The inner block ends the life of this object, so its destructor has run before
            // names() lists the folder.
            PendingFile out(target);
            std::string error;
            ASSERT_TRUE(out.create(error));
            ASSERT_TRUE(out.write("half a file", error));
            c.end(out, target);
        }
        EXPECT_EQ(names(temp.path()), std::vector<std::string>{"data.xml"});
        // After "move refused" the name data.xml belongs to the folder made by the case, so there
        // is no earlier text to compare.
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(contents(target), "earlier run");
        }
    }
}

TEST(PendingFile, NeverReplacingRefusesATargetThatExists) {
    dbf::test::TempDir temp;
    const std::string taken = temp.file("taken.jpg"), free = temp.file("free.jpg");
    put(taken, "someone else's");
    for (const std::string &target : {taken, free}) {
        PendingFile out(target);
        std::string error;
        ASSERT_TRUE(out.create(error));
        ASSERT_TRUE(out.write("picture", error));
        // With Replace::Never the same steps must fail for taken and succeed for free. The refused
        // picture's temporary file goes when the loop body ends, which the listing after the loop
        // confirms.
        EXPECT_EQ(out.commit(error, PendingFile::Replace::Never), target == free) << target;
        if (target == taken) {
            EXPECT_EQ(error, "File exists");
        }
    }
    EXPECT_EQ(contents(taken), "someone else's");
    EXPECT_EQ(contents(free), "picture");
    EXPECT_EQ(names(temp.path()), (std::vector<std::string>{"free.jpg", "taken.jpg"}));
}

TEST(PendingFile, TheCommittedFileKeepsTheModeOfTheOneItReplaces) {
    // Fixes the mask so that the new file's mode does not depend on who runs the test: 0666
    // without the bits of 022 is 0644.
    Umask mask(022);
    struct Case {
        const char *name;
        std::optional<unsigned> earlier;  // the mode of the file already there
        std::optional<unsigned> asked;    // the mode finish() is given
        unsigned expected;
    };
    const Case cases[] = {
        {"new file", std::nullopt, std::nullopt, 0644},         {"private file replaced", 0600u, std::nullopt, 0600},
        {"read-only file replaced", 0444u, std::nullopt, 0444}, {"mode asked for", std::nullopt, 0444u, 0444},
        {"mode asked for over another", 0600u, 0640u, 0640},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dbf::test::TempDir temp;
        const std::string target = temp.file("file");
        if (c.earlier) {
            // The mode is set by chmod afterwards, because a file made by put() gets its mode from
            // the umask.
            put(target, "earlier");
            ::chmod(target.c_str(), *c.earlier);
        }
        PendingFile out(target);
        std::string error;
        ASSERT_TRUE(out.create(error));
        EXPECT_EQ(modeOf(out.tempPath()), 0600u) << "private while it is written";
        // A mode given to finish() wins over the earlier file's: 0600 on disk and 0640 asked for
        // end as 0640. Without finish(), commit alone has to carry over the old mode.
        if (c.asked) {
            ASSERT_TRUE(out.finish(error, *c.asked)) << error;
        }
        ASSERT_TRUE(out.commit(error)) << error;
        EXPECT_EQ(modeOf(target), c.expected);
    }
}

TEST(PendingFile, AReservedNameIsFreeForAWriterThatMakesTheFileItself) {
    dbf::test::TempDir temp;
    const std::string target = temp.file("export.zip");
    // The dropped round must come first, since it expects an empty folder; after the committed
    // round export.zip would still be there.
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "dropped");
        {
            PendingFile out(target);
            std::string error;
            ASSERT_TRUE(out.reserve(error)) << error;
            ASSERT_FALSE(out.tempPath().empty());
            EXPECT_FALSE(fs::exists(out.tempPath())) << "the writer refuses a name that exists";
            EXPECT_FALSE(out.write("x", error)) << "nothing is open to write through";
            // Plays the part of the outside writer, which creates the file under the reserved
            // name; commit then moves it like one written through PendingFile.
            put(out.tempPath(), "archive");
            if (committed) {
                ASSERT_TRUE(out.commit(error)) << error;
            }
        }
        EXPECT_EQ(names(temp.path()), committed ? std::vector<std::string>{"export.zip"} : std::vector<std::string>{});
    }
    EXPECT_EQ(contents(target), "archive");
}

TEST(PendingFile, SaysWhyItCannotStart) {
    dbf::test::TempDir temp;
    PendingFile out(temp.file("missing/report.pdf"));
    std::string error;
    EXPECT_FALSE(out.create(error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(out.tempPath(), "");
    // A commit after a failed create has nothing to move and must report failure.
    EXPECT_FALSE(out.commit(error));
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

}  // namespace
}  // namespace tarlo::core
