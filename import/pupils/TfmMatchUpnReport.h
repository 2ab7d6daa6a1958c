#pragma once
// The UPN matching report of the school pupil import: the staged pupils grouped by match status,
// one section a status, each on new pages numbered from 1 under its title and the text that says
// what its pupils mean and what to do. The imported details stand beside those held in TARLO,
// differences in red and the matched UPN in bold.

#include <memory>
#include <string>
#include <vector>

#include "import/pupils/MatchUpnSections.h"
#include "import/pupils/MatchedPupils.h"
#include "reports/common/ReportFooter.h"
#include "reports/common/TableReport.h"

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

// "CSV import UPN matching report" and the heading's "CSV pupil data import UPN matching report".
std::string matchUpnReportTitle(const std::string &sourceText);
std::string matchUpnHeadingTitle(const std::string &sourceText);
// What both matching reports (the school's and the LA's) share: a section starts a group on a new
// page, page numbers from 1, under its title, followed by its text one row a line ("" an empty row,
// '\r' breaks a line too); the form is landscape, printed even when empty, headed and footed as
// the request says.
table::GroupLevel matchUpnSectionLevel();
void beginMatchUpnSection(table::ReportTable &table, int status, const std::string &title,
                          const std::vector<std::string> &text);
reports::TableReportOptions matchUpnReportOptions(const MatchUpnReportRequest &request, const std::string &title,
                                                  const std::string &scope);

// A detail of a pupil that both sides of a matching report show.
enum class MatchDetail { Upn, FormerUpn, School, Surname, Forename, Dob, Gender };
struct MatchColumn {
    MatchDetail detail;
    std::string heading;  // the left side's; the right side's is "TARLO " + heading
    double width;
};

// What the school's and the LA's matching reports differ in.
struct MatchUpnLayout {
    std::string title;
    std::vector<MatchColumn> side;  // the columns of one side, the same on both
    int lowestStatus = -1;          // lower statuses are shown in this one's section
    // The file's value that matched (the former UPN, the UPN) is bold in every section of matched
    // pupils, not only in the section of those not on roll.
    bool boldEveryMatch = false;
    // A pupil with no match who has already left prints no line.
    bool unmatchedLeaversLeftOut = false;
    MatchSectionWords words;  // how its sections are worded
};
MatchUpnLayout schoolMatchUpnLayout(const std::string &sourceText);

// The staged pupils in a section a status: the file's details on the left (not for a pupil of
// TARLO with no match, status -1), TARLO's on the right (not for a pupil with no match, status
// 0), the TARLO UPN in bold and both sides of a pair that differs in red.
std::shared_ptr<table::ReportTable> matchUpnTable(const std::vector<MatchedPupil> &pupils,
                                                  const MatchUpnReportRequest &request, const MatchUpnLayout &layout);
// A matching report's form: its table under the heading's title and the scope line.
std::unique_ptr<reports::TableReport> matchUpnReportForm(std::shared_ptr<table::ReportTable> table,
                                                         const MatchUpnReportRequest &request,
                                                         const std::string &headingTitle, const std::string &held);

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
