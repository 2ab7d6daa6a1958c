// Reads of a table's records from the file and from mappings of it, which every open of the
// file in the process shares (and which may outlive the opens for the next one): whatever another
// open or another process changed between two reads is what the next read returns; a closed
// table leaves nothing locked behind; a file replaced, recreated, zapped or packed is read as
// it now is; a file cut short is reported as damaged and never crashes the reader.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/dbf/DbfError.h"
#include "core/dbf/os/File.h"
#include "core/dbf/os/KeptMappings.h"
#include "core/dbf/store/Table.h"
#include "tests/core/dbf/support/InChild.h"
#include "tests/core/dbf/support/Layouts.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf::store::mapped_read {
namespace {

using test::field;
using test::inChild;
using test::TempDir;

constexpr std::uint32_t kRecords = 3000;  // 147 KB of records: enough reads to map the file, many pages
const char *const kPassword = "k#r#vbo";

std::vector<FieldDef> rowFields() { return {field("SEQ", FieldType::Numeric, 8, 0), field("NOTE", FieldType::Character, 40)}; }

std::string noteOf(std::uint32_t n) { return "row " + std::to_string(n) + " of the first writing"; }

OpenOptions shared(const std::string &password) { return {.password = password}; }
OpenOptions exclusive(const std::string &password) { return {.mode = OpenMode::Exclusive, .password = password}; }

// The table of `count` records SEQ = n, NOTE = noteOf(n) (or `note(n)`), written in one bulk scope.
void writeTable(const std::string &path, const std::string &password, std::uint32_t count,
                const std::function<std::string(std::uint32_t)> &note = noteOf) {
    Table t = Table::create(path, rowFields(), exclusive(password));
    t.beginBulk();
    Record r = t.newRecord();
    for (std::uint32_t n = 1; n <= count; ++n) {
        r.setValue("SEQ", Value::number(n));
        r.setValue("NOTE", Value::text(note(n)));
        t.append(r);
    }
    t.commitBulk();
    t.close();
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string noteAt(const Table &t, std::uint32_t n) { return trimmed(t.read(n).value("NOTE").asText()); }

// Reads every record in `order`, checking each against what the test wrote.
void readEvery(const Table &t, const std::vector<std::uint32_t> &order,
               const std::function<std::string(std::uint32_t)> &note = noteOf) {
    for (std::uint32_t n : order) {
        const Record r = t.read(n);
        ASSERT_EQ(r.value("SEQ").asNumber(), n) << "record " << n;
        ASSERT_EQ(trimmed(r.value("NOTE").asText()), note(n)) << "record " << n;
    }
}

std::vector<std::uint32_t> ascending(std::uint32_t count) {
    std::vector<std::uint32_t> v(count);
    std::iota(v.begin(), v.end(), 1u);
    return v;
}

std::vector<std::uint32_t> shuffled(std::uint32_t count, unsigned seed) {
    std::vector<std::uint32_t> v = ascending(count);
    std::shuffle(v.begin(), v.end(), std::mt19937(seed));
    return v;
}

ErrorCode codeOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const DbfError &e) {
        return e.code();
    }
    return ErrorCode::State;
}

class MappedRead : public ::testing::TestWithParam<const char *> {
protected:
    std::string password() const { return GetParam(); }
    TempDir dir;
};

// The first records a table reads come from the file, the rest through the mapping: the same
// values either way, whatever the order of the reads.
TEST_P(MappedRead, EveryRecordReadsTheSameFromTheFileAndFromTheMapping) {
    const std::string path = dir.file("2011.DBF");
    writeTable(path, password(), kRecords);
    std::vector<std::uint32_t> descending = ascending(kRecords);
    std::reverse(descending.begin(), descending.end());
    for (const auto &order : {ascending(kRecords), descending, shuffled(kRecords, 7)}) {
        Table t = Table::open(path, shared(password()));
        readEvery(t, order);
        readEvery(t, shuffled(kRecords, 8));  // again, all through the mapping by now
    }
}

