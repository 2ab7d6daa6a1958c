// The comparison window's choices without its controls: each row of the table makes choices by the
// items' texts, as a person picks them from the boxes, and checks what the query then asks, what
// the boxes then offer and why a choice was refused. The expected values are written out here
// from the lists the fixture gives, not read back from the options.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/ComparisonOptions.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/lookups/LookupListBuilder.h"

namespace tarlo::analysis::test::comparison {
namespace {

using Items = std::vector<std::string>;

// A school's installation in 2011 with three history years and this year's targets, three key
// stages, three NC years, two classes, the learning difficulties and other needs with their
// "None", no pupil premium types, and one subject group over one aspect.
struct Fixture {
    // The options are built over these members through parts(), and tests change some of them
    // afterwards and expect the answer to follow. The fixture must therefore be declared before
    // the options and outlive them.
    core::LookupLists lookups;
    std::vector<std::string> otherNeeds{"None", "ASD", "HI"};
    core::InstallationFlags installation;
    core::AnalysisSettings analysis;
    core::SettingsGlobals settings;
    core::YearGlobals years;
    core::TargetFlags targets;

    // Sets up one school with needs in use and no pupil premium types. Tests that want another
    // installation change the members before they build the options.
    Fixture() {
        lookups.PupilFilterCaptions = core::pupilFilterCaptions("2010", "2011");
        lookups.SchoolKeyStages = {"KS1", "KS2", "KS3"};
        lookups.SchoolNcYears = {"Y03", "Y04", "Y05"};
        lookups.SchoolClasses = {"4A", "4B"};
        // A pupil without a learning difficulty is listed as "None". Selecting that item must not
        // turn "None" into a basis need: the table expects "Default" and "Ignore" there, but "SLD"
        // and "Ignore" for "SLD".
        lookups.LearningDifficultyCodes = {"PMLD", "SLD", "None"};
        // PupilPremiumTypes stays empty, so the filter kind for those types is not offered, while
        // the grouping "Eligible for pupil premium" still is.
        lookups.PupilPremiumFilterText = "PUPPREM1";
        // The display text and the code differ in case on purpose: the box shows "Reading", and
        // the request must carry "READING".
        lookups.Subjects.aspects = {{"R", "Reading", "READING", "R", core::LevelType::Full}};
        lookups.Subjects.groups = {{"Literacy", "Lit", "LL", 0, 0, core::LevelType::Full}};
        // The subject box follows this tree with the parent first, so "Literacy" comes before
        // "Reading".
        lookups.SubjectTree.children = {{"Literacy", {{"Reading", {}}}}};
        installation.SchoolNumber = "1234567";
        installation.SchoolName = "Oak";
        // A nonzero setting puts basis needs in use. With 0 the only basis need offered is
        // "Ignore".
        analysis.BasisNeedSetting = 1;
        settings.LowPercentile = -5;
        settings.HighPercentile = 7;
        // Both years have to be equal for the current result to draw a caution. The caution test
        // moves SystemYear to 2012 to make it go away.
        years.EffectiveYear = years.SystemYear = 2011;
        // Three years back from 2011 give the summers 2008, 2009 and 2010, which take items 0 to 2
        // of the year box and put the current result at item 3.
        years.HistoryYearCount = 3;
        targets.CurrentTargetsOn = true;
    }
    // Braced initialisation goes by position, so this order has to match the members of
    // ComparisonOptionParts. Later edits to the fixture's years and settings are seen by the
    // options, which rules out handing over copies.
    ComparisonOptionParts parts() const {
        return {lookups, otherNeeds, installation, analysis, settings, years, targets};
    }
};

// The captions of the full list that a school without pupil premium types is offered: every
// kind but the last.
Items schoolKinds() {
    // Built from the core list so that the full order is compared. The table's own captions are
    // written out separately and checked against this list first.
    Items all = core::pupilFilterCaptions("2010", "2011");
    all.pop_back();
    return all;
}

// Gives the position of the first item with this text. An unknown text records a failure but does
// not stop the test, and the -1 returned is the same index that stands for picking nothing, so
// later checks may fail as a consequence.
int itemOf(const Items &items, const std::string &text) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    ADD_FAILURE() << "no item " << text;
    return -1;
}

// These are the full texts in box order, so a position here is the index that choosePoint() and
// yearText() take.
std::vector<std::string> yearTexts(const ComparisonOptions &o) {
    std::vector<std::string> out;
    for (const YearChoice &y : o.yearItems()) out.push_back(y.text);
    return out;
}

// Has to be read again after a change of filter, because the groupings on offer, and so their
// positions, depend on the selection.
std::vector<std::string> groupCaptions(const ComparisonOptions &o) {
    std::vector<std::string> out;
    for (const GroupChoice &g : o.groupItems()) out.push_back(g.caption);
    return out;
}

// The groupings every selection offers after its own ones, and the one it starts with.
Items groupings(Items own) {
    // "No grouping required" is item 0 in every list, which is why a row without a grouping
    // expects groupIndex() to be 0.
    Items out{"No grouping required"};
    out.insert(out.end(), own.begin(), own.end());
    for (const char *g : {"Gender", "SEN status", "Entitled to free school meals", "In LA care", "Ethnicity",
                          "First language", "Type of provision", "Prior attainment (whole levels only)"})
        out.push_back(g);
    // Own groupings stand between the first item and the eight fixed ones. With five of its own, a
    // selection offers 1 + 5 + 8 = 14 items.
    return out;
}

// One pick from a box, by the item's text ("" picks nothing: index -1).
enum class Box { Filter, From, To, Group, Basis, Subject, GraphType, Start, End, ByGroup, BySubject };
// For ByGroup and BySubject the item is not read, since they stand for the two plot choices and
// not for a list.
struct Pick {
    Box box;
    std::string item;
};

// Carries out one pick and leaves in refusal the message of the latest pick that can be refused.
// Filter, group, basis, subject and plot picks leave the earlier message standing, whereas an
// accepted condition or point clears it.
void apply(ComparisonOptions &o, const Pick &p, std::string &refusal) {
    // The text is looked up in the list as it stands at this pick, after the earlier ones have
    // taken effect. A row must therefore pick the filter before a condition that belongs to it.
    auto at = [&p](const Items &items) { return p.item.empty() ? -1 : itemOf(items, p.item); };
    switch (p.box) {
    case Box::Filter: o.chooseFilter(at(o.filterItems())); break;
    case Box::From: refusal = o.chooseCondition1(at(o.condition1Items())); break;
    case Box::To: refusal = o.chooseCondition2(at(o.condition2Items())); break;
    case Box::Group: o.chooseGroup(at(groupCaptions(o))); break;
    case Box::Basis: o.chooseBasisNeed(at(o.basisNeedItems())); break;
    case Box::Subject: o.chooseSubject(at(o.subjectItems())); break;
    case Box::GraphType: o.chooseGraphType(at(ComparisonOptions::graphTypeItems())); break;
    // The flag tells the two points apart: true sets the start, false the end.
    case Box::Start: o.choosePoint(true, at(yearTexts(o))); break;
    case Box::End: o.choosePoint(false, at(yearTexts(o))); break;
    case Box::ByGroup: o.plotBy(true); break;
    case Box::BySubject: o.plotBy(false); break;
    }
    // Choosing a point returns no message, so the pair is asked about afterwards. After a start
    // pick this still judges the new start against the old end.
    if (p.box == Box::Start || p.box == Box::End) refusal = o.pointsRefusal();
}

// The state expected after the last pick of a row. Rows fill it by position, so a member added or
// moved here shifts the meaning of every row in the table.
struct Expect {
    CohortFilter filter = CohortFilter::All;
    // Empty means that the box has no choice, index -1. Kinds with a single condition leave only
    // "to" empty; all pupils and the browser's pupils leave both empty.
    std::string from, to;
    Items fromItems;
    Items groups;
    // The field name that goes into the request, not the caption: "CLASS" for the grouping shown
    // as "Class". Empty stands for no grouping.
    std::string groupField;
    Items basisNeeds;
    std::string basisNeed;
    // Only the message of the last refusable pick is compared, so a row that expects a refusal has
    // to end with the refused pick.
    std::string refusal;
    std::string caption;
};

struct Case {
    const char *name;
    std::vector<Pick> picks;
    Expect want;
};

// Compares only the state after all of a row's picks. Each row is checked in every respect, so a
// pick that disturbs a box it should leave alone shows up too.
TEST(ComparisonOptions, ChoicesMakeTheQueryAndTheBoxes) {
    // Offered when the selection fixes nothing that these divide by. A key stage range keeps them
    // all, whereas a single key stage drops "Key Stage", since its pupils would form one group.
    const Items allGroups = groupings({"Key Stage", "NC Year", "Class", "Degree of learning difficulty",
                                       "Eligible for pupil premium"});
    // A selection by learning difficulty leaves out the grouping by it, for the same reason. A
    // selection by other need keeps it.
    const Items needGroups = groupings({"Key Stage", "NC Year", "Class", "Eligible for pupil premium"});
    const Items ks = {"KS1", "KS2", "KS3"};
    const Items ncy = {"Y03", "Y04", "Y05"};
    const Items ld = {"PMLD", "SLD", "None"};
    const Items on = {"None", "ASD", "HI"};
    const Items defaultOrIgnore = {"Default", "Ignore"};
    // The order must be that of the CohortFilter values, because the loop uses the expected filter
    // as an index into this array. A row with a kind beyond these nine would read past its end.
    const std::string kinds[] = {"All pupils", "Custom filter...", "Key Stage in the range", "Key Stage equals",
                                 "NC Year in the range", "NC Year equals", "Class equals",
                                 "Degree of learning difficulty is", "Other categories of need include"};
    // Stops the test if a caption above is not among the school's, before any row picks by it.
    for (const std::string &k : kinds) ASSERT_NE(itemOf(schoolKinds(), k), -1) << k;
    // A refused range end is set to the other end, not put back to its former value. From KS1 to
    // KS3, picking KS2 as the start and then KS1 as the end gives KS2 to KS2; picking KS2 as the
    // end and then KS3 as the start gives the same. A new filter starts at its first item, and a
    // range also runs to its last. The grouping is dropped with the old filter, but a basis need
    // survives while it is still offered.
    const Case cases[] = {
        {"opening", {}, {CohortFilter::All, "", "", {}, allGroups, "", defaultOrIgnore, "Default", "", "All pupils"}},
        {"a key stage range runs from the first to the last",
         {{Box::Filter, kinds[2]}},
         {CohortFilter::KeyStageRange, "KS1", "KS3", ks, allGroups, "", defaultOrIgnore, "Default", "",
          "Key Stage in the range KS1 to KS3"}},
        {"a range's end below its start is refused",
         {{Box::Filter, kinds[2]}, {Box::From, "KS2"}, {Box::To, "KS1"}},
         {CohortFilter::KeyStageRange, "KS2", "KS2", ks, allGroups, "", defaultOrIgnore, "Default",
          "End point for range cannot be lower than start point for range", "Key Stage in the range KS2 to KS2"}},
        {"a range's start past its end is refused",
         {{Box::Filter, kinds[2]}, {Box::To, "KS2"}, {Box::From, "KS3"}},
         {CohortFilter::KeyStageRange, "KS2", "KS2", ks, allGroups, "", defaultOrIgnore, "Default",
          "Start point for range cannot be greater than end point for range", "Key Stage in the range KS2 to KS2"}},
        {"one key stage groups by NC year and class",
         {{Box::Filter, kinds[3]}, {Box::From, "KS2"}},
         {CohortFilter::KeyStage, "KS2", "", ks,
          groupings({"NC Year", "Class", "Degree of learning difficulty", "Eligible for pupil premium"}), "",
          defaultOrIgnore, "Default", "", "Key Stage equals KS2"}},
        {"an NC year range groups by NC year and class",
         {{Box::Filter, kinds[4]}, {Box::To, "Y04"}},
         {CohortFilter::NcYearRange, "Y03", "Y04", ncy,
          groupings({"NC Year", "Class", "Degree of learning difficulty", "Eligible for pupil premium"}), "",
          defaultOrIgnore, "Default", "", "NC Year in the range Y03 to Y04"}},
        {"one NC year groups by class",
         {{Box::Filter, kinds[5]}, {Box::From, "Y05"}},
         {CohortFilter::NcYear, "Y05", "", ncy,
          groupings({"Class", "Degree of learning difficulty", "Eligible for pupil premium"}), "", defaultOrIgnore,
          "Default", "", "NC Year equals Y05"}},
        {"a class groups by neither key stage, NC year nor class",
         {{Box::Filter, kinds[6]}, {Box::From, "4B"}},
         {CohortFilter::Class, "4B", "", {"4A", "4B"},
          groupings({"Degree of learning difficulty", "Eligible for pupil premium"}), "", defaultOrIgnore, "Default",
          "", "Class equals 4B"}},
        {"a learning difficulty is the basis need itself",
         {{Box::Filter, kinds[7]}, {Box::From, "SLD"}},
         {CohortFilter::LearnDifficulty, "SLD", "", ld, needGroups, "", {"SLD", "Ignore"}, "SLD", "",
          "Degree of learning difficulty is SLD"}},
        {"no learning difficulty offers the default",
         {{Box::Filter, kinds[7]}, {Box::From, "None"}},
         {CohortFilter::LearnDifficulty, "None", "", ld, needGroups, "", defaultOrIgnore, "Default", "",
          "Degree of learning difficulty is None"}},
        {"an other need is offered beside the default, which stays chosen",
         {{Box::Filter, kinds[8]}, {Box::From, "ASD"}},
         {CohortFilter::OtherNeed, "ASD", "", on, allGroups, "", {"Default", "ASD", "Ignore"}, "Default", "",
          "Other categories of need include ASD"}},
        {"the other need chosen as the basis need",
         {{Box::Filter, kinds[8]}, {Box::From, "HI"}, {Box::Basis, "HI"}},
         {CohortFilter::OtherNeed, "HI", "", on, allGroups, "", {"Default", "HI", "Ignore"}, "HI", "",
          "Other categories of need include HI"}},
        {"the basis need chosen is kept while it is offered",
         {{Box::Basis, "Ignore"}, {Box::Filter, kinds[5]}},
         {CohortFilter::NcYear, "Y03", "", ncy,
          groupings({"Class", "Degree of learning difficulty", "Eligible for pupil premium"}), "", defaultOrIgnore,
          "Ignore", "", "NC Year equals Y03"}},
        {"a grouping goes into the request",
         {{Box::Group, "Class"}},
         {CohortFilter::All, "", "", {}, allGroups, "CLASS", defaultOrIgnore, "Default", "", "All pupils"}},
        {"another selection starts without a grouping",
         {{Box::Group, "Class"}, {Box::Filter, kinds[3]}},
         {CohortFilter::KeyStage, "KS1", "", ks,
          groupings({"NC Year", "Class", "Degree of learning difficulty", "Eligible for pupil premium"}), "",
          defaultOrIgnore, "Default", "", "Key Stage equals KS1"}},
        {"the browser's pupils are one bar",
         {{Box::Filter, kinds[1]}, {Box::Group, "Gender"}},
         {CohortFilter::Custom, "", "", {}, groupings({"Degree of learning difficulty", "Eligible for pupil premium"}),
          "", defaultOrIgnore, "Default", "", "Custom filter..."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture and new options for each row keep one row's picks from reaching the next.
        Fixture f;
        ComparisonOptions o(f.parts());
        EXPECT_EQ(o.filterItems(), schoolKinds());
        std::string refusal;
        for (const Pick &p : c.picks) apply(o, p, refusal);
        const Expect &w = c.want;
        EXPECT_EQ(o.query().selection.filter, w.filter);
        // filterIndex() is a position in the box and the filter is a kind. Comparing captions
        // checks that the two still name the same thing.
        EXPECT_EQ(o.filterItems()[static_cast<std::size_t>(o.filterIndex())], kinds[static_cast<int>(w.filter)]);
        EXPECT_EQ(o.query().selection.from, w.from);
        EXPECT_EQ(o.query().selection.to, w.to);
        EXPECT_EQ(o.condition1Items(), w.fromItems);
        // Only a range has a second box, and it offers the same items as the first. Other kinds
        // must leave it empty.
        EXPECT_EQ(o.condition2Items(), cohortFilterIsRange(w.filter) ? w.fromItems : Items{});
        EXPECT_EQ(o.condition1(), w.from.empty() ? -1 : itemOf(w.fromItems, w.from));
        EXPECT_EQ(o.condition2(), w.to.empty() ? -1 : itemOf(w.fromItems, w.to));
        EXPECT_EQ(groupCaptions(o), w.groups);
        EXPECT_EQ(o.query().request.groupField, w.groupField);
        EXPECT_EQ(o.query().request.grouped, !w.groupField.empty());
        // With a grouping the expected position comes from the options' own caption, so this
        // checks that index and caption agree. For "Class" in the full list that is item 3.
        EXPECT_EQ(o.groupIndex(), w.groupField.empty() ? 0 : itemOf(w.groups, o.groupCaption()));
        EXPECT_EQ(o.basisNeedItems(), w.basisNeeds);
        EXPECT_EQ(o.query().request.basisNeed, w.basisNeed);
        EXPECT_EQ(o.basisNeedIndex(), itemOf(w.basisNeeds, w.basisNeed));
        EXPECT_EQ(refusal, w.refusal);
        EXPECT_EQ(o.filterCaption(), w.caption);
        EXPECT_EQ(o.selectButtonVisible(), w.filter == CohortFilter::Custom);
        // The custom row picks "Gender" although grouping is disabled, and its expected field is
        // empty: the pick must not reach the request.
        EXPECT_EQ(o.groupingEnabled(), w.filter != CohortFilter::Custom);
        // The scope of one school's installation restricts nothing.
        EXPECT_EQ(o.query().selection.within, "");
        // Neither a subject nor the points are chosen yet: nothing to draw.
        EXPECT_FALSE(o.ready());
    }
}

// The subject, the plot and the two points: what the request then asks, which "to" items the box
// lists, and why points are refused.
TEST(ComparisonOptions, PointsSubjectAndPlot) {
    Fixture f;
    ComparisonOptions o(f.parts());
    // Three history summers, the current result, this summer's target.
    const Items years = {"Summer 2008 (Result)", "Summer 2009 (Result)", "Summer 2010 (Result)",
                         "Current 2011 (Result)", "Summer 2011 (Target)"};
    ASSERT_EQ(yearTexts(o), years);
    EXPECT_EQ(o.subjectItems(), (Items{"Literacy", "Reading"}));
    EXPECT_EQ(o.subjectIndex(), -1);
    EXPECT_TRUE(o.plotByGroup());
    // With no start chosen, nothing is cut from the front of the end box.
    EXPECT_EQ(o.firstEndItem(), 0);

    // The rows share one set of options, so each begins with the points of the row before it.
    // firstEnd is the start's position plus one: years[2] gives 3, whatever the end is.
    struct PointCase {
        const char *name;
        std::string start, end;
        std::string refusal;
        int firstEnd;
    } cases[] = {
        {"history to current", years[0], years[3], "", 1},
        {"last summer to this summer's target", years[2], years[4], "", 3},
        {"the same item", years[1], years[1], "Start and end year for progress comparison cannot be the same", 2},
        {"start after end", years[3], years[1], "Start year for progress comparison cannot be after end year", 4},
        {"current result to this summer's target", years[3], years[4],
         "Start and end points for comparison cannot be in the same academic year", 4},
        {"only a start", years[1], "", "", 2},
    };
    std::string refusal;
    apply(o, {Box::Subject, "Reading"}, refusal);
    EXPECT_EQ(o.query().request.subject, "READING");
    EXPECT_EQ(o.subjectText(), "Reading");
    for (const PointCase &c : cases) {
        SCOPED_TRACE(c.name);
        apply(o, {Box::Start, c.start}, refusal);
        // The end goes in second and overwrites the message from the start pick, which was judged
        // against the previous row's end. An empty end picks index -1 and clears the point, and a
        // lone start is not refused.
        apply(o, {Box::End, c.end}, refusal);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(o.query().request.points.start.label, c.start);
        EXPECT_EQ(o.query().request.points.end.label, c.end);
        EXPECT_EQ(o.yearText(o.startIndex()), c.start);
        EXPECT_EQ(o.yearText(o.endIndex()), c.end);
        EXPECT_EQ(o.firstEndItem(), c.firstEnd);
        // A refused pair still counts as ready: ready() tells that subject and points are chosen,
        // and pointsRefusal() tells whether the points go together. A caller needs both answers.
        EXPECT_EQ(o.ready(), !c.end.empty());
    }
    // The points' years: offsets from the current year and the year tables they are read from.
    apply(o, {Box::Start, years[0]}, refusal);
    apply(o, {Box::End, years[4]}, refusal);
    // 2008 lies three years before 2011, hence -3. The target gets offset 1 although its label
    // also says 2011, which sets it apart from the current result of the same year.
    EXPECT_EQ(o.query().request.points.start.offset, -3);
    EXPECT_EQ(o.query().request.points.start.slot, 3);
    EXPECT_EQ(o.query().request.points.end.offset, 1);
    EXPECT_EQ(o.query().request.points.end.slot, 0);

    // By subject the graph type decides the plot; back by group it is kept for next time.
    apply(o, {Box::BySubject, ""}, refusal);
    // No graph type has been picked so far, so this is the plot that choosing by subject starts
    // with.
    EXPECT_EQ(o.query().request.plot, CohortPlot::Subjects);
    apply(o, {Box::GraphType, "Aspect"}, refusal);
    EXPECT_EQ(o.query().request.plot, CohortPlot::Aspects);
    EXPECT_EQ(o.graphTypeIndex(), 1);
    apply(o, {Box::ByGroup, ""}, refusal);
    EXPECT_EQ(o.query().request.plot, CohortPlot::Groups);
    EXPECT_EQ(o.subjectGraphType(), "Aspect");
    apply(o, {Box::BySubject, ""}, refusal);
    // The type picked before the change to groups applies again without a new pick.
    EXPECT_EQ(o.query().request.plot, CohortPlot::Aspects);
    // Plotted by subject no subject is needed.
    apply(o, {Box::Subject, ""}, refusal);
    EXPECT_EQ(o.query().request.subject, "");
    // The two points chosen earlier still stand. Going back to groups below makes the missing
    // subject count again.
    EXPECT_TRUE(o.ready());
    apply(o, {Box::ByGroup, ""}, refusal);
    EXPECT_FALSE(o.ready());
}

// What the installation and its settings decide: the kinds on offer over many schools, the
// basis need when needs are not used, the caution on the current result, the thresholds.
TEST(ComparisonOptions, InstallationAndSettingsDecide) {
    {
        SCOPED_TRACE("all schools of an authority's installation, with pupil premium types");
        Fixture f;
        f.installation.LaModule = true;
        f.installation.SchoolNumber.clear();
        // Has to be filled before the options are built here, and is what brings in the last
        // filter kind.
        f.lookups.PupilPremiumTypes = {"Deprivation", "Service child"};
        ComparisonOptions o(f.parts());
        Items kinds = core::pupilFilterCaptions("2010", "2011");
        // The later entry goes first. Were the browser entry erased before it, every following
        // entry would move up and index 6 would hit the one after the classes.
        kinds.erase(kinds.begin() + 6);  // no classes
        kinds.erase(kinds.begin() + 1);  // no browser selection
        EXPECT_EQ(o.filterItems(), kinds);
        EXPECT_EQ(o.scopeCaption(), " for all schools");
        EXPECT_EQ(o.query().selection.within, o.scopeCondition());
        // The line above compares two answers of the options with each other, so the text itself
        // is pinned here.
        EXPECT_EQ(o.scopeCondition(), "( QKeyVal(\"SCHOOL_NUM\")=\"\" )");
        EXPECT_EQ(groupCaptions(o)[1], "School");
        // With two kinds left out, a position in the box no longer equals the value of the kind.
        // The options have to translate it, and the last item must still come out as PupilPremium.
        o.chooseFilter(itemOf(o.filterItems(), kinds.back()));
        EXPECT_EQ(o.filterKind(), CohortFilter::PupilPremium);
        EXPECT_EQ(o.condition1Items(), f.lookups.PupilPremiumTypes);
        // The first type is chosen without a pick, and the scope is added after the condition.
        EXPECT_EQ(o.filterCaption(), kinds.back() + " Deprivation for all schools");
    }
    {
        SCOPED_TRACE("basis needs not in use");
        Fixture f;
        f.analysis.BasisNeedSetting = 0;
        ComparisonOptions o(f.parts());
        EXPECT_EQ(o.basisNeedItems(), Items{"Ignore"});
        EXPECT_EQ(o.query().request.basisNeed, "Ignore");
        EXPECT_TRUE(o.basisNeedReadOnly());
        // With needs in use this filter would offer the difficulty itself as basis need. The
        // setting takes precedence, so the list must not grow.
        o.chooseFilter(itemOf(o.filterItems(), "Degree of learning difficulty is"));
        EXPECT_EQ(o.basisNeedItems(), Items{"Ignore"});
    }
    {
        SCOPED_TRACE("the current result in the installed year and in an earlier one");
        Fixture f;
        ComparisonOptions o(f.parts());
        const int current = 3;  // after the three history summers
        // Only the part of the message that names the point is checked, so the rest of the wording
        // can change freely.
        EXPECT_NE(o.currentPointCaution(true, current).find("as the start point"), std::string::npos);
        EXPECT_NE(o.currentPointCaution(false, current).find("as the end point"), std::string::npos);
        EXPECT_EQ(o.currentPointCaution(true, current - 1), "");
        EXPECT_EQ(o.currentPointCaution(false, current + 1), "");
        // Changed after the options were built: the caution must be worked out at each call. The
        // effective year 2011 now lies before the installed year, so its result draws none.
        f.years.SystemYear = 2012;
        EXPECT_EQ(o.currentPointCaution(false, current), "");
    }
    {
        SCOPED_TRACE("the thresholds as they stand, with the percentile view only");
        Fixture f;
        ComparisonOptions o(f.parts());
        EXPECT_EQ(o.lowThresholdText(), "-5");
        EXPECT_EQ(o.highThresholdText(), "7");
        // The text must follow the setting without new options, so it cannot be kept from
        // construction.
        f.settings.LowPercentile = -10;
        EXPECT_EQ(o.lowThresholdText(), "-10");
        // Percentiles are shown from the start, and hiding them disables the controls.
        EXPECT_TRUE(o.thresholdControlsEnabled());
        o.showPercentiles(false);
        EXPECT_FALSE(o.thresholdControlsEnabled());
    }
    {
        SCOPED_TRACE("the browser's pupils, then none");
        Fixture f;
        ComparisonOptions o(f.parts());
        o.chooseFilter(itemOf(o.filterItems(), "Custom filter..."));
        // Returns true because there are pupils to select. The record numbers must arrive in the
        // query unchanged.
        EXPECT_TRUE(o.chooseCustomPupils(dbf::RecordSet({3, 5})));
        EXPECT_EQ(o.filterKind(), CohortFilter::Custom);
        // Fatal on purpose, as the next line dereferences the optional.
        ASSERT_TRUE(o.query().selection.custom.has_value());
        EXPECT_EQ(o.query().selection.custom->recnos(), (std::vector<std::uint32_t>{3, 5}));
        // An empty set counts as no selection: the filter falls back to all pupils and the earlier
        // records 3 and 5 are dropped, so no query can run on a stale set.
        EXPECT_FALSE(o.chooseCustomPupils(dbf::RecordSet()));
        EXPECT_EQ(o.filterKind(), CohortFilter::All);
        EXPECT_FALSE(o.query().selection.custom.has_value());
        // No set at all gets the same answer as an empty one.
        EXPECT_FALSE(o.chooseCustomPupils(std::nullopt));
    }
}

}  // namespace
}  // namespace tarlo::analysis::test::comparison
