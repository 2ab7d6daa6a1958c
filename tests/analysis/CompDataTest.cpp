// The progress engine on SYN, every figure worked by hand: the six F5 pupils, the boundaries of
// each status, GCSE end points, the groupings, and reference data the engine cannot use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "analysis/CompData.h"
#include "core/dbf/DbfError.h"
#include "core/pupildata/YearTables.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

// Checks BuildCompData by running it on small synthetic pupil trees and reading back the rows it
// writes. A test prepares pupils, and sometimes extra reference rows, in a SynTree, opens the
// tables, builds with two comparison points and a request, then compares the fields as text. The
// tree owns the tables and the recorded messages and progress events, so what one build leaves
// behind can be inspected or built on again. Later tests cover how table state is restored, the
// deferred index orders, unusable reference data and an error thrown in mid-build.
CompDataRequest byGroup(std::string subject, std::string groupField = {}) {
    CompDataRequest r;
    r.subject = std::move(subject);
    r.groupField = std::move(groupField);
    return r;
}

// The tables must be open before the build, and the rows are read back afterwards. This helper
// opens in the default order, which lists pupils by name; tests that match rows to a case table by
// position open by PUPIL_ID themselves.
std::vector<Row> build(SynTree &t, const ComparisonPoints &points, const CompDataRequest &request) {
    t.openForAnalysis();
    BuildCompData(t.parts(), t.ui, points, request);
    return t.readCompData();
}

// The outer key of codes counts years back from the current one, so 0 is the current year and 4
// pairs with a start offset of -4; the inner key is the aspect. An aspect left out leaves that
// level blank. All these pupils share one forename, so the surname has to tell them apart.
SynPupil pupil(std::string surname, int yearGroup, std::map<int, std::map<std::string, int>> codes) {
    SynPupil p;
    p.surname = std::move(surname);
    p.forename = "Al";
    p.yearGroup = yearGroup;
    p.codes = std::move(codes);
    return p;
}

// ---- F5, Key Stage 1 to Key Stage 2 ------------------------------------------------------------

struct F5Row {
    // Held as the text the file should give back, so number formatting is checked along with the
    // value: an expected score carries two decimals and a percentile none.
    std::string name, expected, startPctl, endPctl, pctl, res, prog, qtl;
};

// Able starts on P03: 1.5 deviations below the year 2 mean of 6 (deviation 2) is the 7th
// percentile, and the same place in year 6, 14 - 1.5 x 4, is the expected 8.00. The end score of
// 14 is the mean, so the 50th. Bell's start at the 100th percentile is out of range and goes with
// an expected -1.00, while Case has no start and gets 0.00 and -1.
const F5Row kF5[] = {
    {"Able, Ann", "8.00", "7", "50", "A", "A", "B", "A"},     {"Bell, Bo", "-1.00", "100", "60", "X", "X", "C", "B"},
    {"Case, Cy", "0.00", "-1", "60", "Z", "Z", "Z", "Z"},     {"Dale, Di", "12.00", "31", "2", "X", "X", "D", "X"},
    {"Eyre, Ed", "10.00", "16", "31", "A", "A", "B", "B"},    {"Ford, Fay", "14.00", "50", "4", "C", "B", "D", "X"},
};

