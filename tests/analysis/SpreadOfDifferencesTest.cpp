// The spread of differences of one bar over CompData.dbf rows written here: the band rows the
// analysis returns (bounds, counts, shares, standing, pupil lines) and SpreadBands.dbf beside them.

#include <gtest/gtest.h>

#include "analysis/SpreadOfDifferences.h"
#include "core/AppContext.h"
#include "core/base/Text.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

struct Row {
    std::string school, name;
    const char *start, *end;
    int startPctl, endPctl;
    double endScore, expected;
    std::string usesGcse = "B";
    std::string learnDiff = {};
};

// Five pupils of one bar: points differences -0.50, +0.25, +0.25, +1.00 and one left out (its
// start percentile 2); percentile changes +10, +20, +5, +40.
const std::vector<Row> kBar = {
    {"1001", "Able, Ann", "P4", "P5", 20, 30, 5.50, 6.00},
    {"1001", "Bell, Bo", "P4", "P5", 20, 40, 6.25, 6.00, "B", "SLD"},
    {"1002", "Case, Cy", "P4", "P5", 30, 35, 6.25, 6.00},
    {"1002", "Dunn, Di", "P4", "P6", 40, 80, 7.00, 6.00},
    {"1002", "Earl, Ed", "P4", "P5", 2, 30, 6.00, 6.00},
};

struct World {
    SynTree tree{SynTree::f5()};
    explicit World(const std::vector<Row> &rows) {
        tree.openForAnalysis();
        core::TableComponent &data = tree.ctx.dmTemporary.taCompData;
        data.zap();
        int recno = 0;
        for (const Row &r : rows) {
            data.append();
            data.setField("RECNO", dbf::Value::number(++recno));
            data.setField("SCHOOL_NUM", dbf::Value::text(r.school));
            data.setField("FULLNAME", dbf::Value::text(r.name));
            data.setField("LEARN_DIFF", dbf::Value::text(r.learnDiff));
            data.setField("START_LVL", dbf::Value::text(r.start));
            data.setField("END_LVL", dbf::Value::text(r.end));
            data.setField("START_PCTL", dbf::Value::number(r.startPctl));
            data.setField("END_PCTL", dbf::Value::number(r.endPctl));
            data.setField("END", dbf::Value::number(r.endScore));
            data.setField("EXPECTED", dbf::Value::number(r.expected));
            data.setField("USES_GCSE", dbf::Value::text(r.usesGcse));
            data.post();
        }
        for (core::TableComponent *t : {&tree.ctx.dmTemporary.taSpreadData, &tree.ctx.dmTemporary.taSpreadBands}) {
            t->close();
            t->setExclusive(true);
            t->open();
        }
        tree.ctx.dmTemporary.taSpreadData.setOrder("DIFFERENCE");
    }
    SpreadOfDifferences build(const SpreadRequest &r) {
        auto &t = tree.ctx.dmTemporary;
        return BuildSpreadOfDifferences({t.taCompData, t.taSpreadData, t.taSpreadBands}, r);
    }
};

const char *standingText(SpreadStanding s) {
    return s == SpreadStanding::Below ? "below" : s == SpreadStanding::Meets ? "meets" : "above";
}

// "low..high count percent standing" of every band with pupils, and how many bands there are.
std::vector<std::string> rowsWithPupils(const SpreadOfDifferences &s) {
    std::vector<std::string> out;
    for (const SpreadBand &b : s.bands)
        if (b.count > 0)
            out.push_back(b.low + ".." + b.high + " " + std::to_string(b.count) + " " +
                          std::to_string(static_cast<int>(b.percentOfGroup)) + " " + standingText(b.standing));
    return out;
}

SpreadRequest request(bool percentiles) {
    SpreadRequest r;
    r.percentiles = percentiles;
    r.groupCount = 5;
    r.lowThreshold = -5;
    r.highThreshold = 5;
    return r;
}

