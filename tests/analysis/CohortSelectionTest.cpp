// The pupils an analysis window's selection holds: each kind of selection put on the current-year
// table of a small tree, the count checked against the count worked out from the tree's pupils.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/CohortSelection.h"
#include "core/LookupLists.h"
#include "core/modules/TdmPupilData.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

// One row gives both the record written to the tree and the facts the expected counts are worked
// out from, so a change to a row moves both sides of the comparison together. The fixed numbers 3
// and 11 and the record numbers 2, 5 and 9 in the first test do not follow such a change.
struct Pupil {
    int yearGroup;
    // An empty text stands for no value. These must not be null, as the predicates build a
    // std::string from them.
    const char *school, *cls, *learnDiff, *otherNeed1, *otherNeed2;
    // The flags stand in the order of kPremiumTypes, so the index given to `premium` picks the
    // same type in both.
    std::array<bool, 4> premium;
    bool selected;
};

// Two schools; pupil 5 is not selected for assessment, pupil 7's SLD is an other need, not a
// learning difficulty, and a class name holds a quote.
const Pupil kPupils[] = {
    {2, "9991234", "1A", "SLD", "", "", {true, false, false, false}, true},
    {3, "9991234", "3B", "MLD", "ASD", "", {false, true, false, false}, true},
    {4, "9991234", "4B", "SLD", "", "ASD", {false, false, false, false}, true},
    {5, "9991234", "5C", "PMLD", "VI", "", {true, false, false, true}, true},
    {5, "9991234", "5C", "SLD", "", "", {true, false, false, false}, false},
    {6, "9991234", "6A", "MLD", "", "", {false, false, true, false}, true},
    {6, "9991234", "6A", "ASD", "SLD", "", {true, false, false, false}, true},
    {6, "9991234", "6'Q", "MLD", "", "", {false, true, false, false}, true},
    {7, "9995678", "7A", "SLD", "", "", {false, false, false, false}, true},
    {9, "9995678", "9A", "MLD", "", "ASD", {false, true, false, false}, true},
    {10, "9995678", "10A", "SLD", "", "", {true, false, false, false}, true},
    {11, "9995678", "11A", "", "", "", {false, false, false, false}, true},
};

// The cases look types up by name while their predicates use the position, so reordering this list
// means reordering the flags in kPupils. "Adopted" is at position 3, hence premium(3).
const std::vector<std::string> kPremiumTypes = {"Free school meals", "Service child", "Looked after", "Adopted"};

// Keeps the order of kPupils, which the record numbers in the ticked selection rely on.
std::vector<SynPupil> treePupils() {
    std::vector<SynPupil> out;
    for (const Pupil &p : kPupils) {
        SynPupil s;
        s.surname = "Pupil";
        // The size is read before the row is added, so the forenames run from "1" to "12" and
        // match the pupil numbers used in the comments.
        s.forename = std::to_string(out.size() + 1);
        s.yearGroup = p.yearGroup;
        s.school = p.school;
        s.cls = p.cls;
        s.learnDiff = p.learnDiff;
        s.otherNeed1 = p.otherNeed1;
        s.otherNeed2 = p.otherNeed2;
        s.premium = p.premium;
        s.selected = p.selected;
        out.push_back(s);
    }
    return out;
}

