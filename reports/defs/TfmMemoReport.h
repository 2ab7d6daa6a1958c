#pragma once
// The memo report: a list of text lines under a title and an introduction, one line per row.
// Plain mode prints one column ("Academic year ..." lines bold, "Summary Reason ..." lines red);
// "SetTargets" mode prints the expected-level generation log in three columns.

#include <memory>
#include <string>
#include <vector>

#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

struct MemoReportRequest {
    std::string title;
    std::string intro;  // replaced in "SetTargets" mode
    std::vector<std::string> lines;
    std::string mode;  // "SetTargets" for three columns
    std::string fullSystemTitle;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

// A line of the log split as the generation writes it: fields separated by "|", quoted with '"'
// (a quoted field keeps blanks and "|"; an unquoted one also ends at a blank).
std::vector<std::string> splitDelimited(const std::string &line, char delimiter = '|', char quote = '"');

class TfmMemoReport {
public:
    static constexpr int kRowsPerPage = 52;

    explicit TfmMemoReport(MemoReportRequest request);
    Report &report() { return *report_; }
    // Whether there is anything to print (an empty list gives no preview, print or file).
    bool hasLines() const { return !request_.lines.empty(); }

private:
    void FormCreate();
    bool QuickRep1BeforePrint();
    bool QuickRep1NeedData();
    void fillPlainRow(const std::string &line);
    void fillTargetsRow(const std::string &line);

    MemoReportRequest request_;
    std::unique_ptr<Report> report_;
    Band *detail_ = nullptr;
    std::size_t rowIndex_ = 0;
    int pageRows_ = 0;
    std::string lastColumn2_;
    bool breakBeforeRow_ = false;
};

}  // namespace tarlo::reports
