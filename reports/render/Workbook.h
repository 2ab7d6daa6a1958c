#pragma once
// The one Excel workbook writer (libxlsxwriter in constant-memory mode: each row goes to disk as
// it is written, so memory stays flat however many pupils). It writes under a temporary name
// beside the target, which becomes the target only on commit(): a failure leaves no partial
// file and an earlier file of the name as it was. Every failure throws ExportError with a
// message for the user.
//
// Who writes with it: the Excel export of a report (XlsxExporter: a report table's typed cells,
// or a free-form report's band texts), a working table's one-sheet export (writeTableWorkbook:
// the comparison graph's and the progression guidance's "Sheet1") and the export of TARLO data
// to Excel (exports::FullExport: a sheet a year of typed cells).
//
//   Workbook book(path);
//   book.addSheet("Pupil_Data");
//   book.addTextRow({"UPN", "Surname"});
//   book.addRow({table::Cell::text("A123"), table::Cell::integer(12)});
//   book.commit();

#include <memory>
#include <string>
#include <vector>

#include "core/table/ReportTable.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace tarlo::dbf {
class Value;
}

namespace tarlo::reports {

class Workbook {
public:
    // Throws ExportError when the temporary file or the workbook cannot be made.
    explicit Workbook(std::string target, const std::string &title = {});
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    const std::string &target() const;
    // A new sheet; the rows that follow go into it, from the first.
    void addSheet(const std::string &name);
    // One row of text cells; an empty text leaves its cell blank.
    void addTextRow(const std::vector<std::string> &cells);
    // One row of typed cells: numbers as numbers in their places' format, percentages as Excel
    // percentages, dates as dates (before 1900 as their text), texts and levels as text, each
    // in its cell's style; a spanning cell is merged across its columns.
    void addRow(const std::vector<table::Cell> &cells, const table::CellStyle &rowStyle = {});
    // A field's value: numbers as numbers, logicals TRUE/FALSE, dates as dates, texts without
    // their trailing blanks; a blank value leaves the cell empty.
    void writeValue(unsigned column, const dbf::Value &value);
    // Ends a row written cell by cell with writeValue.
    void endRow() { ++row_; }
    unsigned row() const { return row_; }
    // The width of a column in characters; a frozen first row.
    void setColumnWidth(unsigned column, double characters);
    void freezeFirstRow();
    // The columns whose typed cells addRow centres.
    void centreColumns(std::vector<bool> centred) { centred_ = std::move(centred); }

    // What a cell looks like beyond its value: bold, italic, underlined, wrapped, colours as
    // 0xRRGGBB, centred, a number format.
    struct Look {
        bool bold = false, italic = false, underline = false, wrap = false, centred = false;
        int colour = -1, background = -1;
        std::string numberFormat;
        auto operator<=>(const Look &) const = default;
    };
    void writeText(unsigned column, const std::string &text, const Look &look);

    // Writes the workbook and moves it over the target.
    void commit();

private:
    lxw_worksheet *sheet();
    lxw_format *format(const Look &look);
    void putText(unsigned column, const std::string &text, lxw_format *f);
    void check(int error) const;

    struct State;
    std::unique_ptr<State> s_;
    unsigned row_ = 0;
    std::vector<bool> centred_;
};

}  // namespace tarlo::reports
