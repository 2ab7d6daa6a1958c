// The group summaries on SYN: counts and marks of F5, bars for groups with nothing to draw, and
// the pupil lines with their headings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "analysis/CompData.h"
#include "analysis/CompResults.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

struct Built {
    CompResults results;
    std::vector<Row> rows;
};

Built build(SynTree &t, const CompDataRequest &data, const CompResultsRequest &summary, int endOffset = 0) {
    t.openForAnalysis();
    const ComparisonPoints points = SynTree::points(-4, endOffset);
    BuildCompData(t.parts(), t.ui, points, data);
    Built b{BuildCompResults(compResultsParts(t.parts()), points.end, summary), {}};
    b.rows = t.readCompResults();
    return b;
}

CompDataRequest number(std::string groupField = {}) {
    CompDataRequest r;
    r.subject = "NUMBER";
    r.groupField = std::move(groupField);
    return r;
}

std::string fields(const Row &r, std::initializer_list<const char *> names) {
    std::string s;
    for (const char *n : names) s += (s.empty() ? "" : " ") + r.at(n);
    return s;
}

TEST(CompResults, F5Summary) {
    SynTree t(SynTree::f5());
    const Built b = build(t, number(), {});
    ASSERT_EQ(b.rows.size(), 1u);
    const Row &r = b.rows[0];
    EXPECT_EQ(fields(r, {"GROUP_CNT", "BAR_INDEX", "BELOW_RES", "ABOVE_RES", "BELOW_PCT", "MEETS_PCT", "ABOVE_PCT"}),
              "3 0 1 2 1 0 2");
    EXPECT_EQ(fields(r, {"BEL_R_MK_Y", "ABV_R_MK_Y", "BEL_P_MK_Y", "MTS_P_MK_Y", "ABV_P_MK_Y"}),
              "16.67 66.67 16.67 33.33 66.67");
    EXPECT_EQ(fields(r, {"PROG_CNT", "PROG_0", "PROG_1", "PROG_2", "PROG_3", "PROG_4"}), "5 0 2 1 2 0");
    EXPECT_EQ(fields(r, {"PROG_MK_0", "PROG_MK_1", "PROG_MK_2", "PROG_MK_3", "PROG_MK_4"}),
              "0.00 20.00 50.00 80.00 100.00");
    EXPECT_EQ(fields(r, {"QTL_CNT", "QTL_0", "QTL_1", "QTL_2", "QTL_3"}), "3 0 0 2 1");
    EXPECT_EQ(fields(r, {"QTL_MK_0", "QTL_MK_1", "QTL_MK_2", "QTL_MK_3"}), "0.00 0.00 33.33 83.33");

    // The rows the build returns are the rows it wrote.
    ASSERT_EQ(b.results.bars.size(), 1u);
    const CompResultsRow &bar0 = b.results.bars[0];
    EXPECT_EQ(bar0.groupCount, 3);
    EXPECT_EQ(std::to_string(bar0.belowRes) + " " + std::to_string(bar0.aboveRes) + " " + std::to_string(bar0.belowPct) +
                  " " + std::to_string(bar0.meetsPct) + " " + std::to_string(bar0.abovePct),
              "1 2 1 0 2");
    EXPECT_DOUBLE_EQ(bar0.aboveResMark, 66.67);
    EXPECT_EQ(bar0.progCount, 5);
    EXPECT_EQ(bar0.prog, (std::array<int, 5>{0, 2, 1, 2, 0}));
    EXPECT_DOUBLE_EQ(bar0.progMark[3], 80);
    EXPECT_EQ(bar0.qtl, (std::array<int, 4>{0, 0, 2, 1}));
    EXPECT_DOUBLE_EQ(bar0.qtlMark[3], 83.33);

    const AnalysisCounters &c = b.results.counters;
    EXPECT_EQ(c.CountMissingData, 1);
    EXPECT_EQ(c.CountOutOfRange, 2);
    EXPECT_EQ(c.CountComparableTotal, 3);
    EXPECT_EQ(c.CountProgress, 5);
    EXPECT_EQ(c.CountQuartile, 3);
    EXPECT_EQ(c.CountComparable, 3);
    EXPECT_EQ(c.CountBelowPctl, 1);

    // The bar's lists: the result and percentile bands, and the progress bands (P2 and P4 are out
    // of range for percentiles but still count for progress).
    ASSERT_EQ(b.results.ComparisonBarPupilLists.size(), 1u);
    const ComparisonBarLists &bar = b.results.ComparisonBarPupilLists[0];
    auto names = [](const PupilList &l) {
        std::string s;
        for (const std::string &line : l) s += line.substr(0, line.find('='));
        return s;
    };
    EXPECT_EQ(names(bar[0]), "156");
    EXPECT_EQ(names(bar[1]), "15");
    EXPECT_EQ(names(bar[2]), "6");
    EXPECT_EQ(names(bar[4]), "15");
    EXPECT_EQ(names(bar[6]), "6");
    const ProgressBarLists &progress = b.results.ProgressBarPupilLists[0];
    EXPECT_EQ(names(progress[1]), "46");
    EXPECT_EQ(names(progress[2]), "2");
    EXPECT_EQ(names(progress[3]), "15");
    EXPECT_EQ(names(progress[5]), "12456");
    EXPECT_EQ(names(b.results.QuartileBarPupilLists[0][2]), "25");
}

