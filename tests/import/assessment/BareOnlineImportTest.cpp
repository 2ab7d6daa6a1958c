// The BAREonline import: subjects placed by subject and root (case counts), the combinations, the
// academic year's end and its assessment date against an injected clock; whole imports on the
// School demo tree of the generator's export and of small files written from the export's
// layout, broken and hostile files included.

#include <gtest/gtest.h>

#include <filesystem>

#include "import/assessment/BareOnlineImport.h"
#include "tests/import/assessment/AssessmentRunFixture.h"

namespace tarlo::imports::assessment::test {
namespace {

using dbf::Date;

TEST(BareOnlinePlacement, SubjectAndRootInTableOrder) {
    using V = std::vector<std::string>;
    const struct {
        const char *subject, *root;
        V columns;
    } cases[] = {
        {"Writing", "English", {"WRITING"}},
        {"Writing", "MFL", {"MFL_WRITE"}},
        {"writing", "English", {}},  // case counts
        {"Writing", "english", {}},
        {"Writing", "Maths", {}},
        {"Speaking", "MFL", {"MFL_SPEAK"}},
        {"MFL", "Languages", {"MFL"}},
        {"PSE", "PSHE", {"CITIZEN", "PSHE"}},
        {"Science", "", {"SCIENCE"}},
        {"Enquiry", "Science", {"SCIENQRY"}},
        {"Enquiry", "", {}},
        {"Numbers", "Maths", {"NUMBER"}},
        {"Number", "Maths", {}},
        {"Shape, Space and Measure", "Maths", {"SHAPE"}},
        {"RE", "Humanities", {"RE"}},
        {"", "", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(bareOnlineColumnsFor(c.subject, c.root), c.columns) << c.subject << " / " << c.root;
}

TEST(BareOnlinePlacement, SpeakingAndListeningAndScienceCombine) {
    StagedValues v{{"SPEAK_LSTN", 4.5}, {"LISTENING", 2.0}, {"SCIENCE", 3.0}, {"SCIENQRY", 4.0}, {"LIFEPROC", 0.0}};
    combineBareOnlineSubjects(v);
    EXPECT_EQ(v.at("SPEAKING"), 4.5);
    EXPECT_EQ(v.at("LISTENING"), 4.5);
    EXPECT_EQ(v.at("SCIENQRY"), 4.0);
    EXPECT_EQ(v.at("LIFEPROC"), 0.0) << "a value of 0 is not blank";
    EXPECT_EQ(v.at("MATERIALS"), 3.0);
    EXPECT_EQ(v.at("PHYSPROC"), 3.0);
}

TEST(BareOnlineDates, YearEndAndAssessmentDate) {
    for (const auto &[text, end] : std::vector<std::pair<const char *, int>>{
             {"2009-2010", 2010}, {"2008-2009", 2009}, {"2010", 0}, {"2009-10", 0}, {"2009-20xx", 0}, {"", 0}})
        EXPECT_EQ(bareOnlineYearEnd(text), end) << text;
    const struct {
        int end;
        Date today, assessed;
    } cases[] = {
        {2010, Date::fromYmd(2010, 3, 1), Date::fromYmd(2010, 3, 1)},     // before 1 September: today
        {2010, Date::fromYmd(2010, 8, 31), Date::fromYmd(2010, 8, 31)},
        {2010, Date::fromYmd(2010, 9, 1), Date::fromYmd(2010, 8, 31)},    // from then: 31 August
        {2010, Date::fromYmd(2026, 12, 15), Date::fromYmd(2010, 8, 31)},
        {2009, Date::fromYmd(2010, 3, 1), Date::fromYmd(2009, 8, 31)},    // an earlier year always
        {2009, Date::fromYmd(2026, 12, 15), Date::fromYmd(2009, 8, 31)},
    };
    for (const auto &c : cases) EXPECT_EQ(bareOnlineAssessedDate(c.end, 2010, c.today), c.assessed) << c.end;
    // Dates of birth as the XML files write them.
    for (const auto &[text, date] : std::vector<std::pair<const char *, Date>>{
             {"2000-10-04", Date::fromYmd(2000, 10, 4)}, {"04/10/2000", Date()}, {"2000-13-01", Date()}, {"", Date()}})
        EXPECT_EQ(isoFileDate(text), date) << text;
}

// Achievements and values as a staging score column can hold them: eight places, two decimals.
TEST(XmlFileScores, OnlyNumbersTheStagingColumnsHold) {
    for (const auto &[text, score] : std::vector<std::pair<const char *, std::optional<double>>>{
             {"4.2", 4.2}, {" +75 ", 75.0}, {"99999.99", 99999.99}, {"-9999.99", -9999.99}, {"0", 0.0},
             {"99999.995", std::nullopt}, {"100000", std::nullopt}, {"-9999.995", std::nullopt},
             {"-50000", std::nullopt}, {"1e300", std::nullopt}, {"nan", std::nullopt}, {"3,5", std::nullopt},
             {"", std::nullopt}})
        EXPECT_EQ(fileScore(text), score) << text;
}

class BareOnlineImportTest : public AssessmentRunTest {
protected:
    BareOnlineImportTest() : AssessmentRunTest("AUD_ImportBAREonline") {}

    AssessmentResult import(const std::string &path) {
        BareOnlineImporter importer({t.ctx.dmImport.taInterimBareOnline, t.ctx.lookups, t.ctx.years}, t.ui, "Refresh",
                                    std::string(TARLO_SOURCE_DIR) + "/data/mappings", [this] { return today; });
        return run(importer, path);
    }
    // An export of the given pupils: for each, the years and their results (root, subject, value).
    using Result = std::array<const char *, 3>;
    std::string write(const std::string &name,
                      const std::vector<std::pair<Row, std::vector<std::pair<std::string, std::vector<Result>>>>> &pupils) {
        std::string s = "<?xml version=\"1.0\"?>\n<BAREonline><Pupils>\n";
        for (const auto &[p, years] : pupils) {
            s += "<Pupil><UPN>" + p.at("UPN") + "</UPN><Surname>" + p.at("SURNAME") + "</Surname><Forename>" +
                 p.at("FORENAME") + "</Forename><Gender>" + p.at("SEX") + "</Gender>";
            for (const auto &[year, results] : years) {
                s += "<AnnualSummary year=\"" + year + "\">";
                for (const auto &[root, subject, value] : results)
                    s += std::string("<Result><subjectRoot>") + root + "</subjectRoot><subject>" + subject +
                         "</subject><Achievement>" + value + "</Achievement></Result>";
                s += "</AnnualSummary>";
            }
            s += "</Pupil>\n";
        }
        s += "</Pupils></BAREonline>\n";
        const std::string path = t.file(name);
        tarlo::shell::test::writeBytes(path, s);
        return path;
    }
    std::vector<Row> staged() { return t.rows("Data/IMP/InterimBareOnline.dbf"); }

    Date today = Date::fromYmd(2011, 3, 1);
};

TEST_F(BareOnlineImportTest, TheGeneratorsExportWritesTheChosenYears) {
    const auto logBefore = logRows().size();
    const auto citizenship = [this] {
        std::map<std::string, std::string> m;
        for (const Row &r : t.rows("Data/PPD/2011.dbf")) m[r.at("PUPIL_ID")] = r.at("CITIZEN");
        return m;
    };
    const auto citizenBefore = citizenship();
    const AssessmentResult r = import(files + "/bareonline_export.xml");
    ASSERT_EQ(r.outcome, ImportOutcome::Imported) << said();
    EXPECT_TRUE(shown("BAREonline assessment data imported completed."));
    EXPECT_EQ(previews, std::vector<std::string>{"BareOnlineDataReport"});
    // Of each pupil's three years with results two are chosen; the bare year and the empty one
    // are never staged. 2011 is the effective year, imported before September: today's date.
    std::map<std::string, std::set<std::string>> dates;
    for (const Row &s : staged()) dates[s.at("UPN")].insert(s.at("ASSESSED"));
    ASSERT_FALSE(dates.empty());
    for (const auto &[upn, d] : dates) EXPECT_EQ(d, (std::set<std::string>{"20100831", "20110301"})) << upn;
    int checked = 0;
    for (const Row &s : staged()) {
        if (s.at("STATUS") == "99" || s.at("ASSESSED") != "20110301") continue;
        const auto p = std::find_if(pupils.begin(), pupils.end(), [&](const Row &q) { return q.at("UPN") == s.at("UPN"); });
        if (p == pupils.end()) continue;
        for (const char *f : {"READING", "WRITING", "SPEAKING", "LISTENING", "SCIENQRY", "PHYSPROC", "PSHE"})
            if (!s.at(f).empty() && std::stod(s.at(f)) > 0) {
                EXPECT_EQ(std::stod(stored("2011", *p, f)), std::stod(s.at(f))) << f;
            }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    bool bol = false;
    for (const Row &h : historyOf("2011")) bol = bol || h.at("METHOD_ID") == method;
    EXPECT_TRUE(bol);
    EXPECT_EQ(citizenship(), citizenBefore) << "PSE feeds CITIZEN, which is not linked to BAREonline";
    EXPECT_EQ(logRows().size(), logBefore + 2);
    const std::string text = previewText("TfmBareOnlineReport", t.ctx.dmImport.taInterimBareOnline, "bareonline-preview");
    EXPECT_NE(text.find("BareOnline"), std::string::npos) << text;
}

TEST_F(BareOnlineImportTest, TwoPupilsOverThreeYearsTwoChosen) {
    ASSERT_GE(pupils.size(), 2u);
    const std::vector<std::pair<std::string, std::vector<Result>>> years = {
        {"2010-2011",
         {Result{"English", "Writing", "13"}, Result{"MFL", "Writing", "16"}, Result{"English", "writing", "22"},
          Result{"Science", "Science", "10"}, Result{"Science", "Enquiry", "2.4"}, Result{"PSHE", "PSE", "12"}}},
        {"2009-2010", {Result{"English", "Reading", "11"}}},
        {"2008-2009", {Result{"English", "Reading", "16"}}}};
    const std::string path = write("two.xml", {{pupils[0], years}, {pupils[1], years}});
    ASSERT_EQ(import(path).outcome, ImportOutcome::Imported) << said();
    EXPECT_EQ(staged().size(), 4u);
    const Row &a = pupils[0];
    EXPECT_EQ(stored("2011", a, "WRITING"), "25");   // 13.00: 2c
    EXPECT_EQ(stored("2011", a, "MFL"), stored("2011", pupils[1], "MFL")) << "MFL_WRITE feeds no aspect";
    EXPECT_EQ(stored("2011", a, "SCIENQRY"), "4");   // 2.4: nearest point 2.50, P2ii
    EXPECT_EQ(stored("2011", a, "LIFEPROC"), "21");  // Science 10.00: 1c
    EXPECT_EQ(stored("2011", a, "PSHE"), "23");      // 12.00: 1a
    EXPECT_EQ(stored("2010", a, "READING"), "22");   // 11.00: 1b
    for (const Row &s : staged()) {
        if (s.at("ASSESSED") == "20110301") {
            EXPECT_EQ(s.at("MFL_WRITE"), "16.00");
        }
    }
}

TEST_F(BareOnlineImportTest, BrokenAndHostileFilesAreRefusedWithNothingWritten) {
    ASSERT_GE(pupils.size(), 1u);
    const std::string noPupils = t.file("no_pupils.xml");
    tarlo::shell::test::writeBytes(noPupils, "<BAREonline><Pupils/></BAREonline>");
    const std::string old = write("old.xml", {{pupils[0], {{"2006-2007", {Result{"English", "Reading", "3"}}},
                                                           {"2011", {Result{"English", "Reading", "3"}}}}}});
    const std::string bad = write("bad.xml", {{pupils[0], {{"2010-2011", {Result{"English", "Reading", "high"}}}}}});
    const std::string negative =
        write("negative.xml", {{pupils[0], {{"2010-2011", {Result{"English", "Reading", "-50000"}}}}}});
    struct Case {
        std::string path, message;
    };
    std::vector<Case> cases = {
        {files + "/hostile_bareonline_truncated.xml",
         "Unable to parse file '" + files + "/hostile_bareonline_truncated.xml', process aborted.\r\r"},
        {noPupils, "No pupil data was found in the file '" + noPupils + "' - process aborted"},
        {old, "The selected BAREonline data export file does not contain any results for the years selected for "
              "import - import aborted"},
        {bad, "The achievement 'high' in Reading"},
        {negative, "The achievement '-50000' in Reading"},
    };
    for (const auto &entry : std::filesystem::directory_iterator(files))
        if (entry.path().filename().string().starts_with("hostile_")) cases.push_back({entry.path().string(), ""});
    const auto before = liveTables();
    for (const Case &c : cases) {
        const std::size_t from = t.ui.messages().size();
        EXPECT_NE(import(c.path).outcome, ImportOutcome::Imported) << c.path;
        EXPECT_TRUE(shownSince(from, c.message)) << c.path << said();
        EXPECT_GT(t.ui.messages().size(), from) << c.path;
    }
    EXPECT_EQ(changed(before, liveTables()), std::vector<std::string>{});
}

TEST_F(BareOnlineImportTest, AWriteFailingPartWayPutsTheRestorePointBack) {
    int records = 0;
    beforeRecord = [&records](int) {
        if (++records == 3) throw std::runtime_error("disk full");
    };
    const auto logBefore = logRows().size();
    EXPECT_EQ(import(files + "/bareonline_export.xml").outcome, ImportOutcome::Failed);
    EXPECT_TRUE(shown("The data has been restored to its state before the import.")) << said();
    ASSERT_FALSE(atRestorePoint.empty());
    EXPECT_EQ(changed(atRestorePoint, liveTables()), std::vector<std::string>{});
    EXPECT_EQ(logRows().size(), logBefore);
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
