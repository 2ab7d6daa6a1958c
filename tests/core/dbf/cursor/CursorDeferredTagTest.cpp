// A table whose tags were left to be built when first read: whatever happens to the table before
// and after, every order, seek and check shows what a fresh build of the same records shows, with
// one open or two, and a kill part-way through a build leaves the index sound.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::allOrders;
using test::codeOf;
using test::DrawnPupils;
using test::TempDir;
using test::yearTags;

using Orders = std::map<std::string, std::vector<std::uint32_t>>;

// Every tag of the year table but PUPIL_ID left to be built when first read.
std::vector<TagDef> laterTags() {
    std::vector<TagDef> tags = yearTags();
    for (TagDef &t : tags) t.deferred = t.name != "PUPIL_ID";
    return tags;
}

std::vector<std::string> deferredTags(const Cursor &c) {
    std::vector<std::string> out;
    for (const index::TagInfo &t : c.tags())
        if (t.deferred) out.push_back(t.name);
    return out;
}

// The orders a fresh build of the table's records gives: the table copied alone to another
// folder, where an exclusive open builds its index from the records.
Orders freshOrders(const std::string &path, const std::string &password) {
    TempDir other;
    const std::string copy = other.file("2011.DBF");
    std::filesystem::copy_file(path, copy);
    Cursor c;
    c.open(copy, {.mode = OpenMode::Exclusive, .password = password, .tags = yearTags()});
    EXPECT_TRUE(deferredTags(c).empty());
    c.setShowDeleted(true);
    return allOrders(c);
}

Orders readOrders(Cursor &c) {
    c.setShowDeleted(true);
    return allOrders(c);
}

struct OpenKind {
    const char *name;
    bool shared;
    std::string password;
};

std::string makeTable(const TempDir &dir, const OpenKind &s, int rows) {
    const std::string path = dir.file("2011.DBF");
    Cursor::create(path, test::yearTableFields(), laterTags(), s.password);
    Cursor c;
    c.open(path, {.mode = s.shared ? OpenMode::Shared : OpenMode::Exclusive, .password = s.password});
    EXPECT_EQ(deferredTags(c).size(), yearTags().size() - 1);
    test::appendDrawnPupils(c, rows, {.seed = 11, .drawnIds = true, .bulk = !s.shared});
    c.close();
    return path;
}

void editSome(Cursor &c) {
    c.setOrder("");
    for (std::uint32_t r : {3u, 17u, 40u, 41u, 99u}) {
        c.goTo(r);
        c.edit();
        c.setField("SURNAME", Value::text("Ostrowska" + std::to_string(r % 3)));
        c.setField("SCHOOL_NUM", Value::text("9991009"));
        c.setField("CLASS", Value::text(""));
        c.post();
    }
    for (std::uint32_t r : {5u, 60u}) {
        c.goTo(r);
        c.deleteRecord();
    }
}

void appendSome(Cursor &c, unsigned seed) {
    test::appendDrawnPupils(c, 30, {.seed = seed, .drawnIds = true, .bulk = false});
}

// What is done to the table (open in `c`) before every order is read.
struct Step {
    const char *name;
    bool exclusiveOnly;
    std::function<void(Cursor &)> run;
};

