// The current-year group summaries: the level index of a score by authority, the outcome level rows
// of a group over the levels of PAxis.dbf, and the per-aspect rows of a cohort's results and of
// its differences from the average attainment values.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "analysis/CurrentYearSummaries.h"
#include "core/AppContext.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

TEST(CurrentYearSummaries, LevelIndexByAuthority) {
    struct Case {
        const char *la;
        double v;
        int index;
    } cases[] = {
        {"", 1, 0},     {"", 3.5, 5},   {"", 4, 6},     {"", 22, 23},   {"", 25, 24},   {"", 32, 27},
        {"", 0, -1},    {"", -2, -1},   {"", 3.9, 5},   {"", 8.5, 10},  {"", 31.9, 26}, {"", 40, 35},
        {"938", 3.75, 6}, {"938", 3.6, 5}, {"938", 1.25, 1}, {"938", 4.5, 7}, {"938", 9, 11},
        {"867", 3.5, 5}, {"867", 1.2, 1}, {"867", 3.6, 6}, {"867", 8.5, 11}, {"867", 9, 11},
    };
    for (const Case &c : cases) EXPECT_EQ(summaryLevelIndex(c.la, c.v), c.index) << c.la << " " << c.v;
}

// Year group 5 pupils "Able", "Bell" ... with these READING codes (0: none).
std::vector<SynPupil> readingCodes(const std::vector<std::pair<int, int>> &yearAndCode) {
    std::vector<SynPupil> out;
    const char *names[] = {"Able", "Bell", "Case", "Dale", "Eyre"};
    for (std::size_t i = 0; i < yearAndCode.size(); ++i) {
        SynPupil p;
        p.surname = names[i];
        p.forename = "Ann";
        p.yearGroup = yearAndCode[i].first;
        p.cls = "4B";
        if (yearAndCode[i].second) p.codes[0]["READING"] = yearAndCode[i].second;
        out.push_back(p);
    }
    return out;
}

void countAll(SynTree &t, const std::function<void(const dbf::Cursor &)> &count) {
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    for (bool ok = m.first(); ok && !m.eof(); ok = m.next()) count(m);
}

TEST(CurrentYearSummaries, OutcomeLevelRowsOfAGroup) {
    // SYN code n scores n: 1, 4, 4 and 22 fall at the levels of index 0, 6, 6 and 23.
    SynTree t(readingCodes({{5, 1}, {5, 4}, {5, 4}, {5, 22}, {5, 0}}));
    t.openForAnalysis();
    OutcomeLevelSummary s(summaryParts(t.ctx), "READING");
    EXPECT_EQ(s.displayName(), "'Reading'");
    EXPECT_EQ(s.scale(), "NC");
    countAll(t, [&](const dbf::Cursor &m) { s.countPupil(m); });
    EXPECT_EQ(s.total(), 4) << "the pupil without a result is not counted";
    const std::vector<OutcomeLevelRow> rows = s.rows();
    ASSERT_EQ(rows.size(), 28u);
    std::vector<std::string> counted;
    for (const OutcomeLevelRow &r : rows)
        if (r.count > 0) counted.push_back(r.level + " " + std::to_string(r.count) + " " + std::to_string(r.percent));
    EXPECT_EQ(counted, (std::vector<std::string>{rows[0].level + " 1 25.000000", rows[6].level + " 2 50.000000",
                                                 rows[23].level + " 1 25.000000"}));
    EXPECT_EQ(rows[0].level, s.levels()[0]);

    // A new group starts from nothing; an empty group has shares of 0, not a division by nought.
    s.reset();
    EXPECT_EQ(s.total(), 0);
    for (const OutcomeLevelRow &r : s.rows()) EXPECT_EQ(r.percent, 0);

    OutcomeLevelSummary interact(summaryParts(t.ctx), "INTERACT");
    EXPECT_EQ(interact.scale(), "PS");
    EXPECT_EQ(interact.rows().size(), 18u);
}

TEST(CurrentYearSummaries, CohortAspectRows) {
    // READING P04 and P06 in year group 5, a pupil of year 5 without one, and one of year 6 (no
    // average row for year 6) with P08; the average attainment of year 5 is 4.5.
    SynTree t(readingCodes({{5, 4}, {5, 6}, {5, 0}, {6, 8}}));
    t.openForAnalysis();
    core::TableComponent &averages = t.ctx.dmComparative.taAverages;
    averages.setIndexName("NEED_YEAR");
    if (averages.isOpen()) averages.close();
    averages.setExclusive(true);
    averages.open();
    averages.zap();
    averages.append();
    averages.setField("MAIN_NEED", dbf::Value::text("ANY"));
    averages.setField("YEAR", dbf::Value::number(5));
    averages.setField("READING", dbf::Value::number(4.5));
    averages.post();
    const auto &aspects = t.ctx.lookups.Subjects.aspects;
    std::size_t reading = 0;
    while (reading < aspects.size() && aspects[reading].resultField != "READING") ++reading;
    ASSERT_LT(reading, 26u);

    CohortAspectSummary results(summaryParts(t.ctx), false);
    countAll(t, [&](const dbf::Cursor &m) { results.countPupil(m); });
    ASSERT_EQ(results.rows().size(), 26u);
    const CohortAspectRow &r = results.rows()[reading];
    EXPECT_EQ(r.label, aspects[reading].abbreviation);
    EXPECT_EQ(r.count, 3);
    EXPECT_DOUBLE_EQ(r.sum, 18);
    EXPECT_DOUBLE_EQ(r.average(), 6);
    EXPECT_EQ(results.rows()[reading == 0 ? 1 : 0].count, 0);

    // Differences: (4 - 4.5) + (6 - 4.5) over two pupils; year 6 has no average row.
    CohortAspectSummary cmp(summaryParts(t.ctx), true, "Ignore");
    countAll(t, [&](const dbf::Cursor &m) { cmp.countPupil(m); });
    const CohortAspectRow &c = cmp.rows()[reading];
    EXPECT_EQ(c.count, 2);
    EXPECT_DOUBLE_EQ(c.sum, 1.0);
    EXPECT_DOUBLE_EQ(c.average(), 0.5);
    EXPECT_TRUE(c.hasScore);
    EXPECT_TRUE(c.hasAverage);
    EXPECT_TRUE(cmp.averageRowFound());
    cmp.reset();
    EXPECT_EQ(cmp.rows()[reading].count, 0);
    EXPECT_FALSE(cmp.rows()[reading].hasScore);
    EXPECT_FALSE(cmp.averageRowFound());
}

}  // namespace
}  // namespace tarlo::analysis::test
