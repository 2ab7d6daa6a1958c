#pragma once
// The demonstration report: a list of the pupils of a year table, one row per pupil, grouped
// (a new page per class, or school headings on an LA tree), with a chart of the group sizes at
// the end and the common footer. It shows the framework before the real reports exist, and the
// benchmark times it.

#include <memory>
#include <string>

#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

struct DemoReportOptions {
    std::string groupField = "CLASS";  // "CLASS" (a page per class) or "SCHOOL_NUM"
    bool pagePerGroup = true;
    std::string systemTitle = "Tarlo";
    ReportFooterContext footer;
};

// The cursor is ordered by the caller so that each group's rows come together.
std::unique_ptr<Report> makeDemoReport(dbf::Cursor &pupils, const DemoReportOptions &options);

}  // namespace tarlo::reports
