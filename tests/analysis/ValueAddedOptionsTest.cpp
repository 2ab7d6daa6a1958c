// The value added window's choices without its boxes, on sources made here: the start and end
// points an NC year offers (texts, years and the engine's offsets, with and without targets), the
// years chosen found again in another NC year, the checks of two points and the caution of a
// current result, the filter kinds and classes, the basis needs, and when the graph is drawn.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/ValueAddedOptions.h"

namespace tarlo::analysis::test {
namespace {

// 2011 installed and effective, results kept back to 2008; a school with classes in Y05 only.
ValueAddedSources sources(bool currentTargets = false, bool yearAheadTargets = false) {
    ValueAddedSources s;
    s.subjects = {"English", "Reading", "Writing"};
    s.basisNeedSetting = 0;
    // The order matters: Y06 comes last and is expected to offer no targets even with both
    // switches on. Y04 is absent, yet Y03 is still expected to offer a Y04 target, so a gap in
    // this list must not withhold one.
    s.schoolNcYears = {"R", "Y03", "Y05", "Y06"};
    s.ncYearList = {"N1", "N2", "R"};
    // The list runs from youngest to oldest, and an earlier result takes its NC year by stepping
    // back through it. Three places back from Y03 is R, while three back from R falls before N1,
    // so R has no 2008 point.
    for (int y = 1; y <= 14; ++y) s.ncYearList.push_back((y < 10 ? "Y0" : "Y") + std::to_string(y));
    // With 2011 effective and 2008 the lowest year, the result offsets run from 2008 - 2011 = -3
    // to 0. Tests that need the installed year to differ change SystemYear afterwards.
    s.years.EffectiveYear = s.years.SystemYear = 2011;
    s.years.LowestYear = 2008;
    s.years.HistoryYearCount = 3;
    s.currentTargetsOn = currentTargets;
    s.yearAheadTargetsOn = yearAheadTargets;
    s.school = true;
    // Captures nothing, so it stays valid in every copy of the sources. Both branches name the
    // vector type because a conditional expression needs one common type.
    s.classesOf = [](const std::string &ncYear) {
        return ncYear == "Y05" ? std::vector<std::string>{"5A", "5B"} : std::vector<std::string>{};
    };
    return s;
}

// Gives the position of the first match, or -1 when the text is not listed. The tests hand the
// result straight to the choose methods, so a mistyped text in a table selects nothing rather than
// stopping at the lookup.
int indexOf(const std::vector<std::string> &items, const std::string &wanted) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == wanted) return static_cast<int>(i);
    return -1;
}

