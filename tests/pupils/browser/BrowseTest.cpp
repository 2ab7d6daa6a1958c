// The pupil browser over a real data tree: the selection in every mode's table, the ticks and
// what OK does, the LA school choice, deletion with its restore point, and the leavers.

#include <gtest/gtest.h>

#include <algorithm>

#include "pupils/browser/Browse.h"
#include "pupils/browser/BrowserContext.h"
#include "tests/pupils/browser/BrowseWorld.h"

namespace tarlo::pupils::test {
namespace {

using core::test::day;

// Runs the pupil browser in its different modes over real tables, with callbacks standing in for
// reports, dialogs and restore points. A test opens the tables a mode needs, builds and shows the
// browser, then changes the selection, ticks or deletes pupils and presses OK or Cancel. Results
// are read from the listed pupils, the recorded messages and questions, the callbacks' arguments
// and the stored tables. Answers to questions are queued before the call that asks them. Two
// browsers may be open over the same world, and several tests depend on them keeping their choices
// apart.
class Browsing : public ::testing::Test {
protected:
    // openFor() prepares the mode's tables before the browser is built on them, and show() then
    // fills the list. The services are taken by value, so a test can pass the same set to several
    // browsers; callbacks that capture by reference still share the test's variables.
    std::unique_ptr<Browse> open(BrowseMode mode, BrowseServices services = {}) {
        w.openFor(mode);
        auto b = std::make_unique<Browse>(browserParts(w.ctx), w.ui, mode, std::move(services));
        b->show();
        return b;
    }
    // Collects the message texts in the order they were shown, so a test can compare the whole
    // sequence and notice an extra message.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto &m : w.ui.messages()) out.push_back(m.text);
        return out;
    }
    BrowseWorld w;
};

// One selection with its expected outcome. The ids are those of the assessment browser; addEnabled
// is checked on the one in Browse mode.
struct SelectionCase {
    std::string filter;
    std::string condition1;  // empty: the first item
    std::vector<int> ids;
    std::string filterText;
    bool addEnabled;
};

TEST_F(Browsing, EachSelectionListsItsPupilsWithItsReportText) {
    // The assessment selection lists every pupil of the school, selected or not.
    auto b = open(BrowseMode::SelectForAssessment);
    // Pupil 5 is listed although not selected for assessment. Pupil 6 is missing because that
    // record belongs to another school.
    EXPECT_EQ(w.listed(*b), (std::vector<int>{1, 2, 3, 4, 5, 7}));
    // Class 7"B sits beside 7B to show that a quotation mark in a class name neither breaks the
    // selection nor mixes the two classes. Adding is possible for all pupils or for one year,
    // class or need, but not for a range, a key stage or an eligibility.
    const std::vector<SelectionCase> cases = {
        {"All pupils", "", {1, 2, 3, 4, 5, 7}, "for all pupils", true},
        {"Key Stage in the range", "", {7, 1, 2, 5, 3, 4}, "for Key Stages in the range KS2 to KS4", false},
        {"Key Stage equals", "KS3", {1, 2, 5, 3}, "for Key Stage KS3", false},
        {"NC Year in the range", "", {7, 1, 2, 5, 3, 4}, "for NC Years in the range Y05 to Y10", false},
        {"NC Year equals", "Y07", {1, 2, 5}, "for NC Year Y07", true},
        {"Class equals", "7\"B", {2, 4}, "for Class 7\"B", true},
        {"Class equals", "7B", {1, 5}, "for Class 7B", true},
        {"Degree of learning difficulty is", "SLD", {1, 4, 5, 7}, "where Degree of Learning Difficulty is SLD", true},
        {"Other categories of need include", "HI", {2, 3}, "where Other Categories of Need include HI", true},
        {"Pupils eligible in 2010/2011 for",
         "Service child",
         {2},
         "for pupils eligible in 2010/2011 for Service child",
         false},
    };
    auto browse = open(BrowseMode::Browse);
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.filter + " " + c.condition1);
        for (Browse *x : {b.get(), browse.get()}) {
            // The filter has to change first, because the items of the first condition depend on
            // it and the index is looked up in the new list. With no condition given, the
            // browser's own starting choice stands, which for a range runs from the first item to
            // the last.
            x->filterChanged(w.indexOf(x->filterItems(), c.filter));
            if (!c.condition1.empty()) x->condition1Changed(w.indexOf(x->condition1Items(), c.condition1));
        }
        // Both sides are sorted because the list's own order varies with the selection: the key
        // stage range begins with pupil 7, for instance. This test is about who is listed, not
        // where.
        std::vector<int> got = w.listed(*b), want = c.ids;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        for (Browse *x : {b.get(), browse.get()}) EXPECT_EQ(x->filterText(), c.filterText);
        // "Browse" lists the pupils selected for assessment only, and may add under some selections.
        want.erase(std::remove(want.begin(), want.end(), 5), want.end());
        // Pupil 5 has just been taken out of the expected ids. For class 7B, {1, 5} in the
        // assessment browser becomes {1} here.
        got = w.listed(*browse);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(browse->addEnabled(), c.addEnabled);
    }
}

