#pragma once
// The key stage transition progress analysis report: pupil by pupil, the start and end results in
// Progression Materials terms, the whole levels of progress (colour-coded), the quartiles of the
// pupil's start and the quartile band reached, and optionally the TARLO comparison; each group on
// pages of its own, numbered from 1, with its introduction and a summary of counts and
// percentages. The rows are CompData.dbf's as the caller left the cursor (order GROUP_NAME or a
// band order, a filter for one group): the guidance table (GuidanceTable.h) laid out by the one
// table report under each group's heading.

#include <memory>

#include "reports/defs/GuidanceReportInputs.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

class TableReport;

class TfmProgressionGuidanceReport {
public:
    static constexpr const char *kReportTitle = "Key Stage transition progress analysis report";

    TfmProgressionGuidanceReport(GuidanceReportInputs inputs, dbf::Cursor &compData);
    ~TfmProgressionGuidanceReport();
    Report &report();
    const table::ReportTable &table() const;

private:
    GuidanceReportInputs in_;
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
