/*
 * Exercises Table, Record and Scanner on real files in a temporary directory that each test makes
 * for itself. The usual path is to create a table, append records, close it explicitly or by
 * leaving a scope, then open it again and check what comes back. Some tests read the raw bytes
 * instead, to pin the file format or the encryption. Small helpers build the field list, append
 * numbered rows, collect the record numbers a scan yields, and turn a thrown DbfError into a value
 * whose code and message can be checked.
 */
#include "core/dbf/store/Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/dbf/DbfError.h"
#include "core/dbf/Text.h"
#include "core/dbf/os/Cipher.h"
#include "tests/core/dbf/support/Layouts.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf::store {
namespace {

using test::field;
using test::TempDir;

// Returns a copy of the thrown error, so that a test can check both code and message after the
// call. If nothing is thrown, the failure is recorded without ending the test and a State error
// with an empty message is returned. A caller expecting State still fails then, through
// ADD_FAILURE. Exceptions of other types pass through.
template <typename F>
DbfError errorOf(F &&f) {
    try {
        f();
    } catch (const DbfError &e) {
        return e;
    }
    ADD_FAILURE() << "no DbfError thrown";
    return DbfError(ErrorCode::State, "");
}

// Gives a record of 1 + 13 + 35 + 10 + 8 + 1 = 68 bytes, the first being the deletion flag. The
// header test and the block arithmetic of the scan test depend on these widths, so a changed field
// changes their numbers too.
std::vector<FieldDef> pupilFields() {
    return {field("UPN", FieldType::Character, 13), field("SURNAME", FieldType::Character, 35),
            field("PUPIL_ID", FieldType::Float, 10, 0), field("DOB", FieldType::Date),
            field("ON_ROLL", FieldType::Logical)};
}

// Collects record numbers in scan order, so comparing the result checks order as well as
// membership. Deleted records appear only when showDeleted is true.
std::vector<std::uint32_t> visible(const Table &t, bool showDeleted = false) {
    std::vector<std::uint32_t> recnos;
    Scanner s(t, showDeleted);
    while (s.next()) recnos.push_back(s.record().recno());
    return recnos;
}

// Numbers from 1 on each call, so PUPIL_ID equals the record number only when the table was empty
// before. Tests use that to recognise a record after a scan or a pack. ON_ROLL is true for even
// numbers; UPN and DOB are left unset.
void appendPupils(Table &t, int n) {
    for (int i = 1; i <= n; ++i) {
        Record r = t.newRecord();
        r.setValue("SURNAME", Value::text("Pupil " + std::to_string(i)));
        r.setValue("PUPIL_ID", Value::number(i));
        r.setValue("ON_ROLL", Value::logical(i % 2 == 0));
        t.append(r);
    }
}

void expectSameFields(const std::vector<FieldDef> &a, const std::vector<FieldDef> &b) {
    // A fatal assertion in a helper returns from the helper only, and the calling test goes on.
    // Here it keeps b[i] below from running past the end of a shorter list.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].name);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].width, b[i].width);
        EXPECT_EQ(a[i].decimals, b[i].decimals);
    }
}

TEST(Table, YearTableLayoutSurvivesCloseAndReopen) {
    TempDir dir;
    auto fields = test::yearTableFields();
    // Guards the fixture itself: should the layout lose or gain a field, the test stops here
    // rather than checking a different table.
    ASSERT_EQ(fields.size(), 105u);
    Table::create(dir.file("2011.DBF"), fields).close();
    Table t = Table::open(dir.file("2011.DBF"));
    expectSameFields(t.fields(), fields);
    EXPECT_EQ(t.recordCount(), 0u);
}

TEST(Table, FiveHundredAndTwoFieldsSurviveCloseAndReopen) {
    TempDir dir;
    auto fields = test::wideFields(502);
    {
        Table t = Table::create(dir.file("FULL.DBF"), fields);
        Record r = t.newRecord();
        // F500 is a Character field of width 1 + 500 % 40 = 21, so the 12-byte text fits and comes
        // back padded, which is why the check below takes 12 bytes. F497 is a Float with 4
        // decimals, and 123.5 is exact in binary, so plain equality works.
        r.setValue("F500", Value::text("last but one"));
        r.setValue("F497", Value::number(123.5));
        t.append(r);
    }
    Table t = Table::open(dir.file("FULL.DBF"));
    expectSameFields(t.fields(), fields);
    Record r = t.read(1);
    EXPECT_EQ(r.value("F500").asText().substr(0, 12), "last but one");
    EXPECT_EQ(r.value("F497").asNumber(), 123.5);
}