TEST(SpreadOfDifferences, BandRowsInPointsAndPercentiles) {
    World w(kBar);
    const SpreadOfDifferences points = w.build(request(false));
    EXPECT_EQ(points.shown, 4);
    ASSERT_EQ(points.bands.size(), 8u);
    EXPECT_EQ(points.bands.front().low, "-2.00");
    EXPECT_EQ(points.bands.back().high, "2.00");
    // Points: the lower half below expectation, the upper half above; shares of the bar's five.
    EXPECT_EQ(rowsWithPupils(points),
              (std::vector<std::string>{"-0.50..0.00 1 20 below", "0.00..0.50 2 40 above", "1.00..1.50 1 20 above"}));
    EXPECT_EQ(standingText(points.bands[3].standing), std::string("below"));
    EXPECT_EQ(standingText(points.bands[4].standing), std::string("above"));

    // SpreadBands.dbf holds the same bands for the printed report.
    core::TableComponent &table = w.tree.ctx.dmTemporary.taSpreadBands;
    std::vector<std::string> written;
    for (bool on = table.first(); on && !table.eof(); on = table.next())
        written.push_back(core::trimmed(table.field("BAND_LOW").asText()) + ".." +
                          core::trimmed(table.field("BAND_HIGH").asText()) + "=" +
                          std::to_string(static_cast<int>(table.field("BAND_COUNT").asNumber())));
    EXPECT_EQ(written, (std::vector<std::string>{"-2.00..-1.50=0", "-1.50..-1.00=0", "-1.00..-0.50=0", "-0.50..0.00=1",
                                                 "0.00..0.50=2", "0.50..1.00=0", "1.00..1.50=1", "1.50..2.00=0"}));

    // Percentiles against -5 and 5: r = 40, width 10, nine bands from -45; the middle band meets.
    const SpreadOfDifferences pctl = w.build(request(true));
    ASSERT_EQ(pctl.bands.size(), 9u);
    EXPECT_EQ(pctl.bands.front().low, "-45.00");
    EXPECT_EQ(rowsWithPupils(pctl), (std::vector<std::string>{"5.00..15.00 2 40 above", "15.00..25.00 1 20 above",
                                                              "35.00..45.00 1 20 above"}));
    EXPECT_EQ(standingText(pctl.bands[3].standing), std::string("below"));  // -15..-5
    EXPECT_EQ(standingText(pctl.bands[4].standing), std::string("meets"));  // -5..5
    EXPECT_EQ(standingText(pctl.bands[5].standing), std::string("above"));  // 5..15
    EXPECT_EQ(pctl.bands[5].count, 2);
    EXPECT_EQ(pctl.bands[5].lines.size(), 2u);
}

TEST(SpreadOfDifferences, PupilLines) {
    std::vector<Row> rows = kBar;
    rows[0].usesGcse = "A";
    World w(rows);
    SpreadRequest r = request(false);
    const SpreadOfDifferences plain = w.build(r);
    EXPECT_EQ(plain.bands[4].lines,
              (std::vector<std::string>{"2=Bell, Bo (SLD): P4 to P5, Expected +0.25",
                                        "3=Case, Cy (No needs recorded): P4 to P5, Expected +0.25"}));
    // A pupil whose end rests on GCSE grades is listed too when the lists are not split.
    EXPECT_EQ(plain.bands[3].lines.size(), 1u);

    r.splitByGcse = true;
    r.schoolNumbers = true;
    r.endsAtTarget = true;
    EXPECT_EQ(w.build(r).bands[3].lines,
              (std::vector<std::string>{"ResultType=Pupils for whom KS4 target based on predicted GCSE grade",
                                        "1=    1001, Able, Ann (No needs recorded): P4 to P5, Expected -0.50"}));
    EXPECT_EQ(w.build(request(true)).bands[6].lines, (std::vector<std::string>{"2=Bell, Bo (SLD): P4 to P5, +20"}));
}

// Edge cases of the bar: no comparable pupil (a level missing, a percentile outside 3 to 97), and
// every difference nil, which takes the narrowest scale with the pupils just above expectation.
TEST(SpreadOfDifferences, EmptyBarAndNilDifferences) {
    {
        Row noEnd = kBar[0];
        noEnd.end = "";
        World w({kBar[4], noEnd});
        const SpreadOfDifferences s = w.build(request(false));
        EXPECT_EQ(s.shown, 0);
        EXPECT_EQ(s.bands.size(), 8u);
        EXPECT_TRUE(rowsWithPupils(s).empty());
    }
    Row a = kBar[0], b = kBar[2];
    a.endScore = b.endScore = 6.00;
    World w({a, b});
    const SpreadOfDifferences s = w.build(request(false));
    EXPECT_EQ(s.shown, 2);
    EXPECT_DOUBLE_EQ(s.geometry.width, 0.05);
    EXPECT_EQ(rowsWithPupils(s), (std::vector<std::string>{"0.00..0.05 2 40 above"}));
}

}  // namespace
}  // namespace tarlo::analysis::test
