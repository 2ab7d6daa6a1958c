// Filtered walks over an encrypted table see exactly what they see over the same table kept
// plain: the same records in both directions, each read whole, whichever fields the filter
// reads and wherever they lie in the record. Edits of an exclusive open, whose records are kept
// decrypted in blocks, read back as they do from the plain table.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CursorSupport.h"

namespace tarlo::dbf {
namespace {

const std::string kPassword = "k#r#vbo";

// Every field of the current record, as text, so that a field left encrypted shows.
std::string wholeRecord(const Cursor &c) {
    std::string out = std::to_string(c.recno()) + (c.isDeleted() ? "*" : " ");
    const store::Record &r = c.record();
    for (int i = 0; i < static_cast<int>(r.schema().fields().size()); ++i) {
        const Value v = r.value(i);
        out += '|';
        switch (v.type()) {
        case ValueType::Text: out += v.asText(); break;
        case ValueType::Number: out += v.isBlank() ? "-" : std::to_string(v.asNumber()); break;
        case ValueType::Date: out += v.asDate().toDtos(); break;
        case ValueType::Logical: out += v.isBlank() ? "?" : v.asLogical() ? "T" : "F"; break;
        }
    }
    return out;
}

std::vector<std::string> walkWhole(Cursor &c, bool back) {
    std::vector<std::string> out;
    for (bool on = back ? c.last() : c.first(); on; on = back ? c.prev() : c.next()) out.push_back(wholeRecord(c));
    return out;
}

// Several blocks of records (a block holds some 136 of these), a tenth of them deleted.
void fill(Cursor &c, int n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const char *names[] = {"Smith", "SMITH", "smith", "Jones", "Łucja", "Adams", "Brown"};
    for (int i = 0; i < n; ++i) {
        c.append();
        test::setPupil(c, {double(rng() % 100000), "999100" + std::to_string(rng() % 4), names[rng() % 7],
                           names[rng() % 7], std::to_string(rng() % 9) + "A", int(rng() % 14), rng() % 2 == 0,
                           "99" + std::to_string(rng() % 3), "SLD"});
        c.setField("ON_ROLL", Value::logical(rng() % 4 != 0));
        c.setField("TGT1_VERFD", Value::logical(rng() % 3 == 0));
        c.setField("PUPPREM1", Value::logical(rng() % 2 == 0));
        c.post();
        if (rng() % 10 == 0) c.deleteRecord();
    }
}

std::string makeTable(const test::TempDir &dir, const std::string &name, const std::string &password, int n) {
    const std::string path = dir.file(name);
    Cursor::create(path, test::yearTableFields(), test::yearTags(), password);
    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive, .password = password});
    fill(c, n, 11);
    c.close();
    return path;
}

// Filters on fields early in the record, on a field the filter only reaches through a function,
// on fields among the record's last 32 bytes (PUPIL_ID, PUPPREM1, FORENAME reaches into them),
// on none (the deletion mark only), through a tag key (which may read any field), and no filter.
const char *const kFilters[] = {
    ".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)",
    "UPPER(SURNAME)=\"SMITH\".and.YEAR_GRP>4",
    "LEFT(SCHOOL_NUM,7)=\"9991002\".or.CLASS=\"3A\"",
    "PUPIL_ID<40000",
    "PUPPREM1.and.SELECTED",
    "FORENAME=\"Adams\"",
    ".not.deleted()",
    "QKeyVal(\"SELECTED\")=\"A\"",
    "",
};

struct Opened {
    const char *name;
    OpenMode mode;
};

TEST(EncryptedScan, FilteredWalksMatchThePlainTable) {
    test::TempDir dir;
    const std::string plainPath = makeTable(dir, "PLAIN.DBF", "", 700);
    const std::string sealedPath = makeTable(dir, "SEALED.DBF", kPassword, 700);
    for (const Opened &o : {Opened{"exclusive", OpenMode::Exclusive}, Opened{"shared", OpenMode::Shared}}) {
        Cursor plain, sealed;
        plain.open(plainPath, {.mode = o.mode, .naturalOrder = true});
        sealed.open(sealedPath, {.mode = o.mode, .password = kPassword, .naturalOrder = true});
        plain.setSequential(true);
        sealed.setSequential(true);
        for (const char *filter : kFilters) {
            for (bool showDeleted : {false, true}) {
                SCOPED_TRACE(std::string(o.name) + " " + filter + (showDeleted ? ", deleted shown" : ""));
                for (Cursor *c : {&plain, &sealed}) {
                    c->setShowDeleted(showDeleted);
                    c->setFilter(filter);
                }
                const auto forward = walkWhole(plain, false);
                EXPECT_GT(forward.size(), 10u);
                EXPECT_EQ(walkWhole(sealed, false), forward);
                EXPECT_EQ(walkWhole(sealed, true), walkWhole(plain, true));
            }
        }
    }
}

