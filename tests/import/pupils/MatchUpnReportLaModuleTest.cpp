// The LA's UPN matching report: six sections, the school number on both sides, the differing
// pairs in red and the UPN that matched in bold; its PDF read back by pdftotext and pictures of
// its pages.

#include <gtest/gtest.h>

#include <filesystem>

#include "TarloTestPaths.h"
#include "import/pupils/TfmMatchUpnReportLaModule.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::imports::pupils::test {
namespace {

// Builds a small set of made-up pupils, lays them out through the report module and checks the
// pages as text runs, as wording and as exported files. The request and the pupils come from
// helpers, and the status given to a pupil is also the zero-based index of the page it is expected
// on. The preview test walks the pages in memory, while the export test walks the same report
// twice, once for each exporter. The wording test calls the title and text functions directly and
// lays out nothing. The expected strings repeat values set in the request, so a change there must
// be carried into the tests.
MatchUpnReportRequest request() {
    MatchUpnReportRequest r;
    r.mode = "Refresh";
    r.sourceText = "your CSV file";
    r.currentYear = "2011";
    r.previousYear = "2010";
    r.yearBeforePrevious = "2009";
    r.supportHelpLine = "Call the Tarlo helpdesk on 01632 960 000";
    r.fullSystemTitle = "Tarlo 2011";
    r.footer.userForename = "Mary";
    r.footer.userSurname = "Manager";
    return r;
}

// A staged pupil of that status; matched ones are held with the same details unless changed after.
MatchedPupil pupil(int status, const std::string &surname, const std::string &school = "9992001") {
    MatchedPupil p;
    p.status = status;
    // The status becomes the last digit, so each status has its own UPN: status 4 gives
    // A123456789014, which the bold checks look up.
    p.upn = "A12345678901" + std::to_string(status);
    p.formerUpn = status == 2 || status == 3 ? "B123456789010" : "";
    p.schoolNumber = school;
    p.surname = surname;
    p.forename = "Ann";
    p.sex = "F";
    p.dob = dbf::Date::fromYmd(2001, 1, 15);
    if (status != 0) {
        // For 2 and 3 the held UPN equals the former UPN, so the match is through that one; 1, 4
        // and 5 match on the current UPN.
        p.tarloUpn = status == 2 || status == 3 ? p.formerUpn : p.upn;
        // Fixed whatever school was passed in, so a pupil made with 9992002 differs from the held
        // record in school alone.
        p.tarloSchool = "9992001";
        p.tarloSurname = surname;
        p.tarloForename = "Ann";
        p.tarloSex = "F";
        p.tarloDob = p.dob;
    }
    return p;
}

std::vector<reports::Page> layAll(reports::Report &r) {
    reports::ReportPages pages(r, reports::RenderTarget::Preview);
    std::vector<reports::Page> out;
    // The gtest ASSERT macros need a void function, so a failed start gives an empty list, which
    // the caller's page count then catches.
    if (!pages.start()) return out;
    reports::Page p;
    while (pages.next(p)) out.push_back(p);
    return out;
}

std::vector<MatchedPupil> everySection() {
    MatchedPupil leaver = pupil(0, "GONE");
    leaver.upn = "A999999999999";
    // The leaving date is what sets this pupil apart from NEWMAN, who has the same status and does
    // get a line.
    leaver.dol = dbf::Date::fromYmd(2010, 12, 1);
    MatchedPupil formerMatched = pupil(1, "FORMER");
    formerMatched.upn = "A888888888888";
    formerMatched.formerUpn = "C123456789012";
    // Set again because pupil() had already copied the first UPN here; now the held UPN equals the
    // former one and not A888888888888.
    formerMatched.tarloUpn = formerMatched.formerUpn;
    return {pupil(0, "NEWMAN"),    leaver,           pupil(1, "BACK", "9992002"), formerMatched,
            pupil(2, "CHANGED", "9992002"), pupil(3, "SAME"), pupil(4, "MOVED", "9992002"), pupil(5, "JONES")};
}

TEST(TfmMatchUpnReportLaModule, SixSectionsEachFromPageOne) {
    tarlo::test::offscreenApp();
    TfmMatchUpnReportLaModule report(request(), everySection());
    const auto pages = layAll(report.report());
    // Stops the test on a wrong count, since the checks below index pages 0 to 5.
    ASSERT_EQ(pages.size(), 6u);
    for (int s = 0; s < 6; ++s) {
        const std::string text = pages[static_cast<std::size_t>(s)].plainText();
        EXPECT_NE(text.find("Section " + std::to_string(s + 1) + " - Pupils in your CSV file"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
        EXPECT_NE(text.find("School"), std::string::npos);
        EXPECT_NE(text.find("Call the Tarlo helpdesk"), std::string::npos);
    }
    // A new pupil who has left prints no line.
    EXPECT_EQ(pages[0].plainText().find("A999999999999"), std::string::npos);
    EXPECT_NE(pages[0].plainText().find("NEWMAN"), std::string::npos);
    // Finds the runs whose whole text equals the given one, so colour and font can be checked for
    // a single printed value.
    const auto runs = [&](std::size_t page, const std::string &text) {
        std::vector<reports::TextRun> found;
        for (const auto &run : pages[page].texts)
            if (run.text == text) found.push_back(run);
        return found;
    };
    const QColor red(255, 0, 0);
    // Section 5: the school pair in red on both sides; the file's UPN bold.
    {
        // MOVED is the only pupil with status 4, so one red 9992002 from the file and one red
        // 9992001 from the held record make 2.
        int redSchools = 0;
        for (const char *school : {"9992002", "9992001"})
            for (const auto &run : runs(4, school)) redSchools += run.color == red;
        EXPECT_EQ(redSchools, 2);
        for (const auto &run : runs(4, "A123456789014")) EXPECT_TRUE(run.font.bold);
    }
    // Section 2: the UPN that matched is bold, the other plain.
    for (const auto &run : runs(1, "A123456789011")) EXPECT_TRUE(run.font.bold);
    // Two runs, because the number is printed both as the file's former UPN and as the held UPN.
    EXPECT_EQ(runs(1, "C123456789012").size(), 2u);
    for (const auto &run : runs(1, "C123456789012")) EXPECT_TRUE(run.font.bold);
    ASSERT_EQ(runs(1, "A888888888888").size(), 1u);
    EXPECT_FALSE(runs(1, "A888888888888")[0].font.bold);
    // Sections 4 and 6: nothing in red.
    for (std::size_t page : {std::size_t{3}, std::size_t{5}})
        for (const auto &run : pages[page].texts) EXPECT_NE(run.color, red) << run.text;
}

TEST(TfmMatchUpnReportLaModule, TextsOfTheSections) {
    EXPECT_EQ(matchSectionTitle(1, laSectionWords(), request()),
              "Section 2 - Pupils in your CSV file who are not currently on roll in TARLO, but whose UPN or Former UPN "
              "matches a pupil previously on roll in TARLO");
    const auto six = matchSectionText(5, laSectionWords(), request());
    // Counted from the end, so the number of lines before it does not matter.
    EXPECT_EQ(six.at(six.size() - 3),
              "Pupil records in this section are fully matched and no review of data nor any actions are required.");
    const auto one = matchSectionText(0, laSectionWords(), request());
    EXPECT_EQ(one.at(one.size() - 3), "Please review this section carefully to ensure that all data is correct.");
    // The year comes from previousYear in the request, not from currentYear, which is 2011.
    EXPECT_NE(matchSectionText(1, laSectionWords(), request())[3].find("update from TARLO 2010"), std::string::npos);
}

TEST(TfmMatchUpnReportLaModule, PdfAndPicturesOfItsPages) {
    tarlo::test::offscreenApp();
    TfmMatchUpnReportLaModule report(request(), everySection());
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/import/match-upn-report-la";
    // Clears the output of earlier runs, so an old match.pdf or match5.png cannot satisfy the
    // checks below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PdfExporter().write(pages, dir + "/match.pdf", {report.report().title, {}});
    }
    const std::string text = tarlo::test::pdfText(dir + "/match.pdf");
    for (const char *expected : {"CSV pupil data import UPN matching report", "Section 1 - Pupils in your CSV file",
                                 "Section 6 - Pupils", "School", "9992002", "MOVED", "Page 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    const std::string info = tarlo::test::runCommand("pdfinfo " + tarlo::test::shellQuoted(dir + "/match.pdf"));
    // pdfinfo reads the document's properties and not its pages, so this checks the title handed
    // to the exporter, which is worded differently from the heading found in the page text.
    EXPECT_NE(info.find("CSV import UPN matching report"), std::string::npos) << info;
    EXPECT_EQ(tarlo::test::pdfPages(dir + "/match.pdf"), 6) << info;
    {
        // A fresh walk over the same report, as the one above was used up by the PDF.
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PictureExporter(reports::PictureExporter::Format::Png, 96)
            .write(pages, dir + "/match.png", {report.report().title, {}});
    }
    // Only match.png was named, so the numbered file shows that the exporter wrote further pages
    // under names of their own.
    EXPECT_TRUE(std::filesystem::exists(dir + "/match5.png"));
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
