#pragma once
// The log report of an expected-level generation: the run's log table (a pupil's line over a row
// per aspect, with the level set or why none was for each summer generated) laid out by the one
// table report under its title and introduction. The report keeps the table, so Excel and CSV
// saves get the level cells and reasons as they are.

#include <memory>
#include <string>

#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::table {
class ReportTable;
}

namespace tarlo::reports {

class TableReport;

struct ExpectedLevelLogRequest {
    std::string fullSystemTitle;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

class TfmExpectedLevelLogReport {
public:
    static constexpr const char *kTitle = "Log report for generation of expected outcome levels";
    static const char *const kIntroduction;

    TfmExpectedLevelLogReport(std::shared_ptr<const table::ReportTable> log, const ExpectedLevelLogRequest &request);
    ~TfmExpectedLevelLogReport();
    Report &report();
    const table::ReportTable &table() const;
    // Whether there is anything to print (no pupil gives no preview, print or file).
    bool hasLines() const;

private:
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
