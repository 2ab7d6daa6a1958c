// UPN matching of staged assessment records against the pupils of a demo tree.

#include <gtest/gtest.h>

#include "core/base/CursorReading.h"
#include "core/modules/TableAccess.h"
#include "tests/validation/ValidationFixture.h"
#include "validation/UpnMatching.h"

namespace tarlo::validation::test {
namespace {

// A pupil as an import file would give it. SetUp first fills it from Pupils.dbf, then changes two
// surnames so that file and table differ in letter case.
struct Pupil {
    std::string upn, surname, forename, sex;
    dbf::Date dob;
    double id = 0;
};

// Plays the user's part in the matching: it notes each report and each dialog it is asked to show
// and answers the dialog by tick.
class ScriptedMatchServices : public MatchServices {
public:
    void previewMatchReport(std::string_view fileText) override { reports.emplace_back(fileText); }
    bool confirmMatches(MatchUpnConfirmation &dialog) override {
        // The dialog is copied before it is ticked, so shown keeps the texts as first presented.
        // OK has to be disabled until the box is ticked, and its state afterwards is the answer
        // given back.
        shown.push_back(dialog);
        EXPECT_FALSE(dialog.okEnabled());
        dialog.chkConfirmClick(tick);
        return dialog.okEnabled();
    }
    bool tick = true;
    std::vector<std::string> reports;
    std::vector<MatchUpnConfirmation> shown;
};

// Sets up a demo tree with four known pupils. A test stages records with stage, runs match, then
// reads the outcome back through statuses and marked.
class Matching : public ::testing::Test {
protected:
    void SetUp() override {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = shell::test::kPassword;
        c.open(tree.data("Data/PPD/Pupils.dbf"), o);
        c.setOrder("");
        // pupils[i] has to be record i + 1, because the edits below reach their records by number.
        for (c.first(); !c.eof() && pupils.size() < 4; c.next())
            pupils.push_back({core::fieldText(c, "UPN"), core::fieldText(c, "SURNAME"), core::fieldText(c, "FORENAME"),
                              core::fieldText(c, "SEX"), c.field("DOB").asDate(), c.field("PUPIL_ID").asNumber()});
        // The second and third pupils' surnames in capitals outside ASCII (the third's capitals are
        // shorter than its small letters); the fourth marked from an earlier run.
        c.goTo(2);
        c.edit();
        c.setField("SURNAME", t("ŁUCJA"));
        c.post();
        c.goTo(3);
        c.edit();
        c.setField("SURNAME", t("YILMAZ"));
        c.post();
        c.goTo(4);
        c.edit();
        c.setField("TO_PRINT", dbf::Value::logical(true));
        c.post();
        // Closed before any test runs, since the matching asks for this file in exclusive mode.
        c.close();
        // The staged spelling is in small letters while the table now has capitals, so both pupils
        // match only if case is ignored beyond ASCII.
        pupils[1].surname = "Łucja";
        pupils[2].surname = "Yılmaz";
    }

    // The UPN is given apart from the pupil, so a record can carry one that is unknown or blank.
    // The table is closed again after every record, leaving it closed for the matching.
    void stage(const std::string &upn, const Pupil &p, bool processed = false, int status = 0) {
        core::OpenedTable opened(staging);
        staging.append();
        staging.setField("UPN", t(upn));
        staging.setField("SURNAME", t(p.surname));
        staging.setField("FORENAME", t(p.forename));
        staging.setField("SEX", t(p.sex));
        staging.setField("DOB", dbf::Value::date(p.dob));
        staging.setField("PROCESSED", dbf::Value::logical(processed));
        staging.setField("STATUS", dbf::Value::number(status));
        staging.post();
    }

    bool match() {
        return MatchPupilsToScores(tree.ctx.dmPupilData, tree.ui, services, staging, "B Squared",
                                   "B Squared export file", marks);
    }

    // STATUS of the staged records in the order they were staged.
    std::vector<int> statuses() {
        std::vector<int> out;
        core::OpenedTable opened(staging);
        staging.setOrder("");
        for (staging.first(); !staging.eof(); staging.next()) out.push_back(core::integerField(staging, "STATUS"));
        return out;
    }

    // Reads TO_PRINT of the first four pupils from the file through a cursor of its own, so it
    // sees what was really written.
    std::vector<bool> marked() {
        std::vector<bool> out;
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = shell::test::kPassword;
        c.open(tree.data("Data/PPD/Pupils.dbf"), o);
        c.setOrder("");
        for (c.first(); !c.eof() && out.size() < 4; c.next()) out.push_back(core::logicalField(c, "TO_PRINT"));
        return out;
    }

