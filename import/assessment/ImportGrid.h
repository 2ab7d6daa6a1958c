#pragma once
// The Excel/CSV wizard's view of its file: one grid of cell texts per sheet of a workbook, or one
// grid for a CSV file, kept in memory for the whole wizard; and the rules for the row that holds
// the column headings and the first row of data.
//
// Rows and columns count from 1 as the user sees them (row 1 is the sheet's first row, column 1
// is "A"). A row may be shorter than the grid: the grid is as wide as its widest row, so a short
// last line keeps every column of the longer lines.

#include <cstdint>
#include <string>
#include <vector>

#include "import/common/ImportFile.h"

namespace tarlo::imports::assessment {

struct ImportGrid {
    std::string name;  // the sheet's name, or the CSV file's name without its folder
    int columns = 0;
    std::vector<std::vector<std::string>> rows;

    int rowCount() const { return static_cast<int>(rows.size()); }
    // Empty outside the grid.
    const std::string &cell(int row, int column) const;
};

// Every sheet of a workbook that holds something, in sheet order; .xlsx chosen by the extension
// in any case. Throws ImportError with the reader's words, or ImportCancelled.
std::vector<ImportGrid> readExcelGrids(const std::string &path, std::uint64_t limitMb,
                                       const CancelCheck &cancel = {});
// The one grid of a CSV file read through the file guard (RFC 4180: a quoted cell may hold commas,
// doubled quotes and line breaks). Throws ImportError or ImportCancelled.
std::vector<ImportGrid> readCsvGrids(const std::string &path, std::uint64_t limitMb, const std::string &tempFolder,
                                     const CancelCheck &cancel = {});

// "A" for column 1, "Z" for 26, "AA" for 27, "AB" for 28, ...
std::string columnLetters(int column);

// The choice of a heading row.
struct HeadingCheck {
    enum class Outcome { Accepted, Duplicates, BlankOverData } outcome = Outcome::Accepted;
    // The row's non-empty texts, sorted without regard to case, duplicates (by that rule) once.
    std::vector<std::string> headings;
};
HeadingCheck checkHeadingRow(const ImportGrid &grid, int row);

inline constexpr const char *kDuplicateHeadings =
    "Sorry, that row has duplicate headings in it and we can't use it. Please select another row";
inline constexpr const char *kBlankHeadings =
    "Blank headings found for columns that contain data\r\rPlease either click the 'Back' button to select a "
    "different file to import, or close this import wizard and make any necessary corrections to your Excel "
    "spreadsheet or CSV file before attempting to import it again";
inline constexpr const char *kFirstRowTooHigh =
    "The first row of data must be at least one row down from the headings. Try again";

// Texts equal without regard to (ASCII) case, after trimming blanks when `trim`.
bool sameText(std::string_view a, std::string_view b, bool trim = false);
std::string trimmedText(std::string_view s);

}  // namespace tarlo::imports::assessment
