// tarlo-dbf run as a program on real files: what it prints, and its exit codes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <list>
#include <sstream>

#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/index/Crc32c.h"
#include "core/dbf/index/NsxFile.h"
#include "core/dbf/index/NsxFormat.h"
#include "core/dbf/store/Table.h"
#ifdef TARLO_DBF_WITH_CATALOGUE
#include "core/catalogue/TableCatalogue.h"
#endif
#include "tests/core/dbf/support/Layouts.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/support/Command.h"

namespace tarlo::dbf {
namespace {

using store::Record;
using store::Table;
using test::field;
using test::TempDir;

// What one run of the tool gave. exitCode starts at -1, a value none of the tests expects, so a
// run that sets no code cannot pass for a success.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

using tarlo::test::shellQuoted;

// Runs the tool through a shell command line, with each argument quoted so that spaces, quotes and
// parentheses in expressions reach it unchanged. Standard output comes back from runCommand;
// standard error is redirected to stderr.txt in the given folder and read from there. A later run
// in the same folder overwrites that file, so its text is copied into the result before returning.
ToolRun tool(const TempDir &dir, const std::vector<std::string> &args) {
    std::string line = TARLO_DBF_TOOL;
    for (const std::string &a : args) line += " " + shellQuoted(a);
    const std::string errFile = dir.file("stderr.txt");
    line += " 2>" + shellQuoted(errFile);
    ToolRun run;
    run.out = tarlo::test::runCommand(line, &run.exitCode);
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    run.err = ss.str();
    return run;
}

// Reads RFC 4180 text back into rows of cells.
std::vector<std::vector<std::string>> parseCsv(const std::string &text) {
    // There is always a current row to add cells to: one exists from the start, and each line end
    // opens the next.
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, so "Smith, ""Jo""" reads back as
            // Smith, "Jo". This test must come before the one for a closing quote, or the first of
            // the pair would end the cell.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                cell += text[++i];
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(cell));
            // A moved-from string holds an unspecified value, so it is emptied before the next
            // cell is gathered.
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only a CRLF outside quotes ends a row; the one within "Line\r\nbreak" was taken
            // above as part of its cell.
            rows.back().push_back(std::move(cell));
            cell.clear();
            rows.emplace_back();
            ++i;
        } else {
            cell += c;
        }
    }
    // The text must end in CRLF, since the last row is dropped unseen. Empty text gives no rows at
    // all, not one empty row.
    rows.pop_back();  // after the last CRLF
    return rows;
}

// Pupils of a small year table: name, year group, selected, pupil number, date assessed.
std::string makeYearTable(const TempDir &dir, const std::string &password = {}) {
    const std::string path = dir.file("2011.DBF");
    // The field widths fix the byte offsets used elsewhere: a record is a deletion mark of 1 byte
    // and then 35 + 2 + 1 + 10 + 8 + 6, which makes 63. A change here alters the lengths expected
    // of info and the offsets patched in DamagedFilesGiveAClearMessageAndExitCode.
    Table t = Table::create(path,
                            {field("SURNAME", FieldType::Character, 35), field("YEAR_GRP", FieldType::Numeric, 2, 0),
                             field("SELECTED", FieldType::Logical), field("PUPIL_ID", FieldType::Float, 10, 0),
                             field("ASSESSED", FieldType::Date), field("SCORE", FieldType::Numeric, 6, 2)},
                            {.password = password});
    // The rows cover what CSV and the encoding can trip over: letters beyond ASCII, a comma with
    // quotes, a line break inside a cell, an empty date and a negative fraction. The last row is
    // the one marked as deleted below.
    struct Row {
        const char *surname;
        int yearGroup;
        bool selected;
        int id;
        Date assessed;
        double score;
    } rows[] = {
        {"Łucja O'Neill-Nguyễn", 5, true, 1234, Date::fromYmd(2011, 5, 3), 2.5},
        {"Smith, \"Jo\"", 8, false, 7, Date{}, -0.25},
        {"Line\r\nbreak", 6, true, 99, Date::fromYmd(2010, 12, 31), 10},
        {"Gone", 5, true, 4, Date{}, 0},
    };
    for (const Row &row : rows) {
        Record r = t.newRecord();
        r.setValue("SURNAME", Value::text(row.surname));
        r.setValue("YEAR_GRP", Value::number(row.yearGroup));
        r.setValue("SELECTED", Value::logical(row.selected));
        r.setValue("PUPIL_ID", Value::number(row.id));
        r.setValue("ASSESSED", Value::date(row.assessed));
        r.setValue("SCORE", Value::number(row.score));
        t.append(r);
    }
    // A record with no field set, to tell a blank value from a zero: its SCORE dumps as an empty
    // cell, while the 0 stored for Gone dumps as 0.00.
    Record blank = t.newRecord();
    t.append(blank);
    // Record numbers start at 1, so 4 is the row Gone.
    t.setDeleted(4, true);
    return path;
}

