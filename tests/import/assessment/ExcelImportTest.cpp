// The Excel/CSV import wizard's logic: grids read from workbooks and CSV files written here, the
// heading and first-data-row rules, the column and value mappings, the staging rows' spread and
// average rules, and the whole wizard on the School demo tree (2010/2011) through to the year
// table, its History rows and the import log.

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>

#include "core/audit/AuditTrail.h"
#include "core/conversions/LevelTable.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/ExcelImportWizard.h"
#include "import/assessment/ExcelStaging.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::assessment::test {
namespace {

using imports::test::TempDir;
using Row = std::map<std::string, std::string>;

// Builds a grid in memory so the heading and staging rules can run without a file. The width is
// the longest row's, so rows of 1 and 3 cells give 3 columns, and shorter rows are kept as they
// are. The name stays empty.
ImportGrid gridOf(std::vector<std::vector<std::string>> rows) {
    ImportGrid g;
    for (const auto &r : rows) g.columns = std::max(g.columns, static_cast<int>(r.size()));
    // The rows are moved only after the loop above has measured them; moving them first would
    // leave the width at whatever an empty list gives.
    g.rows = std::move(rows);
    return g;
}

// ---- reading

void writeThreeSheetXlsx(const std::string &path) {
    // libxlsxwriter counts rows and columns from 0, while ImportGrid::cell counts from 1: what is
    // written at (0, 1) here is read back as cell(1, 2).
    lxw_workbook *book = workbook_new(path.c_str());
    for (const char *name : {"Autumn", "Spring", "Summer"}) {
        lxw_worksheet *s = workbook_add_worksheet(book, name);
        worksheet_write_string(s, 0, 0, "UPN", nullptr);
        worksheet_write_string(s, 0, 1, name, nullptr);
    }
    // A 28th column: its letters are AB.
    worksheet_write_string(workbook_get_worksheet_by_name(book, "Summer"), 1, 27, "far", nullptr);
    // The file is written when the workbook is closed, so this is the call whose result matters. A
    // failed ASSERT leaves only this helper, which has to return void for it; the calling test
    // goes on and then fails on reading the file.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// libxlsxwriter writes only the xlsx format, so the older xls book comes from a short Python
// script using xlwt. It gives the same three sheets with the same two cells, apart from the far
// cell of Summer. Returns false when the script fails, so that the caller can stop with an ASSERT.
bool writeThreeSheetXls(const std::string &path) {
    const std::string script =
        "import sys,xlwt\n"
        "b=xlwt.Workbook(encoding='utf-8')\n"
        "for n in ['Autumn','Spring','Summer']:\n"
        "  s=b.add_sheet(n);s.write(0,0,'UPN');s.write(0,1,n)\n"
        "b.save(sys.argv[1])\n";
    imports::test::writeFile(path + ".py", script);
    int status = 0;
    // The output includes the error stream, so a missing xlwt or a Python error shows in the
    // failure message below. Both paths are quoted for the shell.
    const std::string out = imports::test::runCommand(std::string(TARLO_SYSTEM_PYTHON) + " " +
                                                          imports::test::shellQuoted(path + ".py") + " " +
                                                          imports::test::shellQuoted(path) + " 2>&1",
                                                      &status);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

// Both formats must give the sheets in workbook order under their own names. The second file has
// its extension in capitals, so the choice of reader may not depend on the extension's case.
TEST(ImportGrids, EverySheetOfBothWorkbookFormatsIsATabNamedLikeIt) {
    TempDir dir;
    writeThreeSheetXlsx(dir.file("book.xlsx"));
    ASSERT_TRUE(writeThreeSheetXls(dir.file("book.XLS")));
    for (const char *name : {"book.xlsx", "book.XLS"}) {
        SCOPED_TRACE(name);
        const std::vector<ImportGrid> grids = readExcelGrids(dir.file(name), 64);
        ASSERT_EQ(grids.size(), 3u);
        EXPECT_EQ(grids[0].name, "Autumn");
        EXPECT_EQ(grids[1].name, "Spring");
        EXPECT_EQ(grids[2].name, "Summer");
        EXPECT_EQ(grids[1].cell(1, 2), "Spring");
    }
    // Summer's one far cell was written at column 27 counted from 0, which makes the grid 28
    // columns wide although its heading row fills just two.
    EXPECT_EQ(readExcelGrids(dir.file("book.xlsx"), 64)[2].columns, 28);
}

// The lines cover a comma inside quotes, doubled quotes standing for one quote, and a last line
// with two cells where the others have four. The grid is named after the file, as a CSV has no
// sheet name.
TEST(ImportGrids, ACsvFileIsOneGridAsWideAsItsWidestLine) {
    TempDir dir;
    imports::test::writeFile(dir.file("marks.csv"),
                             "UPN,Name,English,Sex\r\n"
                             "A123456789012,\"Smith, J\",4a,M\r\n"
                             "B123456789012,\"Say \"\"hi\"\"\",3b,F\r\n"
                             "C123456789012,Short\r\n");
    const std::vector<ImportGrid> grids = readCsvGrids(dir.file("marks.csv"), 64, dir.path());
    ASSERT_EQ(grids.size(), 1u);
    const ImportGrid &g = grids[0];
    EXPECT_EQ(g.name, "marks.csv");
    EXPECT_EQ(g.rowCount(), 4);
    EXPECT_EQ(g.columns, 4) << "the short last line keeps every column";
    EXPECT_EQ(g.cell(2, 2), "Smith, J");
    EXPECT_EQ(g.cell(2, 4), "M") << "a last cell of one character stays";
    EXPECT_EQ(g.cell(3, 2), "Say \"hi\"");
    EXPECT_EQ(g.cell(4, 3), "");
    EXPECT_EQ(checkHeadingRow(g, 1).outcome, HeadingCheck::Outcome::Accepted);
}

// The letters count in 26s without a zero: 52 is 1 x 26 + 26, so AZ; 702 is 26 x 26 + 26, so ZZ;
// 703 is 676 + 26 + 1, so AAA. The cases sit on either side of each change, where a plain base-26
// conversion goes wrong.
TEST(ImportGrids, ColumnLettersGoOnPastZ) {
    const std::pair<int, const char *> cases[] = {{1, "A"},   {26, "Z"},  {27, "AA"},  {28, "AB"},
                                                  {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto &[column, letters] : cases) EXPECT_EQ(columnLetters(column), letters) << column;
}

TEST(ImportGrids, HeadingRowRules) {
    using O = HeadingCheck::Outcome;
    // Each case is a grid, the row clicked (counted from 1) and the answer. The headings come back
    // sorted and without blanks even when the row is refused, and of two that differ only in case
    // the one further left is kept. In the fourth case the heading row has two cells and the data
    // three, so the missing third heading counts as a blank over data.
    const struct {
        const char *what;
        std::vector<std::vector<std::string>> rows;
        int row;
        O outcome;
        std::vector<std::string> headings;
    } cases[] = {
        {"headings sorted without regard to case", {{"upn", "Reading", "English"}, {"x", "1", "2"}}, 1, O::Accepted,
         {"English", "Reading", "upn"}},
        {"headings differing only in case", {{"UPN", "Reading", "READING"}, {"x", "1", "2"}}, 1, O::Duplicates,
         {"Reading", "UPN"}},
        {"a blank heading over a value in the last row", {{"UPN", "", "Maths"}, {"x", "", "1"}, {"y", "3", "2"}}, 1,
         O::BlankOverData, {"Maths", "UPN"}},
        {"a blank heading over the last column", {{"UPN", "Maths"}, {"x", "1", "2"}}, 1, O::BlankOverData,
         {"Maths", "UPN"}},
        {"a blank heading over nothing", {{"UPN", "", "Maths"}, {"x", "", "1"}}, 1, O::Accepted, {"Maths", "UPN"}},
        {"data above the heading row does not count", {{"", "note"}, {"UPN", "Maths"}, {"x", "1"}}, 2, O::Accepted,
         {"Maths", "UPN"}},
    };
    for (const auto &c : cases) {
        const HeadingCheck check = checkHeadingRow(gridOf(c.rows), c.row);
        EXPECT_EQ(check.outcome, c.outcome) << c.what;
        EXPECT_EQ(check.headings, c.headings) << c.what;
    }
}

// ---- mappings

TEST(ColumnMappingTest, ADropOnAFilledRowReturnsItsHeadingAndSetsLinkOnlyHeadingsPresent) {
    ColumnMapping m;
    // "upn" and "UPN " differ by a trailing space and both stay in the list as separate headings.
    // Resetting links nothing by itself, so UPN is still unmapped below although a heading of that
    // name is there.
    m.reset({"Reading", "upn", "Maths", "UPN "});
    EXPECT_EQ(m.available(), (std::vector<std::string>{"Maths", "Reading", "upn", "UPN "}));
    EXPECT_FALSE(m.upnMapped());
    const int reading = m.rowOfField("READING");
    ASSERT_TRUE(m.link(reading, "Maths"));
    // Linking over a filled row replaces its heading instead of refusing. The old heading must
    // return to the list, or it could not be linked again without starting over.
    ASSERT_TRUE(m.link(reading, "Reading"));
    EXPECT_EQ(m.rows()[static_cast<std::size_t>(reading)].value, "Reading");
    EXPECT_EQ(m.available(), (std::vector<std::string>{"Maths", "upn", "UPN "})) << "Maths went back to the list";
    EXPECT_FALSE(m.link(reading, "Science")) << "a heading not in the list";
    m.unlink(reading);
    // All four headings are free again: unlinking gives the heading back as well as emptying the
    // row.
    EXPECT_EQ(m.available().size(), 4u);
    EXPECT_TRUE(m.rows()[static_cast<std::size_t>(reading)].value.empty());

    // A set naming headings the file lacks links those present, and counts as saved.
    m.reset({"Pupil UPN", "KS2 Maths", "Art"});
    // The pairs are field and heading. "pupil upn" finds the file's "Pupil UPN" and the file's
    // spelling is what gets linked. "Reading level" is not in the file, so READING stays empty,
    // and the blank heading for ART links nothing, so Art stays in the list.
    m.applySet({{"UPN", "pupil upn"}, {"MATHS", "KS2 Maths"}, {"READING", "Reading level"}, {"ART", ""}});
    EXPECT_EQ(m.headingOf("UPN"), "Pupil UPN");
    EXPECT_EQ(m.headingOf("MATHS"), "KS2 Maths");
    EXPECT_EQ(m.headingOf("READING"), "");
    EXPECT_EQ(m.available(), std::vector<std::string>{"Art"});
    EXPECT_TRUE(m.saved());
    EXPECT_EQ(mappingStatusName("Year 6", m.saved()), "Year 6");
    // A change made by hand after a set was applied makes the mapping unsaved, which the status
    // shows as a star before the set's name.
    m.unlink(m.rowOfField("MATHS"));
    EXPECT_EQ(mappingStatusName("Year 6", m.saved()), "* Year 6");
}

// Follows one list of file values through adding, linking, applying a saved set and shrinking the
// level list. Each step relies on the state the one before left.
TEST(ValueMappingTest, NamesWithoutRegardToCaseAndTheScoreListRefill) {
    ValueMapping v;
    // Each pair is a level's name and whether it is a full level; 3a is a sub-division, so its
    // flag is false. The level with a blank name is kept out of the list offered.
    v.setLevels({{"P8", true}, {"W", true}, {"3", true}, {"3a", false}, {"", true}});
    EXPECT_EQ(v.scoreList(), (std::vector<std::string>{"P8", "W", "3", "3a"}));
    EXPECT_TRUE(v.addValue("3a"));
    // False means the value was already there: 3A is the same value as 3a, and the spelling seen
    // first stays. One row per value is what lets a single link serve every cell holding it.
    EXPECT_FALSE(v.addValue("3A"));
    EXPECT_TRUE(v.addValue("Emerging"));
    EXPECT_TRUE(v.addValue("b"));
    EXPECT_EQ(v.rows().size(), 3u);
    EXPECT_EQ(v.rows()[0].name, "3a");
    // The rows are kept in order without regard to case, so b, added last, comes before Emerging.
    EXPECT_EQ(v.rows()[1].name, "b");
    v.setLevel(v.find("3A"), "3a");
    v.setLevel(v.find("emerging"), "P8");
    // A set's level stays even where the list lacks it; a sub-divided level goes when the list
    // shrinks to full levels.
    v.applySet({{"4c", "B"}, {"", "Emerging"}});
    // In a set's pairs the level comes first and the file's value second, so this row takes 4c
    // from the pair naming B. The pair with a blank level leaves Emerging at the P8 it already
    // had.
    EXPECT_EQ(v.levelOf("b"), "4c");
    v.setFullLevelsOnly(true);
    EXPECT_EQ(v.levelOf("3a"), "");
    EXPECT_EQ(v.levelOf("Emerging"), "P8");
    EXPECT_EQ(v.levelOf("b"), "") << "not in the full list either";
    // Only Emerging is left: P8 is a full level, while 3a is a sub-division and 4c is not in the
    // level list at all.
    EXPECT_EQ(v.mappedCount(), 1);
}

// ---- staging rules

TEST(ExcelStaging, SubjectsSpreadThenAspectsWinAndPartsAverage) {
    // Values are their own scores here; "none" has no level.
    const auto scoreOf = [](const std::string &v) -> std::optional<double> {
        // No level is a different answer from a score of 0: the rules must skip such a cell,
        // neither writing it nor counting it in an average. Any other text in the cases must be a
        // number, since stod throws otherwise.
        if (v == "none") return std::nullopt;
        return std::stod(v);
    };
    // Each case gives one pupil's cells as field and value. The expected map names just the
    // aspects that matter to the case; further ones may be present without failing it, so an
    // aspect that must not be written has to be listed as absent. MATHS at 8 and at 9 stand on
    // either side of the point where DATA starts to be filled.
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> cells;  // field, value
        std::map<std::string, double> expected;                   // aspects that must hold these
        std::vector<const char *> absent;
    } cases[] = {
        {"MATHS below 9 leaves DATA", {{"MATHS", "8"}}, {{"NUMBER", 8}, {"USING", 8}, {"SHAPE", 8}}, {"DATA"}},
        {"MATHS from 9 fills DATA", {{"MATHS", "9"}}, {{"DATA", 9}}, {}},
        {"INTERACT is at most 16", {{"INTERACT", "18"}}, {{"INTERACT", 16}}, {"INDEPEND"}},
        {"PERS_SOC at most 16 on each", {{"PERS_SOC", "20"}}, {{"INTERACT", 16}, {"INDEPEND", 16}, {"ATTENTION", 16}}, {}},
        {"RE from its parts", {{"RE1", "10"}, {"RE2", "11"}}, {{"RE", 1050}}, {}},
        {"RE itself wins over its parts", {{"RE1", "10"}, {"RE2", "11"}, {"RE", "14"}}, {{"RE", 14}}, {}},
        {"MFL from its parts", {{"MFL1", "10"}, {"MFL3", "12"}}, {{"MFL", 1100}}, {}},
        {"an aspect column wins over its subject", {{"ENGLISH", "12"}, {"READING", "15"}},
         {{"READING", 15}, {"WRITING", 12}, {"SPEAKING", 12}, {"LISTENING", 12}}, {}},
        {"a value without a level writes nothing over the subject", {{"ENGLISH", "12"}, {"READING", "none"}},
         {{"READING", 12}, {"WRITING", 12}}, {}},
        {"Speak & Listen after English", {{"ENGLISH", "12"}, {"SPK_LIST", "14"}},
         {{"SPEAKING", 14}, {"LISTENING", 14}, {"READING", 12}}, {}},
        {"a part without a level is left out of the average", {{"RE1", "10"}, {"RE2", "none"}}, {{"RE", 1000}}, {}},
    };
    // Each case becomes a grid of two rows, the headings and one pupil. UPN is column 1, so the
    // first field of the case goes to column 2, the size of the heading row once the field has
    // been added.
    for (const auto &c : cases) {
        std::vector<std::string> heading = {"UPN"}, data = {"A123456789012"};
        ExcelStagingInput in;
        in.columns["UPN"] = 1;
        for (const auto &[field, value] : c.cells) {
            heading.push_back(field);
            data.push_back(value);
            in.columns[field] = static_cast<int>(heading.size());
        }
        const ImportGrid grid = gridOf({heading, data});
        // The input holds a pointer to the grid, not a copy, so the grid has to live until the
        // rows are built.
        in.grid = &grid;
        in.firstDataRow = 2;
        in.scoreOf = scoreOf;
        // Multiplying by 100 marks a score that came through an average: RE1 10 and RE2 11 average
        // 10.5 and give 1050, whereas RE's own 14 stays 14. With RE2 lacking a level the result is
        // 1000; counting it as 0 would have given 500.
        in.nearestNc = [](double s) { return std::round(s * 100); };  // shows which average was taken
        const std::vector<StagedScores> rows = buildExcelStagedScores(in);
        ASSERT_EQ(rows.size(), 1u) << c.what;
        for (const auto &[aspect, score] : c.expected) {
            const auto it = rows[0].scores.find(aspect);
            // Stops the test when the aspect is missing, because the next line reads through the
            // iterator.
            ASSERT_NE(it, rows[0].scores.end()) << c.what << ": " << aspect;
            EXPECT_EQ(it->second, score) << c.what << ": " << aspect;
        }
        for (const char *aspect : c.absent) EXPECT_EQ(rows[0].scores.count(aspect), 0u) << c.what << ": " << aspect;
    }
}

// Staging keeps rows that have a UPN cell even when no score, date or sex can be read from them. A
// bad identity cell costs that one value and not the whole row.
TEST(ExcelStaging, IdentityCellsAndRowsWithoutAUpnColumn) {
    const ImportGrid grid = gridOf({{"UPN", "DOB", "Sex"},
                                    {" A123456789012 ", "05/03/2005", "Female"},
                                    {"B1", "31/02/2005", "f"},
                                    {"C1", "5/3/2005", "MALE"},
                                    {"D1", "2005-03-05", "x"}});
    ExcelStagingInput in;
    in.grid = &grid;
    in.firstDataRow = 2;
    in.scoreOf = [](const std::string &) { return std::nullopt; };
    // The column map is still empty here. Without a UPN column no row can be tied to a pupil, so
    // the result is empty and not four rows without identity.
    EXPECT_TRUE(buildExcelStagedScores(in).empty()) << "no UPN column: nothing staged";
    in.columns = {{"UPN", 1}, {"DOB", 2}, {"SEX", 3}};
    const std::vector<StagedScores> rows = buildExcelStagedScores(in);
    ASSERT_EQ(rows.size(), 4u);
    // The spaces around the cell are trimmed; left in, they would make the UPN differ from the one
    // stored for the pupil.
    EXPECT_EQ(rows[0].upn, "A123456789012");
    // Dates are read day first: 05/03/2005 is 5 March and not 3 May. Row 4 shows that the day and
    // month may have one digit, and row 5 that the year-first form gives no date.
    EXPECT_EQ(rows[0].dob, dbf::Date::fromYmd(2005, 3, 5));
    EXPECT_EQ(rows[0].sex, "F");
    EXPECT_FALSE(rows[1].dob.has_value()) << "31/02/2005 is no date";
    EXPECT_EQ(rows[1].sex, "F");
    EXPECT_EQ(rows[2].dob, dbf::Date::fromYmd(2005, 3, 5));
    EXPECT_EQ(rows[2].sex, "M");
    EXPECT_FALSE(rows[3].dob.has_value());
    EXPECT_EQ(rows[3].sex, "");
    // Headings are compared after trimming and without regard to case, so columns 1 and 2 both
    // match and the later one is returned. The row and the result count from 1, and -1 means there
    // is no such heading.
    EXPECT_EQ(columnOfHeading(gridOf({{"English", " english ", "Maths"}}), 1, "ENGLISH"), 2) << "the last equal column";
    EXPECT_EQ(columnOfHeading(gridOf({{"English"}}), 1, "Maths"), -1);
}

// ---- the wizard on a demo tree

struct Confirming : validation::MatchServices {
    // The report has no reader in a test, so the preview does nothing. Together with the yes given
    // below, this lets the real matching run through without a person at the screen.
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
};

// Gives each test its own demo tree with the import lock held and the wizard's tables open, plus
// two real pupils to import for. The services it hands out mostly run the real steps and write
// down what was called in events, so that a test can check the order and number of steps as well
// as the tables.
class ExcelWizardTest : public ::testing::Test {
protected:
    ExcelWizardTest() {
        t.ui.answerByText = true;
        // EXPECT and not ASSERT, since a constructor cannot return early in the way ASSERT needs.
        // If the lock fails the test still runs, and this is the failure to read first.
        EXPECT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(t.ctx), t.ui,
                                              core::daAudit | core::daPupilData | core::daImport,
                                              "Importing Excel or CSV data"));
        t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, "AUD_ImportExcel");
        const auto now = t.rows("Data/PPD/2011.dbf");
        // Takes the first two pupils who are also in the 2011 year table and have a full
        // 13-character UPN. There may be fewer, which is why tests assert the size of the list
        // before they index it.
        for (const Row &p : t.rows("Data/PPD/Pupils.dbf")) {
            const bool current = std::any_of(now.begin(), now.end(), [&](const Row &r) { return r.at("PUPIL_ID") == p.at("PUPIL_ID"); });
            if (current && p.at("UPN").size() == 13) pupils.push_back(p);
            if (pupils.size() == 2) break;
        }
        EXPECT_TRUE(OpenExcelImportTablesWithRetry(mappingWizardParts(t.ctx), t.ui));
    }
    // Runs while t still exists, as members are destroyed after the destructor's body. Tests that
    // have already released the tables come through here again.
    ~ExcelWizardTest() override { releaseExcelImportTables(mappingWizardParts(t.ctx)); }

