/*
 * Turns a worked-out progress table into rows of a report table, one group per pupil. The first
 * call on an empty report also lays down the columns and the group level, and later calls only add
 * rows. Each cell passes through a converter that decides whether its text is a number, so one
 * column may mix numbers and texts.
 */
#include "progress/ProgressReportTable.h"

#include <cctype>
#include <charconv>

namespace tarlo::progress {

// std::from_chars refuses a leading plus, so it is cut off before parsing. The whole rest must
// parse and end in a digit, which keeps "inf", "nan" and a lone "+" as texts.
table::Cell progressCell(const std::string &text) {
    if (text.empty()) return {};
    std::string_view s = text;
    if (s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() ||
        !std::isdigit(static_cast<unsigned char>(s.back())))
        return table::Cell::text(text);
    // The digits after the point give the places: "+1.50" leaves "1.50", four characters with the
    // point at 1, so 4 - 1 - 1 = 2.
    const auto point = s.find('.');
    table::Cell cell = point == std::string_view::npos ? table::Cell::integer(static_cast<long long>(value))
                                                       : table::Cell::decimal(value, int(s.size() - point - 1));
    // A change keeps the sign it prints with ("+1.50", "+0.00").
    return text.front() == '+' ? cell.withSign(value == 0) : cell;
}

void appendProgressTable(table::ReportTable &out, const ProgressTable &t, const std::string &heading,
                         const ProgressRecord &record) {
    const int n = columnCount(t.view);
    // Rows are built from each table's own columnShown, so later pupils need the same view and
    // target settings as the first for their cells to line up.
    if (out.columns.empty()) {
        out.columns.push_back(table::Column::text("Aspect", 200));
        for (int c = 1; c <= n; ++c) {
            if (!t.columnShown[std::size_t(c)]) continue;
            const ColumnHeading &h = t.headings[std::size_t(c)];
            table::Column col = table::Column::text(h.span.empty() ? h.caption : h.span + "\n" + h.caption, 70);
            col.alignment = table::Align::Center;
            out.columns.push_back(std::move(col));
        }
        out.levels = {table::GroupLevel{.name = "Pupil", .newPage = true, .footer = false}};
    }
    out.beginGroup(heading);
    if (table::TableRow *header = out.openHeader()) {
        header->fields = record.fields;
        header->notes = record.notes;
    }
    std::vector<table::Cell> years{table::Cell::text("NC year")};
    // Only headings of shown columns count; when none has an NC year, the row is dropped.
    bool anyYear = false;
    for (int c = 1; c <= n; ++c) {
        if (!t.columnShown[std::size_t(c)]) continue;
        const std::string &y = t.headings[std::size_t(c)].ncYear;
        anyYear = anyYear || !y.empty();
        years.push_back(y.empty() ? table::Cell() : table::Cell::text("NC Yr " + y));
    }
    table::CellStyle italic;
    italic.italic = true;
    if (anyYear) out.addRow(std::move(years), italic);
    bool inGroups = false;
    for (const ProgressRow &row : t.rows) {
        // The flag lets the gap in once, which relies on all group rows following the aspects.
        if (row.group && !inGroups) {
            // A blank line between the aspects and the averages of the subject groups.
            table::TableRow gap;
            gap.kind = table::RowKind::Summary;
            out.addRow(std::move(gap));
            inGroups = true;
        }
        std::vector<table::Cell> cells{table::Cell::text(row.caption)};
        for (int c = 1; c <= n; ++c) {
            if (!t.columnShown[std::size_t(c)]) continue;
            const ProgressCell &cell = row.cells[std::size_t(c)];
            // Hidden wins over tick, and tick over text.
            table::Cell value = !cell.shown ? table::Cell()
                                  : cell.tick ? table::Cell::text("\u2713")
                                              : progressCell(cell.text);
            if (cell.colour == CellColour::Red) value = value.coloured(table::kRed);
            if (cell.colour == CellColour::Green) value = value.coloured(table::kGreen);
            cells.push_back(std::move(value));
        }
        table::CellStyle style;
        style.bold = row.group;
        out.addRow(std::move(cells), style);
    }
    // Added before endGroup so that they stay within the pupil's group.
    for (const table::TableRow &row : record.closing) out.addRow(row);
    out.endGroup();
}

}  // namespace tarlo::progress
