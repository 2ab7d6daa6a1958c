// The PIVATS import: layouts by the first line's column count, dates, the ICT average, one
// assessment per pupil and year, PIVATS 5 collation, and whole imports of files written from the
// layouts on the School demo tree (effective year 2011), hostile files included.

#include <gtest/gtest.h>

#include <fstream>

#include "core/audit/AuditTrail.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/PivatsImport.h"
#include "import/assessment/TfmMatchPupilToScoresReport.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::assessment::test {
namespace {

using Row = std::map<std::string, std::string>;
using pupils::test::PupilImportTree;

// A first line of n columns: "UPN" (or a UPN value) and column names.
std::string firstLine(int n, const std::string &first = "UPN") {
    std::string line = first;
    // Counting starts at 1 because the first cell is already there: n = 3 gives "UPN,Column
    // 1,Column 2".
    for (int i = 1; i < n; ++i) line += ",Column " + std::to_string(i);
    return line;
}

TEST(PivatsLayout, ByTheColumnCountOfTheFirstLine) {
    const struct {
        std::string line;
        const char *staging;  // nullptr: refused
        bool header;
    } cases[] = {
        {firstLine(49), "InterimPivatsNew.dbf", true},
        {firstLine(32), "InterimPIVATS.dbf", true},
        {firstLine(32, "A123456789012") + ",", "InterimPIVATS.dbf", false},  // one trailing comma dropped
        {firstLine(31) + ",", nullptr, true},                               // a last empty column is not counted
        {firstLine(19), "InterimPivats5.dbf", true},
        {firstLine(26), "InterimPivats5.dbf", true},
        {firstLine(31), nullptr, true},
        {"", nullptr, false},
    };
    for (const auto &c : cases) {
        // Reset for each case, because pivatsColumnCount reports through this reference whether
        // the line is a heading, while its return value is the column count that selects the
        // layout.
        bool header = false;
        const PivatsLayout *layout = pivatsLayoutFor(pivatsColumnCount(c.line, header));
        if (c.staging) {
            // The layout is read on the next line, so a null here has to end the test.
            ASSERT_NE(layout, nullptr) << c.line;
            EXPECT_EQ(layout->stagingFile, c.staging) << c.line;
        } else {
            EXPECT_EQ(layout, nullptr) << c.line;
        }
        // Checked for refused lines as well: 31 columns starting with UPN are still recognised as
        // a heading although no layout fits them.
        EXPECT_EQ(header, c.header) << c.line;
    }
}

TEST(PivatsDates, CenturyAndMonth) {
    // Two-digit years up to 50 belong to this century and from 51 to the last, so 50 becomes 2050
    // and 51 becomes 1951. An unknown month is carried through as it stands, which leaves a text
    // that is not a date instead of a wrong date.
    const std::pair<const char *, const char *> cases[] = {
        {"05-Jan-50", "05/01/2050"}, {"05-Jan-51", "05/01/1951"}, {"05-JAN-2009", "05/01/2009"},
        {"05-dec-09", "05/12/2009"}, {"05/01/2009", "05/01/2009"}, {"", ""}, {"05-Foo-09", "05/Foo/2009"}};
    for (const auto &[in, out] : cases) EXPECT_EQ(normalisePivatsDate(in), out) << in;
    EXPECT_EQ(MonthAbbrevToNumber("sep"), "09");
    // Only the three-letter form is translated, in any case; a longer one comes back unchanged.
    EXPECT_EQ(MonthAbbrevToNumber("Sept"), "Sept");
}

TEST(NearestPivatsScore, NearestPointTheUpperOnATie) {
    // Each entry reads score=code, and the function returns the score, not the code. Zero is
    // matched only by zero: 0.4 goes up to 1.0 although 0 is nearer. Between 3.00 and 10.00 the
    // middle is 6.5, so 6.4 falls to 3.0 and 6.6 rises to 10.0, and anything above the last point,
    // such as 40, stays at 10.0.
    const std::vector<std::string> map = {"=", "0=0", "1.00=1", "1.50=2", "2.00=3", "2.50=4", "3.00=5", "10.00=21"};
    const std::pair<double, double> cases[] = {{0, 0},      {2.75, 3.0},  {2.5, 2.5}, {2.6, 2.5},  {2.9, 3.0},
                                               {0.4, 1.0},  {6.4, 3.0},   {6.6, 10.0}, {40, 10.0}, {1.25, 1.5}};
    for (const auto &[x, nearest] : cases) EXPECT_DOUBLE_EQ(NearestPivatsScore(x, map), nearest) << x;
}

// Answers the UPN matching in place of a user: it accepts the matches and remembers the file text
// it was shown. With ctx set it also builds the report's table at the moment the preview is asked
// for, while the import is still running.
struct Confirming : validation::MatchServices {
    // Set: the matching report's table is built from the staging table as the report reads it.
    core::AppContext *ctx = nullptr;
    std::string fileText;
    std::shared_ptr<table::ReportTable> report;

