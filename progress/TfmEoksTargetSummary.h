#pragma once
// The one-page end-of-key-stage target summary: the introduction, then the Key Stage 2 and Key
// Stage 3 blocks of counts and percentages (eoksTable). The counts are made before the form (over the
// current year's table in the scope the user chose) and handed to it.

#include <memory>
#include <string>

#include "core/base/Year.h"
#include "progress/EoksTargetSummary.h"
#include "progress/ProgressParts.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::reports {
class TableReport;
}

namespace tarlo::progress {

struct EoksReportRequest {
    std::string fullSystemTitle;
    core::Year effectiveYear;
    EoksCounts counts;
    reports::ReportFooterContext footer;
    reports::FooterClock clock = reports::localFooterTime;
};

// The summary's table laid out by the one table report under its heading.
class TfmEoksTargetSummary {
public:
    static constexpr const char *kTitle = "TARLO End of Key Stage target summary";
    explicit TfmEoksTargetSummary(EoksReportRequest request);
    ~TfmEoksTargetSummary();
    reports::Report &report();
    const table::ReportTable &table() const;

private:
    EoksReportRequest request_;
    std::unique_ptr<reports::TableReport> form_;
};

// The running program's request: taMinus0 counted in its current filter and selection.
EoksReportRequest eoksRequest(const ProgressParts &parts);

}  // namespace tarlo::progress
