#pragma once
// The UPN matching report of the school pupil import: the staged pupils grouped by match status,
// one section a status, each on new pages numbered from 1 under its title and the text that says
// what its pupils mean and what to do. The imported details stand beside those held in TARLO,
// differences in red and the matched UPN in bold.

#include <memory>
#include <string>
#include <vector>

#include "core/dbf/Value.h"
#include "reports/common/ReportFooter.h"
#include "reports/common/TableReport.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::imports::pupils {

// A reason in a section's text starts with this bullet (two blanks, a bullet, a blank); a detail
// that differs between the file and TARLO is shown in this red.
inline const std::string kMatchReportBullet = "  \xE2\x80\xA2 ";
inline constexpr table::Rgb kMatchReportRed{255, 0, 0};

struct MatchUpnReportRequest {
    std::string mode;        // "Extract", "Refresh", "RollForward"
    std::string sourceText;  // "your CSV file", "SIMS .net", "your school MIS"
    std::string currentYear, previousYear, yearBeforePrevious;
    std::string supportHelpLine, supportHelpTech, supportHelpOper;
    std::string fullSystemTitle;
    reports::ReportFooterContext footer;
    reports::FooterClock clock = reports::localFooterTime;
};

struct MatchedPupil {
    int status = 0;
    std::string upn, formerUpn, schoolNumber, surname, forename, sex;
    dbf::Date dob, dol;
    std::string tarloUpn, tarloFormerUpn, tarloSchool, tarloSurname, tarloForename, tarloSex;
    dbf::Date tarloDob;
};

// The staged records as the cursor shows them (its filter and order).
std::vector<MatchedPupil> readMatchedPupils(dbf::Cursor &interim);

// "CSV import UPN matching report" and the heading's "CSV pupil data import UPN matching report".
std::string matchUpnReportTitle(const std::string &sourceText);
std::string matchUpnHeadingTitle(const std::string &sourceText);
// A section's title and the lines of its text ("" an empty line); no title in "Extract" for -1.
std::string matchUpnSectionTitle(int status, const MatchUpnReportRequest &request);
std::vector<std::string> matchUpnSectionText(int status, const MatchUpnReportRequest &request);

// What both matching reports (the school's and the LA's) share: a section starts a group on a new
// page, page numbers from 1, under its title, followed by its text one row a line ("" an empty row,
// '\r' breaks a line too); the form is landscape, printed even when empty, headed and footed as
// the request says.
table::GroupLevel matchUpnSectionLevel();
void beginMatchUpnSection(table::ReportTable &table, int status, const std::string &title,
                          const std::vector<std::string> &text);
reports::TableReportOptions matchUpnReportOptions(const MatchUpnReportRequest &request, const std::string &title,
                                                  const std::string &scope);

std::shared_ptr<table::ReportTable> matchUpnTable(const std::vector<MatchedPupil> &pupils,
                                                    const MatchUpnReportRequest &request);

class TfmMatchUpnReport {
public:
    TfmMatchUpnReport(MatchUpnReportRequest request, const std::vector<MatchedPupil> &pupils);
    TfmMatchUpnReport(const TfmMatchUpnReport &) = delete;
    TfmMatchUpnReport &operator=(const TfmMatchUpnReport &) = delete;

    reports::Report &report() { return form_->report(); }

private:
    std::unique_ptr<reports::TableReport> form_;
};

}  // namespace tarlo::imports::pupils