TEST_F(Browsing, AReversedRangeIsRefusedAndPutBack) {
    auto b = open(BrowseMode::SelectForAssessment);
    b->filterChanged(w.indexOf(b->filterItems(), "NC Year in the range"));
    // A range opens at its full width, from item 0 to item 3, which is Y05 to Y10 for these
    // pupils.
    EXPECT_EQ(b->condition1Index(), 0);
    EXPECT_EQ(b->condition2Index(), 3);
    // The range is now 0 to 1. A start of 3 would lie beyond the end, so the start is set to the
    // end's item, 1, and not to its earlier 0. An end of 0 is then below that start and is
    // likewise set to 1.
    b->condition2Changed(1);
    b->condition1Changed(3);
    EXPECT_EQ(b->condition1Index(), 1);
    b->condition2Changed(0);
    EXPECT_EQ(b->condition2Index(), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Start point for range cannot be greater than end point for range",
                                                 "End point for range cannot be lower than start point for range"}));
    // Both ends now stand on item 1, Y07, so the list holds that year's pupils. The refused values
    // had no effect on it.
    EXPECT_EQ(w.listed(*b), (std::vector<int>{1, 2, 5}));
}

TEST_F(Browsing, SelectingForAssessmentCopiesTheTicksOnlyOnOk) {
    auto b = open(BrowseMode::SelectForAssessment);
    // The ticks start as the selection stands.
    w.goToPupil(*b, 5);
    // Pupil 5 is the one listed pupil whose SELECTED flag is off, so the starting ticks must
    // differ between 5 and 1.
    EXPECT_FALSE(b->tick());
    w.goToPupil(*b, 1);
    EXPECT_TRUE(b->tick());

    // Clearing all the ticks asks for confirmation, so the Yes must be waiting before the call.
    w.ui.answer(ui::Button::Yes);
    b->setAllTicks(false);
    EXPECT_EQ(w.ui.asked().back().message.text, "Are you sure you wish to deselect all pupils for Tarlo assessment?");
    // With no ticks left, OK refuses and keeps the browser open, so a school cannot end up with
    // nobody selected this way.
    EXPECT_EQ(b->ok(), BrowseOutcome::Stay);
    EXPECT_EQ(w.ui.messages().back().text, "You must select at least one pupil for assessment in TARLO");

    w.goToPupil(*b, 5);
    b->doubleClick();
    EXPECT_TRUE(b->tick());
    // Cancel returns its outcome without copying ticks to SELECTED: pupil 1 stays selected and 5
    // stays unselected in the table.
    EXPECT_EQ(b->cancel(), BrowseOutcome::CloseCancel);
    EXPECT_TRUE(w.stored(w.ctx.dmPupilData.taMinus0, 1, "SELECTED").asLogical());  // Cancel changed nothing
    EXPECT_FALSE(w.stored(w.ctx.dmPupilData.taMinus0, 5, "SELECTED").asLogical());

    // The same browser object still holds its ticks after Cancel, so this OK writes them: 5
    // becomes selected and the other listed pupils lose the flag.
    EXPECT_EQ(b->ok(), BrowseOutcome::CloseOk);
    for (double id : {1, 2, 3, 4, 7})
        EXPECT_FALSE(w.stored(w.ctx.dmPupilData.taMinus0, id, "SELECTED").asLogical()) << id;
    EXPECT_TRUE(w.stored(w.ctx.dmPupilData.taMinus0, 5, "SELECTED").asLogical());
    // Pupil 6 was not in the list, so clearing the ticks must not reach that record.
    EXPECT_TRUE(w.stored(w.ctx.dmPupilData.taMinus0, 6, "SELECTED").asLogical());  // another school's
}

