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
// The basic pupil data and P-level layouts are tables (BasicRepTables) over the pupils read
// once (BasicRepPupils), laid out by the one table layout under each group's heading; the
// target analysis layouts are still placed band by band.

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
class AppContext;
class TableComponent;
}  // namespace tarlo::core

namespace tarlo::table {
class ReportTable;
}

namespace tarlo::reports {

class TableReport;
struct TableReportOptions;

// The request of a dispatcher run with the context's years, settings and report parameters.
// "RankingReport" prints as "CurrentRankingReport".
BasicRepRequest basicRepRequestFrom(core::AppContext &ctx, const BasicReportRequest &call);
// The years, settings and report parameters of the context into a request whose name,
// parameter, context and data year are set.
void fillBasicRepRequest(core::AppContext &ctx, BasicRepRequest &r);
// The data set by name and context, the year table by its component name (empty: the current
// year table).
BasicRepData basicRepDataFor(core::AppContext &ctx, const BasicRepRequest &r, const std::string &yearTableComponent);

class TfmBasicRep {
public:
    TfmBasicRep(core::AppContext &ctx, BasicRepRequest request, BasicRepData data, BasicRepChecks checks = {},
                FooterClock clock = localFooterTime);
    ~TfmBasicRep();
    Report &report();
    const BasicRepRequest &request() const { return r_; }
    // The table of a layout laid out as a table (basic pupil data); null for the others.
    const table::ReportTable *table() const;

    // The per-column outcome counts of the target analysis layouts, for the group just printed.
    struct Counts {
        std::array<int, 7> achieving{}, exceeding{}, notMeeting{};
    };
    const Counts &counts() const { return counts_; }

private:
    TableReportOptions tableOptions(const std::vector<BasicRepPupil> &pupils);
    void layOutTable(std::shared_ptr<table::ReportTable> table, TableReportOptions options);
    void buildBasicDataTable();
    void buildPLevelTable();
    void buildHeaders(double w);
    void buildGroups(double w);
    void buildTargetLayouts(double w);
    void buildFooter(double w);
    void keepCellsInColumns();
    void FormCreate();
    void setUpTargetColumns();

    void NewGroupPageHeaderBeforePrint(BandEvent &e);
    void TargetDetailBeforePrint(BandEvent &e);
    void SubjectDetailBeforePrint(BandEvent &e);
    void SummaryBeforePrint(BandEvent &e, bool subjects);
    void rowStarted();

    std::string text(std::string_view field) const;
    int code(const core::TableComponent *t, std::string_view field) const;
    const core::TableComponent *pupilIn(core::TableComponent *t) const;
    std::string groupHeading();
    std::string sexOfRow() const;

    core::AppContext &ctx_;
    BasicRepRequest r_;
    BasicRepTitle title_;
    BasicRepData data_;
    BasicRepChecks checks_;
    FooterClock clock_;
    // The data set opened for the report when the caller had not opened it.
    std::shared_ptr<void> opened_;
    std::unique_ptr<Report> report_;
    std::unique_ptr<TableReport> tableForm_;

    std::string problemWord_;
    std::string groupPhrase_;
    bool newGroupStarted_ = true;
    bool noRowsSinceBreak_ = true;
    int groupPageNumber_ = 1;
    Counts counts_;
};

}  // namespace tarlo::reports
