#pragma once
// The report of duplicate and mismatched UPNs behind the error list's duplicate-UPN line: the
// records of the validated data set in UPN order, each pair sharing a UPN printed as the earlier
// record over the later one, differing values in red. A table report: the pairs are found once,
// when the report is made, and the data set goes back to its own order at once.

#include <memory>
#include <string>

#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"
#include "reports/common/TableReport.h"
#include "validation/ErrorList.h"
#include "validation/ValidationChecks.h"

namespace tarlo::validation {

struct DuplicateUpnReportRequest {
    DuplicateUpnRequest list;  // mode, source kind, direction, title, kind and the data set
    std::string pivatsVariant;
    // The settings' support texts: the help line, else the technical and operational lines.
    std::string supportHelpLine;
    std::string supportHelpTech;
    std::string supportHelpOper;
    std::string fullSystemTitle;
    reports::ReportFooterContext footer;
    reports::FooterClock clock = reports::localFooterTime;
};

// Where the records of a mode's duplicates come from ("your CSV file", "TARLO", ...).
std::string duplicateUpnSourceWording(std::string_view mode, std::string_view sourceKind,
                                      std::string_view pivatsVariant);
// The component a mode's duplicate report walks: the staging table of an import, the current
// year of the pupil data or of the school data returns; empty for the pupil readers' in-memory
// data (SIMS, CTF), which only the validation that walked them can give.
std::string duplicateUpnComponent(std::string_view mode, std::string_view sourceKind);
// The introduction's three paragraphs, separated by empty lines.
std::string duplicateUpnIntroduction(const DuplicateUpnReportRequest &request);

// The rows of the report: for duplicates the first record of each repeated UPN, then every
// repeat; for mismatches the first pair of a UPN whose records differ in surname, forename, sex
// or date of birth (without regard to case), the differing values in red. The data set is walked
// in UPN order and left in its own order.
std::shared_ptr<table::ReportTable> duplicateUpnTable(ValidationDataSet &dataSet, std::string_view kind);

class TfmDuplicateUPNReport {
public:
    explicit TfmDuplicateUPNReport(DuplicateUpnReportRequest request);
    TfmDuplicateUPNReport(const TfmDuplicateUPNReport &) = delete;
    TfmDuplicateUPNReport &operator=(const TfmDuplicateUPNReport &) = delete;

    reports::Report &report() { return form_->report(); }

private:
    DuplicateUpnReportRequest request_;
    std::unique_ptr<reports::TableReport> form_;
};

}  // namespace tarlo::validation
