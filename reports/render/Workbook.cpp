/*
 * Writes typed cells to an Excel file through libxlsxwriter. The constructor makes the pending
 * file and opens the library's workbook on its temporary path; addSheet must come before rows,
 * rows go downward through row_, and commit closes the workbook and moves it over the target.
 * State holds the pending file, the library handles and the formats already made, and library
 * error codes passed to check become ExportError. A Workbook destroyed without commit closes the
 * library's book and leaves the target as it was.
 */
#include "reports/render/Workbook.h"

#include <xlsxwriter.h>

#include <QFileInfo>
#include <algorithm>
#include <map>

#include "core/base/PendingFile.h"
#include "core/base/Text.h"
#include "core/dbf/Value.h"
#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

// Excel's limit for the text of one cell.
constexpr std::size_t kMaxCellText = 32767;

int rgbOf(Rgb c) { return (int(c.r) << 16) | (int(c.g) << 8) | int(c.b); }

// Builds an Excel number format: two places with sign 0 give "0.00"; with sign 1,
// "+0.00;-0.00;0.00" for positive, negative and zero; sign 2 puts a plus on zero too.
std::string placesFormat(int places, bool percent, int sign) {
    std::string f = "0";
    if (places > 0) f += "." + std::string(std::size_t(places), '0');
    if (percent) f += "%";
    // A change shows its sign as the page does.
    if (sign == 0) return f;
    return "+" + f + ";-" + f + ";" + (sign == 2 ? "+" : "") + f;
}

}  // namespace

struct Workbook::State {
    std::unique_ptr<core::PendingFile> out;
    std::string tmpdir;
    std::string title;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    std::map<Look, lxw_format *> formats;
    explicit State(const std::string &target) : out(pendingExportFile(target)) {}
    ~State() {
        if (book) workbook_close(book);  // frees the library's state; the temporary file goes with `out`
    }
};

// s_ is complete before the library is called, so an exception from here on still closes the book
// and drops the pending file.
Workbook::Workbook(std::string target, const std::string &title) : s_(std::make_unique<State>(target)) {
    // The rows wait on disk beside the target until the workbook is closed.
    s_->tmpdir = QFileInfo(QString::fromStdString(s_->out->target())).path().toStdString();
    lxw_workbook_options options{};
    // Constant memory keeps just the current row in memory, so a row cannot be changed once a
    // later one is begun.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = s_->tmpdir.data();
    s_->book = workbook_new_opt(s_->out->tempPath().c_str(), &options);
    if (!s_->book) throw ExportError(exportFailureText(s_->out->target(), "the workbook could not be created"));
    if (!title.empty()) {
        s_->title = title;
        lxw_doc_properties properties{};
        properties.title = s_->title.data();
        check(workbook_set_properties(s_->book, &properties));
    }
}

Workbook::~Workbook() = default;

const std::string &Workbook::target() const { return s_->out->target(); }

void Workbook::check(int error) const {
    if (error != LXW_NO_ERROR) throw ExportError(exportFailureText(target(), lxw_strerror(lxw_error(error))));
}

// The row count starts again at 0, and later writes go to this sheet; there is no way back to an
// earlier one.
void Workbook::addSheet(const std::string &name) {
    if (!s_->book) throw ExportError(exportFailureText(target(), "the workbook is closed"));
    s_->sheet = workbook_add_worksheet(s_->book, name.c_str());
    if (!s_->sheet) throw ExportError(exportFailureText(target(), "the worksheet " + name + " could not be added"));
    row_ = 0;
}

lxw_worksheet *Workbook::sheet() {
    if (!s_->sheet) throw ExportError(exportFailureText(target(), "no worksheet to write in"));
    if (row_ >= LXW_ROW_MAX) throw ExportError(exportFailureText(target(), "too many rows for one worksheet"));
    return s_->sheet;
}