TEST(CompResults, F5Lines) {
    SynTree t(SynTree::f5());
    const Built b = build(t, number(), {});
    const CompResults &r = b.results;
    ASSERT_EQ(r.ComparablePupilList.size(), 3u);
    EXPECT_EQ(r.ComparablePupilList[0],
              "1=Able, Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ     TARLO: P03 to 14, Pctl +43, Pts "
              "+6.00");
    EXPECT_EQ(r.ComparablePupilList[2],
              "6=Ford, Fay (No needs recorded):     PM: P06 to P07, +1 Lvl, N/A     TARLO: P06 to P07, Pctl -46, Pts "
              "-7.00");
    ASSERT_EQ(r.OutOfRangePupilList.size(), 2u);
    EXPECT_EQ(r.OutOfRangePupilList[0],
              "2=Bell, Bo (No needs recorded):     PM: 13 to 15, +2 Lvls, MED     TARLO: start level OOR");
    EXPECT_EQ(r.OutOfRangePupilList[1],
              "4=Dale, Di (No needs recorded):     PM: P05 to P06, +1 Lvl, N/A     TARLO: end level OOR");
    EXPECT_EQ(r.MissingDataPupilList, PupilList{"3=Case, Cy (No needs recorded): no start level"});
    EXPECT_EQ(r.ProgressPupilList.size(), 5u);
    EXPECT_EQ(r.QuartilePupilList.size(), 3u);
}

// The levels a pupil moved, in the pupil's line, counted from the numbers CompData.dbf stores:
// a result the cross-references lack stores level -1, and no move shows as +0.
TEST(CompResults, TheLevelsMovedCountAsStoredWithTheirSign) {
    const struct {
        const char *what;
        int endCode;
        std::vector<int> withoutXRef;
        const char *levelsText;  // as the line should show them, when known beforehand
    } cases[] = {
        {"an end result the cross-references lack", 12, {12}, nullptr},
        {"no move", 13, {}, "+0 Lvls"},
        {"one up", 14, {}, "+1 Lvl"},
        {"two up", 15, {}, "+2 Lvls"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        SynExtras extras;
        extras.withoutXRef = k.withoutXRef;
        std::vector<SynPupil> pupils = SynTree::f5();
        pupils[1].codes[0]["NUMBER"] = k.endCode;  // Bell starts on 13
        SynTree t(pupils, extras);
        const Built b = build(t, number(), {});
        const std::vector<Row> data = t.readCompData();
        const auto bell =
            std::find_if(data.begin(), data.end(), [](const Row &r) { return r.at("FULLNAME") == "Bell, Bo"; });
        ASSERT_NE(bell, data.end());
        const int levels = std::stoi(bell->at("PG_LVL_2")) - std::stoi(bell->at("PG_LVL_1"));
        const std::string counted = (levels < 0 ? "" : "+") + std::to_string(levels) + (std::abs(levels) == 1 ? " Lvl" : " Lvls");
        if (k.levelsText) {
            EXPECT_EQ(counted, k.levelsText);
        } else {
            EXPECT_EQ(bell->at("PG_LVL_2"), "-1");
            EXPECT_LT(levels, -1);
        }
        const std::string expected = "PM: 13 to " + bell->at("PG_RES_2") + ", " + counted;
        std::vector<std::string> lines;
        for (const PupilList *l : {&b.results.ComparablePupilList, &b.results.OutOfRangePupilList})
            for (const std::string &line : *l)
                if (line.starts_with("2=")) lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(expected + ","), std::string::npos) << lines[0] << " lacks " << expected;
    }
}

