// The key stage transition window's choices without the window: a table of choices made in turn,
// each checked against the boxes' items, the chosen places, the messages and the query the run is
// given, worked out here from the year, the transition's year groups and the test's own NC years.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/GuidanceOptions.h"
#include "core/modules/TdmPupilData.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

// The effective year every expected summer is counted from. Results lie back from it, so kE - 4 is
// Summer 2009, and the year-ahead target is kE + 1, Summer 2014.
constexpr int kE = 2013;

// Builds the same wording the period items and point labels use, so expected texts follow kE
// instead of being typed out.
std::string summer(int year) { return "Summer " + std::to_string(year); }

// Y01 .. Y14 are year groups 1 .. 14.
std::string ncOf(int yearGroup) { return std::string(yearGroup < 10 ? "Y0" : "Y") + std::to_string(yearGroup); }

// The starting point of each case: one school, five years of history and both kinds of target
// switched on. A case's setUp changes only what it is about, so a change here moves the
// expectations of many cases at once.
GuidanceSources schoolSources() {
    GuidanceSources s;
    // The filter choices are places in this list, so its order matters: filter(2) is the class
    // filter and filter(3) the learning difficulty. With a scope of many schools the second and
    // third captions are not offered, and the later ones move up.
    s.filterCaptions = {"All pupils", "Custom filter...", "Class equals", "Degree of learning difficulty is",
                        "Other categories of need include", "Eligible for pupil premium"};
    s.learnDifficultyCodes = {"PMLD", "SLD"};
    s.otherNeedCodes = {"ASD", "HI"};
    s.pupilPremiumTypes = {"Pupil premium"};
    // Each subject is a caption and the code the query carries. subject(1) is therefore expected
    // as "READING", and subject(2) is the mathematics the basis split is tested with.
    s.subjects = {{"Language and Literacy", "LL"}, {"Reading", "READING"}, {"Mathematics", "MA"}};
    // All fourteen NC years are known, but only the six in schoolNcYears are the school's own.
    // Transitions offer only those six, which is why the third one is left with Y10 alone.
    for (int y = 1; y <= 14; ++y) s.ncYears.push_back({ncOf(y), y, ""});
    s.schoolNcYears = {ncOf(5), ncOf(6), ncOf(7), ncOf(8), ncOf(9), ncOf(10)};
    s.years.EffectiveYear = kE;
    // Five years reach back to Summer 2008, matching lowHistoryYear. That is just enough for Y07
    // in the first transition, whose start result is five summers old; Y08 would need Summer 2007
    // and is not offered there.
    s.years.HistoryYearCount = 5;
    s.years.AcademicYearList = {"2012/2013"};
    // The two target switches decide which periods exist. Year-ahead targets give Y05 its end
    // point in Summer 2014; current-year targets give Y06 its second period, ending in Summer
    // 2013.
    s.yearAheadTargetsOn = true;
    s.currentTargetsOn = true;
    s.lowHistoryYear = "2008";
    // With 1 the basis needs offer "Default" and "Ignore", and a need filter can change that list.
    // With 0 only "Ignore" is left, whatever the filter.
    s.basisNeedSetting = 1;
    s.installation.SchoolNumber = "9991234";
    s.pupilPremiumField = "PUPPREM1";
    // One list per start key stage, in order: the first serves Key Stage 1, the second Key Stage 2
    // and the third Key Stage 3. A transition starting at Key Stage 2 must hand on "P5=2".
    s.quartileStarts = {{{"P4=1"}, {"P5=2"}, {"P6=3"}}};
    s.subjectNames = {"LL", "MA"};
    s.aspectFields = {"READING", "NUMBER"};
    return s;
}