// Records appended in a bulk scope wait in memory, plain, behind the stored ones; records
// another open writes reach a shared open through its mapping of the file. Both are read right
// among encrypted ones, also when a walk comes back to records it passed.
TEST(EncryptedScan, PendingAndOtherOpensRecordsAreReadRight) {
    test::TempDir dir;
    const std::string plainPath = makeTable(dir, "PLAIN.DBF", "", 200);
    const std::string sealedPath = makeTable(dir, "SEALED.DBF", kPassword, 200);
    const char *filter = "SELECTED.and.UPPER(SURNAME)=\"SMITH\"";
    {
        Cursor plain, sealed;
        plain.open(plainPath, {.mode = OpenMode::Exclusive});
        sealed.open(sealedPath, {.mode = OpenMode::Exclusive, .password = kPassword});
        BulkWrite a(plain), b(sealed);
        fill(plain, 60, 12);
        fill(sealed, 60, 12);
        for (Cursor *c : {&plain, &sealed}) {
            c->setSequential(true);
            c->setFilter(filter);
        }
        EXPECT_EQ(walkWhole(sealed, false), walkWhole(plain, false));
        EXPECT_EQ(walkWhole(sealed, true), walkWhole(plain, true));
        EXPECT_EQ(walkWhole(sealed, false), walkWhole(plain, false)) << "again, over blocks already read";
    }
    Cursor plainReader, sealedReader, plainWriter, sealedWriter;
    plainReader.open(plainPath, {.mode = OpenMode::Shared});
    sealedReader.open(sealedPath, {.mode = OpenMode::Shared, .password = kPassword});
    plainWriter.open(plainPath, {.mode = OpenMode::Shared});
    sealedWriter.open(sealedPath, {.mode = OpenMode::Shared, .password = kPassword});
    for (Cursor *c : {&plainReader, &sealedReader}) {
        c->setSequential(true);
        c->setFilter(filter);
    }
    const auto before = walkWhole(plainReader, false);
    ASSERT_EQ(walkWhole(sealedReader, false), before);
    fill(plainWriter, 40, 13);
    fill(sealedWriter, 40, 13);
    for (Cursor *w : {&plainWriter, &sealedWriter}) {
        w->goTo(5);
        w->edit();
        w->setField("SELECTED", Value::logical(true));
        w->setField("SURNAME", Value::text("Smith"));
        w->post();
    }
    for (Cursor *c : {&plainReader, &sealedReader}) {
        c->refresh();
        c->setFilter(filter);
    }
    const auto seen = walkWhole(plainReader, false);
    EXPECT_EQ(walkWhole(sealedReader, false), seen);
    EXPECT_EQ(walkWhole(sealedReader, true), walkWhole(plainReader, true));
    EXPECT_GT(seen.size(), before.size()) << "the other open's records are seen";
}

// Seeks, steps and edits of the exclusive opens of a plain and an encrypted copy of one table,
// the same random steps on both: an edit changing a field, one changing nothing, a deletion and
// a recall, appends in and out of a bulk scope, each read back at once and by its neighbours in
// the same block; after closing, a shared open reads the same whole tables.
TEST(EncryptedScan, EditsOfAnExclusiveOpenReadBackAsFromThePlainTable) {
    test::TempDir dir;
    const std::string plainPath = makeTable(dir, "PLAIN.DBF", "", 300);
    const std::string sealedPath = makeTable(dir, "SEALED.DBF", kPassword, 300);
    {
        Cursor plain, sealed;
        plain.open(plainPath, {.mode = OpenMode::Exclusive});
        sealed.open(sealedPath, {.mode = OpenMode::Exclusive, .password = kPassword});
        std::mt19937 rng(5);
        std::optional<BulkWrite> plainBulk, sealedBulk;
        for (int step = 0; step < 400; ++step) {
            const std::uint32_t count = plain.recordCount();
            const std::uint32_t recno = 1 + rng() % count;
            const int what = static_cast<int>(rng() % 8);
            const std::string name = "Name" + std::to_string(rng() % 50);
            SCOPED_TRACE("step " + std::to_string(step) + ": " + std::to_string(what) + " on " + std::to_string(recno));
            for (Cursor *c : {&plain, &sealed}) {
                c->setOrder(what == 7 ? "SCHNAMEPUP" : what == 6 ? "PUPIL_ID" : "");
                c->goTo(recno);
                switch (what) {
                case 0:
                case 1:
                    c->edit();
                    c->setField("SURNAME", Value::text(name));
                    c->setField("SELECTED", Value::logical(what == 0));
                    c->post();
                    break;
                case 2:
                    c->edit();
                    c->setField("CLASS", c->field("CLASS"));
                    c->post();
                    break;
                case 3: c->isDeleted() ? c->recall() : c->deleteRecord(); break;
                case 4:
                    c->append();
                    test::setPupil(*c, {double(step), "9991003", name, "New", "5C", 7, true, "999", "MLD"});
                    c->post();
                    break;
                case 5: {
                    std::optional<BulkWrite> &bulk = c == &plain ? plainBulk : sealedBulk;
                    if (bulk)
                        bulk.reset();
                    else
                        bulk.emplace(*c);
                    break;
                }
                case 6: c->seek(Value::text(test::pupilKey(c->field("PUPIL_ID").asNumber()))); break;
                case 7: c->next(); break;
                }
            }
            ASSERT_EQ(wholeRecord(sealed), wholeRecord(plain));
            for (std::uint32_t n : {recno - 1, recno + 1, sealed.recordCount()}) {
                if (n < 1 || n > sealed.recordCount()) continue;
                plain.goTo(n);
                sealed.goTo(n);
                ASSERT_EQ(wholeRecord(sealed), wholeRecord(plain)) << "record " << n;
                plain.setOrder("PUPIL_ID");
                sealed.setOrder("PUPIL_ID");
                plain.next();
                sealed.next();
                ASSERT_EQ(wholeRecord(sealed), wholeRecord(plain)) << "the one after " << n << " by PUPIL_ID";
            }
        }
    }
    Cursor plain, sealed;
    plain.open(plainPath, {.mode = OpenMode::Shared});
    sealed.open(sealedPath, {.mode = OpenMode::Shared, .password = kPassword});
    plain.setShowDeleted(true);
    sealed.setShowDeleted(true);
    EXPECT_EQ(walkWhole(sealed, false), walkWhole(plain, false));
}

}  // namespace
}  // namespace tarlo::dbf