    // The functions returned hold this fixture's address, so a wizard given them must not outlive
    // the test. The wizards are locals of the tests for that reason.
    AssessmentServices services() {
        AssessmentServices s;
        // Writes down the number of staged rows before matching starts, for instance "match CSV
        // file 3". With matchAnswer false the real matching is not called at all and the wizard
        // sees the same answer as when a person declines.
        s.match = [this](core::TableComponent &staging, std::string_view system, std::string_view file,
                         validation::RecordMarks &marks) {
            events.push_back("match " + std::string(system) + " " + std::to_string(staging.recordCount()));
            return matchAnswer &&
                   validation::MatchPupilsToScores(t.ctx.dmPupilData, t.ui, confirming, staging, system, file, marks);
        };
        s.preview = [this](std::string_view report, std::string_view kind) {
            events.push_back("preview " + std::string(report) + " of " + std::string(kind));
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        // The standard step is copied before its place is taken. A wrapper that called
        // s.bulk.createRestorePoint itself would have no way to reach the real one.
        const auto make = s.bulk.createRestorePoint;
        s.bulk.createRestorePoint = [this, make](std::string_view type, std::string &archive) {
            const bool made = make(type, archive);
            events.push_back("restore point " + std::string(type));
            // Taken as soon as the restore point has been made and before any pupil row is
            // written, so it is the state that a failed import has to come back to.
            atRestorePoint = tarlo::shell::test::snapshot(t.data("Data/PPD"));
            return made;
        };
        // Looks the capture up at each call and not once when the services are made.
        s.editCapture = [this] { return &t.startup->auditTrail()->editCapture(); };
        // Answers yes whenever it is asked, so that no test stops at the question of writing over
        // an earlier import.
        s.confirmOverwrite = [](core::ImportRun &, const core::TLogImportRecord &, const core::TLogImportRecord &) {
            return true;
        };
        return s;
    }

    // Writes the text byte for byte, so the line ends are those given. A second call with the
    // default name writes to the same path; a test that needs two files side by side passes a
    // name.
    std::string csv(const std::string &text, const std::string &name = "marks.csv") {
        const std::string path = t.file(name);
        tarlo::shell::test::writeBytes(path, text);
        return path;
    }
    // Reads the file and takes row 1 as headings, row 2 as the first data row.
    void toStage4(ExcelImportWizard &w, const std::string &path) {
        // A failed ASSERT in here returns from this helper and not from the test, which then
        // carries on at the wrong stage. The first failure printed is the one to follow.
        ASSERT_TRUE(w.readFile(path)) << said();
        w.clickRow(1);
        ASSERT_TRUE(w.nextEnabled()) << said();
        w.next();
        ASSERT_EQ(w.stage(), 3) << said();
        // The same call has two meanings: in Stage 2 it chooses the heading row, in Stage 3 the
        // first data row. The order of clicks and steps therefore cannot be changed.
        w.clickRow(2);
        w.next();
        ASSERT_EQ(w.stage(), 4);
    }
    // Fails when the heading is not in the list of free ones, so a misspelt heading or one already
    // linked elsewhere shows up here and not as a puzzling result later.
    void link(ExcelImportWizard &w, const char *field, const std::string &heading) {
        ASSERT_TRUE(w.linkHeading(w.columns().rowOfField(field), heading)) << field;
    }
    // Read with the wizard's tables released: it holds them exclusively, and opens them again
    // before it stages.
    std::string stored(const std::string &year, const Row &pupil, const std::string &field) {
        // The tables are left released on return. A test that goes on to use them directly,
        // without the wizard's own reopening, has to open them again first.
        releaseExcelImportTables(mappingWizardParts(t.ctx));
        for (const Row &r : t.rows("Data/PPD/" + year + ".dbf"))
            if (r.at("PUPIL_ID") == pupil.at("PUPIL_ID")) return r.at(field);
        // No real value looks like this, so a pupil missing from the year table fails the
        // comparison with a readable message.
        return "?";
    }
    // The rows keep the table's order, so the last one returned is the one appended last.
    std::vector<Row> logRows(const std::string &type) {
        std::vector<Row> out;
        for (const Row &r : t.rows("Data/AUD/ImportLog.dbf"))
            if (r.at("DATATYPE") == type) out.push_back(r);
        return out;
    }
    // Every message shown so far, one to a line, for use as the failure text: a wizard that stops
    // at the wrong stage has usually said why.
    std::string said() {
        std::string all;
        for (const ui::Message &m : t.ui.messages()) all += "\n- " + m.text;
        return all;
    }
    // Looks for the text anywhere in all messages since the test began, so an earlier message can
    // satisfy it. Where the same message may come twice, count the messages or look at the last
    // one instead.
    bool shown(const std::string &part) {
        for (const ui::Message &m : t.ui.messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Two lookups: the level's name gives its score, and the score gives the code on the scale
    // asked for. The year tables hold the code, so a level's name cannot be compared with them
    // directly.
    int code(const std::string &level, const char *scale = "NC") {
        const core::LevelTable &levels = t.ctx.lookups.Levels;
        return core::CodeForScore(levels, scale, core::LevelNameToScore(levels, level));
    }

    // Declared before the other members and so destroyed after them; the services and the matching
    // refer to it throughout.
    pupils::test::PupilImportTree t;
    Confirming confirming;
    std::vector<Row> pupils;
    std::vector<std::string> events;
    bool matchAnswer = true;
    // Empty until a restore point is made, so it also tells whether one was made at all.
    std::map<std::string, std::string> atRestorePoint;
};

TEST_F(ExcelWizardTest, ParseErrorsAndTheRowChoicesWithTheirMessages) {
    ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
    EXPECT_EQ(w.stage(), 1);
    // One label for the current year and one for each history year, the current one first.
    EXPECT_EQ(static_cast<int>(w.yearLabels().size()), t.ctx.years.HistoryYearCount + 1);
    EXPECT_EQ(w.yearLabels()[0], "2010/2011");
    EXPECT_EQ(w.importDescription(), "Importing assessment results for 2010/2011");
    EXPECT_EQ(w.kindCaption(ImportKind::Target2), "Year-ahead targets for 2011/2012");
    EXPECT_EQ(w.fieldStatus(), "Subject mapping: Default");

    const std::string corrupt = t.file("corrupt.xlsx");
    // Starts with the zip signature that real xlsx files have, followed by bytes that are no
    // archive. The file therefore passes for a workbook at first sight and fails while being
    // parsed.
    tarlo::shell::test::writeBytes(corrupt, std::string("PK\x03\x04", 4) + std::string(3000, 'Z'));
    EXPECT_FALSE(w.readFile(corrupt));
    EXPECT_EQ(w.stage(), 1);
    EXPECT_TRUE(shown("Unable to parse file '" + corrupt + "', process aborted.")) << said();
    EXPECT_TRUE(shown("\r\rError: ")) << said();

    // Row 1 repeats English in another case and must be refused; row 2 is a good heading row below
    // it. One file thus shows both a refused choice and a second try without reading it again.
    const std::string file = csv("Upn,English,ENGLISH\r\nUPN,English,Reading\r\nA123456789012,3a,2b\r\n");
    ASSERT_TRUE(w.readFile(file));
    EXPECT_EQ(w.stage(), 2);
    EXPECT_EQ(w.sourceDescription(), "CSV file");
    EXPECT_FALSE(w.nextEnabled());
    w.clickRow(1);
    EXPECT_TRUE(shown("Sorry, that row has duplicate headings in it")) << said();
    EXPECT_FALSE(w.nextEnabled());
    w.clickRow(2);
    EXPECT_TRUE(w.nextEnabled());
    EXPECT_EQ(w.rowLabel(2), "HEADINGS");
    EXPECT_EQ(w.rowLabel(3), "3");
    w.next();
    ASSERT_EQ(w.stage(), 3);
    EXPECT_FALSE(w.nextEnabled());
    // The heading row itself and the row above it are both too high for data. The messages are
    // counted for each click, because the text is the same both times and a search would find the
    // first one again.
    for (int row : {2, 1}) {
        const auto before = t.ui.messages().size();
        w.clickRow(row);
        EXPECT_FALSE(w.nextEnabled()) << row;
        ASSERT_EQ(t.ui.messages().size(), before + 1) << row;
        EXPECT_EQ(t.ui.messages().back().text, kFirstRowTooHigh);
    }
    w.clickRow(3);
    EXPECT_TRUE(w.nextEnabled());
    w.next();
    ASSERT_EQ(w.stage(), 4);
    EXPECT_FALSE(w.nextEnabled()) << "UPN not mapped";
    link(w, "READING", "Reading");
    EXPECT_FALSE(w.nextEnabled()) << "UPN not mapped";
    link(w, "UPN", "UPN");
    EXPECT_TRUE(w.nextEnabled());
    EXPECT_EQ(w.fieldStatus(), "Subject mapping: * Default");
    // Taking the UPN link away must disable Next again: the rule is checked after every change and
    // not just when the stage is entered.
    w.unlinkRow(w.columns().rowOfField("UPN"));
    EXPECT_FALSE(w.nextEnabled());

    // Back to Stage 2 and a file with a blank heading over data.
    w.back();
    // Two steps back, from Stage 4 through 3 to 2, where another file may be read in place of the
    // current one.
    w.back();
    ASSERT_EQ(w.stage(), 2);
    ASSERT_TRUE(w.readFile(csv("UPN,,Reading\r\nA123456789012,x,2b\r\n", "blank.csv")));
    w.clickRow(1);
    EXPECT_TRUE(shown("Blank headings found for columns that contain data\r\rPlease either click")) << said();
    EXPECT_FALSE(w.nextEnabled());
}

// The two scored columns hold 3a, 3A and 0, and 1c, 0 and 2b, with a blank in each. Zeros and
// blanks are left out and 3A joins 3a, which leaves three values. The names are not listed, as
// SURNAME is not a scored field.
TEST_F(ExcelWizardTest, TheValueListHoldsEachScoredColumnsValuesOnce) {
    ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
    toStage4(w, csv("UPN,English,Reading,Name\r\n"
                    "A123456789012,3a,1c,Amy\r\n"
                    "B123456789012,3A,0,Ben\r\n"
                    "C123456789012,,2b,Cal\r\n"
                    "D123456789012,0,,Dee\r\n"));
    link(w, "UPN", "UPN");
    link(w, "SURNAME", "Name");
    // UPN alone is enough to enable Next, so the rule that something scored must be linked is
    // checked on the click, with a message and no change of stage.
    w.next();
    EXPECT_EQ(w.stage(), 4) << "nothing scored is linked";
    EXPECT_TRUE(shown("At least one field that can be scored must be mapped. ")) << said();
    link(w, "ENGLISH", "English");
    link(w, "READING", "Reading");
    w.next();  // the unmapped-columns warning answered Yes
    ASSERT_EQ(w.stage(), 5) << said();
    std::vector<std::string> names;
    for (const MappingRow &r : w.values().rows()) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"1c", "2b", "3a"})) << "English, the first scored field, included";
    // Levels linked survive a trip back to Stage 4.
    w.linkLevel(w.values().find("3a"), "3a");
    w.back();
    w.next();
    ASSERT_EQ(w.stage(), 5);
    EXPECT_EQ(w.values().levelOf("3A"), "3a");
}

