// The year dialogs of the assessment imports, as logic: the choice of years (labels newest first,
// the question when none is ticked) and the overwrite confirmation over a real import log
// (which years it lists and why, unticking, the final question).

#include <gtest/gtest.h>

#include "core/audit/ImportLog.h"
#include "core/pupildata/AuditMethods.h"
#include "import/assessment/YearSelection.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::imports::assessment::test {
namespace {

using tarlo::test::ScriptedUserInterface;

// With an effective year of 2012 and a lowest of 2008 the dialog offers five years, and a year is
// known by its distance from the effective one: index 0 is 2011/2012, index 4 is 2007/2008. An
// academic year goes by the calendar year it ends in.
core::YearGlobals years2012() {
    core::YearGlobals y;
    y.EffectiveYear = 2012;
    y.LowestYear = 2008;
    return y;
}

TEST(SelectYears, ListsTheAcademicYearsNewestFirstAndAsksWhenNoneIsTicked) {
    const core::YearGlobals y = years2012();
    core::ImportRun run;
    // Set beforehand so that the check after FormShow proves the dialog clears a choice left from
    // an earlier run.
    run.AnyYearSelectedForImport = true;
    SelectYears dialog(y, run, "PIVATS");
    dialog.FormShow();
    EXPECT_FALSE(run.AnyYearSelectedForImport);
    std::vector<std::string> labels;
    for (const YearItem &item : dialog.items()) {
        labels.push_back(item.text);
        EXPECT_FALSE(item.checked);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"2011/2012", "2010/2011", "2009/2010", "2008/2009", "2007/2008"}));

    // Next with nothing ticked: Retry keeps the dialog, Cancel closes it with nothing chosen.
    ScriptedUserInterface ui;
    // The answers are used up in order, one for each btNextClick below that finds nothing ticked.
    ui.answer(ui::Button::Retry).answer(ui::Button::Cancel);
    EXPECT_FALSE(dialog.btNextClick(ui));
    // True means only that the dialog may close, not that a year was chosen; the caller has to
    // look at AnyYearSelectedForImport, which is still false here.
    EXPECT_TRUE(dialog.btNextClick(ui));
    EXPECT_FALSE(run.AnyYearSelectedForImport);
    ASSERT_EQ(ui.messages().size(), 2u);
    EXPECT_EQ(ui.messages()[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(ui.messages()[0].text,
              "To import data from PIVATS, you must select at least one year to be imported. \rTo try again click on "
              "\"Retry\", or \"Cancel\" to exit without importing.");

    // Select all, then one unticked: the choice by index.
    dialog.selectAll(true);
    // Index 1 is 2010/2011, so the loop below expects true, false, true, true, true in the run's
    // array.
    dialog.setChecked(1, false);
    EXPECT_TRUE(dialog.btNextClick(ui));
    EXPECT_TRUE(run.AnyYearSelectedForImport);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run.YearsSelectedForImport[static_cast<std::size_t>(i)], i != 1) << i;

    // Cancel asks as an error; Cancel there leaves nothing chosen.
    dialog.FormShow();
    ui.answer(ui::Button::Cancel);
    EXPECT_TRUE(dialog.btCancelClick(ui));
    EXPECT_EQ(ui.messages().back().kind, ui::MessageKind::Error);
    EXPECT_FALSE(run.AnyYearSelectedForImport);
}

// The School demo's effective year is 2011; one file was imported for 2010 before.
class OverwriteTest : public ::testing::Test {
protected:
    OverwriteTest() {
        // Must come before the first call of record(), which copies CurrentAuditMethod into each
        // record; set later, the logged import would carry a different method from the ones the
        // tests look up.
        t.ctx.audit.CurrentAuditMethod = core::auditMethodId(t.ctx.audit, "AUD_ImportPIVATS4");
        earlier = record("/imp/pivats.csv", "2011-03-01T10:00:00");
        // 2010 stands for 2009/2010, which is index 1 when the effective year is 2011. Both index
        // 0 and index 1 are chosen below, so one chosen year clashes with the log and the other
        // does not.
        earlier.Year = "2010";
        core::LogImport(core::auditLogParts(t.ctx), earlier);
        run.YearsSelectedForImport[0] = run.YearsSelectedForImport[1] = true;
        run.AnyYearSelectedForImport = true;
    }
    // Year is left unset: the import being confirmed takes its years from the run, and only the
    // logged record names one.
    core::TLogImportRecord record(const std::string &path, const std::string &stamp) {
        core::TLogImportRecord r;
        r.DataType = "RES";
        r.FileName = path;
        r.FileStamp = stamp;
        r.MethodId = t.ctx.audit.CurrentAuditMethod;
        return r;
    }
    // ConfirmYearsAlreadyImported with the dialog driven by `drive`.
    bool confirm(const core::TLogImportRecord &r, const std::function<ModifySelectYears::Result(ModifySelectYears &)> &drive) {
        core::TLogImportRecord latest;
        return core::ConfirmYearsAlreadyImported(
            core::auditLogParts(t.ctx), run, r, latest,
            [&](core::ImportRun &run, const core::TLogImportRecord &rec, const core::TLogImportRecord &) {
                // Here run is the callback's parameter, which hides the fixture's member of the
                // same name.
                ModifySelectYears dialog(t.ctx.years, run, rec,
                                         {[this](const core::TLogImportRecord &x) {
                                              // The lookup goes to the log the constructor wrote,
                                              // so the reasons shown come from stored records;
                                              // only the user's name is made up, the same for
                                              // every id.
                                              return core::FindPreviousImport(core::auditLogParts(t.ctx), x);
                                          },
                                          [](int) { return std::string("Ann Teacher"); }});
                dialog.FormShow();
                // Cleared because a test may call confirm several times. The texts are copied
                // before drive runs, so they show the dialog as it opened, and they outlive it.
                shownItems.clear();
                for (const YearItem &i : dialog.items()) shownItems.push_back(i.text);
                intro = dialog.intro();
                memo = dialog.memo();
                // Any result but Ok counts as a refusal.
                return drive(dialog) == ModifySelectYears::Result::Ok;
            });
    }

