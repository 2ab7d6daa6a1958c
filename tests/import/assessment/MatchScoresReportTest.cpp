// The assessment imports' matching report: three sections on pages of their own numbered from 1,
// the differing records grouped by how many details differ (only the first group breaks the
// page), differing pairs in red, one comparison row per pupil with the year "All" for the CTF,
// B Squared and BAREonline files and one per year for the others; its PDF read back by pdftotext
// and pdfinfo, and pictures of its pages.

#include <gtest/gtest.h>

#include <filesystem>

#include "TarloTestPaths.h"
#include "import/assessment/TfmMatchPupilToScoresReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::imports::assessment::test {
namespace {

// Builds the request the tests share, with PIVATS 4 as the default source and a single help line.
// A test that wants separate technical and operational lines must clear supportHelpLine first, as
// the section text test does.
MatchScoresReportRequest request(std::string source = "PIVATS 4 export file") {
    MatchScoresReportRequest r;
    r.source = std::move(source);
    r.supportHelpLine = "Call the Tarlo helpdesk on 01632 960 000";
    r.fullSystemTitle = "Tarlo 2011";
    r.footer.userForename = "Mary";
    r.footer.userSurname = "Manager";
    return r;
}

// A staged record of status `status`; its TARLO side equal to it unless the caller changes it.
MatchedScoreRecord record(int status, std::string upn, std::string forename = "Ann", std::string year = "2011") {
    MatchedScoreRecord r;
    r.status = status;
    r.upn = std::move(upn);
    r.year = std::move(year);
    r.surname = "SMITH";
    r.forename = std::move(forename);
    r.sex = "F";
    r.dob = dbf::Value::text("15/01/2001");
    // Status 99 is the record without a match, so its TARLO side stays unset. The status is stored
    // as given and not worked out from the fields, so a caller who wants the two to agree must
    // change as many details as the status says.
    if (status != 99) {
        r.tarloUpn = r.upn;
        r.tarloSurname = "Smith";
        // The TARLO forename is fixed at Ann, so passing any other forename creates one
        // difference. Surname, sex and date of birth differ from the file's side in letter case or
        // value type only, which must not count as differences.
        r.tarloForename = "Ann";
        r.tarloSex = "f";
        r.tarloDob = dbf::Value::date(dbf::Date::fromYmd(2001, 1, 15));
    }
    return r;
}

// Lays the report out as for the preview and collects its pages. next() is called only after
// start() has succeeded; a failed start gives an empty list, which the callers' page counts then
// catch. The one Page is filled again on each turn, so the list keeps copies.
std::vector<reports::Page> layAll(reports::Report &r) {
    reports::ReportPages pages(r, reports::RenderTarget::Preview);
    std::vector<reports::Page> out;
    if (!pages.start()) return out;
    reports::Page p;
    while (pages.next(p)) out.push_back(p);
    return out;
}

// Leaves out headings and other kinds of row, so an index into the result counts data rows only.
// The rows are copies and do not depend on the table afterwards.
std::vector<table::TableRow> details(const table::ReportTable &t) {
    std::vector<table::TableRow> out;
    for (const table::TableRow &r : t.rows())
        if (r.kind == table::RowKind::Detail) out.push_back(r);
    return out;
}

// Searching backwards from position 0 can match only at the start, so this keeps the group
// captions that begin with the prefix. They stay in table order, which lets a test check the order
// of groups as well as their wording.
std::vector<std::string> captions(const table::ReportTable &t, const std::string &prefix) {
    std::vector<std::string> out;
    for (const table::TableRow &r : t.rows())
        if (r.kind == table::RowKind::GroupHeader && r.caption.rfind(prefix, 0) == 0) out.push_back(r.caption);
    return out;
}

// Four sources share the staging table taInterimCTF and still differ in system name and in
// allYears, so neither can be derived from the table. Only the two PIVATS sources read the sex
// from a field called GENDER.
TEST(MatchScoresSource, StagingSexFieldAndSystemBySource) {
    const struct {
        const char *source, *staging, *sex, *system;
        bool allYears;
    } cases[] = {
        {"CTF export file", "taInterimCTF", "SEX", "your school MIS", true},
        {"Excel file", "taInterimCTF", "SEX", "your Excel file", false},
        {"CSV file", "taInterimCTF", "SEX", "your CSV file", false},
        {"AM7 export file", "taInterimCTF", "SEX", "SIMS Assessment Manager", false},
        {"B Squared export file", "taInterimBSquared", "SEX", "B Squared", true},
        {"BareOnline CTF export file", "taInterimBareOnline", "SEX", "BAREonline", true},
        {"PIVATS 4 export file", "taInterimPivats", "GENDER", "PIVATS 4", false},
        {"PIVATS 5 export file", "taInterimPivats", "GENDER", "PIVATS 5", false},
    };
    for (const auto &c : cases) {
        const MatchScoresSource s = matchScoresSource(c.source);
        EXPECT_EQ(s.staging, c.staging) << c.source;
        EXPECT_EQ(s.sexField, c.sex) << c.source;
        EXPECT_EQ(s.system, c.system) << c.source;
        EXPECT_EQ(s.allYears, c.allYears) << c.source;
    }
    EXPECT_EQ(matchScoresReportTitle("B Squared export file"), "B Squared export file UPN matching report");
    // The count chooses the singular or the plural; the group captions checked further down use
    // the same wording after "Status = ".
    EXPECT_EQ(inconsistentFieldsLabel(1), "1 inconsistent field value");
    EXPECT_EQ(inconsistentFieldsLabel(3), "3 inconsistent field values");
}

TEST(MatchScoresSectionText, NamesTheSystemAndEndsWithTheSupportContact) {
    const auto unmatched = matchScoresSectionText(99, request());
    // An assertion and not an expectation, because the next lines index into the list and must not
    // run on a shorter one.
    ASSERT_GE(unmatched.size(), 8u);
    // The three escaped bytes are the UTF-8 form of a bullet. The sentence is looked up by its
    // position, so a line added above it in the section text moves it and this index has to
    // follow.
    EXPECT_EQ(unmatched[5], "  \xE2\x80\xA2 the record exported from PIVATS 4 relates to a pupil who was a leaver from "
                            "your school before TARLO was first used in your school");
    EXPECT_NE(unmatched[0].find("where the UPN recorded in PIVATS 4 exactly matches"), std::string::npos);
    EXPECT_EQ(unmatched.back(), "Call the Tarlo helpdesk on 01632 960 000");
    MatchScoresReportRequest split = request("Excel file");
    // With the single help line empty, the technical and operational lines take its place, joined
    // by a carriage return within one last entry and not as two entries.
    split.supportHelpLine.clear();
    split.supportHelpTech = "Technical: 01632 960 001";
    split.supportHelpOper = "Operational: 01632 960 002";
    EXPECT_EQ(matchScoresSectionText(0, split).back(), "Technical: 01632 960 001\rOperational: 01632 960 002");
    EXPECT_NE(matchScoresSectionText(99, split)[5].find("exported from your Excel file relates"), std::string::npos);
    // The title names the source as it was passed in, "CSV file", whereas the bullets name the
    // system, which for the Excel source reads "your Excel file".
    EXPECT_EQ(matchScoresSectionTitle(2, "CSV file"),
              "Section 2 - Pupils in CSV file whose UPN matches a UPN in TARLO but where there is not a complete "
              "match on Surname, Forename, Gender and Date of Birth");
}

TEST(TfmMatchPupilToScoresReport, ThreeSectionsEachOnItsOwnPagesFromPageOne) {
    // Comes first in each test that lays out pages; the tests that only build the table or the
    // texts do without it.
    tarlo::test::offscreenApp();
    // In the matching's order: status descending.
    const std::vector<MatchedScoreRecord> records = {record(99, "X99999999999A"), record(1, "A12345678901B", "Anne"),
                                                     record(0, "A12345678901C")};
    TfmMatchPupilToScoresReport report(request(), records);
    const auto pages = layAll(report.report());
    // One page per section, so pages[i] is section i + 1 in the loop below. Numbering that ran on
    // through the report would print Page 2 and Page 3 and fail the search for Page 1.
    ASSERT_EQ(pages.size(), 3u);
    const char *titles[] = {"Section 1 - Pupils in PIVATS 4 export file with no match in TARLO",
                            "Section 2 - Pupils in PIVATS 4 export file whose UPN matches a UPN in TARLO but where",
                            "Section 3 - Pupils in PIVATS 4 export file whose UPN matches a UPN in TARLO and where"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string text = pages[i].plainText();
        EXPECT_NE(text.find(titles[i]), std::string::npos) << text;
        EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
        EXPECT_NE(text.find("Call the Tarlo helpdesk"), std::string::npos);
    }
    EXPECT_NE(pages[1].plainText().find("Status = 1 inconsistent field value"), std::string::npos);
    // Only the forename differs (surname and sex in another case, the date of birth as a date):
    // that pair alone is red.
    std::vector<std::string> red;
    for (const auto &run : pages[1].texts)
        if (run.color == QColor(255, 0, 0)) red.push_back(run.text);
    // The order matters too: the file's forename is drawn before TARLO's.
    EXPECT_EQ(red, (std::vector<std::string>{"Anne", "Ann"}));
    // The unmatched record has no TARLO values at all, and that absence must not be coloured as a
    // difference.
    for (const auto &run : pages[0].texts) EXPECT_NE(run.color, QColor(255, 0, 0)) << run.text;
    // The sections without a comparison show the file's side only.
    const auto rows = details(report.table());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].cell(6).isEmpty());
    EXPECT_EQ(rows[1].cell(1).display(), "2011");
    // TARLO's side starts at cell 6 with the UPN, and its date of birth is in cell 9. That date is
    // held as a date value but must display in the same form as the text staged from the file.
    EXPECT_EQ(rows[1].cell(6).display(), "A12345678901B");
    EXPECT_EQ(rows[1].cell(9).display(), "15/01/2001");
    // This record has status 0 and does carry TARLO values, so the cell is empty because of its
    // section and not for want of data.
    EXPECT_TRUE(rows[2].cell(6).isEmpty());
}

