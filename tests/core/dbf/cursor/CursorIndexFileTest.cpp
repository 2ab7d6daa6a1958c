// Index files as whole files: the structural index made when missing, custom and extra index
// files, pack, zap and reindex, damage, and encryption.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "core/dbf/Text.h"
#include "tests/core/dbf/cursor/CursorSupport.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"

namespace tarlo::dbf {
namespace {

using test::codeOf;
using test::field;
using test::messageOf;
using test::TempDir;
using Recnos = std::vector<std::uint32_t>;

// Makes tables in temporary directories, works on their index files through a Cursor, and judges
// tags mainly by the record numbers that a walk in their order gives. Expected orders come from
// the rows themselves or from walks taken before a file was damaged, and check() adds the index's
// own verdict. Within a test the order of steps matters: a cursor is closed before its files are
// altered from outside, and pack, zap and reindex follow an exclusive open. Two tests also hand
// the table to a Python reader.
bool exists(const std::string &path) { return std::filesystem::exists(path); }

TEST(StructuralIndex, IsMadeFromTheDefinitionsWhenMissing) {
    TempDir dir;
    const std::string path = test::makeYearTable(dir);
    std::filesystem::remove(dir.file("2011.NSX"));
    Cursor c;
    c.open(path);
    EXPECT_TRUE(c.tags().empty()) << "no definitions given: natural order only";
    c.close();
    std::vector<TagDef> tags = test::yearTags();
    tags[4].active = true;  // PUPIL_ID
    c.open(path, {.tags = tags});
    EXPECT_TRUE(exists(dir.file("2011.NSX")));
    EXPECT_EQ(c.order(), "PUPIL_ID") << "the active tag is the order at open";
    // The ids of records 1 to 6 are 1234, 7, 99, 45678, 12 and 500, so ascending ids 7, 12, 99,
    // 500, 1234, 45678 give this order.
    EXPECT_EQ(test::walk(c), (Recnos{2, 5, 3, 6, 1, 4}));
    EXPECT_TRUE(c.check().empty());
    c.close();
    // No definitions are passed this time, so the eight tags and the active mark must come from
    // the index file made by the previous open.
    c.open(dir.file("2011.dbf"));
    EXPECT_EQ(c.order(), "PUPIL_ID");
    EXPECT_EQ(c.tags().size(), 8u);
}

TEST(CustomIndex, RyoIndexHoldsTheKeysAddedByHand) {
    TempDir dir, work;
    const std::string path = test::makeYearTable(dir);
    Cursor c;
    c.open(path);
    const std::string ryo = work.file("RYOINDEX.NSX");
    // The last flag makes the tag custom: its keys come only from addKey, so the new file starts
    // without entries. The expression serves to set the key width of 100 bytes, which the 101-byte
    // key below exceeds.
    c.createIndexFile(ryo, {{"RYOINDEX", "sxChar(100)", "", false, false, false, true}});
    EXPECT_TRUE(exists(ryo));
    // Girls before boys, then by name: keys made by the report, one per accepted record.
    struct Key {
        std::uint32_t recno;
        std::string key;
    } keys[] = {{4, "1ZZZ"}, {1, "0SMITH"}, {6, "0SMITH A"}, {2, "1ADAMS"}};
    for (const Key &k : keys) {
        // Without a record number addKey files the key under the current record, so the cursor has
        // to stand on it first. The later calls pass the number themselves.
        c.goTo(k.recno);
        EXPECT_TRUE(c.addKey("RYOINDEX", k.key));
    }
    EXPECT_FALSE(c.addKey("RYOINDEX", "1ADAMS", 2)) << "already there";
    EXPECT_EQ(messageOf([&] { c.addKey("RYOINDEX", std::string(101, 'x'), 3); }),
              "A key of 101 bytes does not fit tag RYOINDEX of table " + path + ", whose keys have 100");
    EXPECT_EQ(codeOf([&] { c.addKey("PUPIL_ID", "x", 3); }), ErrorCode::InvalidArgument) << "a maintained tag";

    c.setOrder("RYOINDEX");
    EXPECT_EQ(test::walk(c), (Recnos{1, 6, 2, 4})) << "only the records with a key";
    // Record 3 has no key here, and a maintained tag would take it in on this post. The unchanged
    // walk shows that the custom tag did not.
    c.goTo(3);
    c.edit();
    c.setField("SURNAME", Value::text("Changed"));
    c.post();  // posts leave custom tags alone
    EXPECT_EQ(test::walk(c), (Recnos{1, 6, 2, 4}));
    EXPECT_TRUE(c.removeKey("RYOINDEX", "0SMITH A", 6));
    EXPECT_EQ(test::walk(c), (Recnos{1, 2, 4}));

    // The closed file holds the tag that is the current order, so the cursor has to fall back to
    // natural order, and the next walk meets all six records again.
    c.closeIndexFile(ryo);
    EXPECT_EQ(c.order(), "") << "natural order once the file is closed";
    EXPECT_EQ(codeOf([&] { c.setOrder("RYOINDEX"); }), ErrorCode::InvalidArgument);
    EXPECT_EQ(test::walk(c).size(), 6u);
    std::filesystem::remove(ryo);
    EXPECT_FALSE(exists(ryo));
    EXPECT_TRUE(c.check().empty());
}

TEST(ExtraIndex, IsKeptUpWhileOpenAndOpensBesideTheStructuralOne) {
    TempDir dir;
    const std::string path = test::makeYearTable(dir, "Pupils.dbf");
    Cursor c;
    c.open(path);
    const std::string extra = dir.file("ImpPupils.nsx");
    c.createIndexFile(extra, {{"IMPNAME", "UPPER(SURNAME)", "SELECTED", true}});
    c.setOrder("IMPNAME");
    EXPECT_EQ(test::walk(c), (Recnos{5, 1, 3, 6})) << "for-condition SELECTED";
    // Record 2 was outside the condition. Posting SELECTED as true must add its key, and since
    // \"adams\" sorts before \"Jones\" once upper-cased, it comes first in the next walk.
    c.goTo(2);
    c.edit();
    c.setField("SELECTED", Value::logical(true));
    c.post();
    EXPECT_EQ(test::walk(c), (Recnos{2, 5, 1, 3, 6}));
    EXPECT_EQ(codeOf([&] { c.closeIndexFile(dir.file("Pupils.nsx")); }), ErrorCode::InvalidArgument);
    // The file was created as ImpPupils.nsx and is named here in capitals, so open index files are
    // matched without regard to case. The structural file, tried just before, cannot be closed
    // this way.
    c.closeIndexFile(dir.file("IMPPUPILS.NSX"));
    EXPECT_EQ(c.tags().size(), 8u);
    c.close();

    // Opening the table brings back only the structural index; the extra file has to be opened by
    // name each time. Record 2 is still first in its order, so the change posted earlier was
    // stored in the file.
    c.open(path);
    c.openIndexFile(dir.file("imppupils.nsx"));
    EXPECT_EQ(c.tags().size(), 9u);
    c.setOrder("impname");
    EXPECT_EQ(test::walk(c), (Recnos{2, 5, 1, 3, 6}));
    EXPECT_TRUE(c.check().empty());
    EXPECT_EQ(codeOf([&] { c.openIndexFile(extra); }), ErrorCode::InvalidArgument) << "its tags are open already";
    EXPECT_EQ(codeOf([&] {
                  c.createIndexFile(dir.file("Other.nsx"), {{"CLASS", "CLASS"}});
              }),
              ErrorCode::InvalidArgument);
}

TEST(BulkWork, PackZapAndReindexNeedExclusiveUseAndKeepTagsRight) {
    TempDir dir;
    const std::string path = test::makeYearTable(dir);
    Cursor c;
    c.open(path);
    // The default open is not exclusive, so both calls must be refused. Marking records deleted is
    // allowed in this mode, and it prepares the pack below.
    EXPECT_EQ(codeOf([&] { c.pack(); }), ErrorCode::State);
    EXPECT_EQ(codeOf([&] { c.reindex(); }), ErrorCode::State);
    c.goTo(3);
    c.deleteRecord();
    c.goTo(5);
    c.deleteRecord();
    c.close();

    c.open(path, {.mode = OpenMode::Exclusive});
    c.setOrder("PUPIL_ID");
    std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
    c.pack([&](std::uint32_t done, std::uint32_t total) { progress.emplace_back(done, total); });
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(c.recordCount(), 4u);
    // Pack drops records 3 and 5, ids 99 and 12, and renumbers the rest: old records 1, 2, 4 and 6
    // become 1 to 4. Ids are compared because they do not change with the numbering.
    EXPECT_EQ(test::walkIds(c), (std::vector<double>{7, 500, 1234, 45678}));
    EXPECT_TRUE(c.check().empty());

    progress.clear();
    c.goTo(2);
    c.reindex([&](std::uint32_t done, std::uint32_t total) { progress.emplace_back(done, total); });
    EXPECT_EQ(progress.back(), std::make_pair(4u, 4u));
    EXPECT_EQ(c.recno(), 2u) << "reindex keeps the position";
    EXPECT_EQ(c.order(), "PUPIL_ID");
    EXPECT_TRUE(c.check().empty());

    c.zap();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.recordCount(), 0u);
    for (const index::TagInfo &t : c.tags()) EXPECT_EQ(t.entryCount, 0u) << t.name;
    // Record numbers start again at 1 after a zap, and the emptied tags must take new keys as
    // usual.
    test::addPupil(c, test::pupils()[0]);
    EXPECT_EQ(test::walk(c), (Recnos{1}));
    EXPECT_TRUE(c.check().empty());
}

using test::allOrders;

// A year table big enough for trees of several levels, its ids drawn (repeats among them) and
// written record by record.
std::string makeBigYearTable(const TempDir &dir, int n) {
    return test::makeDrawnYearTable(dir, n, {.seed = 7, .drawnIds = true, .bulk = false});
}

// Rows of the year table with ids 1..n, appended to an open table in one bulk write.
void fillYearTable(Cursor &c, int n, unsigned seed) { test::appendDrawnPupils(c, n, {.seed = seed}); }

// A working table is zapped and filled again on every use: its index must not keep the pages of
// earlier fills, or each refill reads them back from the disk and the file never shrinks.
TEST(BulkWork, ZapMakesTheIndexAnewSoThatRefillsKeepTheSizeOfOneFill) {
    TempDir dir, work;
    const std::string path = dir.file("2011.DBF");
    const std::string nsx = dir.file("2011.NSX");
    Cursor::create(path, test::yearTableFields(), test::yearTags());
    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive});
    const std::string extra = work.file("EXTRA.NSX");
    c.createIndexFile(extra, {{"SURNAME", "UPPER(SURNAME)"}});
    constexpr int kRows = 3000;
    fillYearTable(c, kRows, 1);
    const auto tableBytes = std::filesystem::file_size(path);
    const auto indexBytes = std::filesystem::file_size(nsx);
    c.setOrder("SCHNAMEPUP");
    // Set before the first zap and never again, so every cycle, and the count after the loop,
    // depends on the order and scope lasting through zap and refill.
    c.setScope("9991002", "9991002");
    for (unsigned cycle = 2; cycle <= 6; ++cycle) {
        c.zap();
        EXPECT_TRUE(c.isEmpty());
        EXPECT_EQ(c.order(), "SCHNAMEPUP") << "the order outlives the zap";
        EXPECT_TRUE(c.hasScope()) << "and so does the scope";
        for (const index::TagInfo &t : c.tags()) EXPECT_EQ(t.entryCount, 0u) << t.name;
        // The index sizes have two bounds. Right after a zap less than a tenth of the first fill
        // may remain; after a refill the file may be at most a tenth larger than then, since each
        // cycle draws other rows and its trees need not be equal. The table has fixed-length
        // records, so its size must match exactly.
        EXPECT_LT(std::filesystem::file_size(nsx), indexBytes / 10) << "the zapped index keeps no pages";
        fillYearTable(c, kRows, cycle);
        EXPECT_EQ(std::filesystem::file_size(path), tableBytes) << "cycle " << cycle;
        EXPECT_LE(std::filesystem::file_size(nsx), indexBytes + indexBytes / 10) << "cycle " << cycle;
    }
    std::size_t inScope = 0;
    // The scope is still in force, so this walk must meet only school 9991002. The two bounds
    // after it rule out a scope that hides everything and one that hides nothing.
    for (bool on = c.first(); on && !c.eof(); on = c.next()) {
        EXPECT_EQ(c.field("SCHOOL_NUM").asText(), "9991002");
        ++inScope;
    }
    EXPECT_GT(inScope, 0u);
    EXPECT_LT(inScope, std::size_t{kRows});
    for (const index::TagInfo &t : c.tags()) EXPECT_EQ(t.entryCount, std::uint32_t{kRows}) << t.name;
    EXPECT_TRUE(c.check().empty());
    c.close();

    // Another DBF reader sees the last fill, whole.
    const std::string script = work.file("peer.py");
    // Sums the ids so that a lost or repeated row shows even when the count is right: 1 to 3000
    // add up to 3000 * 3001 / 2 = 4501500. The interpreter used must have the dbf module; its
    // error output is joined to the text compared, so a failure explains itself.
    std::ofstream(script) << "import sys, dbf\n"
                             "t = dbf.Table(sys.argv[1])\n"
                             "t.open()\n"
                             "ids = [int(r.pupil_id) for r in t]\n"
                             "print(len(ids), ids[0], ids[-1], sum(ids))\n"
                             "t.close()\n";
    int status = -1;
    const std::string out =
        tarlo::test::runCommand(std::string(TARLO_SYSTEM_PYTHON) + " " + script + " " + path + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "3000 1 3000 4501500\n");
}