// One library format serves the cells of the same look. The library keeps its formats until the
// workbook closes, so a new one per cell would grow with the table.
lxw_format *Workbook::format(const Look &look) {
    auto it = s_->formats.find(look);
    if (it != s_->formats.end()) return it->second;
    lxw_format *f = workbook_add_format(s_->book);
    format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    if (look.wrap) format_set_text_wrap(f);
    if (look.bold) format_set_bold(f);
    if (look.italic) format_set_italic(f);
    if (look.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    // A negative colour means none, as 0 is black.
    if (look.colour >= 0) format_set_font_color(f, lxw_color_t(look.colour));
    if (look.background >= 0) format_set_bg_color(f, lxw_color_t(look.background));
    if (look.centred) format_set_align(f, LXW_ALIGN_CENTER);
    if (!look.numberFormat.empty()) format_set_num_format(f, look.numberFormat.c_str());
    s_->formats.emplace(look, f);
    return f;
}

// The text is cut beforehand because the library refuses a longer string, and check would then end
// the export.
void Workbook::putText(unsigned column, const std::string &text, lxw_format *f) {
    if (column >= LXW_COL_MAX) throw ExportError(exportFailureText(target(), "too many columns for one worksheet"));
    check(worksheet_write_string(sheet(), row_, lxw_col_t(column), core::cutUtf8(text, kMaxCellText).c_str(), f));
}

void Workbook::writeText(unsigned column, const std::string &text, const Look &look) {
    putText(column, text, format(look));
}

// An empty string leaves its cell unwritten but keeps its column, so later cells do not shift; a
// null format is the library's default.
void Workbook::addTextRow(const std::vector<std::string> &cells) {
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (!cells[c].empty()) putText(unsigned(c), cells[c], nullptr);
    ++row_;
}

void Workbook::addRow(const std::vector<Cell> &cells, const CellStyle &rowStyle) {
    lxw_worksheet *ws = sheet();
    std::size_t covered = 0;  // the columns a spanning cell covers are left to its merge
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c < covered) continue;
        const Cell &cell = cells[c];
        // Bold and italic apply when either the cell or the row asks for them; a colour of the
        // cell's own wins over the row's.
        const bool bold = cell.style.bold || rowStyle.bold, italic = cell.style.italic || rowStyle.italic;
        const std::optional<Rgb> colour = cell.style.colour ? cell.style.colour : rowStyle.colour;
        const std::optional<Rgb> background = cell.style.background ? cell.style.background : rowStyle.background;
        // An empty cell with a background is still written, or the fill would have a gap.
        if (cell.isEmpty() && !background) continue;
        Look look;
        look.bold = bold;
        look.italic = italic;
        if (colour) look.colour = rgbOf(*colour);
        if (background) look.background = rgbOf(*background);
        look.centred = cell.span() > 1 || (c < centred_.size() && centred_[c]);
        const auto col = lxw_col_t(c);
        if (cell.span() > 1 && c + 1 < cells.size()) {
            // The merge takes an empty string, and the value is written over its first cell below.
            // With five cells, a span of 3 at column 1 merges 1 to 3; a span of 9 stops at column
            // 4.
            covered = std::min(cells.size(), c + std::size_t(cell.span()));
            check(worksheet_merge_range(ws, row_, col, row_, lxw_col_t(covered - 1), "", format(look)));
        }
        switch (cell.type()) {
        case CellType::Empty: check(worksheet_write_blank(ws, row_, col, format(look))); break;
        case CellType::Integer:
        case CellType::Decimal:
            look.numberFormat = placesFormat(cell.type() == CellType::Integer ? 0 : cell.places(), false, cell.sign());
            check(worksheet_write_number(ws, row_, col, cell.number(), format(look)));
            break;
        case CellType::Percentage:
            look.numberFormat = placesFormat(cell.places(), true, cell.sign());
            // Excel multiplies by 100 when it shows a percent format: 12.5 is stored as 0.125.
            check(worksheet_write_number(ws, row_, col, cell.number() / 100.0, format(look)));
            break;
        case CellType::Date: {
            int y = 0, m = 0, d = 0;
            cell.date().toYmd(y, m, d);
            // Excel counts days from 1900: an earlier date stays a text.
            if (y < 1900) {
                writeText(unsigned(c), cell.display(), look);
                break;
            }
            look.numberFormat = "dd/mm/yyyy";
            lxw_datetime dt{y, m, d, 0, 0, 0};
            check(worksheet_write_datetime(ws, row_, col, &dt, format(look)));
            break;
        }
        case CellType::Text:
        case CellType::Level:
            look.wrap = cell.textValue().find('\n') != std::string::npos;
            writeText(unsigned(c), cell.display(), look);
            break;
        }
    }
    ++row_;
}

// Writes one cell of the current row without moving on; the caller ends the row with endRow. A
// blank number, logical or date leaves the cell empty instead of showing 0 or FALSE.
void Workbook::writeValue(unsigned column, const dbf::Value &v) {
    lxw_worksheet *ws = sheet();
    const auto col = lxw_col_t(column);
    if (v.isBlank() && v.type() != dbf::ValueType::Text) return;
    switch (v.type()) {
    case dbf::ValueType::Number: check(worksheet_write_number(ws, row_, col, v.asNumber(), nullptr)); break;
    case dbf::ValueType::Logical: check(worksheet_write_boolean(ws, row_, col, v.asLogical(), nullptr)); break;
    case dbf::ValueType::Date: {
        int y = 0, m = 0, d = 0;
        v.asDate().toYmd(y, m, d);
        // Excel counts days from 1900: an earlier date stays a text, as in addRow.
        if (y < 1900) {
            putText(column, table::Cell::date(v.asDate()).display(), nullptr);
            break;
        }
        lxw_datetime when{y, m, d, 0, 0, 0};
        Look look;
        look.numberFormat = "dd/mm/yyyy";
        check(worksheet_write_datetime(ws, row_, col, &when, format(look)));
        break;
    }
    case dbf::ValueType::Text: {
        const std::string text = core::trimmedRight(v.asText());
        if (!text.empty()) putText(column, text, nullptr);
        break;
    }
    }
}

void Workbook::setColumnWidth(unsigned column, double characters) {
    check(worksheet_set_column(s_->sheet, lxw_col_t(column), lxw_col_t(column), characters, nullptr));
}

void Workbook::freezeFirstRow() { worksheet_freeze_panes(s_->sheet, 1, 0); }

void Workbook::commit() {
    if (!s_->book) throw ExportError(exportFailureText(target(), "the workbook is closed"));
    const lxw_error e = workbook_close(s_->book);
    // The handles are cleared before the check, because workbook_close frees the book even when it
    // fails and ~State must not close it again.
    s_->book = nullptr;
    s_->sheet = nullptr;
    check(e);
    commitExportFile(*s_->out);
}

}  // namespace tarlo::reports
