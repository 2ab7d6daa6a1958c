#pragma once
// A report table: what an analysis computes once and every output reads. Columns, then rows of
// typed cells in print order, with group header and footer rows, totals and page breaks already
// worked out. No Qt: analyses fill it in logic code and tests read it without a display.
//
// How an analysis fills a table
//   ReportTable t;
//   t.title = "Pupils by class";
//   t.columns = {Column::text("Pupil", 180), Column::integer("Points", 60, Total::Sum),
//                Column::date("Date of birth", 80), Column::level("Level", 60)};
//   t.levels = {GroupLevel{.name = "Class", .newPage = false, .footerCaption = "Total for %1"}};
//   t.beginGroup("3A");                 // a header row "3A" (or the caption given)
//   t.addRow({Cell::text("Ann Smith"), Cell::integer(12), Cell::date(dob), Cell::level(23, "P8")});
//   ...
//   t.endGroup();                       // the footer row: "Total for 3A" and the column totals
//   t.addGrandTotal("All classes");
// The table does the arithmetic of totals (so that every output shows the same figures) and
// marks where pages break; it knows nothing of fonts or positions beyond column widths.
//
// How outputs read it
//   - the table report (reports/common/TableReport.h) lays rows() onto pages under the shared
//     heading, repeating the column headings on every page;
//   - Excel and CSV exports (reports/render) write each cell by its type: numbers as numbers,
//     dates as dates, levels and texts as text, so that a spreadsheet can compute with them;
//   - graphs take the numbers of the detail rows (Cell::number) and the headings as labels.
// Every output walks rows() from the first to the last; each row's kind and level say what it
// is, so no output needs to re-derive groups or totals.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::table {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 128, 0};

// How a cell or a row looks; unset colours leave it to the row, then black text on no fill.
struct CellStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<Rgb> colour;
    std::optional<Rgb> background;
    // Left empty, the cell keeps a line under it to write the value in (a sheet that teachers
    // complete by hand).
    bool writeIn = false;
    bool operator==(const CellStyle &) const = default;
};

enum class CellType {
    Empty,
    Text,
    Integer,
    Decimal,     // with its number of places
    Date,        // a day, shown dd/MM/yyyy
    Level,       // a level code with the text the level list gives it ("P8", "2b")
    Percentage,  // in per cent (45.5 is 45.5 %), with its places, shown "45.5%"
};

class Cell {
public:
    Cell() = default;  // empty
    static Cell text(std::string text);
    static Cell integer(long long value);
    static Cell decimal(double value, int places);
    // A blank date gives an empty cell.
    static Cell date(dbf::Date day);
    static Cell level(int code, std::string display);
    static Cell percentage(double percent, int places = 0);
    // A field's value as reports print it: text without trailing blanks, whole numbers as
    // integers, other numbers as decimals with the places they need (at most 6), dates as
    // dates, logicals "True"/"False", blanks empty.
    static Cell fromValue(const dbf::Value &value);

    CellType type() const { return type_; }
    bool isEmpty() const { return type_ == CellType::Empty; }
    // Integer, decimal and percentage cells: what totals add up and spreadsheets compute with.
    bool isNumber() const {
        return type_ == CellType::Integer || type_ == CellType::Decimal || type_ == CellType::Percentage;
    }
    // The text of a text cell, the display text of a level.
    const std::string &textValue() const { return text_; }
    // The number of a numeric cell (per cent for percentages), the code of a level; else 0.
    double number() const { return number_; }
    dbf::Date date() const { return date_; }
    int places() const { return places_; }
    // The cell as printed: "12", "3.50", "01/09/2011", "P8", "45%"; empty for an empty cell.
    std::string display() const;

    CellStyle style;
    // A number shown with its sign ("+3", "+0.50", "-2"), as changes are; zero shows "+" only
    // when asked ("+0", else "0.00").
    Cell withSign(bool onZeroToo = false) const;
    // 0: no sign; 1: "+" above zero; 2: "+" at zero too.
    int sign() const { return sign_; }
    // A cell across this many columns, from its own to the right (a wider caption over narrower
    // cells); the row leaves the columns it covers empty. Outputs print or merge it as one.
    Cell spanning(int columns) const;
    int span() const { return span_; }

    // The same cell in another style (for filling rows in one expression).
    Cell bold() const;
    Cell coloured(Rgb colour) const;
    Cell on(Rgb background) const;

    bool operator==(const Cell &) const = default;

private:
    CellType type_ = CellType::Empty;
    std::string text_;
    double number_ = 0;
    dbf::Date date_;
    int places_ = 0;
    int sign_ = 0;
    int span_ = 1;
};

enum class Align { Left, Center, Right };
enum class Total {
    None,
    Sum,      // the sum of the numbers (integers stay integers)
    Average,  // the mean of the numbers, with the column's places; empty when there are none
    Count,    // how many cells are not empty
};

struct Column {
    std::string heading;  // a "\n" starts a second line
    // Design units (1/96 inch); the table report may scale the columns to its page's width.
    double width = 60;
    Align alignment = Align::Left;
    // What the cells hold and how exports format the column; places for decimals and
    // percentages (their totals use them too).
    CellType type = CellType::Text;
    int places = 0;
    Total total = Total::None;
    // Long texts wrap at blanks and their row grows; otherwise a cell keeps to one line. Either
    // way a text stays inside its column: a word still too wide is set smaller, and only then
    // cut with "…".
    bool wrap = true;

