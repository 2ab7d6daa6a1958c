#pragma once
// The report of duplicate and mismatched UPNs behind the error list's duplicate-UPN line: the
// records of the validated data set in UPN order, each pair sharing a UPN printed as the earlier
// record (detail band) over the later one (child band), differing values in red.

#include <memory>
#include <string>

#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"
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

class TfmDuplicateUPNReport {
public:
    // The data set is put in UPN order for as long as the report exists.
    explicit TfmDuplicateUPNReport(DuplicateUpnReportRequest request);
    ~TfmDuplicateUPNReport();
    TfmDuplicateUPNReport(const TfmDuplicateUPNReport &) = delete;
    TfmDuplicateUPNReport &operator=(const TfmDuplicateUPNReport &) = delete;

    reports::Report &report() { return *report_; }

private:
    struct Row {
        std::string upn, surname, forename, sex, dob;
    };
    void FormCreate();
    bool QuickRep1BeforePrint();
    bool QuickRep1NeedData();
    Row readRow() const;
    void fill(const char *prefix, const Row &row, const Row &other);

    DuplicateUpnReportRequest request_;
    ValidationDataSet *dataSet_ = nullptr;
    ValidationFieldNames names_;
    std::unique_ptr<reports::Report> report_;
    bool ordered_ = false;
    bool more_ = false;
    Row previous_;
    bool groupShown_ = false;  // mismatches: the group's first pair has printed
    bool inGroup_ = false;     // duplicates: the group's detail has printed
    bool printDetail_ = false;
};

}  // namespace tarlo::validation
