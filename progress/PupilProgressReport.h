#pragma once
// The printed progress page of a pupil: the heading with the pupil's details and notes, then the
// progress table of one view, one page per pupil. The 'end of year' report (TfmPupilRep) and the
// current-year report (TfmCurrentPupilTargetRep) are this page over their view.
//
// The report walks its data source once (the current-year table in the caller's filter and
// order, or the current record only), asks for each row's page and adds it to one report table
// as a record: the pupil's details as its block, the basis of the expected progress as its notes,
// the progress table as its rows. The table report lays it out a page per pupil, and Excel and
// CSV saves write the same table, every pupil's figures as numbers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "progress/ProgressTable.h"
#include "core/table/ReportTable.h"
#include "reports/common/ReportFooter.h"
#include "reports/common/TableReport.h"
#include "reports/document/Report.h"

namespace tarlo::progress {

// What one page prints besides the table.
struct PupilPage {
    ProgressTable table;
    std::string fullName;  // FULLNAME ("Surname, Forename"; a Vorn tree's the surname alone)
    std::string className;
    std::string ncYear;     // NC_YEAR
    std::string senStatus;  // the SEN status's name
    std::string learnDiff, otherNeed1, otherNeed2;  // LEARN_DIFF, OTHERNEED1, OTHERNEED2
    std::string provision;                          // PROVISION
};

struct PupilProgressReportRequest {
    ProgressView view = ProgressView::Results;
    bool currentTargetsOn = true;
    bool yearAheadTargetsOn = true;
    // The basis for the expected progress: the per-pupil window's choice for its pupil, the
    // pupil browser's for the pupils it chose ("Default", a need code or "Ignore").
    std::string basisNeedChoice = "Ignore";
    std::string fullSystemTitle;
    reports::ReportFooterContext footer;
    reports::FooterClock clock = reports::localFooterTime;
    // The table's rows (progressRows of the subject table).
    std::vector<ProgressRow> tableRows;
    // The data: one page per row.
    std::unique_ptr<reports::RowSource> data;
    // The page of the row the data source stands on.
    std::function<PupilPage()> pageOfRow;
};

class PupilProgressReport {
public:
    explicit PupilProgressReport(PupilProgressReportRequest request);
    ~PupilProgressReport();
    reports::Report &report();
    const table::ReportTable &table() const;
    // The report's title: "TARLO 'end of year' progress report" or "TARLO current-year progress
    // report".
    static std::string titleOf(ProgressView view);

private:
    table::ReportTable buildTable();
    void layOut(table::ReportTable table);
    double left(int column) const;
    bool columnOn(int column) const;

    PupilProgressReportRequest request_;
    std::unique_ptr<reports::TableReport> form_;
    // The headings of the first page, which name the columns of every page.
    ProgressTable first_;
};

}  // namespace tarlo::progress
