// When posts reach the files: at once for every post, together at the end of a bulk scope, or
// (a table opened to be flushed at close) when the table closes.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/dbf/index/NsxFile.h"
#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::field;
using test::TempDir;

class Bulk : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("Rows.dbf");
        Cursor::create(path, {field("SEQ", FieldType::Numeric, 8, 0)}, {{"SEQ", "STR(SEQ,8,0)"}});
        c.open(path, {.mode = OpenMode::Exclusive});
        headerLength = c.header().headerLength;
        recordLength = c.header().recordLength;
    }
    void add(int n) {
        for (int i = 1; i <= n; ++i) {
            c.append();
            c.setField("SEQ", Value::number(i));
            c.post();
        }
    }
    // What another reader finds in the files now.
    std::uint32_t recordsInFile() const {
        return static_cast<std::uint32_t>((std::filesystem::file_size(path) - headerLength - 1) / recordLength);
    }
    std::uint32_t keysInFile() const {
        return index::NsxFile::open(dir.file("Rows.nsx"), {.readOnly = true})->count("SEQ");
    }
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
        EXPECT_TRUE(c.seek(store::formatNumber(250, 8, 0)));
        EXPECT_EQ(recordsInFile(), 0u);
        EXPECT_EQ(keysInFile(), 0u);
        bulk.commit();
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
        c.open(path, {.mode = OpenMode::Exclusive});
        c.zap();
        c.close();
        c.open(path, {.mode = k.mode, .commit = CommitLevel::AtClose});
        add(200);
        {
            BulkWrite inner(c);  // a scope's end does not write them either
            add(100);
        }
        c.setOrder("SEQ");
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

}  // namespace
}  // namespace tarlo::dbf
