// Verifying an index and rebuilding only what is wrong: every kind of damage the check finds is
// found and mended, and a sound index is read, never written.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/dbf/cursor/RecordLending.h"
#include "core/dbf/index/NsxFile.h"
#include "core/dbf/index/NsxIterator.h"
#include "core/dbf/store/Table.h"
#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::TempDir;
using Recnos = std::vector<std::uint32_t>;

using test::allOrders;

// A year table of `n` pupils: trees of several pages, duplicate keys, letters to fold.
std::string makeTable(const TempDir &dir, int n, const std::string &password = {}) {
    // The fixed seed makes two tables of the same size hold the same pupils, which the test of the
    // kept key block relies on.
    return test::makeDrawnYearTable(dir, n, {.seed = 5}, password);
}

// The orders a full rebuild of the table as it now stands gives, from a copy of its records.
std::map<std::string, Recnos> rebuiltOrders(const TempDir &dir, const std::string &path, const std::string &password) {
    const std::string copy = dir.file("Copy.dbf");
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    // An index left over from before would be opened as it is. Without one, the tags given to
    // open() are built from the copied records, so the result owes nothing to the damaged index.
    std::filesystem::remove(dir.file("Copy.nsx"));
    Cursor c;
    c.open(copy, {.mode = OpenMode::Exclusive, .password = password, .tags = test::yearTags()});
    std::map<std::string, Recnos> out = allOrders(c);
    c.close();
    std::filesystem::remove(copy);
    std::filesystem::remove(dir.file("Copy.nsx"));
    return out;
}

// The first stored entry of a tag.
std::pair<std::string, std::uint32_t> firstEntry(index::NsxFile &nsx, const std::string &tag) {
    index::NsxIterator it(nsx, tag);
    EXPECT_TRUE(it.first());
    // Both parts are returned by value, the key as a string of its own, because the iterator ends
    // with this function.
    return {std::string(it.key()), it.recno()};
}

index::OpenOptions exclusiveIndex(const std::string &password) { return {.password = password, .exclusive = true}; }

// One way a table and its indexes fall out of step, done to the closed files.
struct Damage {
    // A case is a damage, a text that must occur in the faults and, where one tag alone suffers,
    // that tag. An empty onlyTags leaves the number of faults open, for damage that touches
    // several tags or a whole file.
    const char *name;
    std::function<void(const std::string &table, const std::string &nsx, const std::string &extra,
                       const std::string &password)>
        apply;
    const char *found;                // in one of the faults reported
    std::vector<std::string> onlyTags;  // when set: the faults name these tags alone
};

// Changes the index beneath the cursor, so nothing brings the table into line with it. The file is
// closed before returning, and the changes are then in the file that the test opens next.
void editNsx(const std::string &nsx, const std::string &password, const std::function<void(index::NsxFile &)> &edit) {
    auto file = index::NsxFile::open(nsx, exclusiveIndex(password));
    edit(*file);
    file->close();
}

