#pragma once
// The matching report of the assessment imports: the staged records after the UPN matching, in
// three sections on pages of their own, each numbered from 1 — records whose UPN no pupil has
// (nothing is imported for them), records matched on UPN whose other details differ (grouped by
// how many differ, the differing pairs in red, the staged details beside those held in TARLO),
// and complete matches. One row per pupil and status; the CTF, B Squared and BAREonline files
// show one comparison row per pupil with the year "All", the others one per year.

#include <memory>
#include <string>
#include <vector>

#include "core/dbf/Value.h"
#include "reports/common/ReportFooter.h"
#include "reports/common/TableReport.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::imports::assessment {

// What the report's parameter (the file the import reads, "PIVATS 4 export file") says about
// where the records are staged and how they are shown.
struct MatchScoresSource {
    std::string staging;    // the staging component: "taInterimPivats"
    std::string sexField;   // "GENDER" for PIVATS, else "SEX"
    std::string system;     // the system the file came from, as the texts name it
    bool yearFromAssessed;  // the year is the end of ASSESSED (else the YEAR field)
    bool allYears;          // one comparison row per pupil, its year shown "All"
};
MatchScoresSource matchScoresSource(const std::string &source);

struct MatchScoresReportRequest {
    std::string source;  // "PIVATS 4 export file", "CTF export file", ...
    std::string fullSystemTitle;
    std::string supportHelpLine, supportHelpTech, supportHelpOper;
    reports::ReportFooterContext footer;
    reports::FooterClock clock = reports::localFooterTime;
};

struct MatchedScoreRecord {
    int status = 0;
    std::string upn, year, surname, forename, sex;
    dbf::Value dob;  // a date, or the file's text
    std::string tarloUpn, tarloSurname, tarloForename, tarloSex;
    dbf::Value tarloDob;
};

// The staged records as the cursor shows them (its filter and order: the caller's STATUS_NAM).
std::vector<MatchedScoreRecord> readMatchedScores(dbf::Cursor &staging, const MatchScoresSource &source);

// "PIVATS 4 export file UPN matching report".
std::string matchScoresReportTitle(const std::string &source);
// A section's title and its lines ("" an empty line) by status: 99, 1 to 98, 0. The last line is
// the support contact.
std::string matchScoresSectionTitle(int status, const std::string &source);
std::vector<std::string> matchScoresSectionText(int status, const MatchScoresReportRequest &request);
// "1 inconsistent field value", "3 inconsistent field values".
std::string inconsistentFieldsLabel(int status);

std::shared_ptr<table::ReportTable> matchScoresTable(const std::vector<MatchedScoreRecord> &records,
                                                       const MatchScoresReportRequest &request);

class TfmMatchPupilToScoresReport {
public:
    TfmMatchPupilToScoresReport(MatchScoresReportRequest request, const std::vector<MatchedScoreRecord> &records);
    TfmMatchPupilToScoresReport(const TfmMatchPupilToScoresReport &) = delete;
    TfmMatchPupilToScoresReport &operator=(const TfmMatchPupilToScoresReport &) = delete;

    reports::Report &report() { return form_->report(); }
    const table::ReportTable &table() const { return form_->table(); }

private:
    std::unique_ptr<reports::TableReport> form_;
};

}  // namespace tarlo::imports::assessment