// The header length is 32 bytes, 32 for each of the 6 fields and 1 end byte, which makes 225. The
// count of 5 records includes the deleted and the blank one.
TEST(Tool, InfoShowsTheHeaderAndFields) {
    TempDir dir;
    const std::string path = makeYearTable(dir);
    // The extension is asked for in lower case although the file was made as 2011.DBF; the output
    // must show the name as created.
    ToolRun r = tool(dir, {"info", dir.file("2011.dbf")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The date in the header is expected to be the local day, so localtime_r is used and not its
    // UTC counterpart.
    localtime_r(&now, &tm);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
    EXPECT_EQ(r.out, "File: " + path +
                         "\n"
                         "Version: 0x03\n"
                         "Last update: " +
                         today +
                         "\n"
                         "Records: 5\n"
                         "Header length: 225\n"
                         "Record length: 63\n"
                         "Language driver: 0xF0 (UTF-8)\n"
                         "Encrypted: no\n"
                         "Fields: 6\n"
                         "    1  SURNAME     C     35   0\n"
                         "    2  YEAR_GRP    N      2   0\n"
                         "    3  SELECTED    L      1   0\n"
                         "    4  PUPIL_ID    F     10   0\n"
                         "    5  ASSESSED    D      8   0\n"
                         "    6  SCORE       N      6   2\n");
}

// Without --deleted the row Gone is left out, and the blank record still gives a row, of six empty
// cells. SCORE is padded to its 2 decimals, so 2.5 becomes 2.50.
TEST(Tool, DumpWritesCsv) {
    TempDir dir;
    const std::string path = makeYearTable(dir);
    ToolRun r = tool(dir, {"dump", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SURNAME,YEAR_GRP,SELECTED,PUPIL_ID,ASSESSED,SCORE\r\n"
                     "Łucja O'Neill-Nguyễn,5,T,1234,20110503,2.50\r\n"
                     "\"Smith, \"\"Jo\"\"\",8,F,7,,-0.25\r\n"
                     "\"Line\r\nbreak\",6,T,99,20101231,10.00\r\n"
                     ",,,,,\r\n");
    EXPECT_EQ(r.err, "");
}

// The mark column comes last, so the first six columns keep their places with or without the
// option. The blank record is not deleted and ends in F after its six empty cells.
TEST(Tool, DumpWithDeletedAddsThemAndAMarkColumn) {
    TempDir dir;
    const std::string path = makeYearTable(dir);
    ToolRun r = tool(dir, {"dump", path, "--deleted"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SURNAME,YEAR_GRP,SELECTED,PUPIL_ID,ASSESSED,SCORE,DELETED()\r\n"
                     "Łucja O'Neill-Nguyễn,5,T,1234,20110503,2.50,F\r\n"
                     "\"Smith, \"\"Jo\"\"\",8,F,7,,-0.25,F\r\n"
                     "\"Line\r\nbreak\",6,T,99,20101231,10.00,F\r\n"
                     "Gone,5,T,4,,0.00,T\r\n"
                     ",,,,,,F\r\n");
}

// The expected ids follow from the rows of makeYearTable. YEAR_GRP=5 matches both 1234 and the
// deleted 4, but only 1234 is dumped. The blank record counts as not selected and as having an
// empty date, so it shows up in those two cases with an empty id.
TEST(Tool, DumpFilters) {
    TempDir dir;
    const std::string path = makeYearTable(dir);
    struct Case {
        const char *filter;
        std::vector<std::string> ids;
    } cases[] = {
        {"YEAR_GRP=5.or.YEAR_GRP=8", {"1234", "7"}}, {"SELECTED", {"1234", "99"}}, {".not.SELECTED", {"7", ""}},
        {"DTOS(ASSESSED)=SPACE(8)", {"7", ""}},      {"PUPIL_ID>100", {"1234"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        // The option stands before the file here and after it in other tests, so both orders are
        // covered.
        ToolRun r = tool(dir, {"dump", "--filter", c.filter, path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto rows = parseCsv(r.out);
        ASSERT_FALSE(rows.empty());
        std::vector<std::string> ids;
        // Row 0 holds the field names, and column 3 is PUPIL_ID. at() makes a row that is too
        // short fail the test instead of reading past its end.
        for (std::size_t i = 1; i < rows.size(); ++i) ids.push_back(rows[i].at(3));
        EXPECT_EQ(ids, c.ids);
    }
}

// Each record gives one line in record order, and deleted ones only with --deleted. Character
// results keep their padding: STR to 8 places turns 1234 into four spaces and 1234.
TEST(Tool, EvalPrintsOneValuePerRecord) {
    TempDir dir;
    const std::string path = makeYearTable(dir);
    ToolRun r = tool(dir, {"eval", path, "STR(PUPIL_ID,8,0)+IF(SELECTED,\"A\",\"Z\")"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "    1234A\n       7Z\n      99A\n       0Z\n");
    r = tool(dir, {"eval", path, "YEAR_GRP*2", "--deleted"});
    // The year groups are 5, 8, 6, 5 and blank; the second 10 is the deleted row, which the run
    // above left out.
    EXPECT_EQ(r.out, "10\n16\n12\n10\n0\n");
    r = tool(dir, {"eval", path, "DTOS(ASSESSED)"});
    // An empty date gives eight spaces and not an empty line, so the key keeps its width.
    EXPECT_EQ(r.out, "20110503\n        \n20101231\n        \n");
}

// A missing and a wrong password both end with exit code 1, and a missing one leaves standard
// output empty. The right password works before or after the file name.
TEST(Tool, EncryptedTablesNeedThePassword) {
    TempDir dir;
    const std::string path = makeYearTable(dir, "k#r#vbo");
    ToolRun r = tool(dir, {"dump", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Table " + path + " cannot be opened"), std::string::npos) << r.err;
    r = tool(dir, {"dump", path, "--password", "wrong"});
    EXPECT_EQ(r.exitCode, 1);
    // The whole text is compared here, so nothing else may be written to standard error.
    EXPECT_EQ(r.err, "tarlo-dbf: Table " + path + " cannot be opened: wrong table password\n");
    r = tool(dir, {"dump", "--password", "k#r#vbo", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Łucja O'Neill-Nguyễn,5,T,1234"), std::string::npos);
    r = tool(dir, {"info", path, "--password", "k#r#vbo"});
    EXPECT_NE(r.out.find("Encrypted: yes\n"), std::string::npos);
}

// Encryption changes how records are stored, never what they hold: the same rows dump to the same
// bytes from a plain and an encrypted table, deleted rows included.
TEST(Tool, PlainAndEncryptedTablesDumpTheSameBytes) {
    TempDir plainDir, encryptedDir;
    const std::string plain = makeYearTable(plainDir);
    const std::string encrypted = makeYearTable(encryptedDir, "k#r#vbo");
    // The first pass dumps without further options, the second adds the deleted rows.
    for (const std::vector<std::string> &extra : {std::vector<std::string>{}, std::vector<std::string>{"--deleted"}}) {
        std::vector<std::string> a{"dump", plain}, b{"dump", encrypted, "--password", "k#r#vbo"};
        a.insert(a.end(), extra.begin(), extra.end());
        b.insert(b.end(), extra.begin(), extra.end());
        const ToolRun p = tool(plainDir, a), e = tool(encryptedDir, b);
        ASSERT_EQ(p.exitCode, 0) << p.err;
        ASSERT_EQ(e.exitCode, 0) << e.err;
        // Two empty outputs would compare equal below, so the plain dump must hold something.
        EXPECT_FALSE(p.out.empty());
        EXPECT_EQ(p.out, e.out);
    }
}

// Exit code 1 stands for a fault met while working, such as a missing or damaged table or a bad
// expression; 2 stands for a command line the tool cannot use. The tool must keep the two apart
// for scripts that test the code.
TEST(Tool, FaultsGoToStandardErrorWithANonZeroExit) {
    TempDir dir;
    const std::string path = makeYearTable(dir);
    // Four bytes are far fewer than a table header needs, though the first is the version byte
    // that info shows for a good table.
    test::writeBytes(dir.file("damaged.dbf"), {0x03, 1, 2, 3});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errStart;
    } cases[] = {
        {{"dump", dir.file("missing.dbf")}, 1, "tarlo-dbf: Table " + dir.file("missing.dbf") + " does not exist"},
        {{"info", dir.file("damaged.dbf")}, 1, "tarlo-dbf: Table " + dir.file("damaged.dbf") + " is damaged: "},
        {{"eval", path, "STR(PUPIL_ID,8"}, 1, "tarlo-dbf: "},
        {{"dump", path, "--filter", "NOSUCH=1"}, 1, "tarlo-dbf: "},
        {{"eval", path, "SURNAME"}, 0, ""},
        {{"frob", path}, 2, "tarlo-dbf: unknown command frob"},
        {{"dump"}, 2, "tarlo-dbf: dump needs FILE"},
        {{"eval", path}, 2, "tarlo-dbf: eval needs FILE and EXPR"},
        {{"info", path, "--deleted"}, 2, "tarlo-dbf: unknown option --deleted for info"},
        {{"dump", path, "--password"}, 2, "tarlo-dbf: --password needs a value"},
        {{}, 2, ""},
    };
    for (const Case &c : cases) {
        std::string all;
        for (const auto &a : c.args) all += a + " ";
        SCOPED_TRACE(all);
        ToolRun r = tool(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Only the start of the message is compared, so an empty errStart accepts whatever was
        // written; those cases test the exit code alone.
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
        // A run that fails at its work must not leave part of a result on standard output. Usage
        // errors are not held to this here.
        if (c.exitCode == 1) {
            EXPECT_EQ(r.out, "");
        }
    }
    // The table above checks only the prefix for this expression, so the run is repeated to see
    // that the message quotes it.
    ToolRun bad = tool(dir, {"eval", path, "STR(PUPIL_ID,8"});
    EXPECT_NE(bad.err.find("STR(PUPIL_ID,8"), std::string::npos) << "names the expression: " << bad.err;
}

// An indexed table: notes of pupils, with character, numeric, date and custom tags.
std::string makeNotes(const TempDir &dir, const std::string &password = {}) {
    const std::string path = dir.file("NOTES.DBF");
    // After a tag's expression and condition come its flags, in this order: case-insensitive,
    // unique, descending, custom, active. So PUP_DATE is the active tag, DATE is descending, NOTE
    // is case-insensitive and unique, and MINE is custom. DESCEND in PUP_DATE puts the newest note
    // of a pupil first.
    Cursor::create(path,
                   {field("INDEX_DATE", FieldType::Date), field("NOTE", FieldType::Character, 20),
                    field("PUPIL_ID", FieldType::Float, 10, 0)},
                   {{"PUP_DATE", "STR(PUPIL_ID,8,0)+DESCEND(DTOS(INDEX_DATE))", "", false, false, false, false, true},
                    {"PUPIL_ID", "PUPIL_ID"},
                    {"DATE", "INDEX_DATE", "", false, false, true},
                    {"NOTE", "UPPER(NOTE)", "PUPIL_ID>0", true, true},
                    {"MINE", "SPACE(12)", "", false, false, false, true}},
                   password);
    Cursor c;
    // The tags exist before the records do, so the index is filled by the posts below and not by a
    // build over finished data.
    c.open(path, {.password = password});
    // Pupil 99 has two notes, to test order within one pupil. Pupil 990 begins with the same
    // digits as 99, to test seeks by prefix. The notes old and Old differ only in case, so they
    // share one key in the NOTE tag.
    struct Row {
        double id;
        Date date;
        const char *note;
    } rows[] = {{99, Date::fromYmd(2010, 1, 5), "old"},
                {1234, Date::fromYmd(2011, 3, 1), "Łucja, \"a\""},
                {99, Date::fromYmd(2011, 2, 7), "new"},
                {990, Date::fromYmd(2009, 2, 7), "Old"}};
    for (const Row &r : rows) {
        c.append();
        c.setField("PUPIL_ID", Value::number(r.id));
        c.setField("INDEX_DATE", Value::date(r.date));
        c.setField("NOTE", Value::text(r.note));
        c.post();
    }
    // Record 4 is the note Old of pupil 990. Marking it deleted leaves its index entries in place:
    // info still counts 4 in the tags over records.
    c.goTo(4);
    c.deleteRecord();
    return path;
}

// Gives one column of a dump without its heading, in the order the rows were printed. A row with
// too few cells throws and so fails the test.
std::vector<std::string> column(const std::string &csv, std::size_t col) {
    std::vector<std::string> out;
    auto rows = parseCsv(csv);
    for (std::size_t i = 1; i < rows.size(); ++i) out.push_back(rows[i].at(col));
    return out;
}

// PUP_DATE is 16 wide: 8 from STR and 8 from the date. The custom tag MINE has no entries, as
// posting a record adds none to it. NOTE counts all 4 records although it is unique and two of
// them share a key.
TEST(Tool, InfoListsTheTags) {
    TempDir dir;
    const std::string path = makeNotes(dir);
    ToolRun r = tool(dir, {"info", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // If there is no tag list, find gives npos and substr throws, which fails the test.
    const std::string tags = r.out.substr(r.out.find("Tags:"));
    EXPECT_EQ(tags, "Tags: 5 (active PUP_DATE)\n"
                    "    1  PUP_DATE    C     16         4  STR(PUPIL_ID,8,0)+DESCEND(DTOS(INDEX_DATE))\n"
                    "    2  PUPIL_ID    N      8         4  PUPIL_ID\n"
                    "    3  DATE        D      8         4  INDEX_DATE  [descending]\n"
                    "    4  NOTE        C     20         4  UPPER(NOTE)  FOR PUPIL_ID>0  [case-insensitive]  [unique]\n"
                    "    5  MINE        C     12         0  SPACE(12)  [custom]\n");
}

TEST(Tool, DumpAndSeekFollowATag) {
    TempDir dir;
    const std::string path = makeNotes(dir);
    // Without --tag the order is that of the records, even though PUP_DATE is the active tag. Tag
    // names may be given in either case. A character key matches by its beginning: six spaces and
    // 99 fill the 8 places of the pupil number, while five spaces and 99 match only the start of
    // 990. A number must match whole, so 123 does not find 1234.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> notes;
    } cases[] = {
        {{"dump", path}, {"old", "Łucja, \"a\"", "new"}},
        {{"dump", path, "--tag", "PUP_DATE"}, {"new", "old", "Łucja, \"a\""}},
        {{"dump", path, "--tag", "date", "--deleted"}, {"Łucja, \"a\"", "new", "old", "Old"}},
        // unique: one OLD; Łucja among the Ls
        {{"dump", path, "--tag", "NOTE", "--deleted"}, {"Łucja, \"a\"", "new", "old"}},
        {{"dump", path, "--tag", "PUPIL_ID", "--filter", "DTOS(INDEX_DATE)>=\"2011\""}, {"new", "Łucja, \"a\""}},
        {{"seek", path, "PUP_DATE", "      99"}, {"new", "old"}},
        {{"seek", path, "PUP_DATE", "     99"}, {}},  // a prefix of 990's key only, which is deleted
        {{"seek", path, "PUP_DATE", "     99", "--deleted"}, {"Old"}},
        {{"seek", path, "PUPIL_ID", "1234"}, {"Łucja, \"a\""}},
        {{"seek", path, "PUPIL_ID", "123"}, {}},
        {{"seek", path, "DATE", "20110207"}, {"new"}},
        {{"seek", path, "note", "o"}, {"old"}},
    };
    for (const Case &c : cases) {
        std::string all;
        for (const auto &a : c.args) all += a + " ";
        SCOPED_TRACE(all);
        ToolRun r = tool(dir, c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(column(r.out, 1), c.notes);
        // The heading is 24 characters long and comes even when no record matches.
        EXPECT_EQ(r.out.substr(0, 24), "INDEX_DATE,NOTE,PUPIL_ID");
    }
}

// The table is encrypted, so check, reindex and seek are all shown to work with a password. The
// index is put out of step twice, first by a changed record and then by a changed byte, and each
// time reindex must bring check back to exit code 0.
TEST(Tool, CheckFindsIndexFaultsAndReindexMendsThem) {
    TempDir dir;
    const std::string path = makeNotes(dir, "k#r#vbo");
    ToolRun r = tool(dir, {"check", path, "--password", "k#r#vbo"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, path + ": sound (4 records, 5 tags)\n");

    // An index that no longer matches its table: a record changed behind its back.
    {
        // Writing through Table changes the record and leaves the index alone, unlike a post
        // through Cursor. The block ends the life of the table object before the tool opens the
        // file.
        Table t = Table::open(path, {.password = "k#r#vbo"});
        Record rec = t.read(2);
        // Pupil 1234 becomes 5, so record 2 now belongs first in PUP_DATE. The index still has
        // record 3 there, the newest note of pupil 99, and that is the entry the message must
        // name.
        rec.setValue("PUPIL_ID", Value::number(5));
        t.write(rec);
    }
    r = tool(dir, {"check", path, "--password", "k#r#vbo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Tag PUP_DATE of " + dir.file("NOTES.NSX") + ": entry 1 is record 3"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Tag PUPIL_ID of "), std::string::npos) << r.out;
    // The date of record 2 was not touched, so check must not blame a tag whose keys still agree.
    EXPECT_EQ(r.out.find("Tag DATE of "), std::string::npos) << "an unchanged key: " << r.out;

    r = tool(dir, {"reindex", path, "--password", "k#r#vbo"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Reindexed 5 tags of 4 records\n");
    r = tool(dir, {"check", path, "--password", "k#r#vbo"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The new number can be found only if reindex read the record again and did not copy the old
    // keys.
    r = tool(dir, {"seek", path, "PUPIL_ID", "5", "--password", "k#r#vbo"});
    EXPECT_EQ(column(r.out, 1), std::vector<std::string>{"Łucja, \"a\""});

    // A damaged page: check reports it, reindex makes the index anew.
    std::vector<unsigned char> bytes = test::readBytes(dir.file("NOTES.NSX"));
    // Makes sure that the byte changed next lies within the file.
    ASSERT_GT(bytes.size(), 2 * 8192u);
    // One flipped bit is enough for check to notice. The tag definitions stay readable here, which
    // is why reindex can succeed without being given them.
    bytes[8192 + 40] ^= 0x10;
    test::writeBytes(dir.file("NOTES.NSX"), bytes);
    r = tool(dir, {"check", path, "--password", "k#r#vbo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("damaged"), std::string::npos) << r.out;
    r = tool(dir, {"reindex", path, "--password", "k#r#vbo"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = tool(dir, {"check", path, "--password", "k#r#vbo"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// A case-insensitive tag made before letters were folded: info marks it, check reports it, and
// reindex brings it to the current rule.
TEST(Tool, ReindexBringsATagOfTheOlderKeyRuleToTheCurrentOne) {
    TempDir dir;
    const std::string path = makeNotes(dir);
    {
        auto nsx = index::NsxFile::open(dir.file("NOTES.NSX"), {.exclusive = true});
        // The spec is copied, because the tag it comes from is dropped before it is added again.
        index::TagSpec spec = *nsx->tag("NOTE");
        spec.foldLetters = false;
        nsx->dropTag("NOTE");
        nsx->addTag(spec);
        // The index was opened for exclusive use, so it is closed before the cursor opens the same
        // table.
        nsx->close();
        // A pack fills every kept tag by the rule the tag records.
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive});
        c.pack();
        // Closed before the tool runs, since the cursor too had the table to itself.
        c.close();
    }
    ToolRun r = tool(dir, {"info", path});
    EXPECT_NE(r.out.find("UPPER(NOTE)  FOR PUPIL_ID>0  [case-insensitive]  [unique]  [older key rule]\n"),
              std::string::npos)
        << r.out;
    r = tool(dir, {"check", path});
    EXPECT_EQ(r.exitCode, 1);
    // The whole output is compared: the older rule is the one thing reported, so the other tags
    // must agree with the table.
    EXPECT_EQ(r.out, "Tag NOTE of " + dir.file("NOTES.NSX") +
                         " keeps its keys by the older rule, without letters such as Ł or é folded to L or E: a "
                         "reindex rebuilds it\n");
    // Under the older rule Ł stays a letter of its own, so the search text has to contain it.
    r = tool(dir, {"seek", path, "NOTE", "Łuc"});
    EXPECT_EQ(column(r.out, 1), std::vector<std::string>{"Łucja, \"a\""}) << "found by the rule it was made with";

    r = tool(dir, {"reindex", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = tool(dir, {"info", path});
    EXPECT_EQ(r.out.find("[older key rule]"), std::string::npos) << r.out;
    r = tool(dir, {"check", path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Now Ł is folded to L and case is ignored, so the plain letters luc match the start of Łucja.
    r = tool(dir, {"seek", path, "NOTE", "luc"});
    EXPECT_EQ(column(r.out, 1), std::vector<std::string>{"Łucja, \"a\""});
}

// A tag its writer left to be built on first use: info says so rather than showing it empty, the
// tool's reading commands say plainly that they cannot read it, and once reindexed its count is right.
TEST(Tool, InfoTellsATagNotBuiltYetFromAnEmptyOne) {
    TempDir dir;
    const std::string path = makeNotes(dir);
    {
        auto nsx = index::NsxFile::open(dir.file("NOTES.NSX"), {.exclusive = true});
        index::TagSpec spec = *nsx->tag("NOTE");
        // The tag is added again with only its definition, and no step fills it before the tool
        // runs.
        spec.deferred = true;
        nsx->dropTag("NOTE");
        nsx->addTag(spec);
        nsx->close();
    }
    ToolRun r = tool(dir, {"info", path});
    // A dash stands where the count would be, since 0 would look like a tag that holds no records.
    // The expected text starts at the count, so it does not depend on the tag's number in the
    // list.
    EXPECT_NE(r.out.find("       -  UPPER(NOTE)  FOR PUPIL_ID>0  [case-insensitive]  [unique]  [not built yet]\n"),
              std::string::npos)
        << r.out;
    // A tag waiting to be built is not a fault, so check still ends with 0.
    r = tool(dir, {"check", path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The reading commands open the table read-only: they say so rather than read an empty order.
    r = tool(dir, {"seek", path, "NOTE", "luc"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Tag NOTE of table " + path + " has not been built yet, and the table is open read-only"),
              std::string::npos)
        << r.err;
    r = tool(dir, {"reindex", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = tool(dir, {"seek", path, "NOTE", "luc"});
    EXPECT_EQ(column(r.out, 1), std::vector<std::string>{"Łucja, \"a\""}) << r.err;
    r = tool(dir, {"info", path});
    // All 4 records have a pupil number above 0 and so meet the condition, which gives the count
    // of 4.
    EXPECT_NE(r.out.find("NOTE        C     20         4  UPPER(NOTE)  FOR PUPIL_ID>0  [case-insensitive]  [unique]\n"),
              std::string::npos)
        << r.out;
}

// The exit codes keep the meaning they have for the other commands: 1 for a tag or key that does
// not suit the table, 2 for a command line that is not complete. A table without an index passes
// check but has no tag to seek in.
TEST(Tool, IndexCommandFaults) {
    TempDir dir;
    const std::string path = makeNotes(dir);
    const std::string plain = makeYearTable(dir);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errStart;
    } cases[] = {
        {{"dump", path, "--tag", "NOSUCH"}, 1, "tarlo-dbf: Table " + path + " has no tag NOSUCH"},
        {{"seek", path, "NOSUCH", "x"}, 1, "tarlo-dbf: Table " + path + " has no tag NOSUCH"},
        {{"seek", path, "PUPIL_ID", "x"}, 1, "tarlo-dbf: Tag PUPIL_ID holds numbers"},
        {{"seek", plain, "PUPIL_ID", "1"}, 1, "tarlo-dbf: Table " + plain + " has no tag PUPIL_ID"},
        {{"check", plain}, 0, ""},
        {{"seek", path, "PUPIL_ID"}, 2, "tarlo-dbf: seek needs FILE, TAG and KEY"},
        {{"info", path, "--tag", "DATE"}, 2, "tarlo-dbf: unknown option --tag for info"},
        {{"dump", path, "--tag"}, 2, "tarlo-dbf: --tag needs a tag name"},
        {{"reindex"}, 2, "tarlo-dbf: reindex needs FILE"},
    };
    for (const Case &c : cases) {
        std::string all;
        for (const auto &a : c.args) all += a + " ";
        SCOPED_TRACE(all);
        ToolRun r = tool(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
    }
    // reindex needs the table to itself.
    Cursor holder;
    // The cursor stays open while the tool runs, so the tool cannot get exclusive use. It must be
    // still alive at the call below; closing it earlier would let reindex go ahead.
    holder.open(path);
    ToolRun r = tool(dir, {"reindex", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("exclusive"), std::string::npos) << r.err;
}

// Changes bytes of a file in place.
void patch(const std::string &path, const std::function<void(std::vector<unsigned char> &)> &change) {
    // The file is read whole and written back whole, so the change may also alter its length.
    std::vector<unsigned char> bytes = test::readBytes(path);
    change(bytes);
    test::writeBytes(path, bytes);
}

// Changes the tag directory of a plain .nsx and gives it a sound checksum again.
void patchDirectory(const std::string &nsx, const std::function<void(unsigned char *)> &change) {
    // The change gets a pointer to the start of the file, where the directory page lies, and must
    // stay within that page.
    patch(nsx, [&](std::vector<unsigned char> &b) {
        namespace f = index::format;
        change(b.data());
        // Computed after the change, or the tool would stop at the bad checksum and not reach the
        // fault under test. The sum covers the page from kPlainSize up to its last 4 bytes.
        f::put32(b.data() + f::kDirCrc, index::crc32c(b.data() + f::kPlainSize, f::kPageSize - f::kPlainSize - 4));
    });
}

// Damaged and hostile files, one small fixture each, with the message and exit code each gives.
// "{dir}" in an expected text stands for the fixture's folder.
TEST(Tool, DamagedFilesGiveAClearMessageAndExitCode) {
    // A list, because TempDir can be neither copied nor moved and a vector might have to move its
    // elements as it grows. It also keeps every fixture's folder until the test ends.
    std::list<TempDir> dirs;
    // Makes the notes table in a folder of its own and damages its index file. The returned path
    // is that of the table, which is what the tool is given.
    auto notesWith = [&](const std::function<void(const std::string &nsx)> &damage) {
        const TempDir &d = dirs.emplace_back();
        const std::string notes = makeNotes(d);
        damage(d.file("NOTES.NSX"));
        return notes;
    };
    // The same for the year table, but here the table file itself is changed, as that table has no
    // index.
    auto yearWith = [&](const std::function<void(std::vector<unsigned char> &)> &damage,
                        const std::string &password = {}) {
        const TempDir &d = dirs.emplace_back();
        const std::string year = makeYearTable(d, password);
        patch(year, damage);
        return year;
    };
    // The first record starts after the 225 bytes of header, and its first byte is the deletion
    // mark. So SURNAME starts at 226, and SELECTED follows its 35 bytes and the 2 of YEAR_GRP, at
    // 263. Overwriting byte 226 breaks the two-byte letter Ł, which is why the dump shows both
    // \xFF and the leftover \x81 as escapes.
    constexpr std::size_t kFirstRecord = 225, kSurname = kFirstRecord + 1, kSelected = kFirstRecord + 1 + 35 + 2;
    // Leaves the checksum as it was, unlike patchDirectory, so the directory as a whole counts as
    // unreadable.
    auto badHeader = [](const std::string &nsx) { patch(nsx, [](auto &b) { b[index::format::kDirPageCount] ^= 1; }); };
    struct Case {
        const char *fault;
        // Called only when its case runs, so that the folder it adds is the last in dirs at that
        // moment.
        std::function<std::string()> fixture;  // the file to give the tool
        std::vector<std::string> args;         // after the file
        std::string command;
        int exitCode;
        std::vector<std::string> inErr, inOut;
    };
    const std::vector<Case> cases = {
        {"a directory of no tags over pages that belong to none",
         [&] {
             return notesWith([](const std::string &nsx) {
                 patchDirectory(nsx, [](unsigned char *p) {
                     index::format::put16(p + index::format::kDirTagCount, 0);
                     // The active tag is cleared along with the count, so that the directory does
                     // not name a tag it no longer has and the leftover pages are the one fault.
                     index::format::put16(p + index::format::kDirActive, index::format::kNoActiveTag);
                 });
             });
         },
         {},
         "reindex",
         1,
         {"is damaged: page ", "belongs to no tag", "cannot be rebuilt without their definitions"},
         {}},
        {"a NUL in a logical field",
         [&] { return yearWith([&](auto &b) { b[kSelected] = 0; }); },
         {},
         "check",
         1,
         {},
         {"Record 1 of table {dir}/2011.DBF holds \"\\x00\" in field SELECTED"}},
        {"an encrypted table whose flag was cleared",
         [&] { return yearWith([](auto &b) { b[15] = 0; }, "k#r#vbo"); },
         {},
         "info",
         1,
         {"is damaged: its header says it is not encrypted, but it holds an encryption block"},
         {}},
        {"an index that does not fit its table",
         [&] {
             const TempDir &d = dirs.emplace_back();
             const std::string t = d.file("LONGER.dbf");
             Cursor::create(t, {field("NAME", FieldType::Character, 10), field("LONG", FieldType::Character, 10)},
                            {{"LONGTAG", "LONG"}});
             // The index is set aside while it still describes the table that has the field LONG.
             std::filesystem::copy_file(d.file("LONGER.nsx"), d.file("saved.nsx"));
             Cursor::create(t, {field("NAME", FieldType::Character, 10)});
             // copy_file throws when the target exists, so this step relies on the second create,
             // which has no tags, leaving no index file behind. The restored index then names a
             // field the table lacks.
             std::filesystem::copy_file(d.file("saved.nsx"), d.file("LONGER.nsx"));
             return t;
         },
         {},
         "reindex",
         1,
         {"Index file {dir}/LONGER.nsx", "table {dir}/LONGER.dbf", "Tag LONGTAG", "unknown field LONG at position 1"},
         {}},
        {"a tag name that is not text",
         [&] {
             return notesWith([](const std::string &nsx) {
                 // This is the second character of the first tag's name, so PUP_DATE becomes
                 // P\x01P_DATE. The message must show the byte as an escape.
                 patchDirectory(nsx, [](unsigned char *p) { p[index::format::kDirTags + 1] = 0x01; });
             });
         },
         {},
         "check",
         1,
         {"has a name that is not text: \"P\\x01P_DATE\""},
         {}},
        {"text that is not UTF-8",
         [&] { return yearWith([&](auto &b) { b[kSurname] = 0xFF; }); },
         {},
         "check",
         1,
         {},
         {"Record 1 of table {dir}/2011.DBF holds text that is not UTF-8 in field SURNAME"}},
        {"text that is not UTF-8, dumped",
         [&] { return yearWith([&](auto &b) { b[kSurname] = 0xFF; }); },
         {},
         "dump",
         0,
         {},
         {"\\xFF\\x81ucja O'Neill"}},
        {"an expression that starts with a minus sign",
         [&] { return yearWith([](auto &) {}); },
         {"--", "-YEAR_GRP"},
         "eval",
         0,
         {},
         {"-5\n-8\n-6\n0\n"}},
        {"a minus sign taken for an option",
         [&] { return yearWith([](auto &) {}); },
         {"-YEAR_GRP"},
         "eval",
         2,
         {"unknown option -YEAR_GRP for eval (put -- before"},
         {}},
        {"a damaged index header, dumped",
         [&] { return notesWith(badHeader); },
         {},
         "dump",
         0,
         {"tarlo-dbf: warning: Index file {dir}/NOTES.NSX is damaged: its tag directory has a bad checksum"},
         {"INDEX_DATE,NOTE,PUPIL_ID\r\n20100105,old,99\r\n"}},
        {"a damaged index header, listed",
         [&] { return notesWith(badHeader); },
         {},
         "info",
         0,
         {"the records follow in natural order"},
         {"Records: 4"}},
        {"a damaged index header, reindexed without definitions",
         [&] { return notesWith(badHeader); },
         {},
         "reindex",
         1,
         {"its tags cannot be rebuilt without their definitions"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // The fixture has to be built first: the folder name is cut from its path, and dirs.back()
        // below must be the folder it has just added.
        const std::string file = c.fixture();
        const std::string folder = file.substr(0, file.find_last_of('/'));
        auto expand = [&](std::string text) {
            // Replaces the 5 characters of the mark wherever they occur, as one message can name
            // both the index and the table.
            for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, folder);
            return text;
        };
        std::vector<std::string> args{c.command, file};
        // The case's own arguments go after the file, which lets a case place -- directly before
        // an expression that starts with a minus sign.
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun r = tool(dirs.back(), args);
        // Both outputs are shown on a mismatch, since some commands report faults on standard
        // output and others on standard error.
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err << r.out;
        for (const std::string &want : c.inErr)
            EXPECT_NE(r.err.find(expand(want)), std::string::npos)
                << "wanted: " << expand(want) << "\nstderr: " << r.err;
        for (const std::string &want : c.inOut)
            EXPECT_NE(r.out.find(expand(want)), std::string::npos)
                << "wanted: " << expand(want) << "\nstdout: " << r.out;
        // The byte 0xFF cannot occur in UTF-8, so finding it would mean that file contents were
        // printed without escaping.
        EXPECT_EQ(r.out.find('\xFF'), std::string::npos) << "no raw invalid byte in the output";
    }
}

// A faulty expression is quoted only by its beginning, so the message stays readable however long
// the expression is.
TEST(Tool, MessagesQuoteLongExpressionsShort) {
    TempDir dir;
    const std::string year = makeYearTable(dir);
    std::string expression;
    while (expression.size() < 120000) expression += "YEAR_GRP+";
    // The text now ends in a plus sign and a bracket that was never opened, so it cannot be
    // parsed. It is 13334 times 9 characters and this one, 120007 in all.
    expression += ")";
    ToolRun r = tool(dir, {"eval", year, expression});
    EXPECT_EQ(r.exitCode, 1);
    // The limit covers the whole message, the quoted part included.
    EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 400);
    EXPECT_NE(r.err.find("YEAR_GRP+YEAR_GRP+"), std::string::npos) << r.err.substr(0, 400);
    // The dots before the closing quote show the reader that the expression was cut.
    EXPECT_NE(r.err.find("...\" : "), std::string::npos) << r.err.substr(0, 400);
    ToolRun help = tool(dir, {"--help"});
    EXPECT_NE(help.out.find("-- ends the options"), std::string::npos);
}

#ifdef TARLO_DBF_WITH_CATALOGUE
// With --catalogue, reindex gets the tag definitions from the catalogue when the index file can no
// longer supply them. Without the option the same damage ends with exit code 1, as the last case
// of DamagedFilesGiveAClearMessageAndExitCode shows.
TEST(Tool, ReindexTakesTheCatalogueTagsWhereTheIndexIsUnreadable) {
    TempDir dir;
    const core::TableDecl *classes = core::findTableByFile("Classes.dbf");
    // An assertion and not an expectation, as the pointer is followed right below.
    ASSERT_NE(classes, nullptr);
    std::vector<FieldDef> fields;
    for (const core::FieldDecl &f : classes->fields)
        fields.push_back(field(std::string(f.name), f.type, f.width, f.decimals));
    // The tags are made from the same declarations the tool will use, so the rebuilt index can be
    // held against them. The custom and active flags keep their defaults.
    std::vector<TagDef> tags;
    for (const core::TagDecl &t : classes->tags)
        tags.push_back({std::string(t.name), std::string(t.expression), std::string(t.forCondition), t.caseInsensitive,
                        t.unique, t.descending});
    const std::string path = dir.file("Classes.dbf");
    Cursor::create(path, fields, tags);
    // Flips one bit under the stored checksum, which makes the whole tag directory unreadable.
    patch(dir.file("Classes.nsx"), [](auto &b) { b[index::format::kDirPageCount] ^= 1; });
    ToolRun r = tool(dir, {"reindex", path, "--catalogue"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = tool(dir, {"check", path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The count comes from the catalogue and is not written out, so the test still holds when tags
    // are added to the declaration.
    EXPECT_NE(r.out.find(std::to_string(tags.size()) + " tags"), std::string::npos) << r.out;
}
#endif

}  // namespace
}  // namespace tarlo::dbf
