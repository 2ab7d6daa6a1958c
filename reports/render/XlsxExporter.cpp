#include "reports/render/XlsxExporter.h"

#include <xlsxwriter.h>

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <optional>

#include "core/base/Text.h"
#include "reports/render/TextLines.h"
#include "core/table/ReportTable.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

// Excel's limit for the text of one cell.
constexpr std::size_t kMaxCellText = 32767;

class Workbook {
public:
    Workbook(const std::string &file, const std::string &tmpdir) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        tmpdir_ = tmpdir;
        options.tmpdir = tmpdir_.data();
        book_ = workbook_new_opt(file.c_str(), &options);
    }
    ~Workbook() {
        if (book_) workbook_close(book_);  // nothing useful to report from a destructor
    }
    lxw_workbook *get() { return book_; }
    lxw_error close() {
        lxw_error e = workbook_close(book_);
        book_ = nullptr;
        return e;
    }

private:
    lxw_workbook *book_ = nullptr;
    std::string tmpdir_;
};

// What a cell's format is made of; equal looks share one format of the workbook.
struct Look {
    bool bold = false, italic = false, underline = false, wrap = false;
    std::optional<std::uint32_t> colour, background;
    lxw_format_alignments align = LXW_ALIGN_NONE;
    std::string numberFormat;
    auto operator<=>(const Look &) const = default;
};

class Formats {
public:
    explicit Formats(lxw_workbook *book) : book_(book) {}
    lxw_format *get(const Look &look) {
        auto it = cache_.find(look);
        if (it != cache_.end()) return it->second;
        lxw_format *f = workbook_add_format(book_);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (look.wrap) format_set_text_wrap(f);
        if (look.bold) format_set_bold(f);
        if (look.italic) format_set_italic(f);
        if (look.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (look.colour) format_set_font_color(f, *look.colour);
        if (look.background) format_set_bg_color(f, *look.background);
        if (look.align != LXW_ALIGN_NONE) format_set_align(f, look.align);
        if (!look.numberFormat.empty()) format_set_num_format(f, look.numberFormat.c_str());
        cache_.emplace(look, f);
        return f;
    }

private:
    lxw_workbook *book_;
    std::map<Look, lxw_format *> cache_;
};

std::uint32_t rgbOf(Rgb c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }

std::string placesFormat(int places, bool percent, int sign = 0) {
    std::string f = "0";
    if (places > 0) f += "." + std::string(std::size_t(places), '0');
    if (percent) f += "%";
    // A change shows its sign as the page does.
    if (sign == 0) return f;
    return "+" + f + ";-" + f + ";" + (sign == 2 ? "+" : "") + f;
}

void check(lxw_error e, const std::string &path) {
    if (e != LXW_NO_ERROR) throw ExportError(exportFailureText(path, lxw_strerror(e)));
}

void writeText(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const std::string &text, lxw_format *f,
               const std::string &path) {
    check(worksheet_write_string(sheet, row, col, core::cutUtf8(text, kMaxCellText).c_str(), f), path);
}

void writeTable(lxw_workbook *book, lxw_worksheet *sheet, const ReportTable &table, const std::string &path) {
    Formats formats(book);
    const std::size_t n = table.columns.size();
    for (std::size_t c = 0; c < n; ++c) {
        // About seven units of the page to a character of the sheet.
        const double chars = std::clamp(table.columns[c].width / 7.0, 8.0, 60.0);
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), chars, nullptr), path);
    }
    lxw_row_t row = 0;
    Look heading;
    heading.bold = true;
    heading.wrap = true;
    for (std::size_t c = 0; c < n; ++c)
        writeText(sheet, row, lxw_col_t(c), table.columns[c].heading, formats.get(heading), path);
    worksheet_freeze_panes(sheet, 1, 0);
    ++row;

    for (const TableRow &r : table.rows()) {
        if (r.kind == RowKind::GroupHeader) {
            Look look;
            look.bold = r.style.bold;
            look.italic = r.style.italic;
            if (r.style.colour) look.colour = rgbOf(*r.style.colour);
            if (r.style.background) look.background = rgbOf(*r.style.background);
            writeText(sheet, row++, 0, r.caption, formats.get(look), path);
            continue;
        }
        std::size_t covered = 0;  // the columns a spanning cell covers are left to its merge
        for (std::size_t c = 0; c < n; ++c) {
            if (c < covered) continue;
            const Cell &cell = r.cell(c);
            const CellStyle s = r.styleOf(c);
            if (cell.isEmpty() && !s.background) continue;
            Look look;
            look.bold = s.bold;
            look.italic = s.italic;
            if (s.colour) look.colour = rgbOf(*s.colour);
            if (s.background) look.background = rgbOf(*s.background);
            if (table.columns[c].alignment == Align::Center) look.align = LXW_ALIGN_CENTER;
            const auto col = lxw_col_t(c);
            if (cell.span() > 1 && c + 1 < n) {
                covered = std::min(n, c + std::size_t(cell.span()));
                check(worksheet_merge_range(sheet, row, col, row, lxw_col_t(covered - 1), "", formats.get(look)), path);
            }
            switch (cell.type()) {
            case CellType::Empty: check(worksheet_write_blank(sheet, row, col, formats.get(look)), path); break;
            case CellType::Integer:
            case CellType::Decimal:
                look.numberFormat = placesFormat(cell.type() == CellType::Integer ? 0 : cell.places(), false, cell.sign());
                check(worksheet_write_number(sheet, row, col, cell.number(), formats.get(look)), path);
                break;
            case CellType::Percentage:
                look.numberFormat = placesFormat(cell.places(), true, cell.sign());
                check(worksheet_write_number(sheet, row, col, cell.number() / 100.0, formats.get(look)), path);
                break;
            case CellType::Date: {
                int y = 0, m = 0, d = 0;
                cell.date().toYmd(y, m, d);
                // Excel counts days from 1900: an earlier date stays a text.
                if (y < 1900) {
                    writeText(sheet, row, col, cell.display(), formats.get(look), path);
                    break;
                }
                look.numberFormat = "dd/mm/yyyy";
                lxw_datetime dt{y, m, d, 0, 0, 0};
                check(worksheet_write_datetime(sheet, row, col, &dt, formats.get(look)), path);
                break;
            }
            case CellType::Text:
            case CellType::Level:
                look.wrap = cell.textValue().find('\n') != std::string::npos;
                writeText(sheet, row, col, cell.display(), formats.get(look), path);
                break;
            }
        }
        ++row;
    }
}