    pupils::test::PupilImportTree t;
    core::TLogImportRecord earlier;
    core::ImportRun run;
    std::vector<std::string> shownItems;
    std::string intro;
    std::vector<std::string> memo;
};

TEST_F(OverwriteTest, OnlyTheYearAlreadyImportedIsListedAndUntickingItKeepsTheOther) {
    ScriptedUserInterface ui;
    bool enabled = false;
    ui.answer(ui::Button::Yes);
    EXPECT_TRUE(confirm(record("/imp/pivats.csv", "2011-03-01T10:00:00"), [&](ModifySelectYears &d) {
        // This index counts the dialog's own list, which holds just the clashing year: item 0 is
        // 2009/2010, while the run keeps that year at index 1.
        d.setChecked(0, false, ui);
        // Continue stays enabled because 2010/2011 is still chosen, though it is not in the list.
        enabled = d.continueEnabled();
        return d.btContinueClick(ui);
    }));
    EXPECT_EQ(shownItems, std::vector<std::string>{"2009/2010: Exactly the same import file has already been imported"});
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(run.YearsSelectedForImport[0]);
    EXPECT_FALSE(run.YearsSelectedForImport[1]);
    // Nothing but the final question was asked, naming the one year left.
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].text.find("Data for assessment results will be imported for the following academic "
                                         "year(s):\r\r2010/2011\r\rAre you sure"),
              std::string::npos);
    EXPECT_NE(intro.find("for the selected the academic year 2009/2010 and appears"), std::string::npos);
    EXPECT_NE(intro.find("Filename: /imp/pivats.csv\rTimestamp: 2011-03-01T10:00:00"), std::string::npos);
    ASSERT_EQ(memo.size(), 6u);
    EXPECT_EQ(memo[0], "Academic year 2009/2010");
    // The memo gives the file name without its folder, whereas the intro gives the whole path.
    EXPECT_EQ(memo[2], "Imported Filename: pivats.csv");
    EXPECT_EQ(memo[4], "Last imported by: Ann Teacher");
}

TEST_F(OverwriteTest, UntickingTheOnlyChosenYearDisablesContinueAndNoAborts) {
    // Leaves 2009/2010 as the only year chosen, so unticking it empties the choice.
    run.YearsSelectedForImport[0] = false;
    ScriptedUserInterface ui;
    // Starts as true so that the false expected below can only come from the dialog.
    bool enabled = true;
    ui.answer(ui::Button::No);
    EXPECT_FALSE(confirm(record("/imp/pivats.csv", "2011-03-01T10:00:00"), [&](ModifySelectYears &d) {
        d.setChecked(0, false, ui);
        enabled = d.continueEnabled();
        // Ticked again so that Continue has a year to ask about, and the refusal comes from the
        // answer No.
        d.setChecked(0, true, ui);
        return d.btContinueClick(ui);
    }));
    EXPECT_FALSE(enabled);
    ASSERT_GE(ui.messages().size(), 1u);
    // The notice comes with the unticking itself, before Continue is clicked.
    EXPECT_EQ(ui.messages()[0].text, ModifySelectYears::kNoneChosen);
}

TEST_F(OverwriteTest, TheReasonsOfACopyAndOfANewerFile) {
    // Each case is set against the logged /imp/pivats.csv of 1 March 2011, 10:00: the same time
    // under another name, then an earlier time (1 January) under the same name, then an earlier
    // time under another name.
    const struct {
        const char *path;
        const char *stamp;
        const char *reason;
    } cases[] = {
        {"/imp/copy.csv", "2011-03-01T10:00:00",
         "A possible copy of the import file with same timestamp (but different name) has already been imported"},
        {"/imp/pivats.csv", "2011-01-01T10:00:00", "A file with later timestamp (but same name) has already been imported"},
        {"/imp/older.csv", "2011-01-01T10:00:00", "A file with later timestamp has already been imported"},
    };
    for (const auto &c : cases) {
        ScriptedUserInterface ui;
        // Cancelling at once leaves the fixture's chosen years as they were, so each case starts
        // from the same two; only the captured list matters, and the result is ignored.
        confirm(record(c.path, c.stamp), [](ModifySelectYears &) { return ModifySelectYears::Result::Cancel; });
        // Stops the test before shownItems[0] is read from an empty list.
        ASSERT_EQ(shownItems.size(), 1u) << c.path;
        EXPECT_EQ(shownItems[0], std::string("2009/2010: ") + c.reason) << c.path;
    }
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