TEST(CohortSelection, EachKindHoldsItsPupils) {
    SynTree t(treePupils());
    core::TableComponent &year = t.ctx.dmPupilData.taMinus0;
    if (!year.isOpen()) year.open();
    // A copy, so the premium types set for this test do not change the context's own lists.
    core::LookupLists lookups = t.ctx.lookups;
    lookups.PupilPremiumTypes = kPremiumTypes;

    using F = CohortFilter;
    using Want = std::function<bool(const Pupil &)>;
    // Both ends count. The bounds are captured by value because the returned predicate outlives
    // this call. years(4, 9) accepts the selected pupils 3, 4, 6, 7, 8, 9 and 10, so seven.
    auto years = [](int low, int high) { return Want([=](const Pupil &p) { return p.yearGroup >= low && p.yearGroup <= high; }); };
    // For type 0 the flag is set on pupils 1, 4, 5, 7 and 11. Pupil 11 is at the other school and
    // pupil 5 is not selected, which leaves three.
    auto premium = [](int type) {
        // The premium test names the installation's school: another school's pupils never pass.
        return Want([=](const Pupil &p) { return p.premium[static_cast<std::size_t>(type)] && std::string(p.school) == "9991234"; });
    };
    // `wanted` judges a pupil by the chosen kind alone; the loop adds the selected-for-assessment
    // test. For "SLD" it accepts pupils 1, 3, 5, 9 and 11, and the loop then drops 5 and expects
    // four.
    struct Case {
        const char *name;
        F filter;
        std::string from, to, within;
        Want wanted;
    } cases[] = {
        {"all pupils", F::All, "", "", "", [](const Pupil &) { return true; }},
        {"a key stage", F::KeyStage, "KS2", "", "", years(3, 6)},
        {"a range of key stages", F::KeyStageRange, "KS1", "KS2", "", years(1, 6)},
        {"an NC year", F::NcYear, "Y06", "", "", years(6, 6)},
        {"a range of NC years", F::NcYearRange, "Y04", "Y09", "", years(4, 9)},
        {"an NC year the NC year table does not know", F::NcYear, "Y99", "", "", [](const Pupil &) { return false; }},
        {"a range to a key stage the table does not know", F::KeyStageRange, "KS1", "KS9", "",
         [](const Pupil &) { return false; }},
        {"a class", F::Class, "6A", "", "", [](const Pupil &p) { return std::string(p.cls) == "6A"; }},
        {"a class with a quote", F::Class, "6'Q", "", "", [](const Pupil &p) { return std::string(p.cls) == "6'Q"; }},
        {"a learning difficulty", F::LearnDifficulty, "SLD", "", "",
         [](const Pupil &p) { return std::string(p.learnDiff) == "SLD"; }},
        {"an other need, first or second", F::OtherNeed, "ASD", "", "",
         [](const Pupil &p) { return std::string(p.otherNeed1) == "ASD" || std::string(p.otherNeed2) == "ASD"; }},
        {"the first pupil premium type", F::PupilPremium, "Free school meals", "", "", premium(0)},
        {"the second pupil premium type", F::PupilPremium, "Service child", "", "", premium(1)},
        {"the last pupil premium type", F::PupilPremium, "Adopted", "", "", premium(3)},
        {"a pupil premium type not among the types", F::PupilPremium, "Other", "", "",
         [](const Pupil &) { return false; }},
        {"a learning difficulty within one school", F::LearnDifficulty, "SLD", "", "(SCHOOL_NUM=\"9995678\")",
         [](const Pupil &p) { return std::string(p.learnDiff) == "SLD" && std::string(p.school) == "9995678"; }},
        {"the browser's selection, none ticked", F::Custom, "", "", "", [](const Pupil &) { return true; }},
    };
    // The filter is not cleared between cases, so each one also shows that the new selection
    // replaces the one before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CohortSelection s;
        s.filter = c.filter;
        s.from = c.from;
        s.to = c.to;
        s.within = c.within;
        // Only the pupils selected for assessment are ever counted.
        const auto wanted = std::count_if(std::begin(kPupils), std::end(kPupils),
                                          [&](const Pupil &p) { return p.selected && c.wanted(p); });
        // The returned number and the table's own count are checked separately, so a right number
        // with a wrong filter left on the table still fails.
        const int held = applyCohortSelection(year, s, lookups, "9991234");
        EXPECT_EQ(held, static_cast<int>(wanted)) << cohortSelectionCondition(s, lookups, "9991234");
        EXPECT_EQ(static_cast<long>(year.count()), static_cast<long>(wanted));
    }

    // The browser's ticked records are held as they are, a pupil not selected for assessment too,
    // and whatever condition the previous selection left goes.
    CohortSelection custom;
    custom.filter = F::Custom;
    // Record 5 is the pupil not selected for assessment. Were the usual condition still applied,
    // two records would be held instead of three.
    custom.custom = dbf::RecordSet({2, 5, 9});
    EXPECT_EQ(applyCohortSelection(year, custom, lookups, "9991234"), 3);
    std::vector<int> held;
    // Walks the table itself, since a count of three would not show which records are held.
    for (bool on = year.first(); on && !year.eof(); on = year.next()) held.push_back(static_cast<int>(year.recno()));
    EXPECT_EQ(held, (std::vector<int>{2, 5, 9}));
    // Another kind of selection drops the ticked records.
    custom.filter = F::All;
    // The record set is still filled in here, so it is the kind that decides whether it is used.
    // Twelve pupils less pupil 5 make 11.
    EXPECT_EQ(applyCohortSelection(year, custom, lookups, "9991234"), 11);
}

// Needs no table, as the caption comes from the selection and the two texts passed in. The order
// is kind, value or range, then scope, and the scope brings its own leading space.
TEST(CohortSelection, CaptionNamesTheChoice) {
    using F = CohortFilter;
    // The class case leaves `from` empty to pin the word "Null" that takes the place of a missing
    // value; the all-pupils and custom cases are also empty but show the kind alone.
    struct Case {
        F filter;
        std::string from, to, kind, scope, caption;
    } cases[] = {
        {F::All, "", "", "All pupils", "", "All pupils"},
        {F::Custom, "", "", "Custom selection", " for all schools", "Custom selection for all schools"},
        {F::KeyStageRange, "KS1", "KS2", "Key stages", "", "Key stages KS1 to KS2"},
        {F::NcYear, "Y06", "", "NC year", " for DfE 9991234, Named", "NC year Y06 for DfE 9991234, Named"},
        {F::Class, "", "", "Class", "", "Class Null"},
        {F::PupilPremium, "Adopted", "", "Pupil premium", "", "Pupil premium Adopted"},
    };
    for (const Case &c : cases) {
        CohortSelection s;
        s.filter = c.filter;
        s.from = c.from;
        s.to = c.to;
        EXPECT_EQ(cohortSelectionCaption(s, c.kind, c.scope), c.caption);
    }
}

}  // namespace
}  // namespace tarlo::analysis::test
