// The notes and qualifications reports give the same pages as they did when each laid out its
// own bands: their text, page by page, against the pages kept in tests/reports/data (several
// pages, a long note wrapping, dates, the continuation header). Set TARLO_WRITE_PAGES=1 to
// write the files anew after a change meant to alter the pages.

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/dbf/cursor/Cursor.h"
#include "reports/defs/TfmPupilNotesReport.h"
#include "reports/document/ReportLayout.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"
#include "TarloTestPaths.h"

namespace tarlo::reports {
namespace {

// Each test fills a table in a temporary folder, opens a cursor on it, lays the form out and
// compares the text of its pages with a kept file. Everything that reaches a page is fixed: the
// rows follow from the loop index, and the footer's clock returns the same moment, so two runs
// give the same text.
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
    in.clock = [] { return FooterTime{2011, 7, 14, 10, 30, 0}; };
    return in;
}

// Puts a line with the page's number before its text, so a text that moves to another page shows
// as a difference.
std::string pagesText(Report &r) {
    std::string out;
    ReportPages pages(r, RenderTarget::Preview);
    Page p;
    while (pages.next(p)) out += "=== page " + std::to_string(p.number) + "\n" + p.plainText() + "\n";
    return out;
}

void expectSamePages(const std::string &name, const std::string &text) {
    const std::string path = std::string(TARLO_SOURCE_DIR) + "/tests/reports/data/" + name;
    // The variable's mere presence counts, whatever its value. The temporary stream is closed at
    // the end of the statement, so the read below sees the whole new file and the comparison
    // passes in that run.
    if (std::getenv("TARLO_WRITE_PAGES")) std::ofstream(path, std::ios::binary) << text;
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f) << path;
    std::stringstream kept;
    kept << f.rdbuf();
    EXPECT_EQ(text, kept.str()) << name;
}

// Gives the rows dates in 2010 that depend on their place alone. The day stays within 1 to 28,
// which every month has: with from = 5 the first row gets 6 June, and the ninth, where from + n is
// 13, gets 14 February.
void setDates(dbf::Cursor &c, const char *field, int from) {
    std::uint32_t n = 0;
    for (c.first(); !c.eof(); c.next()) {
        c.edit();
        c.setField(field, dbf::Value::date(dbf::Date::fromYmd(2010, 1 + (from + n) % 12, 1 + (from + n) % 28)));
        c.post();
        ++n;
    }
}

TEST(ListReportPages, NotesReportKeepsItsPages) {
    dbf::test::TempDir dir;
    std::vector<core::test::CsvRow> rows;
    for (int i = 0; i < 70; ++i) {
        std::string note = "Note " + std::to_string(i + 1) + ": spoke to parents, progress in reading";
        // True for i = 4, 13 and so on up to 67: eight notes that grow by twenty words and have to
        // wrap.
        if (i % 9 == 4)
            for (int w = 0; w < 20; ++w) note += " word" + std::to_string(w);
        // Row 30 belongs to another pupil; the filter below must leave it out, so 69 of the 70
        // notes are printed.
        rows.push_back({{"NOTE", note}, {"PUPIL_ID", i == 30 ? "8" : "7"}});
    }
    core::test::writeTable(dir.file("NOTES.DBF"), "NOTES.DBF", rows);
    dbf::Cursor notes;
    notes.open(dir.file("NOTES.DBF"));
    // Done before the filter is set, so the walk reaches all 70 rows.
    setDates(notes, "CREATED", 0);
    setDates(notes, "UPDATED", 5);
    notes.setOrder("PUP_DATE");
    notes.setFilter("PUPIL_ID = 7");
    TfmPupilNotesReport form(notes, input());
    expectSamePages("notes-report-pages.txt", pagesText(form.report()));
}

TEST(ListReportPages, QualificationsReportKeepsItsPages) {
    dbf::test::TempDir dir;
    std::vector<core::test::CsvRow> rows;
    // The columns repeat at different lengths, so the combinations vary. Row 3, for instance, is
    // 2003/2004, year 10, Entry Level, Entry 1, with the long note.
    for (int i = 0; i < 60; ++i)
        rows.push_back({{"ACAD_YEAR", std::to_string(2000 + i % 11) + "/" + std::to_string(2001 + i % 11)},
                        {"QUAL_NCYR", std::to_string(7 + i % 6)},
                        {"QUAL_TYPE", i % 2 ? "Entry Level" : "ASDAN Bronze"},
                        {"NQF_LEVEL", "Entry " + std::to_string(1 + i % 3)},
                        {"QUAL_NOTE", i % 7 == 3 ? "Merit, second sitting, moderated by awarding body" : "Passed"},
                        {"PUPIL_ID", "7"}});
    core::test::writeTable(dir.file("ADDQUALS.DBF"), "ADDQUALS.DBF", rows);
    dbf::Cursor quals;
    quals.open(dir.file("ADDQUALS.DBF"));
    TfmPupilQualificationsReport form(quals, input());
    expectSamePages("quals-report-pages.txt", pagesText(form.report()));
}

}  // namespace
}  // namespace tarlo::reports
