#pragma once
// The report the End of Key Stage exports show before they ask whether to go on: the CTF export
// table (CtfExportTable.h: for each selected pupil in year groups 2, 6 and 9 the current year's
// aspect levels and, under them, the P scale results and the teacher assessments the export will
// write) laid out by the one table report, A4 landscape. A group per key stage, each on pages of
// its own with its title and introduction, numbered from 1; a pupil's three rows stay together.

#include <memory>
#include <string>

#include "core/conversions/NcYears.h"
#include "export/formats/EoksResults.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::table {
class ReportTable;
}
namespace tarlo::reports {
class TableReport;
}

namespace tarlo::exports {

struct CtfExportReportRequest {
    std::string appTitle;  // "TARLO 2011"
    // SystemSettings' support texts: the line when it is not blank, else the two others.
    std::string helpLine, helpTech, helpOper;
    const core::NcYearTable *ncYears = nullptr;
    const core::LevelTable *levels = nullptr;
    reports::ReportFooterContext footer;
    reports::FooterClock clock = reports::localFooterTime;
};

class TfmCtfExportReport {
public:
    // `year` is the current-year table as the export filtered and ordered it (year group, then
    // name); `tables` the derivation, prepared once (FormCreate).
    TfmCtfExportReport(CtfExportReportRequest request, std::shared_ptr<const EoksTables> tables, dbf::Cursor &year);
    ~TfmCtfExportReport();
    reports::Report &report();
    const table::ReportTable &table() const;

    static constexpr const char *kTitle = "CTF data export report";
    // The five lines of the introduction for a year group.
    std::string introduction(int yearGroup) const;

private:
    CtfExportReportRequest request_;
    std::unique_ptr<reports::TableReport> form_;
};

}  // namespace tarlo::exports
