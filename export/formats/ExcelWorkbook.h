#pragma once
// Workbooks of text cells written straight from the tables with libxlsxwriter in constant-memory
// mode (each row goes to disk as it is written, so memory stays flat however many pupils), under
// a temporary name beside the target that becomes the target only when every sheet is in: a
// failure leaves no partial file and an earlier file of the name as it was.
//
// A working table's one-sheet export (the comparison graph's and the progression guidance's
// "Sheet1") is reports::writeTableWorkbook, below the exports so that those windows reach it.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

class ExcelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ExcelWorkbook {
public:
    // Throws ExcelError when the temporary file cannot be made.
    explicit ExcelWorkbook(std::string target);
    ~ExcelWorkbook();
    ExcelWorkbook(const ExcelWorkbook &) = delete;
    ExcelWorkbook &operator=(const ExcelWorkbook &) = delete;

    const std::string &target() const { return target_; }
    // A new sheet; the rows that follow go into it, from the first.
    void addSheet(const std::string &name);
    // One row of text cells; an empty text leaves its cell blank.
    void addRow(const std::vector<std::string> &cells);
    // Writes the workbook and moves it over the target. Throws ExcelError.
    void commit();

private:
    void drop();

    std::string target_;
    std::string temporary_;
    void *book_ = nullptr;
    void *sheet_ = nullptr;
    unsigned row_ = 0;
};

// A field's value as a workbook cell shows it: text without trailing blanks, numbers with their
// decimals, dates as dd/MM/yyyy, logical values as "True" or "False".
std::string excelCellText(const dbf::Cursor &table, int field);

// The messages after a workbook export: the completion box, or the problem box naming the file
// and its folder.
void ShowExcelExportOutcome(ui::UserInterface &ui, bool written, const std::string &file);

}  // namespace tarlo::exports
