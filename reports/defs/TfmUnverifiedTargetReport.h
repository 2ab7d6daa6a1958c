#pragma once
// The unverified target report: before an export leaves out the targets that the expected-level
// generation set and nobody has verified, the pupils concerned are listed, one report for the
// current-year targets and one for the year-ahead targets. The rows are the current-year table as
// the caller filtered and ordered it (pupils on roll and selected whose targets of that year are
// unverified).

#include <memory>
#include <string>

#include "core/base/Year.h"
#include "core/conversions/NcYears.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::table {
class ReportTable;
}  // namespace tarlo::table
namespace tarlo::reports {

struct UnverifiedTargetReportRequest {
    core::Year UnverifiedTargetYear;  // the summer whose targets are listed
    std::string mode = "ExportLea";   // the export that shows it
    // SystemSettings' support texts: the line when it is not blank, else the two others.
    std::string helpLine, helpTech, helpOper;
    std::string fullSystemTitle;
    const core::NcYearTable *ncYears = nullptr;  // NC year of YEAR_GRP; null: the NC year column is blank
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

class TableReport;

// The unverified target table laid out by the one table report under the warning's heading.
class TfmUnverifiedTargetReport {
public:
    TfmUnverifiedTargetReport(UnverifiedTargetReportRequest request, dbf::Cursor &year);
    ~TfmUnverifiedTargetReport();
    Report &report();
    const table::ReportTable &table() const;

    std::string title() const;
    // The three paragraphs, "\r\r" between them.
    std::string introduction() const;

private:
    UnverifiedTargetReportRequest request_;
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
