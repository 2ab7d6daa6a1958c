// The common footer: the printed-by line from one reading of an injected clock, the school, LA
// and Vorn lines, and the version line.

#include <gtest/gtest.h>

#include "reports/common/ReportFooter.h"
#include "reports/document/ReportLayout.h"

namespace tarlo::reports {
namespace {

// Sets just the user, year and version. School, LA, Vorn and module flags keep their defaults, so
// each test fills in the ones it checks.
ReportFooterContext annTest() {
    ReportFooterContext c;
    c.userForename = "Ann";
    c.userSurname = "Test";
    c.systemYear = core::Year(2016);
    c.versionText = "2.6.0.0";
    return c;
}

TEST(ReportFooter, PrintedOnWithInjectedClockReadOnce) {
    Report r;
    // The report has no row source, so without this there would be no page to look for the footer
    // on.
    r.page.printIfEmpty = true;
    // The labels must exist before SetReportFooter runs, because it finds them by name.
    addFooterLabels(r.pageFooter("PageFooterBand1", 30), 700);
    int reads = 0;
    ReportFooterContext c = annTest();
    c.schoolNumber = "8881234";
    c.schoolName = "Hill Top School";
    // The clock counts its calls: date and time must come from one reading, or a run across
    // midnight could pair the old date with the new time.
    SetReportFooter(r, c, [&] {
        ++reads;
        // Single-digit parts show the zero padding: day 5 prints as 05, and 14, 3, 7 as 14:03:07.
        return FooterTime{2016, 3, 5, 14, 3, 7};
    });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(r.control("qrlblFooterPrintedInfo").text, "Printed on 05 March 2016 at 14:03:07 by Ann Test");
    Page p;
    // Laying the report out checks that the text set on the controls also reaches the printed
    // page.
    ReportPages pages(r, RenderTarget::Preview);
    ASSERT_TRUE(pages.next(p));
    EXPECT_TRUE(p.hasText("Printed on 05 March 2016 at 14:03:07 by Ann Test"));
    EXPECT_TRUE(p.hasText("Hill Top School, DfE Number 8881234"));
}

TEST(ReportFooter, SchoolLaAndVornLines) {
    struct Case {
        const char *what;
        std::string school, la, vorn;
        bool laModule, vornModule;
        std::string schoolLine, versionLine;
    };
    // The narrowest choice wins the school line: a school over its LA, an LA over the Vorn name.
    // The version line depends on the module flags instead, so choosing a school in the LA module
    // still prints LA Module.
    const Case cases[] = {
        {"school module", "8881234", "", "", false, false, "Hill Top, DfE Number 8881234", "TARLO 2016  Build 2.6.0.0"},
        {"LA module, all schools", "", "888", "", true, false, "LA 888, Northshire",
         "TARLO 2016 LA Module, Build 2.6.0.0"},
        {"LA module, a school chosen", "8881234", "888", "", true, false, "Hill Top, DfE Number 8881234",
         "TARLO 2016 LA Module, Build 2.6.0.0"},
        {"Vorn module, all LAs", "", "", "Vorn Partnership", false, true, "Vorn Partnership",
         "TARLO 2016 Vorn Module, Build 2.6.0.0"},
        {"Vorn module, an LA chosen", "", "888", "Vorn Partnership", false, true, "LA 888, Northshire",
         "TARLO 2016 Vorn Module, Build 2.6.0.0"},
    };
    for (const Case &k : cases) {
        ReportFooterContext c = annTest();
        c.schoolNumber = k.school;
        // An empty number leaves the name empty too, so each case describes a consistent choice.
        c.schoolName = k.school.empty() ? "" : "Hill Top";
        c.laNumber = k.la;
        c.laName = k.la.empty() ? "" : "Northshire";
        c.vornName = k.vorn;
        c.laModule = k.laModule;
        c.vornModule = k.vornModule;
        EXPECT_EQ(footerSchoolInfo(c), k.schoolLine) << k.what;
        EXPECT_EQ(footerVersionText(c), k.versionLine) << k.what;
    }
}

TEST(ReportFooter, VersionLineIsRightAlignedAndUsesTheBuildsVersion) {
    Report r;
    addFooterLabels(r.pageFooter("PageFooterBand1", 30), 700);
    // Starts from the wrong alignment, so the check below passes only if SetReportFooter itself
    // sets it to the right.
    r.control("qrlblTarloVersion").alignment = HAlign::Left;
    ReportFooterContext c = annTest();
    c.versionText = programVersionText();
    SetReportFooter(r, c, [] { return FooterTime{}; });
    EXPECT_EQ(r.control("qrlblTarloVersion").alignment, HAlign::Right);
    // The build's project version, four numbers.
    EXPECT_EQ(std::count(c.versionText.begin(), c.versionText.end(), '.'), 3);
    // Four zeros would pass the count of dots above, so they are ruled out separately.
    EXPECT_NE(c.versionText, "0.0.0.0");
    EXPECT_EQ(r.control("qrlblTarloVersion").text, "TARLO 2016  Build " + c.versionText);
}

TEST(ReportFooter, MissingFooterLabelIsAnError) {
    Report r;
    // Adds one label of the set under its proper name, so the exception comes from looking up
    // another that is absent.
    r.pageFooter("PageFooterBand1", 30).addText("qrlblFooterPrintedInfo", {0, 0, 10, 10});
    EXPECT_THROW(SetReportFooter(r, annTest(), [] { return FooterTime{}; }), std::out_of_range);
}

}  // namespace
}  // namespace tarlo::reports

#include "core/GlobalVariables.h"

namespace tarlo::reports {
namespace {

TEST(ReportFooter, ContextFromTheUserInstallationAndYears) {
    core::CurrentUser user;
    user.CurrentUserForename = "Ann";
    user.CurrentUserSurname = "Test";
    core::InstallationFlags inst;
    inst.VornModule = true;
    inst.VornName = "Vorn Partnership";
    core::YearGlobals years;
    years.SystemYear = 2016;
    years.EffectiveYear = 2014;  // running as an earlier year leaves the version line alone
    ReportFooterContext c = footerContextFrom(user, inst, years);
    EXPECT_EQ(footerPrintedInfo(c, {2016, 12, 31, 23, 59, 59}), "Printed on 31 December 2016 at 23:59:59 by Ann Test");
    EXPECT_EQ(footerSchoolInfo(c), "Vorn Partnership");
    // rfind from position 0 matches only at the very start, which checks the wording and the
    // system year without fixing the build number that follows.
    EXPECT_EQ(footerVersionText(c).rfind("TARLO 2016 Vorn Module, Build ", 0), 0u);
    inst.VornModule = false;  // the LEA name is a Vorn module's only
    // The context is built again because c was filled before the flag changed. VornName is still
    // set, so the empty line shows that the flag decides whether the name is used.
    EXPECT_EQ(footerSchoolInfo(footerContextFrom(user, inst, years)), "");
}

}  // namespace
}  // namespace tarlo::reports
