#pragma once
// Workbooks read into memory as sheets of cell texts: Excel 97-2003 files (.xls, by freexl) and
// Office Open XML files (.xlsx, by libzip; the sheets and the shared strings by XmlScanner, the
// small parts by QXmlStreamReader), chosen by the extension in any case.
//
// A sheet keeps its name and its used range (rows and columns up to the last cell that holds
// something); a sheet without any cell is skipped. A cell's text is what a person reads in it:
// "True" or "False" for a Boolean, a number in its shortest form ("4.5", "12"), a date as
// dd/MM/yyyy whatever the desktop's locale, text without surrounding blanks, and a formula's
// value as the workbook last saved it. Of an .xlsx only the parts its relationships name are
// read, each into memory with a size limit; a part name that climbs out of the package ("..")
// refuses the whole file.

#include <string>
#include <vector>

#include "import/common/ImportFile.h"

namespace tarlo::imports {

struct WorkbookSheet {
    std::string name;
    int rows = 0;
    int columns = 0;
    std::vector<std::vector<std::string>> cells;  // [row][column], each row `columns` wide

    const std::string &cell(int row, int column) const;  // empty outside the used range
};

struct Workbook {
    std::vector<WorkbookSheet> sheets;
};

// Throws ImportError (the reader's own words; the caller wraps them in its parse message) or
// ImportCancelled. The file passes checkImportFile first.
Workbook readWorkbook(const std::string &path, std::uint64_t limitMb, const CancelCheck &cancel = {});

// The shortest plain decimal that reads back as the same number (4.5, 12, 0.1, -3, 100000),
// or its shortest exponent form (1e+21) when the plain one would be longer than this.
inline constexpr std::size_t kLongestPlainNumber = 20;
std::string shortestNumberText(double value);
// An Excel serial day (1900 system unless `date1904`) as dd/MM/yyyy; empty when out of range.
std::string excelSerialDateText(double serial, bool date1904 = false);

}  // namespace tarlo::imports