// Who is in each NC year of the test's school: its records, the classes and whether anyone is
// selected. Nobody in Y08 is selected; Y09 has no record in the scope.
std::map<std::string, GuidanceYearPupils> schoolYears() {
    // Each entry holds the record count, the classes and whether anyone is selected. Y06 has a
    // blank class and one with a quote in it, so that the class filter is tried with both as
    // conditions.
    return {{ncOf(5), {3, {"5A", "5B"}, true}}, {ncOf(6), {6, {"", "6\"B", "6A"}, true}},
            {ncOf(7), {2, {"7A"}, true}},       {ncOf(8), {3, {"8A"}, false}},
            {ncOf(9), {0, {}, false}},          {ncOf(10), {4, {"10A"}, true}}};
}

// The NC year's test as the current-year table is given it.
std::string yearTest(int yearGroup) {
    // The year group is padded to two characters, so 6 is tested as " 6" and 10 as "10". The
    // quotes around it also keep one year's test from being found inside another's.
    return "(QKeyVal(\"YEAR_GRP\")=\"" + std::string(yearGroup < 10 ? " " : "") + std::to_string(yearGroup) + "\")";
}

using Choice = std::function<GuidanceStep(GuidanceOptions &, const YearPupils &)>;
// Transitions and NC years are the choices that may need to know who is in a year, so these two
// pass the pupil lookup on; the other choices ignore it. An index of -1 stands for no transition.
Choice transition(int i) { return [i](GuidanceOptions &o, const YearPupils &p) { return o.chooseTransition(i, p); }; }
Choice ncYear(int i) { return [i](GuidanceOptions &o, const YearPupils &p) { return o.chooseNcYear(i, p); }; }
Choice period(int i) { return [i](GuidanceOptions &o, const YearPupils &) { return o.choosePeriod(i); }; }
Choice filter(int i) { return [i](GuidanceOptions &o, const YearPupils &) { return o.chooseFilter(i); }; }
Choice condition(int i) { return [i](GuidanceOptions &o, const YearPupils &) { return o.chooseCondition(i); }; }
Choice group(int i) { return [i](GuidanceOptions &o, const YearPupils &) { return o.chooseGroup(i); }; }
Choice subject(int i) { return [i](GuidanceOptions &o, const YearPupils &) { return o.chooseSubject(i); }; }
Choice basisNeed(int i) { return [i](GuidanceOptions &o, const YearPupils &) { return o.chooseBasisNeed(i); }; }
Choice graphType(int i) { return [i](GuidanceOptions &o, const YearPupils &) { return o.chooseGraphType(i); }; }
Choice plotBy(bool groups) { return [groups](GuidanceOptions &o, const YearPupils &) { return o.plotBy(groups); }; }
// The records are captured by value and the set is built when the choice is made, so the table of
// cases can hold the choice after the caller's list is gone. An empty list sends the filter back
// to all pupils.
Choice custom(std::vector<std::uint32_t> records) {
    return [records](GuidanceOptions &o, const YearPupils &) { return o.chooseCustom(dbf::RecordSet(records)); };
}

// What a case expects once all its choices are made. An empty optional is not checked, so a case
// names only what it is about. The cases set these members by name, and such initialisers must
// follow the order of declaration, so a new member has to fit that order.
struct Expect {
    std::optional<std::vector<std::string>> ncYears, periods, conditions, basisNeeds;
    std::optional<int> ncYearIndex, periodIndex, filterIndex, conditionIndex, groupIndex;
    std::optional<bool> ncYearEnabled, selectionEnabled, allChosen, groupingEnabled;
    // The start and end offsets of the comparison points.
    std::optional<std::pair<int, int>> points;
    std::optional<std::string> within, from, groupField, subjectCode, basisNeed, pointLabels;
    std::optional<CohortFilter> kind;
    std::optional<CohortPlot> plot;
    // Groupings that must not be offered.
    std::vector<std::string> groupsAbsent;
    // The start of each message told, in order, and its kind.
    std::vector<std::pair<ui::MessageKind, std::string>> notices;
    // Compared with the last step alone, whereas the notices are gathered from every step.
    std::optional<bool> selectionChanged;
};

