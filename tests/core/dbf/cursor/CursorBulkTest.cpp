// When posts reach the files: at once for every post, together at the end of a bulk scope, or
// (a table opened to be flushed at close) when the table closes; and appends made one update of
// the index files: all of their records or none.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/dbf/index/NsxFile.h"
#include "core/dbf/os/File.h"
#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::field;
using test::TempDir;

// Each test starts with an empty table of one numeric field and one tag, open exclusively in c.
// The helpers below look at the files from outside that cursor, so a test can set what the cursor
// sees against what has really been written.
class Bulk : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("Rows.dbf");
        // STR pads to eight characters, so the text order of the keys is the number order: 9 sorts
        // before 10. A seek must build its key at the same width, which is why the tests use
        // formatNumber(n, 8, 0).
        Cursor::create(path, {field("SEQ", FieldType::Numeric, 8, 0)}, {{"SEQ", "STR(SEQ,8,0)"}});
        c.open(path, {.mode = OpenMode::Exclusive});
        // Kept in the fixture because recordsInFile() is also called after c has been closed.
        headerLength = c.header().headerLength;
        recordLength = c.header().recordLength;
    }
    // SEQ starts at 1 on every call, so a second call makes duplicate keys. The key counts in
    // these tests are therefore counts of entries, not of distinct values.
    void add(int n) {
        for (int i = 1; i <= n; ++i) {
            c.append();
            c.setField("SEQ", Value::number(i));
            c.post();
        }
    }
    // What another reader finds in the files now.
    std::uint32_t recordsInFile() const {
        // The file is the header, the records and one end byte. With records of 9 bytes (8 for SEQ
        // and 1 for the deletion mark), three posts add 27 bytes, and 27 / 9 gives 3.
        return static_cast<std::uint32_t>((std::filesystem::file_size(path) - headerLength - 1) / recordLength);
    }
    std::uint32_t keysInFile() const {
        // Opens the index file anew, so the count comes from the file and not from what c holds in
        // memory.
        return index::NsxFile::open(dir.file("Rows.nsx"), {.readOnly = true})->count("SEQ");
    }
    // Declared before c, so c is destroyed first and has let go of its files when the folder's
    // turn comes.
    TempDir dir;
    std::string path;
    std::uint32_t headerLength = 0, recordLength = 0;
    Cursor c;
};

TEST_F(Bulk, EveryPostOfAnExclusiveOpenIsInTheFilesWhenItReturns) {
    add(3);
    EXPECT_EQ(recordsInFile(), 3u);
    EXPECT_EQ(keysInFile(), 3u);
}

TEST_F(Bulk, AScopeWritesItsPostsWhenItCommits) {
    {
        BulkWrite bulk(c);
        add(500);
        EXPECT_EQ(c.recordCount(), 500u) << "the cursor sees its own posts";
        c.setOrder("SEQ");
        // Found although the index file still has no keys: the cursor must search its own held
        // posts.
        EXPECT_TRUE(c.seek(store::formatNumber(250, 8, 0)));
        EXPECT_EQ(recordsInFile(), 0u);
        EXPECT_EQ(keysInFile(), 0u);
        bulk.commit();
        // Still inside the braces, so it is commit() that wrote the posts and not the end of the
        // scope.
        EXPECT_EQ(recordsInFile(), 500u);
        EXPECT_EQ(keysInFile(), 500u);
    }
    add(1);
    EXPECT_EQ(recordsInFile(), 501u) << "after the scope, posts are written at once again";
    c.close();
    c.open(path);
    EXPECT_EQ(c.check(), std::vector<std::string>{});
}

TEST_F(Bulk, AnOpenFlushedAtCloseGathersItsPostsOnlyWhenExclusive) {
    struct Case {
        OpenMode mode;
        std::uint32_t inFilesBeforeClose;
    } cases[] = {{OpenMode::Exclusive, 0}, {OpenMode::Shared, 300}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.mode == OpenMode::Exclusive ? "exclusive" : "shared");
        c.close();
        // The table is emptied in an exclusive open of its own, so that both cases start from no
        // records whatever mode they test.
        c.open(path, {.mode = OpenMode::Exclusive});
        c.zap();
        c.close();
        c.open(path, {.mode = k.mode, .commit = CommitLevel::AtClose});
        add(200);
        {
            // The scope ends without commit(), yet its posts are kept: 200 + 100 make the 300
            // found after the close. An AppendBatch left the same way loses its records.
            BulkWrite inner(c);  // a scope's end does not write them either
            add(100);
        }
        c.setOrder("SEQ");
        // SEQ 150 comes only from the first add(200), as the second call stops at 100.
        EXPECT_TRUE(c.seek(store::formatNumber(150, 8, 0))) << "the cursor sees its own posts";
        EXPECT_EQ(recordsInFile(), k.inFilesBeforeClose);
        EXPECT_EQ(keysInFile(), k.inFilesBeforeClose);
        c.close();
        EXPECT_EQ(recordsInFile(), 300u);
        EXPECT_EQ(keysInFile(), 300u);
        c.open(path);
        EXPECT_EQ(c.check(), std::vector<std::string>{});
    }
}


