// The duplicate-UPN report: pairs in the page model, red differences, and its PDF read back.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/modules/TableAccess.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"
#include "tests/validation/ValidationFixture.h"
#include "validation/ErrorReports.h"
#include "validation/ValidationContext.h"
#include "validation/TfmDuplicateUPNReport.h"
#include "TarloTestPaths.h"

namespace tarlo::validation::test {
namespace {

using reports::Page;

// Reports measure text with the fonts of a (headless) application.
using tarlo::test::offscreenApp;
using tarlo::test::pdfText;

// Lays out the report for preview and returns its pages in order. When start() refuses, the result
// is empty, so callers check for pages before they index into them.
std::vector<Page> layAll(reports::Report &r) {
    reports::ReportPages pages(r, reports::RenderTarget::Preview);
    std::vector<Page> out;
    if (!pages.start()) return out;
    Page p;
    while (pages.next(p)) out.push_back(p);
    return out;
}

// The folder is emptied first, so a file left by an earlier run cannot satisfy a check for this
// run's output. A folder that does not exist yet is no error, and missing parents are created.
std::string outputFolder(const std::string &name) {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/validation/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Forename and sex are the same for all pupils made here, so two records can differ only in the
// values passed in.
Record pupil(std::string upn, std::string surname, std::string dob = "01/02/2003") {
    return {{"UPN", t(std::move(upn))},
            {"SURNAME", t(std::move(surname))},
            {"FORENAME", t("Ann")},
            {"GENDER", t("F")},
            {"DOB", t(std::move(dob))}};
}

// The request keeps a pointer to the data set, which must therefore outlive the report made from
// it. The kind picks between the duplicate and the mismatch report.
DuplicateUpnReportRequest request(ValidationDataSet &ds, std::string kind) {
    DuplicateUpnReportRequest r;
    r.list = {"PreInterimData", "CSVData", "import", "CSV pupil data error", std::move(kind), &ds};
    r.supportHelpLine = "Call the Tarlo helpdesk on 01632 960 000";
    r.fullSystemTitle = "Tarlo 2011";
    r.footer.userForename = "Mary";
    r.footer.userSurname = "Manager";
    r.footer.schoolNumber = "9991234";
    r.footer.schoolName = "Brookfield Special School";
    r.footer.systemYear = core::Year(2011);
    r.footer.versionText = "2.6.0.0";
    // A fixed time makes the footer the same on each run, which the comparison with the kept pages
    // depends on.
    r.clock = [] { return reports::FooterTime{2011, 7, 14, 10, 30, 0}; };
    return r;
}

// The UPNs of the printed rows, in order.
std::vector<std::string> rows(const std::vector<Page> &pages) {
    // The UPN of a printed row is in the control lblCell1, so picking out that control leaves
    // headings, introduction and footer aside.
    std::vector<std::string> out;
    for (const Page &p : pages)
        for (const reports::TextRun *run : p.textsInReadingOrder())
            if (run->control == "lblCell1") out.push_back(run->text);
    return out;
}

TEST(TfmDuplicateUPNReport, DuplicatesPrintTheFirstOfAGroupAboveEachRepeat) {
    offscreenApp();
    // Read in another order: the report walks them in UPN order.
    RecordListDataSet ds("taInterimCSV", {pupil("B000000000002", "Bell"), pupil("A000000000001", "Ash"),
                                          pupil("C000000000003", "Cole"), pupil("B000000000002", "Bell"),
                                          pupil("A000000000001", "Ash"), pupil("B000000000002", "Bell")});
    // In UPN order the six records are A, A, B, B, B, C. C occurs once and is left out, so five
    // rows are printed: two for A and three for B.
    TfmDuplicateUPNReport report(request(ds, "DuplicateUPN"));
    const std::vector<Page> pages = layAll(report.report());
    ASSERT_FALSE(pages.empty());
    // The first of each repeated UPN once, then each repeat.
    EXPECT_EQ(rows(pages), (std::vector<std::string>{"A000000000001", "A000000000001", "B000000000002", "B000000000002",
                                                     "B000000000002"}));
    EXPECT_EQ(report.report().title, "CSV pupil data error - duplicate UPNs found in your CSV file");
}

TEST(TfmDuplicateUPNReport, MismatchesShowTheFirstDifferingPairInRed) {
    offscreenApp();
    // The first two A records differ in their date of birth, so they form the printed pair. "Ashe"
    // differs as well but comes after that pair and adds nothing. "Bell" and "BELL" count as
    // equal, so B is not printed at all.
    RecordListDataSet ds("taInterimCSV", {pupil("A000000000001", "Ash"), pupil("A000000000001", "Ash", "05/05/2004"),
                                          pupil("A000000000001", "Ashe"), pupil("B000000000002", "Bell"),
                                          pupil("B000000000002", "BELL")});
    TfmDuplicateUPNReport report(request(ds, "MismatchedUPN"));
    const std::vector<Page> pages = layAll(report.report());
    // Only the first pair of A, whose dates differ; B's differ only in case.
    ASSERT_EQ(rows(pages), (std::vector<std::string>{"A000000000001", "A000000000001"}));
    int dates = 0;
    for (const reports::TextRun &run : pages[0].texts) {
        // lblCell5 is the date of birth, the only value that differs in the pair. UPN and surname
        // are equal and must stay black.
        if (run.control == "lblCell5") {
            EXPECT_EQ(run.color, QColor(Qt::red)) << run.text;
            ++dates;
        }
        if (run.control == "lblCell2" || run.control == "lblCell1") EXPECT_EQ(run.color, QColor(Qt::black)) << run.text;
    }
    // The count makes sure both dates were seen; without it the loop would pass even if no run had
    // that control name.
    EXPECT_EQ(dates, 2);
}

TEST(TfmDuplicateUPNReport, IntroductionByModeAndKind) {
    offscreenApp();
    // No records are needed, since only the introduction's text is built and no page is laid out.
    RecordListDataSet ds("taInterimBSquared", {});
    DuplicateUpnReportRequest r = request(ds, "MismatchedUPN");
    r.list.mode = "ImportBSquared";
    r.list.direction = "import";
    // With the single help line empty, the text ends with the technical and operational lines
    // instead, each on its own line after a carriage return.
    r.supportHelpLine.clear();
    r.supportHelpTech = "Technical help: 01632 960 001";
    r.supportHelpOper = "Operational help: 01632 960 002";
    EXPECT_EQ(duplicateUpnIntroduction(r),
              "The same UPN appears to have been assigned to more than one pupil record in your B Squared XML export "
              "file.\r\rPlease verify the integrity of your B Squared XML data before attempting to import again."
              "\r\rTechnical help: 01632 960 001\rOperational help: 01632 960 002");
    // The direction is left at "import", yet the wording now speaks of records in TARLO and no
    // longer of a file, so it follows the mode.
    r.list.mode = "ExportLea";
    r.list.kind = "DuplicateUPN";
    // Searching backwards from position 0 can only match at the very start, so this tests how the
    // text begins and leaves its ending unchecked.
    EXPECT_EQ(duplicateUpnIntroduction(r).rfind(
                  "Multiple records with the same Unique Pupil Number have been found in TARLO.\r\rErrors of this "
                  "type should not occur in normal operation of TARLO.\r\r",
                  0),
              0u);
}

TEST(TfmDuplicateUPNReport, PdfAndPictureOfThePage) {
    offscreenApp();
    RecordListDataSet ds("taInterimCSV",
                         {pupil("A000000000001", "Ash"), pupil("A000000000001", "Ash"), pupil("B000000000002", "Bell"),
                          pupil("B000000000002", "Bell"), pupil("B000000000002", "Bell")});
    TfmDuplicateUPNReport report(request(ds, "DuplicateUPN"));
    const std::string dir = outputFolder("duplicate-report");
    {
        // Each export starts its own run over the report's pages, here for a file and not for the
        // preview that layAll uses.
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PdfExporter().write(pages, dir + "/duplicates.pdf", {report.report().title, {}});
    }
    // The text is read back from the written PDF, so the check covers the export as well as the
    // layout. The samples come from the title, column headings, introduction, rows and footer.
    const std::string text = pdfText(dir + "/duplicates.pdf");
    for (const char *expected : {"CSV pupil data error - duplicate UPNs found in your CSV file", "UPN", "Surname",
                                 "Forename", "Sex", "DOB", "Errors found for validation of all pupil records",
                                 "Multiple records with the same Unique Pupil Number have been found in your CSV file.",
                                 "Call the Tarlo helpdesk on 01632 960 000", "A000000000001", "Mary Manager",
                                 "Brookfield Special School", "Page 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    {
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PictureExporter(reports::PictureExporter::Format::Png, 96)
            .write(pages, dir + "/duplicate-report.png", {report.report().title, {}});
    }
    // The exporter puts the page number before the extension, so page 1 of duplicate-report.png
    // becomes duplicate-report1.png.
    EXPECT_TRUE(std::filesystem::exists(dir + "/duplicate-report1.png"));
}

// The error list's report service over a staging table: the table is walked in UPN order and
// goes back to its own order afterwards; a line that names no report shows nothing.
TEST(ErrorReportService, DuplicateReportOverTheModesStagingTableAndNothingShownForTheRest) {
    offscreenApp();
    ValidationTree tree;
    std::vector<reports::Report *> shown;
    std::vector<std::vector<std::string>> shownRows;
    // The rows are collected during the call, because the report is only lent to this callback by
    // reference.
    ErrorReportService service(errorReportParts(tree.ctx), tree.ui, [&](reports::Report &r, std::string_view action) {
        EXPECT_EQ(action, "Preview");
        shownRows.push_back(rows(layAll(r)));
    });
    core::TableComponent &staging = tree.ctx.dmImport.taInterimCSV;
    {
        // This block ends before the service is called, so the service has to open the staging
        // table itself, and the later check can expect it to be closed again.
        core::OpenedTable opened(staging);
        // The two B numbers differ only in case and have another UPN between them. They must still
        // be paired, and are printed as they were stored; A occurs once and is left out.
        for (const char *upn : {"B000000000002", "A000000000001", "b000000000002"}) {
            staging.append();
            staging.setField("UPN", t(upn));
            staging.setField("SURNAME", t("Bell"));
            staging.post();
        }
    }
    // No data set is passed in, so the service has to find the staging table from the rest of the
    // line.
    service.duplicateUpnReport({"PreInterimData", "CSVData", "import", "CSV pupil data error", "DuplicateUPN", nullptr},
                               "Preview", kDuplicateUpnLine);
    ASSERT_EQ(shownRows.size(), 1u);
    EXPECT_EQ(shownRows[0], (std::vector<std::string>{"B000000000002", "b000000000002"}));
    EXPECT_FALSE(staging.isOpen());

    // A year line that names no report of the error list lays out nothing (the year lines' own
    // reports are printed in BasicRepTest).
    service.yearLineReport({}, "Preview", "ERROR - Records found with invalid assessment results for 2011");
    // The count is a running total: it is still the one report from above, so this call added
    // none.
    EXPECT_EQ(shownRows.size(), 1u);
}

// The report gives the same pages as when it laid out its own bands: both kinds over enough
// records for three pages, against the pages kept in tests/validation/data (TARLO_WRITE_PAGES=1
// writes them anew after a change meant to alter them).
TEST(TfmDuplicateUPNReport, KeepsItsPages) {
    offscreenApp();
    std::vector<Record> records;
    // Dividing by 3 gives 30 UPNs with three records each. Records 1, 7, 13 and so on get another
    // surname, and 2, 7, 12 and so on another date. Group 0 thus differs in both, at records 1 and
    // 2, while records 3 to 5 are all alike, so the mismatch report has groups to print and groups
    // to pass over.
    for (int i = 0; i < 90; ++i) {
        // "K" with twelve digits and the closing zero takes 14 of the 16 bytes.
        char upn[16];
        std::snprintf(upn, sizeof upn, "K%012d", i / 3);
        const bool other = i % 6 == 1;
        records.push_back(pupil(upn, other ? "Marsh" : "Marshall", i % 5 == 2 ? "03/04/2004" : "01/02/2003"));
    }
    for (const char *kind : {"DuplicateUPN", "MismatchedUPN"}) {
        RecordListDataSet ds("taInterimCSV", records);
        TfmDuplicateUPNReport report(request(ds, kind));
        std::string text;
        // The page number goes into the text, so a row that moves to another page shows as a
        // difference even when its wording is unchanged.
        for (const Page &p : layAll(report.report()))
            text += "=== page " + std::to_string(p.number) + "\n" + p.plainText() + "\n";
        const std::string path = std::string(TARLO_SOURCE_DIR) + "/tests/validation/data/" + kind + "-pages.txt";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is opened for reading below. A run that writes the pages compares them with
        // themselves, so only a later run without the variable tests anything.
        if (std::getenv("TARLO_WRITE_PAGES")) std::ofstream(path, std::ios::binary) << text;
        // Binary mode on both sides keeps line endings as written, so the comparison is byte for
        // byte on any platform.
        std::ifstream f(path, std::ios::binary);
        ASSERT_TRUE(f) << path;
        std::stringstream kept;
        kept << f.rdbuf();
        EXPECT_EQ(text, kept.str()) << kind;
    }
}

}  // namespace
}  // namespace tarlo::validation::test
