#pragma once
// The one table report: lays a ReportTable onto the page model under the shared heading. The
// first page has the title band, later pages the continuation header; the column headings
// repeat at the top of every page; each row of the table is one band, so a page ends between
// rows (a row with wrapping text may continue on the next page). A cell's text never runs into
// the next column: it wraps between words, a word too wide is set smaller, and only then is it
// cut with "…"; headings wrap between words only. Group headers print their
// caption across the width, footers and the grand total print bold over a thin rule; a row
// marked for a page break starts a new page, and groups that number their own pages restart
// the page number. Summary rows print their cells as they stand. The common page footer closes
// every page. A cell spanning columns prints across them.
//
// The report keeps the table (Report::table) so that Excel and CSV exports write its typed
// cells rather than the page texts.
//
//   auto table = std::make_shared<ReportTable>(analysis.run());
//   TableReport form(table, {.heading = {.systemTitle = ..., .title = ...}, .footer = ...});
//   previewReport(form.report(), ui, options);

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "reports/common/ReportHeading.h"
#include "reports/document/Report.h"
#include "core/table/ReportTable.h"

namespace tarlo::reports {

// Where the parts of a row and of the headings sit, in design units.
struct TableMetrics {
    double headingHeight = 22;  // the column headings' band (it grows for wrapped headings)
    double headingTop = 4;
    double headingLineHeight = 15;
    bool headingRule = false;  // a line under each column heading
    double rowHeight = 16;
    double cellTop = 1;
    double cellHeight = 14;
    double cellGap = 4;    // kept free to the right of each cell's text
    double numberPad = 8;  // and more for right-aligned columns, so they never touch the next
    double pointSize = 9;
    // The column headings' size (0: the cells') and weight.
    double headingPointSize = 0;
    bool boldHeadings = true;
    bool totalRule = true;  // a thin line over group footers and the grand total
    // A frame round every cell that holds something or is filled (a grid of counts).
    bool cellFrames = false;
};

// Something the table cannot say, drawn on the first page between the heading and the table
// (a legend of colours): draw(band, width) adds its shapes and texts to a band of this height.
struct TableDrawing {
    double height = 0;
    std::function<void(Band &band, double width)> draw;
};

// How a column looks beyond its table column (TableReportOptions::columnLooks).
struct ColumnLook {
    // The heading printed instead of the column's own (the part of it that a caption over the
    // columns does not say already).
    std::optional<std::string> heading;
    // The heading on its side, reading upwards, over the whole height of the headings' band (set
    // metrics.headingHeight), or from under the captions over columns; a "\n" puts its second
    // line beside the first. The other headings then stand at the foot of the band.
    bool rotatedHeading = false;
    bool italicHeading = false;
    // A line under each empty cell of the detail rows (a place to write the value in).
    bool lineUnderEmptyCells = false;
    // The cells' width from the column's left edge when less than the column's (set: a column
    // that stands apart from the next, with room after it that no text takes); headings keep the
    // whole width.
    double cellWidth = 0;
    // A caption over this column and the next (overColumns in all) with a line under it: the
    // upper level of two-level headings. The other headings of the band then stand under it.
    std::string over;
    int overColumns = 0;
    // How the cells of summary rows align in this column when not as its other cells do (a
    // caption across centred columns reads from its left edge).
    std::optional<table::Align> summaryAlignment;
};

// A report with a page per record (a pupil's sheet): each outermost group of the table is one
// record. Its header row starts a page with the system title and the row's caption in large bold
// (the pupil), then the introduction, the row's block of fields (TableRow::fields) in the columns
// given here, its notes (TableRow::notes), and the column headings over the record's rows. The
// report's own heading is not printed. A field's value in its cell's style: italic, coloured, or
// with a line to write on while it is empty (CellStyle::writeIn); so are the cells of the rows.
// A field without a caption has its value at the column's left edge, in the value's width; one
// without either leaves its place empty.
struct RecordPageLayout {
    struct BlockColumn {
        double left = 0;
        double captionWidth = 100;
        double valueWidth = 80;
    };
    std::vector<BlockColumn> blockColumns;
    double fieldHeight = 18;  // from one field to the next under it
    double fieldPointSize = 9;
    // Paragraphs between the record's heading and its block, the same on every record ("\n"
    // breaks the line); none when empty.
    std::string intro;
    double introPointSize = 8.5;
    double notePointSize = 9;
    // Kept free under the block and under the notes.
    double gap = 6;
};

struct TableReportOptions {
    ReportHeading heading;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
    bool landscape = false;
    // The left and right margins (mm); the page's own when unset.
    std::optional<double> sideMarginsMm;
    // With no rows: the heading, the column headings and the footer (else nothing at all).
    bool printIfEmpty = false;
    // The columns are scaled to fill the width between the margins (they are always scaled
    // down when wider).
    bool fitToWidth = true;
    // Each outermost group (whose levels[0] starts new pages) opens with the first-page heading,
    // its header row's caption as the scope line ("... (continued)" on its later pages) and its
    // title (when it has one) as the title of its pages, instead of printing that row.
    bool groupHeadings = false;
    // With groupHeadings: each outermost group's whole heading (title, scope, introduction) from
    // its header row, when more than its scope line changes from group to group.
    std::function<ReportHeading(const table::TableRow &groupHeader)> groupHeading;
    // The column headings over the rows (a table of captions and values has none).
    bool columnHeadings = true;
    // The columns stand in the middle of the page rather than from its left margin.
    bool centred = false;
    TableDrawing drawing;
    TableMetrics metrics;
    // How many rows from a detail, group header or summary row (by its index in the table) stay on
    // one page: the page ends before the row when they would not all fit (a pupil's row with the
    // target rows under it, a group's summary).
    std::function<std::size_t(std::size_t row)> rowsKeptTogether;
    // By column; columns without an entry look plain.
    std::vector<ColumnLook> columnLooks;
    // Set: a page per record, laid out so (heading.systemTitle heads each page).
    std::optional<RecordPageLayout> recordPages;
};

class TableReport {
public:
    TableReport(std::shared_ptr<const table::ReportTable> table, TableReportOptions options);
    TableReport(const TableReport &) = delete;
    TableReport &operator=(const TableReport &) = delete;
    ~TableReport();

