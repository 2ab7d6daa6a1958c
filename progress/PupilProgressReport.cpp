/*
 * Builds the printed progress report of one view, a page per pupil. The constructor does all the
 * work: buildTable walks the data source, turns each row's page into a record of one report table
 * and keeps the first page's table in first_; layOut then takes the headings and visible columns
 * from first_, sets the widths and hands the table to the TableReport in form_. The order matters,
 * as layOut reads what buildTable leaves behind. report() and table() pass on what form_ holds.
 */
#include "progress/PupilProgressReport.h"

#include <algorithm>

#include "progress/ProgressReportTable.h"

namespace tarlo::progress {

using table::Cell;
using table::RecordField;
using table::RowKind;
using table::TableRow;

namespace {

constexpr double kSideMarginMm = 8;

// The pupil's details as stored, each in its own place: class and NC year with their captions,
// the SEN status, and under them the three categories of need and the provision.
std::vector<RecordField> detailsOf(const PupilPage &page) {
    table::CellStyle bold;
    bold.bold = true;
    const auto value = [](const std::string &text) { return text.empty() ? Cell() : Cell::text(text); };
    // The first number of a field is its block column, one of the four blockColumns in layOut, and
    // a column's two fields stand one under the other. The empty field in column 1 keeps
    // OTHERNEED1 on the second line, level with LEARN_DIFF, OTHERNEED2 and PROVISION.
    return {{0, "Class", value(page.className), bold}, {0, {}, value(page.learnDiff), {}},
            {1, {}, {}, {}},                           {1, {}, value(page.otherNeed1), {}},
            {2, "NC Year", value(page.ncYear), bold},  {2, {}, value(page.otherNeed2), {}},
            {3, {}, value(page.senStatus), {}},        {3, {}, value(page.provision), {}}};
}

// The key to the colours of the outcome and progress cells, under the target page's table.
std::vector<TableRow> colourKey(int columns) {
    std::vector<TableRow> rows(1);  // a blank line first
    rows[0].kind = RowKind::Summary;
    const auto line = [&rows, columns](Cell text) {
        TableRow row;
        row.kind = RowKind::Summary;
        row.cells = {text.spanning(columns)};
        rows.push_back(std::move(row));
    };
    line(Cell::text("Key to colour coding:").bold());
    line(Cell::text("Progress exceeds target or expectation").coloured(table::kGreen));
    line(Cell::text("Progress meets target"));
    line(Cell::text("Progress below target or expectation").coloured(table::kRed));
    return rows;
}

}  // namespace

std::string PupilProgressReport::titleOf(ProgressView view) {
    switch (view) {
    case ProgressView::CurrentYear: return "TARLO current-year progress report";
    case ProgressView::Targets: return "TARLO target vs actual report";
    case ProgressView::Results: break;
    }
    return "TARLO 'end of year' progress report";
}

// Visibility comes from the request's settings alone, so it is the same for every pupil and can be
// worked out before a row has been read.
bool PupilProgressReport::columnOn(int column) const {
    const PupilProgressReportRequest &q = request_;
    // The current-year report hides only its target columns.
    return columnShown(q.view, column, q.currentTargetsOn, q.view == ProgressView::CurrentYear || q.yearAheadTargetsOn);
}

double PupilProgressReport::left(int column) const {
    const PupilProgressReportRequest &q = request_;
    if (q.view == ProgressView::CurrentYear) return currentYearReportColumnLeft(column, false, q.currentTargetsOn);
    return columnLeft(q.view, column, false, q.currentTargetsOn, q.yearAheadTargetsOn);
}

PupilProgressReport::PupilProgressReport(PupilProgressReportRequest request) : request_(std::move(request)) {
    // These values stand when there is no row to print: the visible columns are known and the
    // headings stay blank. With rows, buildTable replaces first_ by the first page's table.
    first_.view = request_.view;
    for (int c = 1; c <= columnCount(request_.view); ++c) first_.columnShown[std::size_t(c)] = columnOn(c);
    layOut(buildTable());
}

PupilProgressReport::~PupilProgressReport() = default;

reports::Report &PupilProgressReport::report() { return form_->report(); }

const table::ReportTable &PupilProgressReport::table() const { return form_->table(); }

table::ReportTable PupilProgressReport::buildTable() {
    table::ReportTable out;
    out.title = titleOf(request_.view);
    if (!request_.data) return out;
    bool first = true;
    for (bool more = request_.data->first(); more; more = request_.data->next()) {
        // The page has to be asked for before next() moves on, as pageOfRow describes the row the
        // source stands on. Without that function a row still gives a page, but an empty one.
        PupilPage page = request_.pageOfRow ? request_.pageOfRow() : PupilPage{};
        ProgressTable &t = page.table;
        // Every page prints the columns the settings show, whatever its table says.
        t.view = request_.view;
        for (int c = 1; c <= columnCount(request_.view); ++c) t.columnShown[std::size_t(c)] = columnOn(c);
        // Copied after the visibility has been overwritten above, since layOut reads both the
        // headings and columnShown from this copy.
        if (first) first_ = t;
        first = false;
        // The current-year page names the pupil by FULLNAME, the 'end of year' page as the panel does.
        std::string heading = request_.view == ProgressView::CurrentYear
                                  ? "TARLO current-year progress report for " + page.fullName
                                  : t.title;
        if (!page.className.empty()) heading += " in class " + page.className;
        ProgressRecord record;
        record.fields = detailsOf(page);
        if (!t.basisLine.empty()) record.notes.push_back(Cell::text(t.basisLine).bold());
        if (!t.basisNote.empty()) record.notes.push_back(Cell::text(t.basisNote));
        if (t.unverifiedNote)
            record.notes.push_back(Cell::text("Note: Target values shown in red are unverified targets based on "
                                              "TARLO-generated expected outcome levels")
                                       .coloured(table::kRed));
        if (request_.view == ProgressView::Targets) {
            // Starts at 1 for the column of aspect names, so with all 8 target columns shown the
            // colour key spans 9.
            int shown = 1;
            for (int c = 1; c <= columnCount(t.view); ++c) shown += t.columnShown[std::size_t(c)] ? 1 : 0;
            record.closing = colourKey(shown);
        }
        appendProgressTable(out, t, heading, record);
    }
    out.finish();
    return out;
}

void PupilProgressReport::layOut(table::ReportTable table) {
    reports::TableReportOptions o;
    o.heading.systemTitle = request_.fullSystemTitle;
    o.heading.title = titleOf(request_.view);
    o.footer = request_.footer;
    o.clock = request_.clock;
    o.sideMarginsMm = kSideMarginMm;
    o.fitToWidth = false;
    o.metrics.pointSize = 8;
    o.metrics.headingPointSize = 7;
    o.metrics.boldHeadings = false;
    o.metrics.totalRule = false;
    const double w = reports::PageSetup{}.widthUnits() - 2 * reports::unitsFromMm(kSideMarginMm);
    reports::RecordPageLayout &l = o.recordPages.emplace();
    l.blockColumns = {{0, 40, 130}, {95, 0, 85}, {180, 55, 60}, {300, 0, w - 300}};
    l.fieldHeight = 16;
    l.fieldPointSize = 8;
    l.notePointSize = 8;

    // The columns stand where the panels put them: each reaches to the next one shown.
    const int columns = columnCount(request_.view);
    const double cellWidth = request_.view == ProgressView::Results ? 46 : 60;
    std::vector<int> shown;
    for (int c = 1; c <= columns; ++c)
        if (first_.columnShown[std::size_t(c)]) shown.push_back(c);
    // The aspects' column fills the space up to the first shown column, and each later width is
    // the distance to the next shown one. If the 'end of year' page had shown columns at 150, 200
    // and 260, the widths would be 150, 50, 60 and, for the last, 46 + 4 = 50, or the rest of the
    // page if that is less.
    std::vector<double> widths;
    if (!table.columns.empty() && !shown.empty()) {
        widths.push_back(left(shown.front()));
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const double from = left(shown[i]);
            widths.push_back(i + 1 < shown.size() ? left(shown[i + 1]) - from : std::min(cellWidth + 4, w - from));
        }
    }
    for (std::size_t i = 0; i < widths.size() && i < table.columns.size(); ++i) table.columns[i].width = widths[i];

