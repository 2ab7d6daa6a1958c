// The report behind an error list's category line: exactly the records its check refuses, its
// explanation and advice by mode, its PDF read back and a picture of its page; the error list's
// report service opens it over the mode's staging table.

#include <gtest/gtest.h>

#include <filesystem>

#include "TarloTestPaths.h"
#include "core/modules/TableAccess.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"
#include "tests/validation/ValidationFixture.h"
#include "validation/ErrorReports.h"
#include "validation/ValidationContext.h"
#include "validation/TfmErrorReport.h"

namespace tarlo::validation::test {
namespace {

// Builds a staged CSV record under that table's own field names, GENDER rather than SEX for
// instance. The parameters are the four fields the rules below look at; the rest stay fixed so
// that they cannot decide whether a record is listed.
Record csvPupil(std::string upn, std::string formerUpn, std::string gender, std::string surname) {
    return {{"UPN", t(std::move(upn))},     {"FORMERUPN", t(std::move(formerUpn))}, {"SURNAME", t(std::move(surname))},
            {"FORENAME", t("Ann")},         {"GENDER", t(std::move(gender))},      {"DOB", t("2003-02-01")},
            {"NCYEAR", t("5")},             {"CLASS", t("5B")},                    {"ADNO", t("000123")}};
}

// Makes the request an error list would send for a CSV import. The detail stays "invalid former
// UPNs" whatever key is given, so a title built from it fits the key "fupn" alone.
ErrorReportRequest request(std::string key, std::string mode = "PreInterimData") {
    ErrorReportRequest r;
    r.category.categoryKey = std::move(key);
    r.category.mode = std::move(mode);
    r.category.sourceKind = "CSVData";
    r.category.direction = "import";
    r.category.title = "CSV pupil data error";
    r.category.detail = "invalid former UPNs";
    r.reportFilterText = "for validation of all pupils";
    r.schoolNumber = "9991234";
    r.supportHelpLine = "Call the Tarlo helpdesk on 01632 960 000";
    r.fullSystemTitle = "Tarlo 2011";
    return r;
}

// Builds the report's table and returns the displayed text of one column, row by row in report
// order. Columns count from 0.
std::vector<std::string> listed(ValidationDataSet &ds, const ErrorReportRequest &r, std::size_t column) {
    std::vector<std::string> out;
    const auto table = errorReportTable(ds, r);
    for (const auto &row : table->rows()) out.push_back(row.cell(column).display());
    return out;
}

// The four records break the rules at different places. Bell has a former UPN of 12 characters and
// a small "m", Cole a UPN of 12 characters, and the last record the sex "x" and no surname. Ash
// breaks none, so a rule that refuses too much shows up at once.
TEST(TfmErrorReport, ListsExactlyTheRecordsItsRuleRefuses) {
    RecordListDataSet ds("taInterimCSV", {csvPupil("A000000000001", "", "M", "Ash"),
                                          csvPupil("A000000000002", "B00000000002", "m", "Bell"),
                                          csvPupil("A00000000003", "B000000000003", "F", "Cole"),
                                          csvPupil("A000000000004", "B000000000004", "x", "")});
    // Columns: DfE number, NC year, class, admission number, name(s), then the category's.
    struct Case {
        // With the names joined in column 4, the category's own field stands in column 5. The
        // surname report splits the names over two columns, so there column 4 holds the surname
        // itself, blank for the record refused.
        std::string key;
        std::size_t column;
        std::vector<std::string> values;
    } cases[] = {
        {"fupn", 5, {"B00000000002"}},        // a blank former UPN is not listed, 12 characters are
        {"upn", 5, {"A00000000003"}},
        {"sex", 5, {"m", "x"}},                // lower case is listed
        {"surname", 4, {""}},                  // two name columns
    };
    for (const Case &c : cases) EXPECT_EQ(listed(ds, request(c.key), c.column), c.values) << c.key;
    // The row is copied, because the table it comes from is a temporary of this statement.
    const auto row = errorReportTable(ds, request("fupn"))->rows().at(0);
    // The DfE number comes from the request's schoolNumber; the records carry no such field.
    EXPECT_EQ(row.cell(0).display(), "9991234");
    EXPECT_EQ(row.cell(1).display(), "5");
    EXPECT_EQ(row.cell(4).display(), "Bell, Ann");
}

// An explanation is built from what is wrong, what to do about it and whom to call, parted by
// "\r\r". The first two cases compare the whole text, so a change of wording or spacing fails
// here.
TEST(TfmErrorReport, ExplanationAndAdviceByModeAndCategory) {
    ErrorReportRequest sen = request("senstatus");
    EXPECT_EQ(errorReportExplanation(sen),
              "The following pupil records in your CSV file have an SEN status code that does not match any of the SEN "
              "status codes required for School Census, namely N, A, P, K, S or E.\r\rPlease verify the integrity of "
              "the data in your CSV file before running the copy or refresh routine again.\r\rCall the Tarlo "
              "helpdesk on 01632 960 000");
    // Without a single help line the technical and operational lines close the text instead,
    // parted by one "\r". The advice changes too, as a report on held data has no file to correct.
    ErrorReportRequest report = request("upn", "Report");
    report.category.direction.clear();
    report.supportHelpLine.clear();
    report.supportHelpTech = "Technical: 01632 960 001";
    report.supportHelpOper = "Operational: 01632 960 002";
    EXPECT_EQ(errorReportExplanation(report),
              "The following pupil records in TARLO have missing or invalid unique pupil numbers.  A valid unique "
              "pupil number requires 13 characters.\r\rErrors of this type should not occur in normal operation of "
              "TARLO.\r\rTechnical: 01632 960 001\rOperational: 01632 960 002");
    // For an export just the advice is looked for, not the whole text.
    ErrorReportRequest exportUpn = request("upn", "ExportLea");
    exportUpn.category.direction = "export";
    EXPECT_NE(errorReportExplanation(exportUpn).find("You will not be able to export your data until all pupils "
                                                     "selected for TARLO assessment have valid unique pupil numbers."),
              std::string::npos);
    // InterimData is staged in taInterim, unlike PreInterimData, whose CSV records lie in
    // taInterimCSV.
    EXPECT_EQ(errorReportComponent("InterimData", "CSVData"), "taInterim");
}

TEST(TfmErrorReport, PdfAndPictureOfThePage) {
    // Qt needs its application object before text can be laid out or painted, so this comes first.
    tarlo::test::offscreenApp();
    RecordListDataSet ds("taInterimCSV", {csvPupil("A000000000001", "", "M", "Ash"),
                                          csvPupil("A000000000002", "B00000000002", "M", "Bell")});
    // Ash has no former UPN and must stay out of the report; Bell's has 12 characters and must be
    // in it.
    TfmErrorReport report(request("fupn"), ds);
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/validation/error-report";
    // Output of an earlier run is cleared first, or an old picture could satisfy the check that
    // the file exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // Each export gets its own pages, started anew, and the block ends their life before the
        // file is read.
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PdfExporter().write(pages, dir + "/fupn.pdf", {report.report().title, {}});
    }
    const std::string text = tarlo::test::pdfText(dir + "/fupn.pdf");
    for (const char *expected : {"CSV pupil data error - invalid former UPNs found in your CSV file",
                                 "Errors found for validation of all pupils", "B00000000002", "Bell, Ann",
                                 "missing or invalid former unique pupil numbers", "Page 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Ash, Ann"), std::string::npos);
    {
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PictureExporter(reports::PictureExporter::Format::Png, 96)
            .write(pages, dir + "/fupn.png", {report.report().title, {}});
    }
    // The exporter puts the page number before the extension, so page 1 of fupn.png is fupn1.png.
    EXPECT_TRUE(std::filesystem::exists(dir + "/fupn1.png"));
}

// The request carries no data set here, so the service has to find the staging table from mode and
// source kind, open it and close it again.
TEST(ErrorReportService, CategoryLinesOpenTheirReportOverTheModesStagingTable) {
    tarlo::test::offscreenApp();
    ValidationTree tree;
    std::vector<std::string> titles;
    // This callback takes the place of printing and keeps the titles. It holds titles by
    // reference, so titles is declared before the service.
    ErrorReportService service(errorReportParts(tree.ctx), tree.ui, [&](reports::Report &r, std::string_view action) {
        EXPECT_EQ(action, "Print");
        titles.push_back(r.title);
    });
    core::TableComponent &staging = tree.ctx.dmImport.taInterimCSV;
    {
        // The block closes the table again, so the service starts from a closed one and the last
        // check can tell whether it cleaned up.
        core::OpenedTable opened(staging);
        staging.append();
        // Twelve characters, one short of a valid UPN.
        staging.setField("UPN", t("A00000000001"));
        staging.post();
    }
    CategoryErrorReport r;
    r.categoryKey = "upn";
    r.detail = "invalid UPNs";
    r.mode = "PreInterimData";
    r.sourceKind = "CSVData";
    r.direction = "import";
    r.title = "CSV pupil data error";
    service.categoryErrorReport(r, "Print", "ERROR - Records with invalid unique pupil number found");
    EXPECT_EQ(titles, std::vector<std::string>{"CSV pupil data error - invalid UPNs"});
    EXPECT_TRUE(tree.ui.messages().empty());
    EXPECT_FALSE(staging.isOpen());
}

// A SIMS or CTF file's pupils lie in no table when they are validated: their reports list the
// records the validation walked.
TEST(ErrorReportService, CategoryLinesOfSimsAndCtfFilesListThePupilsValidated) {
    tarlo::test::offscreenApp();
    ValidationTree tree;
    // The two sources name the same facts differently, CHOSENNAME in one and Forename in the
    // other, so the surname rule must find its field under either spelling.
    struct Case {
        const char *sourceKind, *dataSet, *surnameField, *forenameField;
    };
    const Case cases[] = {{"SimsData", "taSimsData", "SURNAME", "CHOSENNAME"},
                          {"XmlData", "taXmlPupilData", "Surname", "Forename"}};
    for (const Case &c : cases) {
        RecordListDataSet ds(c.dataSet, {{{"UPN", t("A000000000001")}, {c.surnameField, t("")}, {c.forenameField, t("Ann")}},
                                         {{"UPN", t("A000000000002")}, {c.surnameField, t("Ash")}, {c.forenameField, t("Bo")}}});
        std::vector<std::string> titles;
        ErrorReportService service(errorReportParts(tree.ctx), tree.ui,
                                   [&](reports::Report &r, std::string_view) { titles.push_back(r.title); });
        CategoryErrorReport r;
        r.categoryKey = "surname";
        r.detail = "no surname";
        r.mode = "PreInterimData";
        r.sourceKind = c.sourceKind;
        r.direction = "import";
        r.title = "Pupil data error";
        // The request points at the records and does not own them; ds has to live until the report
        // is made.
        r.dataSet = &ds;
        service.categoryErrorReport(r, "Print", "ERROR - Records with no surname found");
        EXPECT_EQ(titles, std::vector<std::string>{"Pupil data error - no surname"}) << c.sourceKind;
        // The streamed text is evaluated on failure alone, when there is a message for back() to
        // return.
        EXPECT_TRUE(tree.ui.messages().empty()) << c.sourceKind << ": " << tree.ui.messages().back().text;
        // The callback above sees a title and no rows, so the table is built here from the same
        // category and records. Of the two, the one without a surname must be listed.
        ErrorReportRequest request;
        request.category = r;
        const auto table = errorReportTable(ds, request);
        ASSERT_EQ(table->rows().size(), 1u) << c.sourceKind;
    }
}

}  // namespace
}  // namespace tarlo::validation::test