TEST_F(ExcelWizardTest, FinishWritesResultsOrTargetsWithHistoryAndOneLogRow) {
    ASSERT_EQ(pupils.size(), 2u);
    const Row &a = pupils[0], &b = pupils[1];
    const std::string method = std::to_string(core::auditMethodId(t.ctx.audit, "AUD_ImportExcel"));
    ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
    w.selectKind(ImportKind::Results);
    // The third UPN belongs to no pupil. It is staged and offered to the matching, hence the 3 in
    // the event below, but only two rows are written.
    toStage4(w, csv("UPN,Eng,Read,Inter\r\n" + a.at("UPN") + ",3a,2b,3a\r\n" + b.at("UPN") + ",1c,,\r\n" +
                    "Z999999999999,3a,3a,3a\r\n"));
    const struct {
        ImportKind kind;
        const char *type;
        const char *reading, *writing;  // fields written
        const char *previewed;          // what the preview lists
    } kinds[] = {{ImportKind::Results, "RES", "READING", "WRITING", "assessment results for 2010/2011"},
                 {ImportKind::Target1, "T1", "READ_T1", "WRITE_T1", "current-year targets for 2010/2011"},
                 {ImportKind::Target2, "T2", "READ_T2", "WRITE_T2", "year-ahead targets for 2011/2012"}};
    // One wizard makes all three imports from one file. The first pass finds it already in Stage
    // 4; the later ones start in Stage 2, where answering Yes to importing more data has left it.
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.type);
        // Kept so that the two target imports can be shown to leave the pupil's result alone.
        const std::string resultBefore = stored("2011", a, "READING");
        const auto logBefore = logRows(k.type).size();
        events.clear();
        if (w.stage() == 2) {
            // More data from the same file: the grids stay, the heading row is chosen again.
            EXPECT_FALSE(w.nextEnabled());
            w.clickRow(1);
            w.selectKind(k.kind);
            w.next();
            w.next();  // the first data row is still row 2
            ASSERT_EQ(w.stage(), 4);
            EXPECT_EQ(w.columns().headingOf("READING"), "") << "leaving Stage 2 clears the mapping";
        }
        link(w, "UPN", "UPN");
        link(w, "ENGLISH", "Eng");
        link(w, "READING", "Read");
        link(w, "INTERACT", "Inter");
        EXPECT_EQ(w.kind(), k.kind);
        w.next();
        ASSERT_EQ(w.stage(), 5) << said();
        for (const char *level : {"3a", "2b", "1c"}) w.linkLevel(w.values().find(level), level);
        w.next();
        ASSERT_EQ(w.stage(), 7) << said();
        // Exactly one match and one preview, in that order. Comparing the whole list also proves
        // that nothing else ran before Finish.
        EXPECT_EQ(events, (std::vector<std::string>{"match CSV file 3",
                                                    std::string("preview ExcelDataReport of ") + k.previewed}))
            << "no restore point before Finish";
        EXPECT_TRUE(w.nextEnabled());
        EXPECT_EQ(w.nextCaption(), "Finish");
        // Yes leads back to Stage 2 for the next kind; No after the last kind closes the wizard.
        t.ui.byText = {{"If you would like to import more data", k.kind == ImportKind::Target2 ? ui::Button::No : ui::Button::Yes}};
        w.next();
        EXPECT_EQ(w.lastWrite().written, 2u) << said();
        EXPECT_EQ(events.back(), "restore point BCK_XLS") << "one, on Finish";
        EXPECT_EQ(std::count(events.begin(), events.end(), "restore point BCK_XLS"), 1);

        // Reading's own value wins over English; Writing from English; a value without a level
        // (b's blank Reading) leaves English's; INTERACT 18 staged as 16 on the P scale.
        EXPECT_EQ(stored("2011", a, k.reading), std::to_string(code("2b")));
        EXPECT_EQ(stored("2011", a, k.writing), std::to_string(code("3a")));
        EXPECT_EQ(stored("2011", b, k.reading), std::to_string(code("1c")));
        if (k.kind != ImportKind::Results) EXPECT_EQ(stored("2011", a, "READING"), resultBefore);
        if (k.kind == ImportKind::Results) {
            // The code for 16 is looked up and not written out. Where the lookup has no such level
            // on this scale, the check is skipped.
            const int interact = core::CodeForScore(t.ctx.lookups.Levels, "PS", 16);
            if (interact > 0) EXPECT_EQ(stored("2011", a, "INTERACT"), std::to_string(interact));
        }
        bool history = false;
        for (const Row &h : t.rows("Data/AUD/History_2011.dbf"))
            if (h.at("PUPIL_ID") == a.at("PUPIL_ID") && h.at("METHOD_ID") == method) history = true;
        EXPECT_TRUE(history);
        const auto log = logRows(k.type);
        // One log row for the whole import, although two pupils were written. Its year is the year
        // table's, 2011, even for the targets that are labelled 2011/2012.
        ASSERT_EQ(log.size(), logBefore + 1);
        EXPECT_EQ(log.back().at("YEAR"), "2011");
        EXPECT_EQ(log.back().at("METHOD_ID"), method);
        EXPECT_TRUE(shown("Rows written: 2")) << said();
        EXPECT_EQ(w.stage(), k.kind == ImportKind::Target2 ? 7 : 2);
    }
    EXPECT_TRUE(w.closed());
    EXPECT_TRUE(shown("Import of year-ahead targets for 2011/2012 from Excel/CSV data export file completed."));
}

