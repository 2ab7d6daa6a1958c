#pragma once
// The pupils of the current year whose categories of need used for analysis differ from those the
// school's information system recorded for the census, so that the school can review them. Groups
// and pages as the basic group report: sex groups and, in page-break mode, grouping groups on
// pages of their own, numbered from 1.

#include <memory>
#include <string>

#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::reports {

class TfmCategoryChangeReport {
public:
    static constexpr const char *kReportTitle = "TARLO needs differ from needs in school MIS";
    static constexpr const char *kTitle =
        "Pupils whose TARLO needs differ from categories of need recorded in your school MIS ";

    explicit TfmCategoryChangeReport(core::AppContext &ctx, FooterClock clock = localFooterTime);
    ~TfmCategoryChangeReport();
    Report &report() { return *report_; }

    // IsCategoryChanged: the current year table's current record.
    bool IsCategoryChanged() const;

private:
    std::string text(std::string_view field) const;
    std::string groupHeading() const;
    void NewGroupPageHeaderBeforePrint(BandEvent &e);
    void DetailBeforePrint(BandEvent &e);

    core::AppContext &ctx_;
    std::shared_ptr<void> opened_;
    std::unique_ptr<Report> report_;
    bool newGroupStarted_ = true;
    bool noRowsSinceBreak_ = true;
    int groupPageNumber_ = 1;
};

}  // namespace tarlo::reports
