/*
 * Loads a workbook or a CSV file into memory as grids of cell texts, and judges whether a row of a
 * grid can serve as the headings. Both readers throw ImportError when nothing was found, so a grid
 * list that comes back has at least one entry. Rows keep the length they were read with; cell()
 * hides that by giving an empty text for a place a short row lacks, and checkHeadingRow reads only
 * through it.
 */
#include "import/assessment/ImportGrid.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "core/base/Text.h"
#include "import/common/CsvReader.h"
#include "import/common/WorkbookReader.h"

namespace tarlo::imports::assessment {

namespace {

int compareNoCase(std::string_view a, std::string_view b) { return core::compareAsciiNoCase(a, b); }

}  // namespace

std::string trimmedText(std::string_view s) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool sameText(std::string_view a, std::string_view b, bool trim) {
    if (trim) return compareNoCase(trimmedText(a), trimmedText(b)) == 0;
    return compareNoCase(a, b) == 0;
}

const std::string &ImportGrid::cell(int row, int column) const {
    // The result is a reference, so the empty text has to outlive the call.
    static const std::string empty;
    if (row < 1 || row > rowCount() || column < 1) return empty;
    const auto &r = rows[static_cast<std::size_t>(row - 1)];
    if (column > static_cast<int>(r.size())) return empty;
    return r[static_cast<std::size_t>(column - 1)];
}

std::vector<ImportGrid> readExcelGrids(const std::string &path, std::uint64_t limitMb, const CancelCheck &cancel) {
    Workbook book = readWorkbook(path, limitMb, cancel);
    std::vector<ImportGrid> grids;
    for (WorkbookSheet &sheet : book.sheets) {
        ImportGrid g;
        g.name = sheet.name;
        g.columns = sheet.columns;
        g.rows = std::move(sheet.cells);
        grids.push_back(std::move(g));
    }
    if (grids.empty()) throw ImportError("The workbook holds no sheet with any cell.");
    return grids;
}

std::vector<ImportGrid> readCsvGrids(const std::string &path, std::uint64_t limitMb, const std::string &tempFolder,
                                     const CancelCheck &cancel) {
    // Declared before the stream, so the stream on the working copy is closed before this object
    // is destroyed.
    core::RunFolder work(tempFolder, "import");
    const TextCopy copy = copyImportTextFile(path, limitMb, work, cancel);
    std::ifstream in(copy.path, std::ios::binary);
    if (!in) throw ImportError("The working copy of the file cannot be read.");
    ImportGrid g;
    g.name = std::filesystem::path(path).filename().string();
    CsvReader reader(in);
    std::vector<std::string> cells;
    while (reader.next(cells)) {
        // The count is taken before the row is added, so cancelling is looked at before row 1, row
        // 4097, row 8193 and so on.
        if (g.rows.size() % 4096 == 0) throwIfCancelled(cancel);
        g.columns = std::max(g.columns, static_cast<int>(cells.size()));
        g.rows.push_back(std::move(cells));
        cells.clear();
    }
    // A file that ends in line breaks gives no empty rows at its end.
    while (!g.rows.empty() && g.rows.back().empty()) g.rows.pop_back();
    if (g.rows.empty()) throw ImportError("The file holds no lines.");
    return {std::move(g)};
}

std::string columnLetters(int column) {
    std::string s;
    // Letters have no zero digit, hence the n - 1 in both places. 28 gives 27 % 26 = 1, "B", then
    // 27 / 26 = 1, "A": "AB". 52 gives "Z", then "A": "AZ". Zero or less gives an empty text.
    for (int n = column; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

HeadingCheck checkHeadingRow(const ImportGrid &grid, int row) {
    HeadingCheck check;
    std::vector<std::string> &h = check.headings;
    bool duplicates = false;
    for (int c = 1; c <= grid.columns; ++c) {
        const std::string &text = grid.cell(row, c);
        if (text.empty()) continue;
        // The list stays sorted by the same comparison the search uses, so an equal heading can
        // only stand at the place found.
        const auto at = std::lower_bound(h.begin(), h.end(), text,
                                         [](const std::string &a, const std::string &b) { return compareNoCase(a, b) < 0; });
        if (at != h.end() && compareNoCase(*at, text) == 0) duplicates = true;
        else h.insert(at, text);
    }
    if (duplicates) {
        check.outcome = HeadingCheck::Outcome::Duplicates;
        return check;
    }
    for (int c = 1; c <= grid.columns; ++c) {
        if (!grid.cell(row, c).empty()) continue;
        // Only rows below the heading row count, so a title above it does no harm. A cell holding
        // just a space is not empty and counts as data.
        for (int r = row + 1; r <= grid.rowCount(); ++r)
            if (!grid.cell(r, c).empty()) {
                check.outcome = HeadingCheck::Outcome::BlankOverData;
                return check;
            }
    }
    return check;
}

}  // namespace tarlo::imports::assessment