TEST_F(ExcelWizardTest, DeclinedMatchingDisablesFinishAndBlankRowsQuit) {
    ASSERT_FALSE(pupils.empty());
    const Row &a = pupils[0];
    const std::string before = stored("2011", a, "READING");
    // Must be set before the wizard reaches the matching, which happens on the step from Stage 5
    // to 7.
    matchAnswer = false;
    ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
    toStage4(w, csv("UPN,Reading\r\n" + a.at("UPN") + ",3a\r\n,2b\r\n"));
    link(w, "UPN", "UPN");
    link(w, "READING", "Reading");
    w.next();
    w.linkLevel(w.values().find("3a"), "3a");
    w.linkLevel(w.values().find("2b"), "2b");
    const auto logBefore = logRows("RES").size();
    w.next();
    ASSERT_EQ(w.stage(), 7) << said();
    EXPECT_FALSE(w.nextEnabled());
    // Calling next directly gets round the disabled button. Nothing may happen: the stored result
    // and the log are compared with their earlier values below.
    w.next();
    EXPECT_EQ(stored("2011", a, "READING"), before);
    EXPECT_EQ(logRows("RES").size(), logBefore);
    // The event says 1 although the file has two data rows, as the row without a UPN is not
    // staged. There is no preview after a declined matching.
    EXPECT_EQ(events, std::vector<std::string>{"match CSV file 1"}) << "no restore point";

    // Only the row without a UPN below the headings: nothing staged, Quit.
    w.back();
    w.back();
    // Three steps back lead from Stage 7 to 5, 4 and 3. The links made in Stage 4 survive this,
    // which is why the two steps forward below need no new linking.
    w.back();
    ASSERT_EQ(w.stage(), 3);
    w.clickRow(3);
    w.next();
    w.next();
    ASSERT_EQ(w.stage(), 5) << said();
    events.clear();
    w.next();
    EXPECT_EQ(w.stage(), 5);
    EXPECT_TRUE(events.empty()) << "nothing staged: no matching, no restore point";
    EXPECT_EQ(w.nextCaption(), "Quit");
    EXPECT_TRUE(shown("The selected Excel/CSV data export file does not contain any results for 2010/2011 - import "
                      "aborted.\rClick \"Back\" to change import settings or \"Quit\" to finish."))
        << said();
    // Next now acts as Quit and closes the wizard from Stage 5.
    w.next();
    EXPECT_TRUE(w.closed());
}