TEST(TfmMatchPupilToScoresReport, OnlyTheFirstGroupOfTheDifferingSectionBreaksThePage) {
    tarlo::test::offscreenApp();
    MatchedScoreRecord three = record(3, "A12345678901D", "Bea");
    // Surname, sex and the forename Bea now differ from TARLO's Smith, f and Ann, which makes the
    // three differences that status 3 claims.
    three.surname = "JONES";
    three.sex = "M";
    TfmMatchPupilToScoresReport report(request(), {three, record(1, "A12345678901E", "Cat")});
    EXPECT_EQ(captions(report.table(), "Status = "),
              (std::vector<std::string>{"Status = 3 inconsistent field values", "Status = 1 inconsistent field value"}));
    const auto pages = layAll(report.report());
    // Two groups on one page show that the second does not break it, and the sections without
    // records add no page of their own.
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = pages[0].plainText();
    EXPECT_LT(text.find("3 inconsistent field values"), text.find("1 inconsistent field value"));
}

TEST(TfmMatchPupilToScoresReport, ComparisonRowsPerPupilOrPerYearBySource) {
    const struct {
        const char *source;
        std::size_t rows;
        const char *year;
    } cases[] = {
        {"CTF export file", 1, "All"},       {"B Squared export file", 1, "All"},
        {"BareOnline CTF export file", 1, "All"}, {"Excel file", 2, "2010"},
        {"PIVATS 4 export file", 2, "2010"}, {"AM7 export file", 2, "2010"},
    };
    for (const auto &c : cases) {
        // Two staged rows of one pupil and status, of two years; and a repeated unmatched UPN.
        const std::vector<MatchedScoreRecord> records = {record(99, "X99999999999A", "Ann", "2010"),
                                                         record(99, "X99999999999A", "Ann", "2011"),
                                                         record(2, "A12345678901B", "Anne", "2010"),
                                                         record(2, "A12345678901B", "Anne", "2011")};
        const auto table = matchScoresTable(records, request(c.source));
        const auto rows = details(*table);
        // The 1 is the unmatched UPN, listed once although it is staged for two years. CTF
        // therefore gives 1 + 1 = 2 rows and Excel 1 + 2 = 3. The assertion also protects rows[1]
        // below.
        ASSERT_EQ(rows.size(), 1 + c.rows) << c.source;
        EXPECT_EQ(rows[1].cell(1).display(), c.year) << c.source;
        // One caption covers both years of the pupil. Its number comes from the stored status:
        // only the forename differs in these records, yet it reads 2.
        EXPECT_EQ(captions(*table, "Status = "), std::vector<std::string>{"Status = 2 inconsistent field values"});
    }
}

