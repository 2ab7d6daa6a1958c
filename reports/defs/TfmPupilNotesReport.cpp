/*
 * Turns a pupil's notes or qualifications into a table report. The two small classes supply titles
 * and column definitions to their shared base, whose FormCreate splits the definitions into table
 * columns and field names. cursorTable then copies the records into a ReportTable, which is handed
 * to a TableReport for layout, so later moves of the cursor do not change the report.
 */
#include "reports/defs/TfmPupilNotesReport.h"

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::reports {

using namespace tarlo::table;

// Columns and fields are matched by position, so both lists need the same order and length. A
// closed or empty cursor gives a table with columns but no rows.
ReportTable cursorTable(dbf::Cursor &cursor, std::vector<Column> columns, const std::vector<std::string> &fields) {
    ReportTable t;
    t.columns = std::move(columns);
    if (!cursor.isOpen() || cursor.isEmpty()) return t;
    const std::uint32_t at = cursor.recno();
    for (cursor.first(); !cursor.eof(); cursor.next()) {
        std::vector<Cell> cells;
        cells.reserve(fields.size());
        for (const std::string &f : fields) cells.push_back(Cell::fromValue(cursor.field(f)));
        t.addRow(std::move(cells));
    }
    // Record number 0 means the cursor stood on no record, so there is nothing to go back to.
    if (at != 0) cursor.goTo(at);
    return t;
}

TfmPupilListReport::TfmPupilListReport(dbf::Cursor &table, const PupilListReportInput &in, std::string title,
                                       std::string intro, const std::vector<Column> &columns)
    : title_(std::move(title)), intro_(std::move(intro)) {
    FormCreate(table, in, columns);
}

void TfmPupilListReport::FormCreate(dbf::Cursor &table, const PupilListReportInput &in,
                                    const std::vector<Column> &columns) {
    // Inside this class plain Column means the nested struct of shares, hence the table:: prefix
    // for the report's own column type.
    std::vector<table::Column> cols;
    std::vector<std::string> fields;
    // Shares of the page's width (A4 portrait), so that a spreadsheet's columns get their widths too.
    const double w = PageSetup{}.bodyWidthUnits();
    for (const Column &c : columns) {
        cols.push_back(table::Column::text(c.heading, c.width * w, c.stretches));
        fields.emplace_back(c.field);
    }
    auto rows = std::make_shared<ReportTable>(cursorTable(table, std::move(cols), fields));
    rows->title = title_;
    TableReportOptions o;
    o.heading = {.systemTitle = in.fullSystemTitle, .title = title_, .intro = intro_};
    o.footer = in.footer;
    o.clock = in.clock;
    o.printIfEmpty = true;
    o.metrics.headingRule = true;
    o.metrics.rowHeight = 18;
    o.metrics.cellTop = 2;
    form_ = std::make_unique<TableReport>(std::move(rows), std::move(o));
}

// The widths are shares that add up to 1: 0.14 + 0.14 + 0.72. A column added here must take its
// share from the others.
TfmPupilNotesReport::TfmPupilNotesReport(dbf::Cursor &taNotes, const PupilListReportInput &in)
    : TfmPupilListReport(taNotes, in, "Notes report for " + in.forename + " " + in.surname,
                         "This report lists the notes recorded in TARLO for " + in.forename + " " + in.surname,
                         {{"Creation Date", "CREATED", 0.14, false},
                          {"Updated", "UPDATED", 0.14, false},
                          {"Note", "NOTE", 0.72, true}}) {}

// These shares also add up to 1: 0.13 + 0.09 + 0.27 + 0.12 + 0.39.
TfmPupilQualificationsReport::TfmPupilQualificationsReport(dbf::Cursor &taAddQuals, const PupilListReportInput &in)
    : TfmPupilListReport(taAddQuals, in, "Additional qualifications report for " + in.forename + " " + in.surname,
                         "This report lists the additional qualifications recorded in TARLO for " + in.forename + " " +
                             in.surname,
                         {{"Year achieved", "ACAD_YEAR", 0.13, false},
                          {"NC Year", "QUAL_NCYR", 0.09, false},
                          {"Qualification type", "QUAL_TYPE", 0.27, false},
                          {"NQF level", "NQF_LEVEL", 0.12, false},
                          {"Notes", "QUAL_NOTE", 0.39, true}}) {}

}  // namespace tarlo::reports