TEST_F(ExcelWizardTest, AFormulaOrAnOverlongNameIsRefusedBeforeAnythingIsStaged) {
    ASSERT_FALSE(pupils.empty());
    // The doubled quotes are CSV quoting, so the first cell is read as a formula with single
    // quotes in it. The second name has 38 characters, 26 and then 12 more, against a limit of 35.
    // The messages name the field SURNAME and not the file's heading Name.
    const struct {
        const char *surname;
        const char *said;
    } cases[] = {{"=HYPERLINK(\"\"http://x\"\",\"\"a\"\")", "Line 2, column SURNAME: "},
                 {"Abcdefghijklmnopqrstuvwxyzabcdefghijkl", "Line 2, column SURNAME: the value is longer than 35"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
        toStage4(w, csv("UPN,Name,Reading\r\n" + pupils[0].at("UPN") + ",\"" + c.surname + "\",3a\r\n"));
        link(w, "UPN", "UPN");
        link(w, "SURNAME", "Name");
        link(w, "READING", "Reading");
        w.next();
        // The file holds a single value, 3a, so it is row 0.
        w.linkLevel(0, "3a");
        events.clear();
        w.next();
        EXPECT_EQ(w.stage(), 5);
        EXPECT_TRUE(shown(c.said)) << said();
        EXPECT_TRUE(events.empty()) << "no matching, no preview, no restore point";
        // The staging table can be read here only once the wizard's tables are released, and it
        // must be empty after the refusal. They are opened again below for the next case's wizard.
        releaseExcelImportTables(mappingWizardParts(t.ctx));
        EXPECT_TRUE(t.rows("Data/IMP/InterimCTF.DBF").empty());
        ASSERT_TRUE(OpenExcelImportTablesWithRetry(mappingWizardParts(t.ctx), t.ui));
    }
}

TEST_F(ExcelWizardTest, AWriteFailingPartWayPutsTheRestorePointBack) {
    ASSERT_EQ(pupils.size(), 2u);
    AssessmentServices s = services();
    int written = 0;
    // Called with the number of each record before it is written. The first passes and is counted,
    // the second throws, so the failure comes when one pupil has already been changed.
    s.bulk.beforeRecord = [&written](int n) {
        if (n == 2) throw std::runtime_error("the disk is full");
        ++written;
    };
    ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, s);
    toStage4(w, csv("UPN,Reading\r\n" + pupils[0].at("UPN") + ",3a\r\n" + pupils[1].at("UPN") + ",2b\r\n"));
    link(w, "UPN", "UPN");
    link(w, "READING", "Reading");
    w.next();
    w.linkLevel(w.values().find("3a"), "3a");
    w.linkLevel(w.values().find("2b"), "2b");
    w.next();
    ASSERT_EQ(w.stage(), 7) << said();
    EXPECT_TRUE(atRestorePoint.empty()) << "no restore point before Finish";
    const auto logBefore = logRows("RES").size();
    w.next();
    EXPECT_EQ(written, 1) << "the first row was written";
    EXPECT_EQ(w.stage(), 7);
    EXPECT_EQ(t.ui.messages().back().text, "The import could not be completed: the disk is full\r\rThe data has been "
                                           "restored to its state before the import.")
        << said();
    // Checked before the comparison below, which would say nothing about the restoring if no
    // snapshot had been taken.
    EXPECT_FALSE(atRestorePoint.empty());
    // Compares the whole pupil data folder with its state at the restore point, so the first
    // pupil's row, already written, must be back as it was.
    EXPECT_EQ(tarlo::shell::test::snapshot(t.data("Data/PPD")), atRestorePoint);
    EXPECT_EQ(logRows("RES").size(), logBefore);
    EXPECT_FALSE(w.nextEnabled()) << "nothing left to finish";
}