// A build gathers the keys of as many tags as fit its memory budget per pass over the records.
// These eight tags hold about 40 MB of keys over 30,000 records, more than the budget, so they are
// built in more than one pass; every tag must still visit exactly the records its definition
// gives, in the order worked out here, and read back the same from the closed file.
TEST(BulkWork, WideTagsOverTheKeyBudgetAreBuiltWhole) {
    TempDir dir;
    const std::string path = dir.file("WIDE.DBF");
    constexpr std::uint32_t kRecords = 30000;
    constexpr std::size_t kWidth = 250;
    struct Row {
        double id;
        std::string grp, name, note;
    };
    std::vector<Row> rows;
    std::mt19937 rng(70);
    // Draws 0 to 51 as letters and 52 as a blank: 0 gives 'a', 27 gives 'B'. Blanks can fall at
    // the end too, where they cannot be told from the padding of a key.
    auto letters = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned r = rng() % 53;
            s += r == 52 ? ' ' : static_cast<char>(r < 26 ? 'a' + r : 'A' + r - 26);
        }
        return s;
    };
    // Names that differ only after a blank, or only in what follows the shorter one (a tab sorts
    // before the blanks that pad "AB", the other endings after them), or in the blanks before them.
    const std::vector<std::string> edges = {"AB",   "AB!",         "AB A", "AB  A", "Ab",      "",
                                            "AB\t", "AB\xC3\xA9", " AB",  "  AB",  "  A B  ", " !"};
    for (std::uint32_t n = 1; n <= kRecords; ++n) {
        Row r;
        // Scatters the ids without repeating one, because 100003 is prime and n stays below it:
        // record 1 gets 7919, record 13 gets 102947 - 100003 = 2944. The largest product, about
        // 238 million, still fits 32 bits.
        r.id = double((n * 7919u) % 100003u);
        r.grp = std::string(1, static_cast<char>('A' + n % 9));
        if (n % 11 == 0) r.grp.clear();
        // Records 1 to 12 take the edge names in turn. Later multiples of 7 copy the name 99
        // records back, as rows counts from 0: record 105 takes rows[5], the empty name of record
        // 6.
        if (n <= edges.size())
            r.name = edges[n - 1];
        else if (n > 100 && n % 7 == 0)
            r.name = rows[n - 100].name;  // the same name again: ties go by record number
        else
            r.name = letters(150 + rng() % 100);
        r.note = n % 5 == 0 ? std::string() : letters(rng() % kWidth);
        rows.push_back(std::move(r));
    }
    {
        // The table is written through the store layer with no tags, so no index exists when the
        // cursor first opens it. The block closes it before that exclusive open.
        store::OpenOptions so;
        so.mode = OpenMode::Exclusive;
        store::Table t = store::Table::create(path,
                                              {{"ID", FieldType::Numeric, 8, 0},
                                               {"GRP", FieldType::Character, 2, 0},
                                               {"NAME", FieldType::Character, int(kWidth), 0},
                                               {"NOTE", FieldType::Character, int(kWidth), 0}},
                                              so);
        t.beginBulk();
        for (const Row &r : rows) {
            store::Record rec = t.newRecord();
            rec.setValue("ID", Value::number(r.id));
            rec.setValue("GRP", Value::text(r.grp));
            rec.setValue("NAME", Value::text(r.name));
            rec.setValue("NOTE", Value::text(r.note));
            t.append(rec);
        }
        t.commitBulk();
        t.close();
    }
    // After the name, expression and condition come the flags in order: case-insensitive, unique,
    // descending. Each is set in one tag, so a flag lost in the build shows in that tag's walk.
    const std::vector<TagDef> tags = {
        {"NAME", "NAME"},
        {"GRPNAME", "GRP+NAME"},
        {"NOTENAME", "NOTE+NAME"},
        {"UNAME", "UPPER(NAME)", "", true},
        {"ID", "STR(ID,8,0)"},
        {"GRPU", "GRP", "", false, true},
        {"DNAME", "NAME", "", false, false, true},
        {"LATENOTE", "NOTE", "ID > 50000"},
    };

    // What each tag must visit: records sorted by the key as stored (padded with blanks), then
    // by record number.
    auto pad = [](std::string s, std::size_t width) {
        s.resize(width, ' ');
        return s;
    };
    // Case-insensitive keys are upper-cased and letters folded: é becomes E, and the byte it
    // frees a blank at the end.
    auto upper = [](std::string s) {
        for (std::size_t at; (at = s.find("\xC3\xA9")) != std::string::npos;) s.replace(at, 2, "E");
        for (char &c : s) c = upperAscii(c);
        return s;
    };
    // Sorts pairs of key and record number, so equal keys fall in record order. std::string
    // compares bytes as unsigned, which puts the two-byte letter after every ASCII character. A
    // record whose keyOf gives nothing is left out, as the tag's condition would do.
    auto ordered = [&](const std::function<std::optional<std::string>(const Row &)> &keyOf) {
        std::vector<std::pair<std::string, std::uint32_t>> keys;
        for (std::uint32_t n = 1; n <= kRecords; ++n)
            if (auto k = keyOf(rows[n - 1])) keys.emplace_back(*k, n);
        std::sort(keys.begin(), keys.end());
        Recnos out;
        for (const auto &k : keys) out.push_back(k.second);
        return out;
    };
    std::map<std::string, Recnos> expected;
    expected["NAME"] = ordered([&](const Row &r) { return pad(r.name, kWidth); });
    expected["GRPNAME"] = ordered([&](const Row &r) { return pad(r.grp, 2) + pad(r.name, kWidth); });
    expected["NOTENAME"] = ordered([&](const Row &r) { return pad(r.note, kWidth) + pad(r.name, kWidth); });
    expected["UNAME"] = ordered([&](const Row &r) { return pad(upper(r.name), kWidth); });
    expected["ID"] = ordered([&](const Row &r) { return store::formatNumber(r.id, 8, 0); });
    expected["DNAME"] = expected["NAME"];
    // Reversing the whole list also reverses the ties: records 6 and 105, both with an empty name,
    // are visited as 105, then 6.
    std::reverse(expected["DNAME"].begin(), expected["DNAME"].end());
    expected["LATENOTE"] = ordered([&](const Row &r) -> std::optional<std::string> {
        if (r.id > 50000) return pad(r.note, kWidth);
        return std::nullopt;
    });
    std::map<std::string, std::uint32_t> firstOfGroup;
    for (std::uint32_t n = kRecords; n >= 1; --n) firstOfGroup[pad(rows[n - 1].grp, 2)] = n;
    for (const auto &g : firstOfGroup) expected["GRPU"].push_back(g.second);

    auto walkAll = [&](Cursor &c) {
        std::map<std::string, Recnos> seen;
        for (const TagDef &t : tags) {
            c.setOrder(t.name);
            seen[t.name] = test::walk(c);
        }
        return seen;
    };
    auto sameOrders = [&](const std::map<std::string, Recnos> &seen, const char *when) {
        for (const auto &[tag, recnos] : expected) {
            SCOPED_TRACE(std::string(when) + ", tag " + tag);
            // A failed ASSERT returns from this lambda only: the remaining tags of this phase are
            // skipped, but the test carries on with the next phase.
            ASSERT_EQ(seen.at(tag).size(), recnos.size());
            EXPECT_TRUE(seen.at(tag) == recnos) << "the tag's order differs from its keys'";
        }
    };

    // Made when missing, then made again by a reindex of the open table.
    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive, .tags = tags});
    sameOrders(walkAll(c), "made at open");
    c.reindex();
    sameOrders(walkAll(c), "reindexed");
    EXPECT_TRUE(c.check().empty());
    c.close();

    // The closed file reads back in a shared open: the same orders, counts and seeks.
    c.open(path);
    sameOrders(walkAll(c), "read back");
    // GRPU is expected to count all 30,000 entries as well, although a walk through it visits just
    // ten records. Only the condition of LATENOTE lowers a count.
    for (const index::TagInfo &t : c.tags())
        EXPECT_EQ(t.entryCount, t.name == "LATENOTE" ? expected["LATENOTE"].size() : std::size_t{kRecords}) << t.name;
    c.setOrder("NAME");
    EXPECT_TRUE(c.seek("AB!"));
    EXPECT_EQ(c.recno(), 2u);
    c.setOrder("UNAME");
    // Record 7, \"AB\" and a tab, sorts before record 1 here, so a seek that stopped at the first
    // key beginning with AB would land there. Landing on record 1 needs the sought key compared as
    // if padded with blanks.
    EXPECT_TRUE(c.seek("AB"));
    EXPECT_EQ(c.recno(), 1u) << "AB and Ab share a key; the lower record number comes first";
    EXPECT_TRUE(c.check().empty());
}

