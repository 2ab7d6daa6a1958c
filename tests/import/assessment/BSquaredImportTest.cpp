// The B Squared import: strands placed by name and book, the two combinations, the completion
// rounding, the rescaling of the foundation strands and the interpolation through the shipped
// cross-reference; whole imports on the School demo tree of the generator's export and of small
// files written here from the export's layout, broken and hostile files included.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/Text.h"
#include "import/assessment/BSquaredImport.h"
#include "tests/import/assessment/AssessmentRunFixture.h"

namespace tarlo::imports::assessment::test {
namespace {

// BSQUAREDXREF.DBF as the program loads it: "BSQUARED=PSCORE".
core::StringList shippedScoreMap() {
    std::ifstream in(std::string(TARLO_SOURCE_DIR) + "/data/reference/BSQUAREDXREF.csv");
    std::string line;
    std::getline(in, line);
    core::StringList map;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Splits at the first comma only, so "a,b" becomes "a=b" and further commas would stay in
        // the value. Blank lines give no entry.
        if (!line.empty()) map.push_back(line.substr(0, line.find(',')) + "=" + line.substr(line.find(',') + 1));
    }
    return map;
}

// Checks the column choice alone, without an import. An empty list means that the result is
// ignored.
TEST(BSquaredPlacement, StrandsByNameAndBook) {
    using V = std::vector<std::string>;
    // The rows come in near pairs that fix the edges of each rule. "Primary" counts anywhere in
    // the book's title, while the core curriculum title has to match as a whole, so the one ending
    // in 2014 is still placed. That title shuts out Number but not Data Handling. An empty book
    // excludes nothing, and a strand name must match in full: "Reading and Writing" is not
    // "Reading".
    const struct {
        const char *name, *book;
        V columns;
    } cases[] = {
        {"English, Reading", "P Levels and NC", {"READING"}},
        {"ENGLISH, READING", "P Levels and NC", {"READING"}},  // names compared without case
        {"English, Reading", "Primary Steps", {}},              // a primary book in any case
        {"English, Reading", "Early PRIMARY", {}},
        {"English, Reading", "primary", {}},
        {"Mathematics, Number", "CORE NATIONAL CURRICULUM", {}},
        {"Mathematics, Number", "Core National Curriculum", {}},
        {"Mathematics, Number", "Core National Curriculum 2014", {"NUMBER"}},
        {"Mathematics, Number", "P Levels and NC", {"NUMBER"}},
        {"Mathematics, Data Handling", "CORE NATIONAL CURRICULUM", {"DATA"}},
        {"English, Spoken Language", "", {"SPEAK_LSTN"}},
        {"Computing, Computing", "", {"ICT"}},
        {"PSHE, PHSE", "", {"PSHE"}},
        {"Citizenship, Citizenship", "", {"CITIZEN"}},
        {"Religious Education, Learning from religion", "", {"RE_NC2"}},
        {"English, Reading and Writing", "", {}},
        {"", "", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(bSquaredColumnsFor(c.name, c.book), c.columns) << c.name << " / " << c.book;
}

TEST(BSquaredPlacement, SpeakingAndListeningAndScienceCombine) {
    // The combined strand replaces a SPEAKING value that is already there (3.0 becomes 4.5) and
    // creates the absent LISTENING.
    StagedValues alone{{"SPEAK_LSTN", 4.5}, {"SPEAKING", 3.0}};
    combineBSquaredStrands(alone);
    EXPECT_EQ(alone.at("SPEAKING"), 4.5);
    EXPECT_EQ(alone.at("LISTENING"), 4.5);

    // The general science value only fills gaps. PHYSPROC keeps its own 6.0, LIFEPROC counts as a
    // gap because it is 0, and the two absent strands are created with 5.0.
    StagedValues science{{"SCIENCE", 5.0}, {"PHYSPROC", 6.0}, {"LIFEPROC", 0.0}};
    combineBSquaredStrands(science);
    EXPECT_EQ(science.at("PHYSPROC"), 6.0);
    for (const char *c : {"SCIENQRY", "LIFEPROC", "MATERIALS"}) EXPECT_EQ(science.at(c), 5.0) << c;

    // Without a combined value nothing may be added, not even zeros, so the whole map is compared.
    StagedValues none{{"READING", 3.0}};
    combineBSquaredStrands(none);
    EXPECT_EQ(none, (StagedValues{{"READING", 3.0}}));
}

TEST(BSquaredValues, PercentageYearRescalingAndScores) {
    // Only a whole number with optional spaces and percent sign is read; all other text gives 0,
    // the value for which the import asks whether to continue.
    for (const auto &[text, percent] : std::vector<std::pair<const char *, int>>{
             {"75", 75}, {"75%", 75}, {" 80 % ", 80}, {"", 0}, {"%", 0}, {"abc", 0}, {"7.5", 0}, {"100", 100}})
        EXPECT_EQ(bSquaredCompletionPercentage(text), percent) << text;
    // The academic year carries the number of the year in which it ends and starts on 1 September,
    // so 31-08-2010 is 2010 and the next day is 2011. Dates without two-digit day and month and
    // the year last give 0.
    for (const auto &[date, year] : std::vector<std::pair<const char *, int>>{
             {"05-03-2011", 2011}, {"31-08-2010", 2010}, {"01-09-2010", 2011}, {"2011-03-05", 0}, {"5-3-2011", 0}})
        EXPECT_EQ(bSquaredAcademicYear(date), year) << date;

    // Only values from 14 up to 15 and from 17 up to 18 move. The pairs fit 12 + 3 × fraction for
    // the first range (14.3: 12 + 0.9 = 12.9) and 15 + 3 × fraction for the second (17.2: 15 + 0.6
    // = 15.6). The neighbours 13.9, 15.5, 16.5 and 18.0 show that the rest stays.
    const std::pair<double, double> rescaled[] = {{14.5, 13.5}, {14.3, 12.9}, {17.2, 15.6}, {15.5, 15.5},
                                                  {16.5, 16.5}, {13.9, 13.9}, {14.0, 12.0}, {18.0, 18.0}};
    // Compared with a tolerance, because tenths have no exact binary form.
    for (const auto &[x, y] : rescaled) EXPECT_NEAR(RescaleBSquaredValue(x), y, 1e-9) << x;

    const core::LevelTable levels = shippedLevels();
    const core::StringList map = shippedScoreMap();
    // A value between two entries is first interpolated and then moved to the nearest point of the
    // level table. For 11.3 the entries 11 (8.00) and 12 (10.00) give 8 + 0.3 × 2 = 8.6, which is
    // nearest to 9.0. 3.5 gives 2.25, half way between two points, and the higher one is taken.
    const std::pair<double, double> scores[] = {
        {0.05, 0},   // no score
        {1.3, 1.5},  // taken as 2
        {2.0, 1.5},  {3.5, 2.5},  // 2.25 between 2.00 and 2.50: the nearest point
        {11.3, 9.0},              // 8.6 between P8 and W
        {11.0, 8.0}, {13.0, 11.0}, {23.0, 21.0},  // the last entry: its own score
        {30.0, 0},                                // no entry
    };
    for (const auto &[x, score] : scores) EXPECT_DOUBLE_EQ(BSquaredValueToScore(x, map, levels), score) << x;
}

TEST(BSquaredConversion, CompletionRoundingRescalingAndCodes) {
    const core::LevelTable levels = shippedLevels();
    const core::StringList map = shippedScoreMap();
    // Holds pointers to the map and the levels, so both locals must live as long as it does. The
    // same object is used for all the steps below, and each step changes only what it needs.
    BSquaredConversion c;
    c.scoreMap = &map;
    c.levels = &levels;
    c.linked = {"READING", "WRITING", "NUMBER", "RE"};
    // Expected codes are looked up in the shipped table by score, so the checks state scores and
    // not code numbers. The cast is there because staged values are doubles.
    const auto code = [&levels](double score) { return static_cast<double>(core::CodeForScore(levels, "NC", score)); };

    // Completion 75: 11.8 rounds to 12 (10.00, 1c); 11.7 stays (9.4: W). Unlinked values keep
    // their fraction. With 0 every fraction rounds: 11.3 to 11 (P8), not W.
    c.completion = 75;
    // ART is the control: its fraction of 0.8 would reach the 75 percent too, but it is not in
    // `linked` and must come out as 3.8.
    StagedValues v{{"READING", 11.8}, {"WRITING", 11.7}, {"ART", 3.8}};
    c.apply(v);
    EXPECT_EQ(v.at("READING"), code(10.0));
    EXPECT_EQ(v.at("WRITING"), code(9.0));
    EXPECT_EQ(v.at("ART"), 3.8);
    c.completion = 0;
    StagedValues zero{{"READING", 11.3}};
    c.apply(zero);
    EXPECT_EQ(zero.at("READING"), code(8.0));

    // The foundation strands are rescaled whether linked or not; DATA below 13 becomes 0.
    c.completion = 100;
    StagedValues found{{"DATA", 14.5}, {"USING", 17.2}, {"ICT", 17.2}, {"MUSIC", 15.5}, {"PE", 16.5}};
    c.apply(found);
    EXPECT_NEAR(found.at("DATA"), 13.5, 1e-9);
    EXPECT_NEAR(found.at("USING"), 15.6, 1e-9);
    EXPECT_NEAR(found.at("ICT"), 15.6, 1e-9);
    EXPECT_EQ(found.at("MUSIC"), 15.5);
    EXPECT_EQ(found.at("PE"), 16.5);
    // The limit of 13 applies to the rescaled value: 14.3 becomes 12.9 and is therefore set to 0,
    // while 14.5 above became 13.5 and stayed.
    StagedValues low{{"DATA", 14.3}};
    c.apply(low);
    EXPECT_EQ(low.at("DATA"), 0);

    // A linked value of 0.05 has no score: code 0; 1.3 is coded as 2 (1.50, P1ii).
    StagedValues small{{"READING", 0.05}, {"NUMBER", 1.3}};
    c.apply(small);
    EXPECT_EQ(small.at("READING"), 0);
    EXPECT_EQ(small.at("NUMBER"), code(1.5));

    // Religious education from its two strands: 5 (3.00) and 7 (4.00) give the point nearest 3.50
    // (P3ii), not the code of either; with one strand its own score.
    StagedValues both{{"RE_NC1", 5}, {"RE_NC2", 7}, {"RE", 12}};
    c.apply(both);
    EXPECT_EQ(both.at("RE"), code(3.5));
    // RE is absent here and has to be created from the one strand, 7, with its score of 4.00.
    StagedValues second{{"RE_NC2", 7}};
    c.apply(second);
    EXPECT_EQ(second.at("RE"), code(4.0));
    c.linked = {"READING"};
    StagedValues unlinked{{"RE_NC1", 5}, {"RE_NC2", 7}, {"RE", 12}};
    c.apply(unlinked);
    EXPECT_EQ(unlinked.at("RE"), 12) << "RE not linked: neither coded nor derived";
}

// Adds the B Squared importer and a writer for small export files to the shared fixture.
class BSquaredImportTest : public AssessmentRunTest {
protected:
    BSquaredImportTest() : AssessmentRunTest("AUD_ImportBSQ") {}

    AssessmentResult import(const std::string &path) {
        // A new importer for each call, so a test that imports several files in turn carries no
        // importer state from one to the next; the tables of the tree do carry over.
        BSquaredImporter importer({t.ctx.dmImport.taInterimBSquared, t.ctx.lookups, t.ctx.years}, t.ui, "Import",
                                  std::string(TARLO_SOURCE_DIR) + "/data/mappings");
        return run(importer, path);
    }
    // A one-school export of the given pupils, each with one date and its results.
    std::string write(const std::string &name, const std::string &completion,
                      const std::vector<std::pair<Row, std::vector<std::array<const char *, 3>>>> &students,
                      const std::string &date = "05-03-2011") {
        // The texts are joined in without XML escaping, so names, strands and books passed here
        // must not contain characters such as & or <. The completion text goes in as given and may
        // be empty or end in a percent sign.
        std::string s = "<?xml version=\"1.0\"?>\n<BSquaredExport><School Name=\"Brookfield\" LeaNumber=\"999\" "
                        "DfesNumber=\"1234\" CompletionPercentage=\"" + completion + "\">\n";
        for (const auto &[p, results] : students) {
            s += "<Student><LastName>" + p.at("SURNAME") + "</LastName><FirstName>" + p.at("FORENAME") +
                 "</FirstName><Gender>" + p.at("SEX") + "</Gender><UPN>" + p.at("UPN") + "</UPN><Status Date=\"" +
                 date + "\">";
            for (const auto &[strand, value, book] : results)
                s += std::string("<Result Name=\"") + strand + "\" Value=\"" + value + "\" Book=\"" + book + "\"/>";
            s += "</Status></Student>\n";
        }
        s += "</School></BSquaredExport>\n";
        const std::string path = t.file(name);
        tarlo::shell::test::writeBytes(path, s);
        return path;
    }
    // Reads the staging table as the last import left it, with the values already converted to
    // codes.
    std::vector<Row> staged() { return t.rows("Data/IMP/INTERIMBSQUARED.DBF"); }
};

TEST_F(BSquaredImportTest, TheGeneratorsExportWritesTheLatestAssessmentOfEachYear) {
    // The log may already hold rows of this type, so only the growth is checked: two chosen years,
    // two more rows.
    const auto logBefore = logRows().size();
    const AssessmentResult r = import(files + "/bsquared_export.xml");
    ASSERT_EQ(r.outcome, ImportOutcome::Imported) << said();
    EXPECT_TRUE(shown("B Squared assessment data imported completed."));
    EXPECT_TRUE(shown("A report will now be displayed showing the assessment results that are about to be imported "
                      "into TARLO from the B Squared XML export file."));
    EXPECT_EQ(previews, std::vector<std::string>{"BSquaredDataReport"});
    EXPECT_GT(r.written, 0u);

    // Three dated assessments per pupil with results (the empty one is not staged); codes now.
    const std::vector<Row> rows = staged();
    std::map<std::string, std::vector<Row>> byUpn;
    for (const Row &s : rows) byUpn[s.at("UPN")].push_back(s);
    // Two dates fall in the academic year 2011 (October 2010 and March 2011) and one in the year
    // before.
    for (const auto &[upn, list] : byUpn) EXPECT_EQ(list.size(), 3u) << upn;
    int checked = 0;
    for (const Row &p : pupils) {
        const auto it = byUpn.find(p.at("UPN"));
        // Pupils without staged rows, or whose first staged row has status 99, are passed over.
        // The count after the loop makes sure that some pupils were really compared.
        if (it == byUpn.end() || it->second.front().at("STATUS") == "99") continue;
        // In 2011 the March assessment comes after October's and wins for every linked value.
        const Row *latest = nullptr;
        // ASSESSED begins with year and month as digits, so the prefix picks the March row
        // whatever the order of the rows.
        for (const Row &s : it->second)
            if (s.at("ASSESSED").starts_with("201103")) latest = &s;
        ASSERT_NE(latest, nullptr) << p.at("UPN");
        for (const char *f : {"READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "PHYSPROC", "RE"}) {
            const std::string v = latest->at(f);
            // Empty and zero values are left out, as they do not show that the March assessment
            // replaced an earlier one. The rest is compared as numbers, so a different number of
            // decimals in the two tables does not matter.
            if (!v.empty() && std::stod(v) > 0) {
                EXPECT_EQ(std::stod(stored("2011", p, f)), std::stod(v)) << p.at("UPN") << f;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    bool bsq = false;
    // At least one history row of the year must carry the audit method the fixture set for this
    // import.
    for (const Row &h : historyOf("2011")) bsq = bsq || h.at("METHOD_ID") == method;
    EXPECT_TRUE(bsq);
    EXPECT_EQ(logRows().size(), logBefore + 2);
    const std::string text = previewText("TfmBSquaredReport", t.ctx.dmImport.taInterimBSquared, "bsquared-preview");
    EXPECT_NE(text.find("B Squared"), std::string::npos) << text;
    // Both sides are put in capitals, so the check does not depend on how the preview writes
    // surnames.
    EXPECT_NE(core::upperAscii(text).find(core::upperAscii(rows.front().at("SURNAME"))), std::string::npos) << text;
}

TEST_F(BSquaredImportTest, OnlyTheChosenYearIsStaged) {
    // Leaves only the academic year 2011. Its assessments span two calendar years, so two of the
    // three dates per pupil remain.
    chosen.YearsSelectedForImport[1] = false;
    ASSERT_EQ(import(files + "/bsquared_export.xml").outcome, ImportOutcome::Imported) << said();
    const std::vector<Row> rows = staged();
    ASSERT_FALSE(rows.empty());
    std::map<std::string, int> perPupil;
    for (const Row &s : rows) ++perPupil[s.at("UPN")];
    for (const auto &[upn, n] : perPupil) EXPECT_EQ(n, 2) << upn;  // October 2010 and March 2011
}

TEST_F(BSquaredImportTest, AZeroCompletionPercentageAsksAndNoWritesNothing) {
    ASSERT_GE(pupils.size(), 1u);
    const Row &a = pupils[0];
    // An empty percentage is read as 0, which brings up the question.
    const std::string path = write("zero.xml", "", {{a, {{"English, Reading", "11.3", "P Levels"}}}});
    const auto before = liveTables();
    // The answer is tied to a part of the message's text. Clearing the list further down brings
    // back the default answer, with which the import continues.
    t.ui.byText = {{"completion percentage is set to zero", ui::Button::No}};
    EXPECT_EQ(import(path).outcome, ImportOutcome::Stopped);
    EXPECT_TRUE(shown("Error - completion percentage is set to zero\r\rDo you wish to continue?"));
    EXPECT_EQ(changed(before, liveTables()), std::vector<std::string>{});

    // Yes: 11.3 is rounded to 11 (P8, code 11) where 75% would have kept it (8.6: W).
    t.ui.byText.clear();
    ASSERT_EQ(import(path).outcome, ImportOutcome::Imported) << said();
    EXPECT_EQ(stored("2011", a, "READING"), "11");
    // The same pupil and value again, over the year just imported, so the confirmed overwrite is
    // exercised too. At 75 percent the fraction of 0.3 is too small to round, and 8.6 goes to the
    // point 9.0, whose code is 19: codes and scores are different numbers.
    const std::string percent = write("percent.xml", "75%", {{a, {{"English, Reading", "11.3", "P Levels"}}}});
    ASSERT_EQ(import(percent).outcome, ImportOutcome::Imported) << said();
    EXPECT_EQ(stored("2011", a, "READING"), "19");
}

TEST_F(BSquaredImportTest, PlacementOfOneDateReachesTheYearTable) {
    ASSERT_GE(pupils.size(), 1u);
    const Row &a = pupils[0];
    // The ignored results stand after the ones that count, so they would overwrite them if the
    // book were not looked at. Science gives 8 to three of its strands, while Physical Processes
    // keeps its own 10.
    const std::string path = write(
        "one.xml", "100",
        {{a,
          {{"English, Speaking and Listening", "8", "P Levels"},  // 5.00: P5
           {"English, Reading", "8", "P Levels"},
           {"English, Reading", "1", "Primary Steps"},  // ignored, though later
           {"Mathematics, Number", "9", "P Levels"},    // 6.00: P6
           {"Mathematics, Number", "1", "CORE NATIONAL CURRICULUM"},
           {"Science, Science", "8", "P Levels"},
           {"Science, Physical Processes", "10", "P Levels"}}}});  // 7.00: P7
    ASSERT_EQ(import(path).outcome, ImportOutcome::Imported) << said();
    // These are codes, not scores: the exported 8 has the score 5.00 and the code 8. In this range
    // the code happens to equal the exported value.
    const std::pair<const char *, const char *> expected[] = {
        {"SPEAKING", "8"}, {"LISTENING", "8"}, {"READING", "8"},  {"NUMBER", "9"},
        {"SCIENQRY", "8"}, {"LIFEPROC", "8"},  {"MATERIALS", "8"}, {"PHYSPROC", "10"}};
    for (const auto &[field, code] : expected) EXPECT_EQ(stored("2011", a, field), code) << field;
}

TEST_F(BSquaredImportTest, BrokenAndHostileFilesAreRefusedWithNothingWritten) {
    ASSERT_GE(pupils.size(), 1u);
    const std::string noPupils = t.file("no_pupils.xml");
    // The percentage is set, so the file is refused for its missing pupils and not stopped by the
    // question about zero.
    tarlo::shell::test::writeBytes(noPupils, "<BSquaredExport><School Name=\"x\" CompletionPercentage=\"75\"/>"
                                             "</BSquaredExport>");
    const std::string badDate = write("bad_date.xml", "75", {{pupils[0], {{"English, Reading", "3", ""}}}}, "2011-03-05");
    const std::string badValue = write("bad_value.xml", "75", {{pupils[0], {{"English, Reading", "3,5", ""}}}});
    const std::string negative = write("negative.xml", "75", {{pupils[0], {{"English, Reading", "-50000", ""}}}});
    // A well-formed file whose date lies in the academic year 2007, outside both chosen years, so
    // nothing is left to stage.
    const std::string noResults = write("old.xml", "75", {{pupils[0], {{"English, Reading", "3", ""}}}}, "05-03-2007");
    struct Case {
        std::string path, message;
    };
    // Each message is a part that must appear in the text shown, so the cases cover different
    // reasons for refusal and not merely a failed import.
    std::vector<Case> cases = {
        {files + "/hostile_bsquared_truncated.xml", "Unable to parse file '" + files + "/hostile_bsquared_truncated.xml', process aborted.\r\r"},
        {noPupils, "No pupil data was found in the file '" + noPupils + "' - process aborted"},
        {badDate, "is not a date of the form DD-MM-YYYY"},
        {badValue, "The value '3,5' of 'English, Reading'"},
        {negative, "The value '-50000' of 'English, Reading'"},
        {noResults, "The selected B Squared data export file does not contain any results for the years selected"},
        {t.file("missing.xml"), "Unable to parse file '"},
    };
    // Adds the generator's other hostile files, whatever format they were made for. Their empty
    // message matches any text, so for them it is enough that something is shown and the import
    // does not succeed.
    for (const auto &entry : std::filesystem::directory_iterator(files))
        if (entry.path().filename().string().starts_with("hostile_"))
            cases.push_back({entry.path().string(), ""});
    // One snapshot serves all the cases, so the comparison after the loop covers their combined
    // effect.
    const auto before = liveTables();
    for (const Case &c : cases) {
        // Marks where this case's messages begin; otherwise a message from an earlier case could
        // satisfy the check.
        const std::size_t from = t.ui.messages().size();
        // A refusal may end with different outcomes, so only success is ruled out.
        EXPECT_NE(import(c.path).outcome, ImportOutcome::Imported) << c.path;
        EXPECT_TRUE(shownSince(from, c.message)) << c.path << said();
        EXPECT_GT(t.ui.messages().size(), from) << c.path;
    }
    EXPECT_EQ(changed(before, liveTables()), std::vector<std::string>{});
}

TEST_F(BSquaredImportTest, AWriteFailingPartWayPutsTheRestorePointBack) {
    int records = 0;
    // Set before import(), which copies the hook into the services. The counter is captured by
    // reference, so the copy counts in the same variable; two records pass and the third call
    // throws.
    beforeRecord = [&records](int) {
        if (++records == 3) throw std::runtime_error("disk full");
    };
    const auto logBefore = logRows().size();
    EXPECT_EQ(import(files + "/bsquared_export.xml").outcome, ImportOutcome::Failed);
    EXPECT_TRUE(shown("The data has been restored to its state before the import.")) << said();
    // An empty snapshot would mean that the import failed before its restore point, and then the
    // comparison below would say nothing about putting it back.
    ASSERT_FALSE(atRestorePoint.empty());
    EXPECT_EQ(changed(atRestorePoint, liveTables()), std::vector<std::string>{});
    // A failed import must leave no entry in the log, or the year would count as imported.
    EXPECT_EQ(logRows().size(), logBefore);
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
