// The shared procedure of the assessment imports over a fixture source that stages given rows
// into the B Squared staging table, on the School demo tree (effective year 2011): what is
// written to which year, what is never written, the History rows, the log, the restore point,
// opening with retry and a write failing part-way.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/audit/AuditTrail.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/AssessmentImport.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::assessment::test {
namespace {

using Row = std::map<std::string, std::string>;
using pupils::test::PupilImportTree;

TEST(AcademicYear, OfADayMonthYearText) {
    // An academic year is named after the year it ends in and begins on 1 September: 31/08/2010
    // gives 2010, one day later gives 2011. Text that is not a two-digit day, two-digit month and
    // four-digit year gives 0, as do month 13 and letters in place of the day.
    const struct {
        const char *date;
        int year;
    } cases[] = {{"31/08/2010", 2010}, {"01/09/2010", 2011}, {"15/12/2008", 2009}, {"05/03/2009", 2009},
                 {"", 0},          {"2010-09-01", 0},  {"1/9/2010", 0},     {"01/13/2010", 0},
                 {"ab/09/2010", 0}};
    for (const auto &c : cases) EXPECT_EQ(academicYearOf(c.date), c.year) << c.date;
    // A staged date field gives its own year, a text field is read as above.
    const struct {
        // Holds either kind of staged field. The same turn of the year is checked for real dates,
        // and the text case ends in a blank to show that padding from a table field does no harm.
        dbf::Value assessed;
        int year;
    } staged[] = {{dbf::Value::date(dbf::Date::fromYmd(2009, 1, 5)), 2009},
                  {dbf::Value::date(dbf::Date::fromYmd(2010, 8, 31)), 2010},
                  {dbf::Value::date(dbf::Date::fromYmd(2010, 9, 1)), 2011},
                  {dbf::Value::text("01/09/2010 "), 2011},
                  {dbf::Value::text(""), 0}};
    for (const auto &c : staged) EXPECT_EQ(stagedAcademicYear(c.assessed), c.year) << c.year;
    // Staged numbers may arrive as padded text or as a numeric field. Blank text counts as 0, the
    // value the import treats as no result.
    EXPECT_EQ(stagedInteger(dbf::Value::text(" 21")), 21);
    EXPECT_EQ(stagedInteger(dbf::Value::number(7.0)), 7);
    EXPECT_EQ(stagedInteger(dbf::Value::text("")), 0);
}

// Attempts come in series of five with one prompt after each failed series. Five failures and a
// Retry give 6 attempts and 1 prompt, as the second series succeeds at once; Retry and then Abort
// give 5 + 5 = 10 attempts and 2 prompts. Two failures stay below the limit, so nobody is asked.
TEST(OpenWithRetry, FiveAttemptsASeriesThenAbortOrRetry) {
    const struct {
        int failures;  // attempts that fail before one succeeds (99: never)
        std::vector<ui::Button> answers;
        bool opened;
        int attempts;
        std::size_t prompts;
    } cases[] = {
        {2, {}, true, 3, 0},
        {5, {ui::Button::Retry}, true, 6, 1},
        {99, {ui::Button::Retry, ui::Button::Abort}, false, 10, 2},
        {99, {ui::Button::Abort}, false, 5, 1},
    };
    for (const auto &c : cases) {
        tarlo::test::ScriptedUserInterface ui;
        for (ui::Button b : c.answers) ui.answer(b);
        int attempts = 0;
        // The opener fails for the first c.failures calls and succeeds on the next one, while
        // counting every call.
        const bool opened = openWithRetry(
            ui, [&] { return ++attempts > c.failures; }, "Cannot open required tables");
        EXPECT_EQ(opened, c.opened) << c.failures;
        EXPECT_EQ(attempts, c.attempts) << c.failures;
        EXPECT_EQ(ui.messages().size(), c.prompts) << c.failures;
        for (const ui::Message &m : ui.messages()) EXPECT_TRUE(m.buttons.has(ui::Button::Abort));
    }
}

// A source whose "file" is the rows given: staged as read, the years not chosen left out.
class FixtureSource : public AssessmentImporter {
public:
    // One result row of the pretended file: the pupil's UPN, the date of the assessment and the
    // values by field name of the staging table.
    struct Staged {
        std::string upn;
        dbf::Date assessed;
        std::map<std::string, int> values;
    };