TEST(TfmMatchPupilToScoresReport, PdfAndPicturesOfItsPages) {
    tarlo::test::offscreenApp();
    MatchedScoreRecord ctf = record(1, "A12345678901B", "Anne");
    TfmMatchPupilToScoresReport report(request("CTF export file"),
                                       {record(99, "X99999999999A"), ctf, record(0, "A12345678901C")});
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/import/match-scores-report";
    // Clears the output of an earlier run, so that the check for the picture at the end cannot
    // pass on an old file.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // Each exporter gets its own ReportPages, started afresh, and this one goes out of scope
        // before the PDF is read back.
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PdfExporter().write(pages, dir + "/match.pdf", {report.report().title, {}});
    }
    const std::string text = tarlo::test::pdfText(dir + "/match.pdf");
    for (const char *expected :
         {"CTF export file UPN matching report", "Section 1 - Pupils in CTF export file with no match in TARLO",
          "Section 2 - Pupils", "Section 3 - Pupils", "1 inconsistent field value", "All", "X99999999999A",
          "the record exported from your school MIS relates to a pupil", "Page 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The title handed to the exporter must also reach the document's properties, which pdfinfo
    // prints, and not just the text drawn on the pages.
    const std::string info = tarlo::test::runCommand("pdfinfo " + tarlo::test::shellQuoted(dir + "/match.pdf"));
    EXPECT_NE(info.find("CTF export file UPN matching report"), std::string::npos) << info;
    EXPECT_EQ(tarlo::test::pdfPages(dir + "/match.pdf"), 3) << info;
    {
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PictureExporter(reports::PictureExporter::Format::Png, 96)
            .write(pages, dir + "/match.png", {report.report().title, {}});
    }
    // The exporter is given match.png, and the second page is expected under that name with its
    // page number put before the extension.
    EXPECT_TRUE(std::filesystem::exists(dir + "/match2.png"));
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