TEST(DamagedIndex, IsReportedNeverMisreadAndReindexRepairsIt) {
    TempDir dir;
    const std::string path = makeBigYearTable(dir, 3000);
    const std::string nsx = dir.file("2011.NSX");
    Cursor c;
    c.open(path);
    // Walks of the sound index, taken before any byte is changed; every later comparison is
    // against these.
    const std::map<std::string, Recnos> good = allOrders(c);
    c.close();
    const std::vector<unsigned char> original = test::readBytes(nsx);
    const std::size_t pages = original.size() / 8192;
    ASSERT_GT(pages, 20u);

    std::mt19937 rng(11);
    int damagedSeen = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<unsigned char> bytes = original;
        // Some rounds hit the header, the rest anywhere in the tree pages.
        const std::size_t at =
            round < 4 ? std::size_t(rng() % 8192) : 8192 + std::size_t(rng() % (bytes.size() - 8192));
        // The mask runs from 1 to 255 and is never 0, so the chosen byte always changes. Each
        // round starts from the original bytes, and its cursor is gone before the next round
        // writes the file.
        bytes[at] ^= static_cast<unsigned char>(1 + rng() % 255);
        test::writeBytes(nsx, bytes);
        SCOPED_TRACE("byte " + std::to_string(at));
        try {
            Cursor d;
            d.open(path);
            EXPECT_EQ(allOrders(d), good) << "a damaged index gave a wrong order";
        } catch (const DbfError &e) {
            ++damagedSeen;
            EXPECT_EQ(e.code(), ErrorCode::Damaged) << e.what();
            EXPECT_NE(std::string(e.what()).find(nsx), std::string::npos) << e.what();
        }
    }
    // A round may also pass without an error, provided every order is still right. Out of 40
    // rounds at most 9 may do so, which keeps the test from passing when damage goes mostly
    // unnoticed.
    EXPECT_GT(damagedSeen, 30);

    // Tree damage: found by check, repaired by reindex.
    std::vector<unsigned char> bytes = original;
    // Byte 100 of the page at index 5, behind the header page. The open below must succeed in
    // spite of it, since damage in a tree page is left for check() to find, and reindex can then
    // work from the definitions in the header.
    bytes[5 * 8192 + 100] ^= 0x40;
    test::writeBytes(nsx, bytes);
    c.open(path, {.mode = OpenMode::Exclusive});
    EXPECT_FALSE(c.check().empty());
    c.reindex();
    EXPECT_TRUE(c.check().empty());
    EXPECT_EQ(allOrders(c), good);
    c.close();

    // Header damage: the stored definitions are lost, the catalogue's rebuild it.
    bytes = original;
    bytes[200] ^= 0x01;
    test::writeBytes(nsx, bytes);
    // Reindex needs an open cursor, so it cannot help when the header itself is refused. The
    // failed open must leave the cursor closed, and the next one supplies the definitions together
    // with rebuildIndex.
    EXPECT_EQ(codeOf([&] { c.open(path); }), ErrorCode::Damaged);
    EXPECT_FALSE(c.isOpen());
    c.open(path, {.mode = OpenMode::Exclusive, .tags = test::yearTags(), .rebuildIndex = true});
    EXPECT_TRUE(c.check().empty());
    EXPECT_EQ(allOrders(c), good);
}