// Checks the rows three ways: every listed figure through the tree's reader, the same file through
// a separate Python reader, and the order given by one of its index tags.
TEST(CompData, F5FromKeyStage1ToKeyStage2) {
    SynTree t(SynTree::f5());
    const std::vector<Row> rows = build(t, SynTree::points(-4, 0), byGroup("NUMBER"));
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(kF5[i].name);
        const Row &r = rows[i];
        EXPECT_EQ(r.at("FULLNAME"), kF5[i].name);
        // The pupils were added in name order, so a pupil's record number equals the row's
        // position plus one.
        EXPECT_EQ(r.at("RECNO"), std::to_string(i + 1));
        EXPECT_EQ(r.at("EXPECTED"), kF5[i].expected);
        EXPECT_EQ(r.at("START_PCTL"), kF5[i].startPctl);
        EXPECT_EQ(r.at("END_PCTL"), kF5[i].endPctl);
        EXPECT_EQ(r.at("PCTLSTATUS"), kF5[i].pctl);
        EXPECT_EQ(r.at("RESSTATUS"), kF5[i].res);
        EXPECT_EQ(r.at("PROGSTATUS"), kF5[i].prog);
        EXPECT_EQ(r.at("QTLSTATUS"), kF5[i].qtl);
        EXPECT_EQ(r.at("USES_GCSE"), "B");
        EXPECT_EQ(r.at("NC_YEAR"), "Y06");
        EXPECT_EQ(r.at("GROUP_KEY"), "");
    }
    // P1: a P-level start, so P results and P end indexes; P2 an NC start on the NC end indexes.
    const Row &p1 = rows[0], &p2 = rows[1];
    // Joining start and end into one string checks the pair in a single assertion and shows both
    // values when it fails.
    EXPECT_EQ(p1.at("START_LVL") + ">" + p1.at("END_LVL"), "P03>14");
    EXPECT_EQ(p1.at("PG_RES_1") + ">" + p1.at("PG_RES_2"), "P03>14");
    EXPECT_EQ(p1.at("PG_LVL_1") + ">" + p1.at("PG_LVL_2"), "3>14");
    // The index follows the scale of the start: Able's 14 stays 14 because the start is a P level,
    // while Bell's 15 becomes 4 below because that start is an NC level. Each is then set against
    // quartiles on its own scale, 14 against 5, 7, 9 and 4 against 3, 4, 6.
    EXPECT_EQ(p1.at("PG_IDX_1") + ">" + p1.at("PG_IDX_2"), "3>14");
    EXPECT_EQ(p1.at("PG_LQ_RES") + " " + p1.at("PG_MED_RES") + " " + p1.at("PG_UQ_RES"), "P05 P07 P09");
    EXPECT_EQ(p1.at("PG_LQ_IDX") + " " + p1.at("PG_MED_IDX") + " " + p1.at("PG_UQ_IDX"), "5 7 9");
    EXPECT_EQ(p2.at("PG_RES_1") + ">" + p2.at("PG_RES_2"), "13>15");
    EXPECT_EQ(p2.at("PG_IDX_1") + ">" + p2.at("PG_IDX_2"), "13>4");
    EXPECT_EQ(p2.at("PG_LQ_IDX") + " " + p2.at("PG_MED_IDX") + " " + p2.at("PG_UQ_IDX"), "3 4 6");
    // A blank start leaves the level text empty, but the numeric fields hold -1, so a missing
    // level cannot be mistaken for a real 0.
    EXPECT_EQ(rows[2].at("START_LVL"), "");
    EXPECT_EQ(rows[2].at("PG_LVL_1") + " " + rows[2].at("PG_IDX_1"), "-1 -1");
    EXPECT_TRUE(t.ui.messages().empty()) << "nothing to report on sound reference data";

    // Another reader of the file agrees.
    const std::vector<Row> py = readRowsWithPythonDbf(t.compDataPath());
    ASSERT_EQ(py.size(), 6u);
    for (std::size_t i = 0; i < py.size(); ++i) {
        EXPECT_EQ(py[i].at("FULLNAME"), kF5[i].name);
        // Compared as numbers, since another reader may print the same value with different
        // decimals.
        EXPECT_EQ(std::stod(py[i].at("EXPECTED")), std::stod(kF5[i].expected));
        EXPECT_EQ(py[i].at("START_PCTL"), kF5[i].startPctl);
        EXPECT_EQ(py[i].at("END_PCTL"), kF5[i].endPctl);
        EXPECT_EQ(py[i].at("PCTLSTATUS") + py[i].at("RESSTATUS") + py[i].at("PROGSTATUS") + py[i].at("QTLSTATUS"),
                  kF5[i].pctl + kF5[i].res + kF5[i].prog + kF5[i].qtl);
    }

    // The band order the movement report groups by.
    std::string order;
    // No grouping was asked for, so GROUP_KEY is blank in every row and the status letter decides
    // the order: A, X, Z, X, A, C come out as AACXXZ.
    for (const Row &r : t.readCompData("GRPPCTLNAM")) order += r.at("PCTLSTATUS");
    EXPECT_EQ(order, "AACXXZ");
}

// Pupils of other year groups compare against other percentile rows, however the pupils of
// each year group come in turn: year 7's start (year 3) and end (year 7) have no NUMBER rows.
TEST(CompData, EachYearGroupComparesAgainstItsOwnRows) {
    // Baker and Cole are copies of Able with the same scores, so a different result can come only
    // from their year group. Alternating the years means a percentile row carried over from the
    // previous pupil would show up as a wrong figure.
    std::vector<SynPupil> pupils = SynTree::f5();
    SynPupil baker = pupils[0], cole = pupils[0];
    baker.surname = "Baker";
    cole.surname = "Cole";
    baker.yearGroup = cole.yearGroup = 7;
    // Built in name order: year 6, 7, 6, 7, 6.
    SynTree t({pupils[0], baker, pupils[1], cole, pupils[3]});
    const std::vector<Row> rows = build(t, SynTree::points(-4, 0), byGroup("NUMBER"));
    ASSERT_EQ(rows.size(), 5u);
    // Keyed by name, so the comparison does not depend on row order; the size check above makes
    // sure no row is lost or repeated. Year 7 pupils show 0.00 and -1 -1 for want of percentile
    // rows.
    const std::map<std::string, std::string> want = {
        {"Able, Ann", kF5[0].expected + " " + kF5[0].startPctl + " " + kF5[0].endPctl + " Y06"},
        {"Baker, Ann", "0.00 -1 -1 Y07"},
        {"Bell, Bo", kF5[1].expected + " " + kF5[1].startPctl + " " + kF5[1].endPctl + " Y06"},
        {"Cole, Ann", "0.00 -1 -1 Y07"},
        {"Dale, Di", kF5[3].expected + " " + kF5[3].startPctl + " " + kF5[3].endPctl + " Y06"},
    };
    std::map<std::string, std::string> got;
    for (const Row &r : rows)
        got[r.at("FULLNAME")] = r.at("EXPECTED") + " " + r.at("START_PCTL") + " " + r.at("END_PCTL") + " " +
                                r.at("NC_YEAR");
    EXPECT_EQ(got, want);
}

