// The CTF assessment import: the cross-reference sets, the subject and component table with its
// fill rule, the foreign-language average, the one-off question; whole imports on the School demo
// tree of the generator's CTF of teacher assessments and of small CTFs written from the DfE's
// layout (rows per qualifier, tests and other qualifiers ignored, a P-scale row winning), the
// year-by-year write over hand-staged rows, broken and hostile files.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/modules/TableAccess.h"
#include "core/modules/TableWriter.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/CtfAssessmentImport.h"
#include "import/assessment/ExternalSources.h"
#include "tests/import/assessment/AssessmentRunFixture.h"

namespace tarlo::imports::assessment::test {
namespace {

const core::StringList kMfl = {"MFL", "ARA", "FRE", "GER", "SPA"};

TEST(CtfScoreSets, QualifiersAndCrossReference) {
    for (const auto &[q, set] : std::vector<std::pair<const char *, int>>{
             {"NP", 1}, {"NF", 2}, {"NL", 2}, {"NV", 0}, {"nf", 0}, {"", 0}, {"TT", 0}})
        EXPECT_EQ(ctfScoreSet(q), set) << q;
    CtfScores scores;
    scores.add(1, "P4", 4);
    scores.add(2, "2B", 14);
    scores.add(2, "W", 9);
    EXPECT_EQ(scores.CtfResultToScore("P4", 1), 4);
    EXPECT_EQ(scores.CtfResultToScore(" 2B ", 2), 14);
    EXPECT_EQ(scores.CtfResultToScore("P4", 2), -1);
    EXPECT_EQ(scores.CtfResultToScore("2b", 2), -1);
    EXPECT_EQ(scores.CtfResultToScore("X", 1), -1);
}

TEST(CtfPlacement, SubjectsComponentsAndTheFillRule) {
    const core::LevelTable levels = shippedLevels();
    struct Result {
        const char *subject, *component;
        double score;
    };
    const struct {
        const char *what;
        std::vector<Result> results;
        StagedValues values;
    } cases[] = {
        {"ENG AT1 fills both halves; a later ENG SUB leaves them",
         {{"ENG", "AT1", 13}, {"ENG", "SUB", 16}},
         {{"SPEAKING", 13}, {"LISTENING", 13}, {"READING", 16}, {"WRITING", 16}}},
        {"reading and writing by either code", {{"ENG", "ERE", 10}, {"ENG", "WRI", 11}, {"ENG", "AT2", 12}},
         {{"READING", 12}, {"WRITING", 11}}},
        {"MAT AT4 below 9 leaves DATA", {{"MAT", "AT4", 8}}, {}},
        {"MAT AT4 of 9 sets DATA", {{"MAT", "AT4", 9}}, {{"DATA", 9}}},
        {"MAT SUB fills DATA only from 9", {{"MAT", "SUB", 8}}, {{"USING", 8}, {"NUMBER", 8}, {"SHAPE", 8}}},
        {"MAT SUB of 9", {{"MAT", "NUM", 13}, {"MAT", "SUB", 9}},
         {{"USING", 9}, {"NUMBER", 13}, {"SHAPE", 9}, {"DATA", 9}}},
        {"SCI SUB fills the strands left", {{"SCI", "PHY", 16}, {"SCI", "SUB", 13}},
         {{"SCIENQRY", 13}, {"LIFEPROC", 13}, {"MATERIALS", 13}, {"PHYSPROC", 16}}},
        {"two French and one German: the point nearest 12.33",
         {{"FRE", "LIS", 10}, {"FRE", "SPE", 12}, {"GER", "WRI", 15}},
         {{"MFL", 12}}},
        {"a language's SUB is not counted", {{"FRE", "LIS", 10}, {"FRE", "REA", 12}, {"FRE", "SUB", 30}},
         {{"MFL", 11}}},
        {"language codes in any case", {{"spa", "LIS", 13}}, {{"MFL", 13}}},
        {"whole subjects", {{"ART", "SUB", 10}, {"DAT", "X", 11}, {"PED", "", 12}, {"CIT", "SUB", 13}, {"PSHE", "", 14}},
         {{"ART", 10}, {"DESIGN", 11}, {"PE", 12}, {"CITIZEN", 13}, {"PSHE", 14}}},
        {"unknown scores and subjects", {{"ENG", "REA", -1}, {"ENG", "WRI", 0}, {"REL", "SUB", 13}, {"eng", "REA", 13}},
         {}},
    };
    for (const auto &c : cases) {
        CtfStagedScores row;
        for (const Result &r : c.results) placeCtfScore(row, r.subject, r.component, r.score, kMfl, levels);
        EXPECT_EQ(row.values, c.values) << c.what;
    }
}

TEST(CtfOneOffQuestion, OnlyWhenAnotherToolIsDefinitive) {
    tarlo::test::ScriptedUserInterface ui;
    const std::string what = "exported from your school MIS to Common Transfer File?";
    EXPECT_TRUE(oneOffImportConfirmed("", what, 4270, ui));
    EXPECT_TRUE(ui.messages().empty());
    ui.answer(ui::Button::No);
    EXPECT_FALSE(oneOffImportConfirmed("PIVATS", what, 4270, ui));
    ui.answer(ui::Button::Yes);
    EXPECT_TRUE(oneOffImportConfirmed("B Squared", what, 4270, ui));
    ASSERT_EQ(ui.messages().size(), 2u);
    EXPECT_EQ(ui.messages()[1].text,
              "TARLO is currently configured for B Squared to be the definitive source of results for subjects "
              "selected for import from B Squared.\r\rAre you sure you want to carry out a one-off import of data "
              "exported from your school MIS to Common Transfer File?");
    EXPECT_EQ(ui.messages()[1].helpContext, 4270);
}

class CtfAssessmentImportTest : public AssessmentRunTest {
protected:
    CtfAssessmentImportTest() : AssessmentRunTest("AUD_ImportCTF") {}