// ---- mapping sets

TEST_F(ExcelWizardTest, SavedSetsTheirRowsIdsAndNames) {
    ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
    toStage4(w, csv("UPN,English,Maths\r\nA123456789012,3a,2b\r\n"));
    link(w, "UPN", "UPN");
    link(w, "ENGLISH", "English");

    // With the template active only a new set can be saved.
    SaveTransform answer = w.saveSetup();
    // The caption follows the stage: in Stage 4 the wizard saves the field mapping, and in Stage 5
    // the same call gives the value mapping.
    EXPECT_EQ(answer.caption(), "Save Field Mapping Set");
    EXPECT_FALSE(answer.modificationsEnabled());
    EXPECT_FALSE(answer.saveNew(t.ui, "  ", "", kExcelImportHelpContext));
    EXPECT_TRUE(shown("Please enter a name for the Mapping Set, for future reference. "));
    EXPECT_FALSE(answer.saveNew(t.ui, "Default", "", kExcelImportHelpContext));
    EXPECT_TRUE(shown("Sorry a Field Mapping Set already exists with this name.\rIf you wish to over-write the "
                      "existing Mapping Set select the option to \"Save Modifications\". "))
        << said();
    // Accepting a name only fills in the answer; the set is written by saveMappingSet on the next
    // line. A refused name, blank or already used, leaves the answer open for another try.
    ASSERT_TRUE(answer.saveNew(t.ui, "Year 6 marks", "Spring", kExcelImportHelpContext));
    w.saveMappingSet(answer);
    EXPECT_TRUE(shown("Your New Field Mapping Set has been saved. ")) << said();
    EXPECT_EQ(w.fieldSetName(), "Year 6 marks");
    EXPECT_EQ(w.fieldStatus(), "Subject mapping: Year 6 marks");

    // The value set of Stage 5 takes the next id of the same counter.
    link(w, "MATHS", "Maths");
    w.next();
    ASSERT_EQ(w.stage(), 5) << said();
    w.linkLevel(w.values().find("3a"), "3a");
    SaveTransform values = w.saveSetup();
    EXPECT_EQ(values.caption(), "Save Value Mapping Set");
    ASSERT_TRUE(values.saveNew(t.ui, "Levels", "", kExcelImportHelpContext));
    w.saveMappingSet(values);
    EXPECT_EQ(w.valueStatus(), "Value mapping: Levels");
    releaseExcelImportTables(mappingWizardParts(t.ctx));

    std::map<std::string, Row> fieldSets, valueSets;
    for (const Row &r : t.rows("Data/IMP/FieldImportTransform.dbf")) fieldSets[r.at("NAME")] = r;
    for (const Row &r : t.rows("Data/IMP/ValueImportTransform.dbf")) valueSets[r.at("NAME")] = r;
    // Checked first, because indexing the map with a missing name would add an empty row and at()
    // would then throw instead of failing with a message.
    ASSERT_TRUE(fieldSets.count("Year 6 marks"));
    ASSERT_TRUE(valueSets.count("Levels"));
    EXPECT_EQ(fieldSets["Year 6 marks"].at("TYPE"), "XLS");
    EXPECT_EQ(valueSets["Levels"].at("TYPE"), "XLS");
    const int fieldId = std::stoi(fieldSets["Year 6 marks"].at("TXFRMID"));
    EXPECT_EQ(std::stoi(valueSets["Levels"].at("TXFRMID")), fieldId + 1);
    // The counter holds the last id given out and not the next free one: the field set took one,
    // the value set the one after, and that second id is what is stored.
    EXPECT_EQ(t.rows("Data/SET/Counter.dbf")[0].at("NEXT_IMP"), std::to_string(fieldId + 1));

    // The template's rows, the linked headings and the scored flags; MATHS was linked after the save.
    std::vector<std::string> rows;
    // Each row is made into one text of field, heading and a star if it is scored, so "MATHS=*" is
    // a scored field with no heading linked.
    for (const Row &r : t.rows("Data/IMP/IMPORTTRANSFORMFIELDS.DBF"))
        if (r.at("TXFRMID") == std::to_string(fieldId))
            rows.push_back(r.at("TARLO_VAL") + "=" + r.at("IMPORT_VAL") + (r.at("IS_SCORED") == "T" ? "*" : ""));
    // A set stores every row of the template, linked or not.
    ASSERT_EQ(rows.size(), 42u);
    EXPECT_EQ(rows[0], "UPN=UPN");
    EXPECT_EQ(rows[5], "ENGLISH=English*");
    EXPECT_EQ(rows[11], "MATHS=*");
    std::vector<std::string> levels;
    for (const Row &r : t.rows("Data/IMP/IMPORTTRANSFORMVALUES.DBF"))
        if (r.at("TXFRMID") == std::to_string(fieldId + 1)) levels.push_back(r.at("IMPORT_VAL") + "=" + r.at("TARLO_VAL"));
    // A value without a level is saved as well, with the level blank.
    EXPECT_EQ(levels, (std::vector<std::string>{"2b=", "3a=3a"}));
}

