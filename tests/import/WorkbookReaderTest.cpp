// Workbooks written here by libxlsxwriter and python3-xlwt (three sheets, one empty) read back as
// sheet names, used ranges and cell texts; damaged and hostile packages refused with a message.

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/common/WorkbookReader.h"
#include "tests/import/ImportTestSupport.h"

namespace tarlo::imports {
namespace {

using test::TempDir;

// Builds small workbooks on disk, reads them with readWorkbook and compares the sheets, or the
// message of the ImportError, with what was written. The files come from three makers:
// libxlsxwriter here, an xlwt script for the older binary format with the same three sheets, and
// XML parts written out by hand and zipped for what no library would write. Damaged files are made
// by cutting or patching the bytes of good ones. The run needs the system Python with xlwt and the
// zip command. An ASSERT inside a void maker leaves only that maker, so a test goes on after a
// failed one and then fails on reading.
void writeXlsx(const std::string &path) {
    lxw_workbook *book = workbook_new(path.c_str());
    lxw_worksheet *results = workbook_add_worksheet(book, "Results");
    workbook_add_worksheet(book, "Empty");
    lxw_worksheet *notes = workbook_add_worksheet(book, "Notes");
    lxw_format *date = workbook_add_format(book);
    // A date is stored as a plain number, here 38416, and only the number format of its cell marks
    // it as a date.
    format_set_num_format(date, "dd/mm/yyyy");
    worksheet_write_string(results, 0, 0, "UPN", nullptr);
    worksheet_write_string(results, 0, 1, "DOB", nullptr);
    worksheet_write_string(results, 0, 2, "Reading", nullptr);
    worksheet_write_string(results, 0, 3, "Verified", nullptr);
    worksheet_write_string(results, 1, 0, "A123456789012", nullptr);
    lxw_datetime dob = {2005, 3, 5, 0, 0, 0};
    worksheet_write_datetime(results, 1, 1, &dob, date);
    worksheet_write_number(results, 1, 2, 4.5, nullptr);
    worksheet_write_boolean(results, 1, 3, 1, nullptr);
    // The first two cells of this row are left unwritten, which gives the test a gap inside the
    // used range.
    worksheet_write_number(results, 2, 2, 12, nullptr);
    worksheet_write_boolean(results, 2, 3, 0, nullptr);
    // Row 0 and column 0 have no text on this sheet, yet the range is counted from A1: with the
    // formula below it comes to 3 rows by 2 columns.
    worksheet_write_string(notes, 1, 1, "  Zoë  ", nullptr);
    // libxlsxwriter does not calculate, so the last argument is the result saved beside the
    // formula, and that is what a reader finds.
    worksheet_write_formula_num(notes, 2, 0, "=1+2", nullptr, 3);
    // Closing is what writes the file and frees the book; its sheets and formats must not be used
    // afterwards.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// Runs a Python script, left beside the workbook as `path`.py, and returns whether it ended with
// status 0. ASSERT cannot be used in a function that returns a value, so the failure is recorded
// with EXPECT and the caller asserts on the result. Standard error is joined to the output, so a
// Python traceback appears in the failure message.
bool writeXls(const std::string &path) {
    const std::string script =
        "import sys,datetime,xlwt\n"
        "b=xlwt.Workbook(encoding='utf-8')\n"
        "r=b.add_sheet('Results');b.add_sheet('Empty');n=b.add_sheet('Notes')\n"
        "d=xlwt.easyxf(num_format_str='dd/mm/yyyy')\n"
        "for c,t in enumerate(['UPN','DOB','Reading','Verified']): r.write(0,c,t)\n"
        "r.write(1,0,'A123456789012');r.write(1,1,datetime.date(2005,3,5),d);r.write(1,2,4.5);r.write(1,3,True)\n"
        "r.write(2,2,12.0);r.write(2,3,False)\n"
        "n.write(1,1,'  Zo\\u00eb  ');n.write(2,0,xlwt.Formula('1+2'))\n"
        "b.save(sys.argv[1])\n";
    int status = 0;
    test::writeFile(path + ".py", script);
    const std::string out = test::runCommand(std::string(TARLO_SYSTEM_PYTHON) + " " + test::shellQuoted(path + ".py") +
                                                 " " + test::shellQuoted(path) + " 2>&1",
                                             &status);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

// A package written by hand, part by part, as the format describes it: one sheet "Hand" and,
// when given, a shared-string table.
void writeHandMadeXlsx(const std::string &folder, const std::string &file, const std::string &sheetXml,
                       const std::string &sharedStringsXml = {}, bool stored = false) {
    // The parts lie in a folder named after the package, so several packages can be built in one
    // test folder without mixing their parts.
    const std::string parts = folder + "/" + file + ".parts";
    // writeFile does not create folders, so those of the package must exist before the parts are
    // written.
    std::filesystem::create_directories(parts + "/_rels");
    std::filesystem::create_directories(parts + "/xl/_rels");
    std::filesystem::create_directories(parts + "/xl/worksheets");
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    test::writeFile(parts + "/[Content_Types].xml", "<Types/>");
    test::writeFile(parts + "/_rels/.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // The sheet's r:id is looked up in workbook.xml.rels, written next, where rId1 leads to
    // sheet1.xml. The namespace of the r prefix is `rel` without its closing slash, hence the
    // substr.
    test::writeFile(parts + "/xl/workbook.xml",
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel.substr(0, rel.size() - 1) +
                        "\"><sheets><sheet name=\"Hand\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // The relationship to sharedStrings.xml is written even when no table is given, so packages
    // without one also check that the reader accepts a relationship whose part is absent.
    test::writeFile(parts + "/xl/_rels/workbook.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                    "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    test::writeFile(parts + "/xl/worksheets/sheet1.xml", sheetXml);
    if (!sharedStringsXml.empty()) test::writeFile(parts + "/xl/sharedStrings.xml", sharedStringsXml);
    int status = 0;
    // zip runs inside the parts folder so that the part names start at the package root, which
    // means `folder` must be an absolute path. The archive is written outside the parts folder and
    // so does not pack itself. zip adds to an archive that exists already, so each call in one
    // folder needs a new file name. With `stored` the parts are kept uncompressed and their text
    // can be found in the archive's bytes.
    const std::string out = test::runCommand("cd " + test::shellQuoted(parts) + " && zip -q -X -r " + (stored ? "-0 " : "") +
                                                 test::shellQuoted(folder + "/" + file) + " . 2>&1",
                                             &status);
    ASSERT_EQ(status, 0) << out;
}

// These are plain character pointers, so a concatenation that begins with one of them needs
// std::string around the first operand.
const char *const kSheetOpen = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const char *const kSheetClose = "</sheetData></worksheet>";

// Reads the same content from both formats and expects the same texts, apart from the formula. The
// upper-case file name checks that the case of the extension does not matter.
TEST(WorkbookReader, ReadsSheetsRangesAndCellTextsOfBothFormats) {
    TempDir dir;
    writeXlsx(dir.file("book.xlsx"));
    ASSERT_TRUE(writeXls(dir.file("BOOK.XLS")));
    for (const std::string name : {"book.xlsx", "BOOK.XLS"}) {
        SCOPED_TRACE(name);
        const Workbook book = readWorkbook(dir.file(name), 64);
        ASSERT_EQ(book.sheets.size(), 2u) << "the empty sheet is skipped";
        const WorkbookSheet &results = book.sheets[0];
        EXPECT_EQ(results.name, "Results");
        EXPECT_EQ(results.rows, 3);
        EXPECT_EQ(results.columns, 4);
        EXPECT_EQ(results.cell(0, 2), "Reading");
        EXPECT_EQ(results.cell(1, 0), "A123456789012");
        EXPECT_EQ(results.cell(1, 1), "05/03/2005");
        EXPECT_EQ(results.cell(1, 2), "4.5");
        EXPECT_EQ(results.cell(2, 2), "12");
        EXPECT_EQ(results.cell(2, 0), "");
        // Asking for a cell beyond the range gives an empty text instead of failing, just like a
        // gap within it.
        EXPECT_EQ(results.cell(7, 9), "") << "outside the used range";
        const WorkbookSheet &notes = book.sheets[1];
        EXPECT_EQ(notes.name, "Notes");
        // xlwt saves a formula without a value, which freexl reads as an empty cell.
        EXPECT_EQ(notes.rows, name == "book.xlsx" ? 3 : 2);
        // Only the row count depends on the formula: the name in column 1 keeps the width at 2
        // columns in both formats.
        EXPECT_EQ(notes.columns, 2);
        EXPECT_EQ(notes.cell(1, 1), "Zoë") << "blanks around a text are removed";
        EXPECT_EQ(results.cell(1, 3), "True");
        EXPECT_EQ(results.cell(2, 3), "False");
        if (name == "book.xlsx") {
            EXPECT_EQ(notes.cell(2, 0), "3") << "the formula's value as last saved";
        }
    }
}

// Serial dates count days from the start of 1900, and the fraction is the time of day, which is
// dropped: 38416.75 is 18:00 on the same 5 March. The 1900 system also counts a 29 February 1900
// that never existed, as 60, so 61 is 1 March. With the flag set the count starts in 1904, 1462
// days later: 38416 - 1462 = 36954 is the same date. A negative serial has no date and gives an
// empty text.
TEST(WorkbookReader, NumbersAndDatesReadTheSameEverywhere) {
    EXPECT_EQ(shortestNumberText(4.5), "4.5");
    EXPECT_EQ(shortestNumberText(12), "12");
    EXPECT_EQ(shortestNumberText(0.1), "0.1");
    EXPECT_EQ(shortestNumberText(-3), "-3");
    EXPECT_EQ(excelSerialDateText(38416), "05/03/2005");
    EXPECT_EQ(excelSerialDateText(38416.75), "05/03/2005");
    EXPECT_EQ(excelSerialDateText(1), "01/01/1900");
    EXPECT_EQ(excelSerialDateText(61), "01/03/1900");
    EXPECT_EQ(excelSerialDateText(36954, true), "05/03/2005");
    EXPECT_EQ(excelSerialDateText(-1), "");
}

// Makes each bad file from a good one or from nothing, then expects an ImportError that contains
// the given words. An exception of another type is not caught here and fails the test as well.
TEST(WorkbookReader, RefusesDamagedAndHostileWorkbooks) {
    TempDir dir;
    writeXlsx(dir.file("good.xlsx"));
    ASSERT_TRUE(writeXls(dir.file("good.xls")));
    const auto bytes = dbf::test::readBytes(dir.file("good.xls"));
    test::writeFile(dir.file("truncated.xls"), std::string(bytes.begin(), bytes.begin() + 1500));
    // The four bytes that open a zip entry, followed by filler: the file passes for a package by
    // its first bytes but holds no archive.
    test::writeFile(dir.file("corrupt.xlsx"), std::string("PK\x03\x04", 4) + std::string(3000, 'Z'));
    const auto xlsx = dbf::test::readBytes(dir.file("good.xlsx"));
    // A zip archive keeps its directory at the end, so the first half of the file has entries but
    // no directory to find them by.
    test::writeFile(dir.file("truncated.xlsx"), std::string(xlsx.begin(), xlsx.begin() + xlsx.size() / 2));
    test::writeFile(dir.file("text.xlsx"), "UPN,SURNAME\r\n");
    {
        // Two cells at opposite corners of the largest sheet: refused before its range is held.
        lxw_workbook *book = workbook_new(dir.file("corners.xlsx").c_str());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Corners");
        worksheet_write_string(sheet, 0, 0, "A1", nullptr);
        // Rows and columns count from 0 here, so these are the last of 1048576 rows and 16384
        // columns. Two short texts would thus ask for a table of 2^34 cells, about 17 thousand
        // million.
        worksheet_write_string(sheet, 1048575, 16383, "XFD1048576", nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    {
        // A relationship that climbs out of the package.
        const std::string rels = dir.file("_rels");
        std::filesystem::create_directories(rels);
        test::writeFile(rels + "/.rels",
                        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                        "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                        "officeDocument/2006/relationships/officeDocument\" Target=\"../../x\"/></Relationships>");
        test::writeFile(dir.file("[Content_Types].xml"), "<Types/>");
        int status = 0;
        test::runCommand("cd " + test::shellQuoted(dir.path()) +
                             " && zip -q parent.xlsx '[Content_Types].xml' _rels/.rels",
                         &status);
        ASSERT_EQ(status, 0);
    }
    // `message` is a piece of the expected text, not the whole of it. The last case, good.csv, is
    // never written and stands for a missing file.
    struct Case {
        const char *file;
        const char *message;
    } cases[] = {
        {"truncated.xls", "damaged"},
        {"corrupt.xlsx", "damaged"},
        {"truncated.xlsx", "damaged"},
        {"text.xlsx", "damaged"},
        {"parent.xlsx", "lies outside it; the file is refused"},
        {"corners.xlsx", "The sheet 'Corners' is too large to read (1048576 rows by 16384 columns)."},
        {"good.csv", "Cannot find file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        try {
            readWorkbook(dir.file(c.file), 64);
            ADD_FAILURE() << "accepted";
        } catch (const ImportError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(WorkbookReader, HandWrittenPackagesReadAsTheirXmlSays) {
    TempDir dir;
    // Rich text runs joined, the phonetic reading left out, references resolved, CR LF as one
    // line end; cells without a reference follow the one before; a row without a number follows
    // the row before.
    const std::string strings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>UPN</t></si>"
        "<si><r><t>Fish </t></r><r><rPr><b/></rPr><t>&amp; chips</t></r><rPh><t>FISH</t></rPh></si>"
        "<si><t xml:space=\"preserve\">  two\r\nlines  </t></si>"
        "<si><t><![CDATA[<b>]]>&#233;</t></si></sst>";
    // Traced by position: the second cell of row 1 has no reference and becomes B1, and the row
    // after it has no number and becomes row 2, with its cells in A2 to E2. The next row is number
    // 4, so row 3 stays blank. The shared-text index " 2 " is read despite its blanks, and the
    // reference "c4" despite its lower case. A style that is not a number is passed over, and
    // 1e400, too large for a double, keeps its text as written.
    const std::string sheet = std::string(kSheetOpen) +
                              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>"
                              "<row><c r=\"A2\" t=\"s\"><v> 2 </v></c><c t=\"inlineStr\"><is><t>in</t><r><t>line</t></r></is></c>"
                              "<c t=\"b\"><v>1</v></c><c t=\"e\"><v>#DIV/0!</v></c><c t=\"str\"><f>A1</f><v>UPN</v></c></row>"
                              "<!-- a comment --><row r=\"4\"><c r=\"c4\"><v>+4.50</v></c><c r=\"D4\" t=\"s\"><v>3</v></c>"
                              "<c r=\"E4\" s=\"x\"><v>1e400</v></c><c r=\"F4\" t=\"d\"><v>2005-03-05T00:00:00</v></c></row>" +
                              kSheetClose;
    writeHandMadeXlsx(dir.path(), "hand.xlsx", sheet, strings);
    // The same sheet in UTF-16 with its byte order mark.
    std::string utf16 = "\xFF\xFE";
    // Every character here lies below U+0100, so its little-endian UTF-16 form is its own byte
    // followed by a zero byte. The byte 1 holds the place of the one letter outside ASCII and is
    // swapped for 0xEB as it is written out.
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + kSheetOpen +
                      "<row><c t=\"inlineStr\"><is><t>Zo\x01</t></is></c></row>" + kSheetClose) {
        utf16 += c == '\x01' ? '\xEB' : c;  // ë
        utf16 += '\0';
    }
    writeHandMadeXlsx(dir.path(), "utf16.xlsx", utf16);

    const Workbook book = readWorkbook(dir.file("hand.xlsx"), 64);
    ASSERT_EQ(book.sheets.size(), 1u);
    const WorkbookSheet &s = book.sheets[0];
    EXPECT_EQ(s.name, "Hand");
    EXPECT_EQ(s.rows, 4);
    // F4 is the furthest cell to the right and sets the width for the whole sheet.
    EXPECT_EQ(s.columns, 6);
    const std::vector<std::vector<std::string>> expected{
        {"UPN", "Fish & chips", "", "", "", ""},
        {"two\nlines", "inline", "True", "#DIV/0!", "UPN", ""},
        {"", "", "", "", "", ""},
        {"", "", "4.5", "<b>\xC3\xA9", "1e400", "05/03/2005"},
    };
    // Comparing the whole table also checks the padding: each row has all six texts, so row 1 with
    // its two cells ends in four empty ones, and the blank row 3 is present.
    EXPECT_EQ(s.cells, expected);

    const Workbook wide = readWorkbook(dir.file("utf16.xlsx"), 64);
    ASSERT_EQ(wide.sheets.size(), 1u);
    // The texts come out in UTF-8 whatever the encoding of the part: the 0xEB of the UTF-16 sheet
    // is now the two bytes C3 AB.
    EXPECT_EQ(wide.sheets[0].cell(0, 0), "Zo\xC3\xAB");
}

TEST(WorkbookReader, NumberCellsReadAsTheirShortestText) {
    // As a number's value prints shortest, whichever way its cell wrote it: in plain decimals as a
    // spreadsheet shows them (an admission number 100000 is not "1e+05"), in exponent form only past
    // twenty characters.
    struct Case {
        // The limit lies between 1E+19, which takes exactly 20 characters in plain digits, and
        // 1E+20, which would take 21 and so stays in exponent form. On the small side 1e-19 would
        // also need 21. What does not fit a double, such as 1e400, or is no number, such as n/a,
        // comes back as written.
        const char *written, *read;
    } cases[] = {
        {"0", "0"},           {"-0", "0"},          {"12", "12"},         {"4.5", "4.5"},
        {"-3", "-3"},         {"0.1", "0.1"},       {"100", "100"},       {"10000", "10000"},
        {"100000", "100000"}, {"120000", "120000"}, {"0.001", "0.001"},   {"0.0001", "0.0001"},
        {"0.0010", "0.001"},  {"007", "7"},         {"+5", "5"},          {"12.50", "12.5"},
        {"3.0", "3"},         {" 42 ", "42"},       {"1e5", "100000"},    {"1E+21", "1e+21"},
        {"1000000", "1000000"}, {"1E+19", "10000000000000000000"}, {"1E+20", "1e+20"}, {"1e-19", "1e-19"},
        {"-0.000012", "-0.000012"},                  {"123456789012345", "123456789012345"},
        {"1234567890123456", "1234567890123456"},   {"0.30000000000000004", "0.30000000000000004"},
        {"5e-324", "5e-324"}, {"1e400", "1e400"},   {"n/a", "n/a"},
    };
    std::string sheet = kSheetOpen;
    // The rows carry no number and the cells no reference, so the case at index n lands in row n,
    // column 0. The loop that checks them relies on that order.
    for (const auto &c : cases) sheet += std::string("<row><c><v>") + c.written + "</v></c></row>";
    TempDir dir;
    writeHandMadeXlsx(dir.path(), "numbers.xlsx", sheet + kSheetClose);
    const Workbook book = readWorkbook(dir.file("numbers.xlsx"), 64);
    ASSERT_EQ(book.sheets.size(), 1u);
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(book.sheets[0].cell(row++, 0), c.read);
    }
}

// Covers the sheet and shared-text parts, first with parts altered after packing, then with
// malformed XML. Each package has one thing wrong with it, so the message can be tied to that
// cause.
TEST(WorkbookReader, RefusesMalformedAndHostileXmlInItsLargeParts) {
    TempDir dir;
    // A valid table with a single text at index 0, so a failure must come from the sheet. The case
    // that names text 1 relies on there being just one.
    const std::string okStrings = "<sst><si><t>a</t></si></sst>";
    // Fully expanded, lol3 would be only 16 copies of lol. Its small size shows that the
    // declaration itself is refused, not the amount of text it would produce.
    const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">"
                             "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;\">]>";
    struct Case {
        const char *file;
        std::string sheet, strings;
        const char *message;
    } cases[] = {
        {"mismatch.xlsx", std::string(kSheetOpen) + "<row><c><v>1</c></v></row>" + kSheetClose, okStrings,
         "The workbook part 'xl/worksheets/sheet1.xml' is not well-formed: Opening and ending tag mismatch. (line 1, column"},
        {"cut.xlsx", std::string(kSheetOpen) + "<row>\n<c><v>1</v></c>", okStrings,
         "The workbook part 'xl/worksheets/sheet1.xml' is not well-formed: Premature end of document. (line 2,"},
        {"bomb.xlsx", bomb + kSheetOpen + "<row><c t=\"inlineStr\"><is><t>&lol3;</t></is></c></row>" + kSheetClose,
         okStrings, "is not well-formed: A document type declaration is not accepted in a workbook."},
        {"bombstrings.xlsx", std::string(kSheetOpen) + kSheetClose, bomb + "<sst><si><t>&lol3;</t></si></sst>",
         "The workbook part 'xl/sharedStrings.xml' is not well-formed: A document type declaration"},
        {"entity.xlsx", std::string(kSheetOpen) + "<row><c t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row>" + kSheetClose,
         okStrings, "is not well-formed: Entity 'nbsp' not declared."},
        {"encoding.xlsx", std::string(kSheetOpen) + "<row><c t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>" + kSheetClose,
         okStrings, "is not well-formed: Encountered incorrectly encoded content."},
        {"charset.xlsx", "<?xml version=\"1.0\" encoding=\"X-UNKNOWN\"?>" + std::string(kSheetOpen) + kSheetClose, okStrings,
         "The workbook part 'xl/worksheets/sheet1.xml' is in the encoding 'X-UNKNOWN', which cannot be read."},
        {"child.xlsx", std::string(kSheetOpen) + "<row><c><v>1<b/></v></c></row>" + kSheetClose, okStrings,
         "is not well-formed: Expected character data."},
        {"badref.xlsx", std::string(kSheetOpen) + "<row><c r=\"A1B\"><v>1</v></c></row>" + kSheetClose, okStrings,
         "holds the cell reference 'A1B', which is not one."},
        {"nostring.xlsx", std::string(kSheetOpen) + "<row><c t=\"s\"><v>1</v></c></row>" + kSheetClose, okStrings,
         "A cell names a shared text that the workbook does not hold."},
        {"farcell.xlsx", std::string(kSheetOpen) + "<row><c r=\"A1\"><v>1</v></c><c r=\"XFD1048576\"><v>1</v></c></row>" +
                             kSheetClose,
         okStrings, "is too large to read (1048576 rows by 16384 columns)."},
    };
    // Parts stored without compression whose bytes were changed after packing: still well-formed,
    // but not what the package's checksum says; the large part is found so as it is read.
    struct Altered {
        // Both texts of a pair have the same length, so the sizes and offsets in the archive still
        // hold and only the checksum disagrees.
        const char *was, *now, *message;
    } altered[] = {
        {"<v>2999</v>", "<v>2998</v>", "The workbook part 'xl/worksheets/sheet1.xml' is damaged."},
        {"name=\"Hand\"", "name=\"Hanx\"", "The workbook part 'xl/workbook.xml' is damaged."},
    };
    for (const auto &c : altered) {
        SCOPED_TRACE(c.now);
        const std::string file = std::string("altered-") + (c.now[0] == '<' ? "sheet" : "workbook") + ".xlsx";
        std::string sheet = kSheetOpen;
        // 3000 rows make a sheet of about 86 KB, and the value changed is in the last row but one,
        // so nearly all of the part has been read before the altered byte is reached.
        for (int r = 1; r <= 3000; ++r) sheet += "<row><c><v>" + std::to_string(r) + "</v></c></row>";
        writeHandMadeXlsx(dir.path(), file, sheet + kSheetClose, {}, true);
        const auto bytes = dbf::test::readBytes(dir.file(file));
        std::string zip(bytes.begin(), bytes.end());
        // This finds the text only because the package was built with `stored` set; in compressed
        // parts it would not appear as such.
        const auto at = zip.find(c.was);
        ASSERT_NE(at, std::string::npos);
        zip.replace(at, std::string_view(c.was).size(), c.now);
        test::writeFile(dir.file(file), zip);
        try {
            readWorkbook(dir.file(file), 64);
            ADD_FAILURE() << "accepted";
        } catch (const ImportError &e) {
            // Here the whole message is compared, so extra details such as a line number would
            // fail the test.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The packages share one folder, so each case needs its own file name.
        writeHandMadeXlsx(dir.path(), c.file, c.sheet, c.strings);
        try {
            readWorkbook(dir.file(c.file), 64);
            ADD_FAILURE() << "accepted";
        } catch (const ImportError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tarlo::imports
