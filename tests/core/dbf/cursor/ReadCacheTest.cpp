// The read cache of exclusive opens of encrypted tables: whatever the order of the reads (once
// through in record order, a record of each block, at random and back again, so that the cache
// grows while it holds blocks), every record it gives is the record as the file now holds it,
// after writes and appends made between the reads; and an open sees what other processes wrote
// while the table was closed, and they see what it wrote.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/dbf/cursor/ReadCache.h"
#include "core/dbf/store/Table.h"
#include "tests/core/dbf/cursor/CursorSupport.h"
#include "tests/core/dbf/support/InChild.h"

namespace tarlo::dbf::read_cache_blocks {
namespace {

using test::field;
using test::inChild;
using test::TempDir;

const char *const kPassword = "k#r#vbo";

std::vector<store::FieldDef> narrowFields() {
    return {field("PUPIL_ID", FieldType::Float, 10, 0), field("SURNAME", FieldType::Character, 35)};
}

// An encrypted table of `count` records: PUPIL_ID n and a surname of n for record n.
std::string makeTable(const TempDir &dir, const std::vector<store::FieldDef> &fields, std::uint32_t count,
                      const std::vector<TagDef> &tags = {}) {
    const std::string path = dir.file("T.DBF");
    Cursor::create(path, fields, tags, kPassword);
    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive, .password = kPassword});
    BulkWrite bulk(c);
    for (std::uint32_t n = 1; n <= count; ++n) {
        c.append();
        c.setField("PUPIL_ID", Value::number(n));
        c.setField("SURNAME", Value::text("Pupil" + std::to_string(n)));
        c.post();
    }
    bulk.commit();
    return path;
}

using Order = std::function<std::vector<std::uint32_t>(std::uint32_t count, std::uint32_t perBlock, std::mt19937 &)>;

struct Walk {
    const char *name;
    Order order;
};

const Walk kWalks[] = {
    {"record order",
     [](std::uint32_t count, std::uint32_t, std::mt19937 &) {
         std::vector<std::uint32_t> v(count);
         std::iota(v.begin(), v.end(), 1u);
         return v;
     }},
    {"backwards",
     [](std::uint32_t count, std::uint32_t, std::mt19937 &) {
         std::vector<std::uint32_t> v(count);
         std::iota(v.rbegin(), v.rend(), 1u);
         return v;
     }},
    {"a record of each block, the blocks shuffled",
     [](std::uint32_t count, std::uint32_t perBlock, std::mt19937 &rng) {
         std::vector<std::uint32_t> v;
         for (std::uint32_t n = 1 + rng() % perBlock; n <= count; n += perBlock) v.push_back(n);
         std::shuffle(v.begin(), v.end(), rng);
         return v;
     }},
    {"every record at random, three times",
     [](std::uint32_t count, std::uint32_t, std::mt19937 &rng) {
         std::vector<std::uint32_t> v;
         for (int pass = 0; pass < 3; ++pass)
             for (std::uint32_t i = 0; i < count; ++i) v.push_back(1 + rng() % count);
         return v;
     }},
    {"a seek per record in another order: each block's records far apart",
     [](std::uint32_t count, std::uint32_t perBlock, std::mt19937 &) {
         std::vector<std::uint32_t> v;
         for (std::uint32_t r = 0; r < perBlock; ++r)
             for (std::uint32_t n = 1 + r; n <= count; n += perBlock) v.push_back(n);
         return v;
     }},
};

struct Layout {
    const char *name;
    std::vector<store::FieldDef> fields;
    std::uint32_t count;
};