const std::vector<Damage> &damages() {
    static const std::vector<Damage> cases = {
        {"a record without its key",
         [](auto &, auto &nsx, auto &, auto &pw) {
             editNsx(nsx, pw, [](index::NsxFile &f) {
                 const auto [key, recno] = firstEntry(f, "CLASS");
                 f.remove("CLASS", key, recno);
             });
         },
         "Tag CLASS", {"CLASS"}},
        {"a key that is not its record's",
         [](auto &, auto &nsx, auto &, auto &pw) {
             editNsx(nsx, pw, [](index::NsxFile &f) {
                 auto [key, recno] = firstEntry(f, "SCHNAMEPUP");
                 f.remove("SCHNAMEPUP", key, recno);
                 // One entry goes and one comes back for the same record, so the number of entries
                 // still fits the table. Only comparing the keys themselves can reveal this.
                 key[key.size() - 1] = 'X';
                 f.insert("SCHNAMEPUP", key, recno);
             });
         },
         "with key", {"SCHNAMEPUP"}},
        {"a record keyed twice",
         [](auto &, auto &nsx, auto &, auto &pw) {
             editNsx(nsx, pw, [](index::NsxFile &f) {
                 auto [key, recno] = firstEntry(f, "LEA_NUM");
                 // The right entry stays and a second one, with another first character, is added
                 // for the same record.
                 key[0] = 'Z';
                 f.insert("LEA_NUM", key, recno);
             });
         },
         "Tag LEA_NUM", {"LEA_NUM"}},
        {"an entry for a record the table lacks",
         [](auto &, auto &nsx, auto &, auto &pw) {
             editNsx(nsx, pw, [](index::NsxFile &f) {
                 const auto [key, recno] = firstEntry(f, "YEAR_GRP");
                 // The table has 2500 records, so number 99999 lies far beyond its end while the
                 // key itself is an ordinary one.
                 f.insert("YEAR_GRP", key, 99999);
             });
         },
         "record 99999", {"YEAR_GRP"}},
        {"a tag emptied",
         [](auto &, auto &nsx, auto &, auto &pw) { editNsx(nsx, pw, [](index::NsxFile &f) { f.clearTag("PUPIL_ID"); }); },
         "holds 0 entries", {"PUPIL_ID"}},
        {"a field changed behind the index's back",
         [](auto &table, auto &, auto &, auto &pw) {
             store::Table t = store::Table::open(table, {.mode = OpenMode::Exclusive, .password = pw});
             store::Record r = t.read(7);
             r.setValue("SCHOOL_NUM", Value::text("1234567"));
             // Writing through the table layer leaves the index alone: the tags built on this
             // field still hold the key of the old value.
             t.write(r);
             t.close();
         },
         "record 7", {}},
        {"records appended behind the index's back",
         [](auto &table, auto &, auto &, auto &pw) {
             store::Table t = store::Table::open(table, {.mode = OpenMode::Exclusive, .password = pw});
             // Adds three copies of record 1 with identifiers 90000 to 90002. The table then has
             // 2503 records against 2500 in the index, and because more than one tag lacks them,
             // no single tag is named.
             for (int i = 0; i < 3; ++i) {
                 store::Record r = t.read(1);
                 r.setValue("PUPIL_ID", Value::number(90000 + i));
                 t.append(r);
             }
             t.close();
         },
         "a rebuild gives", {}},
        {"a page of the tree damaged",
         [](auto &, auto &nsx, auto &, auto &) {
             std::vector<unsigned char> bytes = test::readBytes(nsx);
             // An exclusive-or with a bit set always changes the byte, whatever it held. The place
             // is byte 41,060, well inside the file and past its first pages.
             bytes[5 * 8192 + 100] ^= 0x40;
             test::writeBytes(nsx, bytes);
         },
         "2011.NSX", {}},
        {"a tag of the older key rule",
         [](auto &, auto &nsx, auto &, auto &pw) {
             editNsx(nsx, pw, [](index::NsxFile &f) {
                 // The description is copied before the tag is dropped, since it is needed again
                 // to add the tag with the other setting.
                 index::TagSpec spec = *f.tag("SCHNAMEPUP");
                 spec.foldLetters = false;
                 f.dropTag("SCHNAMEPUP");
                 f.addTag(spec);
             });
         },
         "older rule", {}},
        {"a tag of an extra index file out of step",
         [](auto &, auto &, auto &extra, auto &pw) {
             editNsx(extra, pw, [](index::NsxFile &f) {
                 const auto [key, recno] = firstEntry(f, "FORENAME");
                 f.remove("FORENAME", key, recno);
             });
         },
         "Tag FORENAME", {"FORENAME"}},
    };
    return cases;
}

// The parameter is the password the tables are made and opened with, so each test covers plain and
// encrypted files.
class Repair : public ::testing::TestWithParam<std::string> {};

