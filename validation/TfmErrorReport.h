#pragma once
// The report behind one category line of the error list ("ERROR - Records with invalid unique
// pupil number found", ...): the records of the validated data set that fail that category's
// check, under a title naming the source, the rule that failed and what to do about it. The
// listing uses the validation's own checks, so it shows exactly the records that raised the line.

#include <functional>
#include <memory>
#include <string>

#include "reports/common/ReportFooter.h"
#include "reports/common/TableReport.h"
#include "validation/ErrorList.h"

namespace tarlo::core {
struct AspectVocabulary;
struct LookupLists;
}

namespace tarlo::validation {

class ValidationDataSet;

struct ErrorReportRequest {
    CategoryErrorReport category;  // key, mode, source kind, verb and the list's title
    std::string reportFilterText;
    bool laModule = false, vornModule = false, misSims = false, misCtf = false;
    std::string schoolNumber;
    // Whether a DfE number is a school of Schools.dbf (an LA installation's check).
    std::function<bool(const std::string &)> isSchool;
    // The data set is a current year table (its own SCHOOL_NUM is shown).
    bool currentYearTable = false;
    std::string supportHelpLine, supportHelpTech, supportHelpOper;
    std::string fullSystemTitle;
    const core::LookupLists *lists = nullptr;
    const core::AspectVocabulary *aspects = nullptr;
    reports::ReportFooterContext footer;
    reports::FooterClock clock = reports::localFooterTime;
};

// Where the mode's records are ("your CSV file", "TARLO", ...).
std::string errorReportSource(std::string_view mode, std::string_view sourceKind);
// The component whose records the mode's report lists: a staging table of the import module
// ("taInterimCSV", "taInterim", ...), "taMinus0" for the current year (of the school returns for
// "LeaImport" and "ImportVorn"); empty for the readers' in-memory data (SIMS, CTF).
std::string errorReportComponent(std::string_view mode, std::string_view sourceKind);
// The memo: explanation, advice and the support line, separated by empty lines.
std::string errorReportExplanation(const ErrorReportRequest &request);

// The failing records as rows of the report's table.
std::shared_ptr<table::ReportTable> errorReportTable(ValidationDataSet &dataSet, const ErrorReportRequest &request);

class TfmErrorReport {
public:
    TfmErrorReport(const ErrorReportRequest &request, ValidationDataSet &dataSet);
    TfmErrorReport(const TfmErrorReport &) = delete;
    TfmErrorReport &operator=(const TfmErrorReport &) = delete;

    reports::Report &report() { return form_->report(); }

private:
    std::unique_ptr<reports::TableReport> form_;
};

}  // namespace tarlo::validation
