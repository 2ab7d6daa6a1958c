// Workbooks written here by libxlsxwriter and python3-xlwt (three sheets, one empty) read back as
// sheet names, used ranges and cell texts; damaged and hostile packages refused with a message.

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include "import/common/WorkbookReader.h"
#include "tests/import/ImportTestSupport.h"

namespace tarlo::imports {
namespace {

using test::TempDir;

void writeXlsx(const std::string &path) {
    lxw_workbook *book = workbook_new(path.c_str());
    lxw_worksheet *results = workbook_add_worksheet(book, "Results");
    workbook_add_worksheet(book, "Empty");
    lxw_worksheet *notes = workbook_add_worksheet(book, "Notes");
    lxw_format *date = workbook_add_format(book);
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
    worksheet_write_number(results, 2, 2, 12, nullptr);
    worksheet_write_boolean(results, 2, 3, 0, nullptr);
    worksheet_write_string(notes, 1, 1, "  Zoë  ", nullptr);
    worksheet_write_formula_num(notes, 2, 0, "=1+2", nullptr, 3);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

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
        EXPECT_EQ(results.cell(7, 9), "") << "outside the used range";
        const WorkbookSheet &notes = book.sheets[1];
        EXPECT_EQ(notes.name, "Notes");
        // xlwt saves a formula without a value, which freexl reads as an empty cell.
        EXPECT_EQ(notes.rows, name == "book.xlsx" ? 3 : 2);
        EXPECT_EQ(notes.columns, 2);
        EXPECT_EQ(notes.cell(1, 1), "Zoë") << "blanks around a text are removed";
        EXPECT_EQ(results.cell(1, 3), "True");
        EXPECT_EQ(results.cell(2, 3), "False");
        if (name == "book.xlsx") {
            EXPECT_EQ(notes.cell(2, 0), "3") << "the formula's value as last saved";
        }
    }
}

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

TEST(WorkbookReader, RefusesDamagedAndHostileWorkbooks) {
    TempDir dir;
    writeXlsx(dir.file("good.xlsx"));
    ASSERT_TRUE(writeXls(dir.file("good.xls")));
    const auto bytes = dbf::test::readBytes(dir.file("good.xls"));
    test::writeFile(dir.file("truncated.xls"), std::string(bytes.begin(), bytes.begin() + 1500));
    test::writeFile(dir.file("corrupt.xlsx"), std::string("PK\x03\x04", 4) + std::string(3000, 'Z'));
    const auto xlsx = dbf::test::readBytes(dir.file("good.xlsx"));
    test::writeFile(dir.file("truncated.xlsx"), std::string(xlsx.begin(), xlsx.begin() + xlsx.size() / 2));
    test::writeFile(dir.file("text.xlsx"), "UPN,SURNAME\r\n");
    {
        // Two cells at opposite corners of the largest sheet: refused before its range is held.
        lxw_workbook *book = workbook_new(dir.file("corners.xlsx").c_str());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Corners");
        worksheet_write_string(sheet, 0, 0, "A1", nullptr);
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

}  // namespace
}  // namespace tarlo::imports