TEST_P(Repair, FindsEveryKindOfDamageAndMendsIt) {
    const std::string password = GetParam();
    for (const Damage &d : damages()) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        // Every damage gets a new folder and table, so one case cannot hide or add to the faults
        // of the next.
        const std::string path = makeTable(dir, 2500, password);
        const std::string nsx = dir.file("2011.NSX"), extra = dir.file("Extra.nsx");
        {
            Cursor c;
            c.open(path, {.mode = OpenMode::Exclusive, .password = password});
            c.createIndexFile(extra, {{"FORENAME", "UPPER(FORENAME)"}});
        }
        d.apply(path, nsx, extra, password);
        // Taken after the damage, not before: some cases change the records themselves, and the
        // mended index has to fit the table as it now is. With the three appended records the
        // expected orders have three entries more.
        const std::map<std::string, Recnos> want = rebuiltOrders(dir, path, password);

        {
            // Seen from a read-only open beside another user's, and nothing written.
            const std::vector<unsigned char> nsxBefore = test::readBytes(nsx), extraBefore = test::readBytes(extra);
            // Two cursors have the table open at once, so the check has to manage without
            // exclusive use of it.
            Cursor other, c;
            other.open(path, {.password = password});
            c.open(path, {.readOnly = true, .password = password, .naturalOrder = true});
            c.openIndexFile(extra);
            const std::vector<IndexFault> seen = c.verifyIndexes();
            ASSERT_FALSE(seen.empty());
            std::string all;
            for (const IndexFault &f : seen) all += f.file + " / " + f.tag + " / " + f.what + "\n";
            EXPECT_NE(all.find(d.found), std::string::npos) << all;
            for (const std::string &tag : d.onlyTags) {
                ASSERT_EQ(seen.size(), 1u) << all;
                EXPECT_EQ(seen.front().tag, tag) << all;
                EXPECT_EQ(seen.front().file, tag == "FORENAME" ? extra : nsx) << all;
            }
            c.close();
            other.close();
            // Compared after both cursors are closed, so a write put off until the close would
            // show as well.
            EXPECT_EQ(test::readBytes(nsx), nsxBefore);
            EXPECT_EQ(test::readBytes(extra), extraBefore);
        }

        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive, .password = password, .naturalOrder = true});
        c.openIndexFile(extra);
        EXPECT_FALSE(c.check().empty()) << "the check sees the damage too";
        // Returns what it found and mended. The list must name the same damage as the check, and a
        // second call further down must return nothing.
        const std::vector<std::string> faults = c.repairIndexes();
        ASSERT_FALSE(faults.empty());
        const std::string all = ::testing::PrintToString(faults);
        EXPECT_NE(all.find(d.found), std::string::npos) << all;
        for (const std::string &tag : d.onlyTags) {
            EXPECT_EQ(faults.size(), 1u) << all;
            // rfind with position 0 can match only at the start, so this tests how the message
            // begins.
            EXPECT_EQ(faults.front().rfind("Tag " + tag + " of ", 0), 0u) << all;
        }
        EXPECT_EQ(c.check(), std::vector<std::string>{});
        // check() finding nothing is not enough: the walks through all tags must also give the
        // orders of the independent rebuild.
        EXPECT_EQ(allOrders(c), want);
        EXPECT_EQ(c.repairIndexes(), std::vector<std::string>{}) << "mended once is mended";
        c.close();

        // What was mended is in the files, for a fresh shared open.
        c.open(path, {.password = password});
        c.openIndexFile(extra);
        EXPECT_EQ(c.check(), std::vector<std::string>{});
        EXPECT_EQ(allOrders(c), want);
    }
}

// A check of a whole tree gathers every table's keys in one block kept from table to table: the
// keys a sound table of the same layout and records left there (the damaged table's old keys,
// at the very places its own keys go) never stand in for the damaged table's own.
TEST_P(Repair, FindsEveryKindOfDamageWithTheKeyBlockKeptFromTableToTable) {
    const std::string password = GetParam();
    for (const Damage &d : damages()) {
        SCOPED_TRACE(d.name);
        TempDir dir, soundDir;
        const std::string sound = makeTable(soundDir, 2500, password);
        const std::string path = makeTable(dir, 2500, password);
        const std::string nsx = dir.file("2011.NSX"), extra = dir.file("Extra.nsx");
        {
            Cursor c;
            c.open(path, {.mode = OpenMode::Exclusive, .password = password});
            c.createIndexFile(extra, {{"FORENAME", "UPPER(FORENAME)"}});
        }
        d.apply(path, nsx, extra, password);
        const std::map<std::string, Recnos> want = rebuiltOrders(dir, path, password);

        // The block is kept for as long as this object lives, here to the end of one round of the
        // loop. It must stand before the first repair, or the two tables would not share a block.
        const KeepKeyBlock keep;
        ASSERT_NE(keptKeyBlock(1), nullptr);
        Cursor s;
        s.open(sound, {.mode = OpenMode::Exclusive, .password = password, .naturalOrder = true});
        // Runs the check over the sound table first, which fills the block with right keys. If the
        // damaged table's check then failed to replace one, it would compare against a key from
        // here and could miss the fault.
        EXPECT_EQ(s.repairIndexes(), std::vector<std::string>{});
        s.close();

        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive, .password = password, .naturalOrder = true});
        c.openIndexFile(extra);
        const std::vector<std::string> faults = c.repairIndexes();
        const std::string all = ::testing::PrintToString(faults);
        EXPECT_NE(all.find(d.found), std::string::npos) << all;
        for (const std::string &tag : d.onlyTags) {
            EXPECT_EQ(faults.size(), 1u) << all;
            EXPECT_EQ(faults.front().rfind("Tag " + tag + " of ", 0), 0u) << all;
        }
        EXPECT_EQ(c.check(), std::vector<std::string>{});
        EXPECT_EQ(allOrders(c), want);
    }
    // Each round's KeepKeyBlock has ended by now, so no block may be left.
    EXPECT_EQ(keptKeyBlock(1), nullptr) << "freed with its scope";
}

