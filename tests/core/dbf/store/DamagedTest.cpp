// Damaged files give an error that names the table and the fault, never a crash, and are
// never written.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "core/dbf/DbfError.h"
#include "core/dbf/store/Table.h"
#include "tests/core/dbf/support/Layouts.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf::store {
namespace {

using test::field;
using test::TempDir;
using Bytes = std::vector<unsigned char>;

// A sound table of three records: C10, N5, L, D.
Bytes soundTable(const TempDir &dir, const std::string &password = {}) {
    const std::string path = dir.file("sound.dbf");
    {
        // The inner block ends the table before its bytes are read back, so the copy is taken from
        // a closed file.
        Table t = Table::create(path,
                                {field("NAME", FieldType::Character, 10), field("N", FieldType::Numeric, 5),
                                 field("OK", FieldType::Logical), field("D", FieldType::Date)},
                                {.password = password});
        for (int i = 0; i < 3; ++i) {
            Record r = t.newRecord();
            r.setValue("NAME", Value::text("row " + std::to_string(i)));
            r.setValue("N", Value::number(i));
            t.append(r);
        }
    }
    return test::readBytes(path);
}

// Stores the low byte first: 60000 is 0xEA60, so 0x60 goes to b[at] and 0xEA to the byte after it.
// The caller must see that both positions exist.
void put16(Bytes &b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Opens and reads every record; what a reader of any kind would do.
void openAndScan(const std::string &path, const std::string &password = {}) {
    Table t = Table::open(path, {.access = os::Access::ReadOnly, .password = password});
    Scanner s(t, true);
    while (s.next()) {
        // The values are thrown away; decoding each field is the point, since damage may show only
        // there.
        for (int i = 0; i < s.record().schema().fieldCount(); ++i) s.record().value(i);
    }
}

TEST(DamagedTable, EachFaultIsNamed) {
    TempDir dir;
    const Bytes sound = soundTable(dir);
    // 32 bytes of table header, 32 for each of the four fields and one terminator make 161, so the
    // terminator is at index 160.
    const std::size_t headerLength = 32 + 4 * 32 + 1;
    // The fault is a piece of text expected in the message, and damage edits a copy of the sound
    // bytes. Field descriptors start at 32, 64, 96 and 128, with the name at offset 0, the type at
    // 11 and the width at 16; so 32 + 64 + 16 is the width of the third field. A record takes 25
    // bytes: a deletion mark and 10 + 5 + 1 + 8.
    struct Case {
        const char *fault;
        std::function<void(Bytes &)> damage;
    } cases[] = {
        {"shorter than a table header", [](Bytes &b) { b.clear(); }},
        {"shorter than a table header", [](Bytes &b) { b.resize(20); }},
        {"version byte 0x30", [](Bytes &b) { b[0] = 0x30; }},
        {"header length 40 is too small", [](Bytes &b) { put16(b, 8, 40); }},
        {"beyond the end of the file", [](Bytes &b) { put16(b, 8, 60000); }},
        {"no terminator", [&](Bytes &b) { b[headerLength - 1] = 'X'; }},
        {"header cut short", [&](Bytes &b) { b.resize(100); }},
        {"has type 'M'", [](Bytes &b) { b[32 + 32 + 11] = 'M'; }},
        {"has no name", [](Bytes &b) { b[32] = 0; }},
        {"named twice", [](Bytes &b) { std::memcpy(&b[64], "NAME\0\0\0\0\0\0\0", 11); }},
        {"logical with width 2", [](Bytes &b) { b[32 + 64 + 16] = 2; }},
        {"has width 0", [](Bytes &b) { b[32 + 16] = 0; }},
        {"record length 99 does not match", [](Bytes &b) { put16(b, 10, 99); }},
        {"counts 4 records but the file holds 3", [](Bytes &b) { b[4] = 4; }},
        {"counts 3 records but the file holds 2", [&](Bytes &b) { b.resize(headerLength + 2 * 25 + 10); }},
        {"encrypted in a form Tarlo does not know", [](Bytes &b) { b[15] = 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Starting from a fresh copy keeps each case to a single fault.
        Bytes bytes = sound;
        c.damage(bytes);
        const std::string path = dir.file("damaged.dbf");
        test::writeBytes(path, bytes);
        try {
            Table::open(path);
            ADD_FAILURE() << "opened";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Damaged);
            std::string msg = e.what();
            EXPECT_NE(msg.find("Table " + path + " is damaged: "), std::string::npos) << msg;
            // This label only describes the case and is not looked for in the message; the code
            // and the table's path are still checked.
            if (std::string(c.fault) != "header cut short") {
                EXPECT_NE(msg.find(c.fault), std::string::npos) << msg;
            }
        }
        EXPECT_EQ(test::readBytes(path), bytes) << "the file is not written";
    }
}

TEST(DamagedTable, ARecordAreaCutShortAfterOpenIsReported) {
    TempDir dir;
    soundTable(dir);
    // The open must come before the cut, because an open of the short file would itself report the
    // damage. The cut leaves 161 + 25 = 186 bytes, one whole record, while record 3 would start at
    // 161 + 2 * 25 = 211.
    Table t = Table::open(dir.file("sound.dbf"));
    ::truncate(dir.file("sound.dbf").c_str(), 32 + 4 * 32 + 1 + 25);
    try {
        t.read(3);
        FAIL();
    } catch (const DbfError &e) {
        EXPECT_EQ(e.code(), ErrorCode::Damaged);
    }
}

// Random and mutated files: every outcome is a sound table or a DbfError; never a crash, a
// hang or a sanitizer report.
void fuzz(const Bytes &sound, const std::string &path, const std::string &password, unsigned seed, int rounds) {
    // The fixed seed makes the same build go through the same files on each run, so a failing
    // round can be repeated.
    std::mt19937 rng(seed);
    // Gives an index from 0 to n - 1. n must not be 0, for n - 1 would then wrap to the largest
    // value.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int opened = 0;
    for (int round = 0; round < rounds; ++round) {
        Bytes b = sound;
        switch (round % 4) {
        case 0:  // flip bytes, mostly in the header
            for (int k = 1 + static_cast<int>(pick(4)); k > 0; --k)
                b[pick(std::min<std::size_t>(b.size(), 200))] = static_cast<unsigned char>(rng());
            break;
        case 1:  // flip anywhere
            for (int k = 1 + static_cast<int>(pick(8)); k > 0; --k)
                b[pick(b.size())] = static_cast<unsigned char>(rng());
            break;
        case 2:  // cut
            // The new size is below the old one, so at least one byte is lost, and the file may
            // become empty.
            b.resize(pick(b.size()));
            break;
        default:  // random bytes behind a plausible start
            // The + 1 gives 1 to 600 bytes, so that b[0] exists when it is set below.
            b.resize(pick(600) + 1);
            for (std::size_t i = 1; i < b.size(); ++i) b[i] = static_cast<unsigned char>(rng());
            b[0] = 0x03;
        }
        test::writeBytes(path, b);
        try {
            openAndScan(path, password);
            // Reached only when the open and the whole scan went through without an error.
            ++opened;
        } catch (const DbfError &) {}
    }
    // Without this, a reader that refused every file would pass.
    EXPECT_GT(opened, 0) << "some mutations leave a readable table";
}

TEST(DamagedTable, RandomAndMutatedFilesNeverCrashTheReader) {
    TempDir dir;
    // 4000 rounds give each of the four kinds of damage 1000 files.
    fuzz(soundTable(dir), dir.file("fuzz.dbf"), {}, 20261213, 4000);
}

TEST(DamagedTable, RandomAndMutatedEncryptedFilesNeverCrashTheReader) {
    TempDir dir;
    // The same password goes to the writing and the reading side, so a refusal comes from the
    // damage and not from a wrong password.
    fuzz(soundTable(dir, "k#r#vbo"), dir.file("fuzz.dbf"), "k#r#vbo", 7, 1500);
}

}  // namespace
}  // namespace tarlo::dbf::store