TEST(ReadCacheBlocks, EachRecordIsTheFilesAsItNowIsInAnyOrderOfReads) {
    const std::vector<Layout> layouts = {
        {"narrow records, many to a block", narrowFields(), 9000},
        {"year records, four to a block", test::yearTableFields(), 14000},
        {"a table of one short block", narrowFields(), 5},
    };
    for (const Layout &layout : layouts) {
        TempDir dir;
        const std::string path = makeTable(dir, layout.fields, layout.count);
        for (const Walk &walk : kWalks) {
            SCOPED_TRACE(std::string(layout.name) + ", " + walk.name);
            store::Table table = store::Table::open(path, {.mode = OpenMode::Exclusive, .password = kPassword});
            const auto length = static_cast<std::uint32_t>(table.header().recordLength);
            const std::uint32_t perBlock = std::max<std::uint32_t>(1, 2048 / length);
            const int surname = table.schema()->requireIndex("SURNAME");
            const int id = table.schema()->requireIndex("PUPIL_ID");
            ReadCache cache(length);
            std::mt19937 rng(layout.count);
            std::vector<std::uint8_t> got(length);
            store::Record expected = table.newRecord();
            std::uint32_t step = 0;
            for (std::uint32_t recno : walk.order(table.recordCount(), perBlock, rng)) {
                ++step;
                // Between the reads: a record changed (held or not) and, now and then, one
                // added at the end, in the last block's slot.
                if (step % 7 == 0) {
                    store::Record changed = table.read(1 + rng() % table.recordCount());
                    changed.setValue(surname, Value::text("Changed" + std::to_string(step)));
                    changed.setDeleted(step % 2 == 0);
                    table.write(changed);
                    cache.wrote(changed.recno(), changed.data());
                }
                if (step % 101 == 0) {
                    store::Record added = table.newRecord();
                    added.setValue(id, Value::number(100000 + step));
                    added.setValue(surname, Value::text("Added" + std::to_string(step)));
                    table.append(added, false);
                    recno = table.recordCount();
                }
                cache.read(table, recno, got.data());
                table.read(recno, expected);
                ASSERT_EQ(0, std::memcmp(got.data(), expected.data(), length)) << "record " << recno << ", read " << step;
            }
            // Once more in record order, after whatever the cache holds by now.
            for (std::uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
                cache.read(table, recno, got.data());
                table.read(recno, expected);
                ASSERT_EQ(0, std::memcmp(got.data(), expected.data(), length)) << "record " << recno << " at the end";
            }
            // Blocks held are let go when records change other than through the cache.
            for (std::uint32_t recno = 1; recno <= table.recordCount(); recno += 1 + rng() % 5) {
                store::Record changed = table.read(recno);
                changed.setValue(surname, Value::text("Unseen" + std::to_string(recno)));
                table.write(changed);
            }
            cache.forgetBlocks();
            for (std::uint32_t recno = table.recordCount(); recno >= 1; --recno) {
                cache.read(table, recno, got.data());
                table.read(recno, expected);
                ASSERT_EQ(0, std::memcmp(got.data(), expected.data(), length)) << "record " << recno << " after forgetting";
            }
        }
    }
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST(ReadCacheBlocks, AnExclusiveOpenSeesWhatOtherProcessesWroteWhileItWasClosed) {
    TempDir dir;
    constexpr std::uint32_t kCount = 6000;
    const std::string path = makeTable(dir, test::yearTableFields(), kCount, {{"PUPIL_ID", "STR(PUPIL_ID,8,0)"}});
    std::vector<std::string> surnames(kCount + 1);
    for (std::uint32_t n = 1; n <= kCount; ++n) surnames[n] = "Pupil" + std::to_string(n);
    std::mt19937 rng(3);
    Cursor c;  // one cursor, opened again and again
    auto readAll = [&](const char *when) {
        c.open(path, {.mode = OpenMode::Exclusive, .password = kPassword});
        c.setOrder("PUPIL_ID");
        // Seeks at random, returning to blocks (the cache grows), then every record by its key.
        for (int i = 0; i < 3 * static_cast<int>(kCount); ++i) {
            const std::uint32_t n = 1 + rng() % kCount;
            ASSERT_TRUE(c.seek(test::pupilKey(n))) << when << " " << n;
            ASSERT_EQ(trimmed(c.field("SURNAME").asText()), surnames[n]) << when << " record " << n;
        }
        for (std::uint32_t n = 1; n <= kCount; ++n) {
            ASSERT_TRUE(c.seek(test::pupilKey(n))) << when << " " << n;
            ASSERT_EQ(trimmed(c.field("SURNAME").asText()), surnames[n]) << when << " record " << n;
        }
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        readAll("before its own writes");
        if (HasFatalFailure()) return;
        // Its own posts, read back through the cache and then by another process.
        for (int i = 0; i < 200; ++i) {
            const std::uint32_t n = 1 + rng() % kCount;
            ASSERT_TRUE(c.seek(test::pupilKey(n)));
            c.edit();
            surnames[n] = "Own" + std::to_string(round) + "_" + std::to_string(i);
            c.setField("SURNAME", Value::text(surnames[n]));
            c.post();
        }
        for (std::uint32_t n = 1; n <= kCount; ++n) {
            ASSERT_TRUE(c.seek(test::pupilKey(n)));
            ASSERT_EQ(trimmed(c.field("SURNAME").asText()), surnames[n]) << "own write, record " << n;
        }
        c.close();
        // Another process reads every record on a shared open, then changes some of them.
        std::vector<std::uint32_t> changed;
        for (int i = 0; i < 300; ++i) changed.push_back(1 + rng() % kCount);
        ASSERT_TRUE(inChild([&] {
            Cursor other;
            other.open(path, {.password = kPassword});
            for (std::uint32_t n = 1; n <= kCount; ++n) {
                other.goTo(n);
                if (trimmed(other.field("SURNAME").asText()) != surnames[n]) return false;
            }
            for (std::uint32_t n : changed) {
                other.goTo(n);
                other.edit();
                other.setField("SURNAME", Value::text("Other" + std::to_string(n)));
                other.post();
            }
            return true;
        })) << "the other process found a record other than the open wrote, or could not write";
        for (std::uint32_t n : changed) surnames[n] = "Other" + std::to_string(n);
    }
    readAll("after the other process's writes");
}

}  // namespace
}  // namespace tarlo::dbf::read_cache_blocks