// One walk of each index file's pages both checks the file and compares its tags: a file found
// damaged is reported (and made anew) without its tags, while a tag of another file is still
// compared and mended.
TEST_P(Repair, FindsADamagedFileAndATagOutOfStepInAnotherInOneCheck) {
    const std::string password = GetParam();
    TempDir dir;
    const std::string path = makeTable(dir, 2500, password);
    const std::string nsx = dir.file("2011.NSX"), extra = dir.file("Extra.nsx");
    {
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive, .password = password});
        c.createIndexFile(extra, {{"FORENAME", "UPPER(FORENAME)"}, {"SURNAME", "UPPER(SURNAME)"}});
    }
    std::vector<unsigned char> bytes = test::readBytes(nsx);
    // Damages one page of the structural index only; the entry removed below is in the extra file,
    // so each file has a fault of its own.
    bytes[5 * 8192 + 100] ^= 0x40;
    test::writeBytes(nsx, bytes);
    editNsx(extra, password, [](index::NsxFile &f) {
        const auto [key, recno] = firstEntry(f, "FORENAME");
        f.remove("FORENAME", key, recno);
    });
    const std::map<std::string, Recnos> want = rebuiltOrders(dir, path, password);

    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive, .password = password, .naturalOrder = true});
    c.openIndexFile(extra);
    const std::vector<IndexFault> seen = c.verifyIndexes();
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen.size());
    // The order is fixed as well: the structural file comes before the one opened by hand. Its
    // fault has an empty tag name because it concerns the file, not a tag.
    EXPECT_EQ(seen[0].file, nsx);
    EXPECT_EQ(seen[0].tag, "");
    EXPECT_NE(seen[0].what.find("2011.NSX"), std::string::npos) << seen[0].what;
    EXPECT_EQ(seen[1].file, extra);
    EXPECT_EQ(seen[1].tag, "FORENAME");

    const std::vector<std::string> faults = c.repairIndexes();
    ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("2011.NSX"), std::string::npos) << faults[0];
    EXPECT_EQ(faults[1].rfind("Tag FORENAME of " + extra, 0), 0u) << faults[1];
    // SURNAME in the extra file was sound all along and appeared in no list; this and the orders
    // below show that it still is.
    EXPECT_EQ(c.check(), std::vector<std::string>{});
    EXPECT_EQ(allOrders(c), want);
    EXPECT_EQ(c.repairIndexes(), std::vector<std::string>{});
}

