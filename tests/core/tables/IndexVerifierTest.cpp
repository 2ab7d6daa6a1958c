// The integrity check's comparison of many tables' indexes on helper threads: what it tells of
// each table, the records it lends, and that it writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/dbf/cursor/RecordLending.h"
#include "core/dbf/index/NsxFile.h"
#include "core/dbf/os/File.h"
#include "core/tables/IndexVerifier.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/core/tables/DataTree.h"

namespace tarlo::core {
namespace {

using test::DataTree;

std::string structuralIndexOf(const std::string &table) {
    return *dbf::os::resolveExisting(table.substr(0, table.size() - 4) + ".nsx");
}

// `count` records with identifiers from `first`, names with and without letters a key folds.
void fillWithPupils(const DataTree &tree, const std::string &path, int first, int count) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = tree.password();
    c.open(path, o);
    for (int id = first; id < first + count; ++id) {
        c.append();
        c.setField("PUPIL_ID", dbf::Value::number(id));
        if (c.schema().indexOf("SURNAME") >= 0) c.setField("SURNAME", dbf::Value::text(id % 3 ? "Smith" : "Łucja"));
        c.post();
    }
    c.close();
}

// What the passes lent each table: its records, and whether a pass reached the end.
class CountingBorrower final : public dbf::RecordBorrower {
public:
    struct Sink final : dbf::RecordSink {
        void take(const dbf::store::Record &) override { ++taken; }
        void whole() override { ++wholes; }
        int asked = 0, taken = 0, wholes = 0;
    };
    // One sink a table, made before the passes start: the passes on helper threads only look
    // their own up.
    explicit CountingBorrower(const std::vector<std::string> &tables) {
        for (const std::string &t : tables) sinks[t];
    }
    dbf::RecordSink *sinkFor(const std::string &tablePath) override {
        const auto it = sinks.find(tablePath);
        if (it == sinks.end()) return nullptr;
        ++it->second.asked;
        return &it->second;
    }
    std::map<std::string, Sink> sinks;
};

TEST(IndexVerifier, TellsEachTableSoundOrNotWithAnyNumberOfHelpers) {
    DataTree tree;
    struct Table {
        const char *name;
        std::string path;
        int records;
        bool sound;
        bool lent;  // a pass reads its records whole
    };
    std::vector<Table> tables = {
        {"sound register", tree.make("taPupils"), 40, true, true},
        {"a tag emptied", tree.make("taMinus0", 2025), 30, false, true},
        {"index unreadable", tree.make("taMinus0", 2024), 20, false, false},
        {"index missing", tree.make("taMinus0", 2023), 20, false, false},
        {"table in use", tree.make("taHistoryMinus0", 2025), 0, false, false},
        {"sound year", tree.make("taMinus0", 2022), 35, true, true},
        {"sound empty table", tree.make("taGcse"), 0, true, true},
        {"table missing", tree.root() + "/Data/PPD/Nowhere.dbf", 0, false, false},
        {"sound year with many records", tree.make("taMinus0", 2021), 600, true, true},
    };
    int first = 1;
    for (const Table &t : tables) {
        if (t.records > 0) fillWithPupils(tree, t.path, first, t.records);
        first += t.records;
    }
    {
        auto nsx = dbf::index::NsxFile::open(structuralIndexOf(tables[1].path), {.password = tree.password(), .exclusive = true});
        nsx->clearTag(nsx->tags().front().name);
        nsx->close();
    }
    std::ofstream(structuralIndexOf(tables[2].path), std::ios::binary | std::ios::trunc) << std::string(600, 'Z');
    std::filesystem::remove(structuralIndexOf(tables[3].path));
    dbf::Cursor other;
    dbf::CursorOptions shared;
    shared.password = tree.password();
    other.open(tables[4].path, shared);

    std::vector<std::string> paths;
    std::map<std::string, std::vector<unsigned char>> indexBytes;
    for (const Table &t : tables) {
        paths.push_back(t.path);
        if (const auto nsx = dbf::os::resolveExisting(t.path.substr(0, t.path.size() - 4) + ".nsx"))
            indexBytes[*nsx] = dbf::test::readBytes(*nsx);
    }

    for (const unsigned helpers : {0u, 1u, 2u, 8u}) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::to_string(helpers) + " helpers" + (reversed ? ", asked last first" : ""));
            CountingBorrower borrower(paths);
            {
                const dbf::LendRecords lend(borrower);
                IndexVerifier verifier(paths, tree.password(), helpers);
                for (std::size_t k = 0; k < tables.size(); ++k) {
                    const std::size_t i = reversed ? tables.size() - 1 - k : k;
                    EXPECT_EQ(verifier.sound(i), tables[i].sound) << tables[i].name;
                }
            }
            for (const Table &t : tables) {
                const CountingBorrower::Sink &sink = borrower.sinks[t.path];
                EXPECT_EQ(sink.wholes, t.lent ? 1 : 0) << t.name;
                EXPECT_EQ(sink.taken, t.lent ? t.records : 0) << t.name;
                EXPECT_LE(sink.asked, 1) << t.name;
            }
            // Nothing is made, mended or written, whatever was found.
            for (const auto &[nsx, bytes] : indexBytes) EXPECT_EQ(dbf::test::readBytes(nsx), bytes) << nsx;
            EXPECT_FALSE(dbf::os::resolveExisting(tables[3].path.substr(0, tables[3].path.size() - 4) + ".nsx"));
        }
    }
}

// A verifier given up on part-way (the caller stopped at a table it could not have) lets its
// helpers finish the tables under way and start no other.
TEST(IndexVerifier, GivenUpPartWayItStopsItsHelpers) {
    DataTree tree;
    std::vector<std::string> paths;
    for (int year = 2000; year < 2024; ++year) {
        paths.push_back(tree.make("taMinus0", year));
        fillWithPupils(tree, paths.back(), 1, 50);
    }
    for (int run = 0; run < 20; ++run) {
        IndexVerifier verifier(paths, tree.password(), 3);
        EXPECT_TRUE(verifier.sound(0));
    }
    // Each table can be had exclusively again: no helper still holds one.
    for (const std::string &p : paths) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = tree.password();
        o.mode = dbf::OpenMode::Exclusive;
        EXPECT_NO_THROW(c.open(p, o)) << p;
    }
}

}  // namespace
}  // namespace tarlo::core