// Another open, in this process or another, changes the table between two reads: the next read
// returns the change, whether the reader had read nothing yet, had read the whole table
// (mapped), was opened after an earlier reader of the file had closed (its mapping kept, if
// mappings are kept), or
// shares the mapping of a reader that is still open.
TEST_P(MappedRead, ReadsNeverServeBytesAnotherOpenHasChanged) {
    struct Change {
        const char *what;
        std::function<void(const std::string &path, const std::string &password)> make;
        std::function<void(const Table &reader)> check;
    };
    const Change changes[] = {
        {"a record posted by another open",
         [](const std::string &path, const std::string &pw) {
             Table w = Table::open(path, shared(pw));
             Record r = w.read(1234);
             r.setValue("NOTE", Value::text("posted by another open"));
             w.write(r);
         },
         [](const Table &t) {
             EXPECT_EQ(noteAt(t, 1234), "posted by another open");
             EXPECT_EQ(noteAt(t, 1233), noteOf(1233));
             EXPECT_EQ(noteAt(t, 1235), noteOf(1235));
         }},
        {"a record deleted by another open",
         [](const std::string &path, const std::string &pw) { Table::open(path, shared(pw)).setDeleted(77, true); },
         [](const Table &t) {
             EXPECT_TRUE(t.read(77).isDeleted());
             EXPECT_TRUE(t.isDeleted(77));
             EXPECT_FALSE(t.read(78).isDeleted());
         }},
        {"records appended by another open",
         [](const std::string &path, const std::string &pw) {
             Table w = Table::open(path, shared(pw));
             Record r = w.newRecord();
             for (std::uint32_t n = kRecords + 1; n <= kRecords + 700; ++n) {
                 r.setValue("SEQ", Value::number(n));
                 r.setValue("NOTE", Value::text("appended " + std::to_string(n)));
                 w.append(r);
             }
         },
         [](const Table &t) {
             for (std::uint32_t n : {kRecords + 1, kRecords + 350, kRecords + 700}) {
                 const Record r = t.read(n);
                 EXPECT_EQ(r.value("SEQ").asNumber(), n);
                 EXPECT_EQ(trimmed(r.value("NOTE").asText()), "appended " + std::to_string(n));
             }
             EXPECT_EQ(t.recordCount(), kRecords + 700);
         }},
        {"records posted and appended by another process",
         [](const std::string &path, const std::string &pw) {
             ASSERT_TRUE(inChild([&] {
                 Table w = Table::open(path, shared(pw));
                 Record r = w.read(2999);
                 r.setValue("NOTE", Value::text("posted by another process"));
                 w.write(r);
                 Record added = w.newRecord();
                 added.setValue("SEQ", Value::number(kRecords + 1));
                 added.setValue("NOTE", Value::text("appended by another process"));
                 w.append(added);
                 return true;
             }));
         },
         [](const Table &t) {
             EXPECT_EQ(noteAt(t, 2999), "posted by another process");
             EXPECT_EQ(noteAt(t, kRecords + 1), "appended by another process");
         }},
    };
    enum class Reader { Cold, Warm, Reopened, SharingAWarmOne };
    const std::pair<Reader, const char *> readers[] = {{Reader::Cold, "a reader that has read nothing"},
                                                       {Reader::Warm, "a reader that has read every record"},
                                                       {Reader::Reopened, "a reader opened after another closed"},
                                                       {Reader::SharingAWarmOne, "a reader beside a warm one"}};
    const std::string path = dir.file("2011.DBF");
    for (const Change &change : changes) {
        for (const auto &[kind, name] : readers) {
            SCOPED_TRACE(std::string(change.what) + ", " + name);
            writeTable(path, password(), kRecords);
            std::unique_ptr<Table> earlier, reader;
            if (kind == Reader::Reopened || kind == Reader::SharingAWarmOne) {
                earlier = std::make_unique<Table>(Table::open(path, shared(password())));
                readEvery(*earlier, shuffled(kRecords, 3));
                if (kind == Reader::Reopened) earlier.reset();
            }
            if (kind == Reader::Cold || kind == Reader::Warm)
                reader = std::make_unique<Table>(Table::open(path, shared(password())));
            if (kind == Reader::Warm) readEvery(*reader, shuffled(kRecords, 4));
            change.make(path, password());
            if (!reader) reader = std::make_unique<Table>(Table::open(path, shared(password())));
            change.check(*reader);
            if (kind == Reader::SharingAWarmOne) change.check(*earlier);
        }
    }
}