// The build sets orders, scopes and links of its own on shared tables. This test gives them
// recognisable settings first, so any that are not put back show afterwards.
TEST(CompData, TheBuildLeavesTheTablesAsTheCallerHadThem) {
    SynTree t(SynTree::f5());
    t.openForAnalysis();
    core::TableComponent &m4 = t.ctx.dmPupilData.taMinus(4);
    m4.setOrder("SCHOOL_NUM");
    t.ctx.dmComparative.taPercentilesFitted.setOrder("NEEDSUBJ");
    // Moves off the first record, so that the check for record 1 below proves the build
    // repositioned the table. The position is reset to the start and not to where the caller
    // stood.
    t.ctx.dmPupilData.taMinus0.last();
    BuildCompData(t.parts(), t.ui, SynTree::points(-4, 0), byGroup("NUMBER"));
    EXPECT_EQ(m4.order(), "SCHOOL_NUM");
    EXPECT_FALSE(m4.hasScope());
    EXPECT_EQ(t.ctx.dmPupilData.taMinus0.recno(), 1u) << "the current-year table goes back to its first record";
    EXPECT_EQ(t.ctx.dmComparative.taPercentilesFitted.order(), "NEEDSUBJ");
    const auto &events = t.ui.progressEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().state.caption, "Comparison of progress vs expectations");
    EXPECT_EQ(events.front().state.status, "Analyzing data");
    // A Close as the last event shows that the progress window does not outlive a successful
    // build.
    EXPECT_EQ(events.back().kind, ::tarlo::test::ProgressEvent::Kind::Close);

    // Year tables that follow the current pupil follow it again afterwards.
    core::LinkYearTablesToCurrentYear(core::yearTableSet(t.ctx));
    BuildCompData(t.parts(), t.ui, SynTree::points(-4, 0), byGroup("NUMBER"));
    EXPECT_EQ(m4.master(), &t.ctx.dmPupilData.taMinus0);
    EXPECT_EQ(t.ctx.dmPupilData.taGcse.master(), &t.ctx.dmPupilData.taMinus0);
}