    void previewMatchReport(std::string_view file) override {
        fileText = file;
        if (!ctx) return;
        const MatchScoresSource source = matchScoresSource(fileText);
        core::OpenedTable staging(ctx->dmImport.component(source.staging));
        // Set before the reading, because the records come in the order of this index and the
        // report's sections and status groups depend on that order.
        staging->setOrder("STATUS_NAM");
        MatchScoresReportRequest request;
        request.source = fileText;
        report = matchScoresTable(readMatchedScores(*staging, source), request);
    }
    // Accepting without a change lets the import run through to its writing steps.
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
};

class PivatsImportTest : public ::testing::Test {
protected:
    // Prepares what each import needs: the generated import files, the lock, the chosen years and
    // a list of usable pupils.
    PivatsImportTest() {
        mkdemo::writeImportFiles(t.tree.options, files);
        t.ui.answerByText = true;
        // The action's frame holds the lock of the import areas while an import runs.
        EXPECT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(t.ctx), t.ui,
                                              core::daAudit | core::daPupilData | core::daImport,
                                              "Importing assessment data"));
        // Entry 0 is 2010/2011 and entry 1 the year before. AnyYearSelectedForImport is a separate
        // flag and has to be set along with them.
        chosen.YearsSelectedForImport[0] = chosen.YearsSelectedForImport[1] = true;
        chosen.AnyYearSelectedForImport = true;
        // Pupils with a record in 2011 and in 2010.
        std::set<std::string> current, before;
        for (const Row &r : t.rows("Data/PPD/2011.dbf")) current.insert(r.at("PUPIL_ID"));
        for (const Row &r : t.rows("Data/PPD/2010.dbf")) before.insert(r.at("PUPIL_ID"));
        // Pupils need a UPN, since the lines the tests write are matched by it, and a record in
        // both years, since stored() is asked about either.
        for (const Row &p : t.rows("Data/PPD/Pupils.dbf"))
            if (current.count(p.at("PUPIL_ID")) && before.count(p.at("PUPIL_ID")) && !p.at("UPN").empty())
                pupils.push_back(p);
    }

    // Runs one whole import of the file at path, with the fixture's own validation, matching and
    // bulk writing behind the services. It may be called several times in a test; variants,
    // previews and the messages then accumulate.
    AssessmentResult import(const std::string &path) {
        t.ui.file = path;
        PivatsServices p;
        // Stands for the subject choice: it notes which PIVATS variant was offered and agrees to
        // it.
        p.chooseSubjects = [this](const std::string &variant) {
            variants.push_back(variant);
            return true;
        };
        PivatsImporter importer({t.ctx.dmImport, t.ctx.lookups, t.ctx.years, t.ctx.audit}, t.ui, p);
        AssessmentServices s;
        s.validate = [this](core::TableComponent &staging, std::string_view mode, const core::ImportRun &run) {
            // Wraps the staging table for the validation, which is also given the run so that it
            // knows the years chosen.
            validation::TableDataSet data(staging);
            return t.validate(data, mode, &run);
        };
        s.match = [this](core::TableComponent &staging, std::string_view system, std::string_view file,
                         validation::RecordMarks &marks) {
            return validation::MatchPupilsToScores(t.ctx.dmPupilData, t.ui, confirming, staging, system, file, marks);
        };
        // The preview is handed the variant of the file, which its headings name.
        s.preview = [this](std::string_view report, std::string_view kind) {
            previews.push_back(std::string(report) + ": " + std::string(kind));
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        s.editCapture = [this] { return &t.startup->auditTrail()->editCapture(); };
        const AssessmentResult r = ImportAssessmentData(assessmentParts(t.ctx), t.ui, importer, chosen, s);
        // Kept for staged() after the importer is gone, so the pointer must refer to a layout that
        // the importer does not own.
        layout = importer.layout();
        return r;
    }

    // Joins cells with commas and ends lines with CR LF. Nothing is quoted, so a cell that
    // contains a comma would shift the columns after it.
    std::string csv(const std::vector<std::vector<std::string>> &rows) {
        std::string text;
        for (const auto &r : rows) {
            for (std::size_t i = 0; i < r.size(); ++i) text += (i ? "," : "") + r[i];
            text += "\r\n";
        }
        return text;
    }
    // A 32-column PIVATS 4 line: identity, six pupil columns, the date, then the 20 core subjects.
    std::vector<std::string> line32(const Row &p, const std::string &assessed, const std::map<std::string, std::string> &scores) {
        // These names stand in the order of the file's columns, so their order must not change.
        // Inside this function the array hides the namespace core.
        static const char *core[] = {"READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE",
                                     "DATA", "SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ICT1", "ICT2",
                                     "ICT3", "PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"};
        // Twelve cells come before the subjects: four of identity, seven blanks and the date, and
        // 12 + 20 makes the 32 columns of the layout. Index 4, blank here, is the date of birth,
        // which the matching report test fills in.
        std::vector<std::string> cells = {p.at("UPN"), p.at("SURNAME"), p.at("FORENAME"), p.at("SEX"), "", "", "", "", "", "", "", assessed};
        // A subject without a score still gets its empty cell, so the later ones keep their place.
        // A key in scores that is not in the list above is dropped silently.
        for (const char *s : core) cells.push_back(scores.count(s) ? scores.at(s) : "");
        return cells;
    }
    // The same heading as firstLine() makes, but as separate cells for csv().
    static std::vector<std::string> header(int n) {
        std::vector<std::string> cells = {"UPN"};
        for (int i = 1; i < n; ++i) cells.push_back("Column " + std::to_string(i));
        return cells;
    }
    // Reads one field of the pupil's row in a year table. The question mark means that there is no
    // row, which keeps that case apart from an empty field.
    std::string stored(const std::string &year, const Row &pupil, const std::string &field) {
        for (const Row &r : t.rows("Data/PPD/" + year + ".dbf"))
            if (r.at("PUPIL_ID") == pupil.at("PUPIL_ID")) return r.at(field);
        return "?";
    }
    // Every message shown, for the failure reports.
    std::string said() {
        std::string all;
        for (const ui::Message &m : t.ui.messages()) all += "\n- " + m.text;
        return all;
    }
    // Searches the messages of the whole test, not just those of the last import.
    bool shown(const std::string &part) {
        for (const ui::Message &m : t.ui.messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Needs an import whose layout was recognised, because layout is null until import() has set
    // it.
    std::vector<Row> staged() { return t.rows("Data/IMP/" + layout->stagingFile); }

    PupilImportTree t;
    // Must stay declared after t, whose file() supplies the path before the constructor body runs.
    std::string files = t.file("import");
    Confirming confirming;
    core::ImportRun chosen;
    std::vector<Row> pupils;
    std::vector<std::string> variants, previews;
    const PivatsLayout *layout = nullptr;
};

TEST_F(PivatsImportTest, TheDemoFileOf49ColumnsWritesConvertedCodesForTheChosenYears) {
    // Counted beforehand, so that the check at the end holds whatever rows the demo tree starts
    // with.
    const auto logBefore = t.rows("Data/AUD/ImportLog.dbf").size();
    const AssessmentResult r = import(files + "/pivats4_export.csv");
    ASSERT_EQ(r.outcome, ImportOutcome::Imported) << said();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->stagingFile, "InterimPivatsNew.dbf");
    EXPECT_EQ(variants, std::vector<std::string>{"PIVATS 4"});
    EXPECT_EQ(previews, std::vector<std::string>{"PivatsDataReport: PIVATS 4"});
    EXPECT_TRUE(shown("Import of results from PIVATS 4 data export file succeeded.\r\rAssessments written: "));
    EXPECT_GT(r.written, 0u);

    // Each staged row holds level codes now; the first pupil's are in his year tables.
    const std::vector<Row> rows = staged();
    ASSERT_FALSE(rows.empty());
    std::map<std::string, Row> byUpnYear;
    // Characters from position 6 of a DD/MM/YYYY date are the year, so 05/03/2011 gives the key
    // UPN + 2011 and a pupil's two years stay apart.
    for (const Row &s : rows) byUpnYear[s.at("UPN") + s.at("ASSESSED").substr(6)] = s;
    int checked = 0;
    for (const Row &p : pupils) {
        const auto it = byUpnYear.find(p.at("UPN") + "2011");
        // Passes over pupils with no staged row for 2011 and those without a match, for whom
        // nothing can be compared.
        if (it == byUpnYear.end() || it->second.at("STATUS") == "99") continue;
        // Blank and zero scores are skipped, and the others are compared as numbers, so that 8 and
        // 8.00 count as equal.
        for (const char *f : {"READING", "NUMBER", "INTERACT"})
            if (!it->second.at(f).empty() && std::stod(it->second.at(f)) > 0)
                EXPECT_EQ(std::stod(stored("2011", p, f)), std::stod(it->second.at(f))) << p.at("UPN") << f;
        // DATA is not linked to PIVATS 4 in the demo: never written from the file.
        ++checked;
    }
    // Guards against a pass in which each pupil was skipped and nothing was compared.
    EXPECT_GT(checked, 0);
    // History of 2011 under the PIVATS 4 method (10), one log row per chosen year.
    bool pivatsRow = false;
    for (const Row &h : t.rows("Data/AUD/History_2011.dbf")) pivatsRow = pivatsRow || h.at("METHOD_ID") == "10";
    EXPECT_TRUE(pivatsRow);
    EXPECT_EQ(t.rows("Data/AUD/ImportLog.dbf").size(), logBefore + 2);
}

TEST_F(PivatsImportTest, OnlyRowsOfTheChosenYearAreStaged) {
    // 2010/2011 alone: every other line of the file (its 2010 assessments) is left out.
    chosen.YearsSelectedForImport[1] = false;
    ASSERT_EQ(import(files + "/pivats4_export.csv").outcome, ImportOutcome::Imported) << said();
    const std::vector<Row> rows = staged();
    std::size_t lines = 0;
    {
        std::ifstream in(files + "/pivats4_export.csv");
        for (std::string line; std::getline(in, line);) ++lines;
    }
    // The heading is taken off and half of the rest remains, as the lines alternate between the
    // two years: a file of 41 lines would stage 20 rows.
    EXPECT_EQ(rows.size(), (lines - 1) / 2);
    for (const Row &r : rows) EXPECT_EQ(r.at("ASSESSED").substr(6), "2011");
}

// Years here run from autumn to summer, so October 2010 and March 2011 are both in 2011, and March
// 2010 is in 2010. The ICT2 score of 0 counts as no score: (2.5 + 3) / 2 is 2.75, while dividing
// by three would give about 1.83 and another code.
TEST_F(PivatsImportTest, OfTwoAssessmentsInOneYearTheLatestStaysAndIctIsAveraged) {
    ASSERT_GE(pupils.size(), 1u);
    const Row &a = pupils[0];
    const std::string path = t.file("two.csv");
    tarlo::shell::test::writeBytes(
        path, csv({header(32), line32(a, "05-Oct-10", {{"READING", "3.00"}}),
                   line32(a, "05-Mar-11", {{"READING", "5.00"}, {"ICT1", "2.5"}, {"ICT2", "0"}, {"ICT3", "3"}}),
                   line32(a, "05-Mar-10", {{"READING", "2.00"}})}));
    ASSERT_EQ(import(path).outcome, ImportOutcome::Imported) << said();
    EXPECT_EQ(layout->stagingFile, "InterimPIVATS.dbf");
    const std::vector<Row> rows = staged();
    ASSERT_EQ(rows.size(), 2u);  // the October row removed
    EXPECT_EQ(stored("2011", a, "READING"), "8");  // 5.00 is code 8
    EXPECT_EQ(stored("2010", a, "READING"), "3");  // 2.00 is code 3
    // ICT 2.5, 0, 3: the average 2.75 is a tie between 2.50 and 3.00; the upper point's code.
    for (const Row &r : rows)
        if (r.at("ASSESSED") == "05/03/2011") EXPECT_EQ(r.at("ICT"), "5.00");
}

TEST_F(PivatsImportTest, APivats5FileOfThreeLinesForOneDateGivesOneRow) {
    ASSERT_GE(pupils.size(), 1u);
    const Row &a = pupils[0];
    // Set by the test itself for the three subjects its lines carry, so the result does not hang
    // on what the demo's lookups contain.
    t.ctx.lookups.Pivats5SourceFields = {"READING", "WRITING", "NUMBER"};
    // Makes a 19-column PIVATS 5 line, which holds a single aspect with its judgement. The
    // forename comes before the surname here, the reverse of line32().
    const auto line = [&a](const std::string &aspect, const std::string &judgement) {
        std::vector<std::string> c = {a.at("UPN"), a.at("FORENAME"), a.at("SURNAME"), "01/01/2000", "05/03/2011", "5",
                                      aspect, "", judgement, "", "", "", "", "", "", "", "", "", a.at("SEX")};
        return c;
    };
    const std::string path = t.file("p5.csv");
    tarlo::shell::test::writeBytes(path, csv({header(19), line("Reading", "P4"), line("Writing", "1c"),
                                              line("Mathematics - Number", "2b")}));
    ASSERT_EQ(import(path).outcome, ImportOutcome::Imported) << said();
    EXPECT_EQ(variants, std::vector<std::string>{"PIVATS 5"});
    EXPECT_EQ(previews, std::vector<std::string>{"PivatsDataReport: PIVATS 5"});
    const std::vector<Row> rows = staged();
    // The three lines share pupil and date and differ only in aspect, so they must fold into one
    // row with a score in each of three fields.
    ASSERT_EQ(rows.size(), 1u);
    // The judgements are already codes in the staging table: P4 has become 7, 1c 21 and 2b 26.
    EXPECT_EQ(rows[0].at("READING"), "7");
    EXPECT_EQ(rows[0].at("WRITING"), "21");
    EXPECT_EQ(rows[0].at("NUMBER"), "26");
    EXPECT_EQ(stored("2011", a, "WRITING"), "21");
    bool p5Method = false;
    // Looked up by the method's name, so the test does not depend on its number.
    const std::string method = std::to_string(core::auditMethodId(t.ctx.audit, "AUD_ImportPIVATS5"));
    for (const Row &h : t.rows("Data/AUD/History_2011.dbf")) p5Method = p5Method || h.at("METHOD_ID") == method;
    EXPECT_TRUE(p5Method);
}

TEST_F(PivatsImportTest, TheMatchingReportShowsTheStagedRecordsInThreeSections) {
    ASSERT_GE(pupils.size(), 2u);
    const Row &a = pupils[0], &b = pupils[1];
    // Turns the table's 20010115 into 15/01/2001, the form written to the file.
    const auto dob = [](const Row &p) {
        const std::string d = p.at("DOB");  // YYYYMMDD
        return d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4);
    };
    // Three lines for three sections: a UPN that TARLO does not know, a known pupil under another
    // forename, and a pupil who agrees in full.
    std::vector<std::string> unknown = line32(a, "05-Mar-11", {{"READING", "3.00"}});
    unknown[0] = "X999999999999";
    std::vector<std::string> renamed = line32(a, "05-Mar-11", {{"READING", "3.00"}});
    renamed[2] = "Someone";
    // The pupil's own date of birth replaces the blank from line32(), so that the forename is the
    // one detail that differs.
    renamed[4] = dob(a);
    std::vector<std::string> same = line32(b, "05-Mar-11", {{"READING", "3.00"}});
    same[4] = dob(b);
    const std::string path = t.file("matching.csv");
    tarlo::shell::test::writeBytes(path, csv({header(32), unknown, renamed, same}));
    // Has to be set before the import, since the preview that builds the report is called during
    // it.
    confirming.ctx = &t.ctx;
    ASSERT_EQ(import(path).outcome, ImportOutcome::Imported) << said();
    EXPECT_EQ(confirming.fileText, "PIVATS 4 export file");
    ASSERT_TRUE(confirming.report);
    std::vector<std::string> sections;
    // These point into the table held by confirming.report, so they are good only while that
    // report is kept and unchanged.
    std::vector<const table::TableRow *> rows;
    for (const table::TableRow &r : confirming.report->rows()) {
        // "Section 1" is nine characters long, so the dash must follow at position 9. This picks
        // out the section titles from other captions that begin with the same word.
        if (r.kind == table::RowKind::GroupHeader && r.caption.rfind("Section ", 0) == 0 &&
            r.caption.compare(9, 3, " - ") == 0)
            sections.push_back(r.caption.substr(0, 9));
        if (r.kind == table::RowKind::Detail) rows.push_back(&r);
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"Section 1", "Section 2", "Section 3"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->cell(0).display(), "X999999999999");
    // The renamed pupil: GENDER against TARLO's sex, the year from the assessment date, the
    // forename pair alone red.
    EXPECT_EQ(rows[1]->cell(1).display(), "2011");
    EXPECT_EQ(rows[1]->cell(3).display(), "Someone");
    EXPECT_EQ(rows[1]->cell(8).display(), a.at("FORENAME"));
    // The differences are marked cell by cell: the unchanged details on both sides stay uncoloured
    // although their row is in the differing section.
    for (std::size_t i : {2u, 4u, 5u, 7u, 9u, 10u}) EXPECT_FALSE(rows[1]->styleOf(i).colour) << i;
    EXPECT_EQ(rows[1]->styleOf(3).colour, table::kRed);
    EXPECT_EQ(rows[1]->styleOf(8).colour, table::kRed);
    EXPECT_EQ(rows[2]->cell(0).display(), b.at("UPN"));
}

