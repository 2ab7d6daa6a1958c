#pragma once
// The three footer lines every report and graph page prints: who printed it and when, whose
// data it is (school, LA or Vorn module), and the program's edition and build.

#include <functional>
#include <string>

#include "core/base/Year.h"
#include "reports/document/Report.h"

namespace tarlo::core {
struct CurrentUser;
struct InstallationFlags;
struct YearGlobals;
}

namespace tarlo::reports {

// What the footer reads, as the context holds it when the report is made.
struct ReportFooterContext {
    std::string userForename;
    std::string userSurname;
    std::string schoolNumber;  // the chosen school; empty when all schools are chosen
    std::string schoolName;
    std::string laNumber;  // the LA module's LA, or the one chosen on a Vorn module
    std::string laName;
    std::string vornName;  // SystemSettings LEA on a Vorn module
    bool vornModule = false;
    bool laModule = false;
    core::Year systemYear;    // the installed release year, not the effective year
    std::string versionText;  // the program file's version, "2.6.0.0"
};

struct FooterTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
using FooterClock = std::function<FooterTime()>;
FooterTime localFooterTime();

// The footer context of the running program, from the parts of the application context it reads.
ReportFooterContext footerContextFrom(const core::CurrentUser &user, const core::InstallationFlags &installation,
                                      const core::YearGlobals &years);
// The build's version as "major.minor.release.build".
std::string programVersionText();

// The three texts.
std::string footerPrintedInfo(const ReportFooterContext &c, const FooterTime &t);
std::string footerSchoolInfo(const ReportFooterContext &c);
std::string footerVersionText(const ReportFooterContext &c);

// Fills qrlblFooterPrintedInfo, qrlblFooterSchoolInfo and qrlblTarloVersion (right-aligned) of
// the report; the clock is read once, for both the date and the time.
void SetReportFooter(Report &report, const ReportFooterContext &c, const FooterClock &clock = localFooterTime);

// Adds the three footer labels to a band across `width` units, from `top`: printed-by and
// school lines on the left, the version on the right.
void addFooterLabels(Band &band, double width, double top = 0);

}  // namespace tarlo::reports
