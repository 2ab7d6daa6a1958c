/*
 * Collects sheets of text rows in a hidden temporary file and renames it over the target in
 * commit(). The order of calls is constructor, addSheet, addRow for its rows, then commit; addRow
 * throws while there is no sheet, and addSheet and commit throw once the workbook is closed. An
 * ending without a successful commit goes through drop(), which closes the library's workbook and
 * removes the temporary file.
 */
#include "export/formats/ExcelWorkbook.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <xlsxwriter.h>

#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/ui/UserInterface.h"

namespace tarlo::exports {

namespace fs = std::filesystem;

namespace {

// The class holds both library pointers as void *, so code that includes its header needs no
// libxlsxwriter header; these casts restore the types.
lxw_workbook *asBook(void *p) { return static_cast<lxw_workbook *>(p); }
lxw_worksheet *asSheet(void *p) { return static_cast<lxw_worksheet *>(p); }

void check(lxw_error e, const std::string &what) {
    if (e != LXW_NO_ERROR) throw ExcelError(what + ": " + lxw_strerror(e));
}

}  // namespace

ExcelWorkbook::ExcelWorkbook(std::string target) : target_(std::move(target)) {
    // A free name beside the target, hidden from the folder's usual listing.
    const fs::path t(target_);
    // For out/a.xlsx the pattern is out/.a.xlsx.XXXXXX, whose last six characters mkstemp replaces
    // in place. Staying in the target's folder keeps the final rename within one file system,
    // where it can replace the target in one step.
    std::string name = (t.parent_path() / ("." + t.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw ExcelError("Cannot create " + target_ + ": " + std::strerror(errno));
    ::close(fd);
    // Set only once mkstemp has created the file, so drop() has nothing to remove if that failed.
    temporary_ = name;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The rows go to disk in this user's private temporary folder until the workbook is closed.
    book_ = workbook_new_opt(temporary_.c_str(), &options);
    if (!book_) {
        drop();
        throw ExcelError("Cannot create " + target_);
    }
}

ExcelWorkbook::~ExcelWorkbook() { drop(); }

void ExcelWorkbook::drop() {
    if (book_) {
        // Closing is the only way to free the library's state; the file it writes goes with the rest.
        workbook_close(asBook(book_));
        book_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ec;
        fs::remove(temporary_, ec);
        temporary_.clear();
    }
}

void ExcelWorkbook::addSheet(const std::string &name) {
    if (!book_) throw ExcelError("The workbook " + target_ + " is closed");
    // The library returns null for a name it rejects, such as one over 31 characters or one
    // already used in this workbook.
    lxw_worksheet *sheet = workbook_add_worksheet(asBook(book_), name.c_str());
    if (!sheet) throw ExcelError("Cannot add the sheet " + name + " to " + target_);
    sheet_ = sheet;
    row_ = 0;
}

void ExcelWorkbook::addRow(const std::vector<std::string> &cells) {
    if (!sheet_) throw ExcelError("No sheet to write in " + target_);
    if (row_ >= LXW_ROW_MAX) throw ExcelError("Too many rows for one sheet of " + target_);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        // The column comes from the position c, so {"A", "", "C"} fills columns 0 and 2.
        if (cells[c].empty()) continue;
        if (c >= LXW_COL_MAX) throw ExcelError("Too many columns for one sheet of " + target_);
        check(worksheet_write_string(asSheet(sheet_), static_cast<lxw_row_t>(row_), static_cast<lxw_col_t>(c),
                                     cells[c].c_str(), nullptr),
              "Cannot write " + target_);
    }
    ++row_;
}

void ExcelWorkbook::commit() {
    if (!book_) throw ExcelError("The workbook " + target_ + " is closed");
    const lxw_error e = workbook_close(asBook(book_));
    // workbook_close frees the workbook even when it reports an error, so the pointer is cleared
    // before the result is looked at; otherwise drop() would close it a second time.
    book_ = nullptr;
    sheet_ = nullptr;
    if (e != LXW_NO_ERROR) {
        drop();
        throw ExcelError("Cannot write " + target_ + ": " + lxw_strerror(e));
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        // The text is taken before drop(), because removing the file can change errno.
        const std::string why = std::strerror(errno);
        drop();
        throw ExcelError("Cannot write " + target_ + ": " + why);
    }
    temporary_.clear();
}

std::string excelCellText(const dbf::Cursor &table, int field) {
    const auto &def = table.fields()[static_cast<std::size_t>(field)];
    return core::valueText(table.field(field), def.decimals, core::LogicalText::Word);
}

void ShowExcelExportOutcome(ui::UserInterface &ui, bool written, const std::string &file) {
    const fs::path p(file);
    const std::string name = p.filename().string();
    const std::string folder = p.parent_path().string();
    if (written)
        ui.inform(ui::MessageKind::Information, "The export has completed successfully.  \r\rThe Excel file: \"" +
                                                    name + "\" should be found in the \"" + folder + "\" directory.");
    else
        ui.inform(ui::MessageKind::Error, "A problem has occured during export. \r\rThe Excel file: \"" + name +
                                              "\" may not have been created correctly in the \"" + folder +
                                              "\" directory.  Please try again.");
}

}  // namespace tarlo::exports
