// Comma-separated text: cells as RFC 4180 gives them, header names as the pupil files give them,
// and rows staged by position into InterimCSV.dbf, read back by python3-dbf.

#include <gtest/gtest.h>

#include <sstream>

#include "core/catalogue/TableCatalogue.h"
#include "import/common/CsvReader.h"
#include "import/common/CsvStaging.h"
#include "tests/import/ImportTestSupport.h"

namespace tarlo::imports {
namespace {

using Cells = std::vector<std::string>;

// Reads the whole text through one CsvReader, handing it the same vector each time. The copy made
// by push_back keeps finished rows apart from the next call, and anything the reader or the vector
// carries over between records would show in the result.
std::vector<Cells> records(const std::string &text) {
    std::istringstream in(text);
    CsvReader reader(in);
    std::vector<Cells> out;
    Cells cells;
    while (reader.next(cells)) out.push_back(cells);
    return out;
}

TEST(CsvReader, SplitsCellsAsTheRfcDoes) {
    struct Case {
        const char *line;
        Cells cells;
    } cases[] = {
        {R"(1234,"Smith, J",4a)", {"1234", "Smith, J", "4a"}},
        {R"("a""b")", {"a\"b"}},
        {"Smith,John,M", {"Smith", "John", "M"}},  // a one-character last cell stays
        {R"(a,"M")", {"a", "M"}},
        {"a,,c", {"a", "", "c"}},
        {"a,b,", {"a", "b", ""}},
        {R"("",x)", {"", "x"}},
        {R"(O"Brien,x)", {"O\"Brien", "x"}},  // a quote inside an unquoted value is kept
        {R"("ab"c,d)", {"abc", "d"}},
        {"", {}},
    };
    // An empty line gives no cells at all, while a trailing comma does give one: "a,b," has three
    // cells, the last empty.
    for (const auto &c : cases) EXPECT_EQ(splitCsvLine(c.line), c.cells) << c.line;
}

