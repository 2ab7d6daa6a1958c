// The school choice of the group report window on an LA module, the scope choosers of
// the analyses over many schools and their record checks, over fixture Y with a schools and an
// authorities table beside it.

#include <gtest/gtest.h>

#include "reports/groupreport/ScopeChooser.h"
#include "tests/reports/groupreport/RepSpecWorld.h"

namespace tarlo::reports::groupreport::test {
namespace {

// Fixture Y's school 9991234 and one school without a record in 2011; LA 999 with pupils and
// LA 998 without.
struct LaWorld : RepSpecWorld {
    // The base constructor has already built the pupils and their year records. LaModule is set
    // here, before a test makes its RepSpec or ScopeChooser. Only the schools table is left open;
    // tests that look up an authority directly open taAuths themselves.
    LaWorld() {
        ctx.installation.LaModule = true;
        ctx.dmLookup.taSchools.createTable();
        ctx.dmLookup.taAuths.createTable();
        append(ctx.dmLookup.taSchools,
               {{"SCHOOL_NUM", txt("9991234")}, {"NAME", txt("Brookfield School")}, {"TYPE", txt("Special")}});
        append(ctx.dmLookup.taSchools,
               {{"SCHOOL_NUM", txt("9990002")}, {"NAME", txt("Alder School")}, {"TYPE", txt("Special")}});
        append(ctx.dmLookup.taAuths, {{"LEA_NUM", txt("999")}, {"LEA", txt("Northshire")}});
        append(ctx.dmLookup.taAuths, {{"LEA_NUM", txt("998")}, {"LEA", txt("Eastshire")}});
        ctx.dmLookup.taSchools.open();
    }
    // Finds a school by walking the same table component the code under test uses, so the call
    // moves its current record. It stops on the match, or returns 0, which is no valid record
    // number, when the school is absent.
    std::uint32_t schoolRecno(const std::string &number) {
        core::TableComponent &s = ctx.dmLookup.taSchools;
        for (s.first(); !s.eof(); s.next())
            if (s.field("SCHOOL_NUM").asText() == number) return s.recno();
        return 0;
    }
};

// Follows one window through its states: no school, an unknown number, a known school without
// records, a school with records, and a number edited away again. Each step starts from the state
// the one before it left, so their order matters.
TEST(LaSchoolChoice, NothingIsReportedBeforeASchoolWithRecordsIsChosen) {
    LaWorld w;
    RepSpecServices services = w.services();
    int groupListLoads = 0;
    services.loadSchoolGroupLists = [&] { ++groupListLoads; };
    RepSpec s(groupReportParts(w.ctx), w.ui, w.choices, services);
    s.FormCreate("");
    s.FormShow();
    EXPECT_TRUE(s.schoolVisible());
    EXPECT_FALSE(s.reportEnabled());
    EXPECT_FALSE(s.filteringEnabled());
    EXPECT_FALSE(s.groupingEnabled());
    EXPECT_FALSE(s.recordCountVisible());
    EXPECT_TRUE(w.ctx.installation.SchoolNumber.empty());

    EXPECT_TRUE(s.edSchoolNumChange("9990009")) << "an unknown number drops the list down";
    EXPECT_EQ(s.schoolNumberText(), "");

    // The return value only says whether to drop the list down. This number is known, so it is
    // false even though the school is refused for having no 2011 records; the refusal shows in the
    // message and the disabled report.
    EXPECT_FALSE(s.edSchoolNumChange("9990002"));
    EXPECT_EQ(w.ui.lastMessage().text, "There are no records for 2011 for DfE 9990002, Alder School");
    EXPECT_FALSE(s.reportEnabled());
    EXPECT_EQ(s.schoolComboText(), "Alder School");

    // The list is dropped down before it is closed up, as a real combo would do it. The close-up
    // is given a record number in taSchools, not a row in the list.
    s.cbSchoolDropDown();
    s.cbSchoolCloseUp(w.schoolRecno("9991234"));
    EXPECT_EQ(s.schoolNumberText(), "9991234") << "the name chosen fills the number";
    EXPECT_TRUE(s.reportEnabled());
    EXPECT_TRUE(s.filteringEnabled());
    EXPECT_TRUE(s.groupingEnabled());
    // All five pupils belong to 9991234, so the count equals the one a School module shows for the
    // same fixture.
    EXPECT_EQ(s.recordCountText(), "5 records selected (1 not selected for TARLO assessment)");
    // This counts loads since the services were set up, not just those of the last choice, so
    // another step added above may change it.
    EXPECT_EQ(groupListLoads, 2);

    // 99912 is only the beginning of the chosen number. A partial number counts as no school, and
    // the shared SchoolNumber is emptied at once rather than when the window closes.
    s.edSchoolNumChange("99912");
    EXPECT_FALSE(s.reportEnabled()) << "editing the number away from the school takes the choices back";
    EXPECT_TRUE(w.ctx.installation.SchoolNumber.empty());
}

// ---- the choosers

TEST(ScopeChoosers, AllEmptiesEveryScopeGlobal) {
    LaWorld w;
    w.ctx.installation.VornModule = true;
    w.ctx.dmLookup.taAuths.open();
    // The two numbers are filled first so that finding them empty after OK shows the chooser
    // cleared them. Empty scope fields are how all schools is expressed.
    w.ctx.installation.SchoolNumber = "9991234";
    w.ctx.installation.LaNumber = "999";
    ScopeChooser c(w.ctx.dmLookup, w.ctx.installation, true, kComparisonScopeCaption);
    EXPECT_TRUE(c.okEnabled());
    EXPECT_TRUE(c.bbOKClick());
    for (const std::string *g :
         {&w.ctx.installation.SchoolNumber, &w.ctx.installation.SchoolName, &w.ctx.installation.SchoolType,
          &w.ctx.installation.LaNumber, &w.ctx.installation.LaName})
        EXPECT_TRUE(g->empty());
}

TEST(ScopeChoosers, NumbersAndNamesChooseWhatTheyName) {
    LaWorld w;
    w.ctx.dmLookup.taAuths.open();
    ScopeChooser c(w.ctx.dmLookup, w.ctx.installation, true, kComparisonScopeCaption);
    c.RadioButtonClick(ScopeKind::School);
    EXPECT_FALSE(c.okEnabled());
    c.edSchoolNumChange("9990009");
    // RepSpec returns the wish to drop the list down from its edit handler; the chooser is asked
    // for it afterwards, separately for each kind of scope.
    EXPECT_TRUE(c.takeDropDown(ScopeKind::School));
    EXPECT_FALSE(c.okEnabled());
    c.cbSchoolDropDown();
    c.cbSchoolCloseUp(w.schoolRecno("9990002"));
    EXPECT_EQ(c.school().number, "9990002");
    EXPECT_TRUE(c.okEnabled());
    // A partial number undoes the school chosen from the list, so OK is refused again. The next
    // step returns to all schools, where the unfinished number no longer matters.
    c.edSchoolNumChange("99900");
    EXPECT_FALSE(c.okEnabled());
    c.RadioButtonClick(ScopeKind::All);
    EXPECT_TRUE(c.okEnabled()) << "all schools needs no number";

    c.RadioButtonClick(ScopeKind::Authority);
    c.edLeaNumChange("998");
    EXPECT_EQ(c.authority().name, "Eastshire");
    // The chosen authority is read from the installation fields after OK. The school number is
    // empty there because the scope is an authority, although a school was picked earlier in this
    // chooser.
    ASSERT_TRUE(c.bbOKClick());
    EXPECT_EQ(w.ctx.installation.LaNumber, "998");
    EXPECT_EQ(w.ctx.installation.LaName, "Eastshire");
    EXPECT_TRUE(w.ctx.installation.SchoolNumber.empty());

    // The third argument decides whether an authority may be chosen. With false, the click leaves
    // the kind at all schools instead of failing.
    ScopeChooser la(w.ctx.dmLookup, w.ctx.installation, false, kPercentileScopeCaption);
    la.RadioButtonClick(ScopeKind::Authority);
    EXPECT_EQ(la.kind(), ScopeKind::All) << "an LA module chooses no authority";
}

// Each case's function stands in for the dialog: it works the chooser and returns whether OK was
// accepted. The expected result is that of the whole step, which also looks for records of the
// chosen scope.
TEST(ScopeStep, ChecksTheCurrentYearForWhatWasChosen) {
    struct Case {
        const char *what;
        bool vorn;
        std::function<bool(ScopeChooser &)> choose;
        bool goesOn;
        std::string message;
    };
    const Case cases[] = {
        {"cancelled", false, [](ScopeChooser &) { return false; }, false, ""},
        {"all schools", false, [](ScopeChooser &c) { return c.bbOKClick(); }, true, ""},
        {"a school without records", false,
         [](ScopeChooser &c) {
             // The school exists in the lookup table but has no pupil records. The chooser is
             // given no way to show messages, so the one expected here comes from the step's own
             // check after the choice.
             c.RadioButtonClick(ScopeKind::School);
             c.edSchoolNumChange("9990002");
             return c.bbOKClick();
         },
         false, "There are no records for DfE 9990002, Alder School"},
        {"a school with records", false,
         [](ScopeChooser &c) {
             c.RadioButtonClick(ScopeKind::School);
             c.edSchoolNumChange("9991234");
             return c.bbOKClick();
         },
         true, ""},
        {"an LA without records", true,
         [](ScopeChooser &c) {
             c.RadioButtonClick(ScopeKind::Authority);
             c.edLeaNumChange("998");
             return c.bbOKClick();
         },
         false, "There are no records for Local Authority 998, Eastshire"},
        {"an LA with records", true,
         [](ScopeChooser &c) {
             c.RadioButtonClick(ScopeKind::Authority);
             c.edLeaNumChange("999");
             return c.bbOKClick();
         },
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps messages and installation fields from carrying over into
        // the next.
        LaWorld w;
        // LaWorld leaves this table open. Closing it makes the step open it for itself, and gives
        // the last check of the loop its meaning.
        w.ctx.dmLookup.taSchools.close();
        w.ctx.installation.VornModule = c.vorn;
        // A number set beforehand lets the cancelled case show that the earlier scope survives
        // when nothing is chosen.
        w.ctx.installation.SchoolNumber = "9991234";
        std::string caption;
        const bool goesOn = chooseAnalysisScope({w.ctx.dmLookup, w.ctx.dmPupilData, w.ctx.installation}, w.ui,
                                                kValueAddedScopeCaption, [&](ScopeChooser &chooser) {
                                                    caption = chooser.caption();
                                                    return c.choose(chooser);
                                                });
        EXPECT_EQ(goesOn, c.goesOn);
        // The same caption constant goes in for every case, but with VornModule on the chooser
        // shows the comparison graphs text instead.
        EXPECT_EQ(caption, c.vorn ? "Select scope for which to show comparison graphs"
                                  : "Select scope for which to show progress vs value added median");
        // lastMessage() is read only when there is a message; cases that expect none compare with
        // an empty text.
        EXPECT_EQ(w.ui.messages().empty() ? "" : w.ui.lastMessage().text, c.message);
        if (std::string(c.what) == "cancelled") {
            EXPECT_EQ(w.ctx.installation.SchoolNumber, "9991234");
        }
        EXPECT_FALSE(w.ctx.dmLookup.taSchools.isOpen()) << "the lookup tables are closed again";
    }
}

// With LaModule left unset the step goes on without calling the chooser function. That function
// returns false, so a true result cannot have come from it. This test creates no school or
// authority table either.
TEST(ScopeStep, ASchoolModuleChoosesNothing) {
    RepSpecWorld w;
    bool asked = false;
    EXPECT_TRUE(chooseAnalysisScope({w.ctx.dmLookup, w.ctx.dmPupilData, w.ctx.installation}, w.ui,
                                    kComparisonScopeCaption, [&](ScopeChooser &) {
                                        asked = true;
                                        return false;
                                    }));
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace tarlo::reports::groupreport::test