    // The rows are taken over by value, while the context is only referred to and must outlive the
    // source. The staging component named in the format is the table that staging() returns, and
    // the audit method is the one the tests look for in the History rows.
    FixtureSource(core::AppContext &ctx, std::vector<Staged> rows, std::vector<std::string> linked)
        : ctx_(ctx), rows_(std::move(rows)), linked_(std::move(linked)) {
        format_.dialogTitle = "Select fixture export file";
        format_.filter = "XML files|*.xml";
        format_.sourceWords = "Fixture";
        format_.fileWords = "Fixture export file";
        format_.stagingComponent = "taInterimBSquared";
        format_.validationMode = "ImportBSquared";
        format_.reportName = "BSquaredDataReport";
        format_.backupType = "BCK_BSQ";
        format_.auditMethod = "AUD_ImportBSQ";
        format_.helpContext = 4146;
    }
    const ImportFormat &format() const override { return format_; }
    core::TableComponent &staging() override { return ctx_.dmImport.taInterimBSquared; }
    std::vector<std::string> linkedAspects() const override { return linked_; }
    // Several tests search for parts of these texts or answer No to a question by its wording. A
    // change here has to be made in those tests as well.
    AssessmentTexts texts() const override {
        AssessmentTexts t;
        t.progressCaption = "Fixture data import";
        t.noResults = "The fixture file does not contain any results for the years selected for import.";
        t.previewNotice = "A report will now be displayed.";
        t.proceedQuestion = "Do you wish to proceed?";
        t.overwriteWarning = "Are you sure you wish to proceed?";
        t.backupText = "Backup prior to fixture import";
        t.retryPrompt = "Cannot open required tables in exclusive mode.";
        t.importingText = "Importing assessment data from fixture";
        t.successText = "Import of results from fixture succeeded.";
        return t;
    }
    // Stages the rows as a real source would: empties the staging table, then appends the rows
    // whose academic year was chosen. An import with no such row leaves the table empty, and that
    // is what ends it with the noResults text.
    void read(ImportRunState &run) override {
        core::TableComponent &t = staging();
        t.close();
        // Set while the table is closed, so that it applies to the open that follows; emptying a
        // table with zap needs it for oneself.
        t.setExclusive(true);
        t.open();
        t.zap();
        for (const Staged &r : rows_) {
            // Every row counts as read, also one that is then left out. Only rows that reach the
            // table count as staged.
            ++run.counts.read;
            int y = 0, m = 0, d = 0;
            r.assessed.toYmd(y, m, d);
            // Months after August belong to the year that ends next summer: October 2010 is looked
            // up as 2011, March 2010 as 2010.
            if (!core::IsYearTableAvailable(ctx_.years, run.years, m > 8 ? y + 1 : y)) continue;
            t.append();
            t.setField("UPN", dbf::Value::text(r.upn));
            t.setField("ASSESSED", dbf::Value::date(r.assessed));
            for (const auto &[field, v] : r.values) t.setField(field, dbf::Value::number(v));
            t.post();
            ++run.counts.staged;
        }
    }
    // The rows are staged in their final form, so there is nothing to convert. The counter lets a
    // test check that the import calls this step exactly once.
    void convert(ImportRunState &) override { ++conversions; }
    int conversions = 0;

private:
    core::AppContext &ctx_;
    std::vector<Staged> rows_;
    std::vector<std::string> linked_;
    ImportFormat format_;
};

// Accepts every proposed match and shows no match report, so the real matching can run without a
// person.
struct Confirming : validation::MatchServices {
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
};

// Holds the demo tree, the lock, two suitable pupils and a choice of years. A test builds a
// FixtureSource, takes services(), replaces the steps it wants to control and runs
// ImportAssessmentData; the helpers then read the result back from the tables on disk.
class AssessmentImportTest : public ::testing::Test {
protected:
    AssessmentImportTest() {
        // Questions are answered by their wording from the list byText, and one that has no entry
        // gets an answer that lets the import go on. Tests that decline add an entry of their own.
        t.ui.answerByText = true;
        // The action's frame holds the lock of the import areas while an import runs.
        EXPECT_TRUE(core::LockForExclusiveUse(core::exclusiveUseParts(t.ctx), t.ui,
                                              core::daAudit | core::daPupilData | core::daImport,
                                              "Importing assessment data"));
        // The import is given a file that really exists. Its content does not matter, since
        // FixtureSource stages its own rows.
        t.ui.file = t.file("results.xml");
        tarlo::shell::test::writeBytes(t.ui.file, "<Results/>");
        // Two pupils on the current register with a record of the year before as well.
        const auto now = t.rows("Data/PPD/2011.dbf");
        const auto before = t.rows("Data/PPD/2010.dbf");
        std::set<std::string> earlier;
        for (const Row &r : before) earlier.insert(r.at("PUPIL_ID"));
        for (const Row &p : t.rows("Data/PPD/Pupils.dbf")) {
            // A pupil qualifies with a record in both 2011 and 2010 and a UPN to be matched by, so
            // results of either chosen year have a row to go to. The first two in table order are
            // taken; fewer are possible, which is why the tests check the size first.
            const bool current = std::any_of(now.begin(), now.end(), [&](const Row &r) { return r.at("PUPIL_ID") == p.at("PUPIL_ID"); });
            if (current && earlier.count(p.at("PUPIL_ID")) && !p.at("UPN").empty()) pupils.push_back(p);
            if (pupils.size() == 2) break;
        }
        // With the effective year 2011, index 0 is 2011 and index 1 is 2010. Results of any other
        // year must not be staged.
        chosen.YearsSelectedForImport[0] = chosen.YearsSelectedForImport[1] = true;
        chosen.AnyYearSelectedForImport = true;
        t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, "AUD_ImportBSQ");
    }

