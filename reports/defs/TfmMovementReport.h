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

#include "reports/common/ReportFooter.h"
#include "reports/dispatch/ReportRequests.h"
#include "reports/defs/MovementTable.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
class AppContext;
}

namespace tarlo::reports {

class TableReport;

struct MovementReportInputs {
    // "Progress analysis report from <start> to <end>[ for '<subject>']".
    std::string title;
    // The pupils, as the filter describes them ("All pupils"; on an LA module " for DfE ...").
    std::string scope;
    // "Subject", "Aspect", the chosen grouping's caption; empty when ungrouped.
    std::string groupCaption;
    std::string startText, endText;
    bool groupByPercentileBand = false;
    bool groupByResultBand = false;
    // "GROUP_VAL" when the report is grouped, else empty.
    std::string reportGroupField;
    std::string basisNeedChoice = "Ignore";
    // The percentiles note for the basis need in force.
    std::string percentileNote;
    int lowThreshold = -5, highThreshold = 5;
    // An LA module reporting on more than one school: names are preceded by the school number.
    bool schoolNumberBeforeName = false;
    std::string fullSystemTitle;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

// The inputs as the dispatcher's run leaves them: the request's texts and bands, the report
// parameters' group field, and the context's basis need, thresholds, note, titles and footer.
MovementReportInputs movementReportInputs(core::AppContext &ctx, const MovementReportRequest &request);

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