// The build writes the order the table was in (which it opens in again) and the order the
// summaries leave it in; each other order is built when first set, and every order lists the rows
// as their key fields' stored bytes, compared as the index compares them, order them.
TEST(CompData, TheOrdersNotBuiltWithTheRowsAreBuiltWhenFirstSetAndListTheRowsByTheirKeys) {
    SynTree t(SynTree::f5());
    t.openForAnalysis();
    core::TableComponent &data = t.ctx.dmTemporary.taCompData;
    // Chosen before the build because the order in use decides which index tags are written along
    // with the rows.
    data.setOrder("GRPRESNAM");
    BuildCompData(t.parts(), t.ui, SynTree::points(-4, 0), byGroup("NUMBER", "CLASS"));
    EXPECT_EQ(data.order(), "GRPRESNAM");
    std::vector<std::string> built;
    // A deferred tag is known to the index but has no keys yet. The names are compared in the
    // sequence tags() lists them, so that sequence matters here too.
    for (const dbf::index::TagInfo &tag : data.tags())
        if (!tag.deferred) built.push_back(tag.name);
    EXPECT_EQ(built, (std::vector<std::string>{"GRPGCSENAM", "GRPRESNAM"}));

    // Each row's stored bytes of the fields a key joins, in natural order.
    auto stored = [&](const std::vector<const char *> &fields) {
        std::vector<std::pair<std::string, std::uint32_t>> keys;
        // Natural order visits the records without using any of the indexes under test.
        data.setOrder("");
        for (bool on = data.first(); on && !data.eof(); on = data.next()) {
            std::string key;
            for (const char *f : fields) {
                const dbf::FieldDef &def = data.fields().at(static_cast<std::size_t>(data.fieldIndex(f)));
                // Copies the whole fixed width, trailing blanks included, so the joined fields
                // line up from row to row. Trimming them would let a short value run into the next
                // field and change the sort.
                key.append(reinterpret_cast<const char *>(data.record().data()) + def.offset,
                           static_cast<std::size_t>(def.width));
            }
            keys.emplace_back(key, data.recno());
        }
        // Strings compare byte by byte as unsigned values, and the record number in the pair
        // breaks ties. Rows with equal keys, as under GROUP_KEY alone, are therefore expected in
        // record order.
        std::sort(keys.begin(), keys.end());
        std::vector<std::uint32_t> order;
        for (const auto &k : keys) order.push_back(k.second);
        return order;
    };
    const struct {
        const char *tag;
        std::vector<const char *> fields;
    } tags[] = {{"GRPRESNAM", {"GROUP_KEY", "RESSTATUS", "SCHOOL_NUM", "FULLNAME"}},
                {"GROUP_KEY", {"GROUP_KEY"}},
                {"GROUP_NAME", {"GROUP_KEY", "SCHOOL_NUM", "FULLNAME"}},
                {"GRPGCSENAM", {"GROUP_KEY", "USES_GCSE", "SCHOOL_NUM", "FULLNAME"}},
                {"GRPPCTLNAM", {"GROUP_KEY", "PCTLSTATUS", "SCHOOL_NUM", "FULLNAME"}},
                {"GRPPROGNAM", {"GROUP_KEY", "PROGSTATUS", "SCHOOL_NUM", "FULLNAME"}},
                {"GRPQTLNAM", {"GROUP_KEY", "QTLSTATUS", "SCHOOL_NUM", "FULLNAME"}}};
    for (const auto &k : tags) {
        SCOPED_TRACE(k.tag);
        const std::vector<std::uint32_t> want = stored(k.fields);
        ASSERT_EQ(want.size(), 6u);
        // The first use of a deferred tag builds it. The helper has just switched to natural
        // order, so this is a real change of order on each pass, including the one for GRPRESNAM.
        data.setOrder(k.tag);
        std::vector<std::uint32_t> got;
        for (bool on = data.first(); on && !data.eof(); on = data.next()) got.push_back(data.recno());
        EXPECT_EQ(got, want);
    }
    // Every tag has now been set once, so none may still be deferred; check() then has to find no
    // fault in the finished index.
    for (const dbf::index::TagInfo &tag : data.tags()) EXPECT_FALSE(tag.deferred) << tag.name;
    EXPECT_EQ(data.check(), std::vector<std::string>{});
}

// ---- Boundaries ----------------------------------------------------------------------------------

// Language and Literacy averages four aspects, so quarter scores reach the edges of the range:
// on the yg 5 row 6.25 is the 3rd percentile and 13.75 the 97th, 6 the 2nd and 14 the 98th; on
// the yg 6 row 8.5 is the 3rd, 19.5 the 97th, 8 the 2nd and 20 the 98th.
std::map<std::string, int> ll(int a, int b, int c, int d) {
    // The four aspects that make up the group. Their plain average is the score: 6, 6, 6, 7 gives
    // 25 / 4 = 6.25.
    return {{"READING", a}, {"WRITING", b}, {"SPEAKING", c}, {"LISTENING", d}};
}

TEST(CompData, PercentilesOfThreeAndNinetySevenAreInsideTheRange) {
    SynExtras extras;
    // Each row holds the subject, the year group, the scores on the 5th, 25th, 50th, 75th and 95th
    // lines, then the mean and the deviation. In year 5, 6.25 is 1.875 deviations below 10 and
    // rounds to the 3rd percentile; in year 6, 19.5 is 1.83 above 14 and rounds to the 97th.
    extras.fitted = {{"LL", 5, 6, 8, 10, 12, 14, 10, 2}, {"LL", 6, 8, 11, 14, 17, 20, 14, 3}};
    struct Case {
        const char *name;
        std::map<std::string, int> start, end;
        const char *startPctl, *endPctl, *status;
    };
    // The first two cases sit on both edges and still get a real status. Each of the other four
    // puts one end a single percentile outside and keeps the other at 50, so X can have only one
    // cause.
    const Case cases[] = {
        {"three to ninety-seven", ll(6, 6, 6, 7), ll(19, 19, 20, 20), "3", "97", "A"},
        {"ninety-seven to three", ll(14, 14, 14, 13), ll(8, 8, 9, 9), "97", "3", "C"},
        {"start two", ll(6, 6, 6, 6), ll(14, 14, 14, 14), "2", "50", "X"},
        {"start ninety-eight", ll(14, 14, 14, 14), ll(14, 14, 14, 14), "98", "50", "X"},
        {"end two", ll(10, 10, 10, 10), ll(8, 8, 8, 8), "50", "2", "X"},
        {"end ninety-eight", ll(10, 10, 10, 10), ll(20, 20, 20, 20), "50", "98", "X"},
    };
    std::vector<SynPupil> pupils;
    for (const Case &c : cases) pupils.push_back(pupil(c.name, 6, {{1, c.start}, {0, c.end}}));
    SynTree t(pupils, extras);
    // Rows are matched to cases by position, and the case names are not in alphabetical order, so
    // the default name order would pair them wrongly.
    t.openForAnalysis("PUPIL_ID");
    BuildCompData(t.parts(), t.ui, SynTree::points(-1, 0), byGroup("LL"));
    const std::vector<Row> rows = t.readCompData();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(rows[i].at("START_PCTL"), cases[i].startPctl);
        EXPECT_EQ(rows[i].at("END_PCTL"), cases[i].endPctl);
        EXPECT_EQ(rows[i].at("PCTLSTATUS"), cases[i].status);
    }
    // A group average keeps its value and takes the nearest point's name.
    EXPECT_EQ(rows[0].at("START"), "6.25");
    EXPECT_EQ(rows[0].at("START_LVL"), "P06");
    EXPECT_EQ(rows[1].at("START"), "13.75");
    EXPECT_EQ(rows[1].at("START_LVL"), "14");
}