TEST(Table, WideCharacterFieldsHoldTheirWholeWidth) {
    TempDir dir;
    // Widths count bytes: "ł" takes two in UTF-8, so 510 + 2 fills the 512-byte field exactly.
    // Both values fill their fields, leaving no padding to strip before comparing.
    const std::string v800(800, 'x'), v512 = std::string(510, 'y') + "ł";
    {
        Table t = Table::create(dir.file("AM7.DBF"), {field("IMPORT_EXT", FieldType::Character, 800),
                                                      field("IMPORT_VAL", FieldType::Character, 512),
                                                      field("TARLO_VAL", FieldType::Character, 10)});
        Record r = t.newRecord();
        r.setValue("IMPORT_EXT", Value::text(v800));
        r.setValue("IMPORT_VAL", Value::text(v512));
        t.append(r);
    }
    Table t = Table::open(dir.file("am7.dbf"));
    // Widths of 800 and 512 do not fit the single width byte of a classic DBF field descriptor, so
    // they must be read back whole and not cut to their low byte.
    EXPECT_EQ(t.fields()[0].width, 800);
    EXPECT_EQ(t.fields()[1].width, 512);
    EXPECT_EQ(t.header().recordLength, 1 + 800 + 512 + 10);
    Record r = t.read(1);
    EXPECT_EQ(r.value("IMPORT_EXT").asText(), v800);
    EXPECT_EQ(r.value("IMPORT_VAL").asText(), v512);
    // One byte over the width is refused when the value is set, before any write, and not silently
    // shortened.
    EXPECT_EQ(errorOf([&] { r.setValue("IMPORT_EXT", Value::text(std::string(801, 'z'))); }).code(),
              ErrorCode::InvalidValue);
}

TEST(Table, HeaderIsWhatOtherDbfToolsWrite) {
    TempDir dir;
    {
        // The inner scope closes the table before its bytes are read, so the file examined is the
        // finished one.
        Table t = Table::create(dir.file("Pupils.dbf"), pupilFields());
        appendPupils(t, 3);
    }
    auto bytes = test::readBytes(dir.file("Pupils.dbf"));
    // Main header, five 32-byte descriptors and a terminator make 193 bytes, and a record takes
    // 68. With three records and the end mark the file is 193 + 204 + 1 = 398 bytes long.
    const std::size_t headerLength = 32 + 5 * 32 + 1, recordLength = 1 + 13 + 35 + 10 + 8 + 1;
    ASSERT_EQ(bytes.size(), headerLength + 3 * recordLength + 1);
    EXPECT_EQ(bytes[0], 0x03);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The file stores the year as an offset from 1900, the same base as tm_year; HeaderInfo adds
    // the 1900 back, as checked further down.
    EXPECT_EQ(bytes[1], tm.tm_year);
    EXPECT_EQ(bytes[4], 3);
    // Header and record lengths are stored low byte first. The shift binds tighter than the
    // bitwise or, so 193 is read as 0xC1 | 0x00 << 8.
    EXPECT_EQ(bytes[8] | bytes[9] << 8, static_cast<int>(headerLength));
    EXPECT_EQ(bytes[10] | bytes[11] << 8, static_cast<int>(recordLength));
    EXPECT_EQ(bytes[29], 0xF0) << "UTF-8 language driver";
    EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 35), "UPN");
    // Offsets inside a descriptor count from its start at byte 32: the type letter lies at 11 and
    // the width at 16.
    EXPECT_EQ(bytes[32 + 11], 'C');
    EXPECT_EQ(bytes[32 + 16], 13);
    EXPECT_EQ(bytes[headerLength - 1], 0x0D);
    EXPECT_EQ(bytes[headerLength], ' ') << "first record, not deleted";
    EXPECT_EQ(bytes.back(), 0x1A);

    Table t = Table::open(dir.file("Pupils.dbf"));
    HeaderInfo h = t.header();
    EXPECT_EQ(h.recordCount, 3u);
    EXPECT_EQ(h.updatedYear, tm.tm_year + 1900);
    EXPECT_FALSE(h.encrypted);
}

