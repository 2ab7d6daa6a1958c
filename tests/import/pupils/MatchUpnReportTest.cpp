// The UPN matching report: a section a status on pages of its own, each numbered from 1, the
// differences in red and the matched UPN in bold; its PDF read back by pdftotext and pdfinfo, and
// a picture of its pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "TarloTestPaths.h"
#include "core/table/ReportTable.h"
#include "import/pupils/TfmMatchUpnReport.h"
#include "import/pupils/TfmMatchUpnReportLaModule.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::imports::pupils::test {
namespace {

// A refresh with the three years filled in. The texts put yearBeforePrevious and previousYear
// together as "2009/2010", so changing either year here breaks the expected section titles and
// paragraphs below. Only the single help line is set; the split help texts are tried by the test
// that clears it.
MatchUpnReportRequest request(std::string mode = "Refresh") {
    MatchUpnReportRequest r;
    r.mode = std::move(mode);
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

// The status doubles as the last digit of the UPN, so status 4 gives A123456789014, which the page
// test looks for by value. Apart from the surnames, both sides start equal; a test that wants
// another difference sets it afterwards.
MatchedPupil pupil(int status, std::string surname, std::string tarloSurname) {
    MatchedPupil p;
    p.status = status;
    p.upn = "A12345678901" + std::to_string(status);
    p.surname = std::move(surname);
    p.forename = "Ann";
    p.sex = "F";
    p.dob = dbf::Date::fromYmd(2001, 1, 15);
    // Status 0 is the pupil with no match: the TARLO side stays at its defaults and the
    // tarloSurname argument is ignored.
    if (status != 0) {
        p.tarloUpn = p.upn;
        p.tarloSurname = std::move(tarloSurname);
        p.tarloForename = "Ann";
        p.tarloSex = "F";
        p.tarloDob = p.dob;
    }
    return p;
}

// Lays the report out by pulling pages until next() gives no more. A report that cannot start
// yields an empty vector, which the caller's page count then catches.
std::vector<reports::Page> layAll(reports::Report &r) {
    reports::ReportPages pages(r, reports::RenderTarget::Preview);
    std::vector<reports::Page> out;
    if (!pages.start()) return out;
    reports::Page p;
    while (pages.next(p)) out.push_back(p);
    return out;
}

TEST(TfmMatchUpnReport, ASectionAStatusEachFromPageOne) {
    // Qt needs its application object before fonts can be measured, so this comes before any page
    // is laid. The tests that stop at the table or the texts do without it.
    tarlo::test::offscreenApp();
    // One pupil for each of three statuses, in status order. A section's number is its status plus
    // 2, so 0, 4 and 5 become Sections 2, 6 and 7, and the sections without pupils take no page.
    const std::vector<MatchedPupil> pupils = {pupil(0, "NEWMAN", ""), pupil(4, "Smith", "SMITH"),
                                              pupil(5, "JONES", "JONES")};
    TfmMatchUpnReport report(request(), pupils);
    const auto pages = layAll(report.report());
    // Must stop the test on failure, because the pages are indexed from here on.
    ASSERT_EQ(pages.size(), 3u);
    const char *titles[] = {"Section 2 - Pupils in your CSV file with no match in TARLO",
                            "Section 6 - Pupils in your CSV file whose UPN matches a UPN in TARLO but where there is not",
                            "Section 7 - Pupils in your CSV file whose UPN matches a UPN in TARLO and where there is a"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string text = pages[i].plainText();
        EXPECT_NE(text.find(titles[i]), std::string::npos) << text;
        EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
        EXPECT_NE(text.find("Call the Tarlo helpdesk"), std::string::npos);
    }
    // Smith against SMITH: both red although the matching counted them equal; the UPN in bold.
    int red = 0;
    // In the school's layout a status 4 pupil has the file's UPN in plain type, so the bold run
    // found here is the one on the TARLO side.
    bool boldUpn = false;
    for (const auto &run : pages[1].texts) {
        // Exactly two are wanted, one spelling from each side: the red follows the text as
        // written, so a difference of case alone counts.
        if ((run.text == "Smith" || run.text == "SMITH") && run.color == QColor(255, 0, 0)) ++red;
        if (run.text == "A123456789014" && run.font.bold) boldUpn = true;
    }
    EXPECT_EQ(red, 2);
    EXPECT_TRUE(boldUpn);
    // Holds for the whole page, its headings and introduction included: a complete match leaves
    // nothing red.
    for (const auto &run : pages[2].texts) EXPECT_NE(run.color, QColor(255, 0, 0)) << run.text;
    // The three escaped bytes are the bullet character in UTF-8.
    EXPECT_NE(pages[0].plainText().find("\xE2\x80\xA2 the pupil is a new admission"), std::string::npos);
}

// The styles of a pupil's row by section, in the school's and the LA's layouts: which of the
// file's values are bold (the TARLO UPN always is, once matched) and which details are red on
// both sides.
TEST(TfmMatchUpnReport, BoldAndRedBySectionInBothLayouts) {
    struct Case {
        const char *name;
        bool la;
        int status;
        bool fileUpnBold, fileFormerBold;
        std::vector<std::string> red;  // headings of the left side's red cells
    };
    // The red headings stand in column order, as they are compared as a list. The layouts part in
    // two ways: only the LA rows expect School in red, and under status 4 or 5 the file's UPN is
    // bold for the LA but plain for the school.
    const Case cases[] = {
        {"school, not on roll, matched by UPN", false, 1, true, false, {"Surname"}},
        {"school, former UPN, details differ", false, 2, false, false, {"Surname"}},
        {"school, former UPN, all equal", false, 3, false, false, {}},
        {"school, UPN, details differ", false, 4, false, false, {"Former UPN", "Surname"}},
        {"school, complete match", false, 5, false, false, {}},
        {"LA, not on roll, matched by UPN", true, 1, true, false, {"School", "Surname"}},
        {"LA, former UPN, details differ", true, 2, false, true, {"School", "Surname"}},
        {"LA, former UPN, all equal", true, 3, false, true, {}},
        {"LA, UPN, details differ", true, 4, true, false, {"Former UPN", "School", "Surname"}},
        {"LA, complete match", true, 5, true, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Statuses 3 and 5 are the ones where all details agree; the others get surnames that
        // differ in case only, enough to turn Surname red.
        MatchedPupil p = pupil(c.status, "Smith", c.status == 3 || c.status == 5 ? "Smith" : "SMITH");
        p.formerUpn = "B123456789010";
        // Status 4 is matched on the UPN itself, so its former UPN may differ: blank in TARLO
        // against B123456789010 in the file makes Former UPN red. Elsewhere the two are equal.
        p.tarloFormerUpn = c.status == 4 ? "" : p.formerUpn;
        p.schoolNumber = "9992001";
        p.tarloSchool = c.status == 3 || c.status == 5 ? "9992001" : "9992002";
        // A match by former UPN: TARLO still holds the pupil under B123456789010 while the file
        // has a new UPN, such as A123456789012 for status 2. The two UPN cells then differ, yet
        // UPN is not among the expected reds.
        if (c.status == 2 || c.status == 3) p.tarloUpn = p.formerUpn;
        const MatchUpnLayout layout = c.la ? laMatchUpnLayout() : schoolMatchUpnLayout("your CSV file");
        const auto table = matchUpnTable({p}, request(), layout);
        const table::TableRow *row = nullptr;
        for (const table::TableRow &r : table->rows())
            if (r.kind == table::RowKind::Detail) row = &r;
        ASSERT_NE(row, nullptr);
        const std::size_t side = layout.side.size();
        // The columns are one side's fields followed by the same fields for TARLO, so cell i and
        // cell side + i hold the same detail. The indexing below rests on this.
        ASSERT_EQ(table->columns.size(), 2 * side);
        std::vector<std::string> red;
        for (std::size_t i = 0; i < side; ++i) {
            const std::string &heading = table->columns[i].heading;
            const bool leftRed = row->cell(i).style.colour == kMatchReportRed;
            // Red comes in pairs: a detail marked on one side must be marked on the other.
            EXPECT_EQ(row->cell(side + i).style.colour == kMatchReportRed, leftRed) << heading;
            if (leftRed) red.push_back(heading);
            if (heading == "UPN") {
                EXPECT_EQ(row->cell(i).style.bold, c.fileUpnBold);
                EXPECT_TRUE(row->cell(side + i).style.bold) << "the TARLO UPN";
            } else if (heading == "Former UPN") {
                EXPECT_EQ(row->cell(i).style.bold, c.fileFormerBold);
            } else {
                EXPECT_FALSE(row->cell(i).style.bold) << heading;
            }
        }
        EXPECT_EQ(red, c.red);
    }
}

// A section that says its differences are in red names exactly the details its table paints red,
// in both reports: a pupil whose every detail differs from the one held.
TEST(TfmMatchUpnReport, ASectionNamesTheDetailsItShowsInRed) {
    // From a column heading to the words the introduction uses for it, "DoB" to "Date of Birth"
    // for instance. A red column with no entry here, such as UPN, makes at() throw and fails the
    // test.
    const std::map<std::string, std::string> words = {{"Former UPN", "Former UPN"}, {"School", "School Number"},
                                                      {"Surname", "Surname"},       {"Forename", "Forename"},
                                                      {"DoB", "Date of Birth"},     {"Gender", "Gender"}};
    for (const bool la : {false, true})
        for (const int status : {1, 2, 4}) {
            SCOPED_TRACE(std::string(la ? "LA" : "school") + " status " + std::to_string(status));
            MatchedPupil p = pupil(status, "Smith", "Jones");
            p.tarloForename = "Bea";
            p.tarloSex = "M";
            p.tarloDob = dbf::Date::fromYmd(2002, 2, 2);
            p.formerUpn = "B123456789010";
            p.tarloFormerUpn = "C123456789010";
            p.schoolNumber = "9992001";
            p.tarloSchool = "9992002";
            const MatchUpnLayout layout = la ? laMatchUpnLayout() : schoolMatchUpnLayout("your CSV file");
            const auto table = matchUpnTable({p}, request(), layout);
            // A set, since the sentence need not name the details in column order. Reading the
            // left half is enough, as the test above holds the two halves to the same colours.
            std::set<std::string> red;
            for (const table::TableRow &r : table->rows())
                if (r.kind == table::RowKind::Detail)
                    for (std::size_t i = 0; i < layout.side.size(); ++i)
                        if (r.cell(i).style.colour == kMatchReportRed) red.insert(words.at(table->columns[i].heading));
            const std::string intro = matchSectionText(status, layout.words, request()).at(0);
            const std::string from = "Where there are differences in ", to = " between the two systems, these";
            const std::size_t begin = intro.find(from), end = intro.find(to);
            ASSERT_NE(begin, std::string::npos) << intro;
            ASSERT_NE(end, std::string::npos) << intro;
            std::string clause = intro.substr(begin + from.size(), end - begin - from.size());
            // Turns the closing " or " into a comma so that one separator splits the list:
            // "Surname, DoB or Gender" would become "Surname, DoB, Gender". A clause without " or
            // " makes replace() throw, so each introduction must name at least two details.
            clause.replace(clause.rfind(" or "), 4, ", ");
            std::set<std::string> named;
            // The last name has no comma after it, so min() ends it at the clause's end, and
            // stepping 2 past that ends the loop. "A, B" has size 4: A is taken at 0, B at 3, and
            // at becomes 6.
            for (std::size_t at = 0; at <= clause.size();) {
                const std::size_t comma = std::min(clause.find(", ", at), clause.size());
                named.insert(clause.substr(at, comma - at));
                at = comma + 2;
            }
            // Equality works both ways: a red detail left unnamed fails, and so does a named one
            // left black.
            EXPECT_EQ(named, red) << intro;
        }
    // The sentence about details changed since the last refresh, spaced as the other sections'.
    EXPECT_EQ(matchSectionText(2, schoolSectionWords(), request()).at(4),
              kMatchReportBullet + "One or more of the pupil's Surname, Forename, Gender or Date of Birth has been "
                                   "modified in your CSV file since pupil data in TARLO was last refreshed from your "
                                   "CSV file");
}

// Status -1 is the reverse case, pupils in TARLO with no match in the file, and its wording
// depends on the mode. A roll forward speaks of the year before, an extract has no title for it.
TEST(TfmMatchUpnReport, SectionOneTextsByMode) {
    EXPECT_EQ(matchSectionTitle(-1, schoolSectionWords(), request("RollForward")),
              "Section 1 - Pupils in TARLO for 2009/2010 with no match in your CSV file");
    EXPECT_EQ(matchSectionTitle(-1, schoolSectionWords(), request("Extract")), "");
    const auto refresh = matchSectionText(-1, schoolSectionWords(), request());
    // Counted from the end, so paragraphs added in front do not disturb it. A list shorter than
    // three would wrap the index round and at() would throw.
    EXPECT_EQ(refresh.at(refresh.size() - 3).substr(0, 60),
              "Pupil data in TARLO cannot be refreshed whilst there are pup");
    const auto roll = matchSectionText(1, schoolSectionWords(), request("RollForward"));
    EXPECT_NE(roll[0].find("on roll in TARLO during the academic year 2009/2010, but does match"), std::string::npos);
    EXPECT_EQ(roll.at(roll.size() - 3), "Please review this section carefully to ensure that all data is correct.");
    MatchUpnReportRequest split = request();
    // With the single help line empty, the technical and operational texts take its place as one
    // last paragraph, parted by a carriage return.
    split.supportHelpLine.clear();
    split.supportHelpTech = "Technical: 01632 960 001";
    split.supportHelpOper = "Operational: 01632 960 002";
    EXPECT_EQ(matchSectionText(5, schoolSectionWords(), split).back(),
              "Technical: 01632 960 001\rOperational: 01632 960 002");
}

TEST(TfmMatchUpnReport, PdfAndPicturesOfItsPages) {
    tarlo::test::offscreenApp();
    TfmMatchUpnReport report(request(), {pupil(0, "NEWMAN", ""), pupil(4, "Smith", "SMITH"), pupil(5, "JONES", "JONES")});
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/import/match-upn-report";
    // Clears what an earlier run left, so that the files checked below can only come from this
    // one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // Each export gets its own ReportPages, started afresh, because pages are handed out one
        // after another from the start.
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PdfExporter().write(pages, dir + "/match.pdf", {report.report().title, {}});
    }
    const std::string text = tarlo::test::pdfText(dir + "/match.pdf");
    for (const char *expected : {"CSV pupil data import UPN matching report", "Section 2 - Pupils in your CSV file",
                                 "Section 6 - Pupils", "Section 7 - Pupils", "NEWMAN", "SMITH", "Page 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    const std::string info = tarlo::test::runCommand("pdfinfo " + tarlo::test::shellQuoted(dir + "/match.pdf"));
    // The document's title, given to the exporter, is worded differently from the heading printed
    // on the pages, which has "pupil data" in it.
    EXPECT_NE(info.find("CSV import UPN matching report"), std::string::npos) << info;
    // Counts the sheets of the file, whatever number is printed on them: three, though each says
    // Page 1.
    EXPECT_EQ(tarlo::test::pdfPages(dir + "/match.pdf"), 3) << info;
    {
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PictureExporter(reports::PictureExporter::Format::Png, 96)
            .write(pages, dir + "/match.png", {report.report().title, {}});
    }
    // The exporter writes a file a page and puts the page's number before the extension, so
    // match2.png shows that it went past the first page.
    EXPECT_TRUE(std::filesystem::exists(dir + "/match2.png"));
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