TEST(CompData, StatusBoundaries) {
    // NUMBER from yg 2 to yg 6: 8 -> 19 is the 84th to the 89th percentile (+5, the high
    // threshold), 4 -> 9 the 16th to the 11th (-5, the low one); 4 -> 10 ends exactly on the
    // expected 10; 8 -> 12 is four whole levels; P05 -> 24 ends above level 4 at Key Stage 2.
    SynExtras extras;
    // Gives end point 24 the result name "5" and level 24, which the last assertion of the loop
    // reads back. That "5" is a result and not the pupil's P05 start.
    extras.xrefs = {{"5", 24, 0, 0, 0, 24, 13, 24}};
    const std::pair<int, int> numbers[] = {{8, 19}, {4, 9}, {4, 10}, {8, 12}, {5, 24}};
    std::vector<SynPupil> pupils;
    for (const auto &[a, b] : numbers)
        pupils.push_back(pupil("N" + std::to_string(a) + "-" + std::to_string(b), 6, {{4, {{"NUMBER", a}}}, {0, {{"NUMBER", b}}}}));
    SynTree t(pupils, extras);
    // The same pupils are built with the option off and on. Of the values checked, just the status
    // of the four-level move from 8 to 12 changes, from B to A; the percentile and result checks
    // must hold in both builds.
    for (bool ks2ToKs4 : {false, true}) {
        CompDataRequest request = byGroup("NUMBER");
        request.ks2ToKs4 = ks2ToKs4;
        t.openForAnalysis("PUPIL_ID");
        BuildCompData(t.parts(), t.ui, SynTree::points(-4, 0), request);
        const std::vector<Row> rows = t.readCompData();
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0].at("START_PCTL") + ">" + rows[0].at("END_PCTL") + " " + rows[0].at("PCTLSTATUS"), "84>89 A");
        // A fall of exactly 5 is still B, while a rise of exactly 5 is already A, so the two
        // thresholds fall on different sides of the middle band.
        EXPECT_EQ(rows[1].at("START_PCTL") + ">" + rows[1].at("END_PCTL") + " " + rows[1].at("PCTLSTATUS"), "16>11 B");
        // The start of 4 is one deviation below the mean of 6, and 14 - 4 gives the expected
        // 10.00. Reaching the expected score exactly counts as A.
        EXPECT_EQ(rows[2].at("END") + "=" + rows[2].at("EXPECTED") + " " + rows[2].at("RESSTATUS"), "10.00=10.00 A");
        EXPECT_EQ(rows[3].at("PROGSTATUS"), ks2ToKs4 ? "A" : "B");
        EXPECT_EQ(rows[4].at("PG_RES_2") + " " + rows[4].at("PG_LVL_2"), "5 24");
    }
}

