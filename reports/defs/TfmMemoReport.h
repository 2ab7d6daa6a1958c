#pragma once
// The memo report: a list of text lines under a title and an introduction, one line per row
// ("Academic year ..." lines bold, "Summary Reason ..." lines red). The expected-level generation's
// log has a report table of its own (TfmExpectedLevelLogReport).

#include <memory>
#include <string>
#include <vector>

#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

struct MemoReportRequest {
    std::string title;
    std::string intro;
    std::vector<std::string> lines;
    std::string fullSystemTitle;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

class TfmMemoReport {
public:
    explicit TfmMemoReport(MemoReportRequest request);
    Report &report() { return *report_; }
    // Whether there is anything to print (an empty list gives no preview, print or file).
    bool hasLines() const { return !request_.lines.empty(); }

private:
    bool QuickRep1BeforePrint();
    bool QuickRep1NeedData();
    void fillRow(const std::string &line);

    MemoReportRequest request_;
    std::unique_ptr<Report> report_;
    std::size_t rowIndex_ = 0;
};

}  // namespace tarlo::reports