TEST_F(ExcelWizardTest, ModificationsKeepTheSetAndOtherWizardsSetsAreNotOffered) {
    {
        // This wizard goes out of scope before the tables are released and a second one is made,
        // so the set is read back from the tables and not from memory.
        ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
        toStage4(w, csv("UPN,English\r\nA123456789012,3a\r\n"));
        link(w, "UPN", "UPN");
        link(w, "ENGLISH", "English");
        SaveTransform answer = w.saveSetup();
        ASSERT_TRUE(answer.saveNew(t.ui, "Termly", "first", kExcelImportHelpContext));
        w.saveMappingSet(answer);
    }
    // An AM7 set of the same table.
    releaseExcelImportTables(mappingWizardParts(t.ctx));
    {
        core::TableComponent &headers = t.ctx.dmImport.taFieldImportTransform;
        // The table stays open for this block; it is left before the wizard's tables are opened
        // exclusively again.
        core::OpenedTable h(headers);
        h->append();
        h->setField("TXFRMID", dbf::Value::number(90));
        h->setField("NAME", dbf::Value::text("AM7 aspects"));
        h->setField("TYPE", dbf::Value::text("AM7"));
        h->post();
    }
    ASSERT_TRUE(OpenExcelImportTablesWithRetry(mappingWizardParts(t.ctx), t.ui));
    ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
    EXPECT_EQ(w.fieldSetNames(), (std::vector<std::string>{"Default", "Termly"}));
    EXPECT_TRUE(w.fieldSetChooserEnabled());
    // The set exists in the table but its type is not XLS, so naming it outright is refused just
    // as it is missing from the list.
    EXPECT_FALSE(w.chooseFieldSet("AM7 aspects"));
    EXPECT_TRUE(shown("A problem has occurred while selecting the Field Mapping Set"));
    // Chosen before any file has been read. The set is kept by name and its links are made once
    // the headings are known, on entering Stage 4.
    ASSERT_TRUE(w.chooseFieldSet("Termly"));
    EXPECT_EQ(w.fieldSetDescription(), "first");
    // The file lacks English: the set links UPN only and counts as saved.
    toStage4(w, csv("UPN,Maths\r\nA123456789012,3a\r\n", "other.csv"));
    EXPECT_EQ(w.columns().headingOf("UPN"), "UPN");
    EXPECT_EQ(w.columns().headingOf("ENGLISH"), "");
    EXPECT_EQ(w.fieldStatus(), "Subject mapping: Termly");
    link(w, "MATHS", "Maths");
    EXPECT_EQ(w.fieldStatus(), "Subject mapping: * Termly");
    SaveTransform answer = w.saveSetup();
    ASSERT_TRUE(answer.modificationsEnabled());
    // Takes a description but no name: a modification goes to the set that is active, which is
    // also why the template does not allow it.
    ASSERT_TRUE(answer.saveModifications(t.ui, "second", kExcelImportHelpContext));
    w.saveMappingSet(answer);
    EXPECT_TRUE(shown("Your Field Mapping Set has been updated and saved. ")) << said();
    EXPECT_EQ(w.fieldStatus(), "Subject mapping: Termly");
    releaseExcelImportTables(mappingWizardParts(t.ctx));
    std::string id;
    for (const Row &r : t.rows("Data/IMP/FieldImportTransform.dbf"))
        if (r.at("NAME") == "Termly") {
            id = r.at("TXFRMID");
            EXPECT_EQ(r.at("DESCRIPT"), "second");
        }
    std::map<std::string, std::string> linked;
    int count = 0;
    for (const Row &r : t.rows("Data/IMP/IMPORTTRANSFORMFIELDS.DBF"))
        if (r.at("TXFRMID") == id) {
            ++count;
            linked[r.at("TARLO_VAL")] = r.at("IMPORT_VAL");
        }
    EXPECT_EQ(count, 42) << "updated in place, nothing appended";
    EXPECT_EQ(linked["MATHS"], "Maths");
    // Saving stores what the editor shows, so a link the set used to have is blanked when the
    // present file had no such heading.
    EXPECT_EQ(linked["ENGLISH"], "") << "the file lacked English, so the editor held none";
}