// The expected score is the percentile line's own, even above the top of the scale, and the end
// score is compared with it as it is: level 31 against an expected 31.25 falls short.
TEST(CompData, ExpectedScoreAboveTheTopOfTheScale) {
    SynExtras extras;
    // A start of 20 lies halfway from the 50th line at 18 to the 75th at 22, so the expected score
    // lies halfway from 30 to 35, at 32.50. No end level can reach that, and the status is B even
    // for a pupil on the top level.
    extras.fitted = {{"WRITING", 5, 10, 14, 18, 22, 26, 18, 4}, {"WRITING", 6, 20, 25, 30, 35, 40, 30, 5}};
    struct Case {
        int start, end;
        const char *expected, *status;
    } cases[] = {
        {19, 31, "31.25", "B"},  // 30 + 0.25 x 5
        {18, 30, "30.00", "A"},  // exactly on the expected score
        {18, 31, "30.00", "A"},
        {20, 31, "32.50", "B"},
    };
    std::vector<SynPupil> pupils;
    for (const Case &c : cases)
        pupils.push_back(pupil("W" + std::to_string(c.start) + "-" + std::to_string(c.end), 6,
                               {{1, {{"WRITING", c.start}}}, {0, {{"WRITING", c.end}}}}));
    SynTree t(pupils, extras);
    t.openForAnalysis("PUPIL_ID");
    BuildCompData(t.parts(), t.ui, SynTree::points(-1, 0), byGroup("WRITING"));
    const std::vector<Row> rows = t.readCompData();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].at("FULLNAME"));
        EXPECT_EQ(rows[i].at("EXPECTED"), cases[i].expected);
        EXPECT_EQ(rows[i].at("RESSTATUS"), cases[i].status);
    }
}

// ---- GCSE end points -------------------------------------------------------------------------------

TEST(CompData, EnglishAtKeyStage4EndsOnAGcseGradeWhenThereIsOne) {
    SynExtras extras;
    // The row gives grade C the level 40, the index 25 and the score 30, which are the values
    // expected in PG_LVL_2, PG_IDX_2 and END.
    extras.xrefs = {{"C", 40, 0, 0, 0, 0, 25, 30}};
    struct Case {
        const char *name;
        int endOffset;
        const char *engRes, *engPred;
        const char *uses, *endLevel, *end, *lvl2, *idx2;
    };
    // In each blank case the grade that does not apply is filled in: a prediction of C must not
    // stand in for a missing result at offset 0, nor a result for a missing prediction at offset
    // 1.
    const Case cases[] = {
        {"result C", 0, "C", "", "A", "C", "30.00", "40", "25"},
        {"result blank", 0, "", "C", "B", "16", "16.00", "16", "5"},
        {"prediction C", 1, "", "C", "A", "C", "30.00", "40", "25"},
        {"prediction blank", 1, "C", "", "B", "17", "17.00", "17", "6"},
    };
    std::vector<SynPupil> pupils;
    for (const Case &c : cases) {
        SynPupil p = pupil(c.name, 11, {{2, ll(15, 15, 15, 15)}, {0, ll(16, 16, 16, 16)}});
        // The targets are 17 where the current levels are 16, so the fallback shows which end
        // point was read: 16.00 at offset 0 and 17.00 at offset 1.
        p.codes[0]["READ_T1"] = p.codes[0]["WRITE_T1"] = p.codes[0]["SPEAK_T1"] = p.codes[0]["LISTEN_T1"] = 17;
        p.engRes = c.engRes;
        p.engPred = c.engPred;
        pupils.push_back(p);
    }
    SynTree t(pupils, extras);
    for (int endOffset : {0, 1}) {
        CompDataRequest request = byGroup("LL");
        request.useGcse = true;
        t.openForAnalysis("PUPIL_ID");
        BuildCompData(t.parts(), t.ui, SynTree::points(-2, endOffset), request);
        const std::vector<Row> rows = t.readCompData();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            // Both builds hold all four pupils, so cases meant for the other end point are skipped
            // while the index still matches the row.
            if (cases[i].endOffset != endOffset) continue;
            SCOPED_TRACE(cases[i].name);
            const Row &r = rows.at(i);
            EXPECT_EQ(r.at("USES_GCSE"), cases[i].uses);
            EXPECT_EQ(r.at("END_LVL"), cases[i].endLevel);
            EXPECT_EQ(r.at("PG_RES_2"), cases[i].endLevel);
            EXPECT_EQ(r.at("END"), cases[i].end);
            EXPECT_EQ(r.at("PG_LVL_2"), cases[i].lvl2);
            EXPECT_EQ(r.at("PG_IDX_2"), cases[i].idx2);
            // The grade replaces the end point alone; the start index stays the same in all four
            // cases.
            EXPECT_EQ(r.at("PG_IDX_1"), "15");
        }
    }
    // Without the GCSE option the grade is not read.
    t.openForAnalysis("PUPIL_ID");
    BuildCompData(t.parts(), t.ui, SynTree::points(-2, 0), byGroup("LL"));
    EXPECT_EQ(t.readCompData().at(0).at("USES_GCSE"), "B");
}

// ---- Groups and names ------------------------------------------------------------------------------

