#pragma once
// The progress analysis ("movement") report: pupil by pupil, the comparison of progress against
// expectations that the progress engine wrote into CompData.dbf (start and end results, actual
// and expected progress in points and their difference, start and end percentiles and the change
// in percentile rank), with a summary of counts and percentages for each group.
//
// Both callers fill one MovementReportInputs: the report dispatcher after its options dialog, and
// the comparison-of-progress window over the CompData.dbf it built. The rows are the cursor's as
// it stands (order GROUP_NAME, GRPPCTLNAM or GRPRESNAM; a filter for one group), so groups and
// comparison bands come together.

#include <memory>
#include <string>

#include "reports/defs/CompDataReportInputs.h"
#include "reports/dispatch/ReportRequests.h"
#include "reports/defs/MovementTable.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

class TableReport;

// Its own texts and choices beside what every CompData.dbf report takes.
struct MovementReportInputs : CompDataReportInputs {
    // "Progress analysis report from <start> to <end>[ for '<subject>']".
    std::string title;
    // The pupils, as the filter describes them ("All pupils"; on an LA module " for DfE ...").
    std::string scope;
    // "Subject", "Aspect", the chosen grouping's caption; empty when ungrouped.
    std::string groupCaption;
    std::string startText, endText;
    bool groupByPercentileBand = false;
    bool groupByResultBand = false;
};

// The inputs as the dispatcher's run leaves them: the request's texts, bands and group field, and
// the rest as the program stands (fillCompDataReportInputs with the pupil selection's basis need).
MovementReportInputs movementReportInputs(const analysis::CompDataParts &parts, const std::string &basisNeedChoice,
                                          const MovementReportRequest &request);

// The report is the movement table laid out by the one table report: each group's pages open
// with the heading, its group line and the thresholds' key.
class TfmMovementReport {
public:
    static constexpr const char *kReportTitle = "Progress analysis report";

    TfmMovementReport(MovementReportInputs inputs, dbf::Cursor &compData);
    ~TfmMovementReport();
    Report &report();
    const table::ReportTable &table() const;

private:
    MovementReportInputs in_;
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