const Step kSteps[] = {
    {"nothing", false, [](Cursor &) {}},
    {"edits and deletes", false, editSome},
    {"appends one by one", false, [](Cursor &c) { appendSome(c, 21); }},
    {"appends made one update",
     false,
     [](Cursor &c) {
         c.beginAppends();
         appendSome(c, 22);
         c.commitAppends();
     }},
    {"one order read, then changes",
     false,
     [](Cursor &c) {
         c.setOrder("CLASS");
         EXPECT_TRUE(c.first());
         appendSome(c, 23);
         editSome(c);
         c.setOrder("");
     }},
    {"a seek in a tag not built yet",
     false,
     [](Cursor &c) {
         editSome(c);
         c.setOrder("SCHOOL_NUM");
         ASSERT_TRUE(c.seek("9991009"));
         // The first of the five records moved there, in record order.
         EXPECT_EQ(c.recno(), 3u);
         c.setOrder("");
     }},
    {"the index checked",
     false,
     [](Cursor &c) {
         editSome(c);
         EXPECT_TRUE(c.verifyIndexes().empty());
         EXPECT_TRUE(c.check().empty());
     }},
    {"the index checked and mended", true,
     [](Cursor &c) {
         editSome(c);
         EXPECT_TRUE(c.repairIndexes().empty());
     }},
    {"a reindex", true,
     [](Cursor &c) {
         editSome(c);
         c.reindex();
         EXPECT_TRUE(deferredTags(c).empty());
     }},
    {"a pack", true,
     [](Cursor &c) {
         editSome(c);
         c.pack();
     }},
    // The tags built by a pack or a reindex take the keys of what this open changes next.
    {"a pack, then changes", true,
     [](Cursor &c) {
         c.pack();
         appendSome(c, 25);
         editSome(c);
     }},
    {"a reindex, then changes", true,
     [](Cursor &c) {
         c.reindex();
         appendSome(c, 26);
         editSome(c);
     }},
    {"the index checked and mended, then changes", true,
     [](Cursor &c) {
         EXPECT_TRUE(c.repairIndexes().empty());
         appendSome(c, 27);
         editSome(c);
     }},
    {"a zap, then appends", true,
     [](Cursor &c) {
         c.zap();
         EXPECT_TRUE(deferredTags(c).empty());
         test::appendDrawnPupils(c, 120, {.seed = 24, .drawnIds = true, .bulk = false});
     }},
};

const OpenKind kSetups[] = {
    {"exclusive", false, ""},
    {"shared", true, ""},
    {"exclusive, encrypted", false, "deferred-tags"},
    {"shared, encrypted", true, "deferred-tags"},
};

TEST(CursorDeferredTags, EveryOrderIsWhatAFreshBuildGivesWhateverCameFirst) {
    for (const OpenKind &s : kSetups) {
        for (const Step &step : kSteps) {
            if (step.exclusiveOnly && s.shared) continue;
            SCOPED_TRACE(std::string(s.name) + ": " + step.name);
            TempDir dir;
            const std::string path = makeTable(dir, s, 150);
            Cursor c;
            c.open(path, {.mode = s.shared ? OpenMode::Shared : OpenMode::Exclusive, .password = s.password});
            step.run(c);
            const Orders got = readOrders(c);
            EXPECT_TRUE(deferredTags(c).empty());
            EXPECT_EQ(got, freshOrders(path, s.password));
            EXPECT_TRUE(c.verifyIndexes().empty());
            c.close();
            // Built once, the tags stay built and are kept up from then on.
            c.open(path, {.mode = s.shared ? OpenMode::Shared : OpenMode::Exclusive, .password = s.password});
            EXPECT_TRUE(deferredTags(c).empty());
            appendSome(c, 31);
            editSome(c);
            EXPECT_EQ(readOrders(c), freshOrders(path, s.password));
            EXPECT_TRUE(c.check().empty());
        }
    }
}

// The tag a table is opened in is built by the open.
TEST(CursorDeferredTags, TheActiveOrderIsBuiltWhenTheTableOpens) {
    TempDir dir;
    const std::string path = dir.file("2011.DBF");
    std::vector<TagDef> tags = laterTags();
    for (TagDef &t : tags) t.active = t.name == "SCHNAMEPUP";
    Cursor::create(path, test::yearTableFields(), tags);
    {
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive});
        test::appendDrawnPupils(c, 80, {.seed = 3});
    }
    Cursor c;
    c.open(path);
    EXPECT_EQ(c.order(), "SCHNAMEPUP");
    EXPECT_EQ(test::walk(c), freshOrders(path, "")["SCHNAMEPUP"]);
    const std::vector<std::string> left = deferredTags(c);
    EXPECT_EQ(left.size(), yearTags().size() - 2);
    EXPECT_EQ(std::count(left.begin(), left.end(), "SCHNAMEPUP"), 0);
}

