#pragma once
// The pupils of the current year whose categories of need used for analysis differ from those the
// school's information system recorded for the census, so that the school can review them: the
// category change table (CategoryChangeTable.h) under the report's heading and introduction, laid
// out by the one table report. Groups and pages as the basic group report: sex groups and, in
// page-break mode, grouping groups on pages of their own, titled for them and numbered from 1.

#include <memory>
#include <string>

#include "reports/common/ReportFooter.h"
#include "reports/defs/BasicRepParts.h"
#include "reports/dispatch/GroupReportRequest.h"
#include "reports/document/Report.h"

namespace tarlo::table {
class ReportTable;
}

namespace tarlo::reports {

class TableReport;

class TfmCategoryChangeReport {
public:
    static constexpr const char *kReportTitle = "TARLO needs differ from needs in school MIS";
    static constexpr const char *kTitle =
        "Pupils whose TARLO needs differ from categories of need recorded in your school MIS ";

    // `group`: the pupils the group report window chose and how it groups them.
    TfmCategoryChangeReport(const BasicRepParts &parts, const GroupReportRequest &group,
                            FooterClock clock = localFooterTime);
    ~TfmCategoryChangeReport();
    Report &report();
    const table::ReportTable &table() const;

private:
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