TEST_F(Browsing, ReportSelectionRemembersItsTicksAndRunsTheChosenReport) {
    std::vector<std::string> validated, ran;
    // The callback reads this flag by reference, which lets the test turn validation from failing
    // to passing while the browser is open.
    bool validationPasses = true;
    BrowseServices s;
    s.validateForReport = [&](const std::string &r) {
        validated.push_back(r);
        return validationPasses;
    };
    s.runReport = [&](const std::string &r, const std::string &) { ran.push_back(r); };
    // Set before the browser opens. With current targets off, the report at index 3 is the one
    // that runs as IndividualPupilPLevelGraph.
    w.ctx.targets.CurrentTargetsOn = false;
    auto b = open(BrowseMode::ToPrint, s);
    EXPECT_EQ(w.listed(*b), (std::vector<int>{1, 2, 3, 4, 7}));
    EXPECT_EQ(b->reportName(), kRecordingSheetReport);
    // The missing ticks are reported before any report is run.
    EXPECT_EQ(b->ok(), BrowseOutcome::Stay);
    EXPECT_EQ(w.ui.messages().back().text, "You have not selected any pupils for whom to print the chosen report");

    b->reportChanged(3);
    EXPECT_EQ(b->reportNodes()[3].caption, "TARLO current results and targets graph");
    w.goToPupil(*b, 2);
    b->doubleClick();
    w.goToPupil(*b, 4);
    b->doubleClick();
    // Validation is switched on for this browser, so OK must ask validateForReport first and run
    // the report if it agrees.
    b->validateBeforeReport = true;
    validationPasses = false;
    EXPECT_EQ(b->ok(), BrowseOutcome::Stay);
    EXPECT_TRUE(ran.empty());  // a refused validation runs nothing
    validationPasses = true;
    b->ok();
    EXPECT_EQ(ran, std::vector<std::string>{"IndividualPupilPLevelGraph"});
    // Two calls, one refused and one accepted, against a single report run. The ticks survive the
    // refusal, so the second OK needs no new selection.
    EXPECT_EQ(validated.size(), 2u);
    EXPECT_EQ(w.ctx.pupilSelection.CustomSelection->size(), 2u);
    // The first browser is destroyed before the next one opens, so the ticks seen below must come
    // from the remembered selection and not from the old object.
    b.reset();

    // Reopened, the last selection shows ticked.
    auto again = open(BrowseMode::ToPrint, s);
    std::vector<int> ticked;
    core::TableComponent &t = again->table();
    for (t.first(); !t.eof(); t.next())
        if (again->tick()) ticked.push_back(static_cast<int>(t.field("PUPIL_ID").asNumber()));
    EXPECT_EQ(ticked, (std::vector<int>{2, 4}));
}