// A structural file holding a tag of the older key rule is made anew whole: its other tags are
// mended with it and not reported on their own; the comparison alone reports each of them.
TEST_P(Repair, AFileMadeAnewForAnOlderRuleTagNamesThatTagAlone) {
    const std::string password = GetParam();
    TempDir dir;
    const std::string path = makeTable(dir, 2500, password);
    const std::string nsx = dir.file("2011.NSX");
    editNsx(nsx, password, [](index::NsxFile &f) {
        index::TagSpec spec = *f.tag("SCHNAMEPUP");
        spec.foldLetters = false;
        f.dropTag("SCHNAMEPUP");
        f.addTag(spec);
        // A second fault in another tag of the same file, so that the comparison has two tags to
        // report and the repair one.
        const auto [key, recno] = firstEntry(f, "CLASS");
        f.remove("CLASS", key, recno);
    });
    const std::map<std::string, Recnos> want = rebuiltOrders(dir, path, password);

    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive, .password = password, .naturalOrder = true});
    const std::vector<IndexFault> seen = c.verifyIndexes();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].tag, "SCHNAMEPUP");
    EXPECT_NE(seen[0].what.find("older rule"), std::string::npos) << seen[0].what;
    EXPECT_EQ(seen[1].tag, "CLASS");

    const std::vector<std::string> faults = c.repairIndexes();
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("older rule"), std::string::npos) << faults[0];
    // CLASS was not named by the repair, so this is what proves that its missing entry is back.
    EXPECT_EQ(c.check(), std::vector<std::string>{});
    EXPECT_EQ(allOrders(c), want);
}

TEST_P(Repair, ASoundIndexIsReadAndNeverWritten) {
    const std::string password = GetParam();
    TempDir dir;
    const std::string path = makeTable(dir, 2500, password);
    const std::string nsx = dir.file("2011.NSX");
    const std::vector<unsigned char> before = test::readBytes(nsx);
    // The bytes alone would not tell that a file was rewritten with the same content; the time of
    // the last write does.
    const auto stamp = std::filesystem::last_write_time(nsx);
    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive, .password = password});
    c.setOrder("SCHNAMEPUP");
    // Leaves the first record and the natural order, so that a check which moves the cursor and
    // forgets to put it back is noticed.
    c.goTo(40);
    EXPECT_EQ(c.repairIndexes(), std::vector<std::string>{});
    EXPECT_TRUE(c.verifyIndexes().empty());
    EXPECT_EQ(c.recno(), 40u) << "the position stays";
    EXPECT_EQ(c.order(), "SCHNAMEPUP");
    c.close();
    EXPECT_EQ(test::readBytes(nsx), before);
    EXPECT_EQ(std::filesystem::last_write_time(nsx), stamp);
}

TEST_P(Repair, KeepsThePositionAndOrderAfterMending) {
    const std::string password = GetParam();
    TempDir dir;
    const std::string path = makeTable(dir, 600, password);
    // Empties the very tag the cursor is ordered by, so the repair has to rebuild the order in
    // use.
    editNsx(dir.file("2011.NSX"), password, [](index::NsxFile &f) { f.clearTag("PUPIL_ID"); });
    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive, .password = password});
    c.setOrder("PUPIL_ID");
    c.goTo(123);
    EXPECT_EQ(c.repairIndexes().size(), 1u);
    EXPECT_EQ(c.recno(), 123u);
    EXPECT_EQ(c.order(), "PUPIL_ID");
    // Shows that the cursor can go on from its place in the rebuilt tag: pupil 124 follows 123.
    // With the tag still empty there would be no next entry.
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.field("PUPIL_ID").asNumber(), 124);
}

// Takes what the check's pass lends: each record's number, deletion mark and identifier.
class Borrowed final : public RecordSink, public RecordBorrower {
public:
    explicit Borrowed(std::string wanted) : wanted_(std::move(wanted)) {}
    // Asked with the path of a table about to be read. Returning null declines the records, and
    // the count goes up either way, so a test can tell "not asked" from "declined".
    RecordSink *sinkFor(const std::string &tablePath) override {
        ++asked;
        return tablePath == wanted_ ? this : nullptr;
    }
    // Copies the values out instead of keeping the record, which is merely lent for the call.
    void take(const store::Record &r) override {
        records.push_back({r.recno(), r.isDeleted(), r.value("PUPIL_ID").asNumber()});
    }
    // Counted apart from the records, because a pass that broke off halfway could have lent many
    // of them without reading the table whole.
    void whole() override { ++wholes; }

    struct Taken {
        std::uint32_t recno;
        bool deleted;
        double id;
        // Lets whole lists be compared at once, including their order.
        bool operator==(const Taken &) const = default;
    };
    std::vector<Taken> records;
    int asked = 0, wholes = 0;

private:
    std::string wanted_;
};

