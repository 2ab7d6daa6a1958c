// What the group report window offers and what its choices select: the report tree with
// its kinds, the subject trees, the pupil filters over fixture Y, the group conditions, orderings
// and basis-of-need items.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/reports/groupreport/RepSpecWorld.h"

namespace tarlo::reports::groupreport::test {
namespace {

// The window as a user finds it, created and then shown. The world comes first because the window
// is built from its context, user interface, choices and services, and it must outlive the window.
// Tests that have to change tables or lookups before the window is created build both by hand
// instead.
struct Opened {
    RepSpecWorld w;
    RepSpec window{groupReportParts(w.ctx), w.ui, w.choices, w.services()};
    Opened() {
        window.FormCreate("");
        window.FormShow();
    }
    // A kind is a report's fixed number, not its place in the list, which moves when nodes are
    // left out. The kind is therefore turned into the index shown at the moment.
    void choose(int kind) { window.cbReportSelectionChange(RepSpecWorld::shownIndexOf(window, kind)); }
};

std::vector<std::string> texts(const std::vector<SubjectNode> &nodes) {
    std::vector<std::string> out;
    for (const SubjectNode &n : nodes) out.push_back(n.text);
    return out;
}

// ---- the report tree

TEST(ReportTree, RemovedNodesKeepTheKindsOfTheOthers) {
    // With everything switched off the tree is at its shortest. The node at index 4 still has kind
    // 5, but the one at index 6 has kind 8, because a node between them was left out and the later
    // ones kept their numbers. Code that takes a kind for an index breaks here.
    ReportTreeInputs in{false, false, false, false, core::Year(2011)};
    const std::vector<ReportNode> off = reportTree(in);
    ASSERT_EQ(off.size(), 19u);
    EXPECT_EQ(off[5].text, "TARLO moderation reports");
    EXPECT_EQ(off[6].text, "Current ranking report for selected aspect");
    EXPECT_EQ(off[6].kind, 8);
    EXPECT_EQ(off[3].text, "TARLO results reports");
    EXPECT_EQ(off[4].text, "Results report");
    EXPECT_EQ(off[4].kind, 5);

    // Both target flags add nodes, and misSims changes the caption of the first one. The years in
    // the captions come from the 2011 given above: 2010-2011 for the analysis and 2012 for the
    // year ahead.
    in.currentTargetsOn = in.yearAheadTargetsOn = true;
    in.misSims = true;
    const std::vector<ReportNode> on = reportTree(in);
    ASSERT_EQ(on.size(), 26u) << "the recording sheets are never offered";
    EXPECT_EQ(on[0].text, "Basic pupil data (data from SIMS)");
    EXPECT_EQ(on.back().text, "2012 'End of Key Stage' target summary report");
    EXPECT_EQ(on.back().kind, 26);
    const auto target = std::find_if(on.begin(), on.end(), [](const ReportNode &n) { return n.kind == 22; });
    ASSERT_NE(target, on.end());
    EXPECT_EQ(target->text, "Target vs actual analysis 2010-2011");
}

TEST(ReportTree, ChoosingANodeSetsNameKindAndFirstSubject) {
    const struct {
        int kind;
        const char *name;
        const char *subject;
    } cases[] = {
        {8, "CurrentRankingReport", "READING"},  // the group nodes cannot be ranked
        {25, "SummaryGraph", "ALL"},             // "Overall average"
        {22, "SubjectTargetReport", "ALL"},      // "Each subject group and overall"
        {9, "95thPercentileReport", ""},
    };
    for (const auto &c : cases) {
        // A new window for each case, so that no name or subject is left over from the report
        // chosen before.
        Opened o;
        o.choose(c.kind);
        EXPECT_EQ(o.w.choices.SelectedReportKind, c.kind);
        EXPECT_EQ(o.w.choices.SelectedReportName, c.name);
        EXPECT_EQ(o.w.choices.SelectedSubject, c.subject) << c.name;
    }
}

TEST(ReportTree, HeadingsCannotBeChosen) {
    Opened o;
    // Kind 7 is a heading. Choosing it must leave the earlier choice alone, which is the basic
    // report the window opens with.
    o.choose(7);
    EXPECT_EQ(o.w.choices.SelectedReportName, "BasicRep");
    EXPECT_EQ(o.w.choices.SelectedReportKind, 1);
}

TEST(ReportTree, SubjectNodesSetYearComparisonAndSubjectGroup) {
    Opened o;
    // Set after the window was opened but before the report is chosen, since choosing builds the
    // subject list. Two history years give three entries, and index 2 is two years before 2011,
    // which is 2009.
    o.w.ctx.years.HistoryYearCount = 2;
    o.choose(5);
    EXPECT_EQ(texts(o.window.subjectNodes()),
              (std::vector<std::string>{"current values", "values at Summer 2010", "values at Summer 2009"}));
    EXPECT_EQ(o.w.choices.request.dataYear, 2011);
    o.window.cbSubjectSelectionChange(2);
    EXPECT_EQ(o.w.choices.request.dataYear, 2009);

    o.choose(6);
    ASSERT_EQ(o.window.subjectNodes().size(), 4u);
    using K = TargetProgressKind;
    // The order here is the order of the entries on screen, as the loop uses the position as the
    // index.
    const K kinds[] = {K::LastYearResultToThisYearTarget, K::CurrentResultToThisYearTarget,
                       K::ThisYearTargetToNextYearTarget, K::CurrentResultToNextYearTarget};
    for (int i = 0; i < 4; ++i) {
        o.window.cbSubjectSelectionChange(i);
        EXPECT_EQ(o.w.choices.request.progressKind, kinds[i]) << o.window.subjectNodes()[i].text;
    }

    o.choose(22);
    // For this report the subject also decides the report's name: a single subject such as MA
    // switches to TargetReport, and going back to the first entry switches to SubjectTargetReport
    // again. The name must therefore be read after the subject is set.
    o.window.cbSubjectSelectionChange(2);
    EXPECT_EQ(o.w.choices.SelectedReportName, "TargetReport");
    EXPECT_EQ(o.w.choices.SelectedSubject, "MA");
    o.window.cbSubjectSelectionChange(0);
    EXPECT_EQ(o.w.choices.SelectedReportName, "SubjectTargetReport");
}

TEST(ReportTree, AnEarlierEffectiveYearOffersTwoComparisons) {
    // 2010 is looked at while 2011 is the later year. The two comparisons with a current result
    // drop out, so index 1 now means this year's target to next year's, where the full list has
    // the current result to this year's target. The year list likewise starts with Summer 2010
    // instead of "current values".
    SubjectTreeInputs in{2010, 2011, 1, true, true};
    EXPECT_EQ(texts(subjectTree(SubjectTreeKind::Comparisons, "TargetProgressReport", in)),
              (std::vector<std::string>{"Summer 2009 result to Summer 2010 target",
                                        "Summer 2010 target to Summer 2011 target"}));
    EXPECT_EQ(targetProgressKindAt(1, false), TargetProgressKind::ThisYearTargetToNextYearTarget);
    EXPECT_EQ(texts(subjectTree(SubjectTreeKind::Years, "DataReport", in))[0], "values at Summer 2010");
}

// ---- pupil filters

TEST(PupilFilters, SelectThePupilsTheyName) {
    Opened o;
    RepSpec &s = o.window;
    EXPECT_EQ(s.recordCountText(), "5 records selected (1 not selected for TARLO assessment)")
        << "the basic report includes unselected pupils, and says how many";

    s.cbFilterDescriptionChange(kFilterNcYearEquals);
    EXPECT_EQ(s.recordCountText(), "5 records selected (1 not selected for TARLO assessment)");
    EXPECT_EQ(o.w.choices.request.filterText, "for NC Year Y05");
    // Index 0 leaves out the pupils not selected for assessment, so 5 records become 4. The filter
    // is put in brackets before .and.SELECTED is added, so the condition applies to the whole of
    // it.
    s.cbSelectedChange(0);
    EXPECT_EQ(s.recordCountText(), "4 records selected");
    EXPECT_EQ(o.w.choices.PupilQueryExpression,
              "( QKeyVal(\"SCHOOL_NUM\")=\"9991234\".and.(YEAR_GRP =  5) ).and.SELECTED");

    o.w.ctx.lookups.SchoolClasses = {"", "4A", "4B"};
    s.cbFilterDescriptionChange(kFilterClassEquals);
    EXPECT_EQ(o.w.choices.request.filterText, "for pupils with no Class value");
    EXPECT_EQ(s.recordCountText(), "0 records selected");

    s.cbFilterDescriptionChange(kFilterPupilPremium);
    // Only the end of the expression is checked, where the field of the chosen premium type
    // stands.
    EXPECT_TRUE(o.w.choices.PupilFilterExpression.ends_with(".and.PUPPREM1 )")) << o.w.choices.PupilFilterExpression;
    EXPECT_EQ(o.w.choices.request.filterText, "for pupils eligible in 2010/2011 for Free school meals");
}

TEST(PupilFilters, AClassWithAQuoteSelectsExactlyItsPupils) {
    RepSpecWorld w;
    // The table is closed while the classes are changed and opened again by openReportTables, so
    // the window reads the new values.
    w.ctx.dmPupilData.taMinus0.close();
    // The filter expression puts its values in double quotes, as the school number above shows. A
    // quote inside a class name would end the value early if it were not handled, so the test asks
    // for exactly the two pupils changed here.
    for (double id : {1, 2}) w.setClass(id, "4\"B");
    w.openReportTables();
    w.ctx.lookups.SchoolClasses = {"4A", "4\"B"};
    RepSpec s(groupReportParts(w.ctx), w.ui, w.choices, w.services());
    s.FormCreate("");
    s.FormShow();
    s.cbFilterDescriptionChange(kFilterClassEquals);
    s.cbCondition1Change(1);
    EXPECT_EQ(w.choices.request.filterText, "for Class 4\"B");
    EXPECT_EQ(w.listedIds(), (std::vector<int>{1, 2}));
}

TEST(PupilFilters, AReversedRangeIsPutBack) {
    Opened o;
    RepSpec &s = o.window;
    s.cbFilterDescriptionChange(kFilterKeyStageRange);
    ASSERT_EQ(s.condition1Index(), 0);
    ASSERT_EQ(s.condition2Index(), 1);
    EXPECT_EQ(s.condition1Width(), 67);
    // Moves the end down to the start, which is allowed because a range may cover one stage.
    // Raising the start to 1 then passes the end at 0, so it is refused and goes back to 0.
    s.cbCondition2Change(0);
    s.cbCondition1Change(1);
    EXPECT_EQ(o.w.ui.lastMessage().text, "Start point for range cannot be greater than end point for range");
    EXPECT_EQ(s.condition1Index(), 0);
    EXPECT_EQ(o.w.choices.request.filterText, "for Key Stages in the range KS1 to KS1");

    // The end is raised before the start, since the other order would be refused again. With both
    // at 1, lowering the end to 0 fails from the other side, and the end returns to 1.
    s.cbCondition2Change(1);
    s.cbCondition1Change(1);
    const std::size_t before = o.w.ui.messages().size();
    s.cbCondition2Change(0);
    ASSERT_EQ(o.w.ui.messages().size(), before + 1);
    EXPECT_EQ(o.w.ui.lastMessage().text, "End point for range cannot be lower than start point for range");
    EXPECT_EQ(s.condition2Index(), 1);
}

TEST(PupilFilters, CustomSelectionIsIntersectedWhenExcludingUnselected) {
    Opened o;
    RepSpec &s = o.window;
    std::string base;
    RepSpecServices services = o.w.services();
    s.cbFilterDescriptionChange(kFilterCustom);
    EXPECT_TRUE(s.selectButtonVisible());
    EXPECT_FALSE(s.groupingEnabled());
    // The browser ticks pupils 2 and 5 (record numbers 2 and 5).
    o.w.ctx.pupilSelection.CustomSelection = dbf::RecordSet{};
    o.w.ctx.pupilSelection.CustomSelection->insert(2);
    o.w.ctx.pupilSelection.CustomSelection->insert(5);
    // The button click takes over the selection that the browser would have left in the context,
    // so the selection has to be filled in before this line.
    s.bbSelectClick();
    EXPECT_EQ(o.w.listedIds(), (std::vector<int>{2, 5}));
    // The ticks are kept but narrowed to pupils selected for assessment. Pupil 5 is not one of
    // them, so only pupil 2 is listed.
    s.cbSelectedChange(0);
    EXPECT_EQ(o.w.listedIds(), (std::vector<int>{2}));
    EXPECT_EQ(s.recordCountText(), "1 records selected");
    s.FormClose();
    // The ticks last only as long as the window: closing it empties the selection in the shared
    // context.
    EXPECT_FALSE(o.w.ctx.pupilSelection.CustomSelection);
}

TEST(PupilFilters, NoTicksGoBackToAllPupils) {
    Opened o;
    o.window.cbFilterDescriptionChange(kFilterCustom);
    // Nothing was ticked, so there is no custom selection to show, and the window returns to the
    // filter for all pupils instead of listing nobody.
    o.window.bbSelectClick();
    EXPECT_EQ(o.window.filterIndex(), kFilterAllPupils);
    EXPECT_EQ(o.w.choices.request.filterText, "for all pupils");
}

TEST(PupilFilters, WithoutPremiumTypesTheLastFilterIsGone) {
    RepSpecWorld w;
    // Cleared before the window is created, because FormCreate builds the filter list.
    w.ctx.lookups.PupilPremiumTypes.clear();
    RepSpec s(groupReportParts(w.ctx), w.ui, w.choices, w.services());
    s.FormCreate("");
    EXPECT_EQ(s.filterItems().size(), 9u);
    s.FormShow();
    // Only the filter goes. Grouping by pupil premium is still offered.
    EXPECT_GE(RepSpecWorld::indexOf(s.groupItems(), "Eligible for pupil premium"), 0);
}

// ---- lists

TEST(Lists, GroupConditionsFollowFilterAndReport) {
    // The third argument tells whether pupils not selected for assessment are included. With them
    // in, the degree of learning difficulty is not offered for the basic report, and without them
    // it is.
    const auto items = [](int kind, const char *report, bool included) {
        std::vector<std::string> out;
        for (const GroupCondition &g : groupConditions(kind, report, included, "PUPPREM1")) out.push_back(g.text);
        return out;
    };
    const auto has = [](const std::vector<std::string> &v, const char *t) {
        return std::find(v.begin(), v.end(), t) != v.end();
    };
    // Filtering on something removes the grouping by the same thing, as every pupil would be in
    // one group. The pupil premium check below follows the same rule.
    EXPECT_FALSE(has(items(kFilterLearningDifficulty, "NegativeMovement", false), "Degree of learning difficulty"));
    EXPECT_FALSE(has(items(kFilterAllPupils, "BasicRep", true), "Degree of learning difficulty"));
    EXPECT_TRUE(has(items(kFilterAllPupils, "BasicRep", false), "Degree of learning difficulty"));
    EXPECT_FALSE(has(items(kFilterPupilPremium, "BasicRep", false), "Eligible for pupil premium"));
    EXPECT_TRUE(has(items(kFilterAllPupils, "MovementReport", false), "Gender"));
    EXPECT_FALSE(has(items(kFilterAllPupils, "BasicRep", false), "Gender"));
    // Filtering on one class also removes the grouping by NC year, while a key stage filter keeps
    // it.
    EXPECT_EQ(items(kFilterClassEquals, "BasicRep", false),
              (std::vector<std::string>{"No grouping required", "Degree of learning difficulty",
                                        "Eligible for pupil premium", "SEN status", "Entitled to free school meals",
                                        "In LA care", "Ethnicity", "First language"}));
    EXPECT_EQ(items(kFilterKeyStageEquals, "BasicRep", false)[1], "NC Year");
}

TEST(Lists, OrderingsFollowTheGrouping) {
    const auto items = [](const char *group, const char *report, int kind) {
        std::vector<std::string> out;
        for (const Ordering &o : orderings(group, report, kind)) out.push_back(o.text);
        return out;
    };
    EXPECT_EQ(items("Class", "BasicRep", 0), (std::vector<std::string>{"Name"}));
    EXPECT_EQ(items("Class", "NegativeMovement", 0),
              (std::vector<std::string>{"Name", "Degree of learning difficulty, then name"}));
    // The filter matters as well as the report: with this one the ordering by learning difficulty
    // is dropped again, although the report and the grouping are the same as above.
    EXPECT_EQ(items("Class", "NegativeMovement", kFilterClassEquals + 1), (std::vector<std::string>{"Name"}));
    EXPECT_EQ(items("No grouping required", "BasicRep", 0).size(), 5u);
    EXPECT_EQ(
        items("Key Stage", "BasicRep", 0),
        (std::vector<std::string>{"Name", "NC Year, then name", "NC Year, then Class, then name", "Class, then name"}));
}

TEST(Lists, BasisNeedItems) {
    // The second argument is the basis of need setting. At 1, a learning difficulty filter offers
    // its own need in place of "Default", while another need is added after "Default". A need of
    // "None" leaves "Default" and "Ignore". At 0 only "Ignore" remains, and the basic report has
    // no list at all.
    EXPECT_EQ(basisNeedItems("95thPercentileReport", 1, kFilterLearningDifficulty, "PMLD"),
              (std::vector<std::string>{"PMLD", "Ignore"}));
    EXPECT_EQ(basisNeedItems("95thPercentileReport", 1, kFilterOtherNeed, "ASD"),
              (std::vector<std::string>{"Default", "ASD", "Ignore"}));
    EXPECT_EQ(basisNeedItems("95thPercentileReport", 1, kFilterLearningDifficulty, "None"),
              (std::vector<std::string>{"Default", "Ignore"}));
    EXPECT_EQ(basisNeedItems("95thPercentileReport", 0, kFilterOtherNeed, "ASD"), (std::vector<std::string>{"Ignore"}));
    EXPECT_TRUE(basisNeedItems("BasicRep", 1, kFilterAllPupils, "").empty());
}

TEST(Lists, TheBasisNeedChoiceIsKeptAcrossRebuilds) {
    Opened o;
    // Set before the report is chosen, because the items are built from this setting and at 0
    // "Ignore" would be the only one.
    o.w.ctx.analysis.BasisNeedSetting = 1;
    o.choose(9);
    o.window.cbFilterDescriptionChange(kFilterOtherNeed);
    o.window.cbCondition1Change(RepSpecWorld::indexOf(o.window.condition1Items(), "HI"));
    ASSERT_EQ(o.window.basisNeedItems(), (std::vector<std::string>{"Default", "HI", "Ignore"}));
    o.window.cbBasisNeedChange(2);
    EXPECT_EQ(o.w.choices.request.basisNeed, "Ignore");
    // Changing the filter rebuilds the list without "HI", so "Ignore" no longer has to be at index
    // 2. The choice must be kept by its text, not by its position.
    o.window.cbFilterDescriptionChange(kFilterAllPupils);
    EXPECT_EQ(o.w.choices.request.basisNeed, "Ignore");
    o.choose(1);
    EXPECT_EQ(o.w.choices.request.basisNeed, "") << "the basic report compares with no basis";
}

TEST(Lists, ReportsDecideWhatCanBeChosen) {
    Opened o;
    RepSpec &s = o.window;
    EXPECT_TRUE(s.selectedEditable());
    o.choose(8);
    EXPECT_FALSE(s.groupingEnabled()) << "a ranking is not grouped";
    EXPECT_FALSE(s.selectedEditable());
    // Index 0 is the entry that leaves out unselected pupils. The ranking fixes it there and locks
    // the list.
    EXPECT_EQ(s.selectedIndex(), 0);
    o.choose(26);
    EXPECT_FALSE(s.filteringEnabled());
    o.choose(24);
    EXPECT_TRUE(s.groupingEnabled());
    EXPECT_FALSE(s.orderingEnabled());
    o.choose(21);
    // The click is made for a report other than the movement report, so it must have no effect on
    // the choice.
    s.chkGroupBySexClick(true);
    EXPECT_FALSE(s.groupBySex()) << "boys and girls apart are a grouping of the movement report";
}

}  // namespace
}  // namespace tarlo::reports::groupreport::test
