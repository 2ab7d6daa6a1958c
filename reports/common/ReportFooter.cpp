/*
 * Gathers what the footer needs into one context, formats it as three lines of text and puts those
 * into labels of a report. footerContextFrom copies from the application's globals, the text
 * functions read that copy, and SetReportFooter writes their results into the controls by name.
 * addFooterLabels makes those controls, so it has to run before SetReportFooter.
 */
#include "reports/common/ReportFooter.h"

#include <cstdio>
#include <ctime>

#include "core/GlobalVariables.h"
#include "core/DataPaths.h"

namespace tarlo::reports {

namespace {
const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
}

FooterTime localFooterTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0, so 111 and 2 become 2011 and 3.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string programVersionText() { return core::ProgramVersionText(); }

ReportFooterContext footerContextFrom(const core::CurrentUser &user, const core::InstallationFlags &installation,
                                      const core::YearGlobals &years) {
    ReportFooterContext c;
    c.userForename = user.CurrentUserForename;
    c.userSurname = user.CurrentUserSurname;
    c.schoolNumber = installation.SchoolNumber;
    c.schoolName = installation.SchoolName;
    c.laNumber = installation.LaNumber;
    c.laName = installation.LaName;
    c.vornName = installation.VornModule ? installation.VornName : std::string();
    c.vornModule = installation.VornModule;
    c.laModule = installation.LaModule;
    c.systemYear = core::Year(years.SystemYear);
    c.versionText = programVersionText();
    return c;
}

std::string footerPrintedInfo(const ReportFooterContext &c, const FooterTime &t) {
    char date[64], time[16];
    // A month outside 1 to 12 prints as January rather than indexing outside the table; 3 gives
    // index 2, March.
    const int m = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
    std::snprintf(date, sizeof date, "%02d %s %04d", t.day, kMonths[m], t.year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return std::string("Printed on ") + date + " at " + time + " by " + c.userForename + " " + c.userSurname;
}

// A school number comes first, then an LA number; the Vorn name is used when both are empty, and
// footerContextFrom leaves it blank off a Vorn module.
std::string footerSchoolInfo(const ReportFooterContext &c) {
    if (!c.schoolNumber.empty()) return c.schoolName + ", " + "DfE" + " Number " + c.schoolNumber;
    if (!c.laNumber.empty()) return "LA " + c.laNumber + ", " + c.laName;
    return c.vornName;
}

std::string footerVersionText(const ReportFooterContext &c) {
    const std::string edition = c.vornModule ? "Vorn Module," : c.laModule ? "LA Module," : "";
    return "TARLO " + c.systemYear.text() + " " + edition + " Build " + c.versionText;
}

void SetReportFooter(Report &report, const ReportFooterContext &c, const FooterClock &clock) {
    const FooterTime now = clock();
    report.control("qrlblFooterPrintedInfo").text = footerPrintedInfo(c, now);
    report.control("qrlblFooterSchoolInfo").text = footerSchoolInfo(c);
    Control &version = report.control("qrlblTarloVersion");
    version.alignment = HAlign::Right;
    version.text = footerVersionText(c);
}

void addFooterLabels(Band &band, double width, double top) {
    // The school line and the version share the second row. With addPageFooter's top of 18 the
    // rows start at 18 and 32 and end at 46, inside its band of 48.
    const double half = width / 2;
    band.addText("qrlblFooterPrintedInfo", {0, top, half, 14}).font.pointSize = 7;
    band.addText("qrlblFooterSchoolInfo", {0, top + 14, half, 14}).font.pointSize = 7;
    Control &v = band.addText("qrlblTarloVersion", {half, top + 14, width - half, 14});
    v.font.pointSize = 7;
    v.alignment = HAlign::Right;
}

}  // namespace tarlo::reports