// What a pupil without a comparison lacks, for each mix of a blank level and a level without a
// progression-guidance result (scores above 31 have none).
TEST(CompResults, MissingDataTexts) {
    struct Case {
        const char *name;
        int start, end;
        const char *text;
    } cases[] = {
        // In name order, as the list is.
        {"Both blank", 0, 0, " no start or end level"},
        {"Both without", 33, 34, " no specific start or end level"},
        {"End blank", 33, 0, " no specific start level, no end level"},
        {"End without", 3, 33, " no specific end level"},
        {"Only end", 0, 14, " no start level"},
        {"Start blank", 0, 33, " no start level, no specific end level"},
        {"Start without", 33, 14, " no specific start level"},
    };
    std::vector<SynPupil> pupils;
    for (const Case &c : cases) {
        SynPupil p;
        p.surname = c.name;
        p.forename = "Al";
        if (c.start) p.codes[4]["NUMBER"] = c.start;
        if (c.end) p.codes[0]["NUMBER"] = c.end;
        pupils.push_back(p);
    }
    SynTree t(pupils);
    const Built b = build(t, number(), {});
    const PupilList &missing = b.results.MissingDataPupilList;
    ASSERT_EQ(missing.size(), std::size(cases));
    for (std::size_t i = 0; i < missing.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string &line = missing[i];
        EXPECT_NE(line.find(std::string(cases[i].name) + ", Al"), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.find("):") + 2), cases[i].text) << line;
    }
}