bool contains(const std::vector<unsigned char> &bytes, const std::string &needle) {
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

TEST(EncryptedTable, HidesNamesInTheTableAndItsIndex) {
    TempDir dir;
    const std::string password = "k#r#vbo";
    const std::string path = test::makeYearTable(dir, "2011.DBF", password);
    for (const char *file : {"2011.DBF", "2011.NSX"}) {
        const std::vector<unsigned char> bytes = test::readBytes(dir.file(file));
        for (const char *plain : {"Łucja", "ŁUCJA", "adams", "ADAMS", "9991001", "    1234"})
            EXPECT_FALSE(contains(bytes, plain)) << file << " holds " << plain;
    }
    Cursor c;
    c.open(path, {.password = password});
    // Encryption must not disturb the order: the walk has to follow the keys as they read in plain
    // text.
    c.setOrder("SCHNAMEPUP");
    EXPECT_EQ(test::walk(c), (Recnos{4, 6, 1, 3, 2, 5}));
    EXPECT_TRUE(c.check().empty());
    c.close();

    for (const std::string &wrong : {std::string(), std::string("k#r#vbO")}) {
        try {
            // The same cursor is used for both tries, so a refused open must leave it fit for
            // another. One of the passwords differs from the right one only in the case of its
            // last letter.
            c.open(path, {.password = wrong});
            ADD_FAILURE() << "opened with " << wrong;
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::WrongPassword);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(PlainTable, WithAnIndexIsStillReadByAnotherDbfReader) {
    TempDir dir;
    const std::string path = test::makeYearTable(dir);
    const std::string script = dir.file("peer.py");
    std::ofstream(script) << "import sys, dbf\n"
                             "t = dbf.Table(sys.argv[1])\n"
                             "t.open()\n"
                             "for r in t:\n"
                             "    print('%d|%s' % (r.pupil_id, r.surname.rstrip()))\n"
                             "t.close()\n";
    std::string line = std::string(TARLO_SYSTEM_PYTHON) + " " + script + " " + path + " 2>&1";
    int status = -1;
    const std::string out = tarlo::test::runCommand(line, &status);
    EXPECT_EQ(status, 0) << out;
    // The rows come in record order, 1234 first, and not by any tag: the reader goes through the
    // table file itself.
    EXPECT_EQ(out, "1234|Smith\n7|adams\n99|SMITH\n45678|Łucja\n12|Jones\n500|smith\n");
}

}  // namespace
}  // namespace tarlo::dbf
