/*
 * Writes a report as comma-separated lines, by one of two routes. With a table in the export info,
 * the lines come from its headings and rows; without one, they come from the printed bands of each
 * page. Texts pass through safeText() and then csvField(), in that order, so that an added
 * apostrophe ends up inside the quotes. Output goes to a pending file that is committed only after
 * a successful write.
 */
#include "reports/render/CsvExporter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/base/Format.h"
#include "core/base/PendingFile.h"
#include "reports/render/TextLines.h"
#include "core/table/ReportTable.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

// A signed number as a page prints it ("-0.25", "+1.50"): a spreadsheet reads it as a number.
bool plainNumber(std::string_view s) {
    // One leading sign is dropped, then only digits and a single point may follow. "-0.25" passes;
    // "-", "+1+2" and "1.2.3" do not.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    bool digits = false, point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// A text a spreadsheet would read as a formula keeps its look with a leading apostrophe.
std::string safeText(const std::string &text) {
    // "-0.25" stays as it is, while "-see note" becomes "'-see note".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
        !plainNumber(text))
        return "'" + text;
    return text;
}

// Numbers and dates are formatted from their values and hold no quotes or line breaks, so only
// texts and levels need the two text steps.
std::string fieldOf(const Cell &cell) {
    switch (cell.type()) {
    case CellType::Empty: return {};
    case CellType::Integer: return core::fixedText(cell.number(), 0);
    case CellType::Decimal:
    case CellType::Percentage: return core::fixedText(cell.number(), cell.places());
    case CellType::Date: {
        int y = 0, m = 0, d = 0;
        cell.date().toYmd(y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        return buf;
    }
    case CellType::Text:
    case CellType::Level: return csvField(safeText(cell.display()));
    }
    return {};
}

void writeLine(std::ofstream &f, const std::vector<std::string> &fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) f << ',';
        f << fields[i];
    }
    f << "\r\n";
}

}  // namespace

// Quotes inside the text are doubled and the whole is wrapped, so 5" tall becomes "5"" tall".
std::string csvField(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void CsvExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    const auto out = pendingExportFile(path);
    {
        // Binary mode keeps Windows from turning the written "\r\n" into "\r\r\n".
        std::ofstream f(out->tempPath(), std::ios::binary | std::ios::trunc);
        if (!f) throw ExportError(exportFailureText(path, "the file could not be opened"));
        f << "\xEF\xBB\xBF";
        if (const ReportTable *t = info.table) {
            // The pages are run through before the table's columns and rows are read, although
            // their content is not used on this route.
            drainPages(pages, info);
            const std::size_t n = t->columns.size();
            std::vector<std::string> fields;
            for (const Column &c : t->columns) fields.push_back(csvField(safeText(c.heading)));
            writeLine(f, fields);
            // The shared field list is blanked for each row, so nothing carries over from the one
            // before. With four columns a group header "Year 7" gives "Year 7,,,".
            const auto line = [&](const TableRow &r) {
                // A record's block may hold more cells than the table has columns.
                fields.assign(std::max(n, r.cells.size()), {});
                if (r.kind == RowKind::GroupHeader) {
                    if (!fields.empty()) fields[0] = csvField(safeText(r.caption));
                } else {
                    for (std::size_t c = 0; c < fields.size(); ++c) fields[c] = fieldOf(r.cell(c));
                }
                writeLine(f, fields);
            };
            for (const TableRow &r : t->rows()) {
                if (r.kind != RowKind::GroupHeader) {
                    line(r);
                    continue;
                }
                // A group header stands for several lines, which flatRows() supplies in writing
                // order.
                for (const TableRow &flat : flatRows(r)) line(flat);
            }
        } else {
            Page page;
            int n = 0;
            while (pages.next(page)) {
                for (const std::vector<BandCell> &cells : bandRows(page)) {
                    std::vector<std::string> fields;
                    for (const BandCell &c : cells) fields.push_back(csvField(safeText(c.text)));
                    writeLine(f, fields);
                }
                ++n;
                if (info.pageWritten) info.pageWritten(n);
            }
        }
        // Flushing before the test brings out failures still hidden in the buffer, such as a full
        // disk. The block then closes the stream before the commit.
        f.flush();
        if (!f) throw ExportError(exportFailureText(path, "the file could not be written"));
    }
    commitExportFile(*out);
}

}  // namespace tarlo::reports
