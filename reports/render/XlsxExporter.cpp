/*
 * Turns a report into a workbook with one sheet, by one of two paths. When the export info carries
 * a table, the pages are drained and the rows come from the table's cells; otherwise the pages are
 * pulled one by one and their bands are written as text. Both paths fill the sheet strictly
 * downwards, since the workbook streams its rows to disk. The commit comes last, so an exception
 * on the way leaves the target as it was.
 */
#include "reports/render/XlsxExporter.h"

#include <algorithm>

#include "core/table/ReportTable.h"
#include "reports/render/TextLines.h"
#include "reports/render/Workbook.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

void writeTable(Workbook &book, const ReportTable &table) {
    const std::size_t n = table.columns.size();
    std::vector<bool> centred;
    // A width of 140 gives 20 characters; 21 would give 3 and is raised to 8, and 700 would give
    // 100 and is cut to 60.
    for (std::size_t c = 0; c < n; ++c) {
        // About seven units of the page to a character of the sheet.
        book.setColumnWidth(unsigned(c), std::clamp(table.columns[c].width / 7.0, 8.0, 60.0));
        centred.push_back(table.columns[c].alignment == Align::Center);
    }
    // Centring set here applies to the addRow cells below; the headings go through writeText,
    // whose look leaves centred off.
    book.centreColumns(std::move(centred));
    Workbook::Look heading;
    heading.bold = true;
    heading.wrap = true;
    for (std::size_t c = 0; c < n; ++c) book.writeText(unsigned(c), table.columns[c].heading, heading);
    book.freezeFirstRow();
    book.endRow();

    for (const TableRow &r : table.rows()) {
        if (r.kind == RowKind::GroupHeader) {
            // A group is flattened into rows, in which a nested header shrinks to one caption cell
            // while the others keep their cells.
            for (const TableRow &flat : flatRows(r))
                book.addRow(flat.kind == RowKind::GroupHeader ? std::vector<Cell>{Cell::text(flat.caption)} : flat.cells,
                            flat.style);
            continue;
        }
        std::vector<Cell> cells(n);
        for (std::size_t c = 0; c < n; ++c) cells[c] = r.cell(c);
        book.addRow(cells, r.style);
    }
}

void writeBands(Workbook &book, PageStream &pages, const ExportInfo &info) {
    auto lookOf = [](const TextRun &r) {
        Workbook::Look look;
        look.wrap = true;
        look.bold = r.font.bold;
        look.italic = r.font.italic;
        look.underline = r.font.underline;
        // The mask drops Qt's alpha byte, so 0xFFFF0000 becomes 0xFF0000. Black stays at -1, the
        // look's default.
        if (r.color.isValid() && r.color != Qt::black) look.colour = int(r.color.rgb() & 0xFFFFFF);
        return look;
    };
    book.setColumnWidth(0, 40);
    Page page;
    int n = 0;
    while (pages.next(page)) {
        for (const std::vector<BandCell> &cells : bandRows(page)) {
            for (std::size_t i = 0; i < cells.size(); ++i) book.writeText(unsigned(i), cells[i].text, lookOf(*cells[i].first));
            book.endRow();
        }
        ++n;
        if (info.pageWritten) info.pageWritten(n);
    }
}

}  // namespace

void XlsxExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    Workbook book(path, info.title);
    book.addSheet("Report");
    if (info.table) {
        drainPages(pages, info);
        writeTable(book, *info.table);
    } else {
        writeBands(book, pages, info);
    }
    book.commit();
}

}  // namespace tarlo::reports