    // Mostly the real steps: the program's own matching, restore point and bulk write. Only the
    // preview is replaced, and the restore point is wrapped so that the tests can look at it. Each
    // call returns a new set that a test may change for itself.
    AssessmentServices services() {
        AssessmentServices s;
        s.match = [this](core::TableComponent &staging, std::string_view system, std::string_view file,
                         validation::RecordMarks &marks) {
            return validation::MatchPupilsToScores(t.ctx.dmPupilData, t.ui, confirming, staging, system, file, marks);
        };
        s.preview = [this](std::string_view report, std::string_view) { previews.push_back(std::string(report)); };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        // The original step has to be copied out before it is replaced. The new one calls it
        // through this copy; going through s.bulk it would call itself.
        const auto make = s.bulk.createRestorePoint;
        s.bulk.createRestorePoint = [this, make](std::string_view type, std::string &archive) {
            const bool made = make(type, archive);
            restorePoint = archive;
            // Taken right after the archive is made and before the first write, so atRestorePoint
            // holds the bytes of every pupil and audit file that a failed import has to return to.
            for (const char *area : {"Data/PPD", "Data/AUD"})
                for (const auto &[f, bytes] : tarlo::shell::test::snapshot(t.data(area))) atRestorePoint[f] = bytes;
            return made;
        };
        // Asked for at the time of use and not copied: the edit capture belongs to the audit trail
        // of the running startup, and History rows come from that one object.
        s.editCapture = [this] { return &t.startup->auditTrail()->editCapture(); };
        return s;
    }