void writeBands(lxw_workbook *book, lxw_worksheet *sheet, PageStream &pages, const std::string &path,
                const ExportInfo &info) {
    Formats formats(book);
    auto formatFor = [&](const TextRun &r) {
        Look look;
        look.wrap = true;
        look.bold = r.font.bold;
        look.italic = r.font.italic;
        look.underline = r.font.underline;
        if (r.color.isValid() && r.color != Qt::black) look.colour = std::uint32_t(r.color.rgb() & 0xFFFFFF);
        return formats.get(look);
    };
    check(worksheet_set_column(sheet, 0, 0, 40, nullptr), path);
    lxw_row_t row = 0;
    Page page;
    int n = 0;
    while (pages.next(page)) {
        for (const std::vector<BandCell> &cells : bandRows(page)) {
            for (std::size_t i = 0; i < cells.size(); ++i)
                writeText(sheet, row, lxw_col_t(i), cells[i].text, formatFor(*cells[i].first), path);
            ++row;
        }
        ++n;
        if (info.pageWritten) info.pageWritten(n);
    }
}

}  // namespace

void XlsxExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    PendingFile out(path);
    const std::string dir = QFileInfo(QString::fromStdString(path)).path().toStdString();
    Workbook book(out.tempPath(), dir);
    if (!book.get()) throw ExportError(exportFailureText(path, "the workbook could not be created"));
    lxw_doc_properties properties{};
    std::string title = info.title;
    properties.title = title.data();
    check(workbook_set_properties(book.get(), &properties), path);
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), "Report");
    if (!sheet) throw ExportError(exportFailureText(path, "the worksheet could not be created"));
    if (info.table) {
        drainPages(pages, info);
        writeTable(book.get(), sheet, *info.table, path);
    } else {
        writeBands(book.get(), sheet, pages, path, info);
    }
    if (lxw_error e = book.close(); e != LXW_NO_ERROR) throw ExportError(exportFailureText(path, lxw_strerror(e)));
    out.commit();
}

}  // namespace tarlo::reports
