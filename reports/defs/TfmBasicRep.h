#pragma once
// The basic group report: about thirty kinds of report over the pupils of a year table, chosen by
// the report's name. Basic pupil data (plain, or with the pupil premium ticks), the P-level
// layout most names share (26 aspect cells with levels, differences, missing or invalid values,
// percentile outliers, then the target rows), and the target analysis layouts (one subject
// group, or the subject groups' averages) with their summaries per group.
//
// The rows are the data set's as it stands (the group report window's temporary index decides
// which pupils and their order); groups by sex, by the grouping field and by selection, each sex
// group and, in page-break mode, each grouping group on pages of its own numbered from 1.
// Each layout is a table (BasicRepTables) over the pupils read once (BasicRepPupils), laid out
// by the one table layout under each group's heading.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/GlobalVariables.h"
#include "reports/common/ReportFooter.h"
#include "reports/defs/BasicRepPupils.h"
#include "reports/defs/BasicRepTexts.h"
#include "reports/dispatch/ReportRequests.h"
#include "reports/document/Report.h"

namespace tarlo::core {
class TableComponent;
}  // namespace tarlo::core

namespace tarlo::table {
class ReportTable;
}

namespace tarlo::reports {

class TableReport;
struct TableReportOptions;

// The request of a dispatcher run with the program's years and settings and the call's group
// choices. "RankingReport" prints as "CurrentRankingReport".
BasicRepRequest basicRepRequestFrom(const BasicRepParts &parts, const BasicReportRequest &call);
// The program's years and settings and the group report choices `group` into a request
// whose name, parameter, context and data year are set.
void fillBasicRepRequest(const BasicRepParts &parts, const GroupReportRequest &group, BasicRepRequest &r);
// The data set by name and context (the report's), the year table by its component name (empty: the current
// year table).
BasicRepData basicRepDataFor(const BasicRepParts &parts, const BasicRepRequest &r,
                             const std::string &yearTableComponent);

class TfmBasicRep {
public:
    TfmBasicRep(const BasicRepParts &parts, BasicRepRequest request, BasicRepData data, BasicRepChecks checks = {},
                FooterClock clock = localFooterTime);
    ~TfmBasicRep();
    Report &report();
    const BasicRepRequest &request() const { return r_; }
    // The table the layout prints (Excel and CSV write its typed cells).
    const table::ReportTable &table() const;

private:
    TableReportOptions tableOptions(const std::vector<BasicRepPupil> &pupils);
    void layOutTable(std::shared_ptr<table::ReportTable> table, TableReportOptions options);
    void buildBasicDataTable();
    void buildPLevelTable();
    void buildTargetTable();

    BasicRepParts parts_;
    BasicRepRequest r_;
    BasicRepTitle title_;
    BasicRepData data_;
    BasicRepChecks checks_;
    FooterClock clock_;
    // The data set opened for the report when the caller had not opened it.
    std::shared_ptr<void> opened_;
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