TEST(CompResults, AGroupWithNothingToDrawGetsNoBar) {
    // Classes A (P3 missing, P4 out of range), B (P1, P2), C (P5, P6). With the Ofsted filter
    // P-level starts do not count for progress and NC starts not for quartiles, so class A has
    // nothing to draw.
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *classes[] = {"B", "B", "A", "A", "C", "C"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = classes[i];
    SynTree t(pupils);
    CompDataRequest data = number("CLASS");
    data.ofstedFilter = true;
    const Built b = build(t, data, {.grouped = true, .groupCaption = "Class: "});
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_EQ(fields(b.rows[0], {"GROUP_VAL", "BAR_INDEX", "GROUP_CNT", "PROG_CNT", "QTL_CNT"}), "B 0 1 1 1");
    EXPECT_EQ(fields(b.rows[1], {"GROUP_VAL", "BAR_INDEX", "GROUP_CNT", "PROG_CNT", "QTL_CNT"}), "C 1 2 0 1");
    EXPECT_EQ(b.results.ComparisonBarPupilLists.size(), 3u) << "one entry per group key";
    EXPECT_EQ(b.results.counters.CountComparable, 2) << "the last group's";
    // The missing pupil's group is still headed in the whole list.
    EXPECT_EQ(b.results.MissingDataPupilList,
              (PupilList{"GroupName=Class: A", "3=    Case, Cy (No needs recorded): no start level"}));
}

TEST(CompResults, HeadingsOfGroupedAndSectionedLists) {
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils[0].cls = "5A";
    // Mathematics averages NUMBER alone here: give it NUMBER's percentiles.
    SynExtras extras;
    extras.fitted = {{"MA", 2, 2, 4, 6, 8, 10, 6, 2}, {"MA", 6, 6, 10, 14, 18, 22, 14, 4}};
    SynTree t(pupils, extras);
    {
        SCOPED_TRACE("by group, a blank group value");
        const Built b = build(t, number("CLASS"), {.grouped = true, .groupCaption = "Class: "});
        const PupilList &l = b.results.ComparablePupilList;
        ASSERT_EQ(l.size(), 5u);
        EXPECT_EQ(l[0], "GroupName=Class: Null");
        EXPECT_EQ(l[1].substr(0, 18), "5=    Eyre, Ed (No");
        EXPECT_EQ(l[3], "GroupName=Class: 5A");
        EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string &s) { return s.starts_with("ResultType="); }), 0);
    }
    {
        SCOPED_TRACE("ungrouped");
        const Built b = build(t, number("CLASS"), {.grouped = false});
        for (const PupilList *l : {&b.results.ComparablePupilList, &b.results.MissingDataPupilList})
            for (const std::string &line : *l) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[0]))) << line;
    }
    {
        SCOPED_TRACE("by subject, split by Key Stage 4 basis");
        CompDataRequest data;
        data.byGroup = false;
        data.bySubject = true;
        const Built b = build(t, data, {.byGroup = false, .bySubject = true, .splitKs4Basis = true});
        // Only NUMBER holds levels: Language and Literacy draws nothing, so Mathematics is bar 0.
        ASSERT_FALSE(b.rows.empty());
        EXPECT_EQ(fields(b.rows[0], {"GROUP_VAL", "BAR_INDEX", "GROUP_CNT"}), "Maths 0 3");
        // The returned row reads GROUP_KEY, a character field, as the subject's position.
        ASSERT_FALSE(b.results.bars.empty());
        EXPECT_EQ(b.results.bars[0].groupValue, "Maths");
        EXPECT_EQ(b.results.bars[0].groupKey, std::stoi(fields(b.rows[0], {"GROUP_KEY"})));
        EXPECT_GT(b.results.bars[0].groupKey, 0);
        const std::string caption = "Pupils for whom KS4 result based on P Level or NC Level";
        const PupilList &whole = b.results.ComparablePupilList;
        ASSERT_GE(whole.size(), 4u);
        EXPECT_EQ(whole[0], "Heading=MATHS");
        EXPECT_EQ(whole[1], "ResultType=    " + caption);
        EXPECT_EQ(whole[2].substr(0, 18), "1=        Able, An");
        const PupilList &bar = b.results.ComparisonBarPupilLists[0][0];
        EXPECT_EQ(bar[0], "ResultType=" + caption);
        EXPECT_EQ(bar[1].substr(0, 14), "1=    Able, An");
        const PupilList &missing = b.results.MissingDataPupilList;
        EXPECT_EQ(missing[0], "Heading=LANG & LIT");
        EXPECT_EQ(std::count_if(missing.begin(), missing.end(), [](const std::string &s) { return s.starts_with("ResultType="); }), 0);
        EXPECT_EQ(std::count_if(b.results.OutOfRangePupilList.begin(), b.results.OutOfRangePupilList.end(),
                                [](const std::string &s) { return s.starts_with("ResultType="); }),
                  0);
        // A subject after the first two takes no sub-headings (the core subjects have no
        // percentiles here, so their pupils count for progress only).
        const PupilList &progress = b.results.ProgressPupilList;
        const auto core = std::find(progress.begin(), progress.end(), "Heading=CORE");
        ASSERT_NE(core, progress.end());
        EXPECT_EQ(progress[static_cast<std::size_t>(std::distance(progress.begin(), core)) + 1].substr(0, 10),
                  "1=    Able");
    }
}