    // A progress pair's span stands over its two columns; the columns print their captions under it.
    o.columnLooks.resize(table.columns.size());
    if (!o.columnLooks.empty()) o.columnLooks[0].heading = std::string();  // the aspects need none
    bool anyOver = false;
    // Entry 0 belongs to the aspects' column, so the look of shown[i] is entry i + 1, as with the
    // widths.
    for (std::size_t i = 0; i < shown.size() && i + 1 < o.columnLooks.size(); ++i) {
        const ColumnHeading &h = first_.headings[std::size_t(shown[i])];
        reports::ColumnLook &look = o.columnLooks[i + 1];
        look.heading = h.caption;
        look.cellWidth = cellWidth;
        // Both columns of a pair carry its span: it stands once, over the first shown.
        const bool pairStarted = i > 0 && shown[i - 1] == shown[i] - 1 &&
                                 first_.headings[std::size_t(shown[i - 1])].span == h.span;
        if (h.span.empty() || pairStarted) continue;
        look.over = h.span;
        // If columns 4 and 5 are both shown with the same span, column 4 sets it over 2 columns
        // and column 5 is skipped by the test above. If 5 is hidden, the next shown number is not
        // 4 + 1 and the span covers column 4 alone.
        const bool pairShown = i + 1 < shown.size() && shown[i + 1] == shown[i] + 1;
        look.overColumns = pairShown ? 2 : 1;
        anyOver = true;
    }
    o.metrics.headingHeight = anyOver ? 50 : 22;
    // The table becomes constant and shared here, so its widths must be set by now.
    form_ = std::make_unique<reports::TableReport>(std::make_shared<const table::ReportTable>(std::move(table)),
                                                   std::move(o));
}

}  // namespace tarlo::progress