    Report &report() { return *report_; }
    const table::ReportTable &table() const { return *table_; }
    // Each column's left edge and width in the band, after scaling.
    const std::vector<double> &columnLefts() const { return lefts_; }
    const std::vector<double> &columnWidths() const { return widths_; }

private:
    void build();
    // The bands of a record's opening (RecordPageLayout) under the detail band; returns the band
    // the column headings go into.
    Band &buildRecordOpening(Band &detail, double width);
    void fillRecord(const table::TableRow &header);
    // The column headings into `head`, their controls named with `prefix` after "lbl"/"shp"
    // (lblHeading1, or lblContinuedHeading1 over a record's continuation page).
    void addColumnHeadings(Band &head, const std::string &prefix);
    // The record whose rows are printing when the current row is one of them rather than its
    // header (a page opened now continues that record); else null.
    const table::TableRow *continuedRecord() const;
    void fillRow(BandEvent &e);
    ColumnLook lookOf(std::size_t column) const;

    std::shared_ptr<const table::ReportTable> table_;
    TableReportOptions options_;
    std::unique_ptr<Report> report_;
    std::vector<double> lefts_, widths_;
    std::vector<Control *> cells_, backgrounds_;
    Control *caption_ = nullptr;
    Control *rule_ = nullptr;
    Band *detail_ = nullptr;
    std::size_t row_ = 0;
    // The next page opened is the first of a group (groupHeadings).
    bool groupStarts_ = true;
    // The row printing is a record's header: the record's opening bands print (recordPages).
    bool recordStarts_ = false;
    std::size_t recordNotes_ = 0;
    // By block column, its captions and values from the top.
    std::vector<std::vector<std::pair<Control *, Control *>>> fields_;
};

// The layout's alignment of a table column.
HAlign alignmentOf(table::Align a);
QColor colourOf(table::Rgb rgb);

}  // namespace tarlo::reports