// The lists take CompData.dbf's rows in the order of its GRPGCSENAM tag (group, KS4 basis, school,
// name; equal keys in record order), read here through the index itself: names that differ only
// in case, a name that begins another, letters outside ASCII, a byte below the blank after a
// shared beginning, and the same name twice in one school and in two.
TEST(CompResults, ListsTakeTheRowsInTheOrderOfTheIndex) {
    // F5's pupil 1 is comparable, 2 out of range, 3 missing: the names that must be told apart
    // share a list.
    const struct {
        const char *surname, *forename, *school, *cls;
        std::size_t f5;
    } names[] = {
        {"de Vries", "Al", "9991234", "B", 0}, {"De Vries", "Al", "9991234", "B", 0},
        {"DE VRIES", "Al", "9991234", "B", 0}, {"Ng", "Al Bo", "9991234", "B", 0},
        {"Ng", "Al\tBo", "9991234", "B", 0},  {"Ng", "Al", "9991234", "B", 0},
        {"Łucja", "Ewa", "9991234", "B", 0},   {"Lucas", "Ewa", "9991234", "B", 0},
        {"Nguyễn", "An", "9990001", "B", 0},   {"Same", "Sam", "9991234", "A", 0},
        {"Same", "Sam", "9990001", "A", 0},    {"Same", "Sam", "9991234", "A", 0},
        {"Ng", "Al", "9990001", "", 0},        {"Zed", "Zoe", "9990001", "A", 1},
        {"Abel", "Ann", "9991234", "B", 1},    {"Dee", "Di", "9991234", "A", 2},
        {"Cole", "Cy", "9991234", "A", 2},
    };
    const std::vector<SynPupil> patterns = SynTree::f5();
    std::vector<SynPupil> pupils;
    for (const auto &n : names) {
        SynPupil p = patterns[n.f5];
        p.surname = n.surname;
        p.forename = n.forename;
        p.school = n.school;
        p.cls = n.cls;
        pupils.push_back(p);
    }
    SynTree t(pupils, {}, mkdemo::InstallType::La);
    const Built b = build(t, number("CLASS"), {.grouped = true, .groupCaption = "Class: "});
    const auto rows = t.readCompData("GRPGCSENAM");
    ASSERT_EQ(rows.size(), std::size(names));

    // Each whole list's pupils (its record numbers) as the tag's walk gives them.
    std::vector<std::string> missing, outOfRange, comparable;
    for (const auto &row : rows) {
        const std::string &pctl = row.at("PCTLSTATUS"), &res = row.at("RESSTATUS"), &recno = row.at("RECNO");
        if (pctl == "Z" || res == "Z")
            missing.push_back(recno);
        else if (pctl != "X" && res != "X")
            comparable.push_back(recno);
        else
            outOfRange.push_back(recno);
    }
    auto pupilsOf = [](const PupilList &l) {
        std::vector<std::string> out;
        for (const std::string &line : l)
            if (!line.starts_with("GroupName=")) out.push_back(line.substr(0, line.find('=')));
        return out;
    };
    EXPECT_EQ(pupilsOf(b.results.MissingDataPupilList), missing);
    EXPECT_EQ(pupilsOf(b.results.OutOfRangePupilList), outOfRange);
    EXPECT_EQ(pupilsOf(b.results.ComparablePupilList), comparable);
    EXPECT_EQ(comparable.size(), 13u);
    EXPECT_EQ(outOfRange.size(), 2u);
    EXPECT_EQ(missing.size(), 2u);
    // The bars follow the groups of the tag: the blank class, then A, then B.
    ASSERT_EQ(b.results.bars.size(), 3u);
    EXPECT_EQ(b.results.bars[1].groupValue, "A");
    EXPECT_EQ(b.results.bars[2].groupValue, "B");
}

TEST(CompResults, TargetCaptionsAndTheSchoolOfAnLaPupil) {
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils.resize(1);
    pupils[0].codes[0]["NUMBER_T1"] = 14;
    SynTree t(pupils, {}, mkdemo::InstallType::La);
    ASSERT_TRUE(t.ctx.installation.LaModule);
    const Built b = build(t, number(), {.splitKs4Basis = true}, 1);
    const PupilList &l = b.results.ComparablePupilList;
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "ResultType=Pupils for whom KS4 target based on P Level or NC Level");
    EXPECT_EQ(l[1].substr(0, 23), "1=    9991234, Able, An");
}

}  // namespace
}  // namespace tarlo::analysis::test
