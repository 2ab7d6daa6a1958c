// The notes and qualifications reports of one pupil over real tables: the lone first page of a
// pupil without rows, a long note stretching its row, the continuation header from page 2, and
// the PDF read back by pdftotext.

#include <gtest/gtest.h>

#include "core/dbf/cursor/Cursor.h"
#include "reports/defs/TfmPupilNotesReport.h"
#include "tests/support/ScriptedUserInterface.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/reports/ReportFixtures.h"

namespace tarlo::reports {
namespace {

// The same pupil, school and user for each report in these tests; the expected titles and the "by
// Ann Teacher" text are built from these values.
PupilListReportInput input() {
    PupilListReportInput in;
    in.fullSystemTitle = "Tarlo 2011";
    in.forename = "Amy";
    in.surname = "Brown";
    in.footer.userForename = "Ann";
    in.footer.userSurname = "Teacher";
    in.footer.schoolNumber = "9991234";
    in.footer.schoolName = "Brookfield Special School";
    in.footer.systemYear = core::Year(2011);
    in.footer.versionText = "0.1.0.0";
    // A fixed clock, so the footer's time does not depend on when the test runs.
    in.clock = [] { return FooterTime{2011, 7, 14, 10, 30, 0}; };
    return in;
}

// Lays the report out from its start for the preview and copies each page as it comes, because the
// one Page object is filled again by the next call. The result stays valid after the page stream
// is gone.
std::vector<Page> pagesOf(Report &r) {
    std::vector<Page> out;
    ReportPages pages(r, RenderTarget::Preview);
    Page p;
    while (pages.next(p)) out.push_back(p);
    return out;
}

// A notes table on disk for one pupil, opened and filtered. The folder is declared before the
// cursor, so the cursor is destroyed first, while its file still exists.
struct NotesTable {
    dbf::test::TempDir dir;
    dbf::Cursor notes;
    // The pupil number is cut to an int both in the rows and in the filter, so the two match: 7.0
    // gives "7", where to_string of the double would give "7.000000".
    explicit NotesTable(const std::vector<std::string> &texts, double pupil = 7) {
        std::vector<core::test::CsvRow> rows;
        for (const std::string &t : texts) rows.push_back({{"NOTE", t}, {"PUPIL_ID", std::to_string(int(pupil))}});
        // Added even when texts is empty, so the table is never empty on disk and a pupil without
        // notes is one whose rows are all filtered out.
        rows.push_back({{"NOTE", "Another pupil's note"}, {"PUPIL_ID", "99"}});
        core::test::writeTable(dir.file("NOTES.DBF"), "NOTES.DBF", rows);
        notes.open(dir.file("NOTES.DBF"));
        notes.setOrder("PUP_DATE");
        // As the per-pupil window filters it to the pupil on screen.
        notes.setFilter("PUPIL_ID = " + std::to_string(int(pupil)));
    }
};

TEST(PupilNotesReport, APupilWithoutNotesGetsOnePageWithTitleIntroductionHeadingsAndFooter) {
    NotesTable t({});
    TfmPupilNotesReport form(t.notes, input());
    const auto pages = pagesOf(form.report());
    ASSERT_EQ(pages.size(), 1u);
    const Page &p = pages[0];
    for (const char *text :
         {"Tarlo 2011", "Notes report for Amy Brown", "This report lists the notes recorded in TARLO for Amy Brown",
          "Creation Date", "Updated", "Note", "Page 1"})
        EXPECT_TRUE(p.hasText(text)) << text << "\n" << p.plainText();
    EXPECT_NE(p.plainText().find("by Ann Teacher"), std::string::npos) << p.plainText();
    EXPECT_FALSE(p.hasText("Another pupil's note"));
}

TEST(PupilNotesReport, ALongNoteStretchesAndPageTwoCarriesTheContinuationHeader) {
    // "word0 " to "word29 " make 10 x 6 + 20 x 7 = 200 characters, with blanks to wrap at.
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
    // Sixty rows, the first replaced by the long note, are meant to run past one page; the
    // assertion on the page count guards the use of pages[1] below.
    std::vector<std::string> notes(60, "Short note");
    notes[0] = words;
    NotesTable t(notes);
    TfmPupilNotesReport form(t.notes, input());
    const auto pages = pagesOf(form.report());
    ASSERT_GE(pages.size(), 2u);
    // The long note wraps onto more than one line of its row.
    int lines = 0;
    // Each printed line of a cell is a run of its own, so counting the runs counts the lines.
    // "Short note" does not contain "word" and is left out.
    for (const TextRun &run : pages[0].texts)
        if (run.control == "lblCell3" && run.text.find("word") != std::string::npos) ++lines;
    EXPECT_GT(lines, 1);
    // Page 2: system name and title again, the headings, no introduction.
    const Page &second = pages[1];
    EXPECT_TRUE(second.hasText("Tarlo 2011"));
    EXPECT_TRUE(second.hasText("Notes report for Amy Brown"));
    EXPECT_TRUE(second.hasText("Creation Date"));
    EXPECT_FALSE(second.hasText("This report lists the notes recorded in TARLO for Amy Brown"));
    EXPECT_TRUE(second.hasText("Page 2"));

    const std::string dir = test::outputFolder("pupil-notes");
    const std::string pdf = dir + "/notes.pdf";
    PdfExporter exporter;
    // A second layout of the same form, now for a file; the PDF must have as many pages as the
    // preview had.
    ReportPages stream(form.report(), RenderTarget::File);
    exporter.write(stream, pdf, {});
    EXPECT_EQ(test::pdfPages(pdf), static_cast<int>(pages.size()));
    EXPECT_NE(test::pdfText(pdf).find("Notes report for Amy Brown"), std::string::npos);
}

TEST(PupilNotesReport, CancellingThePrinterSetUpPrintsNothingAndLeavesTheTableOnItsRecord) {
    NotesTable t({"First", "Second", "Third"});
    // Stands on the second of three records, so a table left at its start or its end would show up
    // in the last check.
    t.notes.first();
    t.notes.next();
    const auto before = t.notes.recno();
    class Cancelled : public ReportPrinting {
    public:
        // Shows that the run got as far as the printer set-up, so the Cancelled outcome comes from
        // there and not from an earlier exit.
        int asked = 0;
        bool printWithSetup(Report &report) override {
            ++asked;
            // The set-up lays the report out before the user cancels.
            ReportPages pages(report, RenderTarget::Printer);
            Page p;
            while (pages.next(p)) {}
            return false;
        }
    } printing;
    ::tarlo::test::ScriptedUserInterface ui;
    PupilOutputServices services{ui, printing, "", {}, {}};
    // Has to come before the run, which receives the position keeping through services.
    keepTablePosition(services, t.notes);
    PupilOutput notes{"PupilNotesReport", kPrefixNotes,
                      [&t] { return std::make_unique<TfmPupilNotesReport>(t.notes, input()); }};
    const auto r = runPupilOutput(PupilOutputAction::Print, notes, "Amy", "Brown", services);
    EXPECT_EQ(r.outcome, PupilOutputOutcome::Cancelled);
    EXPECT_EQ(printing.asked, 1);
    EXPECT_EQ(t.notes.recno(), before);
}

TEST(PupilQualificationsReport, TitleIntroductionAndColumns) {
    dbf::test::TempDir dir;
    core::test::writeTable(dir.file("ADDQUALS.DBF"), "ADDQUALS.DBF",
                           {{{"ACAD_YEAR", "2010/2011"},
                             {"QUAL_NCYR", "R"},
                             {"QUAL_TYPE", "Entry Level"},
                             {"NQF_LEVEL", "Entry 1"},
                             {"QUAL_NOTE", "Passed with merit"},
                             {"PUPIL_ID", "7"}}});
    dbf::Cursor quals;
    quals.open(dir.file("ADDQUALS.DBF"));
    // No order or filter is set here, since the table's only row belongs to the pupil.
    TfmPupilQualificationsReport form(quals, input());
    EXPECT_EQ(form.titleText(), "Additional qualifications report for Amy Brown");
    const auto pages = pagesOf(form.report());
    ASSERT_EQ(pages.size(), 1u);
    for (const char *text :
         {"This report lists the additional qualifications recorded in TARLO for Amy Brown", "Year achieved", "NC Year",
          "Qualification type", "NQF level", "Notes", "2010/2011", "Entry Level", "Entry 1", "Passed with merit"})
        EXPECT_TRUE(pages[0].hasText(text)) << text << "\n" << pages[0].plainText();
}

}  // namespace
}  // namespace tarlo::reports
