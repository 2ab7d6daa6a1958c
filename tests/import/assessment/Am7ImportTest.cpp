// The AM7 import: results files written here in the layout the "ExportAM7" results file writes
// (its aspects and grade sets the shipped TarloAspects.inc), read through the program's mapping
// files; the value keys and their periods, the staging rules where the order of the results
// decides, the filter of Stage 2 with its messages, and the whole wizard on the School demo tree
// through to 2011.dbf, its History rows and the import log.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/audit/AuditTrail.h"
#include "core/conversions/LevelTable.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/AuditMethods.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/Am7ImportWizard.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::assessment::test {
namespace {

using imports::test::TempDir;
using Row = std::map<std::string, std::string>;
// The mapping files are taken from the source tree, so these tests read the same ones as the
// window's test.
const std::string kMappings = std::string(TARLO_SOURCE_DIR) + "/data/mappings";

// One result as text, just as it goes into the XML. `resultSet` comes last so that a case may
// leave it out, which gives an empty ResultsetExternalId. Dates are written day first, as in
// "01/03/2011".
struct Result {
    std::string student, aspect, value, date, resultSet;
};

// A results file as the AM7 export lays it out; `aspects` replaces the shipped definitions.
std::string am7File(const std::vector<Result> &results, const std::string &header = "TARLO 2011 current results",
                    const std::string &aspects = {}, const std::string &resultSets = {}) {
    std::string x = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><ResultFileV7>";
    // An empty header leaves the element out altogether instead of writing an empty one; the red
    // warning of Stage 1 is tested with such a file.
    if (!header.empty()) x += "<Header>" + header + "</Header>";
    // Inserted as given, so by default the file has no result sets and the wizard filters by date.
    x += resultSets;
    x += "<ResultNode>";
    // Name, gender and date of birth are the same for each result; what tells pupils apart here is
    // the UPN in `student`.
    for (const Result &r : results)
        x += "<Result><ExporterRefId>TARLO</ExporterRefId><AspectExternalId>" + r.aspect +
             "</AspectExternalId><ResultsetExternalId>" + r.resultSet + "</ResultsetExternalId><RefId>x</RefId>"
             "<Student>" + r.student + "</Student><Surname>Smith</Surname><Forename>Amy</Forename><Gender>F</Gender>"
             "<DOB>05/03/2001</DOB><School>Demo</School><Date>" + r.date + "</Date><ResultValue>" + r.value +
             "</ResultValue></Result>";
    x += "</ResultNode>";
    if (aspects.empty()) {
        // The shipped definitions are copied in byte for byte, so the tests that use them depend
        // on the ids and names in that file, such as "^TarloReading" and "TARLO Reading".
        std::ifstream in(std::string(TARLO_SOURCE_DIR) + "/data/am7/TarloAspects.inc", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        x += s.str();
    } else {
        x += aspects;
    }
    return x + "</ResultFileV7>";
}

// Aspects of one grade set "G" whose level names are their scores, in two periods.
const std::string kNumericAspects =
    "<AspectNode>"
    "<Aspect><ExternalId>E</ExternalId><Name>English</Name><GradesetExternalId>G</GradesetExternalId></Aspect>"
    "<Aspect><ExternalId>R</ExternalId><Name>Reading</Name><GradesetExternalId>G</GradesetExternalId></Aspect>"
    "<Aspect><ExternalId>S</ExternalId><Name>Speak and listen</Name><GradesetExternalId>G</GradesetExternalId></Aspect>"
    "<Aspect><ExternalId>M1</ExternalId><Name>Listen and respond</Name><GradesetExternalId>G</GradesetExternalId></Aspect>"
    "<Aspect><ExternalId>M3</ExternalId><Name>Read and respond</Name><GradesetExternalId>G</GradesetExternalId></Aspect>"
    "</AspectNode><GradesetNode><Gradeset><ExternalId>G</ExternalId><Name>Points</Name>"
    "<GradesetHistory><StartDate>01/09/2009</StartDate><EndDate>31/08/2010</EndDate><Grade><Value>10</Value></Grade></GradesetHistory>"
    "<GradesetHistory><StartDate>01/09/2010</StartDate><EndDate/><Grade><Value>10</Value></Grade></GradesetHistory>"
    "</Gradeset></GradesetNode>";

// Each call overwrites the same am7.xml, so a loop can go on using one directory for file after
// file.
Am7File readText(TempDir &dir, const std::string &text) {
    imports::test::writeFile(dir.file("am7.xml"), text);
    return readAm7File(dir.file("am7.xml"), kMappings, 64);
}

// The grade set has one period from 01/09/2009 to 31/08/2010 and an open one from 01/09/2010. The
// same value "10" therefore needs a different key depending on the date of its result, and levels
// can be mapped separately for each period.
TEST(Am7File, ValueKeysCarryTheGradeSetPeriodInForce) {
    TempDir dir;
    // The dates fall in the first period, in the second and before both; the fourth result names
    // an aspect that the file does not define.
    const Am7File f = readText(dir, am7File({{"A1", "E", "10", "01/03/2010"},
                                             {"A1", "E", "10", "01/03/2011"},
                                             {"A1", "E", "10", "01/03/2008"},
                                             {"A1", "X", "10", "01/03/2011"}},
                                            "", kNumericAspects));
    EXPECT_EQ(f.header, "");
    ASSERT_EQ(f.results.size(), 4u);
    ASSERT_EQ(f.gradesets.size(), 1u);
    ASSERT_EQ(f.gradesets[0].periods.size(), 2u);
    const Am7Aspect *english = f.aspect("E");
    ASSERT_NE(english, nullptr);
    // 01/03/2010 falls in the first period, so both of its dates appear in the key.
    EXPECT_EQ(am7ValueKey(f, *english, f.results[0]).key, "G:Points:[01/09/2009] to [31/08/2010]:10");
    EXPECT_EQ(am7ValueKey(f, *english, f.results[1]).key, "G:Points:[01/09/2010] to []:10");
    // The key is still built for such a date, with both brackets empty, instead of the result
    // being refused.
    EXPECT_EQ(am7ValueKey(f, *english, f.results[2]).key, "G:Points:[] to []:10") << "a date in no period";
    // An unknown aspect id gives a null pointer, so callers must test for it before making a key.
    EXPECT_EQ(f.aspect("X"), nullptr);

    Am7Filter byDate;
    byDate.byResultSet = false;
    byDate.after = dbf::Date::fromYmd(2010, 1, 1);
    byDate.before = dbf::Date::fromYmd(2011, 12, 31);
    // The filter returns positions in `results`, not copies. Number 2, from 2008, is left out;
    // number 3 stays although its aspect is unknown, so the filter looks at dates and leaves
    // unknown aspects to later steps.
    EXPECT_EQ(filteredAm7Results(f, byDate), (std::vector<std::size_t>{0, 1, 3}));
}

// English is a whole that also fills its parts. After English 12, a Reading of 15 replaces
// READING; when Reading comes first its 15 is kept and English fills the other parts. Speak and
// listen sets both SPEAKING and LISTENING, over what English gave them.
TEST(Am7File, TheOrderOfTheResultsDecides) {
    TempDir dir;
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> results;  // aspect id, value
        // The fields that must be present with these scores. Others that were staged are not
        // looked at, so a case lists just what it is about.
        std::map<std::string, double> expected;
    } cases[] = {
        {"English then Reading", {{"E", "12"}, {"R", "15"}}, {{"READING", 15}, {"WRITING", 12}, {"SPEAKING", 12}}},
        {"Reading then English", {{"R", "15"}, {"E", "12"}}, {{"READING", 15}, {"WRITING", 12}, {"LISTENING", 12}}},
        {"Speak and listen after English", {{"E", "12"}, {"S", "14"}},
         {{"SPEAKING", 14}, {"LISTENING", 14}, {"READING", 12}, {"WRITING", 12}}},
        {"MFL from two parts", {{"M1", "10"}, {"M3", "12"}}, {{"MFL", 1100}}},
    };
    for (const auto &c : cases) {
        std::vector<Result> rows;
        // All results of a case share one date and one pupil, so nothing but their order in the
        // file can make a difference.
        for (const auto &[aspect, value] : c.results) rows.push_back({"A123456789012", aspect, value, "01/03/2011"});
        rows.push_back({"B123456789012", "M1", "20", "01/03/2011"});  // another pupil's part
        const Am7File f = readText(dir, am7File(rows, "h", kNumericAspects));
        Am7Filter filter;
        // One school year, from 1 September to 31 August, which takes in every row of 01/03/2011.
        filter.byResultSet = false;
        filter.after = dbf::Date::fromYmd(2010, 9, 1);
        filter.before = dbf::Date::fromYmd(2011, 8, 31);
        const std::vector<std::size_t> chosen = filteredAm7Results(f, filter);
        Am7StagingInput in;
        // The input holds pointers to the file and to the chosen positions, so both must stay
        // alive until buildAm7StagedScores() has returned.
        in.file = &f;
        in.results = &chosen;
        // Aspects are looked up by name, not by id, and "MFL1" and "MFL3" are two parts that end
        // up in one MFL score.
        const std::map<std::string, std::string> targets = {{"English", "ENGLISH"}, {"Reading", "READING"},
                                                            {"Speak and listen", "SPK_LIST"},
                                                            {"Listen and respond", "MFL1"},
                                                            {"Read and respond", "MFL3"}};
        // at() throws for a name that is not in the map, so an aspect added to the definitions and
        // used in a case needs an entry here too.
        in.targetOf = [&](const std::string &aspect) { return targets.at(aspect); };
        // Takes the score from the key itself, after its last colon: "G:Points:[01/09/2010] to
        // []:12" gives 12. This works because the level names of these aspects are numbers.
        in.scoreOf = [](const std::string &key) -> std::optional<double> {
            return std::stod(key.substr(key.rfind(':') + 1));
        };
        // Multiplying by 100 makes it visible where this step is applied. MFL comes out as the
        // mean of 10 and 12, which is 11, times 100, so 1100, while the directly mapped fields
        // keep plain scores such as 15.
        in.nearestNc = [](double s) { return std::round(s * 100); };
        const std::vector<StagedScores> staged = buildAm7StagedScores(in);
        // One row for each pupil, however many results he has. It is asserted because the lines
        // below index both rows.
        ASSERT_EQ(staged.size(), 2u) << c.what;
        EXPECT_EQ(staged[0].upn, "A123456789012");
        EXPECT_EQ(staged[0].sex, "F");
        // 05/03/2001 in the file is 5 March: the day is read before the month.
        EXPECT_EQ(staged[0].dob, dbf::Date::fromYmd(2001, 3, 5));
        for (const auto &[field, score] : c.expected) {
            ASSERT_TRUE(staged[0].scores.count(field)) << c.what << ": " << field;
            EXPECT_EQ(staged[0].scores.at(field), score) << c.what << ": " << field;
        }
        // The second pupil has one MFL part of 20, so his mean is 20 and the field 2000. If the
        // parts were pooled over pupils, both values would be different.
        EXPECT_EQ(staged[1].scores.at("MFL"), 2000) << "a pupil's average is his own";
    }
}

// ---- the wizard on a demo tree

struct Confirming : validation::MatchServices {
    // The report of matches would need a viewer, so it is dropped.
    void previewMatchReport(std::string_view) override {}
    // Accepts the proposed matches as they are, as a user would by agreeing to the question.
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
};

// Sets up the state the wizard expects: the lock held, the audit method current, the import's
// tables open, and two pupils who can receive results. Its services run the program's own
// matching, bulk write and restore point, and log some of the calls on the way, so a test can
// check both the data written and the order of the steps.
class Am7WizardTest : public ::testing::Test {
protected:
    Am7WizardTest() {
        t.ui.answerByText = true;
        // EXPECT is used here because the ASSERT macros return from the function, which a
        // constructor does not allow. A failure is reported but the setup goes on, so the tests
        // assert the number of pupils themselves before using them.
        EXPECT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(t.ctx), t.ui,
                                              core::daAudit | core::daPupilData | core::daImport,
                                              "Importing Assessment Manager 7 data"));
        // The rows written to History and the import log carry this method's id, by which the
        // tests find them again.
        t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, "AUD_ImportSIMSAM7");
        const auto now = t.rows("Data/PPD/2011.dbf");
        for (const Row &p : t.rows("Data/PPD/Pupils.dbf")) {
            // The pupil must already have a row in 2011.dbf, because the tests compare that row's
            // fields before and after the import.
            const bool current = std::any_of(now.begin(), now.end(), [&](const Row &r) { return r.at("PUPIL_ID") == p.at("PUPIL_ID"); });
            if (current && p.at("UPN").size() == 13) pupils.push_back(p);
            // Two are enough; the full tables are not searched further.
            if (pupils.size() == 2) break;
        }
        EXPECT_TRUE(OpenAM7ImportTablesWithRetry(mappingWizardParts(t.ctx), t.ui));
    }
    // The body of the destructor runs before the members are destroyed, so the tree is still there
    // when its tables are released.
    ~Am7WizardTest() override { releaseAm7ImportTables(mappingWizardParts(t.ctx)); }

    // The functions made here keep a pointer to the fixture, so a wizard that uses them must not
    // outlive the test.
    AssessmentServices services() {
        AssessmentServices s;
        s.match = [this](core::TableComponent &staging, std::string_view system, std::string_view file,
                         validation::RecordMarks &marks) {
            // Logged before the real matching runs, so the entry is there even if matching then
            // fails.
            events.push_back("match " + std::string(system));
            return validation::MatchPupilsToScores(t.ctx.dmPupilData, t.ui, confirming, staging, system, file, marks);
        };
        s.preview = [this](std::string_view report, std::string_view kind) {
            events.push_back("preview " + std::string(report) + " of " + std::string(kind));
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        // The original step is copied before it is replaced below. A wrapper that called
        // s.bulk.createRestorePoint would call itself without end.
        const auto make = s.bulk.createRestorePoint;
        s.bulk.createRestorePoint = [this, make](std::string_view type, std::string &archive) {
            events.push_back("restore point " + std::string(type));
            return make(type, archive);
        };
        s.editCapture = [this] { return &t.startup->auditTrail()->editCapture(); };
        // Agrees to overwrite an earlier import whenever it is asked, so no test stops at that
        // question.
        s.confirmOverwrite = [](core::ImportRun &, const core::TLogImportRecord &, const core::TLogImportRecord &) {
            return true;
        };
        return s;
    }
    std::string file(const std::string &text, const std::string &name = "am7.xml") {
        const std::string path = t.file(name);
        tarlo::shell::test::writeBytes(path, text);
        return path;
    }
    // Reads a field of the pupil's row straight from 2011.dbf. The import's tables are released
    // first, so a test calls this when it no longer needs them open. "?" means that the pupil has
    // no row, which keeps a missing row apart from an empty field.
    std::string stored(const Row &pupil, const std::string &field) {
        releaseAm7ImportTables(mappingWizardParts(t.ctx));
        for (const Row &r : t.rows("Data/PPD/2011.dbf"))
            if (r.at("PUPIL_ID") == pupil.at("PUPIL_ID")) return r.at(field);
        return "?";
    }
    // Looks through all messages so far, not just the latest, so a text that an earlier step may
    // also have given proves little.
    bool shown(const std::string &part) {
        for (const ui::Message &m : t.ui.messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Puts the messages into a failure's output, where they usually tell why a stage was not
    // reached.
    std::string said() {
        std::string all;
        for (const ui::Message &m : t.ui.messages()) all += "\n- " + m.text;
        return all;
    }

    // First of the members, so it is built first and destroyed last; the ones below it may refer
    // to it throughout.
    pupils::test::PupilImportTree t;
    Confirming confirming;
    std::vector<Row> pupils;
    // The service calls in the order they came, which shows when the restore point was made in
    // relation to matching and preview.
    std::vector<std::string> events;
};

// One wizard takes a broken file, one without a header and one with result sets in turn, so a
// failed or earlier file must not stand in the way of the next. The rest follows the Stage 2
// filter, first by result set and then by dates.
TEST_F(Am7WizardTest, HeaderAndTheFilterOfStage2) {
    Am7ImportWizard w(mappingWizardParts(t.ctx), t.ui, services(), kMappings);
    EXPECT_FALSE(w.nextEnabled());
    // The document breaks off inside an end tag, so the parser meets the end too early.
    const std::string broken = file("<ResultFileV7><Header>x</Head", "broken.xml");
    EXPECT_FALSE(w.readHeader(broken));
    EXPECT_TRUE(shown("Unable to parse file '" + broken + "' - process aborted.")) << said();
    EXPECT_FALSE(w.nextEnabled());

    ASSERT_TRUE(w.readHeader(file(am7File({}, "", kNumericAspects), "empty.xml")));
    EXPECT_EQ(w.headerColour(), Am7ImportWizard::Colour::Red);
    // The two sentences are separated by a carriage return, which a comparison must include.
    EXPECT_EQ(w.headerText(), "No header information available.\rMake sure this is the file you wished to import.");

    const std::string sets = "<ResultsetNode><Resultset><ExternalId>RS1</ExternalId><Name>Spring</Name></Resultset>"
                             "<Resultset><ExternalId>RS2</ExternalId><Name>Summer</Name></Resultset></ResultsetNode>";
    // Both results belong to RS1, which leaves RS2 defined but empty for the check further down.
    ASSERT_TRUE(w.readHeader(file(am7File({{"A1", "E", "10", "01/03/2011", "RS1"}, {"A1", "R", "10", "02/03/2011", "RS1"}},
                                          "Spring results", kNumericAspects, sets))));
    EXPECT_EQ(w.headerColour(), Am7ImportWizard::Colour::Black);
    EXPECT_EQ(w.headerText(), "Spring results");
    w.next();
    ASSERT_EQ(w.stage(), 2) << said();
    // The prompt takes position 0, so the sets count from 1: 1 is Spring and 2 is Summer. Until
    // one is chosen there is no filter and Next stays disabled.
    EXPECT_EQ(w.resultSetChoices(), (std::vector<std::string>{"Please Select Result Set", "Spring", "Summer"}));
    EXPECT_TRUE(w.byResultSet());
    EXPECT_FALSE(w.nextEnabled());
    w.chooseResultSet(1);
    EXPECT_TRUE(w.nextEnabled());
    EXPECT_EQ(w.recordsText(), "Possible Records Found: 2.");
    EXPECT_EQ(w.recordsColour(), Am7ImportWizard::Colour::Blue);
    w.chooseResultSet(2);
    EXPECT_FALSE(w.nextEnabled());
    // A set without results turns the text red and disables Next again, so a good choice made
    // earlier does not carry over.
    EXPECT_EQ(w.recordsText(), "No Records Found.");
    EXPECT_EQ(w.recordsColour(), Am7ImportWizard::Colour::Red);

    w.chooseResultSetOption(false);
    w.setBefore(dbf::Date::fromYmd(2011, 1, 1));
    // The after date is the one just set and is later than the before date of 1 January 2011, so
    // it is the one that gets cleared while the before date stays.
    w.setAfter(dbf::Date::fromYmd(2011, 6, 1));
    EXPECT_TRUE(shown("Please select an earlier date"));
    EXPECT_FALSE(w.after().has_value()) << "the later date is cleared";
    EXPECT_FALSE(w.nextEnabled());
    w.setAfter(dbf::Date::fromYmd(2010, 9, 1));
    // The range is now valid, 1 September 2010 to 1 January 2011, but the results date from 1 and
    // 2 March 2011. A valid range alone does not open the next stage.
    EXPECT_FALSE(w.nextEnabled()) << "the results lie after the range";
    w.setBefore(dbf::Date::fromYmd(2011, 8, 31));
    EXPECT_TRUE(w.nextEnabled());
    EXPECT_EQ(w.recordsText(), "Possible Records Found: 2.");
}

// Follows four results through the filter, both mappings and the write. Three fall in the school
// year, they make three level keys, and they end as two pupil rows and one row in the import log.
TEST_F(Am7WizardTest, AnExportedResultsFileImportsBackWithHistoryAndOneLogRow) {
    ASSERT_EQ(pupils.size(), 2u);
    const Row &a = pupils[0], &b = pupils[1];
    // As the export writes them: the shipped aspects, one result per recorded level, dated 31/07.
    const std::string path = file(am7File({{a.at("UPN"), "^TarloReading", "3a", "31/07/2011"},
                                           {a.at("UPN"), "^TarloWriting", "2b", "31/07/2011"},
                                           {b.at("UPN"), "^TarloReading", "1c", "31/07/2011"},
                                           {b.at("UPN"), "^TarloReading", "P8", "31/07/2010"}}));
    Am7ImportWizard w(mappingWizardParts(t.ctx), t.ui, services(), kMappings);
    ASSERT_TRUE(w.readHeader(path));
    w.next();
    ASSERT_EQ(w.stage(), 2);
    EXPECT_FALSE(w.byResultSet()) << "a file without result sets filters by date";
    w.setAfter(dbf::Date::fromYmd(2010, 9, 1));
    w.setBefore(dbf::Date::fromYmd(2011, 8, 31));
    // The P8 of 31/07/2010 lies before 1 September 2010, so three of the four results remain.
    EXPECT_EQ(w.recordsText(), "Possible Records Found: 3.");
    w.next();
    ASSERT_EQ(w.stage(), 3) << said();
    // The choices are the names of the aspects that the results use, not their ids.
    EXPECT_EQ(w.columns().available(), (std::vector<std::string>{"TARLO Reading", "TARLO Writing"}));
    EXPECT_EQ(w.columns().rows().size(), 37u);
    ASSERT_TRUE(w.linkAspect(w.columns().rowOfField("READING"), "TARLO Reading"));
    ASSERT_TRUE(w.linkAspect(w.columns().rowOfField("WRITING"), "TARLO Writing"));
    w.next();  // the unsaved set: Yes
    ASSERT_EQ(w.stage(), 4) << said();
    std::vector<std::string> keys;
    for (const MappingRow &r : w.values().rows()) keys.push_back(r.name);
    // One key for each distinct level in the range: 3a, 2b and 1c. The P8 that was filtered out
    // leaves no key to be mapped.
    ASSERT_EQ(keys.size(), 3u);
    // The first 17 characters are the grade set's id with its colon; the check below finds the
    // open period that the results fall in.
    EXPECT_EQ(keys[0].substr(0, 17), "^TarloFullLevels:");
    EXPECT_NE(keys[0].find(":[01/09/2000] to []:"), std::string::npos) << keys[0];
    // Goes through a copy, since linking works on the wizard's own rows, and finds each row again
    // by name. The level linked is the text after the last colon, so a key ending in ":3a" is
    // linked to 3a.
    for (const MappingRow &r : std::vector<MappingRow>(w.values().rows()))
        w.linkLevel(w.values().find(r.name), r.name.substr(r.name.rfind(':') + 1));
    w.next();
    ASSERT_EQ(w.stage(), 6) << said();
    EXPECT_EQ(events, (std::vector<std::string>{"match Assessment Manager 7", "preview AM7DataReport of assessment results for 2010/2011"}))
        << "no restore point before Finish";
    // Counted before Finish, so that the check afterwards does not depend on how many imports the
    // demo tree already has logged.
    const auto logBefore = t.rows("Data/AUD/ImportLog.dbf").size();
    // Answering No to the offer of another import is what lets the wizard close after the write.
    t.ui.byText = {{"If you would like to import more data", ui::Button::No}};
    w.next();
    EXPECT_TRUE(w.closed()) << said();
    EXPECT_EQ(events.back(), "restore point BCK_AM7") << "one, on Finish";
    // Counts pupil records, not results: three results for two pupils make two.
    EXPECT_EQ(w.lastWrite().written, 2u);
    const core::LevelTable &levels = t.ctx.lookups.Levels;
    // The expected value goes from level name to score and from score to the stored NC code, and
    // is made text because table rows are read as strings.
    auto code = [&](const char *level) {
        return std::to_string(core::CodeForScore(levels, "NC", core::LevelNameToScore(levels, level)));
    };
    EXPECT_EQ(stored(a, "READING"), code("3a"));
    EXPECT_EQ(stored(a, "WRITING"), code("2b"));
    EXPECT_EQ(stored(b, "READING"), code("1c")) << "the 2010 result lay outside the range";
    const std::string method = std::to_string(core::auditMethodId(t.ctx.audit, "AUD_ImportSIMSAM7"));
    bool history = false;
    // All three must hold in the same row, since the pupil may have other history, and READING may
    // have been changed by another method.
    for (const Row &h : t.rows("Data/AUD/History_2011.dbf"))
        if (h.at("PUPIL_ID") == a.at("PUPIL_ID") && h.at("METHOD_ID") == method && h.at("SUBJECT") == "READING")
            history = true;
    EXPECT_TRUE(history);
    const auto log = t.rows("Data/AUD/ImportLog.dbf");
    // Exactly one row more for the whole import. It is asserted because back() needs a row to look
    // at.
    ASSERT_EQ(log.size(), logBefore + 1);
    EXPECT_EQ(log.back().at("DATATYPE"), "RES");
    EXPECT_EQ(log.back().at("METHOD_ID"), method);
    EXPECT_TRUE(shown("Import of assessment results for 2010/2011 from AM7 data export file completed."));
}

// Makes the write fail between two pupils, when one row has already been changed, and checks that
// both pupils and the log are as they were.
TEST_F(Am7WizardTest, AWriteFailingPartWayIsPutBackWithTheImportsMessage) {
    ASSERT_EQ(pupils.size(), 2u);
    const Row &a = pupils[0], &b = pupils[1];
    AssessmentServices s = services();
    int written = 0;
    // Called with the record's number before that record is written. Number 1 is counted and let
    // through; number 2 throws, so the failure comes after a real change. It is set before the
    // services are passed to the wizard.
    s.bulk.beforeRecord = [&written](int n) {
        if (n == 2) throw std::runtime_error("the disk is full");
        ++written;
    };
    Am7ImportWizard w(mappingWizardParts(t.ctx), t.ui, s, kMappings);
    // One result for each of the two pupils, so there are two records and the second one is
    // reached.
    ASSERT_TRUE(w.readHeader(file(am7File({{a.at("UPN"), "^TarloReading", "3a", "31/07/2011"},
                                           {b.at("UPN"), "^TarloReading", "1c", "31/07/2011"}}))));
    w.next();
    w.setAfter(dbf::Date::fromYmd(2010, 9, 1));
    w.setBefore(dbf::Date::fromYmd(2011, 8, 31));
    w.next();
    ASSERT_EQ(w.stage(), 3) << said();
    ASSERT_TRUE(w.linkAspect(w.columns().rowOfField("READING"), "TARLO Reading"));
    w.next();
    ASSERT_EQ(w.stage(), 4) << said();
    for (const MappingRow &r : std::vector<MappingRow>(w.values().rows()))
        w.linkLevel(w.values().find(r.name), r.name.substr(r.name.rfind(':') + 1));
    w.next();
    ASSERT_EQ(w.stage(), 6) << said();
    EXPECT_EQ(std::count(events.begin(), events.end(), "restore point BCK_AM7"), 0) << "none before Finish";
    // The values to compare with are read just before Finish. This also releases the import's
    // tables, and Finish still goes on to write its first row.
    const std::string readingA = stored(a, "READING"), readingB = stored(b, "READING");
    const auto logBefore = t.rows("Data/AUD/ImportLog.dbf").size();
    w.next();
    // Without this the test would also pass if the failure came before anything was written and
    // there was nothing to restore.
    EXPECT_EQ(written, 1) << "the first row was written";
    // The restore point was made once, by Finish, even though the write did not succeed.
    EXPECT_EQ(std::count(events.begin(), events.end(), "restore point BCK_AM7"), 1);
    // The exception's text is set into the wizard's own message, which must be the last one shown.
    EXPECT_EQ(t.ui.messages().back().text, "The import could not be completed: the disk is full\r\rThe data has been "
                                           "restored to its state before the import.")
        << said();
    EXPECT_FALSE(w.closed());
    EXPECT_FALSE(w.nextEnabled()) << "nothing left to finish";
    // This pupil's row is the one that was written before the failure, so an unchanged value here
    // shows that the change was undone.
    EXPECT_EQ(stored(a, "READING"), readingA);
    EXPECT_EQ(stored(b, "READING"), readingB);
    // A failed import leaves no row in the log.
    EXPECT_EQ(t.rows("Data/AUD/ImportLog.dbf").size(), logBefore);
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