// Appends made one update, as an audit trail adds the rows of one change to a shared table.
class Appends : public Bulk {
protected:
    void reopen(OpenMode mode) {
        c.close();
        c.open(path, {.mode = mode});
    }
    void addFrom(int from, int n) {
        for (int i = from; i < from + n; ++i) {
            c.append();
            c.setField("SEQ", Value::number(i));
            c.post();
        }
    }
    // Whether another user's reads of the index must wait now.
    bool indexLockedForOthers() const {
        // A separate open of the index file, so that locks held by c count as another's even
        // within one process.
        const os::File probe = os::File::open(dir.file("Rows.nsx"), os::Access::ReadOnly);
        // The range of 2^40 bytes reaches far past the end of the file, and asking for a shared
        // lock means that only a lock which shuts out readers is reported.
        return os::isLockedByOther(probe, 0, std::uint64_t{1} << 40, os::LockKind::Shared);
    }
    // The SEQ values a fresh reader sees in SEQ order, and what check() says.
    std::vector<int> seenInOrder() {
        // Opens the table shared, so c must be closed or shared itself when this is called.
        Cursor r;
        r.open(path, {.mode = OpenMode::Shared});
        r.setOrder("SEQ");
        std::vector<int> out;
        for (bool on = r.first(); on && !r.eof(); on = r.next()) out.push_back(static_cast<int>(r.field("SEQ").asNumber()));
        EXPECT_EQ(r.check(), std::vector<std::string>{});
        return out;
    }
};

TEST_F(Appends, TheirKeysGoInTogetherWhenTheUpdateCommits) {
    for (const OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        SCOPED_TRACE(mode == OpenMode::Shared ? "shared" : "exclusive");
        // c is exclusive here: from SetUp on the first pass, and from the last line of the loop on
        // the next.
        c.zap();
        reopen(mode);
        addFrom(1, 2);
        if (mode == OpenMode::Shared) EXPECT_FALSE(indexLockedForOthers()) << "a single post keeps no lock";
        {
            AppendBatch batch(c);
            EXPECT_TRUE(c.inAppends());
            addFrom(11, 3);
            if (mode == OpenMode::Shared) EXPECT_TRUE(indexLockedForOthers()) << "others wait for the whole update";
            c.setOrder("SEQ");
            EXPECT_TRUE(c.seek(store::formatNumber(12, 8, 0))) << "the cursor finds its own appends";
            batch.commit();
        }
        EXPECT_FALSE(c.inAppends());
        if (mode == OpenMode::Shared) EXPECT_FALSE(indexLockedForOthers());
        addFrom(21, 1);  // single posts again
        // 2 single posts, 3 in the update and 1 after it.
        EXPECT_EQ(keysInFile(), 6u);
        c.close();
        EXPECT_EQ(seenInOrder(), (std::vector<int>{1, 2, 11, 12, 13, 21}));
        c.open(path, {.mode = OpenMode::Exclusive});
    }
}

TEST_F(Appends, AnUpdateEndedWithoutItsCommitLeavesNoneOfItsRecords) {
    enum class End { LeftUncommitted, APostRefused, CursorClosed };
    for (const End end : {End::LeftUncommitted, End::APostRefused, End::CursorClosed}) {
        SCOPED_TRACE(static_cast<int>(end));
        c.zap();
        reopen(OpenMode::Shared);
        addFrom(1, 2);
        // The handler refers to the loop's own variable, so it is taken off again below before the
        // pass ends.
        c.events().beforePost = [&](Cursor &x) {
            if (end == End::APostRefused && x.field("SEQ").asNumber() == 13)
                throw DbfError(ErrorCode::InvalidValue, "refused");
        };
        // On a refusal the batch is destroyed before the catch block runs, so its records are
        // already undone there. In the closed case it is destroyed after its cursor was closed.
        try {
            AppendBatch batch(c);
            addFrom(11, 3);
            if (end == End::CursorClosed) c.close();
        } catch (const DbfError &) {
            EXPECT_EQ(end, End::APostRefused);
        }
        c.events().beforePost = Event::Handler();
        if (!c.isOpen()) c.open(path, {.mode = OpenMode::Shared});
        // A refused post leaves the new record in the buffer; it has to be dropped before the
        // cursor can be used for the checks.
        if (c.state() == CursorState::Insert) c.cancel();
        EXPECT_FALSE(c.inAppends());
        EXPECT_FALSE(indexLockedForOthers());
        EXPECT_EQ(seenInOrder(), (std::vector<int>{1, 2}));
        addFrom(31, 1);  // the table takes appends as before
        EXPECT_EQ(seenInOrder(), (std::vector<int>{1, 2, 31}));
        c.setShowDeleted(true);
        // Record order with deleted records shown reaches every row in the file, whatever the
        // index holds.
        c.setOrder("");
        int deleted = 0;
        for (bool on = c.first(); on && !c.eof(); on = c.next()) deleted += c.isDeleted() ? 1 : 0;
        // The refusal comes at 13, when only 11 and 12 had been posted, so two rows are left; the
        // other endings had posted all three.
        EXPECT_EQ(deleted, end == End::APostRefused ? 2 : 3) << "the update's records are in the file, deleted";
        c.setShowDeleted(false);
        reopen(OpenMode::Exclusive);
    }
}

TEST_F(Appends, InsideAnUpdateOnlyAppendsArePosted) {
    reopen(OpenMode::Shared);
    addFrom(1, 1);
    AppendBatch batch(c);
    for (const auto &[what, step] : std::vector<std::pair<const char *, std::function<void()>>>{
             {"edit", [&] { c.edit(); }},
             {"delete", [&] { c.deleteRecord(); }},
             {"another update", [&] { c.beginAppends(); }}}) {
        SCOPED_TRACE(what);
        try {
            step();
            ADD_FAILURE() << "not refused";
        } catch (const DbfError &e) {
            // The refusal must leave the update itself open, as the append and the commit after
            // the loop show.
            EXPECT_EQ(e.code(), ErrorCode::State);
        }
    }
    addFrom(2, 1);
    batch.commit();
    c.edit();  // allowed again
    c.cancel();
    EXPECT_EQ(seenInOrder(), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace tarlo::dbf