// A table that has read enough to map its file and is closed leaves nothing behind that keeps
// others out: the file can be had for exclusive use at once, here and in another process.
TEST_P(MappedRead, AClosedTableLeavesNoLockBehind) {
    const std::string path = dir.file("2011.DBF");
    writeTable(path, password(), kRecords);
    for (OpenOptions options : {shared(password()), exclusive(password())}) {
        SCOPED_TRACE(options.mode == OpenMode::Shared ? "shared" : "exclusive");
        {
            Table t = Table::open(path, options);
            readEvery(t, shuffled(kRecords, 5));
        }
        EXPECT_FALSE(Table::isInUse(path));
        EXPECT_FALSE(Table::isOpenExclusively(path));
        EXPECT_TRUE(inChild([&] {
            Table t = Table::open(path, exclusive(password()));
            return t.read(10).value("SEQ").asNumber() == 10;
        })) << "another process has the table for exclusive use";
        Table mine = Table::open(path, exclusive(password()));
        EXPECT_EQ(mine.read(kRecords).value("SEQ").asNumber(), kRecords);
    }
    // Only an open holds the file: two shared opens reading through one mapping, then one left.
    Table a = Table::open(path, shared(password()));
    Table b = Table::open(path, shared(password()));
    readEvery(a, shuffled(kRecords, 6));
    readEvery(b, shuffled(kRecords, 7));
    a.close();
    EXPECT_TRUE(Table::isInUse(path));
    b.close();
    EXPECT_FALSE(Table::isInUse(path));
}

// The file under the name is no longer the one that was mapped (another renamed over it, it
// was deleted and made anew) or was rewritten in place (zapped and refilled, packed): a new
// open reads the file as it now is, never the pages of the one before.
TEST_P(MappedRead, AFileReplacedOrRewrittenIsReadAsItNowIs) {
    auto otherNote = [](std::uint32_t n) { return "second writing, row " + std::to_string(n); };
    struct Case {
        const char *what;
        std::function<void(const TempDir &dir, const std::string &path, const std::string &pw)> rewrite;
        std::uint32_t count;
        std::function<std::string(std::uint32_t)> note;
    };
    const Case cases[] = {
        {"another file renamed over it",
         [&](const TempDir &d, const std::string &path, const std::string &pw) {
             writeTable(d.file("other.dbf"), pw, 2500, otherNote);
             std::filesystem::rename(d.file("other.dbf"), path);
         },
         2500, otherNote},
        {"deleted and made anew",
         [&](const TempDir &, const std::string &path, const std::string &pw) {
             os::removeFile(path);
             writeTable(path, pw, 2800, otherNote);
         },
         2800, otherNote},
        {"deleted by another program and made anew",
         [&](const TempDir &, const std::string &path, const std::string &pw) {
             std::filesystem::remove(path);
             writeTable(path, pw, 2800, otherNote);
         },
         2800, otherNote},
        {"zapped and refilled",
         [&](const TempDir &, const std::string &path, const std::string &pw) {
             Table t = Table::open(path, exclusive(pw));
             t.zap();
             Record r = t.newRecord();
             for (std::uint32_t n = 1; n <= 2000; ++n) {
                 r.setValue("SEQ", Value::number(n));
                 r.setValue("NOTE", Value::text(otherNote(n)));
                 t.append(r);
             }
         },
         2000, otherNote},
        {"packed (the first half deleted)",
         [&](const TempDir &, const std::string &path, const std::string &pw) {
             Table t = Table::open(path, exclusive(pw));
             for (std::uint32_t n = 1; n <= kRecords / 2; ++n) t.setDeleted(n, true);
             t.pack();
         },
         kRecords / 2, [](std::uint32_t n) { return noteOf(n + kRecords / 2); }},
    };
    const std::string path = dir.file("2011.DBF");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeTable(path, password(), kRecords);
        {
            Table t = Table::open(path, shared(password()));
            readEvery(t, shuffled(kRecords, 9));
        }
        c.rewrite(dir, path, password());
        Table t = Table::open(path, shared(password()));
        ASSERT_EQ(t.recordCount(), c.count);
        std::vector<std::uint32_t> order = shuffled(c.count, 10);
        for (std::uint32_t n : order) {
            const Record r = t.read(n);
            ASSERT_EQ(trimmed(r.value("NOTE").asText()), c.note(n)) << "record " << n;
        }
    }
}

