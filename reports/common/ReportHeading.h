#pragma once
// The heading every listing report prints, built in one place: on the first page the system
// title line, the report title, an optional scope line and an optional introduction (the title
// band); from the second page a shorter continuation header with the same lines but the
// introduction (the page header). Per-pupil pages print the same two top lines at the top of
// each pupil's page. Also the common page footer: the page number over the footer lines.
//
// Control names are fixed, so that hooks and tests find them in every report:
//   first page    lblTitleSysName, qrlblTitleTitle, lblTitleScope, qrmeIntro
//   continuation  lblContinuationSysName, qrlblContinuationTitle, lblContinuationScope
//   either        lblTitleSubtitle, lblContinuationSubtitle, lblTitleWarning
// Each line under the title takes room only while it has text, so that setReportHeading may
// give a group's pages lines the first group's pages did not have.
//   pupil page    qrlblPRepTitleBanner, lblPRepNameClass
//   page footer   qrsysPageNo and the footer lines of ReportFooter.h

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

struct ReportHeading {
    std::string systemTitle;  // "Tarlo 2011"
    std::string title;
    // The continuation header's title; the title when empty.
    std::string continuationTitle;
    // A bold line under the title ("Errors found for validation of all pupil records"); none
    // when empty. The continuation header prints continuationScope in its place.
    std::string scope;
    std::string continuationScope;
    // Plain lines under the scope on every page ("Basis need for comparison ..."; a "\r" starts
    // another line); none when empty.
    std::string subtitle;
    // A line in red over the introduction on the first page (what the figures cannot show);
    // none when empty.
    std::string warning;
    // Paragraphs under the title on the first page (a "\r" breaks the line); none when empty.
    std::string intro;
    // A framed key at the right under the introduction on the first page: captions and their
    // values ("High percentile movement threshold", "5").
    std::vector<std::pair<std::string, std::string>> key;
};

// Adds the title band (first page) and the continuation page header (from page 2) with the
// heading's texts; the report's pageHeaderOnFirstPage is cleared. Change the texts later with
// setReportHeading. Returns the title band.
Band &addReportHeading(Report &report, const ReportHeading &heading);
// The same heading for a report whose outermost groups start pages of their own: the first-page
// lines print as a page header on each page for which firstPage() is true (the page a group
// starts), the continuation header on the others. Returns the first-page band.
Band &addGroupReportHeading(Report &report, const ReportHeading &heading, std::function<bool()> firstPage);
// Puts new texts into the controls addReportHeading made (those it did not make are skipped).
void setReportHeading(Report &report, const ReportHeading &heading);

// The two top lines of a per-pupil page (system title, then the pupil's heading in large bold)
// make up the band. A heading too long for one line (a long name) wraps at word boundaries and
// pushes the rest of the page down: that goes into the band returned, a child of `band` of
// `bodyHeight` whose top is just below the heading.
Band &addPupilPageHeading(Band &band, double width, double bodyHeight);
// The same two lines over a page a pupil's record runs onto: the system title, then
// "<heading> (continued)" (set by the caller) in the same large bold, wrapping as the heading does.
void addPupilPageContinuation(Band &band, double width);

// The common page footer: "Page n" at the right over the three footer lines, filled now.
Band &addPageFooter(Report &report, const ReportFooterContext &footer, const FooterClock &clock = localFooterTime,
                    PageNumberKind numbering = PageNumberKind::Page);

}  // namespace tarlo::reports