TEST(CompData, GroupValuesAndKeys) {
    std::vector<SynPupil> pupils = SynTree::f5();
    // Keeps a P-level start, an NC start and a blank start, which is what the prior attainment
    // case needs.
    pupils.resize(3);
    pupils[0].sex = "F";
    pupils[1].sex = "M";
    // A value that is neither F nor M gives an empty group value and key, not a group of its own.
    pupils[2].sex = "X";
    SynTree t(pupils);
    struct Case {
        const char *field;
        std::vector<std::string> values, keys;
    };
    const Case cases[] = {
        {"SEX", {"Girls", "Boys", ""}, {"Girls", "Boys", ""}},
        {"PRIOR_ATTAINMENT_FINE", {"P03", "13", ""}, {" 3", "13", "-1"}},
        {"NC_YEAR", {"Y06", "Y06", "Y06"}, {"Y06", "Y06", "Y06"}},
        {"KEY_STAGE", {"KS2", "KS2", "KS2"}, {"KS2", "KS2", "KS2"}},
        {"FSM", {"No", "No", "No"}, {"No", "No", "No"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Opens the tables afresh for each field, so a grouping cannot lean on what the previous
        // build left behind.
        t.openForAnalysis();
        BuildCompData(t.parts(), t.ui, SynTree::points(-4, 0), byGroup("NUMBER", c.field));
        const std::vector<Row> rows = t.readCompData();
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i].at("GROUP_VAL"), c.values[i]);
            EXPECT_EQ(rows[i].at("GROUP_KEY"), c.keys[i]);
        }
    }
    // By aspect: one row per aspect and pupil, keyed by the aspect's place.
    CompDataRequest request;
    request.byGroup = false;
    request.byAspect = true;
    t.openForAnalysis();
    BuildCompData(t.parts(), t.ui, SynTree::points(-4, 0), request);
    const std::vector<Row> rows = t.readCompData();
    // Three pupils by 26 aspects. A pupil's aspects come one after another, so rows[4] is the
    // first pupil's aspect at place 4, counting from 0.
    ASSERT_EQ(rows.size(), 3u * 26);
    // The place is right-aligned in 20 characters. The key sorts as text, and the leading blanks
    // put 4 before 10.
    EXPECT_EQ(rows[4].at("GROUP_KEY"), std::string(19, ' ') + "4");
    EXPECT_EQ(rows[4].at("GROUP_VAL"), "Number");
    EXPECT_EQ(rows[4].at("PCTLSTATUS"), "A");
}