TEST(Table, NamesResolveWithoutRegardToCase) {
    TempDir dir;
    Table::create(dir.file("Pupils.dbf"), pupilFields()).close();
    Table t = Table::open(dir.file("PUPILS.DBF"));
    // path() reports the spelling found on disk, not the one asked for.
    EXPECT_EQ(t.path(), dir.file("Pupils.dbf"));
    t.close();
    Table::create(dir.file("PUPILS.DBF"), pupilFields()).close();  // replaces the file, keeps its spelling
    // This pair of checks needs a file system that tells case apart; on another, both spellings
    // would name the one file and the second check would fail.
    EXPECT_TRUE(std::filesystem::exists(dir.file("Pupils.dbf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("PUPILS.DBF")));
    EXPECT_EQ(errorOf([&] { Table::open(dir.file("Pupil.dbf")); }).code(), ErrorCode::NotFound);
}

TEST(Table, UnicodeNamesRoundTripAndTooLongValuesAreRefused) {
    TempDir dir;
    const std::string name = "Łucja O'Neill-Nguyễn";
    {
        Table t = Table::create(dir.file("Pupils.dbf"), pupilFields());
        Record r = t.newRecord();
        r.setValue("SURNAME", Value::text(name));
        t.append(r);
        // The refusal comes from setValue, after the record has been appended, so the stored UPN
        // stays as it was; the last check finds it blank.
        DbfError e = errorOf([&] { r.setValue("UPN", Value::text("Nguyễn-Nguyễn")); });  // 13 characters, 17 bytes
        EXPECT_EQ(e.code(), ErrorCode::InvalidValue);
        EXPECT_NE(std::string(e.what()).find("UPN"), std::string::npos);
    }
    Table t = Table::open(dir.file("Pupils.dbf"));
    std::string back = t.read(1).value("SURNAME").asText();
    // Strips the padding up to the field width. For a wholly blank value find_last_not_of returns
    // npos, npos + 1 wraps to 0, and the string becomes empty.
    back.erase(back.find_last_not_of(' ') + 1);
    EXPECT_EQ(back, name);
    // A Character field that was not set reads as blanks over its whole width, not as an empty
    // string.
    EXPECT_EQ(t.read(1).value("UPN").asText(), std::string(13, ' '));
}

TEST(Table, AppendReadWriteAndPost) {
    TempDir dir;
    Table t = Table::create(dir.file("Pupils.dbf"), pupilFields());
    appendPupils(t, 5);
    EXPECT_EQ(t.recordCount(), 5u);
    // The record carries its number from read(), and write() puts it back at that place. 29
    // February 2004 is a real leap day, so the date must survive unchanged.
    Record r = t.read(3);
    EXPECT_EQ(r.recno(), 3u);
    EXPECT_EQ(r.value("PUPIL_ID").asNumber(), 3);
    r.setValue("DOB", Value::date(Date::fromYmd(2004, 2, 29)));
    t.write(r);
    EXPECT_EQ(t.read(3).value("DOB").asDate(), Date::fromYmd(2004, 2, 29));
    t.close();

    t = Table::open(dir.file("Pupils.dbf"));
    EXPECT_EQ(t.read(3).value("DOB").asDate(), Date::fromYmd(2004, 2, 29));
    EXPECT_EQ(t.read(5).value("SURNAME").asText().substr(0, 7), "Pupil 5");
    // Record numbers run from 1 to recordCount(), so with five records both 6 and 0 are refused as
    // arguments.
    EXPECT_EQ(errorOf([&] { t.read(6); }).code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(errorOf([&] { t.read(0); }).code(), ErrorCode::InvalidArgument);
}

// An exclusive open reads what it has just appended or rewritten, whether the record lies in
// the part of the file read so far or beyond it, and however the file grew in between.
TEST(Table, ExclusiveReadsSeeEachAppendAndRewriteAtOnce) {
    for (const char *password : {"", "k#r#vbo"}) {
        SCOPED_TRACE(*password ? "encrypted" : "plain");
        TempDir dir;
        Table t =
            Table::create(dir.file("Pupils.dbf"), pupilFields(), {.mode = OpenMode::Exclusive, .password = password});
        appendPupils(t, 40);
        EXPECT_EQ(t.read(40).value("PUPIL_ID").asNumber(), 40);
        // Appends one record at a time and reads it back at once, so each step reads just past
        // what the table held before.
        for (int i = 41; i <= 400; ++i) {
            Record r = t.newRecord();
            r.setValue("PUPIL_ID", Value::number(i));
            t.append(r);
            ASSERT_EQ(t.read(static_cast<std::uint32_t>(i)).value("PUPIL_ID").asNumber(), i);
            // Rewrites a record halfway back: record 20 when i is 41, record 200 when i is 400.
            // Early rounds touch the first batch of 40, and from i = 82 on the records are ones
            // this loop appended.
            Record earlier = t.read(static_cast<std::uint32_t>(i / 2));
            earlier.setValue("SURNAME", Value::text("Seen by " + std::to_string(i)));
            t.write(earlier);
            ASSERT_EQ(trimmedRight(t.read(static_cast<std::uint32_t>(i / 2)).value("SURNAME").asText()),
                      "Seen by " + std::to_string(i));
        }
        std::vector<double> ids;
        Scanner s(t, true);
        while (s.next()) ids.push_back(s.record().value("PUPIL_ID").asNumber());
        ASSERT_EQ(ids.size(), 400u);
        // The rewrites changed surnames only, so the scan must still yield the ids 1 to 400 in
        // order, with no record lost, repeated or moved.
        for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<double>(i + 1));
    }
}

// A scan reads its blocks from the file apart from the single reads (which go through the
// mapping): both must see the same records, including those still buffered by a bulk append,
// records rewritten after the scan's first block, and those another opener appended since.
TEST(Table, ScansInBlocksSeeWhatSingleReadsSee) {
    constexpr int kFirst = 4100;  // four whole 64 KB blocks and a short one
    for (const char *password : {"", "k#r#vbo"}) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(std::string(*password ? "encrypted" : "plain") + (shared ? ", shared" : ", bulk"));
            TempDir dir;
            const std::string path = dir.file("Pupils.dbf");
            const OpenMode mode = shared ? OpenMode::Shared : OpenMode::Exclusive;
            Table t = Table::create(path, pupilFields(), {.mode = mode, .password = password});
            // Only the exclusive round uses a bulk scope. It is not committed before the scan, so
            // the scan has to take account of records still buffered.
            if (!shared) t.beginBulk();
            appendPupils(t, kFirst);
            // The second opener exists only in the shared round. Being declared after t, it is
            // destroyed first.
            std::optional<Table> other;
            if (shared) other.emplace(Table::open(path, {.password = password}));
            Table &writer = shared ? *other : t;
            // At 68 bytes a record, 963 whole records (65,484 bytes) fit in 64 KB, so 963 and 964
            // lie on either side of the first block's edge. Records 1 and 4100 are the ends of the
            // first batch.
            for (const std::uint32_t recno : {1u, 963u, 964u, 2500u, 4100u}) {
                Record r = writer.read(recno);
                r.setValue("SURNAME", Value::text("Rewritten " + std::to_string(recno)));
                writer.write(r);
            }
            // Carries the ids on from 4101, so PUPIL_ID still equals the record number throughout,
            // which the scan below checks.
            for (int i = kFirst + 1; i <= kFirst + 700; ++i) {
                Record r = writer.newRecord();
                r.setValue("PUPIL_ID", Value::number(i));
                writer.append(r);
            }
            // In the shared round the last 700 records came in through the other Table, so t takes
            // up the new state of the file before its count is checked.
            if (shared) t.refresh();
            ASSERT_EQ(t.recordCount(), static_cast<std::uint32_t>(kFirst + 700));
            Scanner s(t, true);
            std::uint32_t seen = 0;
            while (s.next()) {
                ++seen;
                ASSERT_EQ(s.record().recno(), seen);
                // A single read between two steps of the scan also shows that the two ways of
                // reading do not disturb each other.
                const Record one = t.read(seen);
                // Compares the raw record bytes, the deletion flag included, so a difference in a
                // field the test does not name is caught too.
                ASSERT_TRUE(std::equal(one.data(), one.data() + one.size(), s.record().data())) << "record " << seen;
                ASSERT_EQ(s.record().value("PUPIL_ID").asNumber(), seen);
            }
            EXPECT_EQ(seen, static_cast<std::uint32_t>(kFirst + 700));
            EXPECT_EQ(trimmedRight(t.read(2500).value("SURNAME").asText()), "Rewritten 2500");
        }
    }
}

TEST(Table, BulkAppendsAreBufferedYetReadableAndKeptAtClose) {
    TempDir dir;
    {
        // The bulk scope is left open on purpose: the table goes out of scope without
        // commitBulk(), and its closing has to write what is still buffered.
        Table t = Table::create(dir.file("big.dbf"), pupilFields(), {.mode = OpenMode::Exclusive});
        t.beginBulk();
        appendPupils(t, 20000);  // crosses the buffer limit several times
        EXPECT_EQ(t.read(19999).value("PUPIL_ID").asNumber(), 19999);
        // Edits and deletes records near the end, the ones most likely still in the buffer, so
        // changes have to reach buffered records as well as those already in the file.
        Record r = t.read(20000);
        r.setValue("SURNAME", Value::text("changed while buffered"));
        t.write(r);
        t.setDeleted(19998, true);
        EXPECT_TRUE(t.isDeleted(19998));
    }
    Table t = Table::open(dir.file("big.dbf"));
    EXPECT_EQ(t.recordCount(), 20000u);
    EXPECT_EQ(t.read(20000).value("SURNAME").asText().substr(0, 22), "changed while buffered");
    EXPECT_TRUE(t.isDeleted(19998));
    EXPECT_EQ(visible(t).size(), 19999u);
    EXPECT_EQ(test::readBytes(dir.file("big.dbf")).back(), 0x1A);
}

// A staging table (exclusive, flushed at close) keeps what it appends in memory, well past a
// bulk scope's buffer, and the edits and deletions made afterwards to its first records as much
// as to its last reach the file when it closes: plain and encrypted. A process killed before the
// close leaves a table that opens sound and that the next run makes anew.
TEST(Table, AStagingTableKeepsItsRecordsUntilItClosesAndAKillLeavesItSound) {
    struct Case {
        const char *name;
        std::string password;
    };
    for (const Case &c : {Case{"plain", ""}, Case{"encrypted", "staging secret"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("INTERIM.DBF");
        // The same options create the staging table in the child process and in the final run; the
        // checks reopen it with default options and the password alone.
        const OpenOptions staging{.mode = OpenMode::Exclusive, .password = c.password, .commit = CommitLevel::AtClose};
        {
            Table t = Table::create(path, pupilFields(), staging);
            appendPupils(t, 20000);  // well past a bulk scope's buffer
            // The first, a middle and the last record are edited, and the second and last but one
            // deleted, so changes are tested at both ends of what is held in memory.
            for (std::uint32_t recno : {1u, 9000u, 20000u}) {
                Record r = t.read(recno);
                r.setValue("SURNAME", Value::text("Edited " + std::to_string(recno)));
                t.write(r);
            }
            t.setDeleted(2, true);
            t.setDeleted(19999, true);
            EXPECT_EQ(trimmedRight(t.read(9000).value("SURNAME").asText()), "Edited 9000");
            t.close();
        }
        Table t = Table::open(path, {.password = c.password});
        ASSERT_EQ(t.recordCount(), 20000u);
        for (std::uint32_t recno : {1u, 9000u, 20000u})
            EXPECT_EQ(trimmedRight(t.read(recno).value("SURNAME").asText()), "Edited " + std::to_string(recno));
        // A record that was neither edited nor deleted must arrive intact as well.
        EXPECT_EQ(t.read(12345).value("PUPIL_ID").asNumber(), 12345);
        EXPECT_TRUE(t.isDeleted(2));
        EXPECT_TRUE(t.isDeleted(19999));
        EXPECT_EQ(visible(t).size(), 19998u);
        // Closed before the bytes are read and before the fork, so the child process inherits no
        // open table.
        t.close();
        EXPECT_EQ(test::readBytes(path).back(), 0x1A);

        // Killed part-way through staging: nothing it held reaches the file, which opens as an
        // empty table, and the next run's table replaces it.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // SIGKILL ends the child without running destructors, so the table is not closed. If
        // creating or appending throws, the child exits with 3 instead, and the signal check in
        // the parent fails. Using _exit keeps the child from running the test program's exit
        // handlers.
        if (pid == 0) {
            try {
                Table killed = Table::create(path, pupilFields(), staging);
                appendPupils(killed, 20000);
                ::raise(SIGKILL);
            } catch (...) {}
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        {
            // The scope closes this table before the next create replaces the file. Scanning with
            // deleted records shown proves that no record is left in any state.
            Table left = Table::open(path, {.password = c.password});
            EXPECT_EQ(left.recordCount(), 0u);
            EXPECT_TRUE(visible(left, true).empty());
        }
        Table next = Table::create(path, pupilFields(), staging);
        appendPupils(next, 3);
        next.close();
        EXPECT_EQ(visible(Table::open(path, {.password = c.password})).size(), 3u);
    }
}

TEST(Table, DeleteHidesRecallShowsPackRemovesZapEmpties) {
    TempDir dir;
    Table t = Table::create(dir.file("Pupils.dbf"), pupilFields(), {.mode = OpenMode::Exclusive});
    appendPupils(t, 6);
    // Two records are deleted and one recalled, so the pack must drop record 2 and keep record 5,
    // showing that a recall fully undoes a deletion.
    t.setDeleted(2, true);
    t.setDeleted(5, true);
    EXPECT_EQ(visible(t), (std::vector<std::uint32_t>{1, 3, 4, 6}));
    EXPECT_EQ(visible(t, true), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    t.setDeleted(5, false);
    EXPECT_EQ(visible(t), (std::vector<std::uint32_t>{1, 3, 4, 5, 6}));

    std::vector<std::uint32_t> progress;
    // The total is the count before packing, deleted records included: the last report is 6 of 6
    // although only 5 records remain.
    t.pack([&](std::uint32_t done, std::uint32_t total) {
        EXPECT_EQ(total, 6u);
        progress.push_back(done);
    });
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 6u);
    EXPECT_EQ(t.recordCount(), 5u);
    std::vector<double> ids;
    Scanner s(t, true);
    while (s.next()) ids.push_back(s.record().value("PUPIL_ID").asNumber());
    EXPECT_EQ(ids, (std::vector<double>{1, 3, 4, 5, 6}));
    t.close();
    t = Table::open(dir.file("Pupils.dbf"), {.mode = OpenMode::Exclusive});
    EXPECT_EQ(t.recordCount(), 5u);
    // Packing closes the gap and renumbers: pupil 3 is now record 2, so record numbers held from
    // before a pack are no longer valid.
    EXPECT_EQ(t.read(2).value("PUPIL_ID").asNumber(), 3);

    t.zap();
    EXPECT_EQ(t.recordCount(), 0u);
    EXPECT_TRUE(visible(t, true).empty()) << "at the end from the start";
    t.close();
    t = Table::open(dir.file("Pupils.dbf"));
    EXPECT_EQ(t.recordCount(), 0u);
    // An emptied table is its header and the end mark, so the file has to shrink and not merely
    // record a count of zero.
    EXPECT_EQ(test::readBytes(dir.file("Pupils.dbf")).size(), t.header().headerLength + 1u);
    std::size_t leftovers = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path())) leftovers += e.path().filename() != "Pupils.dbf";
    EXPECT_EQ(leftovers, 0u) << "pack leaves no working file behind";
}

TEST(Table, PackAndZapNeedExclusiveUse) {
    TempDir dir;
    Table t = Table::create(dir.file("Pupils.dbf"), pupilFields());
    appendPupils(t, 2);
    // The table was created with the default mode, which is not exclusive, so both calls are
    // refused with State; the count afterwards shows that they changed nothing.
    EXPECT_EQ(errorOf([&] { t.pack(); }).code(), ErrorCode::State);
    EXPECT_EQ(errorOf([&] { t.zap(); }).code(), ErrorCode::State);
    EXPECT_EQ(t.recordCount(), 2u);
}

TEST(Table, ReadOnlyOpensRefuseWrites) {
    TempDir dir;
    {
        Table t = Table::create(dir.file("PData.dbf"), pupilFields());
        appendPupils(t, 1);
    }
    Table t = Table::open(dir.file("PData.dbf"), {.access = os::Access::ReadOnly});
    Record r = t.read(1);
    // The table opens and reads normally; each changing call is refused with State. Asking for
    // exclusive use together with read-only access is a contradiction in the options, so that open
    // itself fails with InvalidArgument.
    EXPECT_EQ(errorOf([&] { t.write(r); }).code(), ErrorCode::State);
    EXPECT_EQ(errorOf([&] { t.append(r); }).code(), ErrorCode::State);
    EXPECT_EQ(errorOf([&] { t.setDeleted(1, true); }).code(), ErrorCode::State);
    EXPECT_EQ(errorOf([&] {
                  Table::open(dir.file("PData.dbf"), {.access = os::Access::ReadOnly, .mode = OpenMode::Exclusive});
              }).code(),
              ErrorCode::InvalidArgument);
}

TEST(Table, FullCommitLevelWritesThrough) {
    TempDir dir;
    Table t = Table::create(dir.file("Counter.dbf"), {field("NEXT_ID", FieldType::Float, 10, 0)},
                            {.mode = OpenMode::Exclusive, .commit = CommitLevel::Full});
    Record r = t.newRecord();
    r.setValue("NEXT_ID", Value::number(1));
    t.append(r);
    // Another reader sees the record at once: nothing waits in a buffer.
    auto bytes = test::readBytes(dir.file("Counter.dbf"));
    // The table is still open here, so both the record count and the record must already be in the
    // file. Its size is 32 for the header, 32 for one descriptor, 1 terminator, 1 + 10 for the
    // record and 1 end mark: 77 bytes.
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes.size(), 32u + 32 + 1 + 11 + 1);
}

TEST(Table, CreateRefusesUnsoundFieldLists) {
    TempDir dir;
    // Each case breaks one rule. ELEVENCHARS has 11 characters, one too many; "A" and "a" clash
    // because names ignore case; each 40,000-byte field passes alone, but together they make a
    // record of 80,001 bytes, more than the two-byte length in the header can hold.
    struct Case {
        const char *why;
        std::vector<FieldDef> fields;
    } cases[] = {
        {"no fields", {}},
        {"name too long", {field("ELEVENCHARS", FieldType::Character, 1)}},
        {"name with a blank", {field("A B", FieldType::Character, 1)}},
        {"name starting with a digit", {field("1A", FieldType::Character, 1)}},
        {"name twice", {field("A", FieldType::Character, 1), field("a", FieldType::Numeric, 2)}},
        {"character width 0", {field("A", FieldType::Character, 0)}},
        {"numeric too wide", {field("A", FieldType::Numeric, 21)}},
        {"decimals leave no room", {field("A", FieldType::Numeric, 3, 2)}},
        {"logical width 2", {field("A", FieldType::Logical, 2)}},
        {"date width 6", {field("A", FieldType::Date, 6)}},
        {"records too long", {field("A", FieldType::Character, 40000), field("B", FieldType::Character, 40000)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        DbfError e = errorOf([&] { Table::create(dir.file("bad.dbf"), c.fields); });
        EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
        EXPECT_NE(std::string(e.what()).find("bad.dbf"), std::string::npos);
    }
    // Refusal has to come before the file is made, or leave nothing behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.dbf")));
}

TEST(Table, EncryptedTablesHideTheirRecordsAndNeedThePassword) {
    TempDir dir;
    const std::string name = "Łucja O'Neill-Nguyễn";
    {
        Table t = Table::create(dir.file("USERS.DBF"), pupilFields(), {.password = "k#r#vbo"});
        for (int i = 0; i < 3; ++i) {
            Record r = t.newRecord();
            r.setValue("SURNAME", Value::text(name));
            r.setValue("UPN", Value::text("A123456789012"));
            r.setValue("PUPIL_ID", Value::number(i + 1));
            t.append(r);
        }
        t.setDeleted(2, true);
    }
    auto bytes = test::readBytes(dir.file("USERS.DBF"));
    std::string text(bytes.begin(), bytes.end());
    // Searches the raw file for ASCII pieces of the stored values; field names lie in the header,
    // which is not encrypted.
    EXPECT_EQ(text.find("Neill"), std::string::npos);
    EXPECT_EQ(text.find("A123456789012"), std::string::npos);
    EXPECT_NE(text.find("SURNAME"), std::string::npos) << "field descriptors stay readable";
    // Byte 15 of the header is the encryption flag, which lets an open without a password be
    // refused rather than return scrambled records.
    EXPECT_EQ(bytes[15], 1);

    Table t = Table::open(dir.file("users.dbf"), {.password = "k#r#vbo"});
    EXPECT_TRUE(t.header().encrypted);
    EXPECT_EQ(t.read(3).value("SURNAME").asText().substr(0, name.size()), name);
    EXPECT_EQ(visible(t), (std::vector<std::uint32_t>{1, 3}));
    t.close();

    // This password differs only in the case of its last letter, so passwords, unlike file and
    // field names, are compared exactly.
    DbfError wrong = errorOf([&] { Table::open(dir.file("USERS.DBF"), {.password = "k#r#vbO"}); });
    EXPECT_EQ(wrong.code(), ErrorCode::WrongPassword);
    EXPECT_EQ(std::string(wrong.what()), "Table " + dir.file("USERS.DBF") + " cannot be opened: wrong table password");
    DbfError none = errorOf([&] { Table::open(dir.file("USERS.DBF")); });
    EXPECT_EQ(none.code(), ErrorCode::WrongPassword);
    EXPECT_NE(std::string(none.what()).find("USERS.DBF"), std::string::npos);

    t = Table::open(dir.file("USERS.DBF"), {.mode = OpenMode::Exclusive, .password = "k#r#vbo"});
    // The cipher takes the record number as an input, so a record that moves from place 3 to place
    // 2 cannot be copied as stored bytes: it would decrypt to something else.
    t.pack();
    EXPECT_EQ(t.recordCount(), 2u);
    EXPECT_EQ(t.read(2).value("PUPIL_ID").asNumber(), 3) << "records re-encrypted at their new place";
}

// A record rewritten in place must not give away how its two versions differ.
TEST(Table, ARewrittenShortRecordDoesNotRevealTheXorOfItsVersions) {
    TempDir dir;
    const std::string path = dir.file("Counter.dbf");
    Table t = Table::create(path, {test::field("NEXT_ID", FieldType::Numeric, 10, 0)}, {.password = "k#r#vbo"});
    // The flag and a 10-byte number would make 11 bytes; the data are padded to 16, giving 1 + 16
    // = 17.
    EXPECT_EQ(t.header().recordLength, 17) << "the data of a short record is padded to one cipher block";
    Record r = t.newRecord();
    r.setValue("NEXT_ID", Value::number(1000));
    t.append(r);
    const std::uint64_t at = t.header().headerLength;
    // Takes the 16 encrypted bytes of record 1 straight from the file, skipping the header and the
    // deletion flag, which is stored in clear.
    auto stored = [&] {
        auto bytes = test::readBytes(path);
        return std::vector<unsigned char>(bytes.begin() + at + 1, bytes.begin() + at + 17);
    };
    const std::vector<unsigned char> before = stored();
    // Copied now, because r is changed in place for the second version.
    std::vector<unsigned char> plainBefore(r.data() + 1, r.data() + 17);
    r.setValue("NEXT_ID", Value::number(1001));
    t.write(r);
    const std::vector<unsigned char> after = stored();
    std::vector<unsigned char> plainAfter(r.data() + 1, r.data() + 17);
    // With the same keystream for both versions, all 16 positions would match. With unrelated
    // keystreams a byte matches by chance about once in 256, so 8 or more matches are practically
    // impossible.
    int sameXor = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        sameXor += (before[i] ^ after[i]) == (plainBefore[i] ^ plainAfter[i]);
    EXPECT_LT(sameXor, 8) << "ciphertexts XOR to the plaintexts' XOR";
    t.close();
    t = Table::open(path, {.password = "k#r#vbo"});
    EXPECT_EQ(t.read(1).value("NEXT_ID").asNumber(), 1001);
    // The padding belongs to the record, not to the schema: it must not show up as a second field.
    EXPECT_EQ(t.schema()->fields().size(), 1u);
}

// Records written many at a time (a bulk scope's block, encrypted together) hold the bytes each
// record encrypted on its own at its place holds, as tables written record by record always have,
// and a block of them reads back whole. Layouts whose record data end inside a cipher block, fill
// whole blocks, and are padded to one block; enough records to fill the write buffer more than
// once, so that later blocks start at later places.
TEST(Table, RecordsEncryptedTogetherAreTheBytesOfRecordsEncryptedOneByOne) {
    struct Case {
        const char *why;
        std::vector<FieldDef> fields;
        int records;
    };
    // The data of one record come to 1010 bytes (63 blocks of 16 and 2 over), 1024 bytes (exactly
    // 64 blocks) and 10 bytes padded to 16.
    const Case cases[] = {
        {"tail inside a block", {field("A", FieldType::Character, 250), field("B", FieldType::Character, 250),
                                 field("C", FieldType::Character, 250), field("D", FieldType::Character, 250),
                                 field("N", FieldType::Numeric, 10, 0)}, 1300},
        {"whole blocks", {field("A", FieldType::Character, 254), field("B", FieldType::Character, 254),
                          field("C", FieldType::Character, 254), field("D", FieldType::Character, 254),
                          field("N", FieldType::Numeric, 8, 0)}, 1100},
        {"padded to one block", {field("N", FieldType::Numeric, 10, 0)}, 40000},
    };
    const os::Cipher::Salt salt{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    const std::string password = "k#r#vbo";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        // Both tables must get the same salt, or their bytes could not be compared. The override
        // lasts for one round of the loop and holds a reference to salt, which outlives it.
        os::Cipher::SaltOverride fixedSalt([&] { return salt; });
        std::vector<std::vector<std::uint8_t>> plain;
        // Writes the same rows to whichever table it is given; only the first call keeps the plain
        // bytes, as the expected content for both checks below.
        auto fill = [&](Table &t, bool keep) {
            for (int i = 1; i <= c.records; ++i) {
                Record r = t.newRecord();
                for (const FieldDef &f : c.fields)
                    r.setValue(f.name, f.type == FieldType::Numeric
                                           ? Value::number(i * 7 % 100000)
                                           : Value::text(f.name + std::to_string(i * 31) + std::string(i % 40, 'x')));
                // Sets the flag before the append, so deleted records pass through the bulk path
                // too. The first is record 97, one of the starting places used further down.
                if (i % 97 == 0) r.setDeleted(true);
                if (keep) plain.emplace_back(r.data(), r.data() + t.header().recordLength);
                t.append(r);
            }
        };
        Table together = Table::create(dir.file("together.dbf"), c.fields,
                                       {.mode = OpenMode::Exclusive, .password = password});
        together.beginBulk();
        fill(together, true);
        together.commitBulk();
        together.close();
        Table oneByOne = Table::create(dir.file("onebyone.dbf"), c.fields, {.password = password});
        fill(oneByOne, false);
        // Taken while the table is open and then used for both files, which share their field list
        // and therefore their layout.
        const std::size_t length = oneByOne.header().recordLength, at = oneByOne.header().headerLength;
        oneByOne.close();

        const auto a = test::readBytes(dir.file("together.dbf")), b = test::readBytes(dir.file("onebyone.dbf"));
        const std::size_t bytes = length * static_cast<std::size_t>(c.records);
        ASSERT_GE(a.size(), at + bytes);
        ASSERT_GE(b.size(), at + bytes);
        EXPECT_TRUE(std::equal(a.begin() + at, a.begin() + at + bytes, b.begin() + at));
        // Each stored record is its plain record encrypted alone at its place.
        auto cipher = os::Cipher::forPassword(password, salt);
        int wrong = 0;
        for (int i = 0; i < c.records; ++i) {
            // Record i of the loop has number i + 1, which the cipher needs. Decryption starts
            // after the flag byte and covers length - 1 bytes, while the comparison with the plain
            // copy includes the flag.
            std::vector<std::uint8_t> rec(a.begin() + at + i * length, a.begin() + at + (i + 1) * length);
            cipher->decrypt(static_cast<std::uint64_t>(i + 1), rec.data() + 1, length - 1);
            wrong += rec != plain[static_cast<std::size_t>(i)];
        }
        EXPECT_EQ(wrong, 0);

        // Blocks of records read back decrypted, from the start and from places inside.
        Table t = Table::open(dir.file("together.dbf"), {.password = password});
        for (std::uint32_t first : {1u, 2u, 97u, static_cast<std::uint32_t>(c.records) - 5}) {
            // Reads up to 900 records, cut to what is left. With 1300 records, starting at 1 reads
            // 900, and starting at 1295 reads the last 6.
            const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(c.records) - first + 1, 900);
            std::vector<std::uint8_t> out(n * length);
            // readRaw fills n * length bytes, so the buffer is sized for exactly that. Record
            // first + i is compared with plain[first - 1 + i], as the vector counts from 0.
            t.readRaw(first, n, out.data());
            int differ = 0;
            for (std::uint32_t i = 0; i < n; ++i)
                differ += !std::equal(out.begin() + i * length, out.begin() + (i + 1) * length,
                                      plain[first - 1 + i].begin());
            EXPECT_EQ(differ, 0) << "from record " << first;
        }
    }
}

TEST(Table, APlainTableOpensWhateverPasswordIsGiven) {
    TempDir dir;
    Table::create(dir.file("Schools.dbf"), pupilFields()).close();
    // Whether a table is encrypted is taken from its header, not from the options: a password
    // given for a plain table does no harm and does not mark it encrypted.
    Table t = Table::open(dir.file("Schools.dbf"), {.password = "k#r#vbo"});
    EXPECT_FALSE(t.header().encrypted);
}

}  // namespace
}  // namespace tarlo::dbf::store