// Two users of one table: what one changes before the other builds a tag is in it, and what
// either changes afterwards is kept up in it.
TEST(CursorDeferredTags, TwoOpensSeeOneBuildThatHoldsBothOnesChanges) {
    for (const std::string password : {"", "deferred-tags"}) {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        TempDir dir;
        const std::string path = makeTable(dir, {"shared", true, password}, 120);
        Cursor a, b;
        a.open(path, {.password = password});
        b.open(path, {.password = password});
        editSome(b);
        appendSome(b, 41);
        a.setOrder("CLASS");
        EXPECT_EQ(test::walk(a).size(), 150u - 2u);
        appendSome(b, 42);
        b.setOrder("SCHNAMEPUP");
        appendSome(a, 43);
        a.setShowDeleted(true);
        b.setShowDeleted(true);
        const Orders fresh = freshOrders(path, password);
        EXPECT_EQ(allOrders(a), fresh);
        EXPECT_EQ(allOrders(b), fresh);
        EXPECT_TRUE(a.verifyIndexes().empty());
        EXPECT_TRUE(b.verifyIndexes().empty());
    }
}

// A read-only open cannot build a tag: reading it says so rather than showing no records.
TEST(CursorDeferredTags, AReadOnlyOpenSaysItCannotReadATagNotBuiltYet) {
    TempDir dir;
    const std::string path = makeTable(dir, {"exclusive", false, ""}, 40);
    Cursor c;
    c.open(path, {.readOnly = true});
    EXPECT_EQ(test::messageOf([&] { c.setOrder("CLASS"); }),
              "Tag CLASS of table " + path + " has not been built yet, and the table is open read-only");
    EXPECT_EQ(c.order(), "");
    EXPECT_EQ(test::walk(c).size(), 40u);
    c.setOrder("PUPIL_ID");
    EXPECT_EQ(test::walk(c), freshOrders(path, "")["PUPIL_ID"]);
}

// A child builds a tag with its index writes held back (a bulk write), so the tree's pages are on
// the disk and the directory is not when it is killed; another child is killed at many moments
// of a shared build. The table's index is sound afterwards and every order right.
TEST(CursorDeferredTags, AKillPartWayThroughABuildLeavesTheIndexSound) {
    const struct {
        const char *name;
        bool bulk;
        int afterMs;  // shared builds: when the kill lands
    } cases[] = {{"tree written, directory held", true, 0}, {"shared, at once", false, 0},
                 {"shared, 5 ms in", false, 5},             {"shared, 20 ms in", false, 20},
                 {"shared, 60 ms in", false, 60}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::string path = makeTable(dir, {"exclusive", false, ""}, 3000);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                Cursor c;
                char s = 'r';
                if (k.bulk) {
                    c.open(path, {.mode = OpenMode::Exclusive});
                    c.beginBulk();
                    c.setOrder("SCHNAMEPUP");
                    if (::write(ready[1], &s, 1) != 1) ::_exit(2);
                    for (;;) ::pause();
                }
                c.open(path);
                if (::write(ready[1], &s, 1) != 1) ::_exit(2);
                c.setOrder("SCHNAMEPUP");
                c.setOrder("CLASS");
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        char s = 0;
        ASSERT_EQ(::read(ready[0], &s, 1), 1);
        if (k.afterMs) ::usleep(useconds_t(k.afterMs) * 1000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive});
        if (k.bulk) {
            const std::vector<std::string> left = deferredTags(c);
            EXPECT_EQ(std::count(left.begin(), left.end(), "SCHNAMEPUP"), 1);
        }
        const std::vector<std::string> faults = c.check();
        EXPECT_TRUE(faults.empty()) << (faults.empty() ? std::string() : faults.front());
        EXPECT_EQ(readOrders(c), freshOrders(path, ""));
    }
}

}  // namespace
}  // namespace tarlo::dbf