    static Column text(std::string heading, double width, bool wrap = true);
    static Column integer(std::string heading, double width, Total total = Total::None);
    static Column decimal(std::string heading, double width, int places, Total total = Total::None);
    static Column percentage(std::string heading, double width, int places = 0, Total total = Total::None);
    static Column date(std::string heading, double width);
    static Column level(std::string heading, double width);
};

// What the groups of one nesting level do; levels[0] is the outermost.
struct GroupLevel {
    std::string name;  // what a group is ("Class"), for exports' headings
    // Each group after the first starts a new page.
    bool newPage = false;
    // Each group's pages are numbered from 1 (the report's group page number).
    bool restartPageNumbers = false;
    // A header row with the group's caption before its rows.
    bool header = true;
    // A footer row after its rows: this caption (with "%1" replaced by the key) in the first
    // column that has no total, and the column totals.
    bool footer = true;
    std::string footerCaption = "Total for %1";
};

// A caption and its value in the block that opens a record's page (a report with a page per
// record, such as a pupil's sheet): the block stands in columns side by side, and the fields of
// one column stand under each other in the order given. A field with no value and no write-in
// line prints its caption alone, as the column's title.
struct RecordField {
    int column = 0;
    std::string caption;
    Cell value;
    CellStyle captionStyle;
};

enum class RowKind {
    Detail,
    GroupHeader,
    GroupFooter,
    GrandTotal,
    Summary,  // a line of counts the analysis words under a group: printed as it stands, never a detail
};

struct TableRow {
    RowKind kind = RowKind::Detail;
    // 0 outside every group; a header or footer of an outermost group and that group's rows
    // have 1, and so on.
    int level = 0;
    // By column; a row may hold fewer cells than there are columns (the rest are empty).
    std::vector<Cell> cells;
    // A group header's text across the whole width (its cells are then empty).
    std::string caption;
    // A group header's title for the pages its group starts, where the report heads each group's
    // pages with the group (boys and girls on pages of their own); empty: the report's title.
    std::string title;
    // Applies to every cell without its own colours; bold when either is.
    CellStyle style;
    // The page ends before this row (unless nothing but headings is on it yet).
    bool pageBreakBefore = false;
    // The page this row starts is page 1 of its group.
    bool restartPageNumbers = false;
    // The keys of the groups the row lies in, outermost first: page-break keys for outputs.
    std::vector<std::string> groupKeys;
    // A record's header row (a page per record): the block of captions and values under its
    // caption, then notes, each a line across the page that wraps (the basis of a comparison).
    std::vector<RecordField> fields;
    std::vector<Cell> notes;

    // The cell of a column; an empty cell when the row has none there.
    const Cell &cell(std::size_t column) const;
    // A cell with the row's style under its own.
    CellStyle styleOf(std::size_t column) const;
};

class ReportTable {
public:
    std::string title;
    std::vector<Column> columns;
    std::vector<GroupLevel> levels;

    // Opens a group inside the open ones, at the next level (there must be a GroupLevel for
    // it); its header row shows the caption, or the key when the caption is empty, and carries
    // the title of the group's pages.
    void beginGroup(std::string key, std::string caption = {}, std::string title = {});
    // The header row of the innermost open group, where a record's fields and notes go; null
    // when no group is open or its level prints no header.
    TableRow *openHeader();
    // Closes the innermost open group and adds its footer row when its level has one.
    void endGroup();
    // A detail row in the innermost open group.
    TableRow &addRow(std::vector<Cell> cells, CellStyle style = {});
    // A row of another kind as the analysis words it (a summary line, a note); its level is
    // that of the open groups.
    TableRow &addRow(TableRow row);
    // The totals over every detail row so far, with the caption in the first column without a
    // total; closes any open group first.
    TableRow &addGrandTotal(std::string caption = "Total");
    // Closes every open group (outputs call it before reading).
    void finish();

    const std::vector<TableRow> &rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }
    std::size_t detailCount() const;
    int openGroups() const { return int(open_.size()); }

    // The totals row of the detail rows in [from, to) of rows().
    std::vector<Cell> totals(std::size_t from, std::size_t to, const std::string &caption) const;

private:
    struct Open {
        std::string key;
        std::size_t firstRow;
    };
    std::vector<std::string> keys() const;
    void push(TableRow row);

    std::vector<TableRow> rows_;
    std::vector<Open> open_;
    std::vector<int> groupsAtLevel_;
    // A group without a header row hands its page break and numbering to its first row.
    std::optional<std::pair<bool, bool>> pendingBreak_;
};

// The rows an output without a page layout (a spreadsheet, CSV) writes for a group header: its
// caption, then for a record's header a row of caption and value for each field of its block and
// a row for each note, so that a record's details travel with its figures.
std::vector<TableRow> flatRows(const TableRow &header);

// "Total for %1" with the key in place of "%1".
std::string groupCaption(const std::string &pattern, const std::string &key);

}  // namespace tarlo::table