// A file shorter than its header says: cut before an open (the open names the fault), or cut
// under a reader by a program that ignores the locks, before the reader has mapped the file or
// after, or after an earlier reader's mapping of the longer file was kept. The records still
// there read as written; those gone are reported as damaged; nothing crashes.
TEST_P(MappedRead, AFileShorterThanItsHeaderSaysIsReportedNotACrash) {
    const std::string path = dir.file("2011.DBF");
    const auto recordAt = [&](std::uint32_t n) {
        Table t = Table::open(path, shared(password()));
        return std::pair<std::uint64_t, std::uint64_t>{t.header().headerLength + std::uint64_t{n - 1} * t.header().recordLength,
                                                       t.header().recordLength};
    };
    struct Cut {
        const char *what;
        std::uint32_t kept;  // the records left whole
        bool midRecord;
    };
    const Cut cuts[] = {{"at a record's end", 2000, false}, {"inside a record", 1500, true}, {"to the header", 0, false}};
    enum class When { BeforeOpen, UnderAColdReader, UnderAMappedReader, AfterAKeptMapping };
    for (const Cut &cut : cuts) {
        for (When when : {When::BeforeOpen, When::UnderAColdReader, When::UnderAMappedReader, When::AfterAKeptMapping}) {
            SCOPED_TRACE(std::string(cut.what) + ", case " + std::to_string(static_cast<int>(when)));
            writeTable(path, password(), kRecords);
            const auto [start, length] = recordAt(cut.kept + 1);
            const std::uint64_t size = start + (cut.midRecord ? length / 2 : 0);
            auto cutShort = [&] { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0); };
            if (when == When::BeforeOpen || when == When::AfterAKeptMapping) {
                if (when == When::AfterAKeptMapping) {
                    Table t = Table::open(path, shared(password()));
                    readEvery(t, shuffled(kRecords, 11));
                }
                cutShort();
                try {
                    Table::open(path, shared(password()));
                    ADD_FAILURE() << "a file shorter than its header says opened";
                } catch (const DbfError &e) {
                    EXPECT_EQ(e.code(), ErrorCode::Damaged);
                    EXPECT_NE(std::string(e.what()).find("the header counts 3000 records but the file holds " +
                                                         std::to_string(cut.kept)),
                              std::string::npos)
                        << e.what();
                }
                continue;
            }
            Table reader = Table::open(path, shared(password()));
            if (when == When::UnderAMappedReader) readEvery(reader, shuffled(kRecords, 12));
            cutShort();
            for (std::uint32_t n : {cut.kept + 1, cut.kept + 2, kRecords})
                EXPECT_EQ(codeOf([&] { reader.read(n); }), ErrorCode::Damaged) << "record " << n;
            if (cut.kept > 0) readEvery(reader, shuffled(cut.kept, 13));
        }
    }
}

// Whether the process maps the file at `path` (or the file that was there).
bool isMapped(const std::string &path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.ends_with(" " + path) || line.ends_with(" " + path + " (deleted)")) return true;
    return false;
}

// A closed table's mapping is kept for the next open of its file, but a program left idle lets
// go of those idle for a while (its main window asks now and then), for another program may be
// replacing their files: each goes once it has idled as long as asked, and not before.
TEST_P(MappedRead, KeptMappingsGoOnceIdleAsLongAsAsked) {
    using namespace std::chrono_literals;
    const std::string older = dir.file("2010.DBF"), newer = dir.file("2011.DBF");
    const auto readAndClose = [&](const std::string &path) {
        writeTable(path, password(), kRecords);
        Table t = Table::open(path, shared(password()));
        readEvery(t, shuffled(kRecords, 5));
    };
    readAndClose(older);
    std::this_thread::sleep_for(1s);
    readAndClose(newer);
    ASSERT_TRUE(isMapped(older) && isMapped(newer)) << "closed tables keep their mappings for the next open";

    os::letGoOfKeptMappingsUnusedFor(500ms);
    EXPECT_FALSE(isMapped(older));
    EXPECT_TRUE(isMapped(newer));
    os::letGoOfKeptMappings();
    EXPECT_FALSE(isMapped(newer));
    // The next open reads the file as ever.
    Table t = Table::open(newer, shared(password()));
    readEvery(t, shuffled(kRecords, 6));
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, MappedRead, ::testing::Values("", kPassword),
                         [](const auto &info) { return std::string(info.param).empty() ? "plain" : "encrypted"; });

}  // namespace
}  // namespace tarlo::dbf::store::mapped_read
