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

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/GlobalVariables.h"
#include "reports/common/ReportFooter.h"
#include "reports/defs/BasicRepTexts.h"
#include "reports/dispatch/ReportRequests.h"
#include "reports/document/Report.h"

namespace tarlo::core {
class AppContext;
class TableComponent;
}  // namespace tarlo::core

namespace tarlo::reports {

// What the rows are read from.
struct BasicRepData {
    core::TableComponent *dataSet = nullptr;    // the rows
    core::TableComponent *yearTable = nullptr;  // the values of "DataReport" and the error-list names
    core::TableComponent *lastYear = nullptr;   // last year's results (movement and target rows)
    bool interim = false;                       // the import's staging table (dmImport.taInterim)
    bool currentYearTable = true;               // the data set is the current year table
};

// The record and cell checks of the error-list names, given by the validation that lists them.
struct BasicRepChecks {
    // Whether the year table's current record passes (kind 0 results, 1 current-year targets,
    // 2 year-ahead targets).
    std::function<bool(int kind)> valid;
    std::function<bool(int kind)> complete;
    // Whether a stored code is one of the aspect's scale.
    std::function<bool(int aspect, const std::string &code)> validCode;
};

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
    Report &report() { return *report_; }
    const BasicRepRequest &request() const { return r_; }

    // The per-column outcome counts of the target analysis layouts, for the group just printed.
    struct Counts {
        std::array<int, 7> achieving{}, exceeding{}, notMeeting{};
    };
    const Counts &counts() const { return counts_; }

private:
    void buildHeaders(double w);
    void buildColumnHeaders(double w);
    void buildGroups(double w);
    void buildDetails(double w);
    void buildTargetLayouts(double w);
    void buildFooter(double w);
    void keepCellsInColumns();
    void FormCreate();
    void setUpTargetColumns();

    void NewGroupPageHeaderBeforePrint(BandEvent &e);
    void BasicRowBeforePrint(BandEvent &e, bool premium);
    void SchoolHeadingBeforePrint(BandEvent &e);
    void PLvlRowBeforePrint(BandEvent &e);
    void TargetRowBeforePrint(BandEvent &e, int kind);
    void TargetDetailBeforePrint(BandEvent &e);
    void SubjectDetailBeforePrint(BandEvent &e);
    void SummaryBeforePrint(BandEvent &e, bool subjects);
    bool pLvlRowPrints();
    std::string pLvlCell(int aspect);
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
    struct Percentiles;
    std::unique_ptr<Percentiles> percentiles_;

    std::string problemWord_;
    std::string groupPhrase_;
    bool newGroupStarted_ = true;
    bool noRowsSinceBreak_ = true;
    int groupPageNumber_ = 1;
    std::string lastSchoolNumber_;
    core::PerAspect<bool> autoFlags1_{}, autoFlags2_{};
    bool allTargets1Manual_ = true, allTargets2Manual_ = true;
    int premiumTypes_ = 0;
    Counts counts_;
};

}  // namespace tarlo::reports