    AssessmentResult import(const std::string &path) {
        CtfAssessmentImporter importer({t.ctx.dmImport.taInterimCTF, t.ctx.lookups, t.ctx.years},
                                       t.ctx.dmLookup.taCTFXRef, t.ui, "Import",
                                       std::string(TARLO_SOURCE_DIR) + "/data/mappings");
        return run(importer, path);
    }
    struct Result {
        std::string year, subject, component, method, qualifier, value;
    };
    // A CTF of one key stage per pupil; `sex` writes the gender as <Sex> (files before CTF 13).
    std::string write(const std::string &name, const std::vector<std::pair<Row, std::vector<Result>>> &pupils,
                      bool sex = false) {
        std::string s = "<?xml version=\"1.0\"?>\n<CTfile><Header><CTFversion>" + std::string(sex ? "12.1" : "19.0") +
                        "</CTFversion></Header><CTFpupilData>\n";
        const char *gender = sex ? "Sex" : "Gender";
        for (const auto &[p, results] : pupils) {
            s += "<Pupil><UPN>" + p.at("UPN") + "</UPN><Surname>" + p.at("SURNAME") + "</Surname><Forename>" +
                 p.at("FORENAME") + "</Forename><" + gender + ">" + p.at("SEX") + "</" + gender +
                 "><StageAssessments><KeyStage><Stage>KS2</Stage>";
            for (const Result &r : results)
                s += "<StageAssessment><Year>" + r.year + "</Year><Subject>" + r.subject + "</Subject><Method>" +
                     r.method + "</Method><Component>" + r.component + "</Component><ResultQualifier>" +
                     r.qualifier + "</ResultQualifier><Result>" + r.value + "</Result></StageAssessment>";
            s += "</KeyStage></StageAssessments></Pupil>\n";
        }
        s += "</CTFpupilData></CTfile>\n";
        const std::string path = t.file(name);
        tarlo::shell::test::writeBytes(path, s);
        return path;
    }
    std::vector<Row> staged() { return t.rows("Data/IMP/InterimCTF.DBF"); }
    static double number(const Row &r, const char *f) { return r.at(f).empty() ? 0 : std::stod(r.at(f)); }
};

TEST_F(CtfAssessmentImportTest, TheGeneratorsFileWritesTheTeacherAssessmentsOfTheChosenYears) {
    const auto logBefore = logRows().size();
    const AssessmentResult r = import(files + "/" + t.tree.options.school + "_CTF_results.xml");
    ASSERT_EQ(r.outcome, ImportOutcome::Imported) << said();
    EXPECT_TRUE(shown("Import of results from CTF data export file completed."));
    EXPECT_EQ(previews, std::vector<std::string>{"CTFDataReport"});
    const core::LevelTable levels = shippedLevels();
    const std::vector<Row> rows = staged();
    ASSERT_FALSE(rows.empty());
    int checked = 0;
    for (const Row &s : rows) {
        EXPECT_NE(s.at("YEAR"), "2009") << "2008/2009 was not chosen";
        EXPECT_TRUE(s.at("RES_QUAL") == "NF" || s.at("RES_QUAL") == "NP") << s.at("RES_QUAL");
        if (s.at("RES_QUAL") != "NF" || s.at("STATUS") == "99") continue;
        const auto p = std::find_if(pupils.begin(), pupils.end(), [&](const Row &q) { return q.at("UPN") == s.at("UPN"); });
        if (p == pupils.end()) continue;
        // Test results ("TT" ENG SUB 5) and "NV" ones never reach the row.
        for (const char *f : {"READING", "WRITING", "SPEAKING", "NUMBER", "SHAPE", "MATERIALS", "ART", "MFL"})
            if (number(s, f) > 0) {
                EXPECT_EQ(stored(s.at("YEAR"), *p, f), std::to_string(core::CodeForScore(levels, "NC", number(s, f))))
                    << s.at("UPN") << " " << s.at("YEAR") << " " << f;
            }
        EXPECT_GT(number(s, "MFL"), 0);
        ++checked;
    }
    EXPECT_GT(checked, 0);
    bool ctf = false;
    for (const Row &h : historyOf("2011")) ctf = ctf || h.at("METHOD_ID") == method;
    EXPECT_TRUE(ctf);
    EXPECT_EQ(logRows().size(), logBefore + 2);
    const std::string text = previewText("TfmCTFReport", t.ctx.dmImport.taInterimCTF, "ctf-preview");
    EXPECT_NE(text.find("CTF"), std::string::npos) << text;
}

TEST_F(CtfAssessmentImportTest, RowsPerQualifierTestsAndOtherQualifiersIgnored) {
    ASSERT_GE(pupils.size(), 1u);
    const Row &a = pupils[0];
    const std::string path = write(
        "rows.xml", {{a,
                      {{"2011", "ENG", "AT2", "TA", "NL", "3"},   // NF and NL share one row, named NF
                       {"2011", "SCI", "AT1", "TA", "NP", "P6"},  // a P-scale row of its own
                       {"2011", "ENG", "AT3", "TA", "NF", "2B"},
                       {"2011", "SCI", "AT1", "TA", "NF", "2B"},
                       {"2011", "MAT", "AT2", "TT", "NF", "4A"},  // a test
                       {"2011", "MAT", "AT3", "TA", "NV", "4"},   // another qualifier
                       {"2009", "ENG", "AT2", "TA", "NF", "1A"}}}},  // a year not chosen
        true);
    ASSERT_EQ(import(path).outcome, ImportOutcome::Imported) << said();
    const std::vector<Row> rows = staged();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("RES_QUAL"), "NF");
    EXPECT_EQ(rows[0].at("SEX"), a.at("SEX")) << "<Sex> read as the gender";
    EXPECT_EQ(number(rows[0], "READING"), 16);
    EXPECT_EQ(number(rows[0], "WRITING"), 14);
    EXPECT_EQ(number(rows[0], "SCIENQRY"), 14);
    EXPECT_EQ(number(rows[0], "NUMBER"), 0);
    EXPECT_EQ(number(rows[0], "SHAPE"), 0);
    EXPECT_EQ(rows[1].at("RES_QUAL"), "NP");
    EXPECT_EQ(number(rows[1], "SCIENQRY"), 6);
    // Written year by year, qualifier order: the NP row comes after the NF row and wins.
    EXPECT_EQ(stored("2011", a, "READING"), "29");   // 3: 16.00, the point 3c
    EXPECT_EQ(stored("2011", a, "WRITING"), "26");   // 2B: 14.00
    EXPECT_EQ(stored("2011", a, "SCIENQRY"), "9");   // P6 over 2B
}

TEST_F(CtfAssessmentImportTest, TheWriteCodesScoresYearByYearOnTheirScale) {
    ASSERT_GE(pupils.size(), 1u);
    const Row &a = pupils[0];
    // Rows as the Excel and AM7 wizards stage them: scores, YEAR and STATUS.
    core::TableComponent &staging = t.ctx.dmImport.taInterimCTF;
    staging.close();
    {
        core::TableWriter w(staging.table(), staging.filePath(), staging.password());
        const auto row = [&](const char *year, const char *qualifier, std::map<std::string, double> values,
                             int status = 0) {
            w.setByName("UPN", dbf::Value::text(a.at("UPN")));
            w.setByName("YEAR", dbf::Value::text(year));
            w.setByName("RES_QUAL", dbf::Value::text(qualifier));
            w.setByName("STATUS", dbf::Value::number(status));
            for (const auto &[f, v] : values) w.setByName(f, dbf::Value::number(v));
            w.append();
        };
        row("2011", "NP", {{"INTERACT", 10}, {"READING", 10}});
        row("2011", "NF", {{"INTERACT", 10}, {"WRITING", 10}, {"READING", 13}});
        row("2010", "NF", {{"READING", 19}});
        row("2010", "NF", {{"WRITING", 22}}, 99);
        row("2009", "NF", {{"READING", 22}});
        w.finish();
    }
    t.ctx.lookups.CtfImportFields = {"READING", "WRITING", "INTERACT"};
    const std::string writingBefore2010 = stored("2010", a, "WRITING");
    ImportRunState run(t.ctx.folders.TempFolder, 64);
    run.years = chosen;
    const AssessmentParts parts = assessmentParts(t.ctx);
    ASSERT_TRUE(openImportTables(parts, staging));
    ApplyCtfTeacherAssessments(parts.tables, staging, run, &t.startup->auditTrail()->editCapture(), {}, t.ui);
    releaseImportTables(parts, staging);
    EXPECT_EQ(run.counts.written, 3u);
    EXPECT_EQ(stored("2011", a, "INTERACT"), "13");  // the NP row's 10.00 on the P scale: P10
    EXPECT_EQ(stored("2011", a, "READING"), "21");   // 10.00 on the NC scale: 1c, the NP row after 13.00
    EXPECT_EQ(stored("2011", a, "WRITING"), "21");
    EXPECT_EQ(stored("2010", a, "READING"), "33");   // 19.00: 4c
    EXPECT_EQ(stored("2010", a, "WRITING"), writingBefore2010) << "STATUS 99 is never written";
}

TEST_F(CtfAssessmentImportTest, BrokenAndHostileFilesAreRefusedWithNothingWritten) {
    ASSERT_GE(pupils.size(), 1u);
    const std::string noPupils = t.file("no_pupils.xml");
    tarlo::shell::test::writeBytes(noPupils, "<CTfile><Header/><CTFpupilData/></CTfile>");
    const std::string testsOnly = write("tests.xml", {{pupils[0], {{"2011", "ENG", "AT2", "TT", "NF", "3A"}}}});
    // Texts wider than TARLO holds: refused by name, never as a table that failed.
    Row longUpn = pupils[0], longSurname = pupils[0], longGender = pupils[0];
    longUpn["UPN"] += "0000000";
    longSurname["SURNAME"] = std::string(36, 'X');
    longGender["SEX"] = "Male";
    const std::vector<Result> one = {{"2011", "ENG", "AT2", "TA", "NF", "3"}};
    const std::string wideUpn = write("wide_upn.xml", {{longUpn, one}});
    const std::string wideSurname = write("wide_surname.xml", {{longSurname, one}});
    const std::string wideGender = write("wide_gender.xml", {{longGender, one}});
    Row hugeSurname = pupils[0];
    hugeSurname["SURNAME"] = std::string(10u << 20, 'J');
    const std::string huge = write("huge_surname.xml", {{hugeSurname, one}});
    const std::string notCtf = t.file("not_ctf.xml"), dtd = t.file("dtd.xml");
    tarlo::shell::test::writeBytes(notCtf, "<?xml version=\"1.0\"?>\n<Results><CTFpupilData/></Results>");
    tarlo::shell::test::writeBytes(dtd, "<?xml version=\"1.0\"?>\n<!DOCTYPE CTfile [<!ENTITY u SYSTEM "
                                        "\"file:///etc/hostname\">]>\n<CTfile><CTFpupilData><Pupil><UPN>&u;</UPN>"
                                        "</Pupil></CTFpupilData></CTfile>");
    struct Case {
        std::string path, message;
    };
    std::vector<Case> cases = {
        {files + "/hostile_ctf_results_truncated.xml",
         "Unable to parse file '" + files + "/hostile_ctf_results_truncated.xml' - process aborted.\r\r"},
        {noPupils, "No pupil records were found in the file '" + noPupils + "' - process aborted"},
        {testsOnly, "The selected CTF data export file does not contain any results for the years selected for "
                    "import - import aborted"},
        {files + "/" + t.tree.options.school + "_CTF_tests_only.xml", "does not contain any results for the years selected"},
        {wideUpn, "The UPN '" + longUpn.at("UPN") + "' of the pupil with UPN '" + longUpn.at("UPN") +
                      "' is longer than TARLO can hold (13 characters) - process aborted"},
        {wideSurname, "The surname '" + longSurname.at("SURNAME") + "' of the pupil with UPN '" + pupils[0].at("UPN") +
                          "' is longer than TARLO can hold (35 characters)"},
        {wideGender, "The gender 'Male' of the pupil with UPN '" + pupils[0].at("UPN") +
                         "' is longer than TARLO can hold (1 character)"},
        {huge, "The surname '" + std::string(40, 'J') + "...' (10485760 characters) of the pupil with UPN '" +
                   pupils[0].at("UPN") + "' is longer than TARLO can hold (35 characters)"},
        {notCtf, "The file '" + notCtf + "' is not a Common Transfer File: its outermost element is 'Results', where "
                 "a Common Transfer File has 'CTfile' - process aborted."},
        {dtd, "A document type declaration is not accepted in a Common Transfer File (line 2, column "},
    };
    for (const auto &entry : std::filesystem::directory_iterator(files))
        if (entry.path().filename().string().starts_with("hostile_")) cases.push_back({entry.path().string(), ""});
    const auto before = liveTables();
    for (const Case &c : cases) {
        const std::size_t from = t.ui.messages().size();
        EXPECT_NE(import(c.path).outcome, ImportOutcome::Imported) << c.path;
        EXPECT_TRUE(shownSince(from, c.message)) << c.path << said();
        EXPECT_GT(t.ui.messages().size(), from) << c.path;
        for (std::size_t i = from; i < t.ui.messages().size(); ++i)
            EXPECT_LT(t.ui.messages()[i].text.size(), 1000u) << c.path;
    }
    EXPECT_EQ(changed(before, liveTables()), std::vector<std::string>{});
    // No working copy of the file is left in the temporary folder.
    std::error_code ec;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(t.ctx.folders.TempFolder, ec))
        EXPECT_FALSE(entry.path().extension() == ".xml") << entry.path();
}

TEST_F(CtfAssessmentImportTest, AWriteFailingPartWayPutsTheRestorePointBack) {
    int records = 0;
    beforeRecord = [&records](int) {
        if (++records == 3) throw std::runtime_error("disk full");
    };
    const auto logBefore = logRows().size();
    EXPECT_EQ(import(files + "/" + t.tree.options.school + "_CTF_results.xml").outcome, ImportOutcome::Failed);
    EXPECT_TRUE(shown("The data has been restored to its state before the import.")) << said();
    ASSERT_FALSE(atRestorePoint.empty());
    EXPECT_EQ(changed(atRestorePoint, liveTables()), std::vector<std::string>{});
    EXPECT_EQ(logRows().size(), logBefore);
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