    // The pupil's stored value of a field in the year's table.
    std::string stored(const std::string &year, const Row &pupil, const std::string &field) {
        // The table is read from disk each time, so a value fetched before an import stays as it
        // was. A pupil without a record gives a question mark, which no expected value equals.
        for (const Row &r : t.rows("Data/PPD/" + year + ".dbf"))
            if (r.at("PUPIL_ID") == pupil.at("PUPIL_ID")) return r.at(field);
        return "?";
    }
    std::vector<Row> history(const std::string &year, const Row &pupil) {
        std::vector<Row> out;
        for (const Row &r : t.rows("Data/AUD/History_" + year + ".dbf"))
            if (r.at("PUPIL_ID") == pupil.at("PUPIL_ID")) out.push_back(r);
        return out;
    }
    // Only the rows for assessment results. Other kinds of import in the demo log would upset the
    // before and after counts.
    std::vector<Row> logRows() {
        std::vector<Row> out;
        for (const Row &r : t.rows("Data/AUD/ImportLog.dbf"))
            if (r.at("DATATYPE") == "RES") out.push_back(r);
        return out;
    }
    // Every message shown, for the failure reports.
    std::string said() {
        std::string all;
        for (const ui::Message &m : t.ui.messages()) all += "\n- " + m.text;
        return all;
    }
    // Looks through all messages of the test so far, also those of an earlier import when a test
    // runs two.
    bool shown(const std::string &part) {
        for (const ui::Message &m : t.ui.messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    static dbf::Date day(int y, int m, int d) { return dbf::Date::fromYmd(y, m, d); }

    PupilImportTree t;
    Confirming confirming;
    core::ImportRun chosen;
    std::vector<Row> pupils;
    std::vector<std::string> previews;
    std::string restorePoint;
    std::map<std::string, std::string> atRestorePoint;
};

// Six rows cover the rules at once: an older and a newer result for one pupil and year, a result
// for the previous year, one for a year not chosen, one that changes nothing and one with an
// unknown UPN.
TEST_F(AssessmentImportTest, WritesTheLinkedAspectsOfMatchedPupilsYearByYearInDateOrder) {
    ASSERT_EQ(pupils.size(), 2u);
    const Row &a = pupils[0], &b = pupils[1];
    // Read before the import, so that the same value can be staged for pupil b as a result that
    // changes nothing.
    const std::string bReading = stored("2011", b, "READING");
    const std::string aNumber = stored("2011", a, "NUMBER");
    // Staged latest first, so only the ASSESSED order puts March after October.
    FixtureSource source(t.ctx,
                         {{a.at("UPN"), day(2011, 3, 1), {{"READING", 8}, {"WRITING", 0}}},
                          {a.at("UPN"), day(2010, 10, 1), {{"READING", 5}, {"WRITING", 7}, {"NUMBER", 9}}},
                          {a.at("UPN"), day(2010, 3, 1), {{"READING", 4}}},
                          // Not chosen: 2008/2009.
                          {a.at("UPN"), day(2009, 3, 1), {{"READING", 3}}},
                          // The value already stored: a History row all the same.
                          {b.at("UPN"), day(2011, 1, 10), {{"READING", std::stoi(bReading.empty() ? "0" : bReading)}, {"WRITING", 6}}},
                          // No pupil with this UPN: STATUS 99.
                          {"Z999999999999", day(2011, 1, 10), {{"READING", 9}}}},
                         {"READING", "WRITING"});
    AssessmentServices s = services();
    // Stays 0 if no record is written at all, and becomes 1 or -1 at the first write depending on
    // whether the archive is already on disk. A plain true or false could not tell a missing write
    // from a late restore point.
    int firstWriteSeen = 0;
    s.bulk.beforeRecord = [&](int n) {
        if (n == 1) firstWriteSeen = std::filesystem::exists(restorePoint) ? 1 : -1;
    };
    const auto logBefore = logRows().size();
    const AssessmentResult r = ImportAssessmentData(assessmentParts(t.ctx), t.ui, source, chosen, s);
    ASSERT_EQ(r.outcome, ImportOutcome::Imported) << said();
    EXPECT_EQ(firstWriteSeen, 1) << "the restore point comes before the first write";
    EXPECT_EQ(previews, std::vector<std::string>{"BSquaredDataReport"});
    EXPECT_EQ(source.conversions, 1);

    // Later date wins per aspect; a staged 0 never erases; an aspect not linked is not written.
    EXPECT_EQ(stored("2011", a, "READING"), "8");
    // October's 7 stands although March is written later, because March brings a 0 for writing and
    // a 0 is passed over.
    EXPECT_EQ(stored("2011", a, "WRITING"), "7");
    EXPECT_EQ(stored("2011", a, "NUMBER"), aNumber);
    EXPECT_EQ(stored("2010", a, "READING"), "4");
    // Rows are counted, not aspects: three of pupil a and one of pupil b, though October's row
    // alone sets two aspects. The 2009 row was never staged.
    EXPECT_EQ(r.written, 4u);
    // The row with the unknown UPN is not counted here. Skipped means a matched pupil without a
    // record in the current year, which the next test brings about.
    EXPECT_EQ(r.skipped, 0u);

    // History under the source's method, also for a value that did not change.
    const std::string method = std::to_string(core::auditMethodId(t.ctx.audit, "AUD_ImportBSQ"));
    bool unchangedRow = false;
    // Old and new value being equal is the point: the import records that the result was brought
    // in, even though the stored value stays the same.
    for (const Row &h : history("2011", b))
        if (h.at("SUBJECT") == "READING" && h.at("METHOD_ID") == method && h.at("OLD_VALUE") == h.at("NEW_VALUE"))
            unchangedRow = true;
    EXPECT_TRUE(unchangedRow);
    // Pupil a's two posts of 2011: READING and WRITING, then READING (WRITING's 0 is not imported).
    std::vector<std::string> imported;
    for (const Row &h : history("2011", a))
        if (h.at("METHOD_ID") == method) imported.push_back(h.at("SUBJECT") + " " + h.at("NEW_VALUE"));
    // The order of the rows proves the order of writing. October's two values come before March's
    // 8 although March was staged first, and there is no row for NUMBER, which is not linked.
    EXPECT_EQ(imported, (std::vector<std::string>{"READING 5", "WRITING 7", "READING 8"}));

    // One log row for each chosen year.
    const auto log = logRows();
    // Two years were chosen, 2011 and 2010, and each gets its own row whatever the number of
    // results.
    ASSERT_EQ(log.size(), logBefore + 2);
    EXPECT_TRUE(shown("Import of results from fixture succeeded.\r\rAssessments written: 4"));
}

TEST_F(AssessmentImportTest, AStatusOf99IsNeverWrittenAndAPupilWithoutACurrentYearRecordIsCounted) {
    ASSERT_EQ(pupils.size(), 2u);
    const Row &a = pupils[0];
    const std::string before = stored("2011", a, "READING");
    FixtureSource source(t.ctx, {{a.at("UPN"), day(2011, 3, 1), {{"READING", 9}}}}, {"READING"});
    AssessmentServices s = services();
    // The matching found nobody for the row, whatever Pupils.dbf holds now.
    s.match = [](core::TableComponent &staging, std::string_view, std::string_view, validation::RecordMarks &) {
        // Marks every staged row as unmatched, although the UPN belongs to a real pupil. If the
        // import looked the pupil up again instead of trusting STATUS, the 9 would be written and
        // the check below would fail.
        for (bool on = staging.first(); on; on = staging.next()) {
            staging.edit();
            staging.setField("STATUS", dbf::Value::number(99));
            staging.post();
        }
        return true;
    };
    // An import in which no row could be matched still counts as completed, not as stopped or
    // failed.
    ASSERT_EQ(ImportAssessmentData(assessmentParts(t.ctx), t.ui, source, chosen, s).outcome, ImportOutcome::Imported)
        << said();
    EXPECT_EQ(stored("2011", a, "READING"), before);

    // The pupil's current-year record gone: the row is skipped and counted.
    FixtureSource again(t.ctx, {{a.at("UPN"), day(2010, 3, 1), {{"READING", 9}}}}, {"READING"});
    // The same file again: the years already imported are confirmed.
    s.confirmOverwrite = [](core::ImportRun &, const core::TLogImportRecord &, const core::TLogImportRecord &) {
        return true;
    };
    // Leaves STATUS as staged, so the row does not count as unmatched this time and reaches the
    // search for the current-year record.
    s.match = [](core::TableComponent &, std::string_view, std::string_view, validation::RecordMarks &) {
        return true;
    };
    // Opens the tables as usual and then deletes the pupil from the current year's table, so the
    // record disappears after the matching and just before the writing. The staged result is for
    // 2010, where the pupil still has a record: it is the missing 2011 record alone that makes the
    // import skip the row.
    s.openTables = [this, &again] {
        if (!openImportTables(assessmentParts(t.ctx), again.staging())) return false;
        core::TableComponent &now = t.ctx.dmPupilData.taMinus0;
        // The seek goes by the active index, so the order has to be set first and the number
        // turned into the key form of that index.
        now.setOrder("PUPIL_ID");
        if (now.seek(core::pupilKey(std::stod(pupils[0].at("PUPIL_ID"))))) now.deleteRecord();
        return true;
    };
    const AssessmentResult r = ImportAssessmentData(assessmentParts(t.ctx), t.ui, again, chosen, s);
    ASSERT_EQ(r.outcome, ImportOutcome::Imported) << said();
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_EQ(r.written, 0u);
    EXPECT_TRUE(shown("Assessments skipped (no record in the current year): 1"));
}

TEST_F(AssessmentImportTest, NothingForTheChosenYearsEndsWithItsMessageAndNoLog) {
    ASSERT_FALSE(pupils.empty());
    // March 2008 belongs to 2008, which is not chosen, so nothing is staged and the import has to
    // stop before it asks for a restore point.
    FixtureSource source(t.ctx, {{pupils[0].at("UPN"), day(2008, 3, 1), {{"READING", 9}}}}, {"READING"});
    const auto logBefore = logRows().size();
    EXPECT_EQ(ImportAssessmentData(assessmentParts(t.ctx), t.ui, source, chosen, services()).outcome,
              ImportOutcome::Stopped);
    EXPECT_TRUE(shown("does not contain any results for the years selected"));
    EXPECT_EQ(logRows().size(), logBefore);
    // The wrapped step fills this in only when a restore point is made; still being empty, it
    // shows that the import ended before that step.
    EXPECT_TRUE(restorePoint.empty());
}

TEST_F(AssessmentImportTest, AbortWhenTheTablesStayLockedWritesNothing) {
    ASSERT_FALSE(pupils.empty());
    const std::string before = stored("2011", pupils[0], "READING");
    FixtureSource source(t.ctx, {{pupils[0].at("UPN"), day(2011, 3, 1), {{"READING", 9}}}}, {"READING"});
    AssessmentServices s = services();
    int attempts = 0;
    s.openTables = [&] {
        // Queued only during the fifth and last attempt of the series, so that no earlier question
        // can use it up.
        if (++attempts == 5) t.ui.answer(ui::Button::Abort);  // to the prompt that follows
        return false;
    };
    const auto logBefore = logRows().size();
    EXPECT_EQ(ImportAssessmentData(assessmentParts(t.ctx), t.ui, source, chosen, s).outcome, ImportOutcome::Stopped);
    // Abort ends the matter: no second series is started.
    EXPECT_EQ(attempts, 5);
    EXPECT_EQ(stored("2011", pupils[0], "READING"), before);
    EXPECT_EQ(logRows().size(), logBefore);
    EXPECT_FALSE(shown("succeeded"));
}

TEST_F(AssessmentImportTest, AWriteFailingPartWayPutsTheRestorePointBackAndLogsNothing) {
    ASSERT_EQ(pupils.size(), 2u);
    FixtureSource source(t.ctx,
                         {{pupils[0].at("UPN"), day(2011, 3, 1), {{"READING", 9}}},
                          {pupils[1].at("UPN"), day(2011, 3, 2), {{"READING", 9}}}},
                         {"READING"});
    AssessmentServices s = services();
    // Fails before the second record, when the first has already been written. Only then is there
    // something to put back.
    s.bulk.beforeRecord = [](int n) {
        if (n == 2) throw std::runtime_error("the disk is full");
    };
    EXPECT_EQ(ImportAssessmentData(assessmentParts(t.ctx), t.ui, source, chosen, s).outcome, ImportOutcome::Failed);
    // Makes sure the restore point was reached. Without it the comparison below would have nothing
    // to compare with.
    ASSERT_FALSE(atRestorePoint.empty());
    std::map<std::string, std::string> after;
    for (const char *area : {"Data/PPD", "Data/AUD"})
        for (const auto &[f, bytes] : tarlo::shell::test::snapshot(t.data(area))) after[f] = bytes;
    // Whole maps are compared, so a changed, an added and a missing file all fail the test. The
    // audit area is included: the History rows of the first write have to go as well.
    EXPECT_EQ(after, atRestorePoint);
    EXPECT_TRUE(shown("the disk is full"));
    EXPECT_FALSE(shown("succeeded"));
}

// The matching only plans which pupils it took (TO_PRINT of Pupils.dbf): an import declined at
// either question, or put back after a write that failed part-way, leaves every pupil table byte
// for byte as it was before the import; a completed one marks exactly the pupils it matched.
TEST_F(AssessmentImportTest, TheMatchChangesNoPupilTableUntilTheResultsAreWritten) {
    ASSERT_EQ(pupils.size(), 2u);
    const auto matched = [&](const std::string &id) {
        return id == pupils[0].at("PUPIL_ID") || id == pupils[1].at("PUPIL_ID");
    };
    // One pupil the file does not name marked, every other mark cleared (before each import): a
    // matching that wrote its marks at once would change Pupils.dbf.
    std::string outsider;
    // Writes through a cursor of its own, apart from the program's table components. Every record
    // is posted: the first pupil who is not in the file gets the mark and all others lose it,
    // including the two that the import will match.
    const auto markOutsider = [&] {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        c.open(t.data("Data/PPD/Pupils.dbf"), o);
        c.setOrder("");
        outsider.clear();
        for (bool on = c.first(); on; on = c.next()) {
            std::string id(c.record().stored(c.fieldIndex("PUPIL_ID")));
            // The stored number is padded with blanks on the left, while the ids it is compared
            // with have none. A field of blanks only becomes an empty id.
            id.erase(0, id.find_first_not_of(' '));
            const bool mark = outsider.empty() && !matched(id);
            if (mark) outsider = id;
            c.edit();
            c.setField("TO_PRINT", dbf::Value::logical(mark));
            c.post();
        }
    };
    markOutsider();
    ASSERT_FALSE(outsider.empty());
    // Builds a new source for each import, always with the same two rows, so the runs differ only
    // in the answers and the failure.
    const auto source = [&] {
        return FixtureSource(t.ctx,
                             {{pupils[0].at("UPN"), day(2011, 3, 1), {{"READING", 9}}},
                              {pupils[1].at("UPN"), day(2011, 3, 2), {{"READING", 9}}}},
                             {"READING"});
    };
    struct Case {
        const char *what;
        const char *declined;  // the question answered No
        bool failing;          // the second row's write fails
    };
    const Case cases[] = {
        {"declined at the first question", "Do you wish to proceed?", false},
        {"declined at the overwrite warning", "Are you sure you wish to proceed?", false},
        {"the write failing part-way", nullptr, true},
    };
    for (const Case &c : cases) {
        // Comes before the snapshot: the marks have to be part of the state that the import must
        // leave alone, and every case has to start from the same one.
        markOutsider();
        const auto before = tarlo::shell::test::snapshot(t.data("Data/PPD"));
        AssessmentServices s = services();
        t.ui.byText.clear();
        if (c.declined) t.ui.byText.push_back({c.declined, ui::Button::No});
        if (c.failing)
            s.bulk.beforeRecord = [](int n) {
                if (n == 2) throw std::runtime_error("the disk is full");
            };
        FixtureSource file = source();
        EXPECT_NE(ImportAssessmentData(assessmentParts(t.ctx), t.ui, file, chosen, s).outcome, ImportOutcome::Imported)
            << c.what;
        // The files that differ, by name.
        std::vector<std::string> changed;
        const auto after = tarlo::shell::test::snapshot(t.data("Data/PPD"));
        // Two passes are needed. This one finds files that are new or differ, the next one those
        // that have disappeared. Names are collected rather than bytes, so a failure says which
        // table was touched.
        for (const auto &[f, bytes] : after)
            if (!before.count(f) || before.at(f) != bytes) changed.push_back(std::filesystem::path(f).filename());
        for (const auto &[f, bytes] : before)
            if (!after.count(f)) changed.push_back(std::filesystem::path(f).filename());
        EXPECT_EQ(changed, std::vector<std::string>{}) << c.what << said();
    }

    // No question is declined any more, so this import runs to its end and the planned marks have
    // to appear in Pupils.dbf.
    t.ui.byText.clear();
    markOutsider();
    FixtureSource file = source();
    ASSERT_EQ(ImportAssessmentData(assessmentParts(t.ctx), t.ui, file, chosen, services()).outcome,
              ImportOutcome::Imported)
        << said();
    std::size_t marked = 0;
    for (const Row &p : t.rows("Data/PPD/Pupils.dbf")) {
        // Compared for every pupil in both directions: the two matched ones must have gained the
        // mark, and the outsider must have lost it.
        EXPECT_EQ(p.at("TO_PRINT") == "T", matched(p.at("PUPIL_ID"))) << p.at("PUPIL_ID");
        marked += p.at("TO_PRINT") == "T";
    }
    EXPECT_EQ(marked, 2u);
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
