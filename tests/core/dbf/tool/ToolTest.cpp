// tarlo-dbf run as a program on real files: what it prints, and its exit codes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/dbf/store/Table.h"
#include "tests/core/dbf/support/Layouts.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf {
namespace {

using store::Record;
using store::Table;
using test::field;
using test::TempDir;

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string &arg)
{
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

ToolRun tool(const TempDir &dir, const std::vector<std::string> &args)
{
    std::string line = TARLO_DBF_TOOL;
    for (const std::string &a : args)
        line += " " + quoted(a);
    const std::string errFile = dir.file("stderr.txt");
    line += " 2>" + quoted(errFile);
    ToolRun run;
    FILE *p = popen(line.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << line;
        return run;
    }
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        run.out.append(buf, n);
    int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    run.err = ss.str();
    return run;
}

// Reads RFC 4180 text back into rows of cells.
std::vector<std::vector<std::string>> parseCsv(const std::string &text)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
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
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(std::move(cell));
            cell.clear();
            rows.emplace_back();
            ++i;
        } else {
            cell += c;
        }
    }
    rows.pop_back();  // after the last CRLF
    return rows;
}

// Pupils of a small year table: name, year group, selected, pupil number, date assessed.
std::string makeYearTable(const TempDir &dir, const std::string &password = {})
{
    const std::string path = dir.file("2011.DBF");
    Table t = Table::create(path,
                            {field("SURNAME", FieldType::Character, 35), field("YEAR_GRP", FieldType::Numeric, 2, 0),
                             field("SELECTED", FieldType::Logical), field("PUPIL_ID", FieldType::Float, 10, 0),
                             field("ASSESSED", FieldType::Date), field("SCORE", FieldType::Numeric, 6, 2)},
                            {.password = password});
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
    Record blank = t.newRecord();
    t.append(blank);
    t.setDeleted(4, true);
    return path;
}

TEST(Tool, InfoShowsTheHeaderAndFields)
{
    TempDir dir;
    const std::string path = makeYearTable(dir);
    ToolRun r = tool(dir, {"info", dir.file("2011.dbf")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
    EXPECT_EQ(r.out, "File: " + path + "\n"
                     "Version: 0x03\n"
                     "Last update: " + today + "\n"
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

TEST(Tool, DumpWritesCsv)
{
    TempDir dir;
    const std::string path = makeYearTable(dir);
    ToolRun r = tool(dir, {"dump", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "SURNAME,YEAR_GRP,SELECTED,PUPIL_ID,ASSESSED,SCORE\r\n"
              "Łucja O'Neill-Nguyễn,5,T,1234,20110503,2.50\r\n"
              "\"Smith, \"\"Jo\"\"\",8,F,7,,-0.25\r\n"
              "\"Line\r\nbreak\",6,T,99,20101231,10.00\r\n"
              ",,,,,\r\n");
    EXPECT_EQ(r.err, "");
}

TEST(Tool, DumpWithDeletedAddsThemAndAMarkColumn)
{
    TempDir dir;
    const std::string path = makeYearTable(dir);
    ToolRun r = tool(dir, {"dump", path, "--deleted"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "SURNAME,YEAR_GRP,SELECTED,PUPIL_ID,ASSESSED,SCORE,DELETED()\r\n"
              "Łucja O'Neill-Nguyễn,5,T,1234,20110503,2.50,F\r\n"
              "\"Smith, \"\"Jo\"\"\",8,F,7,,-0.25,F\r\n"
              "\"Line\r\nbreak\",6,T,99,20101231,10.00,F\r\n"
              "Gone,5,T,4,,0.00,T\r\n"
              ",,,,,,F\r\n");
}

TEST(Tool, DumpFilters)
{
    TempDir dir;
    const std::string path = makeYearTable(dir);
    struct Case {
        const char *filter;
        std::vector<std::string> ids;
    } cases[] = {
        {"YEAR_GRP=5.or.YEAR_GRP=8", {"1234", "7"}},
        {"SELECTED", {"1234", "99"}},
        {".not.SELECTED", {"7", ""}},
        {"DTOS(ASSESSED)=SPACE(8)", {"7", ""}},
        {"PUPIL_ID>100", {"1234"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        ToolRun r = tool(dir, {"dump", "--filter", c.filter, path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto rows = parseCsv(r.out);
        ASSERT_FALSE(rows.empty());
        std::vector<std::string> ids;
        for (std::size_t i = 1; i < rows.size(); ++i)
            ids.push_back(rows[i].at(3));
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(Tool, EvalPrintsOneValuePerRecord)
{
    TempDir dir;
    const std::string path = makeYearTable(dir);
    ToolRun r = tool(dir, {"eval", path, "STR(PUPIL_ID,8,0)+IF(SELECTED,\"A\",\"Z\")"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "    1234A\n       7Z\n      99A\n       0Z\n");
    r = tool(dir, {"eval", path, "YEAR_GRP*2", "--deleted"});
    EXPECT_EQ(r.out, "10\n16\n12\n10\n0\n");
    r = tool(dir, {"eval", path, "DTOS(ASSESSED)"});
    EXPECT_EQ(r.out, "20110503\n        \n20101231\n        \n");
}

TEST(Tool, EncryptedTablesNeedThePassword)
{
    TempDir dir;
    const std::string path = makeYearTable(dir, "k#r#vbo");
    ToolRun r = tool(dir, {"dump", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Table " + path + " cannot be opened"), std::string::npos) << r.err;
    r = tool(dir, {"dump", path, "--password", "wrong"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarlo-dbf: Table " + path + " cannot be opened: wrong table password\n");
    r = tool(dir, {"dump", "--password", "k#r#vbo", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Łucja O'Neill-Nguyễn,5,T,1234"), std::string::npos);
    r = tool(dir, {"info", path, "--password", "k#r#vbo"});
    EXPECT_NE(r.out.find("Encrypted: yes\n"), std::string::npos);
}

TEST(Tool, FaultsGoToStandardErrorWithANonZeroExit)
{
    TempDir dir;
    const std::string path = makeYearTable(dir);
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
        for (const auto &a : c.args)
            all += a + " ";
        SCOPED_TRACE(all);
        ToolRun r = tool(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
        if (c.exitCode == 1) {
            EXPECT_EQ(r.out, "");
        }
    }
    ToolRun bad = tool(dir, {"eval", path, "STR(PUPIL_ID,8"});
    EXPECT_NE(bad.err.find("STR(PUPIL_ID,8"), std::string::npos) << "names the expression: " << bad.err;
}

}  // namespace
}  // namespace tarlo::dbf