// One reader over many records of different shapes gives each record as a reader of that line
// alone does: nothing of a longer or composed record before it is left in a shorter one.
TEST(CsvReader, EachRecordReadsAsItWouldAlone) {
    // The empty line in the middle still counts as a record, with no cells, so ten lines must give
    // ten records.
    const std::vector<std::string> lines = {
        R"(1234,"Smith, J",4a,"long value here",x)",
        "a,b,",
        "Zoe\xCC\x88,Jose\xCC\x81,M",  // decomposed: composed on reading
        "Zo,Jo,M",
        "",
        R"("a""b")",
        "\xC3\x89mile,,",
        "a,,c",
        R"("",x)",
        "plain",
    };
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    const std::vector<Cells> read = records(text);
    // The loop below indexes read by line number, so a wrong count has to end the test here.
    ASSERT_EQ(read.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(read[i], splitCsvLine(lines[i])) << lines[i];
    // The loop compares the reader with splitCsvLine, which would also agree if neither composed
    // anything. The fixed bytes settle it: e followed by CC 88 must come out as the single letter
    // C3 AB.
    EXPECT_EQ(read[2], (Cells{"Zo\xC3\xAB", "Jos\xC3\xA9", "M"}));
}

TEST(CsvReader, KeepsQuotedLineBreaksAndNumbersRecordLines) {
    std::istringstream in("UPN,NOTE\r\nA1,\"two\r\nlines\"\r\nA2,plain\nA3,\"x\"\r");
    CsvReader reader(in);
    Cells cells;
    ASSERT_TRUE(reader.next(cells));
    EXPECT_EQ(reader.recordLine(), 1);
    ASSERT_TRUE(reader.next(cells));
    EXPECT_EQ(cells, (Cells{"A1", "two\r\nlines"}));
    EXPECT_EQ(reader.recordLine(), 2);
    ASSERT_TRUE(reader.next(cells));
    EXPECT_EQ(cells, (Cells{"A2", "plain"}));
    EXPECT_EQ(reader.recordLine(), 4);
    ASSERT_TRUE(reader.next(cells));
    EXPECT_EQ(cells, (Cells{"A3", "x"}));
    // The lone CR after the closing quote ends the A3 record and doesn't start another.
    EXPECT_FALSE(reader.next(cells));
}

TEST(CsvReader, AnUnterminatedQuoteNamesTheLineItBeganOn) {
    try {
        records("a,b\nc,\"open\nd,e\n");
        FAIL() << "no error";
    } catch (const ImportError &e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

TEST(CsvReader, SplitsHeaderNamesAtCommasAndBlanks) {
    // Blanks around a comma merge with it into one separator, and a blank inside quotes belongs to
    // the name. Two commas in a row keep an empty name, so the names after it hold their
    // positions.
    struct Case {
        const char *line;
        Cells names;
    } cases[] = {
        {"UPN,SURNAME,FORENAME", {"UPN", "SURNAME", "FORENAME"}},
        {"UPN, SURNAME ,FORENAME\r\n", {"UPN", "SURNAME", "FORENAME"}},
        {"UPN SURNAME", {"UPN", "SURNAME"}},
        {R"("UPN","FORMER UPN")", {"UPN", "FORMER UPN"}},
        {"UPN,,DOB", {"UPN", "", "DOB"}},
        {"", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(splitCsvHeader(c.line), c.names) << c.line;
}

class CsvStagingTest : public ::testing::Test {
protected:
    // May be null when the catalogue has no such file; the first staging test asserts on it.
    const core::TableDecl *table = core::findTableByFile("InterimCSV.dbf");
    test::TempDir dir;

    std::uint32_t stage(const std::string &text) {
        std::istringstream in(text);
        CsvReader reader(in);
        CsvStaging s;
        s.table = table;
        s.path = dir.file("InterimCSV.dbf");
        s.identityColumns = {"UPN", "FORMERUPN", "SURNAME", "FORENAME"};
        s.totalBytes = text.size();
        return stageCsvRows(reader, s);
    }
};

TEST_F(CsvStagingTest, StagesCellsByPositionReadBackByPython) {
    ASSERT_NE(table, nullptr);
    // The blank line between the rows is not staged, hence 2 and not 3.
    EXPECT_EQ(stage("A123456789012,,\"Smith, J\",Zoë,4a,M\r\n\r\nB1,,Jones,Ann,,F,2005-03-05\r\n"), 2u);
    const auto rows = test::peerRows(dir.file("InterimCSV.dbf"));
    ASSERT_EQ(rows.size(), 2u);
    // The columns come back joined by '|', so four in a row mark the start of the empty columns at
    // the end. A single empty cell, such as the former UPN here, gives only two.
    EXPECT_EQ(rows[0].substr(0, rows[0].find("||||")), "A123456789012||Smith, J|Zoë|4a|M");
    EXPECT_EQ(rows[1].substr(0, rows[1].find("||||")), "B1||Jones|Ann||F|2005-03-05");
}

TEST_F(CsvStagingTest, RefusesBadRowsNamingLineAndColumn) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"A1,,Smith,Ann\nABCDEFGHIJKLMNOPQRSTU,,Jones,Bob\n",
         "Line 2, column UPN: the value 'ABCDEFGHIJKLMNOPQRSTU' is longer than the 20 characters"},
        {"A1,,\"=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\",Ann\n", "Line 1, column SURNAME: the value "},
        {"A1,,Smith,+Ann\n", "Line 1, column FORENAME"},
        {"A1,,Smith,@Ann\n", "Line 1, column FORENAME"},
        {"A1,,\"\x01Smith\",Ann\n", "Line 1, column SURNAME: the value begins with a control character"},
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,extra\n", "Line 1 holds 24 values"},
    };
    for (const auto &c : cases) {
        try {
            stage(c.text);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ImportError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(CsvStagingTest, AWideUpnIsNeverCut) {
    // 20 bytes fit; 21 are refused whole. A two-byte character counts as two.
    EXPECT_EQ(stage("ABCDEFGHIJKLMNOPQRST,,Smith,Ann\n"), 1u);
    EXPECT_EQ(test::peerRows(dir.file("InterimCSV.dbf"))[0].substr(0, 20), "ABCDEFGHIJKLMNOPQRST");
    // A to S are 19 bytes and é adds two, which makes 21 bytes in only 20 characters.
    EXPECT_THROW(stage("ABCDEFGHIJKLMNOPQRSé,,Smith,Ann\n"), ImportError);
}

TEST_F(CsvStagingTest, CancelStopsTheStaging) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "A" + std::to_string(i) + ",,Smith,Ann\n";
    std::istringstream in(text);
    CsvReader reader(in);
    // Built by hand because stage() sets no cancel. This one answers yes from the first time it is
    // asked.
    CsvStaging s;
    s.table = table;
    s.path = dir.file("InterimCSV.dbf");
    s.cancel = [] { return true; };
    EXPECT_THROW(stageCsvRows(reader, s), ImportCancelled);
}

}  // namespace
}  // namespace tarlo::imports