TEST(CompData, AVornModuleNamesPupilsBySurnameAlone) {
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils.resize(1);
    SynTree t(pupils, {}, mkdemo::InstallType::Vorn);
    // Confirms the installation really is of this kind; otherwise the short name below would be
    // tested under the wrong setting.
    ASSERT_TRUE(t.ctx.installation.VornModule);
    const std::vector<Row> rows = build(t, SynTree::points(-4, 0), byGroup("NUMBER"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("FULLNAME"), "Able");
}

TEST(CompData, ALongNameIsShortenedToTheFieldWithoutBreakingACharacter) {
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils.resize(1);
    // 34 characters (35 bytes), ", ", then a forename whose "Å" is the 50th character: the
    // field holds 50 characters in any script, so the name ends with that whole letter.
    pupils[0].surname = std::string(29, 'x') + "Łucja";
    pupils[0].forename = "Zoë-abcdefghiÅnne";
    SynTree t(pupils);
    const std::vector<Row> rows = build(t, SynTree::points(-4, 0), byGroup("NUMBER"));
    ASSERT_EQ(rows.size(), 1u);
    // The text kept is 50 characters but 53 bytes, since three of its letters take two bytes each.
    // A limit counted in bytes would cut the name short, possibly in the middle of a letter.
    EXPECT_EQ(rows[0].at("FULLNAME"), std::string(29, 'x') + "Łucja, Zoë-abcdefghiÅ");
}

// ---- Reference data the engine cannot use -----------------------------------------------------------

TEST(CompData, UnusableFittedRowsCountAsMissingAndLeaveNothingNonFinite) {
    SynExtras extras;
    extras.fitted = {{"WRITING", 2, 2, 4, 6, 8, 10, 6, 0},    // no deviation
                     {"WRITING", 6, 6, 10, 14, 18, 22, 14, 4},
                     {"SPEAKING", 2, 4, 4, 6, 8, 10, 6, 2},   // 25th line on the 5th
                     {"SPEAKING", 6, 6, 10, 14, 18, 22, 14, 4}};
    // The end rows for both aspects are sound and the start rows are not, so the test can tell the
    // failure of one side from that of the other.
    SynTree t({pupil("Odd", 6, {{4, {{"WRITING", 5}, {"SPEAKING", 5}}}, {0, {{"WRITING", 12}, {"SPEAKING", 12}}}})}, extras);
    CompDataRequest request;
    request.byGroup = false;
    request.byAspect = true;
    const std::vector<Row> rows = build(t, SynTree::points(-4, 0), request);
    // With a single pupil built by aspect, the row number is the aspect's place: 1 is Writing and
    // 2 is Speaking.
    for (int aspect : {1, 2}) {
        const Row &r = rows.at(static_cast<std::size_t>(aspect));
        SCOPED_TRACE(r.at("GROUP_VAL"));
        EXPECT_EQ(r.at("PCTLSTATUS"), "X");
        EXPECT_EQ(r.at("START_PCTL"), "-1");
        EXPECT_EQ(r.at("EXPECTED"), "0.00");
        // The usable end row is still applied: 12 is half a deviation of 4 below the mean of 14,
        // the 31st percentile. The pupil is X, not Z, because both levels are present.
        EXPECT_EQ(r.at("END_PCTL"), "31");
        // stod also accepts "nan" and "inf", so a bad number that reached the file would parse and
        // then fail here.
        for (const char *field : {"START", "END", "EXPECTED", "START_PCTL", "END_PCTL"})
            EXPECT_TRUE(std::isfinite(std::stod(r.at(field)))) << field << " " << r.at(field);
    }
    // Two bad rows, yet one message that has to name them both.
    ASSERT_EQ(t.ui.messages().size(), 1u) << "reported once per build";
    const std::string &text = t.ui.lastMessage().text;
    EXPECT_NE(text.find("ANY  WRITING     2"), std::string::npos) << text;
    EXPECT_NE(text.find("ANY  SPEAKING    2"), std::string::npos) << text;
}

// Two pupils end on the level whose cross-reference row is taken out: Bell, changed here, and
// Eyre, who already ends on 12. Both must get -1, with one message between them.
TEST(CompData, AResultMissingFromTheCrossReferenceGivesMinusOne) {
    SynExtras extras;
    extras.withoutXRef = {12};
    std::vector<SynPupil> pupils = SynTree::f5();
    pupils[1].codes[0]["NUMBER"] = 12;  // 13 -> 12
    SynTree t(pupils, extras);
    const std::vector<Row> rows = build(t, SynTree::points(-4, 0), byGroup("NUMBER"));
    ASSERT_EQ(rows.size(), 6u);
    // The result text is still written; just the level and index that would come from the missing
    // row turn into -1.
    EXPECT_EQ(rows[4].at("PG_RES_2") + " " + rows[4].at("PG_LVL_2") + " " + rows[4].at("PG_IDX_2"), "12 -1 -1");
    EXPECT_EQ(rows[1].at("PG_LVL_2") + " " + rows[1].at("PG_IDX_2"), "-1 -1");
    EXPECT_EQ(rows[0].at("PG_LVL_2"), "14") << "the build goes on";
    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_NE(t.ui.lastMessage().text.find("PgXRef.dbf LEVEL_ID of 12"), std::string::npos) << t.ui.lastMessage().text;
}

TEST(CompData, AnEngineErrorKeepsTheRowsWrittenAndPutsTheTablesBack) {
    SynTree t(SynTree::f5());
    t.openForAnalysis();
    core::TableComponent &out = t.ctx.dmTemporary.taCompData;
    // Set before the build, so the order found after the failure can be recognised as the
    // caller's.
    out.setOrder("GRPRESNAM");
    CompDataRequest request = byGroup("NUMBER");
    // Called with the number of the row about to be written, counting from 1. Throwing at 3 leaves
    // exactly two finished rows.
    request.beforeRow = [](std::uint32_t row) {
        if (row == 3) throw dbf::DbfError(dbf::ErrorCode::Io, "CompData.dbf: write failed");
    };
    // The error has to reach the caller unchanged, after the build has closed its progress window
    // and released the pupil tables, as the next checks confirm.
    EXPECT_THROW(BuildCompData(t.parts(), t.ui, SynTree::points(-4, 0), request), dbf::DbfError);
    EXPECT_FALSE(t.ui.progress().isShown());
    EXPECT_EQ(t.ctx.dmPupilData.taMinus0.recno(), 1u);
    EXPECT_FALSE(t.ctx.dmPupilData.taMinus(4).hasScope());
    // Open again as the caller had it, its index made from the rows written.
    ASSERT_TRUE(out.isOpen());
    EXPECT_TRUE(out.isExclusive());
    EXPECT_EQ(out.order(), "GRPRESNAM");
    EXPECT_EQ(out.recordCount(), 2u);
    // An index that still listed the unwritten third row, or missed one of the two written, would
    // not agree with the table.
    EXPECT_TRUE(out.check().empty());
    const std::vector<Row> rows = t.readCompData();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("FULLNAME"), "Bell, Bo");
}

}  // namespace
}  // namespace tarlo::analysis::test