    ValidationTree tree;
    // Refers into tree, which therefore has to be declared before it.
    core::TableComponent &staging = tree.ctx.dmImport.taInterimBSquared;
    ScriptedMatchServices services;
    RecordMarks marks;
    std::vector<Pupil> pupils;
};

// Six records cover the grades: 0 where UPN and details agree, 1 where the UPN is found but the
// birth date differs, 99 where the UPN is unknown or blank. The sixth is already processed and
// keeps the 7 it was staged with.
TEST_F(Matching, GradesEveryRecordAndAsksForConfirmationOfDoubtfulOnes) {
    Pupil otherDob = pupils[2];
    otherDob.dob = dbf::Date::fromYmd(2001, 1, 1);
    Pupil unknown = pupils[0];
    stage(pupils[0].upn, pupils[0]);
    Pupil lowerName = pupils[1];
    stage(pupils[1].upn, lowerName);
    stage(pupils[2].upn, otherDob);
    stage("Z999999999999", unknown);
    stage("", unknown);
    // Being processed, this record is neither graded again nor counted as a match, which is why
    // the fourth pupil ends up unmarked below.
    stage(pupils[3].upn, otherDob, true, 7);

    const std::vector<bool> before = marked();
    EXPECT_TRUE(match());
    EXPECT_EQ(statuses(), (std::vector<int>{0, 0, 1, 99, 99, 7}));
    // The matching only reads Pupils.dbf; the import's write marks exactly the pupils matched.
    EXPECT_EQ(marked(), before);
    core::TableComponent &pupilTable = tree.ctx.dmPupilData.taPupils;
    pupilTable.open();
    // Writing the marks sets the first three pupils and also clears the fourth one's mark from the
    // earlier run.
    writePupilMarks(pupilTable, marks);
    pupilTable.close();
    EXPECT_EQ(marked(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(services.reports, std::vector<std::string>{"B Squared export file"});
    ASSERT_EQ(services.shown.size(), 1u);
    const std::string &memo = services.shown[0].meIntro;
    EXPECT_NE(memo.find("Please note that results will not be imported into TARLO for any pupils listed in Section 1"),
              std::string::npos);
    EXPECT_NE(memo.find("Please note that data will be imported for all pupils listed in Section 2"),
              std::string::npos);
    EXPECT_EQ(services.shown[0].chkConfirmCaption,
              "I wish to import results into TARLO from the selected B Squared export file based on the UPN matches "
              "previously displayed, which I confirm are correct");
    EXPECT_EQ(tree.ui.messages().at(0).kind, ui::MessageKind::Warning);
    // rfind with position 0 tests that the message starts with this text; what follows it is left
    // open.
    EXPECT_EQ(tree.ui.messages().at(0).text.rfind("Validation has identified a number of differences between the pupil "
                                                  "data in the B Squared export file selected for import",
                                                  0),
              0u);
    // The matched pupil's details are copied.
    core::OpenedTable opened(staging);
    staging.setOrder("");
    staging.first();
    EXPECT_EQ(core::fieldText(staging, "TARLO_UPN"), pupils[0].upn);
    EXPECT_EQ(staging.field("PUPIL_ID").asNumber(), pupils[0].id);
    // The matching has to close the tables it opened.
    EXPECT_FALSE(tree.ctx.dmPupilData.taPupils.isOpen());
    EXPECT_FALSE(tree.ctx.dmPupilData.taMinus0.isOpen());
}

// The one record is doubtful and none is unmatched, so the memo must do without Section 1. Leaving
// the box unticked turns the whole import down.
TEST_F(Matching, UntickedConfirmationRefuses) {
    Pupil otherDob = pupils[2];
    otherDob.dob = dbf::Date::fromYmd(2001, 1, 1);
    stage(pupils[2].upn, otherDob);
    services.tick = false;
    EXPECT_FALSE(match());
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].meIntro.find("Section 1"), std::string::npos);
}

// Two full matches, one of them differing in letter case alone, pass without report, dialog or
// message.
TEST_F(Matching, AllMatchedNeedsNoReport) {
    stage(pupils[0].upn, pupils[0]);
    stage(pupils[1].upn, pupils[1]);
    EXPECT_TRUE(match());
    EXPECT_TRUE(services.reports.empty());
    EXPECT_TRUE(services.shown.empty());
    EXPECT_TRUE(tree.ui.messages().empty());
}

// With no match at all there is nothing to confirm: the report is still shown, but the dialog is
// skipped and a message explains the refusal.
TEST_F(Matching, NothingMatchedShowsTheReportAndRefuses) {
    stage("Z999999999999", pupils[0]);
    stage("", pupils[1]);
    EXPECT_FALSE(match());
    EXPECT_EQ(services.reports.size(), 1u);
    EXPECT_TRUE(services.shown.empty());
    EXPECT_EQ(tree.ui.lastMessage().text.rfind("No data can be imported from your selected B Squared export file "
                                               "because no matches on UPN were found",
                                               0),
              0u);
    EXPECT_EQ(statuses(), (std::vector<int>{99, 99}));
}

TEST_F(Matching, PupilsHeldElsewhereStopTheMatching) {
    stage(pupils[0].upn, pupils[0]);
    // This cursor stands for another user: while it holds the file exclusively, the matching
    // cannot open it.
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = shell::test::kPassword;
    o.mode = dbf::OpenMode::Exclusive;
    other.open(tree.data("Data/PPD/Pupils.dbf"), o);
    EXPECT_FALSE(match());
    EXPECT_EQ(tree.ui.lastMessage().text, "Cannot open PUPILS.DBF or 2011.DBF in exclusive mode - process aborted. "
                                          "Please ensure no other users are running TARLO");
    EXPECT_EQ(statuses(), std::vector<int>{0});
}

// Text is read as day/month/year or as year-month-day before comparing. "01/02/2003" is thus 1
// February and equal, "02/01/2003" is 2 January and not. Text that is no date, or is blank, equals
// no date.
TEST(UpnMatching, BirthDatesCompareAsDates) {
    const dbf::Value date = dbf::Value::date(dbf::Date::fromYmd(2003, 2, 1));
    EXPECT_TRUE(sameBirthDate(t("01/02/2003"), date));
    EXPECT_TRUE(sameBirthDate(t("2003-02-01"), date));
    EXPECT_TRUE(sameBirthDate(date, date));
    EXPECT_FALSE(sameBirthDate(t("02/01/2003"), date));
    EXPECT_FALSE(sameBirthDate(t("not a date"), date));
    EXPECT_FALSE(sameBirthDate(t(""), date));
}

}  // namespace
}  // namespace tarlo::validation::test
