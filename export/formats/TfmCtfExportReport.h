#pragma once
// The report the End of Key Stage exports show before they ask whether to go on: for each
// selected pupil in year groups 2, 6 and 9 the current year's aspect levels and, under them, the
// P scale results and the teacher assessments the export will write (EoksResults.h). A group per
// key stage, each on a new page with its own introduction and page numbers from 1.
//
// A4 landscape. Bands: the page header (never printed) with the continuation header and the
// new-group header as its children; the column heads (27 captions, turned); the key stage's
// group band; the detail band (name, NC year, one level label per aspect column, "lbl" + field
// + "3"), its P scale child (pale yellow on screen, "lblSEN" + ASPECT) and teacher assessment
// child (pale green on screen, "lblNC" + ASPECT); the common footer. On paper the child bands
// are white, with rules. Labels are found by name without regard to case; a component or field
// without a label is skipped.

#include <memory>
#include <string>

#include "core/conversions/NcYears.h"
#include "export/formats/EoksResults.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
class AppContext;
}

namespace tarlo::exports {

struct CtfExportReportRequest {
    std::string appTitle;  // "TARLO 2011"
    // SystemSettings' support texts: the line when it is not blank, else the two others.
    std::string helpLine, helpTech, helpOper;
    const core::NcYearTable *ncYears = nullptr;
    const core::LevelTable *levels = nullptr;
    reports::ReportFooterContext footer;
    reports::FooterClock clock = reports::localFooterTime;
};

CtfExportReportRequest ctfExportReportRequest(const core::AppContext &ctx);

class TfmCtfExportReport {
public:
    // `year` is the current-year table as the export filtered and ordered it (year group, then
    // name); `tables` the derivation, prepared once (FormCreate).
    TfmCtfExportReport(CtfExportReportRequest request, std::shared_ptr<const EoksTables> tables, dbf::Cursor &year);
    reports::Report &report() { return *report_; }

    static constexpr const char *kTitle = "CTF data export report";
    // The five lines of the introduction for a year group.
    std::string introduction(int yearGroup) const;

private:
    void build();
    void DetailBand1BeforePrint(reports::BandEvent &e);
    void ChildBandSENBeforePrint(reports::BandEvent &e);
    void ChildBandKSBeforePrint(reports::BandEvent &e);
    void NewGroupPageHeaderBeforePrint(reports::BandEvent &e);

    CtfExportReportRequest request_;
    std::shared_ptr<const EoksTables> tables_;
    dbf::Cursor &year_;
    std::unique_ptr<reports::Report> report_;
    EoksResults results_;
    bool newGroup_ = true;
    bool reportStart_ = true;
};

}  // namespace tarlo::exports