// Two browsers open at once, each with its own basis need: each report runs on the basis need
// chosen in its own browser, whichever browser chose last; so does the expected-level dialog.
TEST_F(Browsing, EachBrowserHandsItsOwnBasisNeedWithItsRun) {
    w.ctx.analysis.BasisNeedSetting = 1;
    w.ctx.targets.CurrentTargetsOn = false;
    std::vector<std::pair<std::string, std::string>> ran;
    BrowseServices s;
    s.runReport = [&](const std::string &r, const std::string &basis) { ran.emplace_back(r, basis); };
    std::vector<std::string> expectedLevelBases;
    s.setExpectedLevels = [&](const std::string &basis) {
        expectedLevelBases.push_back(basis);
        // Returning false tells the browser to stay open. This test needs just the basis need that
        // was passed in.
        return false;
    };
    auto first = open(BrowseMode::ToPrint, s);
    auto second = open(BrowseMode::ToPrint, s);
    // The recording sheet, each browser's first report, offers no basis need: a graph does.
    EXPECT_TRUE(first->basisNeeds().empty());
    first->reportChanged(3);
    second->reportChanged(3);
    ASSERT_EQ(first->reportName(), "IndividualPupilPLevelGraph");
    // Finds the item by its text, since basisNeedChanged() takes an index. If the text is missing,
    // the ASSERT leaves this lambda before a wrong index is passed on.
    const auto choose = [](Browse &b, const std::string &basis) {
        const auto &items = b.basisNeeds();
        const auto at = std::find(items.begin(), items.end(), basis);
        ASSERT_NE(at, items.end()) << basis;
        b.basisNeedChanged(static_cast<int>(at - items.begin()));
        EXPECT_EQ(b.basisNeed(), basis);
    };
    ASSERT_EQ(first->basisNeeds(), (std::vector<std::string>{"Default", "Ignore"}));
    EXPECT_EQ(first->basisNeed(), "Default") << "the first item is chosen as the browser opens";
    // The second browser chooses last, yet the first one's run must still receive "Ignore". A
    // choice kept in one shared setting would hand it "Default".
    choose(*first, "Ignore");
    choose(*second, "Default");
    w.goToPupil(*first, 2);
    first->doubleClick();
    first->ok();
    w.goToPupil(*second, 4);
    second->doubleClick();
    second->ok();
    // The choices are now swapped and the second browser runs again. The runs are therefore first
    // with Ignore, second with Default, second with Ignore.
    choose(*first, "Default");
    choose(*second, "Ignore");
    second->ok();
    const std::string report = "IndividualPupilPLevelGraph";
    EXPECT_EQ(ran, (std::vector<std::pair<std::string, std::string>>{
                       {report, "Ignore"}, {report, "Default"}, {report, "Ignore"}}));
    first.reset();
    second.reset();

    // The expected-level mode offers basis needs without a report being chosen, while the report
    // browser beside it must first move to a graph.
    auto levels = open(BrowseMode::SetExpectedLevels, s);
    auto other = open(BrowseMode::ToPrint, s);
    other->reportChanged(3);
    choose(*levels, "Ignore");
    // The other browser again chooses last, with a different value, to show that the
    // expected-level dialog gets the basis need of its own browser.
    choose(*other, "Default");
    w.goToPupil(*levels, 2);
    levels->doubleClick();
    levels->ok();
    EXPECT_EQ(expectedLevelBases, std::vector<std::string>{"Ignore"});
}

// OK hands the ticked pupils to the expected-level dialog and closes only when it says so; the
// browser does not open in that mode without the dialog.
TEST_F(Browsing, ExpectedLevelsNeedTheirDialog) {
    // The mode cannot do its work without the callback, so the failure comes on opening and not
    // later at OK.
    EXPECT_THROW(open(BrowseMode::SetExpectedLevels), std::logic_error);
    // The answers are used up from the front: the first OK that reaches the dialog gets false, the
    // second gets true.
    std::vector<bool> answers = {false, true};
    std::vector<std::size_t> selected;
    BrowseServices s;
    s.setExpectedLevels = [&](const std::string &) {
        // Records how many pupils CustomSelection holds at the moment of the call, which shows
        // that the browser fills it before handing over to the dialog.
        selected.push_back(w.ctx.pupilSelection.CustomSelection->size());
        const bool close = answers.front();
        answers.erase(answers.begin());
        return close;
    };
    auto b = open(BrowseMode::SetExpectedLevels, s);
    EXPECT_EQ(b->ok(), BrowseOutcome::Stay);
    EXPECT_EQ(w.ui.messages().back().text,
              "You have not selected any pupils for whom to generate expected outcome levels");
    // With nothing ticked, OK stops at its message and the dialog is not reached.
    EXPECT_TRUE(selected.empty());
    w.goToPupil(*b, 2);
    b->doubleClick();
    EXPECT_EQ(b->ok(), BrowseOutcome::Stay) << "the dialog was cancelled";
    EXPECT_EQ(b->ok(), BrowseOutcome::CloseOk);
    // The dialog was called twice with one pupil each time, so its cancelling did not lose the
    // tick.
    EXPECT_EQ(selected, (std::vector<std::size_t>{1, 1}));
}