TEST(ValueAddedOptions, EachNcYearOffersItsPoints) {
    struct Item {
        std::string text;
        // The year alone does not identify a point: the current result and the current target are
        // both 2011, with offsets 0 and 1. A year-ahead target has offset 2, even when current
        // targets are off and no item has offset 1.
        int year, offset;
    };
    struct Case {
        const char *what;
        const char *ncYear;
        bool current, yearAhead;
        std::vector<Item> items;
    };
    const Case cases[] = {
        {"Y05, no targets", "Y05", false, false,
         {{"Summer 2008 (Y02) - Result", 2008, -3},
          {"Summer 2009 (Y03) - Result", 2009, -2},
          {"Summer 2010 (Y04) - Result", 2010, -1},
          {"Current 2011 (Y05) - Result", 2011, 0}}},
        {"Y05, current targets: Y06 is above it", "Y05", true, true,
         {{"Summer 2008 (Y02) - Result", 2008, -3},
          {"Summer 2009 (Y03) - Result", 2009, -2},
          {"Summer 2010 (Y04) - Result", 2010, -1},
          {"Current 2011 (Y05) - Result", 2011, 0},
          {"Summer 2011 (Y05) - Target", 2011, 1}}},
        {"Y03, year-ahead targets alone count 2", "Y03", false, true,
         {{"Summer 2008 (R) - Result", 2008, -3},
          {"Summer 2009 (Y01) - Result", 2009, -2},
          {"Summer 2010 (Y02) - Result", 2010, -1},
          {"Current 2011 (Y03) - Result", 2011, 0},
          {"Summer 2012 (Y04) - Target", 2012, 2}}},
        {"Y06, the school's oldest: no targets", "Y06", true, true,
         {{"Summer 2008 (Y03) - Result", 2008, -3},
          {"Summer 2009 (Y04) - Result", 2009, -2},
          {"Summer 2010 (Y05) - Result", 2010, -1},
          {"Current 2011 (Y06) - Result", 2011, 0}}},
        {"R: no NC year before N1", "R", false, false,
         {{"Summer 2009 (N1) - Result", 2009, -2},
          {"Summer 2010 (N2) - Result", 2010, -1},
          {"Current 2011 (R) - Result", 2011, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ValueAddedOptions o(sources(c.current, c.yearAhead));
        o.chooseNcYear(indexOf(o.ncYearItems(), c.ncYear));
        // Stops the case on a length mismatch, because the loop below indexes both lists together.
        ASSERT_EQ(o.yearItems().size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            SCOPED_TRACE(c.items[i].text);
            EXPECT_EQ(o.yearItems()[i].text, c.items[i].text);
            EXPECT_EQ(o.yearItems()[i].year, c.items[i].year);
            EXPECT_EQ(o.yearItems()[i].offset, c.items[i].offset);
        }
        // Choosing an NC year fills the list of points but selects no start when none was chosen
        // before.
        EXPECT_EQ(o.startIndex(), -1);
        EXPECT_EQ(o.choice().ncYear, c.ncYear);
    }
}

TEST(ValueAddedOptions, ChoicesCheckedAndCarriedOver) {
    // Current targets are on so that Y05 offers its Summer 2011 target, which the later steps need
    // for two different points in one academic year.
    ValueAddedOptions o(sources(true, false));
    EXPECT_EQ(o.choice().subject, "English") << "the first subject to begin with";
    EXPECT_EQ(o.choice().ncYear, "R");
    EXPECT_EQ(o.basisNeedItems(), std::vector<std::string>{"Ignore"});
    EXPECT_TRUE(o.basisNeedReadOnly());
    const std::string startCaution = "When using the current result as the start point";
    const std::string endCaution = "When using the current result as the end point";
    // Says which choose method a step calls; the item's text is then looked up in that box's own
    // list.
    enum Box { NcYear, Start, End, Subject };
    struct Step {
        const char *what;
        Box box;
        std::string item;  // the item's text (NC year, point or subject)
        std::vector<std::string> notices;  // each notice's beginning
        std::string focus;
        bool draw;
        std::string start, end;  // the choice's points afterwards
    };
    // One options object goes through all the steps, so each starts from the points the last one
    // left, and inserting or moving a step changes the expectations after it. A refused point
    // stays chosen: the 2008 end remains beside the 2009 start until another end replaces it. The
    // caution for a current result comes when that point is chosen and is not repeated by the
    // subject and Y06 steps. Where a refusal applies it is the sole notice, as when the current
    // result is made the start while it is also the end.
    const Step steps[] = {
        {"Y05", NcYear, "Y05", {}, "", false, "", ""},
        {"a start alone draws nothing", Start, "Summer 2009 (Y03) - Result", {}, "", false,
         "Summer 2009 (Y03) - Result", ""},
        {"an end before it is refused", End, "Summer 2008 (Y02) - Result",
         {"Start year for progress comparison cannot be after end year"}, "cbEndTestYear", false,
         "Summer 2009 (Y03) - Result", "Summer 2008 (Y02) - Result"},
        {"the same point is refused", End, "Summer 2009 (Y03) - Result",
         {"Start and end year for progress comparison cannot be the same"}, "cbEndTestYear", false,
         "Summer 2009 (Y03) - Result", "Summer 2009 (Y03) - Result"},
        {"the current result as end: its caution, then drawn", End, "Current 2011 (Y05) - Result", {endCaution}, "",
         true, "Summer 2009 (Y03) - Result", "Current 2011 (Y05) - Result"},
        {"the subject: drawn", Subject, "Writing", {}, "", true, "Summer 2009 (Y03) - Result",
         "Current 2011 (Y05) - Result"},
        {"Y06: the same years found again a year on", NcYear, "Y06", {}, "", true, "Summer 2009 (Y04) - Result",
         "Current 2011 (Y06) - Result"},
        {"the current result as start: its caution", Start, "Current 2011 (Y06) - Result",
         {"Start and end year for progress comparison cannot be the same"}, "cbStartTestYear", false,
         "Current 2011 (Y06) - Result", "Current 2011 (Y06) - Result"},
        {"Y05 again: both points the current result, refused with help", NcYear, "Y05",
         {"Start and end year for progress comparison cannot be the same"}, "cbStartTestYear", false,
         "Current 2011 (Y05) - Result", "Current 2011 (Y05) - Result"},
        {"the current target as end: the same academic year", End, "Summer 2011 (Y05) - Target",
         {"Start and end points for comparison cannot be in the same academic year"}, "cbEndTestYear", false,
         "Current 2011 (Y05) - Result", "Summer 2011 (Y05) - Target"},
        {"the start back a year: the current caution is gone, drawn", Start, "Summer 2010 (Y04) - Result", {}, "",
         true, "Summer 2010 (Y04) - Result", "Summer 2011 (Y05) - Target"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        ValueAddedStep step;
        std::vector<std::string> points;
        // Read again at every step, since a change of NC year alters the texts: the 2009 point is
        // "(Y03)" under Y05 and "(Y04)" under Y06.
        for (const ValueAddedYearItem &i : o.yearItems()) points.push_back(i.text);
        switch (s.box) {
        case NcYear: step = o.chooseNcYear(indexOf(o.ncYearItems(), s.item)); break;
        case Start: step = o.chooseStart(indexOf(points, s.item)); break;
        case End: step = o.chooseEnd(indexOf(points, s.item)); break;
        case Subject: step = o.chooseSubject(indexOf(o.subjectItems(), s.item)); break;
        }
        ASSERT_EQ(step.notices.size(), s.notices.size());
        for (std::size_t i = 0; i < s.notices.size(); ++i) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix and leaves the rest of the notice's wording open.
            EXPECT_EQ(step.notices[i].text.rfind(s.notices[i], 0), 0u) << step.notices[i].text;
            EXPECT_EQ(step.notices[i].kind, ui::MessageKind::Warning);
        }
        if (s.box == NcYear && !s.notices.empty())
            EXPECT_EQ(step.notices[0].helpContext, ValueAddedOptions::helpContext()) << "refused after a choice "
                                                                                        "elsewhere: with its help";
        // A focus marks a refusal, since a caution leaves it empty. A refusal raised by the point
        // box itself carries no help, whereas one raised by changing the NC year does.
        if ((s.box == Start || s.box == End) && !s.notices.empty() && !s.focus.empty())
            EXPECT_EQ(step.notices[0].helpContext, 0);
        EXPECT_EQ(step.focus, s.focus);
        EXPECT_EQ(step.draw, s.draw);
        EXPECT_EQ(o.choice().start.text, s.start);
        EXPECT_EQ(o.choice().end.text, s.end);
        // Drawing needs both points and no refusal, whichever box was changed; a caution does not
        // hold it back.
        EXPECT_EQ(step.draw, o.choice().complete() && o.yearRefusal().empty());
    }

    // The current result as start, to next year's target: its caution, then drawn; with another
    // year effective than installed no caution.
    for (const int installed : {2011, 2012}) {
        SCOPED_TRACE(installed);
        ValueAddedSources s = sources(false, true);
        // EffectiveYear stays 2011, so the second pass has an installed year of 2012 and the
        // current result no longer earns a caution.
        s.years.SystemYear = installed;
        ValueAddedOptions ahead(s);
        ahead.chooseNcYear(indexOf(ahead.ncYearItems(), "Y03"));
        // The five points are offsets -3 to 0 and then 2, so index 3 below is the current result
        // and index 4 the 2012 target.
        ASSERT_EQ(ahead.yearItems().size(), 5u);
        // The end is chosen first, so the start that follows completes the pair and its step shows
        // both the caution and the drawing.
        EXPECT_TRUE(ahead.chooseEnd(4).notices.empty());
        const ValueAddedStep step = ahead.chooseStart(3);
        ASSERT_EQ(step.notices.size(), installed == 2011 ? 1u : 0u);
        if (installed == 2011) EXPECT_EQ(step.notices[0].text.rfind(startCaution, 0), 0u);
        EXPECT_TRUE(step.draw);
    }
}

TEST(ValueAddedOptions, FilterKindsAndClasses) {
    struct Step {
        const char *what;
        const char *box;  // "filter", "class", "nc"
        int index;
        bool shown;
        std::vector<std::string> classes;
        std::string cls;
    };
    ValueAddedOptions o(sources());
    EXPECT_EQ(o.filterItems(), (std::vector<std::string>{"No additional filter", "Class equals"}));
    EXPECT_FALSE(o.filterReadOnly());
    // The options begin at R, which has no classes, so Y05 must be chosen before the first filter
    // step can find 5A.
    o.chooseNcYear(indexOf(o.ncYearItems(), "Y05"));
    // The steps build on each other. A class is not remembered across NC years: 5B is chosen, Y06
    // empties the list, and Y05 comes back with 5A. Removing the filter clears the chosen class
    // but keeps the list, and index 9, beyond the two kinds, counts as the last one, "Class
    // equals".
    const Step steps[] = {
        {"class equals: the first class", "filter", 1, true, {"5A", "5B"}, "5A"},
        {"the second class", "class", 1, true, {"5A", "5B"}, "5B"},
        {"Y06 has no classes", "nc", indexOf(o.ncYearItems(), "Y06"), true, {}, ""},
        {"back to Y05: its first class", "nc", indexOf(o.ncYearItems(), "Y05"), true, {"5A", "5B"}, "5A"},
        {"no additional filter", "filter", 0, false, {"5A", "5B"}, ""},
        {"past the kinds: the last", "filter", 9, true, {"5A", "5B"}, "5A"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const std::string box = s.box;
        if (box == "filter")
            o.chooseFilter(s.index);
        else if (box == "class")
            o.chooseClass(s.index);
        else
            o.chooseNcYear(s.index);
        EXPECT_EQ(o.classShown(), s.shown);
        // Follows the filter kind, not the classes found: under Y06 it stays true although the
        // list and the chosen class are empty.
        EXPECT_EQ(o.choice().byClass, s.shown);
        EXPECT_EQ(o.classItems(), s.classes);
        EXPECT_EQ(o.choice().cls, s.cls);
    }

    ValueAddedSources authority = sources();
    // Without a school the class filter is not offered, and with a single kind left the box is
    // read-only.
    authority.school = false;
    const ValueAddedOptions many(authority);
    EXPECT_EQ(many.filterItems(), std::vector<std::string>{"No additional filter"});
    EXPECT_TRUE(many.filterReadOnly());
}

TEST(ValueAddedOptions, BasisNeeds) {
    struct Case {
        const char *what;
        int setting;
        std::vector<std::string> choices, items;
        std::string need;
        bool readOnly;
    };
    const std::vector<std::string> three{"MLD", "SLD", "Ignore"};
    // With the setting at 0 the three choices are passed over for a lone "Ignore". With it at 1
    // the second choice is preselected, or the first if there is just one. An empty list also
    // falls back to "Ignore", but the box then stays editable, so read-only follows the setting
    // and not the number of items.
    const Case cases[] = {
        {"not used", 0, three, {"Ignore"}, "Ignore", true},
        {"used: the second", 1, three, three, "SLD", false},
        {"used, one choice", 1, {"SLD"}, {"SLD"}, "SLD", false},
        {"used, none", 1, {}, {"Ignore"}, "Ignore", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ValueAddedSources s = sources();
        s.basisNeedSetting = c.setting;
        s.basisNeedChoices = c.choices;
        ValueAddedOptions o(s);
        EXPECT_EQ(o.basisNeedItems(), c.items);
        EXPECT_EQ(o.choice().basisNeed, c.need);
        EXPECT_EQ(o.basisNeedReadOnly(), c.readOnly);
        // Picks the last item, which moves the three-item case from "SLD" to "Ignore" and picks
        // the same item again where there is one. Every case expects at least one item, so the
        // index is never negative.
        o.chooseBasisNeed(static_cast<int>(c.items.size()) - 1);
        EXPECT_EQ(o.choice().basisNeed, c.items.back());
    }
}

}  // namespace
}  // namespace tarlo::analysis::test