// What a reader of the whole file finds, deleted records included.
std::vector<Borrowed::Taken> everyRecord(const std::string &path, const std::string &password) {
    store::Table table = store::Table::open(path, {.password = password});
    std::vector<Borrowed::Taken> out;
    // The second argument asks for deleted records too; without them the three marked by the test
    // would be missing from the expected list.
    store::Scanner scan(table, true);
    while (scan.next())
        out.push_back({scan.record().recno(), scan.record().isDeleted(), scan.record().value("PUPIL_ID").asNumber()});
    return out;
}

TEST_P(Repair, LendsEveryRecordItReadsToTheWorkThatAsked) {
    const std::string password = GetParam();
    TempDir dir;
    const std::string path = makeTable(dir, 2500, password);
    {
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive, .password = password});
        // The first, one in the middle and the last record are marked, so a pass that skips
        // deleted records or stops short at either end gives a different list.
        for (std::uint32_t recno : {1u, 700u, 2500u}) {
            c.goTo(recno);
            c.deleteRecord();
        }
    }
    const auto want = everyRecord(path, password);
    // Deleting only marks a record, so the count stays at 2500 until a pack.
    ASSERT_EQ(want.size(), 2500u);

    struct Case {
        const char *name;
        std::function<void(const std::string &nsx)> spoil;
        bool lent;  // the pass read the table whole and lent every record
    };
    const Case cases[] = {
        {"a sound index", [](const std::string &) {}, true},
        {"a tag out of step, mended",
         [&](const std::string &nsx) { editNsx(nsx, password, [](index::NsxFile &f) { f.clearTag("CLASS"); }); },
         true},
        // Made anew: no record is compared, so none is lent, and the work reads them itself.
        {"pages too damaged to read", [](const std::string &nsx) { std::filesystem::resize_file(nsx, 1024); }, false},
    };
    // The cases share one table and run in order. Each ends with a mended index, from which the
    // next one starts.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::string nsx = dir.file("2011.NSX");
        k.spoil(nsx);
        // Declared outside the inner block so that they outlive the lending scopes and can be
        // examined afterwards.
        Borrowed borrowed(path), other(dir.file("Other.dbf"));
        {
            const LendRecords outer(other);
            const LendRecords lend(borrowed);  // the innermost scope is lent
            Cursor c;
            CursorOptions o{
                .mode = OpenMode::Exclusive, .password = password, .tags = test::yearTags(), .naturalOrder = true};
            try {
                c.open(path, o);
                c.repairIndexes();
            } catch (const DbfError &e) {
                // As the integrity check does: an index that cannot be opened is made anew.
                ASSERT_EQ(e.code(), ErrorCode::Damaged) << e.what();
                o.rebuildIndex = true;
                c.open(path, o);
            }
            EXPECT_EQ(c.check(), std::vector<std::string>{});
        }
        // Not even asked: the outer borrower is no fallback while an inner scope is in force.
        EXPECT_EQ(other.asked, 0);
        // repairIndexes() and check() both run inside the scope, yet one whole pass is expected,
        // so the records are not lent a second time.
        EXPECT_EQ(borrowed.wholes, k.lent ? 1 : 0);
        if (k.lent) EXPECT_EQ(borrowed.records, want);
        // Once the scope has gone nothing more is lent.
        const int asked = borrowed.asked;
        // A further check of the same table, now without a scope. The count of requests must stand
        // still, which also shows that no pointer to the borrower was kept.
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive, .password = password});
        c.verifyIndexes();
        EXPECT_EQ(borrowed.asked, asked);
    }
}

TEST(RepairRefused, OnASharedOpen) {
    TempDir dir;
    const std::string path = test::makeYearTable(dir);
    Cursor c;
    c.open(path);
    // Mending needs the table to itself. The refusal comes as a State error although this index
    // has nothing wrong with it.
    EXPECT_EQ(test::codeOf([&] { c.repairIndexes(); }), ErrorCode::State);
}

// Runs each Repair test once per password; the function below turns the parameter into the ending
// of the test's name.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, Repair, ::testing::Values(std::string(), std::string("Secret42")),
                         [](const auto &info) { return info.param.empty() ? "Plain" : "Encrypted"; });

}  // namespace
}  // namespace tarlo::dbf