TEST_F(Browsing, OnAnLaNothingIsListedUntilASchoolIsChosen) {
    // The LA setting and the schools table must be in place before the browser opens, because they
    // decide whether it shows the school choice and starts with an empty list.
    w.ctx.installation.LaModule = true;
    w.ctx.dmLookup.taSchools.createTable();
    w.append(w.ctx.dmLookup.taSchools, {{"SCHOOL_NUM", txt("9991234")}, {"NAME", txt("Hill School")}});
    w.append(w.ctx.dmLookup.taSchools, {{"SCHOOL_NUM", txt("9995555")}, {"NAME", txt("Empty School")}});
    auto b = open(BrowseMode::SelectForAssessment);
    EXPECT_TRUE(b->schoolGroupVisible());
    EXPECT_TRUE(w.listed(*b).empty());
    EXPECT_FALSE(b->listEnabled());
    // An incomplete number is accepted as typing in progress: the call returns true, but no school
    // is chosen yet.
    EXPECT_TRUE(b->schoolNumberEdited("99912"));
    EXPECT_FALSE(b->schoolChosen());
    EXPECT_FALSE(b->schoolNumberEdited("9990000"));  // unknown: the name list drops down
    EXPECT_TRUE(b->schoolNumberEdited("9991234"));
    // Choosing a school also puts its name into the installation settings, and the filter text
    // below gains the school's number and name.
    EXPECT_EQ(w.ctx.installation.SchoolName, "Hill School");
    EXPECT_EQ(w.listed(*b), (std::vector<int>{1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(b->filterText(), "for all pupils for DfE 9991234, Hill School");
    // The school exists, so the choice itself succeeds. It has no pupils, so a message says so and
    // the list is disabled again.
    EXPECT_TRUE(b->chooseSchool("9995555"));
    EXPECT_EQ(w.ui.messages().back().text, "There are no records for DfE 9995555, Empty School");
    EXPECT_FALSE(b->listEnabled());
}

TEST_F(Browsing, TheNavigatorMovesAmongTheListedRowsOnly) {
    auto b = open(BrowseMode::SelectForAssessment);
    b->filterChanged(w.indexOf(b->filterItems(), "NC Year equals"));
    b->condition1Changed(w.indexOf(b->condition1Items(), "Y07"));
    ASSERT_EQ(w.listed(*b), (std::vector<int>{1, 2, 5}));
    // Reads the pupil at the table's cursor, which is what the navigator moves.
    const auto at = [&] { return static_cast<int>(b->table().field("PUPIL_ID").asNumber()); };
    const struct {
        PagingKey key;
        int pupil;
    } moves[] = {{PagingKey::Last, 5}, {PagingKey::Prior, 2}, {PagingKey::First, 1}, {PagingKey::Prior, 1},
                 {PagingKey::Next, 2}, {PagingKey::Next, 5},  {PagingKey::Next, 5}};
    // Each move starts where the last one ended, over the list 1, 2, 5. Prior on pupil 1 stays at
    // 1 and the last Next stays at 5, so neither end wraps round or steps onto a row outside the
    // selection.
    for (const auto &m : moves) {
        b->move(m.key);
        EXPECT_EQ(at(), m.pupil) << static_cast<int>(m.key);
    }
    // Nothing listed (an LA before its school is chosen): the navigator does nothing.
    w.ctx.installation.LaModule = true;
    // The schools table exists but is empty, so no school can be chosen and the list stays
    // disabled.
    w.ctx.dmLookup.taSchools.createTable();
    auto la = open(BrowseMode::SelectForAssessment);
    ASSERT_FALSE(la->listEnabled());
    EXPECT_NO_THROW(la->move(PagingKey::Last));
}

TEST_F(Browsing, DeletionMakesOneRestorePointAndRemovesThePupilEverywhere) {
    core::TdmPupilData &pd = w.ctx.dmPupilData;
    w.ctx.years.EffectiveYear = 2011;
    // A year far older than the slots, evidence, notes and history of pupil 2.
    core::TableComponent &old = pd.taMinus(16);
    // The slot is turned to 1994 before createTable(), so the table made is that year's. The
    // deletion has to reach year tables well outside the usual slots.
    old.setYear(1994);
    old.createTable();
    w.append(old, {{"PUPIL_ID", num(2)}});
    w.addYearRecord(1, 2);
    // These tables must be created before rows can be appended to them. Together with the year,
    // GCSE and history rows below, they give pupil 2 something to delete in each table checked
    // later.
    for (core::TableComponent *t : {&pd.taEvidence, &pd.taNotes, &pd.taAddQuals}) t->createTable();
    w.append(pd.taEvidence, {{"PUPIL_ID", num(2)}});
    w.append(pd.taNotes, {{"PUPIL_ID", num(2)}});
    w.append(pd.taAddQuals, {{"PUPIL_ID", num(2)}});
    w.append(pd.taGcse, {{"PUPIL_ID", num(2)}});
    w.append(w.ctx.dmAudit.taHistoryMinus(0), {{"PUPIL_ID", num(2)}, {"SUBJECT", txt("ENG")}});
    w.append(w.ctx.dmAudit.taTarloNeedsHistoryMinus(1), {{"PUPIL_ID", num(2)}, {"NEED", txt("LEARN_DIFF")}});

    int points = 0;
    core::BulkWriteSteps steps;
    // Stands in for the backup: it checks the kind asked for, counts the calls and hands back an
    // archive path through the reference. Returning true lets the deletion go on.
    steps.createRestorePoint = [&](std::string_view kind, std::string &archive) {
        EXPECT_EQ(kind, "BCK_PUPDEL");
        ++points;
        archive = "/backups/pupdel.zip";
        return true;
    };
    BrowseServices s;
    // One RestorePoint object serves this browser for all its deletions, which is why the second
    // deletion can rely on the first one's archive.
    s.deletionRestorePoint = std::make_shared<core::RestorePoint>(steps);
    auto b = open(BrowseMode::Delete, s);
    EXPECT_EQ(w.listed(*b), (std::vector<int>{1, 2, 3, 4, 5, 7}));
    ASSERT_TRUE(w.goToPupil(*b, 2));
    // The question comes before the restore point, so answering No leaves the count at 0.
    w.ui.answer(ui::Button::No);
    b->ok();
    EXPECT_EQ(points, 0);
    EXPECT_EQ(w.ui.asked().back().message.text,
              "Are you sure you wish to permanently delete the TARLO assessment and target data, including notes, "
              "additional qualifications and assessment evidence for X BROWN?");
    w.ui.answer(ui::Button::Yes);
    // In Delete mode a double-click starts the same deletion as OK, with the same question.
    b->doubleClick();
    EXPECT_EQ(points, 1);
    EXPECT_EQ(w.listed(*b), (std::vector<int>{1, 3, 4, 5, 7}));
    // Counts pupil 2's rows straight from a table's file with a fresh cursor, so the check does
    // not depend on what the browser's tables hold.
    auto rows = [&](core::TableComponent &t) {
        int n = 0;
        dbf::Cursor c;
        c.open(t.filePath(), w.options());
        for (c.first(); !c.eof(); c.next()) n += c.field("PUPIL_ID").asNumber() == 2 ? 1 : 0;
        return n;
    };
    // Checks the year tables including the 1994 one, the evidence, notes, qualifications and GCSE
    // tables, the pupil record and both kinds of history.
    for (core::TableComponent *t :
         {&pd.taMinus(0), &pd.taMinus(1), &old, &pd.taEvidence, &pd.taNotes, &pd.taAddQuals, &pd.taGcse, &pd.taPupils,
          &w.ctx.dmAudit.taHistoryMinus(0), &w.ctx.dmAudit.taTarloNeedsHistoryMinus(1)})
        EXPECT_EQ(rows(*t), 0) << t->fileName();
    EXPECT_EQ(rows(pd.taMinus(0)), 0);

    ASSERT_TRUE(w.goToPupil(*b, 3));
    w.ui.answer(ui::Button::Yes);
    b->ok();
    EXPECT_EQ(points, 1);  // the second deletion makes no restore point
    EXPECT_EQ(w.listed(*b), (std::vector<int>{1, 4, 5, 7}));
}

TEST_F(Browsing, AFailedDeletionPutsTheRestorePointBack) {
    core::TdmPupilData &pd = w.ctx.dmPupilData;
    w.ctx.years.EffectiveYear = 2011;
    std::vector<std::string> putBack;
    core::BulkWriteSteps steps;
    steps.createRestorePoint = [](std::string_view, std::string &archive) {
        archive = "/backups/pupdel.zip";
        return true;
    };
    // Records which archive is put back. Returning true reports that the restore worked.
    steps.putBackRestorePoint = [&](const std::string &a) {
        putBack.push_back(a);
        return true;
    };
    BrowseServices s;
    s.deletionRestorePoint = std::make_shared<core::RestorePoint>(steps);
    // Gives pupil 4 a GCSE row, so that the lock taken below lies in the path of that pupil's
    // deletion.
    w.append(pd.taGcse, {{"PUPIL_ID", num(4)}});
    auto b = open(BrowseMode::Delete, s);
    // Pupil 1 is deleted first, without trouble. That makes the restore point which the failed
    // deletion of pupil 4 then falls back on.
    ASSERT_TRUE(w.goToPupil(*b, 1));
    w.ui.answer(ui::Button::Yes);
    b->ok();
    // Another user holds pupil 4's GCSE row: the cascade stops part-way.
    dbf::Cursor holder;
    holder.open(pd.taGcse.filePath(), w.options());
    holder.first();
    // The lock is taken through a separate cursor, as another user would hold it, and stays in
    // force while pupil 4's deletion is tried.
    ASSERT_TRUE(holder.lockRecord());
    ASSERT_TRUE(w.goToPupil(*b, 4));
    w.ui.answer(ui::Button::Yes);
    b->ok();
    // The archive goes back once. It dates from before pupil 1's deletion, so that pupil returns
    // as well and the message has to name X ADAMS.
    EXPECT_EQ(putBack, std::vector<std::string>{"/backups/pupdel.zip"});
    const std::string text = w.ui.messages().back().text;
    EXPECT_NE(text.find("could not be deleted"), std::string::npos) << text;
    EXPECT_NE(text.find("X ADAMS"), std::string::npos) << text;  // deleted earlier, back again
}

TEST_F(Browsing, LeaversAreTickedFromTheirLeavingDatesAndWrittenOnOk) {
    const core::test::Fields school = {{"SCHOOL_NUM", txt("9991234")}};
    w.addYearRecord(1, 1, school);
    w.addYearRecord(1, 2, school);
    // Pupil 9 left on 31 July 2010, the end of the 2009/2010 year, so the browser should open with
    // this pupil already ticked.
    w.append(w.ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(9)}, {"SURNAME", txt("HOLT")}, {"DOL", day(2010, 7, 31)}});
    w.addYearRecord(1, 9, school);
    std::vector<std::set<double>> written;
    BrowseServices s;
    // Receives the complete set of ticked pupils, so a pupil missing from it is one who is not
    // leaving.
    s.writeLeavingDates = [&](const std::set<double> &t) { written.push_back(t); };
    auto b = open(BrowseMode::Leavers, s);
    EXPECT_EQ(b->look().caption, "Identify leavers at end of 2009/2010 academic year");
    ASSERT_TRUE(w.goToPupil(*b, 9));
    EXPECT_TRUE(b->tick());
    // Removes the tick that came from the stored date. No pupil is ticked now, which is what makes
    // OK ask its question.
    b->doubleClick();
    w.ui.answer(ui::Button::No);
    EXPECT_EQ(b->ok(), BrowseOutcome::Stay);  // none ticked: asked, No stays
    EXPECT_EQ(w.ui.asked().back().message.text.substr(0, 51), "None of the pupils on roll in 2009/2010 have been s");
    EXPECT_TRUE(written.empty());
    ASSERT_TRUE(w.goToPupil(*b, 2));
    b->doubleClick();
    EXPECT_EQ(b->ok(), BrowseOutcome::CloseOk);
    // One write, holding pupil 2 alone. Pupil 9 is absent despite the stored leaving date, because
    // the tick was taken off.
    EXPECT_EQ(written, (std::vector<std::set<double>>{{2}}));
}

TEST(BrowseModes, EachModeHasItsTableCaptionAndButtons) {
    struct Case {
        BrowseMode mode;
        BrowseTable table;
        std::string caption, ok, cancel;
        int help;
        bool ticks;
    };
    // The expected look of each mode. Modes that work on several pupils at once have a tick
    // column; those that act on the current pupil, such as Edit UPN, Delete and Export, have none.
    const std::vector<Case> cases = {
        {BrowseMode::Browse, BrowseTable::Minus0Edit, "Browse pupils selected for TARLO assessment", "Edit", "Close",
         5070, false},
        {BrowseMode::SelectForAssessment, BrowseTable::Minus0, "Select pupils for TARLO assessment", "OK", "Cancel",
         5040, true},
        {BrowseMode::ToPrint, BrowseTable::ToPrint, "Reports and graphs about individual pupils", "Report", "Close",
         5110, true},
        {BrowseMode::CustomFilter, BrowseTable::ToPrint, "Select pupils for inclusion in selected report", "Apply",
         "Cancel", 5125, true},
        {BrowseMode::AddEvidence, BrowseTable::ToPrint, "Select pupils for whom to add the same item of evidence",
         "Next", "Close", 5160, true},
        {BrowseMode::SetExpectedLevels, BrowseTable::ToPrint, "Select pupils for generation of expected outcome levels",
         "Next", "Close", 4415, true},
        {BrowseMode::TransferPupil, BrowseTable::Minus0, "Export TARLO data for transfer to a new school", "Export",
         "Close", 5370, false},
        {BrowseMode::EditUpn, BrowseTable::Pupils, "Select pupils for manual editing of UPN", "Edit UPN", "Close", 4460,
         false},
        {BrowseMode::Delete, BrowseTable::Pupils, "Delete pupil records", "Delete", "Close", 5220, false},
        {BrowseMode::Leavers, BrowseTable::Minus1Leavers, "Identify leavers at end of 2009/2010 academic year", "Next",
         "Cancel", 5230, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(browseModeName(c.mode)));
        // A mode's name must lead back to the same mode, so a new mode needs both directions.
        EXPECT_EQ(browseModeNamed(browseModeName(c.mode)), c.mode);
        // The two years matter for the leavers caption, where "2009" and "2010" become
        // "2009/2010".
        const BrowseModeLook l = browseModeLook(c.mode, true, false, "2009", "2010");
        EXPECT_EQ(l.table, c.table);
        EXPECT_EQ(l.caption, c.caption);
        EXPECT_EQ(l.okCaption, c.ok);
        EXPECT_EQ(l.cancelCaption, c.cancel);
        EXPECT_EQ(l.helpContext, c.help);
        EXPECT_EQ(l.tickColumn, c.ticks);
    }
    // With the first flag off, the Browse button reads "View" instead of "Edit". With the second
    // flag on, the first column gets a different title.
    EXPECT_EQ(browseModeLook(BrowseMode::Browse, false, false, "", "").okCaption, "View");
    EXPECT_EQ(browseModeLook(BrowseMode::ToPrint, true, true, "", "").columns[0].title, "Vorn module Pupil ID");
    EXPECT_EQ(browseReportTree(true).size(), 8u);
    // This is the report that the other tests reach with reportChanged(3), so moving it within the
    // tree would break them too.
    EXPECT_EQ(browseReportTree(false)[3].report, "IndividualPupilPLevelGraph");
}

}  // namespace
}  // namespace tarlo::pupils::test