TEST_F(PivatsImportTest, HostileAndUnknownFilesAreRefusedWithNothingWritten) {
    const std::map<std::string, std::string> before = [&] {
        std::map<std::string, std::string> m;
        // Only the .dbf tables of the pupil and audit data are kept, byte for byte, so other files
        // in these areas may change. The length test keeps the subtraction below from wrapping
        // round on short names.
        for (const char *area : {"Data/PPD", "Data/AUD"})
            for (const auto &[f, bytes] : tarlo::shell::test::snapshot(t.data(area)))
                if (f.size() > 4 && f.substr(f.size() - 4) == ".dbf") m[f] = bytes;
        return m;
    }();
    const std::string emptyFile = t.file("empty.csv");
    // This file exists but has no bytes, unlike missing.csv, which is never created and must give
    // a different message.
    tarlo::shell::test::writeBytes(emptyFile, "");
    const struct {
        std::string path;
        const char *message;
    } cases[] = {
        {files + "/hostile_pivats_31.csv", "does not match any known version"},
        {files + "/hostile_pivats_formula.csv", "SURNAME"},
        {files + "/hostile_binary.csv", "does not match any known version"},
        {emptyFile, "does not match any known version"},
        {t.file("missing.csv"), "Unable to find the PIVATS data export file"},
    };
    for (const auto &c : cases) {
        // Messages pile up over the cases, so the search starts from this count; otherwise the
        // text of an earlier case could satisfy a later one.
        const std::size_t shownBefore = t.ui.messages().size();
        EXPECT_NE(import(c.path).outcome, ImportOutcome::Imported) << c.path;
        bool found = false;
        for (std::size_t i = shownBefore; i < t.ui.messages().size(); ++i)
            found = found || t.ui.messages()[i].text.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.path;
    }
    std::map<std::string, std::string> after;
    for (const char *area : {"Data/PPD", "Data/AUD"})
        for (const auto &[f, bytes] : tarlo::shell::test::snapshot(t.data(area)))
            if (f.size() > 4 && f.substr(f.size() - 4) == ".dbf") after[f] = bytes;
    // Compared once after all the cases. It covers the set of tables as well as their bytes, so a
    // table added or removed would fail it too.
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