// Compares only where the case gave an expectation. The failure is not fatal, so one wrong value
// does not hide the others, and the name tells which one it was.
template <class T, class U>
void expectIf(const std::optional<T> &expected, const U &actual, const char *what) {
    if (expected) {
        EXPECT_EQ(actual, *expected) << what;
    }
}

struct Case {
    const char *name;
    // Null where the case takes the school as it stands; otherwise it changes the case's own
    // sources before the options are built from them.
    std::function<void(GuidanceSources &)> setUp;
    std::vector<Choice> choices;
    Expect expect;
};

TEST(GuidanceOptions, EachChoiceAndWhatFollowsFromIt) {
    using K = ui::MessageKind;
    using Names = std::vector<std::string>;
    // Key Stage 1 (year group 2) to Key Stage 2 (year group 6): a pupil now in year group 6 had
    // its start result span = 4 summers ago.
    const Names y6Periods = {summer(kE - 4) + " (Result) to current result for 2012/2013",
                             summer(kE - 4) + " (Result) to " + summer(kE) + " (Target)"};
    // The three NC years show the three kinds of period: Y05 reaches the end year group next
    // summer, Y06 is in it now, and Y07 is past it, so both its points are results.
    const Names ks12Years = {ncOf(5), ncOf(6), ncOf(7)};
    // The choices of a case run in order on one set of options, so later ones show what an earlier
    // one leaves behind. For example, transition(0), ncYear(1), transition(1) drops Y06 because it
    // is not offered there, yet going back to transition(0) chooses it again, though not its
    // period.
    const Case cases[] = {
        {"a new window: nothing chosen, need ignored", nullptr, {},
         {.ncYears = Names{}, .basisNeeds = Names{"Default", "Ignore"}, .filterIndex = -1, .ncYearEnabled = false,
          .allChosen = false, .basisNeed = "Ignore"}},
        {"a transition of several NC years chooses none", nullptr, {transition(0)},
         {.ncYears = ks12Years, .periods = Names{}, .ncYearIndex = -1, .ncYearEnabled = true, .allChosen = false}},
        {"an NC year in the end year group: two periods, the charts wait", nullptr, {transition(0), ncYear(1)},
         {.periods = y6Periods, .ncYearIndex = 1, .periodIndex = -1, .filterIndex = 0, .selectionEnabled = true,
          .allChosen = false, .within = yearTest(6), .kind = CohortFilter::All, .selectionChanged = true}},
        {"the period's points and a subject: everything chosen", nullptr,
         {transition(0), ncYear(1), period(1), subject(1)},
         {.periodIndex = 1, .allChosen = true, .points = std::pair{-4, 1}, .subjectCode = "READING",
          .pointLabels = summer(kE - 4) + " to " + summer(kE)}},
        {"the current result period", nullptr, {transition(0), ncYear(1), period(0)},
         {.points = std::pair{-4, 0}, .pointLabels = summer(kE - 4) + " to current result for 2012/2013"}},
        {"without current-year targets the end year group has one period, taken at once",
         [](GuidanceSources &s) { s.currentTargetsOn = false; }, {transition(0), ncYear(1)},
         {.periods = Names{y6Periods[0]}, .periodIndex = 0, .points = std::pair{-4, 0}}},
        {"a year group reaching the end next summer has one period, taken at once", nullptr,
         {transition(0), ncYear(0)},
         {.periods = Names{summer(kE - 3) + " (Result) to " + summer(kE + 1) + " (Target)"}, .periodIndex = 0,
          .points = std::pair{-3, 2}, .within = yearTest(5)}},
        {"a year group past the end: one period of results", nullptr, {transition(0), ncYear(2)},
         {.periods = Names{summer(kE - 5) + " (Result) to " + summer(kE - 1) + " (Result)"}, .periodIndex = 0,
          .points = std::pair{-5, -1}}},
        {"a period that no longer exists after another NC year: that year's own", nullptr,
         {transition(0), ncYear(1), period(1), ncYear(0)},
         {.periodIndex = 0, .points = std::pair{-3, 2}}},
        {"another transition forgets the period; an NC year it does not offer is not chosen", nullptr,
         {transition(0), ncYear(1), period(1), subject(0), transition(1)},
         {.ncYears = Names{ncOf(8), ncOf(9), ncOf(10)}, .periods = Names{}, .ncYearIndex = -1, .periodIndex = -1,
          .allChosen = false, .within = ""}},
        {"the transition again takes the NC year chosen before", nullptr,
         {transition(0), ncYear(1), period(1), transition(1), transition(0)},
         {.periods = y6Periods, .ncYearIndex = 1, .periodIndex = -1, .within = yearTest(6)}},
        {"no transition", nullptr, {transition(0), ncYear(1), transition(-1)},
         {.ncYears = Names{}, .ncYearEnabled = false, .allChosen = false}},
        {"a transition of one NC year takes it and its one period", nullptr, {subject(2), transition(2)},
         {.ncYears = Names{ncOf(10)}, .periods = Names{summer(kE - 1) + " (Result) to " + summer(kE + 1) + " (Target)"},
          .ncYearIndex = 0, .periodIndex = 0, .allChosen = true, .points = std::pair{-1, 2}, .within = yearTest(10)}},
        {"a key stage with no NC year of the school's", [](GuidanceSources &s) { s.schoolNcYears = {ncOf(5)}; },
         {transition(1)},
         {.ncYears = Names{}, .ncYearEnabled = false,
          .notices = {{K::Warning, "No pupils for whom progress from Key Stage 2 to Key Stage 3 can be displayed"}}}},
        {"too little history for the transition",
         [](GuidanceSources &s) {
             // Four years of history rule out a pupil in year group 11, whose Key Stage 2 result
             // is five summers old.
             s.years.HistoryYearCount = 4;
             // Y10 has its start result within the four years, but its end point is a target for
             // Summer 2014. Without year-ahead targets it has no end either, so nobody is left and
             // the message gives both reasons.
             s.yearAheadTargetsOn = false;
         },
         {transition(3)},
         {.ncYears = Names{}, .ncYearEnabled = false,
          .notices = {{K::Error, "Insufficient data years visible in TARLO to display progress for Key Stage 2 to "
                                 "Key Stage 4\r\rYour TARLO system is currently configured to show historic data "
                                 "from Summer 2008 onwards only, and the display of targets for Summer 2014 is "
                                 "currently disabled"}}}},
        {"an NC year nobody is selected in", nullptr, {transition(1), ncYear(0)},
         {.periods = Names{}, .selectionEnabled = false, .allChosen = false,
          .notices = {{K::Warning, "There are no pupils currently in NC year Y08 who are selected for Tarlo assessment"}},
          .selectionChanged = false}},
        {"an NC year without a record in the scope", nullptr, {transition(1), ncYear(1)},
         {.periods = Names{}, .selectionEnabled = false,
          .notices = {{K::Error, "No records found for selected current NC year group"}}, .selectionChanged = false}},
        {"a class: the NC year's classes, the first chosen, no grouping by class", nullptr,
         {transition(0), ncYear(1), filter(2)},
         {.conditions = Names{"", "6\"B", "6A"}, .filterIndex = 2, .conditionIndex = 0, .from = "",
          .kind = CohortFilter::Class, .groupsAbsent = {"Class"}, .selectionChanged = true}},
        {"a class chosen", nullptr, {transition(0), ncYear(1), filter(2), condition(2)},
         {.conditionIndex = 2, .from = "6A", .selectionChanged = true}},
        {"the same NC year again: its classes afresh, the first chosen", nullptr,
         {transition(0), ncYear(1), filter(2), condition(2), ncYear(1)},
         {.conditions = Names{"", "6\"B", "6A"}, .filterIndex = 2, .conditionIndex = 0, .from = ""}},
        {"a class of another NC year: back to all pupils", nullptr,
         {transition(0), ncYear(1), filter(2), condition(2), ncYear(0)},
         {.filterIndex = 0, .conditionIndex = -1, .from = "", .kind = CohortFilter::All}},
        {"a learning difficulty: its codes, the basis need follows it", nullptr,
         {transition(0), ncYear(1), basisNeed(0), filter(3), condition(1)},
         {.conditions = Names{"PMLD", "SLD"}, .basisNeeds = Names{"SLD", "Ignore"}, .conditionIndex = 1,
          .from = "SLD", .basisNeed = "SLD", .kind = CohortFilter::LearnDifficulty,
          .groupsAbsent = {"Degree of learning difficulty"}}},
        {"a chosen Default survives another filter while offered", nullptr,
         {transition(0), ncYear(1), basisNeed(0), filter(4), filter(0)},
         {.basisNeeds = Names{"Default", "Ignore"}, .basisNeed = "Default"}},
        {"an other need adds its code to the basis needs", nullptr, {transition(0), ncYear(1), filter(4)},
         {.basisNeeds = Names{"Default", "ASD", "Ignore"}, .from = "ASD", .kind = CohortFilter::OtherNeed}},
        {"basis needs not used: Ignore alone", [](GuidanceSources &s) { s.basisNeedSetting = 0; },
         {transition(0), ncYear(1), filter(3)},
         {.basisNeeds = Names{"Ignore"}, .basisNeed = "Ignore"}},
        {"a grouping", nullptr, {transition(0), ncYear(1), group(1)}, {.groupIndex = 1, .groupingEnabled = true}},
        {"a custom selection is one group", nullptr, {transition(0), ncYear(1), group(1), filter(1), group(1)},
         {.groupIndex = 0, .groupingEnabled = false, .groupField = "", .kind = CohortFilter::Custom}},
        {"an empty custom selection goes back to all pupils", nullptr, {transition(0), ncYear(1), filter(1), custom({})},
         {.filterIndex = 0, .kind = CohortFilter::All, .selectionChanged = true}},
        {"plotted by aspect", nullptr, {transition(0), ncYear(1), period(1), graphType(1), plotBy(false)},
         {.allChosen = true, .plot = CohortPlot::Aspects}},
        {"plotted by subject, then by group again", nullptr,
         {transition(0), ncYear(1), period(1), plotBy(false), plotBy(true)},
         {.allChosen = false, .plot = CohortPlot::Groups}},
        {"a scope of many schools has neither classes nor a browser",
         [](GuidanceSources &s) {
             // Without the custom and class filters the second item is the learning difficulty, so
             // filter(1), a custom selection for one school, is expected to give that kind here.
             s.scope.manySchools = true;
             // The scope's condition must come first and be joined to the NC year's test with
             // ".and.", both in the query and in every condition the pupils are looked up with.
             s.scope.condition = "(SCHOOL_NUM=\"\")";
         },
         {transition(0), ncYear(1), filter(1)},
         {.filterIndex = 1, .within = "(SCHOOL_NUM=\"\").and." + yearTest(6), .kind = CohortFilter::LearnDifficulty}},
    };
    // Each case gets its own sources, options and lookup, so that nothing chosen in one can reach
    // the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GuidanceSources sources = schoolSources();
        if (c.setUp) c.setUp(sources);
        const std::map<std::string, GuidanceYearPupils> years = schoolYears();
        std::vector<std::string> asked;
        // Stands in for the year table. It notes each condition asked for, then looks for an NC
        // year's test anywhere within it, since a scope condition may come before. A condition
        // that names none of the school's years gives no records.
        const YearPupils yearPupils = [&](const std::string &condition) {
            asked.push_back(condition);
            for (const auto &[nc, pupils] : years)
                if (condition.find(yearTest(std::stoi(nc.substr(1)))) != std::string::npos) return pupils;
            return GuidanceYearPupils{};
        };
        GuidanceOptions o(sources);
        // Stays as built by default when a case makes no choices, as the new window does.
        GuidanceStep last;
        std::vector<OptionNotice> told;
        for (const Choice &choice : c.choices) {
            last = choice(o, yearPupils);
            told.insert(told.end(), last.notices.begin(), last.notices.end());
        }
        const Expect &e = c.expect;
        // Taken once, after the last choice, so the query and the boxes are compared in the same
        // state.
        const CohortQuery q = o.query();
        expectIf(e.ncYears, o.ncYearItems(), "ncYears");
        expectIf(e.periods, o.periodItems(), "periods");
        expectIf(e.conditions, o.conditionItems(), "conditions");
        expectIf(e.basisNeeds, o.basisNeedItems(), "basisNeeds");
        expectIf(e.ncYearIndex, o.ncYearIndex(), "ncYearIndex");
        expectIf(e.periodIndex, o.periodIndex(), "periodIndex");
        expectIf(e.filterIndex, o.filterIndex(), "filterIndex");
        expectIf(e.conditionIndex, o.conditionIndex(), "conditionIndex");
        expectIf(e.groupIndex, o.groupIndex(), "groupIndex");
        expectIf(e.ncYearEnabled, o.ncYearEnabled(), "ncYearEnabled");
        expectIf(e.selectionEnabled, o.selectionEnabled(), "selectionEnabled");
        expectIf(e.allChosen, o.allChosen(), "allChosen");
        expectIf(e.groupingEnabled, o.groupingEnabled(), "groupingEnabled");
        // Offset 0 is the current result and -n the result n summers back. Targets start at 1 for
        // the current summer, so Summer 2014 is 2. Y05 therefore runs from -3 to 2, although its
        // labels are four summers apart.
        if (e.points.has_value()) {
            EXPECT_EQ(q.request.points.start.offset, e.points->first);
            EXPECT_EQ(q.request.points.end.offset, e.points->second);
            // A result's slot is how many years back it is; a target has none.
            EXPECT_EQ(q.request.points.start.slot, -e.points->first);
            // Y07's end at -1 is a result in slot 1. Ends at 0, 1 or 2 all give slot 0, because
            // the maximum keeps a target from giving a negative slot.
            EXPECT_EQ(q.request.points.end.slot, std::max(0, -e.points->second));
            EXPECT_EQ(q.request.points.start.keyStage, o.startKeyStage());
            EXPECT_EQ(q.request.points.end.keyStage, o.endKeyStage());
        }
        expectIf(e.pointLabels, q.request.points.start.label + " to " + q.request.points.end.label, "pointLabels");
        expectIf(e.within, q.selection.within, "within");
        expectIf(e.from, q.selection.from, "from");
        expectIf(e.groupField, q.request.groupField, "groupField");
        expectIf(e.subjectCode, q.request.subject, "subjectCode");
        expectIf(e.basisNeed, q.request.basisNeed, "basisNeed");
        expectIf(e.kind, q.selection.filter, "kind");
        expectIf(e.plot, q.request.plot, "plot");
        for (const std::string &absent : e.groupsAbsent) {
            const std::vector<std::string> groups = o.groupItems();
            EXPECT_EQ(std::find(groups.begin(), groups.end(), absent), groups.end()) << absent;
        }
        // Fatal, because the loop below uses one index for both lists. It also means that a case
        // naming no notices expects none, unlike the optional members, and that a mismatch ends
        // the whole test and not just this case.
        ASSERT_EQ(told.size(), e.notices.size());
        for (std::size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].kind, e.notices[i].first);
            // Only the start is compared, so a case may leave out the end of a long message. A
            // message shorter than expected still fails.
            EXPECT_EQ(told[i].text.substr(0, e.notices[i].second.size()), e.notices[i].second);
        }
        expectIf(e.selectionChanged, last.selectionChanged, "selectionChanged");
        // The NC year's pupils were read within the scope, and only for an NC year chosen.
        for (const std::string &condition : asked)
            EXPECT_EQ(condition.rfind(sources.scope.condition, 0), 0u) << condition;
        // A box's chosen place is always one of its items (or none).
        EXPECT_LT(o.ncYearIndex(), static_cast<int>(o.ncYearItems().size()));
        // The sizes are cast to int because an index may be -1; compared as unsigned it would
        // become a huge number and fail.
        EXPECT_LT(o.periodIndex(), static_cast<int>(o.periods().size()));
        EXPECT_LT(o.conditionIndex(), static_cast<int>(o.conditionItems().size()));
        EXPECT_LT(o.basisNeedIndex(), static_cast<int>(o.basisNeedItems().size()));
        // The basis need is the one box that is never without a choice, since "Ignore" is offered
        // in every state.
        EXPECT_GE(o.basisNeedIndex(), 0);
    }
}

