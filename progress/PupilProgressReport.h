#pragma once
// The printed progress page of a pupil: the heading with the pupil's details and notes, then the
// progress table of one view, one page per pupil. The 'end of year' report (TfmPupilRep) and the
// current-year report (TfmCurrentPupilTargetRep) are this page over their view.
//
// The report walks its data source (the current-year table in the caller's filter and order, or
// the current record only) and asks for each row's page when the row prints. Each page's table
// is also added to the report's table as it prints, so that Excel and CSV saves hold every
// pupil's figures as numbers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "progress/ProgressTable.h"
#include "core/table/ReportTable.h"
#include "reports/common/ReportFooter.h"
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
    reports::Report &report() { return *report_; }
    // The report's title: "TARLO 'end of year' progress report" or "TARLO current-year progress
    // report".
    static std::string titleOf(ProgressView view);

private:
    void FormCreate();
    void DetailBand1BeforePrint(reports::BandEvent &e);
    double left(int column, bool header) const;
    bool columnOn(int column) const;

    PupilProgressReportRequest request_;
    std::unique_ptr<reports::Report> report_;
    std::shared_ptr<table::ReportTable> table_;
    std::vector<reports::Control *> cells_;
    int printed_ = 0;
};

}  // namespace tarlo::progress