TEST_F(ExcelWizardTest, ACounterLockedElsewhereSavesNothing) {
    ExcelImportWizard w(mappingWizardParts(t.ctx), t.ui, services());
    toStage4(w, csv("UPN,English\r\nA123456789012,3a\r\n"));
    link(w, "UPN", "UPN");
    releaseExcelImportTables(mappingWizardParts(t.ctx));
    const auto headersBefore = t.rows("Data/IMP/FieldImportTransform.dbf").size();
    ASSERT_TRUE(OpenExcelImportTablesWithRetry(mappingWizardParts(t.ctx), t.ui));
    // Another computer holds the counter's record.
    dbf::Cursor other;
    dbf::CursorOptions options;
    options.password = t.ctx.tablePassword();
    other.open(t.data("Data/SET/Counter.dbf"), options);
    other.first();
    // The lock is held by a cursor of its own, so the writer below meets it as it would one from
    // another computer. Without the ASSERT a failed lock would make the test pass or fail for the
    // wrong reason.
    ASSERT_TRUE(other.lockRecord(0, 100));
    // The writer is made directly and not through the wizard, so that its waiting time can be cut
    // to 50 ms below.
    MappingSetWriter writer(t.ctx.dmImport, t.ctx.dmSettings.taCounter, t.ui, SetSource::Excel,
                            kExcelImportHelpContext);
    writer.counterLockWaitMs = 50;
    // The answer is the name of the set that is active afterwards: with nothing saved it is still
    // the template and not the name asked for.
    EXPECT_EQ(writer.SaveNewFieldTransform(w.columns(), "Locked out", ""), "Default");
    EXPECT_TRUE(shown(kCounterLocked)) << said();
    other.unlockRecord();
    other.close();
    releaseExcelImportTables(mappingWizardParts(t.ctx));
    // The same number of sets as before: a new set needs an id from the counter, and without one
    // no header row may be left behind.
    EXPECT_EQ(t.rows("Data/IMP/FieldImportTransform.dbf").size(), headersBefore);
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