// What the run is given beyond the choices: the quartiles checked for the transition's start, the
// bars' subjects and the Key Stage 4 basis split of English and mathematics.
TEST(GuidanceOptions, TheQueryCarriesWhatFollowsFromTheChoices) {
    // Hides the outer Case within this test. The start index and ncStarts depend on the start key
    // stage alone: both transitions from Key Stage 2 expect "P5=2" and 5, though they end
    // differently.
    struct Case {
        const char *name;
        int transition;
        int subject;  // -1: plotted by subject
        bool aspects;
        std::string startKs;
        std::vector<std::string> startIndex;
        int ncStarts;
        // True only when the transition ends at Key Stage 4 and mathematics is plotted, either as
        // the chosen subject or among the bars. Reading to Key Stage 4 stays false.
        bool split;
    } cases[] = {
        {"KS1 to KS2, reading", 0, 1, false, "KS1", {"P4=1"}, 6, false},
        {"KS2 to KS3", 1, 0, false, "KS2", {"P5=2"}, 5, false},
        {"KS3 to KS4, mathematics", 2, 2, false, "KS3", {"P6=3"}, 8, true},
        {"KS3 to KS4, reading", 2, 1, false, "KS3", {"P6=3"}, 8, false},
        {"KS2 to KS4 by aspect", 3, -1, true, "KS2", {"P5=2"}, 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GuidanceSources sources = schoolSources();
        // Ten years keep the long Key Stage 2 to Key Stage 4 transition from being refused for
        // want of history, as it is with four years in the test above.
        sources.years.HistoryYearCount = 10;
        GuidanceOptions o(sources);
        // Every NC year is given one selected pupil, whatever the condition, so no lookup can get
        // in the way. No NC year is chosen here, as the quartiles must follow from the transition
        // even when several years are offered.
        o.chooseTransition(c.transition, [](const std::string &) { return GuidanceYearPupils{1, {"A"}, true}; });
        if (c.subject >= 0) {
            o.chooseSubject(c.subject);
        } else {
            // The graph type tells aspects from subjects, and plotBy(false) then turns from groups
            // to those bars. No subject is chosen on this path.
            o.chooseGraphType(c.aspects ? 1 : 0);
            o.plotBy(false);
        }
        const CohortQuery q = o.query();
        // Fatal, since the lines below read through the optional.
        ASSERT_TRUE(q.request.quartiles.has_value());
        EXPECT_EQ(q.request.quartiles->startKs, c.startKs);
        EXPECT_EQ(q.request.quartiles->endKs, guidanceTransitions()[static_cast<std::size_t>(c.transition)].endKeyStage);
        EXPECT_EQ(q.request.quartiles->startIndex, c.startIndex);
        EXPECT_EQ(q.request.quartiles->ncStarts, c.ncStarts);
        EXPECT_EQ(q.request.splitKs4Basis, c.split);
        // Plotting by group also expects the subject names here; only plotting by aspect changes
        // the list to the aspect fields.
        EXPECT_EQ(q.request.barSubjects, c.aspects ? sources.aspectFields : sources.subjectNames);
        EXPECT_EQ(q.request.ks2ToKs4, c.transition == kKs2ToKs4);
        EXPECT_TRUE(q.request.useGcse);
    }
}

// Who is in an NC year, read from a year table: the classes in order without repeats (a blank
// class and one with a quote among them), whether anyone is selected, nothing for an NC year
// without a record; each against what the test works out from its own pupils.
TEST(GuidanceOptions, AnNcYearsPupilsReadFromTheYearTable) {
    // Six class names are laid over these pupils by index, so there must be no more than six of
    // them. The names repeat and come out of order, which gives the reading something to sort and
    // reduce.
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"6B", "6\"A", "", "6B", "6\"A", "6B"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    // Two pupils share year group 5 and its class, so two records must give one class. None of the
    // three added is selected, and none is put in year group 8.
    for (int yg : {5, 5, 7}) {
        SynPupil p;
        p.surname = "Year" + std::to_string(yg);
        p.yearGroup = yg;
        p.cls = yg == 5 ? "5Z" : "7A";
        p.selected = false;
        pupils.push_back(p);
    }
    SynTree t(pupils);
    core::TableComponent &year = t.ctx.dmPupilData.taMinus0;
    // Opened only if the tree has not already done so.
    if (!year.isOpen()) year.open();
    // The same table is read four times running, so each reading must replace the condition left
    // by the one before.
    for (int yg : {5, 6, 7, 8}) {
        SCOPED_TRACE(yg);
        // A set gives the expected order and drops repeats by itself: the blank class sorts first,
        // then 6"A before 6B, as a quote comes before a letter.
        std::set<std::string> expectClasses;
        int records = 0;
        bool anySelected = false;
        for (const SynPupil &p : pupils)
            if (p.yearGroup == yg) {
                ++records;
                expectClasses.insert(p.cls);
                anySelected = anySelected || p.selected;
            }
        const GuidanceYearPupils read = readGuidanceYearPupils(year, yearTest(yg));
        EXPECT_EQ(read.records, records);
        EXPECT_EQ(read.classes, std::vector<std::string>(expectClasses.begin(), expectClasses.end()));
        EXPECT_EQ(read.anySelected, anySelected);
        // The count shows that the year's condition is still on the table after the reading, which
        // a caller using the table next has to allow for.
        EXPECT_EQ(year.count(), records) << "the table is left on the NC year's records";
    }
}

// Held by value: a copy goes on by itself.
TEST(GuidanceOptions, ACopyIsItsOwn) {
    // The sources are a temporary that is gone after this line, so the later choices work only if
    // the options hold their own copy.
    GuidanceOptions o(schoolSources());
    const YearPupils pupils = [](const std::string &) { return GuidanceYearPupils{2, {"6A", "6B"}, true}; };
    o.chooseTransition(0, pupils);
    o.chooseNcYear(1, pupils);
    // Copied after the NC year and before the filter, so the two share Y06 and differ only in what
    // follows.
    GuidanceOptions kept = o;
    o.chooseFilter(2);
    o.chooseCondition(1);
    // The class filter offers 6A and 6B, and the second was chosen; the copy below must still be
    // on all pupils.
    EXPECT_EQ(o.selection().from, "6B");
    EXPECT_EQ(kept.selection().filter, CohortFilter::All);
    EXPECT_EQ(kept.filterIndex(), 0);
    // The base for a custom selection is the NC year's test and the selected mark. No scope
    // condition comes before it, as this school's sources set none.
    EXPECT_EQ(kept.customBaseCondition(), yearTest(6) + ".and.(QKeyVal(\"SELECTED\")=\"A\")");
}

}  // namespace
}  // namespace tarlo::analysis::test
