/*
 * Builds typed cells, columns and rows, and turns a run of group openings, rows and group closings
 * into one flat list in print order. The open groups form a stack whose depth picks the
 * GroupLevel, so columns and levels must be set before the first group opens. Each entry on the
 * stack remembers where its rows start, and closing the group totals from there to the end of the
 * list. New rows pass through one private method, which also hands on a page break left waiting by
 * a group without a header. Totals read detail rows only, so footers of inner groups are not added
 * twice.
 */
#include "core/table/ReportTable.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/base/Format.h"
#include "core/base/Text.h"

namespace tarlo::table {

Cell Cell::text(std::string text) {
    Cell c;
    c.type_ = CellType::Text;
    c.text_ = std::move(text);
    return c;
}

Cell Cell::integer(long long value) {
    Cell c;
    c.type_ = CellType::Integer;
    c.number_ = double(value);
    return c;
}

Cell Cell::decimal(double value, int places) {
    Cell c;
    c.type_ = CellType::Decimal;
    c.number_ = value;
    // Kept within 0 to 15: 20 places become 15, and -1 becomes 0.
    c.places_ = std::clamp(places, 0, 15);
    return c;
}

Cell Cell::date(dbf::Date day) {
    Cell c;
    // Returns before the type is set, so a blank date stays an Empty cell and a Count total passes
    // over it.
    if (day.isBlank()) return c;
    c.type_ = CellType::Date;
    c.date_ = day;
    return c;
}

Cell Cell::level(int code, std::string display) {
    Cell c;
    c.type_ = CellType::Level;
    // The code sits in number_, but a Level is not a number to isNumber(), so sums and averages
    // leave it out.
    c.number_ = code;
    c.text_ = std::move(display);
    return c;
}

Cell Cell::percentage(double percent, int places) {
    // Goes through decimal() for its limit on the places, then changes only the type.
    Cell c = decimal(percent, places);
    c.type_ = CellType::Percentage;
    return c;
}

Cell Cell::fromValue(const dbf::Value &v) {
    if (v.isBlank()) return {};
    switch (v.type()) {
    case dbf::ValueType::Text: {
        std::string s = core::trimmedRight(v.asText());
        // A text of nothing but blanks becomes an Empty cell, so that a Count total does not count
        // it.
        return s.empty() ? Cell() : text(std::move(s));
    }
    case dbf::ValueType::Number: {
        const double d = v.asNumber();
        // Below 1e15 a double holds every whole number exactly and the cast to long long cannot
        // overflow; a larger whole number goes on as a decimal.
        if (std::floor(d) == d && std::fabs(d) < 1e15) return integer(static_cast<long long>(d));
        // As many places as the value needs, up to six.
        int places = 6;
        std::string s = core::fixedText(d, 6);
        // 3.5 is written "3.500000"; five zeros go and one place is left. The loop stops at one
        // place, so the decimal point is never reached.
        while (places > 1 && s.back() == '0') {
            s.pop_back();
            --places;
        }
        return decimal(d, places);
    }
    case dbf::ValueType::Date: return date(v.asDate());
    case dbf::ValueType::Logical: return text(v.asLogical() ? "True" : "False");
    }
    return {};
}

std::string Cell::display() const {
    const auto signedText = [this](std::string s) {
        // Zero is judged on the rounded text, not on the number: 0.001 at two places reads "0.00"
        // and gets its "+" only when sign_ is 2.
        const bool zero = s.find_first_not_of("0.") == std::string::npos;
        return sign_ > 0 && !s.starts_with('-') && (!zero || sign_ == 2) ? "+" + s : s;
    };
    switch (type_) {
    case CellType::Empty: return {};
    case CellType::Text:
    case CellType::Level: return text_;
    case CellType::Integer: return signedText(core::fixedText(number_, 0));
    case CellType::Decimal: return signedText(core::fixedText(number_, places_));
    case CellType::Percentage: return signedText(core::fixedText(number_, places_)) + "%";
    case CellType::Date: return core::ukDateText(date_);
    }
    return {};
}

Cell Cell::withSign(bool onZeroToo) const {
    Cell c = *this;
    c.sign_ = onZeroToo ? 2 : 1;
    return c;
}

Cell Cell::spanning(int columns) const {
    Cell c = *this;
    // A span below 1 is taken as 1, the cell's own column.
    c.span_ = std::max(1, columns);
    return c;
}

Cell Cell::bold() const {
    Cell c = *this;
    c.style.bold = true;
    return c;
}

Cell Cell::coloured(Rgb colour) const {
    Cell c = *this;
    c.style.colour = colour;
    return c;
}

Cell Cell::on(Rgb background) const {
    Cell c = *this;
    c.style.background = background;
    return c;
}

Column Column::text(std::string heading, double width, bool wrap) {
    Column c;
    c.heading = std::move(heading);
    c.width = width;
    c.wrap = wrap;
    return c;
}

Column Column::integer(std::string heading, double width, Total total) {
    Column c;
    c.heading = std::move(heading);
    c.width = width;
    c.alignment = Align::Right;
    c.type = CellType::Integer;
    c.total = total;
    return c;
}

Column Column::decimal(std::string heading, double width, int places, Total total) {
    // Starts from integer() to get the right alignment and the total; percentage() builds on this
    // one in the same way.
    Column c = integer(std::move(heading), width, total);
    c.type = CellType::Decimal;
    c.places = places;
    return c;
}

Column Column::percentage(std::string heading, double width, int places, Total total) {
    Column c = decimal(std::move(heading), width, places, total);
    c.type = CellType::Percentage;
    return c;
}

Column Column::date(std::string heading, double width) {
    Column c = text(std::move(heading), width);
    c.type = CellType::Date;
    return c;
}

Column Column::level(std::string heading, double width) {
    Column c = text(std::move(heading), width);
    c.type = CellType::Level;
    c.alignment = Align::Center;
    return c;
}

const Cell &TableRow::cell(std::size_t column) const {
    // One shared empty cell, so that the reference returned for a column beyond a short row stays
    // valid.
    static const Cell empty;
    return column < cells.size() ? cells[column] : empty;
}

CellStyle TableRow::styleOf(std::size_t column) const {
    CellStyle s = cell(column).style;
    // The switches are joined with "or": a row can make a plain cell bold, but a cell cannot undo
    // a bold row. Colours differ, as the cell's own wins and the row's only fills a gap.
    s.bold = s.bold || style.bold;
    s.italic = s.italic || style.italic;
    s.underline = s.underline || style.underline;
    if (!s.colour) s.colour = style.colour;
    if (!s.background) s.background = style.background;
    s.writeIn = s.writeIn || style.writeIn;
    return s;
}

std::vector<TableRow> flatRows(const TableRow &header) {
    std::vector<TableRow> out;
    TableRow caption = header;
    // The copy loses its fields and notes because each of them becomes a row of its own below.
    caption.fields.clear();
    caption.notes.clear();
    out.push_back(std::move(caption));
    auto row = [&header](std::vector<Cell> cells) {
        TableRow r;
        // As Summary rows they stay out of totals and of the detail count.
        r.kind = RowKind::Summary;
        r.level = header.level;
        r.groupKeys = header.groupKeys;
        r.cells = std::move(cells);
        return r;
    };
    // Column by column, as the block reads down each.
    std::vector<int> columns;
    for (const RecordField &f : header.fields)
        if (std::find(columns.begin(), columns.end(), f.column) == columns.end()) columns.push_back(f.column);
    std::sort(columns.begin(), columns.end());
    // Fields given for columns 1, 0, 1 come out as the one of column 0, then the two of column 1
    // in their given order.
    for (int c : columns)
        for (const RecordField &f : header.fields) {
            if (f.column != c) continue;
            Cell captionCell = Cell::text(f.caption);
            captionCell.style = f.captionStyle;
            out.push_back(row({std::move(captionCell), f.value}));
        }
    for (const Cell &note : header.notes) out.push_back(row({note}));
    return out;
}

std::string groupCaption(const std::string &pattern, const std::string &key) {
    std::string out = pattern;
    // Only the first "%1" is replaced, and a pattern without one comes back as it is.
    if (const auto at = out.find("%1"); at != std::string::npos) out.replace(at, 2, key);
    return out;
}

std::vector<std::string> ReportTable::keys() const {
    std::vector<std::string> k;
    k.reserve(open_.size());
    for (const Open &o : open_) k.push_back(o.key);
    return k;
}

void ReportTable::beginGroup(std::string key, std::string caption, std::string title) {
    const std::size_t depth = open_.size();
    // Checked before anything changes, so a group that is refused leaves the table as it was.
    if (depth >= levels.size())
        throw std::logic_error("Report table \"" + title + "\": a group at level " + std::to_string(depth + 1) +
                               " has no GroupLevel");
    if (groupsAtLevel_.size() <= depth) groupsAtLevel_.resize(depth + 1, 0);
    const GroupLevel &level = levels[depth];
    // Inner groups count again inside each outer group: their first one never breaks the page.
    const bool first = groupsAtLevel_[depth]++ == 0;
    // Pushed before the header row is built: firstRow is then the index that row will get, and
    // keys() below already includes this group's key.
    open_.push_back({key, rows_.size()});
    // Drops the counts of deeper levels. With two classes in the first year group the counts are
    // {1, 2}; opening the second year group makes them {2}, so its first class counts as first
    // again.
    groupsAtLevel_.resize(depth + 1);
    TableRow row;
    row.kind = RowKind::GroupHeader;
    row.level = int(depth) + 1;
    row.caption = caption.empty() ? key : std::move(caption);
    row.title = std::move(title);
    row.style.bold = true;
    row.pageBreakBefore = level.newPage && !first;
    row.restartPageNumbers = level.restartPageNumbers;
    row.groupKeys = keys();
    if (level.header) {
        push(std::move(row));
    } else if (row.pageBreakBefore || row.restartPageNumbers) {
        // No header row: the group's first row carries the break.
        const auto pending = pendingBreak_.value_or(std::pair{false, false});
        // Joined with what is already waiting, so when an outer and an inner group both lack
        // headers, neither one's break is lost.
        pendingBreak_ = {row.pageBreakBefore || pending.first, row.restartPageNumbers || pending.second};
    }
}

TableRow *ReportTable::openHeader() {
    // A group without a header that has no rows yet has a firstRow just past the end of the list.
    if (open_.empty() || open_.back().firstRow >= rows_.size()) return nullptr;
    TableRow &row = rows_[open_.back().firstRow];
    // Without a header of its own, the group may start with a detail row or an inner group's
    // header; the kind and the level rule these out. The pointer leads into rows_, so it holds
    // only until the next row is added.
    return row.kind == RowKind::GroupHeader && row.level == int(open_.size()) ? &row : nullptr;
}

void ReportTable::push(TableRow row) {
    if (pendingBreak_) {
        row.pageBreakBefore = row.pageBreakBefore || pendingBreak_->first;
        row.restartPageNumbers = row.restartPageNumbers || pendingBreak_->second;
        // Cleared at once, so that only one row carries the break.
        pendingBreak_.reset();
    }
    rows_.push_back(std::move(row));
}

void ReportTable::endGroup() {
    if (open_.empty()) throw std::logic_error("Report table \"" + title + "\": no group to end");
    const std::size_t depth = open_.size() - 1;
    const GroupLevel &level = levels[depth];
    if (level.footer) {
        TableRow row;
        row.kind = RowKind::GroupFooter;
        row.level = int(depth) + 1;
        // Totalled before the footer is pushed, over the rows from the group's start to the
        // present end.
        row.cells = totals(open_.back().firstRow, rows_.size(), groupCaption(level.footerCaption, open_.back().key));
        row.style.bold = true;
        row.groupKeys = keys();
        push(std::move(row));
    }
    // Popped last, since the footer's caption and groupKeys still need this group's key.
    open_.pop_back();
}

TableRow &ReportTable::addRow(std::vector<Cell> cells, CellStyle style) {
    TableRow row;
    row.cells = std::move(cells);
    row.style = style;
    return addRow(std::move(row));
}

TableRow &ReportTable::addRow(TableRow row) {
    // Level and keys are set here over whatever the caller filled in; the kind stays the caller's.
    // The reference returned is good only until another row is added.
    row.level = int(open_.size());
    row.groupKeys = keys();
    push(std::move(row));
    return rows_.back();
}

TableRow &ReportTable::addGrandTotal(std::string caption) {
    // Closing the groups first puts their footers above the grand total and gives it level 0 and
    // no group keys.
    finish();
    TableRow row;
    row.kind = RowKind::GrandTotal;
    row.cells = totals(0, rows_.size(), caption);
    row.style.bold = true;
    return addRow(std::move(row));
}

void ReportTable::finish() {
    while (!open_.empty()) endGroup();
}

std::size_t ReportTable::detailCount() const {
    return std::size_t(
        std::count_if(rows_.begin(), rows_.end(), [](const TableRow &r) { return r.kind == RowKind::Detail; }));
}

std::vector<Cell> ReportTable::totals(std::size_t from, std::size_t to, const std::string &caption) const {
    std::vector<Cell> out(columns.size());
    // An empty caption counts as already placed. A caption given when every column has a total
    // finds no free column and does not appear.
    bool captionPlaced = caption.empty();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column &col = columns[c];
        if (col.total == Total::None) {
            if (!captionPlaced) {
                out[c] = Cell::text(caption);
                captionPlaced = true;
            }
            continue;
        }
        // count takes in every cell that is not empty, numbers only the numeric ones: a text among
        // the points raises a Count but leaves the Sum and the Average alone.
        long long count = 0, numbers = 0;
        double sum = 0;
        bool allIntegers = true;
        int places = col.places;
        for (std::size_t r = from; r < to && r < rows_.size(); ++r) {
            if (rows_[r].kind != RowKind::Detail) continue;
            const Cell &cell = rows_[r].cell(c);
            if (cell.isEmpty()) continue;
            ++count;
            if (!cell.isNumber()) continue;
            ++numbers;
            sum += cell.number();
            if (cell.type() != CellType::Integer) {
                allIntegers = false;
                // The sum shows as many places as its most precise cell: 2 and 3.25 in an integer
                // column give the decimal 5.25. A column of integer cells alone gives an integer.
                places = std::max(places, cell.places());
            }
        }
        switch (col.total) {
        case Total::None: break;
        case Total::Count: out[c] = Cell::integer(count); break;
        case Total::Sum:
            if (col.type == CellType::Percentage)
                out[c] = Cell::percentage(sum, places);
            else if (allIntegers && col.type != CellType::Decimal)
                out[c] = Cell::integer(std::llround(sum));
            else
                out[c] = Cell::decimal(sum, places);
            break;
        case Total::Average:
            // With no numbers the cell stays empty, which also avoids dividing by zero.
            if (numbers == 0) break;
            out[c] = col.type == CellType::Percentage ? Cell::percentage(sum / double(numbers), col.places)
                                                      : Cell::decimal(sum / double(numbers), col.places);
            break;
        }
    }
    return out;
}

}  // namespace tarlo::table
