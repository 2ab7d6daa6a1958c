#pragma once
// The preview of an assessment import's staging table, one definition with six members (PIVATS,
// B Squared, CTF, Excel/CSV, AM7, BAREonline): a row per staged record with the pupil (name and
// UPN once per pupil where the member says so), a mark for a record that cannot be imported (no
// pupil with its UPN) or matched with differences, the member's extra columns and one column per
// aspect holding the level that will be stored. "InvalidScores" prints only the rows that fail the
// member's score check, with the failing values. The legend lines appear only for statuses present.
//
// The cell values and the row check are given by the caller (the import's and the validation's
// rules); the member fixes the columns and the texts.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reports/common/ReportFooter.h"
#include "reports/common/TableReport.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

struct ImportPreviewColumn {
    std::string caption;
    std::string field;
    double width = 72;  // design units; the aspect columns share what the page has left
};

struct ImportPreviewMember {
    std::string formClass;   // "TfmPivatsReport"
    std::string reportName;  // "PivatsDataReport"
    std::string staging;     // the component: "taInterimPivats"
    std::vector<ImportPreviewColumn> extras;   // after Name (and UPN)
    std::vector<ImportPreviewColumn> aspects;  // the aspect columns, left to right
    bool upn = true;           // a UPN column after the name
    bool nameOncePerPupil = true;
};

// The six members; null for an unknown form class.
const ImportPreviewMember *importPreviewMember(std::string_view formClass);
const std::vector<ImportPreviewMember> &importPreviewMembers();

struct ImportPreviewReportRequest {
    std::string formClass;
    std::string mode = "DataReport";  // or "InvalidScores"
    std::string variant;              // PIVATS: "PIVATS 4" or "PIVATS 5"
    std::string kind;                 // Excel/CSV and AM7: the import type in lower case
    std::string fullSystemTitle;      // "TARLO 2011"
    std::string supportHelpLine, supportHelpTech, supportHelpOper;
    // The text of an aspect cell of the current record; empty for a blank cell.
    std::function<std::string(const dbf::Cursor &, const std::string &field)> cell;
    // "InvalidScores": whether the current record fails the member's check (printed only then).
    std::function<bool(const dbf::Cursor &)> failsCheck;
    // The fields of the member's aspect list; a column of another aspect stays blank.
    std::vector<std::string> aspectList;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

struct ImportPreviewTexts {
    std::string reportTitle, headerTitle, intro1, intro2;
};
ImportPreviewTexts importPreviewTexts(const ImportPreviewReportRequest &request);

inline constexpr const char *kPreviewErrorLegend =
    "Indicates that the data cannot be imported, as there is no match with pupil details held in TARLO.";
inline constexpr const char *kPreviewErrorLegendBSquared =
    "Indicates that data cannot be imported for this pupil as there is no match on UPN with any pupil in TARLO.";
inline constexpr const char *kPreviewWarningLegend =
    "Indicates that the data can be imported, however there was not a complete match with pupil details held in "
    "TARLO.";

// The table of the staging rows as the cursor shows them (its order), from its first record.
std::shared_ptr<table::ReportTable> importPreviewTable(const ImportPreviewReportRequest &request, dbf::Cursor &staging);

class TfmImportPreviewReport {
public:
    TfmImportPreviewReport(const ImportPreviewReportRequest &request, dbf::Cursor &staging);
    Report &report() { return form_->report(); }
    const table::ReportTable &table() const { return form_->table(); }

private:
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
